#pragma once

// The followers' passes are built twice: for the SSE2 baseline, and for CPUs with FMA and AVX2
// (FollowerPassesFma.cpp, the same source with -mfma -mavx2); InstructionSet picks one when the
// engine is prepared. Both builds compile the same inline functions and classes from the SIMD
// headers (Vec4, FastMath, the followers), and the linker keeps one copy of each inline function
// it finds in several objects. Were both builds' copies in one namespace, it could keep the AVX
// copy for the baseline code (an illegal instruction on an older CPU) or the baseline copy for
// the FMA code. So everything those headers define lives in an inline namespace named after the
// instruction set the translation unit is compiled for: the two builds share no symbol at all,
// and code that names Vec4 or EnvelopePair never sees the namespace. A header that defines
// something with code and is included by a variant belongs inside MORVANE_ISA_BEGIN/END;
// tools/check-isa-variants.sh (ctest isa-variants) checks the objects for strays.
#if defined(__FMA__) && defined(__AVX2__)
    #define MORVANE_ISA isa_fma
#else
    #define MORVANE_ISA isa_baseline
#endif

#define MORVANE_ISA_BEGIN \
    inline namespace MORVANE_ISA \
    {
#define MORVANE_ISA_END }
