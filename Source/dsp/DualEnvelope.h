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

/** A detector value made ready for a follower step, in both forms. */
struct FollowerInput
{
    Vec4 lin;
    Vec4 db;

    /**
        Lifts x to the -84 dB floor (NaN counts as silence) and caps it far above any real
        signal, so the followers always stay finite; the dB form is only taken when a
        follower smooths in dB.
    */
    static FollowerInput from (Vec4 x, bool needDb) noexcept
    {
        const auto floor = Vec4::broadcast (LevelMath::floorLin);
        const auto lin = select (x > floor, min (x, Vec4::broadcast (LevelMath::ceilingLin)), floor);
        return { lin, needDb ? max (LevelMath::Fast::linToDb (lin), Vec4::broadcast (LevelMath::floorDb)) : lin };
    }
};

/** A block's follower coefficients, laid out for the lanes of an EnvelopePair. */
struct FollowerCoefficients
{
    FollowerCoefficients (float attack, float release, float release2, EnvDomain attackDomain, EnvDomain releaseDomain) noexcept
        : attackCoeff (Vec4::broadcast (attack)),
          releaseCoeff (Vec4::of (release, release2, release, release2)),
          attackKeep (Vec4::broadcast (1.0f) - attackCoeff),
          releaseKeep (Vec4::broadcast (1.0f) - releaseCoeff),
          attackInDb (Vec4::mask (attackDomain == EnvDomain::Db)),
          releaseInDb (Vec4::mask (releaseDomain == EnvDomain::Db)),
          anyInDb (attackDomain == EnvDomain::Db || releaseDomain == EnvDomain::Db)
    {
    }

    Vec4 attackCoeff;
    Vec4 releaseCoeff; // first, second, first, second follower
    Vec4 attackKeep;   // 1 - coefficient: the share of the new input
    Vec4 releaseKeep;
    Vec4 attackInDb;
    Vec4 releaseInDb;
    bool anyInDb;
};

/**
    Two dual envelopes stepped together: their four followers are the lanes of one register,
    [first envelope: follower 1, follower 2; second envelope: follower 1, follower 2]. The
    four chains are independent, so one step costs about what one follower did.

    A follower's phase decision waits for the previous step, so that step's latency sets the
    pace. While no follower changes domain, each one steps only the value its domain smooths
    and decides its phase on that value; the other form is brought up to date only when it is
    needed (levels, a change of domain, reading the state). A dB-domain follower decides on
    dB thresholds that match the linear hysteresis band above the knee where the band stops
    being relative; below it the full step decides on linear values.
*/
struct EnvelopePair
{
    /** One of the two envelopes (0 or 1). */
    DualEnvelope get (int which) const noexcept
    {
        auto current = *this;
        current.settle();

        alignas (16) float l[4], d[4];
        current.lin.store (l);
        current.db.store (d);
        const auto bits = rising.bits() >> (2 * which);
        const auto i = 2 * which;
        return { l[i], d[i], static_cast<std::uint8_t> (bits & 1), l[i + 1], d[i + 1], static_cast<std::uint8_t> ((bits >> 1) & 1) };
    }

    void set (int which, const DualEnvelope& e) noexcept
    {
        settle();

        alignas (16) float l[4], d[4];
        lin.store (l);
        db.store (d);
        const auto i = 2 * which;
        l[i] = e.lin1, d[i] = e.db1, l[i + 1] = e.lin2, d[i + 1] = e.db2;
        lin = Vec4::load (l), db = Vec4::load (d);

        const auto risingBits = (e.rising1 != 0 ? 1 : 0) | (e.rising2 != 0 ? 2 : 0);
        rising = Vec4::fromBits ((rising.bits() & ~(3 << i)) | (risingBits << i));
    }

    /** The curve levels of both envelopes (Release 2 mix r2), in lanes 0 and 1, and 2 and 3. */
    Vec4 levelsDb (Vec4 mixWeights) const noexcept
    {
        const auto weighted = currentDb() * mixWeights;
        return weighted + weighted.swapPairs();
    }

    /** The weights levelsDb takes for a Release 2 mix. */
    static Vec4 mixWeights (float release2Mix) noexcept
    {
        return Vec4::of (1.0f - release2Mix, release2Mix, 1.0f - release2Mix, release2Mix);
    }

    /**
        One step of the envelopes whose lanes are on in `active`. Rising input moves both
        followers with the attack coefficient; falling input lets each decay with its own
        release; in between, a band of 0.01 % of the follower value keeps the phase.
    */
    void step (const FollowerInput& x, Vec4 active, const FollowerCoefficients& k) noexcept
    {
        if (! stepInOwnDomain (x, active, k))
            stepBothForms (x, active, k);
    }

private:
    // 20 log10 (1 +- 1e-4): the relative band in dB, which holds from the knee up.
    static constexpr float bandUpDb = 8.68545554e-4f;
    static constexpr float bandDownDb = -8.68632400e-4f;
    static constexpr float bandKneeDb = -60.0f; // where 1e-4 of the value is the 1e-7 floor of the band

