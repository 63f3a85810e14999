#!/usr/bin/env bash
# A kick imported as SYNTHESIS, DRAW on, one stroke over the waveform: the waveform changes where
# the stroke was drawn and nowhere before it.
set -euo pipefail
. "$BORVANE_DRIVE"
. "$BORVANE_ROOT/tests/window/import-kick.sh"
. "$BORVANE_ROOT/tests/window/framework-dialog.sh"
start_with_kick kick_hard01.ogg
import_kick "$kick" SYNTHESIS

wd_click 600 530                                  # DRAW
wd_park
wd_settle "$BORVANE_SCRATCH/before.png"

# The curve editor's plot spans x 66..950, y 184..426 of the window; its zero line is at y 305.
wd_drag 300 230 600 240 12
wd_park
wd_settle "$BORVANE_SCRATCH/after.png"

differs() { # region (w h x y): how many pixels changed between before and after
    compare -metric AE -crop "$1" "$BORVANE_SCRATCH/before.png" "$BORVANE_SCRATCH/after.png" null: 2>&1 || true
}
drawn=$(differs 300x242+300+184)
earlier=$(differs 220x242+70+184)
echo "changed pixels: $drawn under the stroke, $earlier before it"
[ "${drawn%%.*}" -gt 300 ]
[ "${earlier%%.*}" -lt 20 ]
wd_alive
