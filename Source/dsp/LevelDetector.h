#pragma once

#include "BlockSettings.h"
#include "ChannelRouting.h"
#include "DetectorFilters.h"
#include "RmsState.h"

/**
    Turns the detector source into the values that drive the envelopes: per working sample
    two lane values and the signed lanes (stage 1), or a Mid and a Side value (stage 2).
    Applies the trim, the low cut, the peak/RMS blend and the channel link, and folds any
    layout to a left and a right lane through the channel routing.

    Each chunk runs step by step over all its rows. Only the recursions are sequential, and they
    step four at a time in the lanes of a Vec4, four samples transposed per load: the low cut
    over the channels four by four, the mean squares over the left lane, the right lane and the
    channels (stereo fills one register), Mid and Side together; two groups of four rows share
    one loop so that their chains overlap. Trim, guard, lane sums, the loudest channel and the
    blends run four samples at a time. The per-lane arithmetic is the scalar one.

    A mono or stereo source takes all of stage 1 in one loop instead, four samples a turn, with
    its four rows in registers: there the mean squares' chain is the detector's pace, and the
    rest of the work runs in its shadow.

    Unlike the followers' passes, the detector has only the baseline build: built for FMA and
    AVX2 as well (without fusing) it ran a fifth fewer instructions but no faster
    (docs/benchmarks.md).
*/
class LevelDetector
{
public:
    /** Where a block's detector input comes from. */
    struct Source
    {
        const float* const* channels = nullptr;
        int numChannels = 0;
        bool external = false; // an external sidechain: its first two channels are the lanes
    };

    /** Per-block state the detector works with. */
    struct Context
    {
        const BlockSettings* settings = nullptr;
        DetectorFilters::Bank* filters = nullptr;
        RmsState* rms = nullptr;
        float rmsCoeff = 0.0f;
        bool lowCutActive = false;
    };

    /** Stage-1 outputs, one float per working sample each. */
    struct Lanes
    {
        float* xL;
        float* xR;
        float* signedL;
        float* signedR;
    };

    /** The RMS blend in four lanes; private to the detector's steps. */
    struct RmsBlend;

    /** Sizes the working storage for a routing and channel counts. Allocates. */
    void prepare (const ChannelRouting& routing, int numMainInputs, int numSidechainChannels);

    /** Stage 1 over n working samples. */
    void detectLanes (const Context& context, const Source& source, size_t numSamples, const Lanes& out) noexcept;

    /**
        Stage 2 over n working samples. `lanes` is the stage-1 result (internal detection) or
        the sidechain source (external), read without the per-channel low cut.
    */
    void detectMidSide (const Context& context, const Source& lanes, size_t numSamples, float* xMid, float* xSide) noexcept;

private:
    struct Extra
    {
        int channel;
        float weight;
    };

    /** Samples per chunk: each step runs over a chunk in its own loop, while it stays in the cache. A multiple of 4. */
    static constexpr size_t chunkSize = 64;

    /**
        Rows of a chunk: the left and right lane, then the detector channels. The low cut steps
        the channels four by four, the mean squares all rows four by four from the first.
    */
    static constexpr size_t leftRow = 0;
    static constexpr size_t rightRow = 1;
    static constexpr size_t firstChannelRow = 2;

    float* row (size_t index) noexcept { return signals.data() + index * chunkSize; }
    float* squaresOf (size_t index) noexcept { return squares.data() + index * chunkSize; }

    /** Up to this many detector channels, a chunk's rows stay in registers (a stereo or mono source). */
    static constexpr size_t maxChannelsInRegisters = 2;

    /** What the chunks of a block's stage 1 work with. */
    struct ChunkJob
    {
        const Context* context;
        const Source* source;
        const RmsBlend* blend;
        size_t numChannels;
        size_t numPeakChannels; // channels that the link takes the loudest of (none without link)
        Lanes out;              // the block's
    };

    /**
        A chunk of stage 1 with at most maxChannelsInRegisters channels, four samples at a time
        through every step: the rows and their mean squares stay in registers, and the RMS
        recursion's chain overlaps the sums and blends around it. With `conditioning` it trims
        and guards the channels itself; without, it reads them from their rows.
    */
    template <bool squared>
    void detectInRegisters (const ChunkJob& job, size_t start, size_t numSamples, bool conditioning) noexcept;

    /** How a block's channels fold to the two lanes, and its one loop step; private to the detector's steps. */
    struct ChannelFold;

    ChannelFold foldFor (bool external, size_t numChannels) const noexcept;
    void collectExtras (const BlockSettings& settings, int numSourceChannels, float weight) noexcept;
    void conditionChannels (float trim, const Source& source, size_t start, size_t numChannels, size_t numSamples) noexcept;
    void sumLanes (bool external, size_t numChannels, size_t numSamples, const Lanes& out) noexcept;
    void blendLanes (const Context& context, size_t numPeakChannels, size_t numSamples, const Lanes& out) noexcept;
    void sumMidSide (const Context& context, const Source& lanes, size_t start, size_t numSamples) noexcept;

    std::vector<int> leftMembers;
    std::vector<int> rightMembers;
    std::vector<int> centreChannels;
    std::vector<int> lfeChannels;
    std::vector<Extra> extras;
    std::vector<float> signals; // chunkSize samples per row
    std::vector<float> squares; // the mean squares of the same rows
    int numMainInputs = 0;
};
