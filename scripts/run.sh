#!/usr/bin/env bash
# Set-up, build, install Borvane.vst3 into ~/.vst3 and start the standalone application.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DBORVANE_BENCH=OFF
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Borvane.vst3"
cp -r "$root/build/Borvane_artefacts/Release/VST3/Borvane.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Borvane.vst3"
exec "$root/build/Borvane_artefacts/Release/Standalone/Borvane"
