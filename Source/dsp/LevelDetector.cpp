#include "LevelDetector.h"

#include "NonFiniteGuard.h"

// GCC leaves a chunk's step out of line for its size, and every call then spills the loop's registers.
#if defined(__GNUC__)
    #define MORVANE_ALWAYS_INLINE __attribute__ ((always_inline))
#else
    #define MORVANE_ALWAYS_INLINE
#endif

/** The RMS blend's settings in four lanes, and its two steps. */
struct LevelDetector::RmsBlend
{
    static constexpr float epsilon = 1.0e-20f; // keeps the square root away from 0

    bool active;
    Vec4 coeff;
    Vec4 newShare; // 1 - coeff
    Vec4 amount;
    Vec4 peakShare; // 1 - amount

    /** The next mean square after a detector value. */
    Vec4 advance (Vec4 meanSquare, Vec4 value) const noexcept { return coeff * meanSquare + newShare * value * value; }

    /** A value's magnitude blended with the RMS level of its mean square. */
    Vec4 operator() (Vec4 meanSquare, Vec4 value) const noexcept
    {
        const auto magnitude = abs (value);
        if (! active)
            return magnitude;

        return amount * sqrt (meanSquare + Vec4::broadcast (epsilon)) + peakShare * magnitude;
    }
};

/**
    How a block's channels fold to the two lanes: an external sidechain's first two channels, or
    the stereo pairs' members summed, then the centre and LFE channels weighted into both. Plain
    copies of the detector's lists, so that a loop need not load them again after each store.
*/
struct LevelDetector::ChannelFold
{
    bool external;
    size_t numChannels;
    const int* leftMembers;
    const int* rightMembers;
    size_t numPairs;
    const Extra* extras;
    size_t numExtras;

    /** The left and right lane of four samples; `channel (j)` gives channel j's four. */
    template <typename ChannelAt>
    MORVANE_ALWAYS_INLINE inline std::pair<Vec4, Vec4> operator() (ChannelAt&& channel) const noexcept
    {
        const auto zero = Vec4::broadcast (0.0f);
        if (external)
        {
            const auto left = numChannels > 0 ? channel (0) : zero;
            return { left, numChannels > 1 ? channel (1) : left };
        }

        auto left = zero;
        auto right = zero;
        for (size_t k = 0; k < numPairs; ++k)
        {
            left = left + channel (leftMembers[k]);
            right = right + channel (rightMembers[k]);
        }
        for (size_t k = 0; k < numExtras; ++k)
        {
            const auto c = Vec4::broadcast (extras[k].weight) * channel (extras[k].channel);
            left = left + c;
            right = right + c;
        }
        return { left, right };
    }
};

namespace
{
using RmsBlend = LevelDetector::RmsBlend;

// Share of the loudest channel that the channel link hands to both lanes.
constexpr float linkedShare = 0.8f;

/** The channel link: both lanes take a share of the loudest channel's level, by the link amount. */
struct LaneLink
{
    Vec4 amount;
    Vec4 unlinked; // 1 - amount

    static LaneLink from (const BlockSettings& settings) noexcept
    {
        return { Vec4::broadcast (settings.link), Vec4::broadcast (1.0f - settings.link) };
    }

