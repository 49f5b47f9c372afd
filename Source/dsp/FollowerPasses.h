#pragma once

#include "../curve/MonotoneSpline.h"
#include "DualEnvelope.h"
#include "InstructionSet.h"

#include <cstddef>

/**
    The followers' passes of a block: the only sequential chain of the engine, which steps every
    follower sample by sample, and the gain look-ups and factors that follow each chunk of it.
    They are built once for every instruction set the CPU may offer (IsaVariant.h), so what goes
    in and out of them is plain data, the same type in every build.
*/
namespace FollowerPasses
{
/** A block's follower coefficients and mixes. */
struct Settings
{
    float attack;
    float release;
    float release2;
    EnvDomain attackDomain;
    EnvDomain releaseDomain;
    float release2Mix;
    float mix;       // wet share
    float outFactor; // applied with the factors
};

/** The envelope levels and gains in dB of a feed sample, in the lanes of the pass. */
struct Feed
{
    float levelsDb[4];
    float gainsDb[4];
};

/**
    Takes the feed values of the working samples whose index is a multiple of 32. It runs the
    caller's code (the analysis feed), so that no build of the passes compiles it.
*/
struct FeedSink
{
    void* context;
    void (*publish) (void* context, const Feed& values) noexcept;
};

/** Two envelopes stepped together: the left and right lane, or Mid and Side. */
struct Pair
{
    EnvelopePairState& envelopes;
    const float* inputs[2];
    const MonotoneSpline* curves[2]; // null: unity gain
    float* factors[2];
    bool both; // false: one input has no right lane, and the second envelope is not stepped
    FeedSink feed; // the envelopes in lanes 0 and 2
};

/** The four half-wave envelopes of the asymmetric mode, on the Stereo curve. */
struct HalfWaves
{
    EnvelopePairState& positive;
    EnvelopePairState& negative;
    const float* inputs[2];
    const float* signs[2];
    const MonotoneSpline& curve;
    float* factors[4]; // positive left/right, negative left/right
    bool twoLanes;
    FeedSink feed; // positive left/right, negative left/right
};

/** One build of the passes. */
struct Table
{
    void (*pair) (const Pair&, const Settings&, std::size_t numSamples) noexcept;
    void (*halfWaves) (const HalfWaves&, const Settings&, std::size_t numSamples) noexcept;
};

/** The build of the passes for an instruction set that InstructionSets::supported() holds. */
const Table& forSet (InstructionSet set) noexcept;
} // namespace FollowerPasses
