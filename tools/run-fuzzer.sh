#!/usr/bin/env bash
# Builds the saved-state fuzzer with clang (ASan + UBSan + libFuzzer) in build-fuzz and runs it
# for the given number of seconds (default 120). Crashes are written to build-fuzz/crashes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVANE_SANITIZER=address,undefined -DMORVANE_BUILD_FUZZER=ON \
    -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCHMARKS=OFF
cmake --build build-fuzz -j"$(nproc)" --target morvane_state_fuzzer

mkdir -p build-fuzz/corpus build-fuzz/crashes
cp -n fuzz/corpus/* build-fuzz/corpus/ 2>/dev/null || true
build-fuzz/fuzz/morvane_state_fuzzer build-fuzz/corpus -dict=fuzz/state.dict -max_total_time="$seconds" \
    -max_len=65536 -artifact_prefix=build-fuzz/crashes/ -print_final_stats=1
