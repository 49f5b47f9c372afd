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
validate() { "$root/tools/with-display.sh" "$pluginval" --strictness-level 10 --timeout-ms 120000 "$@" --validate "$plugin"; }

# The validator sets the host-added "Program" parameter from its own thread, and JUCE's VST3
# hosting hands that to the plug-in later on the message thread. On a loaded machine it can
# then land after the validator's next state restore and load that program over it; the
# plug-in cannot tell that late program change from a real one. One retry tells that ordering
# apart from a fault that fails every time.
validate "$@" && exit 0
echo "RETRY: the run failed once; running it again to tell a host-ordering race from a fault"
validate "$@"
