#!/usr/bin/env bash
# Checks that every folder of Source/ includes only the folders beneath it, so that no include
# runs back up the layers and no two folders include each other, and that no class needs itself
# through others (A.cpp including B.h while B includes A.h), within a folder too. Prints each
# offending line or loop.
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

# A class is its header and source; an edge runs from a class to each class whose header it includes.
# The instruction-set dispatch and the followers' passes still need each other; the only loop allowed.
class_edges() {
    grep -rnoE '^\s*#\s*include\s+"[^"]+"' "$source_dir" --include='*.h' --include='*.cpp' |
        awk -F: -v root="$source_dir/" '
            function normalised(path,    parts, n, i, out, k) {
                n = split(path, parts, "/"); k = 0
                for (i = 1; i <= n; ++i)
                    if (parts[i] == "..") --k
                    else if (parts[i] != "." && parts[i] != "") out[++k] = parts[i]
                path = out[1]
                for (i = 2; i <= k; ++i) path = path "/" out[i]
                return path
            }
            {
                file = substr($1, length(root) + 1); dir = file; sub(/[^\/]*$/, "", dir)
                match($3, /"[^"]+"/); target = normalised(dir substr($3, RSTART + 1, RLENGTH - 2))
                sub(/\.[^.\/]*$/, "", file); sub(/\.[^.\/]*$/, "", target)
                if (file != target && ! (file == "dsp/InstructionSet" && target == "dsp/FollowerPasses"))
                    print file, target
            }'
}

if loop=$(class_edges | tsort 2>&1 >/dev/null | grep -v 'input contains a loop' | sed 's/^tsort: //'); [[ -n "$loop" ]]; then
    echo "classes that need each other: $(tr '\n' ' ' <<<"$loop")"
    status=1
fi

exit $status
