#!/usr/bin/env bash
# Checks that the two builds of the followers' passes cannot mix (Source/dsp/IsaVariant.h): the
# object built for FMA and AVX2 defines no symbol outside its own namespace that the linker could
# merge with a baseline copy, and no baseline object holds a VEX-encoded (AVX) instruction.
#
# usage: tools/check-isa-variants.sh OBJECT...    (the objects of morvane_core)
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

    if [[ $object == *FollowerPassesFma* ]]; then
        # External symbols: the namespace's own, the build's table, and the compiler's personality reference.
        symbols=$(nm -C --defined-only --extern-only "$object" | awk '{ $1 = ""; $2 = ""; sub(/^  /, ""); print }')
        strays=$(grep -v -E '^(isa_fma::|FollowerPasses::fmaBuild$|DW\.ref\.__gxx_personality_v0$)' <<<"$symbols" || true)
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
