#!/usr/bin/env bash
# Checks that every folder of Source/ includes only the folders beneath it, so that no include
# runs back up the layers and no two folders include each other. Prints each offending line.
#
# usage: tools/check-includes.sh [source dir]
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=${1:-Source}

# What each folder may include besides itself, lowest layer first.
declare -A allowed=(
    [curve]=""
    [dsp]="curve"
    [state]="curve dsp"
    [presets]="curve dsp state"
    [processor]="curve dsp state presets"
    [ui]=""
    [display]="curve dsp"
    [gl]="curve dsp display ui"
    [curveeditor]="curve dsp state presets display ui"
    [editor]="curve dsp state processor presets display ui gl curveeditor"
    [plugin]="curve dsp state processor presets display ui gl curveeditor editor"
)

status=0

for dir in "$source_dir"/*/; do
    folder=$(basename "$dir")

    if [[ ! -v allowed[$folder] ]]; then
        echo "$source_dir/$folder: a folder without a place in the layers; add it to $0"
        status=1
        continue
    fi

    # Includes of the form "../folder/File.h" name another folder of Source.
    while IFS=: read -r file line text; do
        target=$(sed -E 's|.*#include "\.\./([^/]+)/.*|\1|' <<<"$text")

        if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
            echo "$file:$line: $folder may not include $target:$text"
            status=1
        fi
    done < <(grep -rnE '^\s*#\s*include\s+"\.\./[^/]+/' "$dir" --include='*.h' --include='*.cpp' || true)
done

exit $status
