#!/usr/bin/env bash
# Draws the picture of every factory preset for the user's guide (docs/guide/*.png) with the
# screenshot tool, each with the curve the preset changes selected. Needs a configured build/.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --build build --target morvane-guide morvane-screenshot -j2
mkdir -p docs/guide

build/tools/guide/morvane-guide --pictures | while IFS='|' read -r picture edition curve name; do
    edition_options=()
    if [ "$edition" = mc ]; then
        edition_options=(--multichannel --layout 5.1)
    fi
    tools/with-display.sh build/tools/screenshot/morvane-screenshot "docs/$picture" "${edition_options[@]}" \
        --preset "$name" --curve "$curve" < /dev/null
done

# The pictures of the editor's features, cropped to the part each section describes (design coordinates).
feature() {
    local picture=$1
    shift
    tools/with-display.sh build/tools/screenshot/morvane-screenshot "docs/guide/$picture" "$@" < /dev/null
}
feature ab-compare.png --crop 395,140,200,90
feature lookahead.png --set lookahead=5 --crop 395,0,200,160
feature listen.png --preset "Drum Bus Punch" --set listen=2 --play --crop 200,640,400,150
feature readouts.png --preset "Drum Bus Punch" --play --wait 3000 --crop 795,0,155,800
feature levels.png --preset "Drum Bus Punch" --play --wait 3000 --crop 795,0,251,800
feature active-curves.png --preset "Focus the Mid" --curve mid --crop 250,690,300,100
feature loudness.png --preset "Bus Glue" --set autoMakeup=1 --crop 395,125,200,165
