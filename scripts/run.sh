#!/usr/bin/env bash
# Set-up, build, install Borvane.vst3 into ~/.vst3 and start the standalone application.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
jobs="${BORVANE_JOBS:-$(nproc)}"
# Only what is installed and started; scripts/test.sh builds everything.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --parallel "$jobs" --target Borvane_VST3 Borvane_Standalone
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Borvane.vst3"
cp -r "$root/build/Borvane_artefacts/Release/VST3/Borvane.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Borvane.vst3"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "no display: the plug-in is installed; start the standalone from a desktop session, or under xvfb-run" >&2
    exit 1
fi
exec "$root/build/Borvane_artefacts/Release/Standalone/Borvane"
