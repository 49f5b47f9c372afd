#!/usr/bin/env bash
# Checks that the baseline and the FMA and AVX2 builds cannot mix (Source/dsp/IsaVariant.h): every
# object built with the FMA flags (its source named *Fma.cpp: the core's followers' passes, the
# tests' probes) defines no symbol outside its own namespace but its entry point, which the linker
# could merge with a baseline copy, and no other object holds a VEX-encoded (AVX) instruction, so
# one built with those flags under another name fails too.
#
# usage: tools/check-isa-variants.sh OBJECT...    (the objects of morvane_core and the tests' probes)
set -euo pipefail

status=0

if (($# == 0)); then
    echo "usage: $0 OBJECT..." >&2
    exit 2
fi

for object in "$@"; do
    if [[ ! -f $object ]]; then
        echo "$object: no such object" >&2
        exit 2
    fi

    if [[ $(basename "$object") == *Fma.cpp.o ]]; then
        # External symbols: the namespace's own, the build's entry point (the passes' table or the
        # probes), and the compiler's personality reference.
        symbols=$(nm -C --defined-only --extern-only "$object" | awk '{ $1 = ""; $2 = ""; sub(/^  /, ""); print }')
        strays=$(grep -v -E '^(isa_fma::|FollowerPasses::fmaBuild$|fmaProbes$|DW\.ref\.__gxx_personality_v0$)' <<<"$symbols" || true)
        if [[ -n $strays ]]; then
            echo "$object: symbols outside isa_fma, which a baseline object may share:"
            echo "$strays"
            status=1
        fi
    else
        vex=$(objdump -d --no-show-raw-insn -C "$object" |
              awk '/^[0-9a-f]+ <.*>:$/ { name = $0 } ! found && /^ *[0-9a-f]+:\t+v[a-z0-9]+ / { print name; found = 1 }')
        if [[ -n $vex ]]; then
            echo "$object: AVX instructions in the baseline build, in $vex"
            status=1
        fi
    fi
done

exit $status
