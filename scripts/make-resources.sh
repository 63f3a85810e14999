#!/usr/bin/env bash
# Regenerates the embedded resources in resources/: the factory clicks (python3, standard library
# only), then the preset archive and the wordmark (a program linking the shared code, built on
# demand in the given build tree). scripts/make-resources.sh [build dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
jobs="${BORVANE_JOBS:-$(nproc)}"
python3 "$root/resources/generator/make_clicks.py" "$root/resources/clicks"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
# The generator reads the clicks from the embedded resources, so it is built after them.
cmake --build "$dir" --parallel "$jobs" --target borvane_resource_generator
"$dir/borvane_resource_generator" "$root/resources"
