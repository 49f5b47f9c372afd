#pragma once

#include "EnvDomain.h"
#include "LevelMath.h"

#include <cstdint>

/**
    The followers of an EnvelopePair as plain lanes, the form in which the engine keeps them
    between blocks: it is the same type in every build of the followers' passes (IsaVariant.h).
*/
struct EnvelopePairState
{
    alignas (16) float lin[4];
    alignas (16) float db[4];
    alignas (16) float rising[4];  // lane masks, as Vec4 keeps them
    alignas (16) float current[4];
    alignas (16) float linearInDb[4];
    bool linearInDbTaken;
};

MORVANE_ISA_BEGIN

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

    /**
        A change of domain converts only what the changing followers need, not every form left
        behind. That skips an exp on the chain when followers only go from linear to dB steps,
        at the price of a branch that follows the signal: it pays where phases change seldom,
        at the highest working rate (2 to 4 % at 8x), and costs at 1x (4 %).
    */
    bool deferLinear = false;
};

/**
    Two dual envelopes stepped together: their four followers are the lanes of one register,
    [first envelope: follower 1, follower 2; second envelope: follower 1, follower 2]. The
    four chains are independent, so one step costs about what one follower did.

    A follower's phase decision waits for the previous step, so that step's latency sets the
    pace. Within a block each follower steps only the value its current domain smooths and
    decides its phase on that value; the other form is brought up to date only when it is
    needed (levels, a change of domain, the end of the block). A dB-domain follower decides on
    dB thresholds that match the linear hysteresis band, 20 log10 (1 +- 1e-4), which holds
    above -60 dB, where the band's 1e-7 floor takes over; below it, every follower decides on
    its linear value. This keeps exp and log off the chain from one step to the next while
    the domain stays: the chain is the phase decision, one select and one maximum. Blends, not
    branches, pick each lane's phase, coefficient and domain.

    On signals whose level moves every sample (music, noise), followers change phase, and with
    the default domains also domain, on a third of their steps. A change of domain needs the
    other form, so its conversion joins the chain; the logarithm the levels took of the linear
    followers is kept for that, so it is not taken twice. With four followers in a register some
    lane changes domain on most steps, so on the noise this conversion's latency sets the pace:
    16 cycles more on dbToLin cost 16 cycles per sample. That is why FastMath::exp keeps its
    range reduction off the chain, why blends that always convert (no branches) lose, and why
    the passes have a build for CPUs with FMA (FollowerPasses): fused multiply-adds take about
    6 of the 34 cycles of a conversion from dB to linear off the chain (range reduction and
    polynomial), about 5 to 10 % of the time of a block on the noise. The smoothing step itself stays
    unfused (see smooth()).
*/
struct EnvelopePair
{
    /** The pair from its plain lanes, and back; the same bits both ways. */
    static EnvelopePair from (const EnvelopePairState& s) noexcept
    {
        EnvelopePair pair;
        pair.lin = Vec4::load (s.lin), pair.db = Vec4::load (s.db);
        pair.rising = Vec4::load (s.rising), pair.current = Vec4::load (s.current);
        pair.linearInDb = Vec4::load (s.linearInDb);
        pair.linearInDbTaken = s.linearInDbTaken;
        return pair;
    }

    EnvelopePairState state() const noexcept
    {
        EnvelopePairState s;
        lin.store (s.lin), db.store (s.db), rising.store (s.rising), current.store (s.current);
        linearInDb.store (s.linearInDb);
        s.linearInDbTaken = linearInDbTaken;
        return s;
    }

    /** One of the two envelopes (0 or 1), after finishBlock(). */
    DualEnvelope get (int which) const noexcept
    {
        alignas (16) float l[4], d[4];
        lin.store (l);
        db.store (d);
        const auto bits = rising.bits() >> (2 * which);
        const auto i = 2 * which;
        return { l[i], d[i], static_cast<std::uint8_t> (bits & 1), l[i + 1], d[i + 1], static_cast<std::uint8_t> ((bits >> 1) & 1) };
    }

    void set (int which, const DualEnvelope& e) noexcept
    {
        alignas (16) float l[4], d[4];
        lin.store (l);
        db.store (d);
        const auto i = 2 * which;
        l[i] = e.lin1, d[i] = e.db1, l[i + 1] = e.lin2, d[i + 1] = e.db2;
        lin = Vec4::load (l), db = Vec4::load (d);

        const auto risingBits = (e.rising1 != 0 ? 1 : 0) | (e.rising2 != 0 ? 2 : 0);
        rising = Vec4::fromBits ((rising.bits() & ~(3 << i)) | (risingBits << i));
        current = current | Vec4::fromBits (3 << i);
        linearInDbTaken = false;
    }

