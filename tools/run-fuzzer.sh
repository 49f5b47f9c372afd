#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan + UBSan + libFuzzer) in build-fuzz and runs them.
#
#   tools/run-fuzzer.sh TARGET [SECONDS] [libFuzzer options...]   one target (state, preset, audio, ...)
#   tools/run-fuzzer.sh --smoke [SECONDS]                         every target for SECONDS each (default 30)
#
# The targets are those fuzz/CMakeLists.txt adds. A run starts from fuzz/corpus/TARGET and keeps
# what it finds in build-fuzz/corpus/TARGET; crashes go to build-fuzz/crashes/TARGET-*.
# Works from a fresh clone: nothing but clang and the project's dependencies is needed.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '4,5p' "$0" | sed 's/^# *//' >&2; exit 2; }
[[ $# -ge 1 ]] || usage

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVANE_SANITIZER=address,undefined -DMORVANE_BUILD_FUZZER=ON \
    -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCHMARKS=OFF >/dev/null

run_target() {
    local name=$1 seconds=$2
    shift 2
    local dict=()
    [[ -f fuzz/$name.dict ]] && dict=(-dict="fuzz/$name.dict")
    mkdir -p "build-fuzz/corpus/$name" build-fuzz/crashes
    if [[ -d fuzz/corpus/$name ]]; then
        cp -n "fuzz/corpus/$name"/* "build-fuzz/corpus/$name/" 2>/dev/null || true
    fi
    echo "== fuzzing $name for ${seconds}s"
    "build-fuzz/fuzz/morvane_${name}_fuzzer" "build-fuzz/corpus/$name" "${dict[@]}" -max_total_time="$seconds" \
        -max_len=65536 -timeout=10 -artifact_prefix="build-fuzz/crashes/$name-" -print_final_stats=1 "$@"
}

if [[ $1 == --smoke ]]; then
    seconds=${2:-30}
    cmake --build build-fuzz -j"$(nproc)" --target morvane_fuzzers
    # A smoke keeps the clang build green and catches what fails at once. Under the sanitizers a
    # merely slow input (a 230-byte AIFF that takes 0.3 s unsanitised reads in about 10 s) could
    # trip the long runs' 10 s limit on a loaded machine; only a real hang fails here.
    while read -r name; do
        [[ -n $name ]] && run_target "$name" "$seconds" -timeout=60
    done < build-fuzz/fuzz/targets.txt
    exit 0
fi

name=$1
seconds=${2:-120}
shift $(( $# >= 2 ? 2 : 1 ))
grep -qx "$name" build-fuzz/fuzz/targets.txt || { echo "unknown fuzz target '$name'; known: $(paste -sd' ' build-fuzz/fuzz/targets.txt)" >&2; exit 2; }
cmake --build build-fuzz -j"$(nproc)" --target "morvane_${name}_fuzzer"
run_target "$name" "$seconds" "$@"
