#!/usr/bin/env bash
# The standalone plays through JACK as a new user would run it: started with JACK chosen in its
# saved audio settings before any server runs, it says that no device is open; once a server
# (the dummy back end) is up it opens it by itself, and PLAY sounds the kick that the offline render
# makes, also after the server's buffer size changed. The server is then stopped and started
# again while the standalone runs: it says the device went away, keeps its window, and plays again
# once the server is back, by itself.
set -euo pipefail
command -v jackd >/dev/null && command -v jack_rec >/dev/null && command -v jack_lsp >/dev/null \
    || { echo "no JACK server here (jackd2 is installed by scripts/setup.sh)"; exit 77; }
. "$BORVANE_DRIVE"

export JACK_DEFAULT_SERVER="borvane-check-$$"
home="$BORVANE_SCRATCH/home"
mkdir -p "$home/.config"
cat >"$home/.config/Borvane.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="" audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>
  </VALUE>
</PROPERTIES>
XML

jackd_pid=
start_jack() {
    jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 512 >>"$BORVANE_SCRATCH/jackd.log" 2>&1 &
    jackd_pid=$!
    for _ in $(seq 1 100); do jack_lsp >/dev/null 2>&1 && return 0; sleep 0.1; done
    echo "jackd did not start"; cat "$BORVANE_SCRATCH/jackd.log"; return 1
}
stop_jack() {
    [ -n "$jackd_pid" ] || return 0
    kill "$jackd_pid" 2>/dev/null || true
    wait "$jackd_pid" 2>/dev/null || true
    jackd_pid=
}
cleanup() { wd_stop || true; stop_jack; }
trap cleanup EXIT

wait_for_ports() {
    for _ in $(seq 1 60); do
        jack_lsp 2>/dev/null | grep -qx 'Borvane:out_1' && return 0
        sleep 0.5
    done
    echo "the standalone did not open the JACK device by itself"; return 1
}

# PLAY (editor coordinates) while jack_rec records the standalone's two output ports.
record_play() {
    local out=$1
    jack_rec -f "$out" -d 3 -b 24 Borvane:out_1 Borvane:out_2 >/dev/null 2>&1 &
    local rec=$!
    sleep 0.5
    wd_locate   # the window manager may have moved the window since
    wd_click 759 21
    wait "$rec"
    HOME="$home" "$BORVANE_BUILD/borvane_recorded_kick_check" "$out"
}

wd_start "$BORVANE_APP" "$home"

# No server yet: a machine without a sound card has no device at all, and the standalone says so.
if [ ! -e /proc/asound/cards ] || grep -q 'no soundcards' /proc/asound/cards; then
    for _ in $(seq 1 40); do grep -q 'no audio device could be opened' "$home/app.log" && break; sleep 0.25; done
    grep 'no audio device could be opened' "$home/app.log"
fi
wd_shot "$BORVANE_SCRATCH/no-device.png"
[ "$(convert "$BORVANE_SCRATCH/no-device.png" -format %k info:)" -gt 50 ]

start_jack
wait_for_ports
record_play "$BORVANE_SCRATCH/first.wav"

# A buffer size change mid-play: blocks larger than the processor was prepared for.
jack_bufsize 2048 >/dev/null
sleep 1
record_play "$BORVANE_SCRATCH/larger-buffers.wav"

stop_jack
for _ in $(seq 1 40); do grep -q 'went away' "$home/app.log" && break; sleep 0.25; done
grep 'went away' "$home/app.log"
wd_shot "$BORVANE_SCRATCH/lost.png"
[ "$(convert "$BORVANE_SCRATCH/lost.png" -format %k info:)" -gt 50 ]
start_jack
wait_for_ports
record_play "$BORVANE_SCRATCH/after-server-restart.wav"
