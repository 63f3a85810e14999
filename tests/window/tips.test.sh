#!/usr/bin/env bash
# Help tips as a user meets them: resting on a knob shows its tip after a moment, the tip goes away
# again after a few seconds of the same rest, and no tip opens over an open menu.
set -euo pipefail
. "$BORVANE_DRIVE"
home="$BORVANE_SCRATCH/home"
mkdir -p "$home/.config/Orvalle Audio"
export XDG_CONFIG_HOME="$home/.config"
# No first-run bubble over the header.
printf '<PROPERTIES><VALUE name="helpHintSeen" val="1"/></PROPERTIES>\n' >"$home/.config/Orvalle Audio/Borvane.settings"

wd_start "$BORVANE_APP" "$home"
trap wd_stop EXIT
# A click gives the window the keyboard focus: only then does the process count as in front.
wd_click 490 8
wd_locate

changed() { # pixels that differ between two screenshots above the status strip (it may show a
    local n  # message about the audio device meanwhile)
    n=$(compare -metric AE -crop 980x690+0+0 "$1" "$2" null: 2>&1 || true)
    echo "${n%%.*}"
}
drive=(128 525) # the DRIVE knob

# Rest on the knob: no tip at first, its tip after the delay, none again after the rest's limit.
# rest <name>: the pointer comes to rest on the knob; a shot at once and one after the tip's delay.
rest() {
    wd_at "${drive[@]}"
    sleep 0.4
    wd_shot "$BORVANE_SCRATCH/$1-resting.png"
    sleep 2.1
    wd_shot "$BORVANE_SCRATCH/$1-later.png"
    changed "$BORVANE_SCRATCH/$1-resting.png" "$BORVANE_SCRATCH/$1-later.png"
}

n=$(rest knob)
echo "pixels changed by the tip: $n"
[ "$n" -ge 300 ] || { echo "no tip after resting on the knob"; exit 1; }
sleep 4.5
wd_shot "$BORVANE_SCRATCH/later.png"
n=$(changed "$BORVANE_SCRATCH/knob-resting.png" "$BORVANE_SCRATCH/later.png")
echo "pixels still changed 7 s into the rest: $n"
[ "$n" -le 50 ] || { echo "the tip stayed up"; exit 1; }

# The size button's menu is open (a modal box): resting on the knob shows nothing.
wd_park
wd_click 940 22
n=$(rest menu)
echo "pixels changed while the menu is open: $n"
[ "$n" -le 50 ] || { echo "a tip opened over the open menu"; exit 1; }
DISPLAY=$WD_DISPLAY xdotool key Escape
sleep 0.3
wd_alive
