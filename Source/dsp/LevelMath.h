#pragma once

#include "IsaVariant.h"

#include "FastMath.h"

#include <algorithm>
#include <cmath>

MORVANE_ISA_BEGIN

/** Level constants and dB conversions shared by the detector, the envelopes and the feed. */
namespace LevelMath
{
/** Lower bound of every detector value and follower, in dB and as a linear amplitude (10^-4.2). */
inline constexpr float floorDb = -84.0f;
inline constexpr float floorLin = 6.30957344e-5f;

/** Gains at or below this many dB are silence. */
inline constexpr float cutDb = -100.0f;

/** Upper bound of a follower input (+200 dB): keeps the envelopes finite whatever the input. */
inline constexpr float ceilingLin = 1.0e10f;

inline constexpr float dbPerNeper = 8.68588963806503655f; // 20 / ln 10
inline constexpr float nepersPerDb = 0.115129254649702284f; // ln 10 / 20

/** 20 * log10 (x) for x > 0. */
inline float linToDb (float x) noexcept { return dbPerNeper * std::log (x); }

/** 10^(db / 20). */
inline float dbToLin (float db) noexcept { return std::exp (db * nepersPerDb); }

/** 10^(db / 20), with dB values at or below the cut giving exactly 0. */
inline float dbToLinCut (float db) noexcept { return db > cutDb ? dbToLin (db) : 0.0f; }

/** The linear factor of a dB value that is -100 dB or less for silence (trim, output gain). */
inline float gainFromDb (float db) noexcept { return dbToLinCut (db); }

/**
    The same conversions for the inner loops, within the error bounds of FastMath: dbToLin on the
    same argument as the exact one (db * ln 10 / 20); linToDb folds its scale into the logarithm.
*/
namespace Fast
{
/** For x at or above the floor. */
template <typename Vec>
Vec linToDb (Vec x) noexcept
{
    return FastMath::log (x, dbPerNeper);
}

inline Vec4 dbToLin (Vec4 db) noexcept
{
    return FastMath::exp (db, nepersPerDb);
}
} // namespace Fast
} // namespace LevelMath
MORVANE_ISA_END
