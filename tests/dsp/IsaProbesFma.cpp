// The probes of the FMA and AVX2 build: IsaProbes.cpp with the core's flags for that build.
#if ! (defined(__FMA__) && defined(__AVX2__))
    #error "IsaProbesFma.cpp is built with -mfma -mavx2"
#endif

#define MORVANE_ISA_PROBES fmaProbes
#define MORVANE_ISA_PROBES_VARIANT 1
#include "IsaProbes.cpp"
