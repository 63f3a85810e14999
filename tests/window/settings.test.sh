#!/usr/bin/env bash
# A new user's preferences outlive the window: GOT IT hides the first-run bubble for good, and the
# size chosen with the size button is the size of the next start; the range fader's slope menu
# grows with it.
set -euo pipefail
. "$BORVANE_DRIVE"
home="$BORVANE_SCRATCH/home"
mkdir -p "$home"
export XDG_CONFIG_HOME="$home/.config"

# Accent pixels (the bubble's fill) in the bubble's place under the help switch.
bubble_pixels() {
  convert "$1" -crop 232x76+704+44 +repage -fuzz 12% -fill black +opaque "#4cc4a6" -fill white -opaque "#4cc4a6" \
    -format "%[fx:round(mean*w*h)]" info:
}

# The height of the open popup menu's window (0 while none is open).
menu_height() {
  local h=
  for _ in $(seq 1 20); do
    h=$(DISPLAY=$WD_DISPLAY xwininfo -root -children | grep '"menu"' | grep -oE '[0-9]+x[0-9]+\+' | head -n 1 | sed 's/.*x//; s/+//')
    [ -n "$h" ] && break
    sleep 0.1
  done
  echo "${h:-0}"
}

wd_start "$BORVANE_APP" "$home"
trap wd_stop EXIT
chrome_w=$((WD_WW - 980)); chrome_h=$((WD_WH - 724))
wd_shot "$BORVANE_SCRATCH/first.png"
first=$(bubble_pixels "$BORVANE_SCRATCH/first.png")
echo "bubble pixels at the first start: $first"
[ "$first" -gt 5000 ]

wd_click 820 80          # GOT IT
wd_park
wd_shot "$BORVANE_SCRATCH/dismissed.png"
gone=$(bubble_pixels "$BORVANE_SCRATCH/dismissed.png")
echo "after GOT IT: $gone"
[ "$gone" -lt 500 ]
wd_stop

wd_start "$BORVANE_APP" "$home"
wd_shot "$BORVANE_SCRATCH/second.png"
again=$(bubble_pixels "$BORVANE_SCRATCH/second.png")
echo "bubble pixels at the second start: $again"
[ "$again" -lt 500 ]

# The slope menu of the high cut handle (x 726 of the fader at 588..738, y 81) at 100 %.
wd_rclick 726 81
slope_menu=$(menu_height)
DISPLAY=$WD_DISPLAY xdotool key Escape
sleep 0.3
wd_locate
echo "slope menu at 100 %: $slope_menu px high"
[ "$slope_menu" -gt 60 ]

# The size button's menu: its fourth item is 125 %.
wd_click 940 22
for _ in 1 2 3 4; do DISPLAY=$WD_DISPLAY xdotool key Down; sleep 0.15; done
DISPLAY=$WD_DISPLAY xdotool key Return
sleep 1
wd_stop

WD_EDITOR_W=1225 WD_EDITOR_H=905 wd_start "$BORVANE_APP" "$home"
echo "window at the third start: ${WD_WW}x${WD_WH} (frame ${chrome_w}x${chrome_h})"
[ $((WD_WW - chrome_w)) -eq 1225 ]
[ $((WD_WH - chrome_h)) -eq 905 ]

# At 125 % the slope menu is 125 % as high (allowing for rounding).
wd_rclick 907 101
scaled=$(menu_height)
DISPLAY=$WD_DISPLAY xdotool key Escape
echo "slope menu at 125 %: $scaled px high"
[ $((scaled * 100)) -ge $((slope_menu * 118)) ]
wd_alive
