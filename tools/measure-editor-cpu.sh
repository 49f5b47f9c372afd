#!/usr/bin/env bash
# What the open editor costs under Xvfb with Mesa's software renderer (llvmpipe):
#   1. the Standalone app of each edition, editor open, no audio, no interaction: CPU of the
#      whole process over a span, as a share of one core;
#   2. the editor in a window with the processor running at real-time pace on its own thread
#      (bench/gl/EditorLoadMain.cpp): the whole process, all threads, the renderer's included,
#      with the default curve and with a compressing preset, and the frames drawn a second by
#      kind (those that redraw the curve area, and those that move only the meter and cursors);
#   3. the median frame at 1046 x 800 (morvane_gl_bench): whole frames, and one that moves only
#      the meter and the cursors.
# The machine is usually shared: run it when it is quiet, or compare figures of one run only.
#
# usage: tools/measure-editor-cpu.sh [build dir] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
seconds=${2:-10}
standalone_dir=$build/Source

for target in Morvane_Standalone MorvaneMC_Standalone morvane_editor_load morvane_gl_bench; do
    cmake --build "$build" --target "$target" -j2 >/dev/null
done

# CPU ticks (user + system, all threads) of a process so far.
ticks_of() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

measure_standalone() {
    local app=$1
    "$app" >/dev/null 2>&1 &
    local pid=$!
    sleep 4
    local start end
    start=$(ticks_of "$pid")
    sleep "$seconds"
    end=$(ticks_of "$pid")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v t=$((end - start)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
        'BEGIN { printf "%.1f %% of a core\n", 100 * t / hz / s }'
}

export -f ticks_of measure_standalone
export seconds

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== editor open, no audio (Standalone, ${seconds} s)"
for edition in Morvane MorvaneMC; do
    app=$standalone_dir/${edition}_artefacts/Release/Standalone/$edition
    printf '%-10s ' "$edition"
    tools/with-display.sh bash -c "measure_standalone '$app'"
done

echo "== editor open, audio playing at real-time pace (${seconds} s)"
for edition in "" --multichannel; do
    tools/with-display.sh "$build/bench/morvane_editor_load" $edition --seconds "$seconds"
done
# The same with a curve that works on the signal, so the meter's bars and the cursors move too.
tools/with-display.sh "$build/bench/morvane_editor_load" --preset "Bus Glue" --seconds "$seconds"

echo "== frame, 1046 x 800: whole, and moving only the meter and cursors (median of 5)"
tools/with-display.sh "$build/bench/morvane_gl_bench" --benchmark_filter=frame --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep median
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
