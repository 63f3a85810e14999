#!/usr/bin/env bash
# The header as a new user takes it: PLAY sounds a note (the curve view flashes with it), INIT asks
# first and CANCEL leaves the sound, RESET gives the clean kick with nothing left to undo, and an
# edit after it is undone by the undo arrow.
set -euo pipefail
command -v jackd >/dev/null && command -v jack_lsp >/dev/null \
    || { echo "no JACK server here (jackd2 is installed by scripts/setup.sh)"; exit 77; }
. "$BORVANE_DRIVE"

export JACK_DEFAULT_SERVER="borvane-header-$$"
home="$BORVANE_SCRATCH/home"
mkdir -p "$home/.config"
export XDG_CONFIG_HOME="$home/.config"
cat >"$home/.config/Borvane.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="" audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>
  </VALUE>
</PROPERTIES>
XML
# No first-run bubble over the header.
mkdir -p "$home/.config/Orvalle Audio"
printf '<PROPERTIES><VALUE name="helpHintSeen" val="1"/></PROPERTIES>\n' >"$home/.config/Orvalle Audio/Borvane.settings"

jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 512 >"$BORVANE_SCRATCH/jackd.log" 2>&1 &
jackd_pid=$!
cleanup() { wd_stop || true; kill "$jackd_pid" 2>/dev/null || true; wait "$jackd_pid" 2>/dev/null || true; }
trap cleanup EXIT
for _ in $(seq 1 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done

wd_start "$BORVANE_APP" "$home"
for _ in $(seq 1 60); do jack_lsp 2>/dev/null | grep -qx 'Borvane:out_1' && break; sleep 0.5; done
jack_lsp | grep -qx 'Borvane:out_1' || { echo "the standalone did not open the JACK device"; exit 1; }

changed() { # pixels changed in a region (WxH+X+Y) between two screenshots
    local n
    n=$(compare -metric AE -crop "$1" "$2" "$3" null: 2>&1 || true)
    echo "${n%%.*}"
}
settle() { # takes screenshots until two in a row agree
    local prev= sum
    for _ in $(seq 1 20); do
        sleep 0.3
        wd_shot "$1"
        sum=$(md5sum <"$1")
        [ "$sum" = "$prev" ] && return 0
        prev=$sum
    done
}
curves=952x300+14+148 knobs=952x230+14+460

wd_park
settle "$BORVANE_SCRATCH/start.png"

# PLAY: the note-on is stamped by the audio thread and the next refresh tick flashes the waveform.
WD_PAUSE=0 wd_click 759 22
sleep 0.1
wd_shot "$BORVANE_SCRATCH/flash.png"
n=$(changed $curves "$BORVANE_SCRATCH/start.png" "$BORVANE_SCRATCH/flash.png")
echo "curve view pixels changed by the flash: $n"
[ "$n" -ge 500 ] || { echo "PLAY did not flash the curve view"; exit 1; }
wd_park
settle "$BORVANE_SCRATCH/after-flash.png"

# INIT asks; CANCEL leaves everything as it was.
wd_click 599 22
wd_shot "$BORVANE_SCRATCH/asking.png"
n=$(changed 400x118+290+239 "$BORVANE_SCRATCH/after-flash.png" "$BORVANE_SCRATCH/asking.png")
echo "confirmation pixels: $n"
[ "$n" -ge 2000 ] || { echo "INIT did not ask first"; exit 1; }
wd_click 568 332
wd_park
settle "$BORVANE_SCRATCH/cancelled.png"
n=$(changed $knobs "$BORVANE_SCRATCH/start.png" "$BORVANE_SCRATCH/cancelled.png")
echo "knob pixels changed after CANCEL: $n"
[ "$n" -eq 0 ] || { echo "CANCEL changed the sound"; exit 1; }
n=$(changed 400x118+290+239 "$BORVANE_SCRATCH/start.png" "$BORVANE_SCRATCH/cancelled.png")
[ "$n" -le 200 ] || { echo "the confirmation stayed open"; exit 1; }

# INIT, RESET: the clean kick.
wd_click 599 22
wd_click 642 332
wd_park
settle "$BORVANE_SCRATCH/reset.png"
n=$(changed $knobs "$BORVANE_SCRATCH/start.png" "$BORVANE_SCRATCH/reset.png")
echo "knob pixels changed by RESET: $n"
[ "$n" -ge 500 ] || { echo "RESET did not reset the sound"; exit 1; }

# An edit after it (the OSC switch), then the undo arrow brings the clean kick back.
wd_click 24 472
wd_park
settle "$BORVANE_SCRATCH/edited.png"
n=$(changed $knobs "$BORVANE_SCRATCH/reset.png" "$BORVANE_SCRATCH/edited.png")
echo "knob pixels changed by the OSC switch: $n"
[ "$n" -ge 20 ] || { echo "the OSC switch did not change"; exit 1; }
wd_click 518 22
wd_park
settle "$BORVANE_SCRATCH/undone.png"
n=$(changed $knobs "$BORVANE_SCRATCH/reset.png" "$BORVANE_SCRATCH/undone.png")
echo "knob pixels left changed after undo: $n"
[ "$n" -eq 0 ] || { echo "undo did not bring the sound back"; exit 1; }
wd_alive