    /**
        The curve levels of both envelopes (Release 2 mix r2), in lanes 0 and 1, and 2 and 3.
        The dB forms it takes of the followers that step linear values are kept for the next
        step, so that a follower that moves to dB steps does not take its logarithm again; they
        are kept apart from `db`, whose lanes the phase decisions read, to stay off that chain.
    */
    Vec4 levelsDb (Vec4 mixWeights, const FollowerCoefficients& coefficients) noexcept
    {
        const auto dbBehind = andNot (current | domainsInDb (rising, coefficients), Vec4::mask (true));
        auto levels = db;
        if (dbBehind.bits() != 0)
        {
            levels = select (dbBehind, max (LevelMath::Fast::linToDb (lin), c (LevelMath::floorDb)), db);
            linearInDb = levels;
            linearInDbTaken = true;
        }

        const auto weighted = levels * mixWeights;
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
        release; in between, a band of 0.01 % of the follower value (at least 1e-7) keeps the
        phase. The coefficients stay the same until finishBlock().
    */
    void step (const FollowerInput& x, Vec4 active, const FollowerCoefficients& coefficients) noexcept
    {
        // Most steps keep every follower in its domain, and most of those have all followers in
        // one domain: those steps take the short ways, which work on one form only.
        const auto inDb = domainsInDb (rising, coefficients);
        const auto activeLanes = active.bits();
        const auto activeInDb = (inDb & active).bits();

        if (activeInDb == activeLanes && coefficients.anyInDb && ! belowKnee (active))
        {
            if (stepInDb (x, active, coefficients))
                return;
        }
        else if (activeInDb == 0 && stepLinear (x, active, coefficients))
        {
            return;
        }

        stepMixed (x, active, coefficients, inDb);
    }

    /** Lanes of `whenOn` where the mask is on, of `whenOff` elsewhere: followers of two pairs in one. */
    static EnvelopePair merge (Vec4 mask, const EnvelopePair& whenOn, const EnvelopePair& whenOff) noexcept
    {
        EnvelopePair chosen;
        chosen.lin = select (mask, whenOn.lin, whenOff.lin);
        chosen.db = select (mask, whenOn.db, whenOff.db);
        chosen.rising = select (mask, whenOn.rising, whenOff.rising);
        chosen.current = select (mask, whenOn.current, whenOff.current);
        chosen.linearInDbTaken = false;
        return chosen;
    }

    /**
        Exchanges the followers of two pairs in the lanes of `mask`. A pair keeps the dB forms
        levelsDb took for its next step only when none of its lanes changed.
    */
    static void swapLanes (Vec4 mask, EnvelopePair& a, EnvelopePair& b) noexcept
    {
        const auto swapOne = [mask] (Vec4& x, Vec4& y)
        {
            const auto fromX = x;
            x = select (mask, y, x);
            y = select (mask, fromX, y);
        };
        swapOne (a.lin, b.lin);
        swapOne (a.db, b.db);
        swapOne (a.rising, b.rising);
        swapOne (a.current, b.current);

        const auto unchanged = mask.bits() == 0;
        a.linearInDbTaken = a.linearInDbTaken && unchanged;
        b.linearInDbTaken = b.linearInDbTaken && unchanged;
    }

    /** Brings both forms of every follower up to date; call after the last step of a block. */
    void finishBlock (const FollowerCoefficients& coefficients) noexcept { settle (domainsInDb (rising, coefficients)); }

private:
    // 20 log10 (1 +- 1e-4): the relative band in dB, which holds from the knee up.
    static constexpr float bandUpDb = 8.68545554e-4f;
    static constexpr float bandDownDb = -8.68632400e-4f;
    static constexpr float bandFloor = 1.0e-7f;
    static constexpr float bandKneeDb = -60.0f; // where 1e-4 of the value is the band's floor

    static Vec4 c (float value) noexcept { return Vec4::broadcast (value); }

    /** The lanes whose phase smooths in dB. */
    static Vec4 domainsInDb (Vec4 risingLanes, const FollowerCoefficients& coefficients) noexcept
    {
        return select (risingLanes, coefficients.attackInDb, coefficients.releaseInDb);
    }

    bool belowKnee (Vec4 lanes) const noexcept { return ((db < c (bandKneeDb)) & lanes).bits() != 0; }

    Vec4 risingOnDb (const FollowerInput& x) const noexcept
    {
        return (x.db > db + c (bandUpDb)) | andNot (x.db < db + c (bandDownDb), rising);
    }

    Vec4 risingOnLinear (const FollowerInput& x) const noexcept
    {
        const auto up = (x.lin > lin * c (1.0001f)) & (x.lin > lin + c (bandFloor));
        const auto down = (x.lin < lin * c (0.9999f)) & (x.lin < lin - c (bandFloor));
        return up | andNot (down, rising);
    }

    /**
        One step of one form: attack where rising, release elsewhere, held at the floor. Both
        phases' steps are taken alongside the phase decision and chosen after it, which keeps
        the decision the only thing on the path from one step to the next.
    */
    static Vec4 smooth (Vec4 value, Vec4 input, Vec4 nowRising, float floor, const FollowerCoefficients& coefficients) noexcept
    {
        // Not a mulAdd: fused, the dB steps round differently enough that the phase decisions near
        // the band drift up to 1.4e-5 of full scale from the scalar reference (bound 1e-5).
        const auto attack = max (coefficients.attackCoeff * value + coefficients.attackKeep * input, c (floor));
        const auto release = max (coefficients.releaseCoeff * value + coefficients.releaseKeep * input, c (floor));
        return select (nowRising, attack, release);
    }

    void finishStep (Vec4 active, Vec4 nowRising) noexcept
    {
        linearInDbTaken = false;
        rising = select (active, nowRising, rising);
        current = andNot (active, current);
    }

    /** The step of followers that all smooth in dB and stay there; false (nothing done) otherwise. */
    bool stepInDb (const FollowerInput& x, Vec4 active, const FollowerCoefficients& coefficients) noexcept
    {
        const auto nowRising = risingOnDb (x);
        if ((domainsInDb (nowRising, coefficients) & active).bits() != active.bits())
            return false;

        db = select (active, smooth (db, x.db, nowRising, LevelMath::floorDb, coefficients), db);
        finishStep (active, nowRising);
        return true;
    }

    /** The step of followers that all smooth linear values and stay there; false (nothing done) otherwise. */
    bool stepLinear (const FollowerInput& x, Vec4 active, const FollowerCoefficients& coefficients) noexcept
    {
        const auto nowRising = risingOnLinear (x);
        if ((domainsInDb (nowRising, coefficients) & active).bits() != 0)
            return false;

        lin = select (active, smooth (lin, x.lin, nowRising, LevelMath::floorLin, coefficients), lin);
        finishStep (active, nowRising);
        return true;
    }

    /** Any step: followers in both domains, or changing domain. */
    void stepMixed (const FollowerInput& x, Vec4 active, const FollowerCoefficients& coefficients, Vec4 inDb) noexcept
    {
        // Below the knee, or when no domain smooths in dB any more (so the input has no dB
        // form), every follower decides on its linear value, which is brought up to date.
        const auto deciding = inDb & active;
        const auto linearDecides = belowKnee (deciding) || (! coefficients.anyInDb && deciding.bits() != 0);
        if (linearDecides)
            settle (inDb);

        const auto nowRising = linearDecides ? risingOnLinear (x) : select (inDb, risingOnDb (x), risingOnLinear (x));

        // A follower that changes domain starts from the form it did not keep.
        const auto changing = (domainsInDb (nowRising, coefficients) ^ inDb) & active;
        if (changing.bits() != 0)
            settle (inDb, ! coefficients.deferLinear || (changing & inDb).bits() != 0);

        lin = select (active, smooth (lin, x.lin, nowRising, LevelMath::floorLin, coefficients), lin);
        db = select (active, smooth (db, x.db, nowRising, LevelMath::floorDb, coefficients), db);
        finishStep (active, nowRising);
    }

    /**
        Brings the forms left behind up to date; `inDb` tells which form each lane kept. Without
        `linearNeeded` the linear forms of the dB-domain lanes stay behind (no lane needs them yet).
    */
    void settle (Vec4 inDb, bool linearNeeded = true) noexcept
    {
        const auto behind = andNot (current, Vec4::mask (true));
        if (behind.bits() == 0)
            return;

        // Each conversion only when a lane needs it: most often the dB forms are current already.
        const auto linBehind = behind & inDb;
        if (linearNeeded && linBehind.bits() != 0)
            lin = select (linBehind, max (LevelMath::Fast::dbToLin (db), c (LevelMath::floorLin)), lin);

        const auto dbBehind = andNot (inDb, behind);
        if (dbBehind.bits() != 0)
            db = select (dbBehind, linearInDbTaken ? linearInDb : max (LevelMath::Fast::linToDb (lin), c (LevelMath::floorDb)), db);

        current = linearNeeded ? Vec4::mask (true) : current | dbBehind;
    }

    Vec4 lin = Vec4::broadcast (LevelMath::floorLin);
    Vec4 db = Vec4::broadcast (LevelMath::floorDb);
    Vec4 rising = Vec4::mask (false);
    Vec4 current = Vec4::mask (true); // lanes whose linear and dB values are both up to date
    Vec4 linearInDb {};                // levelsDb's dB form of the linear followers, since their last step
    bool linearInDbTaken = false;
};
MORVANE_ISA_END
