#!/usr/bin/env bash
# EXPORT -> the save dialog -> a name without ".wav": a 24-bit WAV file is written under the name
# with ".wav". Saved again under that name while the file exists, the window asks first: CANCEL
# keeps the file, REPLACE writes it anew.
set -euo pipefail
. "$BORVANE_DRIVE"
. "$BORVANE_ROOT/tests/window/framework-dialog.sh"
home="$BORVANE_SCRATCH/home"
out="$BORVANE_SCRATCH/out"
mkdir -p "$home" "$out"
wd_start "$BORVANE_APP" "$home"
trap wd_stop EXIT

find_window() { # a visible window by its exact title, waited for
    local w= _
    for _ in $(seq 1 20); do
        w=$(DISPLAY=$WD_DISPLAY xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) && [ -n "$w" ] && break
        sleep 0.5
    done
    echo "$w"
}
dialog_open() { [ -n "$(DISPLAY=$WD_DISPLAY xdotool search --onlyvisible --name "^Export kick as WAV\$" 2>/dev/null)" ]; }
export_as() { # EXPORT, then a path typed into the dialog's file box (found from its geometry)
    local dialog attempt
    # The window manager may move the window once a dialog has closed.
    wd_locate
    wd_click 840 22
    dialog=$(find_window "Export kick as WAV")
    [ -n "$dialog" ] || { echo "no save dialog"; exit 1; }
    sleep 0.5
    for attempt in 1 2 3; do
        eval "$(DISPLAY=$WD_DISPLAY xdotool getwindowgeometry --shell "$dialog")"
        DISPLAY=$WD_DISPLAY xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 88)) click 1; sleep "$WD_PAUSE"
        # Keys go where the focus is: wait until the dialog has it.
        for _ in $(seq 1 20); do
            [ "$(DISPLAY=$WD_DISPLAY xdotool getwindowfocus -f 2>/dev/null)" = "$dialog" ] && break
            DISPLAY=$WD_DISPLAY xdotool windowfocus "$dialog" 2>/dev/null || true
            sleep 0.25
        done
        DISPLAY=$WD_DISPLAY import -window root -crop "300x20+$((X + 60))+$((Y + HEIGHT - 98))" +repage "$BORVANE_SCRATCH/box-before.png"
        DISPLAY=$WD_DISPLAY xdotool key ctrl+a BackSpace; sleep 0.2
        wd_type "$1"
        DISPLAY=$WD_DISPLAY import -window root -crop "300x20+$((X + 60))+$((Y + HEIGHT - 98))" +repage "$BORVANE_SCRATCH/box-after.png"
        # The keys went elsewhere while the dialog had no focus yet: try again.
        if [ "$(compare -metric AE "$BORVANE_SCRATCH/box-before.png" "$BORVANE_SCRATCH/box-after.png" null: 2>&1 || true)" = 0 ]; then
            echo "the file box did not take the name (attempt $attempt)"
            continue
        fi
        DISPLAY=$WD_DISPLAY xdotool key Return; sleep "$WD_PAUSE"
        DISPLAY=$WD_DISPLAY xdotool key Return
        for _ in $(seq 1 10); do dialog_open || break; sleep 0.5; done
        dialog_open || return 0
        echo "the dialog is still open after attempt $attempt"
    done
    echo "the save dialog did not take the name"
    exit 1
}
wait_for_file() { local _; for _ in $(seq 1 20); do [ -s "$1" ] && return 0; sleep 0.5; done; return 1; }

export_as "$out/kick"
wait_for_file "$out/kick.wav" || { echo "no kick.wav written"; ls -la "$out"; exit 1; }
# The "fmt " chunk (after the writer's JUNK chunk) holds the bits per sample 22 bytes in.
fmt=$(grep -obUa "fmt " "$out/kick.wav" | head -n 1 | cut -d: -f1)
bits=$(od -An -tu2 -j$((fmt + 22)) -N2 "$out/kick.wav" | tr -d ' ')
echo "bits per sample: $bits"
[ "$bits" = 24 ] || exit 1
[ "$(head -c 4 "$out/kick.wav")" = RIFF ] || exit 1

# The same name again, with kick.wav there: the question; CANCEL keeps the file.
printf 'the user file' >"$out/kick.wav"
export_as "$out/kick"
ask=$(find_window "EXPORT")
[ -n "$ask" ] || { echo "no question before replacing kick.wav"; exit 1; }
DISPLAY=$WD_DISPLAY xdotool key Escape; sleep 1
[ "$(cat "$out/kick.wav")" = "the user file" ] || { echo "kick.wav changed after CANCEL"; exit 1; }

# And REPLACE (Return) writes it.
export_as "$out/kick"
ask=$(find_window "EXPORT")
[ -n "$ask" ] || { echo "no question the second time"; exit 1; }
DISPLAY=$WD_DISPLAY xdotool key Return
for _ in $(seq 1 20); do [ "$(head -c 4 "$out/kick.wav")" = RIFF ] && break; sleep 0.5; done
[ "$(head -c 4 "$out/kick.wav")" = RIFF ] || { echo "REPLACE did not write kick.wav"; exit 1; }
ls "$out"
[ "$(ls "$out" | wc -l)" -eq 1 ] || { echo "files left beside kick.wav"; exit 1; }
wd_alive
