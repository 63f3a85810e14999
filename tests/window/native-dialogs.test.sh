#!/usr/bin/env bash
# Where zenity or kdialog is installed the framework runs it for the file dialogs. Stand-ins for
# both, first on PATH, record what they were given and print a path as the real ones do: IMPORT,
# the click's "Load file..." and EXPORT hand over their titles, the one list of audio patterns in
# every letter case and the start folder (the Desktop, or home without one), and take the answer:
# the panel opens for the kick, the click loads, the WAV is written with ".wav" added; an empty
# answer (cancel) changes nothing.
set -euo pipefail
. "$BORVANE_DRIVE"
. "$BORVANE_ROOT/tests/window/import-kick.sh"
S=$BORVANE_SCRATCH
mkdir -p "$S/out"
cp "$BORVANE_TESTDATA/kicks/kick_hard01.ogg" "$S/Kick Hard.OGG"
cp "$BORVANE_TESTDATA/formats/kick_hard01_stereo_24bit.wav" "$S/top.Wav"

stand_in() { # stand_in <program>: a folder holding a stand-in of that name, printed
    local dir="$S/bin-$1"
    mkdir -p "$dir"
    cat >"$dir/$1" <<EOF
#!/bin/sh
{ echo "cwd=\$(pwd)"; printf 'arg=%s\n' "\$@"; } >"$S/args.part"
mv "$S/args.part" "$S/args"
cat "$S/answer"
EOF
    chmod +x "$dir/$1"
    echo "$dir"
}
answer() { printf '%s' "$1" >"$S/answer"; rm -f "$S/args"; } # what the next dialog prints
ran_within() { # ran_within <seconds>: whether the stand-in ran in that time
    local _
    for _ in $(seq 1 $(($1 * 4))); do [ -s "$S/args" ] && return 0; sleep 0.25; done
    return 1
}
ran() { ran_within 30 || { echo "no dialog program was run"; exit 1; }; } # waits until the stand-in ran
# asked <answer> <x> <y>: a click that opens a dialog. On a loaded machine the click can reach the
# window before it takes input again after the step before; it is given once more then.
asked() {
    answer "$1"; wd_locate; wd_click "$2" "$3"
    ran_within 10 && return 0
    wd_locate; wd_click "$2" "$3"; ran
}
has() { grep -qxF -- "$1" "$S/args" || { echo "the dialog did not get: $1"; cat "$S/args"; exit 1; }; } # one line: arg=... or cwd=...
filter_has_every_case() { # the pattern list (one argument) holds each extension in each letter case
    local line p
    line=$(grep -F -- "$1" "$S/args")
    for p in '*.wav' '*.WAV' '*.Wav' '*.aif' '*.AIFF' '*.flac' '*.FLAC' '*.mp3' '*.MP3' '*.ogg' '*.OGG' '*.oGg'; do
        case " ${line#*$1} " in *" $p "* | *"($p "* | *" $p)"*) ;; *) echo "pattern $p missing: $line"; exit 1 ;; esac
    done
}
changed() { # pixels that differ in a region (WxH+X+Y) of two screenshots
    local n
    n=$(compare -metric AE -crop "$1" "$2" "$3" null: 2>&1 || true)
    echo "${n%%.*}"
}

# 1. zenity, with a Desktop folder.
home="$S/home-zenity"
mkdir -p "$home/Desktop"
PATH="$(stand_in zenity):$PATH" wd_start "$BORVANE_APP" "$home"
trap wd_stop EXIT
wd_park
wd_settle "$S/z-start.png"

asked "$S/Kick Hard.OGG" 674 22                       # IMPORT
has "arg=--file-selection"
has "arg=--title=Import kick sample"
! grep -qxF -- "arg=--save" "$S/args" || { echo "IMPORT asked for a save dialog"; exit 1; }
filter_has_every_case "arg=--file-filter="
wd_park
wd_settle "$S/z-panel.png"
[ "$(changed 560x300+210+212 "$S/z-start.png" "$S/z-panel.png")" -gt 20000 ] || { echo "no import panel"; exit 1; }
wd_click 621 304                                      # SYNTHESIS
wd_park
wd_settle "$S/z-imported.png"
n=$(changed 952x300+14+148 "$S/z-start.png" "$S/z-imported.png")
echo "curve editor after the import: $n pixels changed"
[ "$n" -gt 2000 ] || { echo "the kick was not imported"; exit 1; }

asked "" 674 22                                       # IMPORT, cancelled
wd_park
wd_settle "$S/z-cancelled.png"
[ "$(changed 980x724+0+0 "$S/z-imported.png" "$S/z-cancelled.png")" -lt 50 ] || { echo "a cancelled dialog changed the window"; exit 1; }

asked "$S/out/zenity kick #1" 840 22                  # EXPORT, a name without ".wav"
has "arg=--save"
has "arg=--confirm-overwrite"
has "arg=--title=Export kick as WAV"
has "arg=--filename=Borvane.wav"
has "cwd=$home/Desktop"
for _ in $(seq 1 20); do [ -s "$S/out/zenity kick #1.wav" ] && break; sleep 0.5; done
[ "$(head -c 4 "$S/out/zenity kick #1.wav")" = RIFF ] || { echo "no WAV written"; ls -la "$S/out"; exit 1; }
wd_alive
wd_stop
trap - EXIT

# 2. kdialog (chosen in a KDE session), without a Desktop folder: the export starts at home.
home="$S/home-kdialog"
mkdir -p "$home"
PATH="$(stand_in kdialog):$PATH" KDE_FULL_SESSION=true wd_start "$BORVANE_APP" "$home"
trap wd_stop EXIT
wd_park
wd_settle "$S/k-start.png"

answer "$S/top.Wav"
wd_locate
wd_click 455 472                                      # the click box: its menu opens
DISPLAY=$WD_DISPLAY xdotool key Up Up Return          # "Load file...", above "Show clicks folder..." (the last)
ran
has "arg=--title=Load click sample"
has "arg=--getopenfilename"
filter_has_every_case "arg=("
wd_park
wd_settle "$S/k-click.png"
n=$(changed 100x22+418+461 "$S/k-start.png" "$S/k-click.png")
echo "click box after the load: $n pixels changed"
[ "$n" -gt 50 ] || { echo "the click box does not name the loaded click"; exit 1; }

asked "$S/out/kdialog kick" 840 22                    # EXPORT
has "arg=--getsavefilename"
has "arg=--title=Export kick as WAV"
has "arg=$home"
for _ in $(seq 1 20); do [ -s "$S/out/kdialog kick.wav" ] && break; sleep 0.5; done
[ "$(head -c 4 "$S/out/kdialog kick.wav")" = RIFF ] || { echo "no WAV written"; ls -la "$S/out"; exit 1; }
wd_alive
