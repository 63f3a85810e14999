#!/usr/bin/env bash
# A right click on a pitch point opens its menu a moment later; Down and Return choose its first
# item, "Phase lock", and the point reads "locked" from then on. Its "Set value..." opens the value
# entry ready for typing.
set -euo pipefail
. "$BORVANE_DRIVE"
mkdir -p "$BORVANE_SCRATCH/home"
wd_start "$BORVANE_APP" "$BORVANE_SCRATCH/home"
trap wd_stop EXIT

# The curve editor's plot spans x 66..950, y 184..426 of the window. The default pitch curve's
# second point (6 % of the note, 140 Hz on the 20..4000 Hz log axis) lies at about (119, 337).
px=119 py=337
wd_at $px $py
sleep 1
wd_shot "$BORVANE_SCRATCH/before.png"

wd_rclick $px $py
sleep 0.6
wd_shot "$BORVANE_SCRATCH/menu.png"
differs() { # region (w h x y), two shots: how many pixels changed
    compare -metric AE -fuzz 8% -crop "$1" "$BORVANE_SCRATCH/$2.png" "$BORVANE_SCRATCH/$3.png" null: 2>&1 || true
}
menu=$(differs 200x130+$((px + 2))+$((py + 2)) before menu)
echo "changed pixels where the menu opens: $menu"
[ "${menu%%.*}" -gt 2000 ]

DISPLAY=$WD_DISPLAY xdotool key Down; sleep 0.3
DISPLAY=$WD_DISPLAY xdotool key Return; sleep 0.6
wd_at $((px + 1)) $py; sleep 0.3
wd_at $px $py; sleep 1
wd_shot "$BORVANE_SCRATCH/after.png"

# The menu is gone and the point's readout beside it now says it is locked.
gone=$(differs 200x60+$((px + 60))+$((py + 60)) before after)
readout=$(differs 180x60+$((px - 20))+$((py - 40)) before after)
echo "changed pixels: $gone where the menu was, $readout around the point"
[ "${gone%%.*}" -lt 200 ]
[ "${readout%%.*}" -gt 20 ]

# The point deleted by Backspace before its menu opens: the menu that opens has no point, so Down
# and Return lock nothing (the pitch curve's remaining second point, at 22 % and 50 Hz, x 260,
# would show a lock line across the plot above the menu).
wd_shot "$BORVANE_SCRATCH/before2.png"
wd_at $px $py
DISPLAY=$WD_DISPLAY xdotool click 3 key BackSpace
sleep 0.8
wd_shot "$BORVANE_SCRATCH/menu2.png"
menu2=$(differs 200x130+$((px + 2))+$((py + 2)) before2 menu2)
echo "changed pixels where the second menu opens: $menu2"
[ "${menu2%%.*}" -gt 2000 ]
DISPLAY=$WD_DISPLAY xdotool key Down; sleep 0.3
DISPLAY=$WD_DISPLAY xdotool key Return; sleep 0.6
DISPLAY=$WD_DISPLAY xdotool key Escape; sleep 0.3
wd_park
wd_shot "$BORVANE_SCRATCH/after2.png"
line=$(differs 12x140+254+186 menu2 after2)
echo "changed pixels along the remaining point's time: $line"
[ "${line%%.*}" -lt 10 ]

# Two right clicks on that point open the value entry instead of the menu: "A2" and Return move it
# to 220 Hz (y 316 on the axis).
qx=260 qy=384
wd_shot "$BORVANE_SCRATCH/before3.png"
wd_at $qx $qy
DISPLAY=$WD_DISPLAY xdotool click --repeat 2 --delay 80 3
sleep 0.8
wd_shot "$BORVANE_SCRATCH/entry.png"
entry=$(differs 104x20+$((qx + 10))+$((qy - 30)) before3 entry)
below=$(differs 200x80+$((qx + 2))+$((qy + 4)) before3 entry)
echo "changed pixels: $entry where the entry opens, $below where a menu would"
[ "${entry%%.*}" -gt 300 ]
[ "${below%%.*}" -lt 200 ]
# Types $1 and Return into the open entry; the point at x qx must then show at y $2 (compared with
# the shot $3, taken before, in the shot $4).
enter_value() {
    wd_type "$1"
    DISPLAY=$WD_DISPLAY xdotool key Return; sleep 0.5
    wd_park
    wd_shot "$BORVANE_SCRATCH/$4.png"
    local moved
    moved=$(differs 20x20+$((qx - 10))+$(($2 - 10)) "$3" "$4")
    echo "changed pixels where the point now is: $moved"
    [ "${moved%%.*}" -gt 30 ]
}
enter_value A2 316 before3 after3

# "Set value..." clicked in the menu of that point (its third item, about 45 px below the press)
# opens the entry with the keyboard in it, also once the window has the focus back from the
# menu: "A1" and Return move the point to 110 Hz (y 348).
qy=316
wd_at $qx $qy
wd_rclick $qx $qy
sleep 0.6
wd_click $((qx + 30)) $((qy + 45))
sleep 0.4
wd_shot "$BORVANE_SCRATCH/before4.png"
enter_value A1 348 before4 after4
wd_alive
