#pragma once

#include "LevelMath.h"

#include <cstdint>

/** The value a follower step smooths: the linear amplitude or its dB value. */
enum class EnvDomain
{
    Linear = 0,
    Db = 1
};

/**
    One dual envelope follower: two one-pole followers sharing the attack and each with
    its own release. Each keeps its level both linear and in dB (one derived from the
    other after every step) and whether it is in its attack phase.
*/
struct DualEnvelope
{
    float lin1 = LevelMath::floorLin;
    float db1 = LevelMath::floorDb;
    std::uint8_t rising1 = 0;
    float lin2 = LevelMath::floorLin;
    float db2 = LevelMath::floorDb;
    std::uint8_t rising2 = 0;

    /** The level handed to a curve: the two followers mixed in dB. */
    float levelDb (float release2Mix) const noexcept { return (1.0f - release2Mix) * db1 + release2Mix * db2; }
};

namespace EnvelopeStep
{
/** Attack phase starts above, release phase below this band around the follower value. */
inline bool nextPhase (float x, float followerLin, std::uint8_t rising) noexcept
{
    const auto band = std::max (1.0e-4f * followerLin, 1.0e-7f);

    if (x > followerLin + band)
        return true;

    if (x < followerLin - band)
        return false;

    return rising != 0;
}

inline void advance (float& lin, float& db, float coeff, EnvDomain domain, float x, float xDb) noexcept
{
    if (domain == EnvDomain::Db)
    {
        db = std::max (coeff * db + (1.0f - coeff) * xDb, LevelMath::floorDb);
        lin = std::max (LevelMath::dbToLin (db), LevelMath::floorLin);
    }
    else
    {
        lin = std::max (coeff * lin + (1.0f - coeff) * x, LevelMath::floorLin);
        db = std::max (LevelMath::linToDb (lin), LevelMath::floorDb);
    }
}
} // namespace EnvelopeStep

/**
    One step of a dual envelope with detector value x (linear amplitude). Rising input moves
    both followers with the attack coefficient; falling input lets each decay with its own
    release. The input is lifted to the -84 dB floor (NaN counts as silence) and capped far
    above any real signal, so the followers always stay finite.
*/
inline void updateEnvFollowerSplitToDb (float& lin1, float& db1, std::uint8_t& rising1,
                                        float& lin2, float& db2, std::uint8_t& rising2,
                                        float x, float attackCoeff, float releaseCoeff, float release2Coeff,
                                        EnvDomain attackDomain, EnvDomain releaseDomain) noexcept
{
    x = x > LevelMath::floorLin ? std::min (x, LevelMath::ceilingLin) : LevelMath::floorLin;

    const auto up1 = EnvelopeStep::nextPhase (x, lin1, rising1);
    const auto up2 = EnvelopeStep::nextPhase (x, lin2, rising2);
    rising1 = up1 ? 1 : 0;
    rising2 = up2 ? 1 : 0;

    const auto c1 = up1 ? attackCoeff : releaseCoeff;
    const auto d1 = up1 ? attackDomain : releaseDomain;
    const auto c2 = up2 ? attackCoeff : release2Coeff;
    const auto d2 = up2 ? attackDomain : releaseDomain;

    const auto xDb = (d1 == EnvDomain::Db || d2 == EnvDomain::Db) ? std::max (LevelMath::linToDb (x), LevelMath::floorDb)
                                                                  : 0.0f;

    EnvelopeStep::advance (lin1, db1, c1, d1, x, xDb);
    EnvelopeStep::advance (lin2, db2, c2, d2, x, xDb);
}

/** The same step on an envelope record. */
inline void updateEnvFollowerSplitToDb (DualEnvelope& env, float x, float attackCoeff, float releaseCoeff,
                                        float release2Coeff, EnvDomain attackDomain, EnvDomain releaseDomain) noexcept
{
    updateEnvFollowerSplitToDb (env.lin1, env.db1, env.rising1, env.lin2, env.db2, env.rising2, x, attackCoeff,
                                releaseCoeff, release2Coeff, attackDomain, releaseDomain);
}
