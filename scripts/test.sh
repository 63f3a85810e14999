#!/usr/bin/env bash
# Set-up, then build and run every test three times: a plain release build, a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and a build with ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

jobs="${BORVANE_JOBS:-$(nproc)}"

# run_tests <dir> [command prefix...]
run_tests() {
    local dir="$1"; shift
    # GUI tests need a display; a virtual one serves where there is none.
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
        "$@" xvfb-run -a ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    else
        "$@" ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    fi
}

"$root/scripts/build.sh" "$root/build" -DBORVANE_BENCH=ON
run_tests "$root/build"
# The window driven as a user would, with a real mouse and keys on a virtual display.
"$root/tests/window/run.sh" "$root/build"

(
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:suppressions=$root/tests/sanitizers/asan.supp"
    export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/tests/sanitizers/ubsan.supp"
    "$root/scripts/build.sh" "$root/build-asan" -DBORVANE_SANITIZE=ON -DBORVANE_BENCH=OFF
    run_tests "$root/build-asan"
)

# GCC 12's ThreadSanitizer runtime can fail to place its shadow memory under the high-entropy
# address randomisation of newer kernels; the tests run without randomisation where the
# system allows it (personality is inherited by every test process).
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    no_aslr=(setarch "$(uname -m)" -R)
fi
(
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp"
    "$root/scripts/build.sh" "$root/build-tsan" -DBORVANE_TSAN=ON -DBORVANE_BENCH=OFF
    run_tests "$root/build-tsan" "${no_aslr[@]}"
)