    /** The lanes' values from their own levels and the loudest of `channelLevel (j)` over the peak channels. */
    template <typename ChannelLevel>
    MORVANE_ALWAYS_INLINE inline std::pair<Vec4, Vec4> operator() (size_t numPeakChannels, ChannelLevel&& channelLevel,
                                                                   Vec4 leftLevel, Vec4 rightLevel) const noexcept
    {
        auto peak = Vec4::broadcast (0.0f);
        for (size_t j = 0; j < numPeakChannels; ++j)
            peak = max (peak, channelLevel (j));

        const auto linked = Vec4::broadcast (linkedShare) * peak * amount;
        return { linked + unlinked * leftLevel, linked + unlinked * rightLevel };
    }
};

// Centre and LFE channels reach both lanes with this weight in stage 1, and in stage 2.
constexpr float extraWeightLanes = 0.707f;
constexpr float extraWeightMidSide = 0.5f;

using Filter = LowCutFilter;

RmsBlend rmsBlendFor (const LevelDetector::Context& context) noexcept
{
    const auto& settings = *context.settings;
    const auto c = [] (float value) { return Vec4::broadcast (value); };
    return { settings.rmsActive(), c (context.rmsCoeff), c (1.0f - context.rmsCoeff), c (settings.rmsBlendAmount),
             c (1.0f - settings.rmsBlendAmount) };
}

/** The mask of the first `count` lanes. */
Vec4 firstLanes (size_t count) noexcept
{
    return Vec4::fromBits ((1 << std::min (count, size_t { 4 })) - 1);
}

/** Rows that a pass of recursions steps: groups of four rows one after another, each row `rowStride` floats. */
struct RowGroups
{
    float* signal;       // the first row; filtered in place
    float* squares;      // the mean squares of the same rows (with mean squares)
    size_t rowStride;
    Filter* filters;     // one per group, or null for no low cut
    Vec4* meanSquares;   // one per group, or null for no mean square
    size_t numUsedRows;  // the mean squares of the rows past these stay as they are; their low cut hears silence
};

/**
    After a low-cut lane had to be cleared (LowCutFilter::guard()): the chunk's rows of those
    lanes, and their mean squares, start again from silence.
*/
void silenceFaultyRows (const RowGroups& rows, size_t firstRow, int faults, Vec4& meanSquare, size_t numSamples) noexcept
{
    meanSquare = andNot (Vec4::fromBits (faults), meanSquare);

    for (size_t lane = 0; lane < 4; ++lane)
    {
        if ((faults & (1 << lane)) == 0)
            continue;

        const auto index = (firstRow + lane) * rows.rowStride;
        std::fill_n (rows.signal + index, numSamples, 0.0f);
        if (rows.squares != nullptr)
            std::fill_n (rows.squares + index, numSamples, 0.0f);
    }
}

/**
    The recursions of numGroups groups of rows from `first`, each row in its own lane: the low
    cut in place (when filtered), then the mean square of the result (when squared). Runs four
    samples at a time, transposed into four frames, so that four chains share each step; two
    groups in one loop overlap their chains.
*/
template <bool filtered, bool squared, size_t numGroups>
void stepGroups (const RowGroups& rows, size_t first, const Filter::Coefficients& lowCut, const RmsBlend& blend,
                 size_t numSamples) noexcept
{
    std::array<Filter, numGroups> filter;
    std::array<Vec4, numGroups> ms {};
    for (size_t g = 0; g < numGroups; ++g)
    {
        if constexpr (filtered)
            filter[g] = rows.filters[first + g];
        if constexpr (squared)
            ms[g] = rows.meanSquares[first + g];
    }

    // Rows past the used ones filter silence; a group of at most two used rows steps only its first pair of lanes.
    std::array<Vec4, numGroups> used;
    std::array<bool, numGroups> wide;
    for (size_t g = 0; g < numGroups; ++g)
    {
        used[g] = firstLanes (rows.numUsedRows - 4 * (first + g));
        wide[g] = rows.numUsedRows - 4 * (first + g) > 2;
    }

    for (size_t i = 0; i < numSamples; i += 4)
    {
        const auto numFrames = std::min (numSamples - i, size_t { 4 });

        for (size_t g = 0; g < numGroups; ++g)
        {
            const auto offset = 4 * (first + g) * rows.rowStride + i;
            Vec4 x[4];
            for (size_t k = 0; k < 4; ++k)
                x[k] = Vec4::load (rows.signal + offset + k * rows.rowStride);
            transpose (x[0], x[1], x[2], x[3]);

            Vec4 m[4] {};
            for (size_t k = 0; k < numFrames; ++k)
            {
                if constexpr (filtered)
                    x[k] = filter[g].process (x[k] & used[g], lowCut, wide[g]);
                if constexpr (squared)
                    m[k] = ms[g] = blend.advance (ms[g], x[k]);
            }

            if constexpr (filtered)
            {
                transpose (x[0], x[1], x[2], x[3]);
                for (size_t k = 0; k < 4; ++k)
                    x[k].store (rows.signal + offset + k * rows.rowStride);
            }

            if constexpr (squared)
            {
                transpose (m[0], m[1], m[2], m[3]);
                for (size_t k = 0; k < 4; ++k)
                    m[k].store (rows.squares + offset + k * rows.rowStride);
            }
        }
    }

    for (size_t g = 0; g < numGroups; ++g)
    {
        if constexpr (filtered)
        {
            if (const auto faults = filter[g].guard(); faults != 0)
                silenceFaultyRows (rows, 4 * (first + g), faults, ms[g], numSamples);
            rows.filters[first + g] = filter[g];
        }
        if constexpr (squared)
            rows.meanSquares[first + g] = select (used[g], ms[g], rows.meanSquares[first + g]);
    }
}

template <bool filtered, bool squared>
void stepGroups (const RowGroups& rows, const Filter::Coefficients& lowCut, const RmsBlend& blend, size_t numSamples) noexcept
{
    const auto numGroups = (rows.numUsedRows + 3) / 4;
    for (size_t first = 0; first < numGroups; first += 2)
    {
        if (numGroups - first >= 2)
            stepGroups<filtered, squared, 2> (rows, first, lowCut, blend, numSamples);
        else
            stepGroups<filtered, squared, 1> (rows, first, lowCut, blend, numSamples);
    }
}

/** Steps the recursions that are on (a null filter or mean square is off). */
void stepRecursions (const RowGroups& rows, const Filter::Coefficients& lowCut, const RmsBlend& blend,
                     size_t numSamples) noexcept
{
    if (rows.filters != nullptr && rows.meanSquares != nullptr)
        stepGroups<true, true> (rows, lowCut, blend, numSamples);
    else if (rows.filters != nullptr)
        stepGroups<true, false> (rows, lowCut, blend, numSamples);
    else if (rows.meanSquares != nullptr)
        stepGroups<false, true> (rows, lowCut, blend, numSamples);
}
} // namespace

