#pragma once

#include "../curve/MonotoneSpline.h"
#include "DualEnvelope.h"

/** A gain change in both forms: linear factor and dB. */
struct CurveGain
{
    float lin = 1.0f;
    float db = 0.0f;
};

/** Gain changes smaller than this are rounding noise of a curve on the diagonal: unity exactly. */
inline constexpr float unityToleranceDb = 1.0e-5f;

/**
    Looks a smoothed level up on a transfer curve: the curve's output level minus the input
    level is the gain in dB; -100 dB or less is silence.
*/
inline CurveGain computeGain (const MonotoneSpline& curve, float levelDb) noexcept
{
    const auto db = curve.evaluate (levelDb) - levelDb;

    if (std::abs (db) < unityToleranceDb)
        return {};

    return { LevelMath::dbToLinCut (db), db };
}

inline CurveGain computeGain (const MonotoneSpline& curve, const DualEnvelope& envelope, float release2Mix) noexcept
{
    return computeGain (curve, envelope.levelDb (release2Mix));
}
