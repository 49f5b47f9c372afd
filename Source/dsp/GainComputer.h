#pragma once

#include "../curve/MonotoneSpline.h"
#include "DualEnvelope.h"

#include <limits>

/** A gain change in both forms: linear factor and dB. */
struct CurveGain
{
    float lin = 1.0f;
    float db = 0.0f;
};

/** Gain changes smaller than this are rounding noise of a curve on the diagonal: unity exactly. */
inline constexpr float unityToleranceDb = 1.0e-5f;

/** A gain in dB in both forms; -100 dB or less is silence. */
inline CurveGain gainFromCurveDb (float db) noexcept
{
    if (std::abs (db) < unityToleranceDb)
        return {};

    return { LevelMath::Fast::dbToLinCut (db), db };
}

/**
    Looks smoothed levels of one envelope up on a transfer curve: the curve's output level
    minus the input level is the gain in dB. It remembers the last level, its gain and its
    curve segment, so a level that did not move costs nothing. Start every block with
    forget(), as the curve may have changed since the last.
*/
class GainTracker
{
public:
    const CurveGain& gainAt (const MonotoneSpline& curve, float levelDb) noexcept
    {
        if (levelDb != lastLevelDb)
        {
            lastLevelDb = levelDb;
            gain = gainFromCurveDb (curve.gainDb (levelDb, segment));
        }

        return gain;
    }

    void forget() noexcept { lastLevelDb = std::numeric_limits<float>::quiet_NaN(); }

private:
    float lastLevelDb = std::numeric_limits<float>::quiet_NaN();
    std::size_t segment = 0;
    CurveGain gain;
};
