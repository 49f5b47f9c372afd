#!/usr/bin/env bash
# Fresh Debian 12 to working plug-ins: installs the dependencies and builds both editions.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
tools/build.sh
echo "Plug-ins are in build/Source/Morvane_artefacts/Release and build/Source/MorvaneMC_artefacts/Release"

# The main job: a generated demo through a gentle compression curve, without any display.
render=build/tools/render/morvane-render
mkdir -p build/demo
"$render" --generate-demo build/demo/demo-in.wav
"$render" --curve stereo=-180:-180,-30:-30,0:-12 --flags stereo=10 --set attack=5 --set release=120 --set mix=100 \
    build/demo/demo-in.wav build/demo/demo-out.wav
echo "Rendered build/demo/demo-out.wav from build/demo/demo-in.wav"
