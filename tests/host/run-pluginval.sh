#!/usr/bin/env bash
# Runs the plug-in validator on a built VST3 at strictness 10 with any further options given.
# The validator lives beside the project (../shared/tools/pluginval; MORVANE_PLUGINVAL names
# another copy); without it the test is skipped with exit code 77, which ctest reports as skipped.
#   run-pluginval.sh <plugin.vst3> [pluginval options...]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
pluginval="${MORVANE_PLUGINVAL:-$root/../shared/tools/pluginval}"
plugin=${1:?usage: run-pluginval.sh <plugin.vst3> [pluginval options...]}
shift

if [[ ! -x "$pluginval" ]]; then
    echo "SKIPPED: the validator is not at $pluginval (it sits beside the project in CI)"
    exit 77
fi

# Its editor tests open windows, so it runs in the private display unless one is set.
exec "$root/tools/with-display.sh" "$pluginval" --strictness-level 10 --timeout-ms 120000 "$@" --validate "$plugin"
