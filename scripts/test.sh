#!/usr/bin/env bash
# Set-up, then build and run every test twice: a plain release build and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

jobs="${BORVANE_JOBS:-$(nproc)}"

run_tests() {
    local dir="$1"
    # GUI tests need a display; a virtual one serves where there is none.
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
        xvfb-run -a ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    else
        ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    fi
}

"$root/scripts/build.sh" "$root/build"
run_tests "$root/build"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:suppressions=$root/tests/sanitizers/asan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/sanitizers/ubsan.supp"
"$root/scripts/build.sh" "$root/build-asan" -DBORVANE_SANITIZE=ON -DBORVANE_BENCH=OFF
run_tests "$root/build-asan"

