#!/usr/bin/env bash
# Choosing a factory preset from the preset box: the box names it, the knobs move; undo brings
# the previous sound back, and a Return after the undo arrow's click does not undo again.
set -euo pipefail
. "$BORVANE_DRIVE"
home="$BORVANE_SCRATCH/home"
mkdir -p "$home"
wd_start "$BORVANE_APP" "$home"
trap wd_stop EXIT
wd_park
wd_shot "$BORVANE_SCRATCH/before.png"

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
changed() { # pixels changed in a region (WxH+X+Y) between two screenshots
    local n
    n=$(compare -metric AE -crop "$1" "$2" "$3" null: 2>&1 || true)
    echo "${n%%.*}"
}

wd_click 290 22                 # the preset box opens its menu under it
wd_screen "$BORVANE_SCRATCH/menu.png"
wd_click 262 182                # ORVALLE KICKS / Deep House
wd_park
settle "$BORVANE_SCRATCH/chosen.png"

at_least() { # region, screenshots, least changed pixels, what it means when fewer changed
    local n
    n=$(changed "$1" "$2" "$3")
    echo "changed pixels in $1: $n"
    [ "$n" -ge "$4" ] || { echo "$5"; exit 1; }
}
at_most() {
    local n
    n=$(changed "$1" "$2" "$3")
    echo "changed pixels in $1: $n"
    [ "$n" -le "$4" ] || { echo "$5"; exit 1; }
}
at_least 160x24+210+10 "$BORVANE_SCRATCH/before.png" "$BORVANE_SCRATCH/chosen.png" 50 "the preset box does not name another preset"
at_least 952x230+14+460 "$BORVANE_SCRATCH/before.png" "$BORVANE_SCRATCH/chosen.png" 500 "the knobs did not move"

wd_click 518 22                 # undo
wd_park
settle "$BORVANE_SCRATCH/undone.png"
at_most 952x230+14+460 "$BORVANE_SCRATCH/before.png" "$BORVANE_SCRATCH/undone.png" 0 "undo did not bring the knobs back"
# The curves come back exactly; the waveform under them is drawn again from a new render, whose
# anti-aliased edges may differ in a few pixels (a different preset changes thousands).
at_most 952x300+14+148 "$BORVANE_SCRATCH/before.png" "$BORVANE_SCRATCH/undone.png" 100 "undo did not bring the curves back"

# Two presets in a row, then the undo arrow: back to the first. A Return after that click is not
# a second click on the arrow: the first preset stays.
wd_click 290 22
wd_click 262 160                # ORVALLE KICKS / Air Kick
wd_park
settle "$BORVANE_SCRATCH/first.png"
wd_click 290 22
wd_click 262 182                # Deep House
wd_park
settle "$BORVANE_SCRATCH/second.png"
at_least 952x230+14+460 "$BORVANE_SCRATCH/first.png" "$BORVANE_SCRATCH/second.png" 500 "the second preset did not move the knobs"
wd_click 518 22
wd_park
settle "$BORVANE_SCRATCH/back.png"
at_most 952x230+14+460 "$BORVANE_SCRATCH/first.png" "$BORVANE_SCRATCH/back.png" 0 "undo did not bring the first preset back"
wd_key Return
wd_park
settle "$BORVANE_SCRATCH/returned.png"
at_most 952x230+14+460 "$BORVANE_SCRATCH/first.png" "$BORVANE_SCRATCH/returned.png" 0 "Return undid once more"
wd_alive
