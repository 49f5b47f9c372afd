#include "IsaProbes.h"

// Compiled for the baseline and again, by IsaProbesFma.cpp, for FMA and AVX2.
#ifndef MORVANE_ISA_PROBES
    #define MORVANE_ISA_PROBES baselineProbes
#endif

MORVANE_ISA_BEGIN
namespace
{
template <Vec4 (*function) (Vec4)>
void lanes (const float* in, float* out) noexcept
{
    function (Vec4::load (in)).store (out);
}

Vec4 exp (Vec4 x) noexcept { return FastMath::exp (x, 1.0f); }
Vec4 log (Vec4 x) noexcept { return FastMath::log (x); }
Vec4 linToDb (Vec4 x) noexcept { return LevelMath::Fast::linToDb (x); }
Vec4 dbToLin (Vec4 x) noexcept { return LevelMath::Fast::dbToLin (x); }

void step (EnvelopePairState& state, const float* x, const IsaProbes::Step& s, float r2, float* levelsDb, bool finish) noexcept
{
    FollowerCoefficients coefficients (s.attack, s.release, s.release2, s.attackDomain, s.releaseDomain);
    coefficients.deferLinear = s.deferLinear;
    auto pair = EnvelopePair::from (state);
    if (x != nullptr)
        pair.step (FollowerInput::from (Vec4::load (x), coefficients.anyInDb), Vec4::fromBits (s.activeLanes), coefficients);

    if (levelsDb != nullptr)
        pair.levelsDb (EnvelopePair::mixWeights (r2), coefficients).store (levelsDb);
    if (finish)
        pair.finishBlock (coefficients);

    state = pair.state();
}
} // namespace
MORVANE_ISA_END

extern const IsaProbes MORVANE_ISA_PROBES;
const IsaProbes MORVANE_ISA_PROBES { &lanes<exp>, &lanes<log>, &lanes<linToDb>, &lanes<dbToLin>, &step };

#ifndef MORVANE_ISA_PROBES_VARIANT
extern const IsaProbes fmaProbes;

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
