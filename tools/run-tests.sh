#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite inside a private X display.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
tools/build.sh
tools/with-display.sh ctest --test-dir build --output-on-failure -j2 --timeout 600
