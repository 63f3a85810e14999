#!/usr/bin/env bash
# Points copied with Ctrl+C in the PITCH curve and pasted with Ctrl+V in the AMP curve, through the
# display's clipboard.
set -euo pipefail
command -v xclip >/dev/null || { echo "xclip is not installed (scripts/setup.sh installs it)"; exit 77; }
. "$BORVANE_DRIVE"
mkdir -p "$BORVANE_SCRATCH/home"
wd_start "$BORVANE_APP" "$BORVANE_SCRATCH/home"
trap wd_stop EXIT

# The curve editor fills (14, 148, 952, 300); its plot is (66, 184) to (950, 426).
# A rubber band over the whole PITCH curve, from empty space below its right end, then Ctrl+C.
wd_drag 958 440 58 182 10
wd_key ctrl+c
clip=$(DISPLAY=$WD_DISPLAY timeout 10 xclip -o -selection clipboard 2>/dev/null || true)
echo "clipboard: ${clip:0:120}"
[[ "$clip" == "<BorvanePoints"* ]]

# The AMP tab; a click on empty plot space puts the keyboard there and the pointer where the
# pasted points land.
wd_click 103 67
wd_click 400 410
wd_shot "$BORVANE_SCRATCH/before.png"
wd_key ctrl+v
wd_park
wd_shot "$BORVANE_SCRATCH/after.png"

# The pasted points change the AMP curve: pixels in the plot differ.
for f in before after; do
    convert "$BORVANE_SCRATCH/$f.png" -crop 884x242+66+184 +repage "$BORVANE_SCRATCH/$f-plot.png"
done
changed=$(compare -metric AE -fuzz 8% "$BORVANE_SCRATCH/before-plot.png" "$BORVANE_SCRATCH/after-plot.png" null: 2>&1 || true)
echo "changed pixels: $changed"
[ "${changed%%.*}" -gt 200 ]
wd_alive
