#pragma once

#include "Vec4.h"

#include <juce_dsp/juce_dsp.h>

/** Keeps NaN and infinity out of the processing state. */
namespace NonFiniteGuard
{
/** Replaces every NaN or infinite sample of a block by 0; true if there was one. */
bool replaceNonFinite (const juce::dsp::AudioBlock<float>& block) noexcept;

/** Largest magnitude a detector input may have: far above any signal, small enough that squares stay finite. */
inline constexpr float detectorLimit = 1.0e15f;

/** A detector input made safe for filters and accumulators: NaN becomes 0, magnitudes are capped. */
inline float detectorSample (float x) noexcept
{
    if (std::abs (x) <= detectorLimit)
        return x;

    return x > 0.0f ? detectorLimit : (x < 0.0f ? -detectorLimit : 0.0f);
}

/** detectorSample() in each lane: clamped, and NaN, which no comparison holds for, cleared. */
inline Vec4 detectorSample (Vec4 x) noexcept
{
    return min (max (x, Vec4::broadcast (-detectorLimit)), Vec4::broadcast (detectorLimit)) & (x >= x);
}
} // namespace NonFiniteGuard
