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
