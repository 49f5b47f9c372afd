#pragma once

#include "ChunkInputs.h"

#include <cstddef>
#include <utility>

MORVANE_ISA_BEGIN

/**
    The two half-wave envelope pairs of the asymmetric mode, and their curve levels.

    Each lane steps one of its two half-wave envelopes per sample, the one its sign picks. The
    pair `stepping` holds, per lane, the envelope that stepped last and `resting` the other;
    where a lane's sign changes, the two swap that lane. So a step costs one exchange of lanes,
    and only the lanes whose sign changed, in place of splitting and merging both pairs, and a
    pair that keeps its lanes keeps the dB forms it took for its next step.
*/
struct HalfWaveFollowers
{
    HalfWaveFollowers (const EnvelopePair& positiveEnvelopes, const EnvelopePair& negativeEnvelopes, Vec4 mixWeights,
                       const FollowerCoefficients& followerCoefficients) noexcept
        : stepping (positiveEnvelopes), resting (negativeEnvelopes), weights (mixWeights), coefficients (followerCoefficients),
          positiveLevels (stepping.levelsDb (weights, coefficients)), negativeLevels (resting.levelsDb (weights, coefficients))
    {
    }

    /**
        One sample: the positive half-wave envelope steps where the sign is >= 0, the negative
        one where it is <= 0. Returns false when a lane of `lanes` stepped both (a signed lane
        of exactly 0); otherwise `steppedLevels` and `steppedSides` tell the stepped envelopes'
        levels [left, left, right, right] and the half-wave lanes that stepped.
    */
    template <bool eager, typename Domains>
    bool step (const FollowerInput& input, Vec4 sign, Vec4 lanes, Vec4& steppedLevels, Vec4& steppedSides) noexcept
    {
        const auto zero = Vec4::broadcast (0.0f);
        const auto positiveLanes = (sign >= zero) & lanes;
        const auto negativeLanes = (sign <= zero) & lanes;

        if ((positiveLanes & negativeLanes).bits() != 0)
        {
            stepBoth<eager, Domains> (input, positiveLanes, negativeLanes);
            return false;
        }

        const auto changed = (positiveLanes ^ steppingPositive) & lanes;
        EnvelopePair::swapLanes (changed, stepping, resting);
        steppingPositive = steppingPositive ^ changed;
        steppedLevels = stepOne<eager, Domains> (stepping, input, lanes);
        steppedSides = evens (positiveLanes, negativeLanes);
        positiveLevels = select (positiveLanes, steppedLevels, positiveLevels);
        negativeLevels = select (negativeLanes, steppedLevels, negativeLevels);
        return true;
    }

    /** [positive left, positive right, negative left, negative right]; one input feeds both sides. */
    Vec4 levels (bool twoLanes) const noexcept
    {
        const auto halfWaves = evens (positiveLevels, negativeLevels);
        return twoLanes ? halfWaves : evensDoubled (halfWaves);
    }

    /** The number of steps in which a follower changed domain since the last call. */
    std::size_t takeDomainChanges() noexcept { return std::exchange (domainChanges, 0); }

    /** Brings both forms of every follower up to date, as eager steps need them. */
    void finishSteps() noexcept
    {
        stepping.finishBlock (coefficients);
        resting.finishBlock (coefficients);
    }

    EnvelopePair positive() const noexcept { return EnvelopePair::merge (steppingPositive, stepping, resting); }
    EnvelopePair negative() const noexcept { return EnvelopePair::merge (steppingPositive, resting, stepping); }

private:
    /** Steps one pair, and returns its levels. */
    template <bool eager, typename Domains>
    Vec4 stepOne (EnvelopePair& envelopes, const FollowerInput& input, Vec4 lanes) noexcept
    {
        if constexpr (eager)
        {
            domainChanges += envelopes.template stepEager<Domains> (input, lanes, coefficients) ? 1u : 0u;
            return envelopes.currentLevelsDb (weights);
        }
        else
        {
            domainChanges += envelopes.step (input, lanes, coefficients) ? 1u : 0u;
            return envelopes.levelsDb (weights, coefficients);
        }
    }

    /** A lane at exactly 0 steps both of its envelopes. */
    template <bool eager, typename Domains>
    void stepBoth (const FollowerInput& input, Vec4 positiveLanes, Vec4 negativeLanes) noexcept
    {
        auto positiveEnvelopes = positive();
        auto negativeEnvelopes = negative();
        positiveLevels = stepOne<eager, Domains> (positiveEnvelopes, input, positiveLanes);
        negativeLevels = stepOne<eager, Domains> (negativeEnvelopes, input, negativeLanes);
        stepping = positiveEnvelopes;
        resting = negativeEnvelopes;
        steppingPositive = Vec4::mask (true);
    }

    EnvelopePair stepping, resting;
    Vec4 steppingPositive = Vec4::mask (true); // lanes where `stepping` holds the positive half-wave
    Vec4 weights;
    FollowerCoefficients coefficients;
    Vec4 positiveLevels, negativeLevels;
    std::size_t domainChanges = 0;
};
MORVANE_ISA_END
