#!/usr/bin/env bash
# Runs Morvane and two compressors users already have (LSP Compressor Stereo, Calf Compressor)
# through one minimal LV2 host in one run, and prints times real time and Morvane's ratio to
# the faster peer. Installs the peers and the host's library from Debian; the main build does
# not depend on them. Needs a build with the LV2 plug-in (tools/build.sh, or the Morvane_LV2 target).
#
#   tools/bench-peers.sh [SECONDS]    (default 20 seconds of audio per plug-in)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
tools/install-deps.sh lsp-plugins-lv2 calf-plugins liblilv-dev

bundle_dir=build/Source/Morvane_artefacts/Release/LV2
if [[ ! -f $bundle_dir/Morvane.lv2/manifest.ttl ]]; then
    echo "bench-peers: no LV2 build in $bundle_dir; run tools/build.sh first" >&2
    exit 1
fi

host=build/morvane-peer-bench
g++ -O2 -std=c++17 bench/peers/PeerBench.cpp $(pkg-config --cflags --libs lilv-0) -o "$host"

morvane=https://kalvenholt.audio/lv2/morvane
lsp=http://lsp-plug.in/plugins/lv2/compressor_stereo
calf=http://calf.sourceforge.net/plugins/Compressor

echo "48 kHz stereo, 512-sample blocks, defaults, ${seconds} s each; times real time on one core"
LV2_PATH="$PWD/$bundle_dir:/usr/lib/lv2" "$host" "$seconds" "$lsp" "$calf" "$morvane" | awk -v m="$morvane" '
    { name[NR] = $1; speed[$1] = $2; printf "%-55s %8.0fx\n", $1, $2 }
    END {
        best = 0
        for (i in name) if (name[i] != m && speed[name[i]] > best) best = speed[name[i]]
        printf "Morvane / faster peer: %.2f\n", speed[m] / best
    }'
