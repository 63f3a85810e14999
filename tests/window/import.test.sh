#!/usr/bin/env bash
# IMPORT -> the file dialog -> a kick -> SYNTHESIS: the window shows the kick in SYNTHESIS mode.
set -euo pipefail
. "$BORVANE_DRIVE"
home="$BORVANE_SCRATCH/home"
mkdir -p "$home"
kick="$home/kick_hard01.ogg"
cp "$BORVANE_TESTDATA/kicks/kick_hard01.ogg" "$kick"

wd_start "$BORVANE_APP" "$home"
trap wd_stop EXIT
wd_park
wd_shot "$BORVANE_SCRATCH/before.png"

wd_click 674 22                                   # IMPORT
dialog=
for _ in $(seq 1 20); do
    dialog=$(DISPLAY=$WD_DISPLAY xdotool search --onlyvisible --name "Import kick sample" 2>/dev/null | head -n 1) && [ -n "$dialog" ] && break
    sleep 0.5
done
[ -n "$dialog" ] || { echo "no file dialog"; exit 1; }
# The framework's dialog: the full path in its file box, Return picks it, Return again opens it.
# The dialog lands where the window manager puts it: its file box is found from its geometry.
dialog_open() { DISPLAY=$WD_DISPLAY xdotool search --onlyvisible --name "Import kick sample" >/dev/null 2>&1; }
for attempt in 1 2 3; do
    eval "$(DISPLAY=$WD_DISPLAY xdotool getwindowgeometry --shell "$dialog")"
    DISPLAY=$WD_DISPLAY xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 88)) click 1; sleep "$WD_PAUSE"
    DISPLAY=$WD_DISPLAY xdotool key ctrl+a BackSpace; sleep 0.2
    wd_type "$kick"
    DISPLAY=$WD_DISPLAY xdotool key Return; sleep "$WD_PAUSE"
    DISPLAY=$WD_DISPLAY xdotool key Return
    for _ in $(seq 1 10); do dialog_open || break; sleep 0.5; done
    dialog_open || break
    wd_screen "$BORVANE_SCRATCH/dialog-$attempt.png"
    echo "the dialog is still open after attempt $attempt"
done
! dialog_open || { echo "the file dialog did not take the file"; exit 1; }
sleep 0.5
wd_shot "$BORVANE_SCRATCH/panel.png"

wd_click 621 304                                  # SYNTHESIS on the import panel
wd_park
# The analysis runs on the message thread: wait until the window has settled.
prev=
for _ in $(seq 1 40); do
    sleep 0.5
    wd_shot "$BORVANE_SCRATCH/after.png"
    sum=$(md5sum <"$BORVANE_SCRATCH/after.png")
    [ "$sum" = "$prev" ] && break
    prev=$sum
done

differs() { # region (w h x y): how many pixels changed between before and after
    compare -metric AE -crop "$1" "$BORVANE_SCRATCH/before.png" "$BORVANE_SCRATCH/after.png" null: 2>&1 || true
}
curves=$(differs 952x300+14+148)
echo "changed pixels in the curve editor: $curves"
[ "${curves%%.*}" -gt 2000 ]
# SYNTHESIS mode: the DRAW button (panel grey 0x2e3136) stands where the click's START knob was.
is_draw_button() {
    local p
    for p in 574,521 576,538 626,521 600,519; do
        [ "$(convert "$1" -format "%[pixel:p{$p}]" info:)" = "srgb(46,49,54)" ] || return 1
    done
}
is_draw_button "$BORVANE_SCRATCH/after.png" || { echo "no DRAW button: not in SYNTHESIS mode"; exit 1; }
! is_draw_button "$BORVANE_SCRATCH/before.png" || { echo "DRAW shown before the import"; exit 1; }
wd_alive
