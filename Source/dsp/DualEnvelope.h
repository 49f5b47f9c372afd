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
    bool eagerSteps = false; // how the pass stepped the last chunk (FollowerPasses); it takes up there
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
        const auto lin = lifted (x);
        return { lin, needDb ? dbOf (lin) : lin };
    }

    /** The linear form of from(), in the lanes of any vector. */
    template <typename Vec>
    static Vec lifted (Vec x) noexcept
    {
        const auto floor = Vec::broadcast (LevelMath::floorLin);
        return select (x > floor, min (x, Vec::broadcast (LevelMath::ceilingLin)), floor);
    }

    /** The dB form of from() for a lifted value, in the lanes of any vector. */
    template <typename Vec>
    static Vec dbOf (Vec lin) noexcept
    {
        return max (LevelMath::Fast::linToDb (lin), Vec::broadcast (LevelMath::floorDb));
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
    The domains of a block's two phases as a type, for the eager steps of a pass, which is
    built for each pair so that its steps smooth and convert only what those domains use.
*/
template <EnvDomain attackDomain, EnvDomain releaseDomain>
struct PhaseDomains
{
    static constexpr bool attackInDb = attackDomain == EnvDomain::Db;
    static constexpr bool releaseInDb = releaseDomain == EnvDomain::Db;
    static constexpr bool anyInDb = attackInDb || releaseInDb;
};

/** Calls `run` with the PhaseDomains of a block's choices. */
template <typename Run>
void withPhaseDomains (EnvDomain attack, EnvDomain release, Run&& run)
{
    using D = EnvDomain;
    if (attack == D::Db)
        release == D::Db ? run (PhaseDomains<D::Db, D::Db> {}) : run (PhaseDomains<D::Db, D::Linear> {});
    else
        release == D::Db ? run (PhaseDomains<D::Linear, D::Db> {}) : run (PhaseDomains<D::Linear, D::Linear> {});
}

/**
    Two dual envelopes stepped together: their four followers are the lanes of one register,
    [first envelope: follower 1, follower 2; second envelope: follower 1, follower 2]. The
    four chains are independent, so one step costs about what one follower did.

    A follower's phase decision waits for the previous step, so that step's latency sets the
    pace. A dB-domain follower decides on dB thresholds that match the linear hysteresis band,
    20 log10 (1 +- 1e-4), which holds above -60 dB, where the band's 1e-7 floor takes over;
    below it, every follower decides on its linear value. Blends, not branches, pick each
    lane's phase, coefficient and domain. There are two ways to step, which give the same bits:

    - step(), lazy: each follower steps only the value its current domain smooths; the other
      form is brought up to date only when it is needed (levels, a change of domain, the end of
      the block). While the domains stay, the chain is the phase decision, one select and one
      maximum. A change of domain puts a conversion on the chain, behind a branch that follows
      the signal.
    - stepEager(): every follower steps its form and converts it to the other on every step,
      with no branch on the phases; the chain always takes one conversion.

    On signals whose level moves every sample (music, noise), followers change phase, and with
    the default domains also domain, on a third of their steps; with four followers in a
    register some lane changes domain on most steps. There the lazy branches are mispredicted
    so often that the eager steps are faster (docs/benchmarks.md); where levels settle, the lazy
    steps are, so FollowerPasses picks per chunk. On the eager chain are a smoothing step, a
    conversion (FastMath keeps exp's range reduction and log's reduction short), an integer
    maximum for linear floors, and a select. The passes have a build for CPUs with FMA, whose
    fused multiply-adds shorten the conversions. The smoothing step itself stays unfused (see
    attackStep()).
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
            levels = select (dbBehind, toDb (lin), db);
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
        phase. The coefficients stay the same until finishBlock(). Returns whether a follower
        changed domain, which took a conversion on the chain.
    */
    bool step (const FollowerInput& x, Vec4 active, const FollowerCoefficients& coefficients) noexcept
    {
        // Most steps keep every follower in its domain, and most of those have all followers in
        // one domain: those steps take the short ways, which work on one form only.
        const auto inDb = domainsInDb (rising, coefficients);
        const auto activeLanes = active.bits();
        const auto activeInDb = (inDb & active).bits();

        if (activeInDb == activeLanes && coefficients.anyInDb && ! belowKnee (active))
        {
            if (stepInDb (x, active, coefficients))
                return false;
        }
        else if (activeInDb == 0 && stepLinear (x, active, coefficients))
        {
            return false;
        }

        return stepMixed (x, active, coefficients, inDb);
    }

    /**
        The same step for envelopes whose two forms are all current (after finishBlock()), which
        it keeps so: every follower steps the form its phase smooths and converts it to the
        other. No branch follows the phases, but the chain from one step to the next takes a
        conversion on every step: this pays where followers change domain on many steps (on
        noise, about a third), where the branches of step() are mispredicted. It decides as
        step() does and converts with the same functions, so both give the same bits.
    */
    template <typename Domains>
    bool stepEager (const FollowerInput& x, Vec4 active, const FollowerCoefficients& coefficients) noexcept
    {
        return stepEagerIn<Domains, false> (x, active, coefficients);
    }

    /** The eager step of all four followers. */
    template <typename Domains>
    bool stepEager (const FollowerInput& x, const FollowerCoefficients& coefficients) noexcept
    {
        return stepEagerIn<Domains, true> (x, Vec4::mask (true), coefficients);
    }

    /** The curve levels after stepEager(), in the lanes of levelsDb(). */
    Vec4 currentLevelsDb (Vec4 mixWeights) const noexcept
    {
        const auto weighted = db * mixWeights;
        return weighted + weighted.swapPairs();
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

    /** max (value, floor): linear values are positive, so they take the integer maximum. */
    static Vec4 floored (Vec4 value, float floor) noexcept
    {
        return floor > 0.0f ? maxOfPositive (value, c (floor)) : max (value, c (floor));
    }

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
        stepEager() on the lanes of `active`; with `allLanes` it is all of them, and no select is
        needed. One function on purpose: with the forms' steps split out, GCC 12 scheduled the
        chain 4 to 8 % slower.
    */
    template <typename Domains, bool allLanes>
    bool stepEagerIn (const FollowerInput& x, Vec4 active, const FollowerCoefficients& coefficients) noexcept
    {
        const auto inDb = domainsInDb (rising, coefficients);
        const auto deciding = allLanes ? inDb : inDb & active;
        const auto nowRising = belowKnee (deciding) ? risingOnLinear (x) : select (inDb, risingOnDb (x), risingOnLinear (x));
        Vec4 newLin, newDb;

        if constexpr (Domains::attackInDb == Domains::releaseInDb)
        {
            // One domain: step it, then convert.
            if constexpr (Domains::attackInDb)
            {
                const auto sum = select (nowRising, attackSum (db, x.db, coefficients), releaseSum (db, x.db, coefficients));
                newDb = floored (sum, LevelMath::floorDb), newLin = toLinear (sum);
            }
            else
                newLin = smooth (lin, x.lin, nowRising, LevelMath::floorLin, coefficients), newDb = toDb (newLin);
        }
        else
        {
            // Each phase in its own domain: step and convert both, then choose.
            Vec4 attackLin, attackDb, releaseLin, releaseDb;
            if constexpr (Domains::attackInDb)
            {
                const auto sum = attackSum (db, x.db, coefficients);
                attackDb = floored (sum, LevelMath::floorDb), attackLin = toLinear (sum);
                releaseLin = releaseStep (lin, x.lin, LevelMath::floorLin, coefficients), releaseDb = toDb (releaseLin);
            }
            else
            {
                attackLin = attackStep (lin, x.lin, LevelMath::floorLin, coefficients), attackDb = toDb (attackLin);
                const auto sum = releaseSum (db, x.db, coefficients);
                releaseDb = floored (sum, LevelMath::floorDb), releaseLin = toLinear (sum);
            }
            newLin = select (nowRising, attackLin, releaseLin);
            newDb = select (nowRising, attackDb, releaseDb);
        }

        const auto changing = domainsInDb (nowRising, coefficients) ^ inDb;
        if constexpr (allLanes)
        {
            lin = newLin, db = newDb, rising = nowRising;
            return changing.bits() != 0;
        }
        else
        {
            lin = select (active, newLin, lin);
            db = select (active, newDb, db);
            rising = select (active, nowRising, rising);
            return (changing & active).bits() != 0;
        }
    }

    // Not mulAdds: fused, the dB steps round differently enough that the phase decisions near
    // the band drift up to 1.4e-5 of full scale from the scalar reference (bound 1e-5).
    static Vec4 attackSum (Vec4 value, Vec4 input, const FollowerCoefficients& coefficients) noexcept
    {
        return coefficients.attackCoeff * value + coefficients.attackKeep * input;
    }

    static Vec4 releaseSum (Vec4 value, Vec4 input, const FollowerCoefficients& coefficients) noexcept
    {
        return coefficients.releaseCoeff * value + coefficients.releaseKeep * input;
    }

    static Vec4 attackStep (Vec4 value, Vec4 input, float floor, const FollowerCoefficients& coefficients) noexcept
    {
        return floored (attackSum (value, input, coefficients), floor);
    }

    static Vec4 releaseStep (Vec4 value, Vec4 input, float floor, const FollowerCoefficients& coefficients) noexcept
    {
        return floored (releaseSum (value, input, coefficients), floor);
    }

    /**
        One step of one form: attack where rising, release elsewhere, held at the floor. Both
        phases' steps are taken alongside the phase decision and chosen after it, which keeps
        the decision the only thing on the path from one step to the next.
    */
    static Vec4 smooth (Vec4 value, Vec4 input, Vec4 nowRising, float floor, const FollowerCoefficients& coefficients) noexcept
    {
        return select (nowRising, attackStep (value, input, floor, coefficients), releaseStep (value, input, floor, coefficients));
    }

    /**
        The conversions need no floor before or after the exp and log, which keeps them off the
        chain: -84 dB and below convert to at most the linear floor, which the result takes, and
        the linear floor and above to at least -84 dB (FastMathTest holds the conversions to both).
        So a dB step's floor and its conversion to linear run side by side.
    */
    static Vec4 toLinear (Vec4 dbValue) noexcept { return floored (LevelMath::Fast::dbToLin (dbValue), LevelMath::floorLin); }
    static Vec4 toDb (Vec4 linValue) noexcept { return LevelMath::Fast::linToDb (linValue); }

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

    /** Any step: followers in both domains, or changing domain. Returns whether one changed domain. */
    bool stepMixed (const FollowerInput& x, Vec4 active, const FollowerCoefficients& coefficients, Vec4 inDb) noexcept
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
        const auto changed = changing.bits() != 0;
        if (changed)
            settle (inDb);

        lin = select (active, smooth (lin, x.lin, nowRising, LevelMath::floorLin, coefficients), lin);
        db = select (active, smooth (db, x.db, nowRising, LevelMath::floorDb, coefficients), db);
        finishStep (active, nowRising);
        return changed;
    }

    /** Brings the forms left behind up to date; `inDb` tells which form each lane kept. */
    void settle (Vec4 inDb) noexcept
    {
        const auto behind = andNot (current, Vec4::mask (true));
        if (behind.bits() == 0)
            return;

        // Each conversion only when a lane needs it: most often the dB forms are current already.
        const auto linBehind = behind & inDb;
        if (linBehind.bits() != 0)
            lin = select (linBehind, toLinear (db), lin);

        const auto dbBehind = andNot (inDb, behind);
        if (dbBehind.bits() != 0)
            db = select (dbBehind, linearInDbTaken ? linearInDb : toDb (lin), db);

        current = Vec4::mask (true);
    }

    Vec4 lin = Vec4::broadcast (LevelMath::floorLin);
    Vec4 db = Vec4::broadcast (LevelMath::floorDb);
    Vec4 rising = Vec4::mask (false);
    Vec4 current = Vec4::mask (true); // lanes whose linear and dB values are both up to date
    Vec4 linearInDb {};                // levelsDb's dB form of the linear followers, since their last step
    bool linearInDbTaken = false;
};
MORVANE_ISA_END
