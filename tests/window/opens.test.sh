#!/usr/bin/env bash
# The standalone opens its window and draws it.
set -euo pipefail
. "$BORVANE_DRIVE"
mkdir -p "$BORVANE_SCRATCH/home"
wd_start "$BORVANE_APP" "$BORVANE_SCRATCH/home"
trap wd_stop EXIT
wd_shot "$BORVANE_SCRATCH/open.png"
# A drawn window has many colours; a blank or black one has one or two.
colours=$(convert "$BORVANE_SCRATCH/open.png" -format %k info:)
echo "colours: $colours"
[ "$colours" -gt 50 ]
