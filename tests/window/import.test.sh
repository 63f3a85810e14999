#!/usr/bin/env bash
# IMPORT -> the file dialog -> a kick -> SYNTHESIS: the window shows the kick in SYNTHESIS mode.
set -euo pipefail
. "$BORVANE_DRIVE"
. "$BORVANE_ROOT/tests/window/import-kick.sh"
. "$BORVANE_ROOT/tests/window/framework-dialog.sh"
start_with_kick kick_hard01.ogg
wd_shot "$BORVANE_SCRATCH/before.png"

# The analysis runs on the message thread: import_kick waits until the window has settled.
import_kick "$kick" SYNTHESIS
cp "$BORVANE_SCRATCH/imported.png" "$BORVANE_SCRATCH/after.png"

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
