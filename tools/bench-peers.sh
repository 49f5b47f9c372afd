#!/usr/bin/env bash
# Runs Morvane and two compressors users already have (LSP Compressor Stereo, Calf Compressor)
# side by side through one minimal LV2 host, taking turns block by block, and prints times real
# time and Morvane's ratio to the faster peer, on each signal of bench/BenchSignals.h (swelling
# noise, a synthetic music mix, decaying tones). Installs the peers and the host's library from Debian; the main build does
# not depend on them. Needs a build with the LV2 plug-in (tools/build.sh, or the Morvane_LV2 target).
#
#   tools/bench-peers.sh [SECONDS] [ROUNDS]    (default 20 seconds of audio per plug-in and signal, 1 round)
#
# The turns within every block let a busy spell on a shared machine hit all of them alike; every
# round prints its own table.
#
# Where IEM OmniCompressor's VST3 has been built (../shared/tools/iem-build.sh; its bundle in
# $IEM_OMNICOMPRESSOR_VST3, by default where that script puts it), each round also runs it beside
# Morvane's VST3 through JUCE's hosting (build/bench/morvane-vst3-peer-bench, the target of that
# name), with the heap one instance of each takes; without it that part is skipped. Nothing in the
# project depends on it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
rounds="${2:-1}"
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

vst3_host=build/bench/morvane-vst3-peer-bench
vst3_dir=build/Source/Morvane_artefacts/Release/VST3
iem="${IEM_OMNICOMPRESSOR_VST3:-${TMPDIR:-/tmp}/iem-build/OmniCompressor/OmniCompressor_artefacts/Release/VST3/OmniCompressor.vst3}"
with_vst3=1
if [[ ! -d $iem || ! -x $vst3_host || ! -d $vst3_dir/Morvane.vst3 ]]; then
    with_vst3=0
    echo "bench-peers: IEM OmniCompressor's VST3 ($iem), $vst3_host or Morvane's VST3 missing: VST3 side by side skipped" >&2
fi

# MorvaneMC too where it was built: it takes its own default layout, as it has no stereo one.
mc_bundle=()
[[ -d build/Source/MorvaneMC_artefacts/Release/VST3/MorvaneMC.vst3 ]] && mc_bundle=(build/Source/MorvaneMC_artefacts/Release/VST3/MorvaneMC.vst3)

signals=(noise music tones)
echo "48 kHz stereo, 512-sample blocks, defaults, ${seconds} s each; times real time on one core"
for ((round = 1; round <= rounds; ++round)); do
    ((rounds > 1)) && echo "round $round"
    for signal in "${signals[@]}"; do
        LV2_PATH="$PWD/$bundle_dir:/usr/lib/lv2" "$host" "$seconds" "$signal" "$lsp" "$calf" "$morvane" |
            sed "s/^/$signal /"
    done | awk -v m="$morvane" -v order="${signals[*]}" '
        { speed[$2, $1] = $3; if (!($2 in seen)) { seen[$2] = 1; names[++n] = $2 } }
        END {
            count = split(order, signal, " ")
            printf "%-55s", "plug-in"; for (s = 1; s <= count; ++s) printf " %9s", signal[s]; printf "\n"
            for (i = 1; i <= n; ++i) {
                printf "%-55s", names[i]; for (s = 1; s <= count; ++s) printf " %8.0fx", speed[names[i], signal[s]]; printf "\n"
            }
            printf "%-55s", "Morvane / faster peer"
            for (s = 1; s <= count; ++s) {
                best = 0
                for (i = 1; i <= n; ++i) if (names[i] != m && speed[names[i], signal[s]] > best) best = speed[names[i], signal[s]]
                printf " %9.2f", (best > 0 ? speed[m, signal[s]] / best : 0)
            }
            printf "\n"
        }'
    if ((with_vst3)); then
        for signal in "${signals[@]}"; do
            "$vst3_host" "$seconds" "$signal" "$iem" "$vst3_dir/Morvane.vst3" "${mc_bundle[@]}" | sed "s/^/$signal /"
        done | awk -v order="${signals[*]}" '
            { speed[$2, $1] = $3; heap[$2] = $4; channels[$2] = $5; if (!($2 in seen)) { seen[$2] = 1; names[++n] = $2 } }
            END {
                count = split(order, signal, " ")
                printf "%-55s", "VST3 plug-in"; for (s = 1; s <= count; ++s) printf " %9s", signal[s]; printf " %9s %9s\n", "heap MiB", "channels"
                for (i = 1; i <= n; ++i) {
                    printf "%-55s", names[i]; for (s = 1; s <= count; ++s) printf " %8.0fx", speed[names[i], signal[s]]
                    printf " %9.3f %9d\n", heap[names[i]], channels[names[i]]
                }
                printf "%-55s", "Morvane / IEM OmniCompressor"
                for (s = 1; s <= count; ++s) {
                    iem = speed["OmniCompressor", signal[s]]
                    printf " %9.2f", (iem > 0 ? speed["Morvane", signal[s]] / iem : 0)
                }
                printf "\n"
            }'
    fi
done
