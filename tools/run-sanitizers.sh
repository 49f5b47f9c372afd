#!/usr/bin/env bash
# Builds the test suites with a sanitizer (thread or address) in build-<sanitizer short name> and runs them.
#   thread:  the unit tests, among them the concurrency tests of parameters, curves and processing.
#            Test targets after `thread` narrow the build and the run to them, as CI's
#            `tools/run-sanitizers.sh thread morvane_concurrency_tests` does.
#   address: every test suite in a private X display. LeakSanitizer checks all suites except the
#            window suites, whose OpenGL contexts leave blocks in Mesa's llvmpipe (libLLVM) and ICU
#            at exit; AddressSanitizer still checks those for memory errors. The validator runs
#            are left out: it is not built with the sanitizer and cannot load a plug-in that is.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitizer=${1:?usage: tools/run-sanitizers.sh thread [test target...] | address}
shift

case "$sanitizer" in
    thread) dir=build-tsan ;;
    address) dir=build-asan ;;
    *) echo "unknown sanitizer: $sanitizer" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_SANITIZER="$sanitizer" -DMORVANE_BUILD_BENCHMARKS=OFF
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan-suppressions.txt"
run_ctest() { tools/with-display.sh ctest --test-dir "$dir" --output-on-failure --timeout 1200 "$@"; }

if [[ "$sanitizer" == thread ]]; then
    # Only the test binaries asked for and what they link.
    targets=("$@")
    ((${#targets[@]})) || targets=(morvane_core_tests morvane_tests morvane_state_tests morvane_dsp_tests morvane_concurrency_tests)
    cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
    run_ctest -L "^($(IFS='|'; echo "${targets[*]}"))\$"
    exit
fi

cmake --build "$dir" -j"$(nproc)"
windows='morvane_editor_tests|morvane_curveeditor_tests|morvane_gl_tests'
status=0
ASAN_OPTIONS="detect_leaks=1" run_ctest -LE "$windows|pluginval" || status=1
ASAN_OPTIONS="detect_leaks=0" run_ctest -L "$windows" || status=1
exit "$status"
