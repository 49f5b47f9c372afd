#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite inside a private X display,
# then the concurrency tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
tools/build.sh
# A window test can, rarely, lose its X connection to a BadWindow error from a window the shared
# display already destroyed; a second run tells that apart from a fault, which fails both times.
tools/with-display.sh ctest --test-dir build --output-on-failure -j2 --timeout 600 --repeat until-pass:2

# The realtime core once more with the plain C++ lanes that builds without SSE2 use.
cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release -DMORVANE_PORTABLE_VEC4=ON -DMORVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-portable -j2 --target morvane_core_tests
build-portable/tests/morvane_core_tests

# The concurrency tests once more under ThreadSanitizer, in build-tsan with only what they link.
tools/run-sanitizers.sh thread morvane_concurrency_tests

# Every fuzz target built with clang and run for a short smoke, so that the clang build stays green.
tools/run-fuzzer.sh --smoke 30
