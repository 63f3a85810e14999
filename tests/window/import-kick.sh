#!/usr/bin/env bash
# Helpers for window checks that need an imported kick; source after the drive helpers.

# Starts the standalone with a fresh home holding a copy of the test kick $1 (its path in $kick);
# the window is stopped when the check exits.
start_with_kick() {
    local home="$BORVANE_SCRATCH/home"
    mkdir -p "$home"
    kick="$home/$1"
    cp "$BORVANE_TESTDATA/kicks/$1" "$kick"
    wd_start "$BORVANE_APP" "$home"
    trap wd_stop EXIT
    wd_park
}

# The window has stopped changing: the last of up to 40 shots half a second apart into $1 that
# equals the one before it.
wd_settle() {
    local prev= sum
    for _ in $(seq 1 40); do
        sleep 0.5
        wd_shot "$1"
        sum=$(md5sum <"$1")
        [ "$sum" = "$prev" ] && return 0
        prev=$sum
    done
    return 1
}

# IMPORT -> the framework's file dialog -> the file $1 -> $2 (SAMPLE or SYNTHESIS) on the import
# panel; returns once the window has settled after the analysis.
import_kick() {
    local kick=$1 way=${2:-SYNTHESIS} dialog= attempt
    # IMPORT; once more when no dialog came (a busy machine, or the window moved on that click).
    for attempt in 1 2; do
        wd_locate
        wd_click 674 22
        for _ in $(seq 1 20); do
            dialog=$(DISPLAY=$WD_DISPLAY xdotool search --onlyvisible --name "Import kick sample" 2>/dev/null | head -n 1) && [ -n "$dialog" ] && break
            sleep 0.5
        done
        [ -n "$dialog" ] && break
    done
    [ -n "$dialog" ] || { echo "no file dialog"; return 1; }
    # The full path in the dialog's file box (found from its geometry), Return picks it, Return
    # again opens it.
    for attempt in 1 2 3; do
        eval "$(DISPLAY=$WD_DISPLAY xdotool getwindowgeometry --shell "$dialog")"
        DISPLAY=$WD_DISPLAY xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 88)) click 1; sleep "$WD_PAUSE"
        DISPLAY=$WD_DISPLAY xdotool key ctrl+a BackSpace; sleep 0.2
        wd_type "$kick"
        DISPLAY=$WD_DISPLAY xdotool key Return; sleep "$WD_PAUSE"
        DISPLAY=$WD_DISPLAY xdotool key Return
        for _ in $(seq 1 10); do
            DISPLAY=$WD_DISPLAY xdotool search --onlyvisible --name "Import kick sample" >/dev/null 2>&1 || break
            sleep 0.5
        done
        DISPLAY=$WD_DISPLAY xdotool search --onlyvisible --name "Import kick sample" >/dev/null 2>&1 || break
        echo "the dialog is still open after attempt $attempt"
    done
    ! DISPLAY=$WD_DISPLAY xdotool search --onlyvisible --name "Import kick sample" >/dev/null 2>&1 || { echo "the file dialog did not take the file"; return 1; }
    sleep 0.5
    wd_locate                                         # the window manager may move the window once the dialog is gone
    if [ "$way" = SYNTHESIS ]; then wd_click 621 304; else wd_click 359 304; fi
    wd_park
    wd_settle "$BORVANE_SCRATCH/imported.png"
}
