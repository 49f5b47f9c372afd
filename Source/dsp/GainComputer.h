#pragma once

#include "../curve/MonotoneSpline.h"
#include "DualEnvelope.h"

/** A gain change in both forms: linear factor and dB. */
struct CurveGain
{
    float lin = 1.0f;
    float db = 0.0f;
};

/**
    Looks a smoothed level up on a transfer curve: the curve's output level minus the input
    level is the gain in dB; -100 dB or less is silence.
*/
inline CurveGain computeGain (const MonotoneSpline& curve, float levelDb) noexcept
{
    const auto db = curve.evaluate (levelDb) - levelDb;
    return { LevelMath::dbToLinCut (db), db };
}

inline CurveGain computeGain (const MonotoneSpline& curve, const DualEnvelope& envelope, float release2Mix) noexcept
{
    return computeGain (curve, envelope.levelDb (release2Mix));
}
