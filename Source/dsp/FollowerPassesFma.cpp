// The followers' passes for CPUs with FMA and AVX2: FollowerPasses.cpp once more, compiled with
// -mfma -mavx2 -ffp-contract=off. Only the multiply-adds the code writes out (mulAdd) fuse, so
// that this build's results are deliberate and held to the same reference as the baseline's.
#if ! (defined(__FMA__) && defined(__AVX2__))
    #error "FollowerPassesFma.cpp is built with -mfma -mavx2"
#endif

#define MORVANE_FOLLOWER_PASS_BUILD fmaBuild
#include "FollowerPasses.cpp"
