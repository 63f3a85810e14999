#!/usr/bin/env bash
# The low cut handle dragged: its caption changes. KEYTRACK on: the window grows by the key bar,
# and a key held with the mouse is lit. Neither that key nor a bend range typed and closed with
# Return passes the keyboard to LEGATO: the next Return leaves it off.
set -euo pipefail
. "$BORVANE_DRIVE"
home="$BORVANE_SCRATCH/home"
mkdir -p "$home"
wd_start "$BORVANE_APP" "$home"
trap wd_stop EXIT
wd_click 912 107                                  # GOT IT on the first-run help bubble
wd_park
wd_shot "$BORVANE_SCRATCH/before.png"

changed() { # region (w h x y) of two shots: how many pixels differ
    compare -metric AE -crop "$1" "$2" "$3" null: 2>&1 || true
}
pixel() { convert "$1" -format "%[pixel:p{$2}]" info:; }

# The range fader spans x 588..738 at y 54..108; its low handle starts at the left end (x 600, OFF)
# and its caption sits below the track (y 93..107).
wd_drag 600 81 660 81
wd_park
wd_shot "$BORVANE_SCRATCH/dragged.png"
caption=$(changed 150x16+588+92 "$BORVANE_SCRATCH/before.png" "$BORVANE_SCRATCH/dragged.png")
echo "changed pixels in the low cut's caption: $caption"
[ "${caption%%.*}" -gt 40 ]

# KEYTRACK (the toggle at the right of the length row): the window grows by 62 px.
height_before=$WD_WH
wd_click 918 129
grown=
for _ in $(seq 1 20); do
    sleep 0.25
    wd_locate
    [ "$WD_WH" -eq $((height_before + 62)) ] && { grown=1; break; }
done
echo "window height: $height_before -> $WD_WH"
[ -n "$grown" ]
# Under this small window manager a resized window creeps down the screen: move it back up, as a
# person would, so that the key bar is on the screen.
DISPLAY=$WD_DISPLAY xdotool windowmove "$WD_WID" 40 40
sleep "$WD_PAUSE"
export WD_EDITOR_H=786
wd_locate
wd_park
wd_shot "$BORVANE_SCRATCH/keybar.png"

# The keyboard spans x 84..724 at y 698..744 of the grown window, 22.07 px a key: the 11th white
# key (F2) is held with the mouse and lit in the accent colour; its neighbour stays white.
key_x=316 key_y=728
[ "$(pixel "$BORVANE_SCRATCH/keybar.png" "$key_x,$key_y")" = "srgb(232,234,237)" ] || { echo "no white key at $key_x,$key_y"; exit 1; }
wd_at "$key_x" "$key_y"
DISPLAY=$WD_DISPLAY xdotool mousedown 1
lit=
for _ in $(seq 1 10); do
    sleep 0.2
    wd_shot "$BORVANE_SCRATCH/held.png"
    [ "$(pixel "$BORVANE_SCRATCH/held.png" "$key_x,$key_y")" = "srgb(76,196,166)" ] && { lit=1; break; }
done
DISPLAY=$WD_DISPLAY xdotool mouseup 1
echo "held key: $(pixel "$BORVANE_SCRATCH/held.png" "$key_x,$key_y"), its neighbour: $(pixel "$BORVANE_SCRATCH/held.png" "$((key_x + 22)),$key_y")"
[ -n "$lit" ]
[ "$(pixel "$BORVANE_SCRATCH/held.png" "$((key_x + 22)),$key_y")" = "srgb(232,234,237)" ]
legato=763,709
off=$(pixel "$BORVANE_SCRATCH/keybar.png" "$legato")
wd_key Return
wd_park
wd_shot "$BORVANE_SCRATCH/played.png"
echo "LEGATO pill before: $off, after a key and Return: $(pixel "$BORVANE_SCRATCH/played.png" "$legato")"
[ "$(pixel "$BORVANE_SCRATCH/played.png" "$legato")" = "$off" ]

# The bend wheel's up range (numbers at x 37..73, upper half y 699..720): double-click, type 5,
# Return; then Return once more. LEGATO's pill (x 746..768, y 703..715) keeps its off fill at
# the end where an on switch has its knob.
wd_dclick 60 710
wd_type "5"
wd_key Return
wd_key Return
wd_park
wd_shot "$BORVANE_SCRATCH/range.png"
range=$(changed 36x22+37+699 "$BORVANE_SCRATCH/keybar.png" "$BORVANE_SCRATCH/range.png")
echo "changed pixels in the up range: $range"
[ "${range%%.*}" -gt 10 ]
echo "LEGATO pill before: $off, after the second Return: $(pixel "$BORVANE_SCRATCH/range.png" "$legato")"
[ "$(pixel "$BORVANE_SCRATCH/range.png" "$legato")" = "$off" ]
wd_alive
