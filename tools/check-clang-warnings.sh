#!/usr/bin/env bash
# Compiles every source file of our own (plug-in, tools, tests, benchmarks) with clang, with the
# same warnings as errors as the GCC build, but without generating code: clang finds warnings GCC
# does not (shadowing, lossy conversions, unused captures), and this keeps both builds clean in
# a few minutes instead of a second full build. The realtime core is checked twice: once more with
# the plain C++ lanes that builds without SSE2 use. Uses build-clang.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-clang
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$build" --target morvane_licence_text >/dev/null # a generated header the editor includes

python3 - "$build/compile_commands.json" "$PWD" "$(nproc)" <<'EOF'
import concurrent.futures, json, shlex, subprocess, sys

commands, root, jobs = sys.argv[1], sys.argv[2] + "/", int(sys.argv[3])
own = {}
for entry in json.load(open(commands)):
    if entry["file"].startswith(root):
        own.setdefault(entry["file"], entry)  # a file built for both editions is checked once

# The core's sources once more as the portable build compiles them (its FMA variant is never built there).
core = (root + "Source/dsp/", root + "Source/curve/")
portable = [dict(entry, extra=["-DMORVANE_PORTABLE_VEC4"]) for name, entry in own.items()
            if name.startswith(core) and not name.endswith("Fma.cpp")]

def check(entry):
    args = shlex.split(entry["command"])
    output = args.index("-o")
    args = args[:output] + args[output + 2:] + ["-fsyntax-only"] + entry.get("extra", [])
    result = subprocess.run(args, cwd=entry["directory"], capture_output=True, text=True)
    return entry["file"], result.returncode, result.stderr

failed = 0
with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
    for name, status, messages in pool.map(check, list(own.values()) + portable):
        if status != 0 or messages:
            failed += 1
            print(messages, end="")

print(f"clang: {len(own)} files, {len(portable)} of them also portable, {failed} with warnings or errors")
sys.exit(1 if failed else 0)
EOF
