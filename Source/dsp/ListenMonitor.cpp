/*
 * Replaces the processed working block with what the listen mode plays, and moves between modes by
 * fading the output down to zero and back up. begin() takes the wanted mode for each block and
 * starts a fade-out when it differs from the mode playing. render() then maps each channel to a
 * source from the routing and walks the block in segments, handing each one to renderSegment()
 * with a linear gain ramp. The fade state carries across blocks, so one fade may span many.
 * prepare() must run first: render touches only the channels that `sources` covers.
 */
#include "ListenMonitor.h"

void ListenMonitor::prepare (int numMainChannels, size_t maxWorkingSamples)
{
    // A negative channel count leaves `sources` empty, so render() then changes no channel.
    sources.assign (static_cast<size_t> (std::max (numMainChannels, 0)), Source::Untouched);
    flat.assign (maxWorkingSamples, 1.0f);
    lanes.setSize (2, static_cast<int> (maxWorkingSamples));
    // `fresh` lets the first begin() take its mode without a fade.
    current = target = ListenMode::Off;
    phase = Phase::Steady;
    fresh = true;
}

bool ListenMonitor::begin (ListenMode mode) noexcept
{
    target = mode;

    // The first block after preparation plays its mode at once: there is nothing to fade from.
    if (fresh)
    {
        current = mode;
        fresh = false;
    }

    if (phase == Phase::Steady && target != current)
    {
        phase = Phase::FadingOut;
        fadePos = 0;
    }

    // False only when the monitor is steady at Off. The caller may then skip render(), since the
    // block is already the processed signal.
    return phase != Phase::Steady || current != ListenMode::Off;
}

float* ListenMonitor::flatFactorStorage (size_t numSamples)
{
    // Grows and never shrinks. A resize here allocates.
    if (flat.size() < numSamples)
        flat.resize (numSamples);
    return flat.data();
}

ListenMonitor::Block ListenMonitor::laneStorage (size_t numSamples)
{
    if (static_cast<size_t> (lanes.getNumSamples()) < numSamples)
        lanes.setSize (2, static_cast<int> (numSamples));
    // The lanes may be longer than asked for, so only the first numSamples are handed out.
    return Block (lanes).getSubBlock (0, numSamples);
}

void ListenMonitor::mapChannels (const ChannelRouting& routing, int numInputs, size_t numChannels) noexcept
{
    // Every channel goes back to Untouched first, so a channel that left the routing is silent in
    // the listen modes.
    std::fill (sources.begin(), sources.end(), Source::Untouched);
    const auto set = [&] (int channel, Source source)
    {
        // Channels past the inputs or past the block get no source.
        if (channel < numInputs && static_cast<size_t> (channel) < numChannels)
            sources[static_cast<size_t> (channel)] = source;
    };

    for (const auto& pair : routing.pairs())
    {
        // A pair is mapped only when both of its channels are inputs. With one input, a pair is
        // skipped and only centre and LFE channels are mapped.
        if (pair.left < numInputs && pair.right < numInputs)
        {
            set (pair.left, Source::LeftLane);
            set (pair.right, Source::RightLane);
        }
    }

    // Centre and LFE are mapped after the pairs, so they win for any channel that is in both.
    for (auto channel : routing.centreAndLfe())
        set (channel, Source::MeanOfLanes);
}

void ListenMonitor::render (const Block& working, const ChannelRouting& routing, int numInputs, const Inputs& inputs,
                            size_t fadeSamples) noexcept
{
    const auto numSamples = working.getNumSamples();
    // The fade-out and the fade-in each take half of fadeSamples. The minimum of 1 keeps step
    // finite. For example, fadeSamples 64 gives half 32 and step 1/32.
    const auto half = std::max (fadeSamples / 2, size_t { 1 });
    const auto step = 1.0f / static_cast<float> (half);
    const auto twoLanes = numInputs >= 2;
    mapChannels (routing, numInputs, std::min (working.getNumChannels(), sources.size()));

    size_t i = 0;
    while (i < numSamples)
    {
        if (phase == Phase::Steady)
        {
            // Steady plays the rest of the block at unity gain. No phase change can follow within
            // this block.
            renderSegment (working, inputs, current, i, numSamples - i, 1.0f, 0.0f, twoLanes);
            return;
        }

        // A segment ends at the end of the block or at the end of this half of the fade, whichever
        // comes first.
        const auto length = std::min (numSamples - i, half - fadePos);
        // Gain of the first sample after fadePos. With half 32 and fadePos 0, a fade-out starts at
        // 31/32 and its last sample reaches 1 - 32/32 = 0; a fade-in ends at exactly 1.
        const auto position = static_cast<float> (fadePos + 1) * step;

        if (phase == Phase::FadingOut)
            renderSegment (working, inputs, current, i, length, 1.0f - position, -step, twoLanes);
        else
            renderSegment (working, inputs, current, i, length, position, step, twoLanes);

        i += length;
        fadePos += length;

        // After the fade-out, the new mode fades in. After the fade-in, the monitor holds steady,
        // or fades out again if the target changed meanwhile.
        if (fadePos >= half)
        {
            fadePos = 0;
            if (phase == Phase::FadingOut)
            {
                // The latest choice, even if it changed during the fade.
                current = target;
                phase = Phase::FadingIn;
            }
            else
            {
                phase = target == current ? Phase::Steady : Phase::FadingOut;
            }
        }
    }
}

void ListenMonitor::renderSegment (const Block& working, const Inputs& inputs, ListenMode mode, size_t start,
                                   size_t length, float gainStart, float gainStep, bool twoLanes) noexcept
{
    // A linear ramp from gainStart, moving by gainStep per sample.
    const auto gainAt = [&] (size_t k) { return gainStart + gainStep * static_cast<float> (k); };
    const auto numChannels = std::min (working.getNumChannels(), sources.size());

    for (size_t c = 0; c < numChannels; ++c)
    {
        auto* y = working.getChannelPointer (c) + start;
        const auto source = sources[c];

        if (mode == ListenMode::Off || source == Source::Untouched)
        {
            // The processed signal, or silence for a channel that has no listen signal.
            const auto keep = mode == ListenMode::Off ? 1.0f : 0.0f;
            // The multiply is skipped only for the processed signal at unity gain. Untouched
            // channels in a listen mode are zeroed through keep = 0.
            if (gainStep != 0.0f || gainStart != 1.0f || keep == 0.0f)
                for (size_t k = 0; k < length; ++k)
                    y[k] *= keep * gainAt (k);
            continue;
        }

        if (mode == ListenMode::Delta)
        {
            const auto* dry = inputs.dry.getChannelPointer (c) + start;
            const auto* factors = inputs.flatFactors != nullptr ? inputs.flatFactors + start : nullptr;

            for (size_t k = 0; k < length; ++k)
                y[k] = gainAt (k) * ((factors != nullptr ? factors[k] : inputs.flatFactor) * dry[k] - y[k]);
            continue;
        }

        const auto* left = inputs.laneL + start;
        const auto* right = inputs.laneR + start;

        for (size_t k = 0; k < length; ++k)
        {
            // MeanOfLanes falls back to the left lane alone when there is only one input.
            const auto lane = source == Source::LeftLane    ? left[k]
                            : source == Source::RightLane   ? right[k]
                            : twoLanes                      ? 0.5f * (left[k] + right[k])
                                                            : left[k];
            y[k] = gainAt (k) * lane;
        }
    }
}
