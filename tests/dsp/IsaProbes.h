#pragma once

#include "dsp/ChunkInputs.h"
#include "dsp/DualEnvelope.h"
#include "dsp/InstructionSet.h"

/**
    The fast math and one envelope pair's step as each build of the core computes them
    (dsp/IsaVariant.h), through plain data, so that a test compiled for the baseline can run
    the FMA build's code. Null where the build is missing.
*/
struct IsaProbes
{
    /** Four lanes in, four out: e^x, ln x, 20 log10 x and 10^(x / 20). */
    void (*exp) (const float* in, float* out) noexcept;
    void (*log) (const float* in, float* out) noexcept;
    void (*linToDb) (const float* in, float* out) noexcept;
    void (*dbToLin) (const float* in, float* out) noexcept;

    struct Step
    {
        float attack;
        float release;
        float release2;
        EnvDomain attackDomain;
        EnvDomain releaseDomain;
        bool eager; // EnvelopePair::stepEager, on a pair whose forms are all current
        int activeLanes; // bit i: lane i steps
    };

    /**
        One step of the pair on input x[4] (none without x); then, where `levelsDb` is set, the
        curve levels with the Release 2 mix r2 ([first, first, second, second]), and with `finish`
        finishBlock().
    */
    void (*step) (EnvelopePairState& pair, const float* x, const Step& step, float r2, float* levelsDb,
                  bool finish) noexcept;

    /**
        A chunk's follower inputs (ChunkInputs::fill) from n samples of two lanes, and, for
        comparison, FollowerInput::from on each four of them: linear and dB forms, [first, first,
        second, second] per sample, 4 n floats each.
    */
    void (*chunkInputs) (const float* first, const float* second, size_t n, float* lin, float* db) noexcept;
    void (*inputsOneByOne) (const float* first, const float* second, size_t n, float* lin, float* db) noexcept;

    static const IsaProbes* of (InstructionSet set) noexcept;

    /** A test name's part for a build. */
    static const char* nameOf (InstructionSet set) noexcept { return set == InstructionSet::fma ? "Fma" : "Baseline"; }
};
