#!/usr/bin/env bash
# EXPORT dragged out of one window into another (a second Borvane, over XDND) hands it the
# rendered WAV: that window's import panel opens. Dropped on its own window it is refused, and
# once the drag is over that window takes drops again.
set -euo pipefail
. "$BORVANE_DRIVE"
S=$BORVANE_SCRATCH
mkdir -p "$S/homeA" "$S/homeB"
wd_start "$BORVANE_APP" "$S/homeA"
A=$WD_WID
HOME=$S/homeB DISPLAY=$WD_DISPLAY "$BORVANE_APP" >"$S/homeB/app.log" 2>&1 &
APPB=$!
trap 'kill $APPB 2>/dev/null; wait $APPB 2>/dev/null || true; wd_stop' EXIT
B=
for _ in $(seq 1 60); do
    sleep 0.5
    for w in $(DISPLAY=$WD_DISPLAY xdotool search --onlyvisible --name Borvane 2>/dev/null); do
        [ "$w" != "$A" ] && B=$w
    done
    [ -n "$B" ] && break
done
[ -n "$B" ] || { echo "no second window"; exit 1; }

# A top left, B lower right: each keeps a part the other does not cover.
DISPLAY=$WD_DISPLAY xdotool windowmove "$A" 0 0
DISPLAY=$WD_DISPLAY xdotool windowmove "$B" 560 400
sleep 1
wd_locate
locate_b() {
    local bx by bw bh border
    read -r bx by bw bh <<<"$(DISPLAY=$WD_DISPLAY xwininfo -id "$B" | awk '/Absolute upper-left X/{x=$4}/Absolute upper-left Y/{y=$4}/Width:/{w=$2}/Height:/{h=$2}END{print x, y, w, h}')"
    border=$(( (bw - WD_EDITOR_W) / 2 ))
    BEX=$((bx + border)); BEY=$((by + bh - WD_EDITOR_H - border))
}
locate_b

drag_abs() { # press at one screen point, move in steps, release at another
    local x1=$1 y1=$2 x2=$3 y2=$4 s
    DISPLAY=$WD_DISPLAY xdotool mousemove "$x1" "$y1" mousedown 1; sleep 0.2
    for s in $(seq 1 20); do DISPLAY=$WD_DISPLAY xdotool mousemove $((x1 + (x2 - x1) * s / 20)) $((y1 + (y2 - y1) * s / 20)); sleep 0.05; done
    sleep 0.3
    DISPLAY=$WD_DISPLAY xdotool mouseup 1; sleep 1.5
    DISPLAY=$WD_DISPLAY xdotool mousemove 1590 10; sleep 0.5
}
changed() { # pixels that differ in a screen region (WxH+X+Y) between two screenshots
    local n
    n=$(compare -metric AE -crop "$1" "$2" "$3" null: 2>&1 || true)
    echo "${n%%.*}"
}
B_REGION=500x300+$((BEX + 440))+$((BEY + 300))      # B's part that A does not cover
A_REGION=500x300+20+40                             # in A's own screenshot: the part B does not cover
shot_a() { wd_locate; wd_shot "$1"; }              # the window manager may have moved A a little

DISPLAY=$WD_DISPLAY xdotool mousemove 1590 10; sleep 0.5
wd_screen "$S/start.png"
shot_a "$S/a-start.png"

# 1. A's EXPORT onto B's curve editor: B offers to import the WAV; A stays as it was.
drag_abs $((WD_X + 840)) $((WD_Y + 22)) $((BEX + 700)) $((BEY + 300))
wd_screen "$S/into-b.png"
shot_a "$S/a-into-b.png"
b=$(changed "$B_REGION" "$S/start.png" "$S/into-b.png"); a=$(changed "$A_REGION" "$S/a-start.png" "$S/a-into-b.png")
echo "A -> B: B changed $b, A changed $a"
[ "$b" -gt 20000 ] || { echo "B did not open its import panel"; exit 1; }
[ "$a" -lt 200 ] || { echo "A changed"; exit 1; }

# B's panel closed again (CANCEL).
DISPLAY=$WD_DISPLAY xdotool mousemove $((BEX + 490)) $((BEY + 490)) click 1; sleep 1
DISPLAY=$WD_DISPLAY xdotool mousemove 1590 10; sleep 0.5

drop_on_a() { # a drag from (x, y) onto A's curve editor; prints how much of A changed
    shot_a "$S/a-before-drop.png"
    drag_abs "$1" "$2" $((WD_X + 200)) $((WD_Y + 250))
    shot_a "$S/a-after-drop.png"
    changed "$A_REGION" "$S/a-before-drop.png" "$S/a-after-drop.png"
}

# 2. A's EXPORT onto A's own curve editor: refused.
wd_locate
a=$(drop_on_a $((WD_X + 840)) $((WD_Y + 22)))
echo "A -> A: A changed $a"
[ "$a" -lt 200 ] || { echo "A took its own export as an import"; exit 1; }

# 3. B's EXPORT onto A: A takes drops again now that its own drag is over.
wd_locate
locate_b
a=$(drop_on_a $((BEX + 840)) $((BEY + 22)))
echo "B -> A: A changed $a"
[ "$a" -gt 20000 ] || { echo "A did not open its import panel"; exit 1; }
wd_alive
kill -0 "$APPB"