void LevelDetector::prepare (const ChannelRouting& routing, int numMainInputChannels, int numSidechainChannels)
{
    numMainInputs = numMainInputChannels;
    leftMembers.clear();
    rightMembers.clear();
    centreChannels.clear();
    lfeChannels.clear();

    for (const auto& pair : routing.pairs())
    {
        if (pair.left < numMainInputs && pair.right < numMainInputs)
        {
            leftMembers.push_back (pair.left);
            rightMembers.push_back (pair.right);
        }
    }

    for (auto channel : routing.centreAndLfe())
    {
        if (channel < numMainInputs)
        {
            if (routing.roles()[static_cast<size_t> (channel)] == ChanRole::Lfe)
                lfeChannels.push_back (channel);
            else
                centreChannels.push_back (channel);
        }
    }

    extras.clear();
    extras.reserve (centreChannels.size() + lfeChannels.size());

    // The low cut's groups of four channels from the third row, and the mean squares' groups of four from the
    // first: one group more than the channels need covers both.
    const auto numChannelGroups = static_cast<size_t> (std::max ({ numMainInputs, numSidechainChannels, 1 }) + 3) / 4;
    signals.assign (4 * (numChannelGroups + 1) * chunkSize, 0.0f);
    squares.assign (signals.size(), 0.0f);
}

LevelDetector::ChannelFold LevelDetector::foldFor (bool external, size_t numChannels) const noexcept
{
    return { external, numChannels, leftMembers.data(), rightMembers.data(), leftMembers.size(), extras.data(), extras.size() };
}

void LevelDetector::collectExtras (const BlockSettings& settings, int numSourceChannels, float weight) noexcept
{
    extras.clear();

    // Channel order, as a layout lists its centre and LFE channels.
    auto centre = centreChannels.begin();
    auto lfe = lfeChannels.begin();

    while (centre != centreChannels.end() || lfe != lfeChannels.end())
    {
        const auto takeCentre = lfe == lfeChannels.end() || (centre != centreChannels.end() && *centre < *lfe);
        const auto channel = takeCentre ? *centre++ : *lfe++;
        const auto enabled = takeCentre ? settings.useCentre : settings.useLfe;

        if (enabled && channel < numSourceChannels)
            extras.push_back ({ channel, weight });
    }
}

