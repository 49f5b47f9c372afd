/*
 * Runs the follower passes of a block, for a pair of envelopes or the four half-wave ones, chunk
 * by chunk. Within each chunk, every follower steps sample by sample into levels, ChunkFactors
 * turns those levels into gain factors, and every 32nd sample's levels and gains go to the feed
 * sink. Follower state is copied in at the start and written back at the end, together with
 * whether the next block starts with eager steps. Each build exports both passes as one Table
 * named after the build.
 */
#include "FollowerPasses.h"

#include "ChunkFactors.h"
#include "HalfWaveFollowers.h"
#include "LaneOrder.h"

#include <type_traits>

// This file is compiled for the baseline and again, by FollowerPassesFma.cpp, for FMA and AVX2;
// everything in it and in the headers it takes code from is in the namespace of its build.
#ifndef MORVANE_FOLLOWER_PASS_BUILD
    #define MORVANE_FOLLOWER_PASS_BUILD baselineBuild
#endif

MORVANE_ISA_BEGIN
namespace
{
// The feed takes the values of working samples whose index is a multiple of this.
constexpr std::size_t feedInterval = 32;

FollowerCoefficients coefficientsOf (const FollowerPasses::Settings& settings) noexcept
{
    return { settings.attack, settings.release, settings.release2, settings.attackDomain, settings.releaseDomain };
}

/**
    Whether the next chunk takes eager steps (EnvelopePair::stepEager): after a chunk in which
    followers changed domain on more than one step in eight. Both kinds of step give the same
    bits, so the choice only sets the pace.
*/
bool takesEagerSteps (std::size_t domainChanges, std::size_t numSteps) noexcept
{
    // The test is strictly more than one in eight. 9 changes in 64 steps give 72 > 64, so the next
    // chunk steps eagerly; 8 changes give 64 > 64, which is false, so it takes plain steps.
    return 8 * domainChanges > numSteps;
}

/** Hands the levels of a chunk's feed samples, and their gains, to the sink. */
void publish (const FollowerPasses::FeedSink& sink, CurveGains& gains, const ChunkLevels& levels, std::size_t numSamples) noexcept
{
    // j counts from the chunk's start, so a chunk of 70 samples publishes its samples 0, 32 and
    // 64.
    for (std::size_t j = 0; j < numSamples; j += feedInterval)
    {
        FollowerPasses::Feed values;
        levels[j].store (values.levelsDb);
        gains.at (levels[j]).db.store (values.gainsDb);
        sink.publish (sink.context, values);
    }
}

template <bool bothEnvelopes, typename Domains>
void followPair (const FollowerPasses::Pair& pass, const FollowerPasses::Settings& settings, std::size_t numSamples) noexcept
{
    const auto coefficients = coefficientsOf (settings);
    // A constant mask, so the followers' branches on it fold away.
    const auto active = Vec4::fromBits (bothEnvelopes ? 0xf : 0x3);
    const auto weights = EnvelopePair::mixWeights (settings.release2Mix);
    const auto [curveA, curveB] = pass.curves;
    // There are two look-up objects, one in the lane order the factor pass reads and one in the
    // feed's order, so each remembers the curve pieces of its own lanes.
    CurveGains gains (LaneOrder::twoSamples (curveA, curveB));
    CurveGains feedGains (LaneOrder::levels (curveA, curveB));
    ChunkInputs inputs;
    ChunkLevels levels;
    // A local copy, so that the followers' state stays in registers.
    auto envelopes = EnvelopePair::from (pass.envelopes);
    // Whether this block starts eager comes from the choice the last block stored at its end.
    auto eager = pass.envelopes.eagerSteps;

    for (std::size_t start = 0; start < numSamples; start += followChunk)
    {
        const auto n = std::min (followChunk, numSamples - start);
        inputs.fill (pass.inputs[0] + start, pass.inputs[1] + start, n, coefficients.anyInDb);
        std::size_t domainChanges = 0;

        if (eager)
        {
            for (std::size_t j = 0; j < n; ++j)
            {
                const auto changed = bothEnvelopes ? envelopes.template stepEager<Domains> (inputs.input (j), coefficients)
                                                   : envelopes.template stepEager<Domains> (inputs.input (j), active, coefficients);
                domainChanges += changed ? 1u : 0u;
                levels.set (j, envelopes.currentLevelsDb (weights));
            }
        }
        else
        {
            for (std::size_t j = 0; j < n; ++j)
            {
                domainChanges += envelopes.step (inputs.input (j), active, coefficients) ? 1u : 0u;
                levels.set (j, envelopes.levelsDb (weights, coefficients));
            }
        }

        // The next chunk's pace rests on this chunk's count. Before eager steps, finishBlock
        // brings both forms of every follower up to date, as eager steps need them.
        eager = takesEagerSteps (domainChanges, n);
        if (eager)
            envelopes.finishBlock (coefficients);

        levels.padToGroup (n);
        ChunkFactors::pairs (gains, levels, n, settings.mix, settings.outFactor, pass.factors[0] + start,
                             pass.factors[1] + start);
        publish (pass.feed, feedGains, levels, n);
    }

    // This runs once more at the end, whatever the last choice was, so the stored state has both
    // forms current.
    envelopes.finishBlock (coefficients);
    pass.envelopes = envelopes.state();
    // This is set after state() is taken, so the next block resumes with this block's last choice.
    pass.envelopes.eagerSteps = eager;
}

void followPairs (const FollowerPasses::Pair& pass, const FollowerPasses::Settings& settings, std::size_t numSamples) noexcept
{
    // withPhaseDomains turns the two runtime domains into the type Domains, and pass.both picks
    // the template, so neither is tested per sample.
    withPhaseDomains (settings.attackDomain, settings.releaseDomain,
                      [&] (auto domains)
                      {
                          using Domains = decltype (domains);
                          if (pass.both)
                              followPair<true, Domains> (pass, settings, numSamples);
                          else
                              followPair<false, Domains> (pass, settings, numSamples);
                      });
}

template <typename Domains>
void followHalfWaves (const FollowerPasses::HalfWaves& pass, const FollowerPasses::Settings& settings,
                      std::size_t numSamples) noexcept
{
    const auto coefficients = coefficientsOf (settings);
    const auto twoLanes = pass.twoLanes;
    const auto lanes = Vec4::fromBits (twoLanes ? 0xf : 0x3);
    // Half-wave levels come in the halfWaves order, stepped ones in twoSamples: one curve serves both.
    CurveGains gains (LaneOrder::halfWaves (pass.curve));
    CurveGains feedGains (LaneOrder::halfWaves (pass.curve));
    ChunkInputs inputs;
    ChunkLevels levels, stepped, sides;
    HalfWaveFollowers followers (EnvelopePair::from (pass.positive), EnvelopePair::from (pass.negative),
                                 EnvelopePair::mixWeights (settings.release2Mix), coefficients);
    // These are the wet factors of the levels before the first step, the value the carried factor
    // pass continues from.
    auto carried = ChunkFactors::wet (gains.at (followers.levels (twoLanes)).lin, settings.mix, settings.outFactor);
    // The eager choice is stored on the positive pair's state only, and read back from there.
    auto eager = pass.positive.eagerSteps;

    for (std::size_t start = 0; start < numSamples; start += followChunk)
    {
        const auto n = std::min (followChunk, numSamples - start);
        inputs.fill (pass.inputs[0] + start, pass.inputs[1] + start, n, coefficients.anyInDb);
        inputs.fillSigns (pass.signs[0] + start, pass.signs[1] + start, n);
        // This stays true only with two lanes, and only when no sample in the chunk has a lane at
        // exactly 0, because step() returns false when a lane steps both envelopes.
        auto eachSteppedOne = twoLanes;
        // The tag type carries the eager choice into step() as a template argument, so the loop is
        // built once per choice.
        const auto stepAll = [&] (auto eagerSteps)
        {
            for (std::size_t j = 0; j < n; ++j)
            {
                Vec4 steppedLevels {}, steppedSides {};
                eachSteppedOne &= followers.template step<decltype (eagerSteps)::value, Domains> (
                    inputs.input (j), inputs.signs (j), lanes, steppedLevels, steppedSides);
                stepped.set (j, steppedLevels);
                sides.set (j, steppedSides);
                levels.set (j, followers.levels (twoLanes));
            }
        };

        if (eager)
            stepAll (std::true_type {});
        else
            stepAll (std::false_type {});

        eager = takesEagerSteps (followers.takeDomainChanges(), n);
        if (eager)
            followers.finishSteps();

        float* const out[] { pass.factors[0] + start, pass.factors[1] + start, pass.factors[2] + start,
                             pass.factors[3] + start };

        // Stepped levels and sides are used only when every sample stepped one envelope per lane;
        // otherwise the full levels are used.
        if (eachSteppedOne)
        {
            stepped.padToGroup (n);
            sides.padToGroup (n);
            carried = ChunkFactors::carried (gains, stepped, sides, n, settings.mix, settings.outFactor, carried, out);
        }
        else
        {
            levels.padToGroup (n);
            // quads also returns the carried value, so a later chunk on the carried path continues
            // from this one.
            carried = ChunkFactors::quads (gains, levels, n, settings.mix, settings.outFactor, out);
        }

        publish (pass.feed, feedGains, levels, n);
    }

    followers.finishSteps();
    pass.positive = followers.positive().state();
    pass.negative = followers.negative().state();
    pass.positive.eagerSteps = eager;
}

void followAllHalfWaves (const FollowerPasses::HalfWaves& pass, const FollowerPasses::Settings& settings,
                         std::size_t numSamples) noexcept
{
    withPhaseDomains (settings.attackDomain, settings.releaseDomain,
                      [&] (auto domains) { followHalfWaves<decltype (domains)> (pass, settings, numSamples); });
}
} // namespace
MORVANE_ISA_END

namespace FollowerPasses
{
// A const at namespace scope has internal linkage; this declaration gives the table external
// linkage so other translation units can name it.
extern const Table MORVANE_FOLLOWER_PASS_BUILD;
const Table MORVANE_FOLLOWER_PASS_BUILD { &followPairs, &followAllHalfWaves };
} // namespace FollowerPasses