    static Vec4 c (float value) noexcept { return Vec4::broadcast (value); }

    static Vec4 linearBand (Vec4 value) noexcept { return max (c (1.0e-4f) * value, c (1.0e-7f)); }

    /** The step where no active follower changes domain; false (and nothing done) otherwise. */
    bool stepInOwnDomain (const FollowerInput& x, Vec4 active, const FollowerCoefficients& k) noexcept
    {
        if (((db < c (bandKneeDb)) & inDb & active).bits() != 0)
            return false;

        const auto band = linearBand (lin);
        const auto up = select (inDb, x.db > db + c (bandUpDb), x.lin > lin + band);
        const auto down = select (inDb, x.db < db + c (bandDownDb), x.lin < lin - band);
        const auto nowRising = up | andNot (down, rising);

        if (((select (nowRising, k.attackInDb, k.releaseInDb) ^ inDb) & active).bits() != 0)
            return false;

        // Both phases' steps are taken alongside the phase decision and chosen after it, which
        // keeps the decision off the multiply-add's path. A lane's other form is left behind.
        const auto attackLin = k.attackCoeff * lin + k.attackKeep * x.lin;
        const auto releaseLin = k.releaseCoeff * lin + k.releaseKeep * x.lin;
        const auto attackDb = k.attackCoeff * db + k.attackKeep * x.db;
        const auto releaseDb = k.releaseCoeff * db + k.releaseKeep * x.db;
        lin = select (active, max (select (nowRising, attackLin, releaseLin), c (LevelMath::floorLin)), lin);
        db = select (active, max (select (nowRising, attackDb, releaseDb), c (LevelMath::floorDb)), db);
        rising = select (active, nowRising, rising);
        linBehind = select (active, inDb, linBehind);
        dbBehind = select (active, andNot (inDb, Vec4::mask (true)), dbBehind);
        return true;
    }

    /** The step with both forms of every follower, deciding on linear values. */
    void stepBothForms (const FollowerInput& x, Vec4 active, const FollowerCoefficients& k) noexcept
    {
        settle();

        const auto band = linearBand (lin);
        const auto up = x.lin > lin + band;
        const auto down = x.lin < lin - band;
        const auto nowRising = up | andNot (down, rising);
        const auto attackLin = k.attackCoeff * lin + k.attackKeep * x.lin;
        const auto releaseLin = k.releaseCoeff * lin + k.releaseKeep * x.lin;
        auto newLin = max (select (nowRising, attackLin, releaseLin), c (LevelMath::floorLin));
        auto newDb = newLin;
        const auto lanesInDb = k.anyInDb ? select (nowRising, k.attackInDb, k.releaseInDb) : Vec4::mask (false);
        const auto inDbBits = lanesInDb.bits();

        // Only the conversions a lane's domain needs: all lanes linear, all in dB, or a mix.
        if (inDbBits != 0xf)
            newDb = max (LevelMath::Fast::linToDb (newLin), c (LevelMath::floorDb));

        if (inDbBits != 0)
        {
            const auto attackDb = k.attackCoeff * db + k.attackKeep * x.db;
            const auto releaseDb = k.releaseCoeff * db + k.releaseKeep * x.db;
            const auto dbStep = max (select (nowRising, attackDb, releaseDb), c (LevelMath::floorDb));
            const auto linFromDb = max (LevelMath::Fast::dbToLin (dbStep), c (LevelMath::floorLin));
            newLin = select (lanesInDb, linFromDb, newLin);
            newDb = select (lanesInDb, dbStep, newDb);
        }

        lin = select (active, newLin, lin);
        db = select (active, newDb, db);
        rising = select (active, nowRising, rising);
        inDb = select (active, lanesInDb, inDb);
    }

    /** Brings the forms left behind up to date. */
    void settle() noexcept
    {
        if (linBehind.bits() != 0)
            lin = select (linBehind, max (LevelMath::Fast::dbToLin (db), c (LevelMath::floorLin)), lin);

        db = currentDb();
        linBehind = dbBehind = Vec4::mask (false);
    }

    Vec4 currentDb() const noexcept
    {
        if (dbBehind.bits() == 0)
            return db;

        return select (dbBehind, max (LevelMath::Fast::linToDb (lin), c (LevelMath::floorDb)), db);
    }

    Vec4 lin = Vec4::broadcast (LevelMath::floorLin);
    Vec4 db = Vec4::broadcast (LevelMath::floorDb);
    Vec4 rising = Vec4::mask (false);
    Vec4 inDb = Vec4::mask (false);      // lanes whose last step smoothed the dB value
    Vec4 linBehind = Vec4::mask (false); // lanes whose linear value is out of date
    Vec4 dbBehind = Vec4::mask (false);  // lanes whose dB value is out of date
};