void LevelDetector::detectLanes (const Context& context, const Source& source, size_t numSamples,
                                 const Lanes& out) noexcept
{
    const auto& settings = *context.settings;
    auto& filterBank = source.external ? context.filters->sidechain : context.filters->main;
    auto& meanSquares = context.rms->lanesAndChannels;
    const auto numRows = std::max (std::min (4 * meanSquares.size(), signals.size() / chunkSize), firstChannelRow);
    const auto numChannels = std::min ({ static_cast<size_t> (std::max (source.numChannels, 0)), 4 * filterBank.size(),
                                         numRows - firstChannelRow });

    if (! source.external)
        collectExtras (settings, static_cast<int> (numChannels), extraWeightLanes);

    const auto blend = rmsBlendFor (context);
    const auto& lowCut = context.filters->coefficients;

    // Without link the loudest channel's value is multiplied by 0, so it is not needed.
    const auto numPeakChannels = settings.link != 0.0f ? numChannels : 0;

    const ChunkJob job { &context, &source, &blend, numChannels, numPeakChannels, out };

    // The stereo pairs' members are main inputs: they fit the registers when the main bus does.
    const auto inRegisters = numChannels <= maxChannelsInRegisters
                             && (source.external || static_cast<size_t> (numMainInputs) <= maxChannelsInRegisters);

    for (size_t start = 0; start < numSamples; start += chunkSize)
    {
        const auto n = std::min (chunkSize, numSamples - start);

        // The low cut steps a chunk of channels at a time, so it needs them conditioned first.
        const auto conditioned = context.lowCutActive || ! inRegisters;
        if (conditioned)
            conditionChannels (settings.trimLin, source, start, numChannels, n);

        if (context.lowCutActive)
            stepRecursions ({ row (firstChannelRow), nullptr, chunkSize, filterBank.data(), nullptr, numChannels }, lowCut,
                            blend, n);

        if (inRegisters)
        {
            if (blend.active)
                detectInRegisters<true> (job, start, n, ! conditioned);
            else
                detectInRegisters<false> (job, start, n, ! conditioned);
            continue;
        }

        const Lanes chunkOut { out.xL + start, out.xR + start, out.signedL + start, out.signedR + start };
        sumLanes (source.external, numChannels, n, chunkOut);

        if (blend.active)
            stepRecursions ({ row (0), squaresOf (0), chunkSize, nullptr, meanSquares.data(), firstChannelRow + numChannels },
                            lowCut, blend, n);

        blendLanes (context, numPeakChannels, n, chunkOut);
    }
}

template <bool squared>
void LevelDetector::detectInRegisters (const ChunkJob& job, size_t start, size_t numSamples, bool conditioning) noexcept
{
    // Plain copies, so that the compiler need not load them again after each of the loop's stores.
    const auto numChannels = job.numChannels;
    const auto numPeakChannels = job.numPeakChannels;
    const auto external = job.source->external;
    const auto* const* const channels = job.source->channels;
    const auto blend = *job.blend;
    const auto& settings = *job.context->settings;
    const auto gain = Vec4::broadcast (settings.trimLin);
    const auto link = LaneLink::from (settings);
    const auto out = job.out;
    const auto fold = foldFor (external, numChannels);
    const auto* const conditionedRows = row (firstChannelRow);
    const auto zero = Vec4::broadcast (0.0f);

    auto& keptSquares = job.context->rms->lanesAndChannels[0];
    auto meanSquare = keptSquares;

    // Four samples from i; `remaining` is a constant 4 on all but a chunk's last step, so that its tests fold away.
    const auto step = [&] (size_t i, auto remaining) MORVANE_ALWAYS_INLINE
    {
        const auto input = [&] (size_t j)
        {
            if (j >= numChannels)
                return zero;
            if (! conditioning)
                return Vec4::load (conditionedRows + j * chunkSize + i);
            return NonFiniteGuard::detectorSample (gain * loadPartial (channels[j] + start + i, remaining));
        };
        const Vec4 channel[maxChannelsInRegisters] { input (0), input (1) };

        const auto [left, right] = fold ([&channel] (auto j) { return channel[j]; });
        storePartial (left, out.signedL + start + i, remaining);
        storePartial (right, out.signedR + start + i, remaining);

        // The rows' mean squares: transposed into four frames, so that the four rows share each step.
        static_assert (firstChannelRow + maxChannelsInRegisters == 4);
        Vec4 meanSquares[4] {};
        if constexpr (squared)
        {
            Vec4 frames[4] { left, right, channel[0], channel[1] };
            transpose (frames[0], frames[1], frames[2], frames[3]);
            for (size_t k = 0; k < std::min (static_cast<size_t> (remaining), size_t { 4 }); ++k)
                meanSquares[k] = meanSquare = blend.advance (meanSquare, frames[k]);
            transpose (meanSquares[0], meanSquares[1], meanSquares[2], meanSquares[3]);
        }

        const auto [xL, xR] = link (
            numPeakChannels, [&] (size_t j) { return blend (meanSquares[firstChannelRow + j], channel[j]); },
            blend (meanSquares[leftRow], left), blend (meanSquares[rightRow], right));
        storePartial (xL, out.xL + start + i, remaining);
        storePartial (xR, out.xR + start + i, remaining);
    };

    size_t i = 0;
    for (; i + 4 <= numSamples; i += 4)
        step (i, std::integral_constant<size_t, 4> {});
    if (i < numSamples)
        step (i, numSamples - i);

    if constexpr (squared)
        keptSquares = select (firstLanes (firstChannelRow + numChannels), meanSquare, keptSquares);
}

