#pragma once

#include "ChunkInputs.h"

/** The two half-wave envelope pairs of the asymmetric mode, and their curve levels. */
struct HalfWaveFollowers
{
    HalfWaveFollowers (const EnvelopePair& positiveEnvelopes, const EnvelopePair& negativeEnvelopes, Vec4 mixWeights,
                       const FollowerCoefficients& followerCoefficients) noexcept
        : positive (positiveEnvelopes), negative (negativeEnvelopes), weights (mixWeights), coefficients (followerCoefficients),
          positiveLevels (positive.levelsDb (weights, coefficients)), negativeLevels (negative.levelsDb (weights, coefficients))
    {
    }

    /**
        One sample: the positive half-wave envelope steps where the sign is >= 0, the negative
        one where it is <= 0. Returns false when a lane of `lanes` stepped both (a signed lane
        of exactly 0); otherwise `steppedLevels` and `steppedSides` tell the stepped envelopes'
        levels [left, left, right, right] and the half-wave lanes that stepped.
    */
    bool step (const FollowerInput& input, Vec4 sign, Vec4 lanes, Vec4& steppedLevels, Vec4& steppedSides) noexcept
    {
        const auto zero = Vec4::broadcast (0.0f);
        const auto positiveLanes = (sign >= zero) & lanes;
        const auto negativeLanes = (sign <= zero) & lanes;

        if ((positiveLanes & negativeLanes).bits() != 0)
        {
            positive.step (input, positiveLanes, coefficients);
            negative.step (input, negativeLanes, coefficients);
            positiveLevels = positive.levelsDb (weights, coefficients);
            negativeLevels = negative.levelsDb (weights, coefficients);
            return false;
        }

        // Each lane steps one of its envelopes: the two pairs' stepping lanes make one.
        auto stepping = EnvelopePair::merge (positiveLanes, positive, negative);
        stepping.step (input, lanes, coefficients);
        positive = EnvelopePair::merge (positiveLanes, stepping, positive);
        negative = EnvelopePair::merge (negativeLanes, stepping, negative);

        steppedLevels = stepping.levelsDb (weights, coefficients);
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

    EnvelopePair positive, negative;
    Vec4 weights;
    FollowerCoefficients coefficients;
    Vec4 positiveLevels, negativeLevels;
};
