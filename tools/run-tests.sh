#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite inside a private X display,
# then the concurrency tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
tools/build.sh
tools/with-display.sh ctest --test-dir build --output-on-failure -j2 --timeout 600

# The concurrency tests once more under ThreadSanitizer, in build-tsan with only what they link.
tools/run-sanitizers.sh thread morvane_concurrency_tests
