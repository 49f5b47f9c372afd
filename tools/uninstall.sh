#!/usr/bin/env bash
# Removes what `cmake --install` put in place, as listed in the build folder's install_manifest.txt,
# then Morvane's own folders (the plug-in bundles, share/doc/morvane) once they are empty. Shared
# folders such as lib/vst3 or bin stay, as they may hold other programs' files.
#   tools/uninstall.sh [build/install_manifest.txt]
# (`cmake --build build --target uninstall` runs it with the build folder's manifest.)
set -euo pipefail
manifest=${1:-"$(dirname "$0")/../build/install_manifest.txt"}
[[ -f $manifest ]] || { echo "no $manifest: nothing was installed from this build folder" >&2; exit 1; }
# cpack writes the manifest too, listing its own staging folder.
if grep -q '/_CPack_Packages/' "$manifest"; then
    echo "$manifest lists what cpack packed, not an install: run the same cmake --install again" \
         "(it rewrites the list with the same files), then this" >&2
    exit 1
fi

# The manifest's last line has no newline.
while IFS= read -r file || [[ -n $file ]]; do
    [[ -n $file ]] && rm -f -- "$file"
done <"$manifest"

sed -nE 's#^(.*/(Morvane[^/]*\.(vst3|lv2)|doc/morvane))/.*#\1#p' "$manifest" | sort -u |
    while IFS= read -r folder; do
        [[ -d $folder ]] && find "$folder" -depth -type d -empty -delete
    done
echo "Removed the files listed in $manifest"
