#!/usr/bin/env bash
# The developer hooks as a script would use them from a shell: the standalone started with
# BORVANE_IMPORT (a shared kick as SYNTHESIS), BORVANE_DUMPWAV, BORVANE_SCREENSHOT and
# BORVANE_STATETEST writes a WAV that sounds like the kick, a PNG of the window and a self-test
# report ending "STATE TEST OK".
set -euo pipefail
. "$BORVANE_DRIVE"
home="$BORVANE_SCRATCH/home"
mkdir -p "$home"
kick="$BORVANE_TESTDATA/kicks/kick03.ogg"

export BORVANE_IMPORT="$kick" BORVANE_CHOICE=1
export BORVANE_DUMPWAV="$BORVANE_SCRATCH/kick.wav"
export BORVANE_SCREENSHOT="$BORVANE_SCRATCH/window.png"
export BORVANE_STATETEST="$BORVANE_TESTDATA/kicks/kick01.ogg" BORVANE_STATETEST_OUT="$BORVANE_SCRATCH/report.txt"
wd_start "$BORVANE_APP" "$home"
trap wd_stop EXIT

for _ in $(seq 1 240); do
    [ -s "$BORVANE_SCREENSHOT" ] && [ -s "$BORVANE_STATETEST_OUT" ] && [ -s "$BORVANE_DUMPWAV" ] && break
    sleep 0.5
done
tail -n 3 "$BORVANE_STATETEST_OUT"
tail -n 1 "$BORVANE_STATETEST_OUT" | tr -d '\r' | grep -qx 'STATE TEST OK'

# The PNG is the whole window at twice its size.
[ "$(identify -format '%w %h' "$BORVANE_SCREENSHOT")" = "1960 1448" ]
[ "$(convert "$BORVANE_SCREENSHOT" -format %k info:)" -gt 50 ]

# The dumped WAV is the resynthesised kick: as loud and as long as the recording.
HOME="$home" "$BORVANE_BUILD/borvane_recorded_kick_check" "$BORVANE_DUMPWAV" "$kick"
