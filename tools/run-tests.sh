#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite inside a private X display,
# then the concurrency tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
tools/build.sh

# A window test can, rarely, lose its X connection to a BadWindow error from a window the shared
# display already destroyed. Only the window suites get a second run, each rerun is named in the
# log, and a test that fails twice fails the suite; every other test must pass the first time.
window_suites='^(morvane_editor_tests|morvane_curveeditor_tests|morvane_gl_tests|morvane_journey_tests)$'

if ! tools/with-display.sh ctest --test-dir build --output-on-failure -j2 --timeout 600; then
    mapfile -t failed < <(sed 's/^[0-9]*://' build/Testing/Temporary/LastTestsFailed.log)
    mapfile -t window_tests < <(ctest --test-dir build -N -L "$window_suites" | sed -n 's/^ *Test *#[0-9]*: //p')
    status=0

    for name in "${failed[@]}"; do
        if ! printf '%s\n' "${window_tests[@]}" | grep -qxF -- "$name"; then
            echo "FAILED (not a window test, no rerun): $name"
            status=1
            continue
        fi

        echo "RERUN after a failure in a window suite: $name"
        pattern="^$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$name")\$"
        tools/with-display.sh ctest --test-dir build --output-on-failure --timeout 600 -R "$pattern" || status=1
    done

    ((status == 0)) || exit 1
fi

# The realtime core once more with the plain C++ lanes that builds without SSE2 use.
cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release -DMORVANE_PORTABLE_VEC4=ON -DMORVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-portable -j2 --target morvane_core_tests
build-portable/tests/morvane_core_tests

# The concurrency tests once more under ThreadSanitizer, in build-tsan with only what they link.
tools/run-sanitizers.sh thread morvane_concurrency_tests

# Every fuzz target built with clang and run for a short smoke, so that the clang build stays green.
tools/run-fuzzer.sh --smoke 30

# Every source of our own compiled by clang too, warnings as errors, without generating code.
tools/check-clang-warnings.sh