void LevelDetector::conditionChannels (float trim, const Source& source, size_t start, size_t numChannels,
                                       size_t numSamples) noexcept
{
    const auto gain = Vec4::broadcast (trim);

    for (size_t j = 0; j < numChannels; ++j)
    {
        const auto* in = source.channels[j] + start;
        auto* conditioned = row (firstChannelRow + j);

        for (size_t i = 0; i < numSamples; i += 4)
            NonFiniteGuard::detectorSample (gain * loadPartial (in + i, numSamples - i)).store (conditioned + i);
    }
}

void LevelDetector::sumLanes (bool external, size_t numChannels, size_t numSamples, const Lanes& out) noexcept
{
    const auto fold = foldFor (external, numChannels);

    for (size_t i = 0; i < numSamples; i += 4)
    {
        const auto [left, right] = fold ([this, i] (auto j) { return Vec4::load (row (firstChannelRow + static_cast<size_t> (j)) + i); });
        left.store (row (leftRow) + i);
        right.store (row (rightRow) + i);
        storePartial (left, out.signedL + i, numSamples - i);
        storePartial (right, out.signedR + i, numSamples - i);
    }
}

void LevelDetector::blendLanes (const Context& context, size_t numPeakChannels, size_t numSamples,
                                const Lanes& out) noexcept
{
    const auto blend = rmsBlendFor (context);
    const auto link = LaneLink::from (*context.settings);

    for (size_t i = 0; i < numSamples; i += 4)
    {
        const auto level = [&] (size_t index) { return blend (Vec4::load (squaresOf (index) + i), Vec4::load (row (index) + i)); };
        const auto [left, right] = link (
            numPeakChannels, [&level] (size_t j) { return level (firstChannelRow + j); }, level (leftRow), level (rightRow));
        storePartial (left, out.xL + i, numSamples - i);
        storePartial (right, out.xR + i, numSamples - i);
    }
}

void LevelDetector::detectMidSide (const Context& context, const Source& lanes, size_t numSamples, float* xMid,
                                   float* xSide) noexcept
{
    auto& rms = *context.rms;
    const auto blend = rmsBlendFor (context);
    const auto& lowCut = context.filters->coefficients;
    const auto at = [] (const float* rowStart, size_t i) { return Vec4::load (rowStart + i); };

    if (! lanes.external)
        collectExtras (*context.settings, lanes.numChannels, extraWeightMidSide);

    // Mid and Side take the rows of the left and right lane.
    for (size_t start = 0; start < numSamples; start += chunkSize)
    {
        const auto n = std::min (chunkSize, numSamples - start);
        sumMidSide (context, lanes, start, n);
        stepRecursions ({ row (leftRow), squaresOf (leftRow), chunkSize,
                          context.lowCutActive ? &context.filters->midSide : nullptr,
                          blend.active ? &rms.midSide : nullptr, 2 },
                        lowCut, blend, n);

        for (size_t i = 0; i < n; i += 4)
        {
            storePartial (blend (at (squaresOf (leftRow), i), at (row (leftRow), i)), xMid + start + i, n - i);
            storePartial (blend (at (squaresOf (rightRow), i), at (row (rightRow), i)), xSide + start + i, n - i);
        }
    }
}

void LevelDetector::sumMidSide (const Context& context, const Source& lanes, size_t start, size_t numSamples) noexcept
{
    const auto& settings = *context.settings;
    const auto trim = Vec4::broadcast (settings.trimLin);
    const auto half = Vec4::broadcast (0.5f);
    const auto fold = foldFor (lanes.external, static_cast<size_t> (std::max (lanes.numChannels, 0)));

    for (size_t i = 0; i < numSamples; i += 4)
    {
        const auto [sumLeft, sumRight] = fold ([&] (auto j) { return loadPartial (lanes.channels[j] + start + i, numSamples - i); });
        const auto left = NonFiniteGuard::detectorSample (trim * sumLeft);
        const auto right = NonFiniteGuard::detectorSample (trim * sumRight);

        const auto mid = half * (left + right);
        const auto side = settings.midToSide ? mid : half * (left - right);
        mid.store (row (leftRow) + i);
        side.store (row (rightRow) + i);
    }
}
