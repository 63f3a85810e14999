#!/usr/bin/env bash
# Runs every end-to-end window check (tests/window/*.test.sh) against one build tree:
#   tests/window/run.sh <build dir>
# Each check drives the standalone application on a virtual display of its own, as a user would
# (see ../shared/tools/window-drive.sh). A check gets the standalone's path in BORVANE_APP, the
# build tree in BORVANE_BUILD and a fresh scratch folder in BORVANE_SCRATCH; it exits 0 when it
# passes, 77 when it cannot run here (said on its output), anything else when it fails.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:?usage: run.sh <build dir>}" && pwd)"
export BORVANE_BUILD="$build"
export BORVANE_APP="$build/Borvane_artefacts/Release/Standalone/Borvane"
export BORVANE_ROOT="$root"
export BORVANE_DRIVE="$root/../shared/tools/window-drive.sh"
export BORVANE_TESTDATA="$root/../shared/testdata"

failed=()
shopt -s nullglob
for t in "$here"/*.test.sh; do
    name="$(basename "$t" .test.sh)"
    scratch="$(mktemp -d)"
    echo "=== window check: $name"
    BORVANE_SCRATCH="$scratch" timeout 600 bash "$t" >"$scratch/out.log" 2>&1
    rc=$?
    if [ $rc -eq 0 ]; then
        echo "    passed"
        rm -rf "$scratch"
    elif [ $rc -eq 77 ]; then
        echo "    skipped: $(tail -n 1 "$scratch/out.log")"
        rm -rf "$scratch"
    else
        echo "    FAILED ($rc); its output:"
        sed 's/^/    | /' "$scratch/out.log" | tail -n 60
        failed+=("$name")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "window checks failed: ${failed[*]}"
    exit 1
fi
