/*
 * Exposes the engine's vector math and envelope-follower steps through plain float-array functions
 * gathered in an IsaProbes table, so tests can drive one instruction-set build at a time. The same
 * source yields one table per build, named by MORVANE_ISA_PROBES. IsaProbes::of hands out a table
 * only when the CPU supports the requested set.
 */
#include "IsaProbes.h"

// Compiled for the baseline and again, by IsaProbesFma.cpp, for FMA and AVX2.
#ifndef MORVANE_ISA_PROBES
    #define MORVANE_ISA_PROBES baselineProbes
#endif

MORVANE_ISA_BEGIN
namespace
{
// Adapts a Vec4 function to the four-floats-in, four-floats-out form the tests call.
template <Vec4 (*function) (Vec4)>
void lanes (const float* in, float* out) noexcept
{
    function (Vec4::load (in)).store (out);
}

Vec4 exp (Vec4 x) noexcept { return FastMath::exp (x, 1.0f); }
Vec4 log (Vec4 x) noexcept { return FastMath::log (x); }
Vec4 linToDb (Vec4 x) noexcept { return LevelMath::Fast::linToDb (x); }
Vec4 dbToLin (Vec4 x) noexcept { return LevelMath::Fast::dbToLin (x); }

// Rebuilds the coefficients from the Step on every call and loads the pair from state. A null x
// skips stepping, a null levelsDb skips reading levels, and finish closes the block.
void step (EnvelopePairState& state, const float* x, const IsaProbes::Step& s, float r2, float* levelsDb, bool finish) noexcept
{
    const FollowerCoefficients coefficients (s.attack, s.release, s.release2, s.attackDomain, s.releaseDomain);
    auto pair = EnvelopePair::from (state);
    if (x != nullptr)
    {
        const auto input = FollowerInput::from (Vec4::load (x), coefficients.anyInDb);
        const auto lanes = Vec4::fromBits (s.activeLanes);
        if (s.eager)
            withPhaseDomains (s.attackDomain, s.releaseDomain,
                              [&] (auto domains)
                              {
                                  // All four lanes take the overload without lane selects, as a pass of two envelopes does.
                                  using Domains = decltype (domains);
                                  // A mask of 0xf means all four lanes are active, so the overload
                                  // without a lane mask runs.
                                  if (s.activeLanes == 0xf)
                                      pair.stepEager<Domains> (input, coefficients);
                                  else
                                      pair.stepEager<Domains> (input, lanes, coefficients);
                              });
        else
            pair.step (input, lanes, coefficients);
    }

    if (levelsDb != nullptr)
    {
        const auto weights = EnvelopePair::mixWeights (r2);
        (s.eager ? pair.currentLevelsDb (weights) : pair.levelsDb (weights, coefficients)).store (levelsDb);
    }
    if (finish)
        pair.finishBlock (coefficients);

    // Writing the pair back lets the next call carry on from this one.
    state = pair.state();
}

// Writes four lanes per sample, 4 * n floats to each of lin and db.
void chunkInputs (const float* first, const float* second, size_t n, float* lin, float* db) noexcept
{
    ChunkInputs inputs;
    inputs.fill (first, second, n, true);
    std::copy_n (inputs.lin.data(), 4 * n, lin);
    std::copy_n (inputs.db.data(), 4 * n, db);
}

// Builds, sample by sample, lanes (first, first, second, second), for comparison with chunkInputs.
void inputsOneByOne (const float* first, const float* second, size_t n, float* lin, float* db) noexcept
{
    for (size_t i = 0; i < n; ++i)
    {
        const auto input = FollowerInput::from (Vec4::of (first[i], first[i], second[i], second[i]), true);
        input.lin.store (lin + 4 * i);
        input.db.store (db + 4 * i);
    }
}
} // namespace
MORVANE_ISA_END

extern const IsaProbes MORVANE_ISA_PROBES;
// Aggregate initialisation is positional, so this order must match the members of IsaProbes.
const IsaProbes MORVANE_ISA_PROBES { &lanes<exp>, &lanes<log>, &lanes<linToDb>, &lanes<dbToLin>, &step, &chunkInputs, &inputsOneByOne };

#ifndef MORVANE_ISA_PROBES_VARIANT
extern const IsaProbes fmaProbes;

// If FMA is supported but MORVANE_FMA_VARIANT is undefined, an FMA request falls through to the
// baseline table.
const IsaProbes* IsaProbes::of (InstructionSet set) noexcept
{
    if (! InstructionSets::supported (set))
        return nullptr;
    #if defined(MORVANE_FMA_VARIANT)
    if (set == InstructionSet::fma)
        return &fmaProbes;
    #endif
    return &baselineProbes;
}
#endif
