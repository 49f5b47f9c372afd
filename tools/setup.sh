#!/usr/bin/env bash
# Fresh Debian 12 to working plug-ins: installs the dependencies and builds both editions.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
tools/build.sh
echo "Plug-ins are in build/Source/Morvane_artefacts/Release and build/Source/MorvaneMC_artefacts/Release"
