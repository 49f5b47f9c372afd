#!/usr/bin/env bash
# Builds the test suites with a sanitizer (thread or address) in build-<sanitizer short name> and runs them.
#   thread:  the unit tests, among them the concurrency tests of parameters, curves and processing
#   address: every test suite, in a private X display (AddressSanitizer with LeakSanitizer)
set -euo pipefail
cd "$(dirname "$0")/.."
sanitizer=${1:?usage: tools/run-sanitizers.sh thread|address}

case "$sanitizer" in
    thread) dir=build-tsan; filter='morvane_core_tests|morvane_tests|morvane_dsp_tests' ;;
    address) dir=build-asan; filter='' ;;
    *) echo "unknown sanitizer: $sanitizer" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_SANITIZER="$sanitizer" -DMORVANE_BUILD_BENCHMARKS=OFF
cmake --build "$dir" -j"$(nproc)"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan-suppressions.txt"
tools/with-display.sh ctest --test-dir "$dir" --output-on-failure --timeout 1200 ${filter:+-L "$filter"}
