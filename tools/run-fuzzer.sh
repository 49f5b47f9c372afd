#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan + UBSan + libFuzzer) in build-fuzz and runs them.
#
#   tools/run-fuzzer.sh [--ubsan] TARGET [SECONDS] [libFuzzer options...]   one target (state, preset, audio, ...)
#   tools/run-fuzzer.sh --smoke [SECONDS]                                   every target for SECONDS each (default 30)
#
# The targets are those fuzz/CMakeLists.txt adds. A run starts from fuzz/corpus/TARGET and keeps
# what it finds in BUILD/corpus/TARGET; crashes go to BUILD/crashes/TARGET-*.
# --ubsan builds in build-fuzz-ubsan with UBSan alone, several times faster than with ASan, for
# runs of millions of inputs; run ASan over the corpus they leave afterwards (-runs=0 and the
# folder as extra arguments). Works from a fresh clone: nothing but clang and the project's
# dependencies is needed.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '4,5p' "$0" | sed 's/^# *//' >&2; exit 2; }
[[ $# -ge 1 ]] || usage

build=build-fuzz sanitizer=address,undefined
if [[ $1 == --ubsan ]]; then
    build=build-fuzz-ubsan sanitizer=undefined
    shift
    [[ $# -ge 1 ]] || usage
fi
# Undefined behaviour is a finding, not a line in the log, unless it is JUCE's own (listed there).
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$PWD/fuzz/ubsan-suppressions.txt}

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVANE_SANITIZER="$sanitizer" -DMORVANE_BUILD_FUZZER=ON \
    -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCHMARKS=OFF >/dev/null

run_target() {
    local name=$1 seconds=$2
    shift 2
    local dict=()
    [[ -f fuzz/$name.dict ]] && dict=(-dict="fuzz/$name.dict")
    mkdir -p "$build/corpus/$name" "$build"/crashes
    if [[ -d fuzz/corpus/$name ]]; then
        cp -n "fuzz/corpus/$name"/* "$build/corpus/$name/" 2>/dev/null || true
    fi
    echo "== fuzzing $name for ${seconds}s"
    "$build/fuzz/morvane_${name}_fuzzer" "$build/corpus/$name" "${dict[@]}" -max_total_time="$seconds" \
        -max_len=65536 -timeout=10 -artifact_prefix="$build/crashes/$name-" -print_final_stats=1 "$@"
}

if [[ $1 == --smoke ]]; then
    seconds=${2:-30}
    cmake --build "$build" -j"$(nproc)" --target morvane_fuzzers
    # A smoke keeps the clang build green and catches what fails at once. Under ASan on a loaded
    # machine a heavy but sound input can near the long runs' 10 s limit; only a real hang fails here.
    while read -r name; do
        [[ -n $name ]] && run_target "$name" "$seconds" -timeout=60
    done < "$build"/fuzz/targets.txt
    exit 0
fi

name=$1
seconds=${2:-120}
shift $(( $# >= 2 ? 2 : 1 ))
grep -qx "$name" "$build"/fuzz/targets.txt || { echo "unknown fuzz target '$name'; known: $(paste -sd' ' "$build"/fuzz/targets.txt)" >&2; exit 2; }
cmake --build "$build" -j"$(nproc)" --target "morvane_${name}_fuzzer"
run_target "$name" "$seconds" "$@"
