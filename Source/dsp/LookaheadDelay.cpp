/*
 * Delays every channel by a whole number of samples through one power-of-two ring per channel,
 * with one shared write position. Each sample is written before its tap is read, so a tap of 0
 * passes the input straight through. A change of delay crossfades linearly from the old tap to the
 * new one over fadeLength samples, possibly across several blocks. `written` counts the valid
 * history, so that no tap reads samples that were never written. Per block, begin() decides
 * whether process() is needed. After restart(), either the first begin() takes its delay at once,
 * or append() and resumeAt() fill the history first.
 */
#include "LookaheadDelay.h"

void LookaheadDelay::prepare (int channels, int maxDelaySamples)
{
    maxDelay = std::max (maxDelaySamples, 0);
    numChannels = static_cast<size_t> (std::max (channels, 0));
    // `size` is above maxDelay, so even the longest tap never wraps onto the sample being written.
    // For example, maxDelay 960 gives size 1024.
    size = static_cast<size_t> (juce::nextPowerOfTwo (maxDelay + 1));
    history.assign (numChannels * size, 0.0f);
    restart();
}

void LookaheadDelay::restart() noexcept
{
    writePos = 0;
    written = 0;
    current = 0;
    fading = false;
    fresh = true;
}

void LookaheadDelay::forget() noexcept
{
    written = 0;
    current = 0;
    fading = false;
}

void LookaheadDelay::append (const Block& past) noexcept
{
    const auto numSamples = past.getNumSamples();
    const auto mask = size - 1;

    for (size_t c = 0; c < std::min (past.getNumChannels(), numChannels); ++c)
    {
        const auto* in = past.getChannelPointer (c);
        auto* ring = history.data() + c * size;
        for (size_t i = 0; i < numSamples; ++i)
            ring[(writePos + i) & mask] = in[i];
    }

    writePos = (writePos + numSamples) & mask;
    // Capped at size: the ring cannot hold more than that.
    written = std::min (written + numSamples, size);
}

void LookaheadDelay::resumeAt (int delaySamples) noexcept
{
    // Clamped to what append() wrote, so the tap never reaches past the real history.
    current = std::clamp (delaySamples, 0, std::min (maxDelay, static_cast<int> (written)));
    fading = false;
    fresh = false;
}

void LookaheadDelay::startAt (int delaySamples) noexcept
{
    // Silence before the first sample: the delay's reach behind the write position is cleared.
    const auto mask = size - 1;
    // Zeroes the delaySamples slots behind writePos. Setting written to delaySamples then counts
    // those zeros as history. target is already clamped below size.
    for (size_t c = 0; c < numChannels; ++c)
        for (size_t k = 1; k <= static_cast<size_t> (delaySamples); ++k)
            history[c * size + ((writePos - k) & mask)] = 0.0f;

    current = delaySamples;
    written = static_cast<size_t> (delaySamples);
    fresh = false;
}

bool LookaheadDelay::begin (int delaySamples, int fadeSamples) noexcept
{
    const auto target = std::clamp (delaySamples, 0, maxDelay);

    if (fresh)
        startAt (target);

    if (! fading && current == 0 && target == 0)
    {
        // With no delay and no fade, the history goes stale, so forget() makes a later delay start
        // undelayed and fade in once enough samples are written.
        forget();
        return false;
    }

    // The new tap must only ever read samples that were written.
    if (! fading && target != current && written >= static_cast<size_t> (target))
    {
        // When the history is still too short, the fade waits for a later begin() and the block
        // plays at `current`. A change asked for during a fade waits until that fade ends.
        from = current;
        to = target;
        fading = true;
        fadePos = 0;
        fadeLength = static_cast<size_t> (std::max (fadeSamples, 1));
    }

    return true;
}

void LookaheadDelay::process (const Block& in, const Block& out) noexcept
{
    const auto numSamples = std::min (in.getNumSamples(), out.getNumSamples());
    const auto channels = std::min ({ in.getNumChannels(), out.getNumChannels(), numChannels });
    // Only the remaining fade samples are crossfaded; the rest of the block plays at the new tap.
    const auto numFading = fading ? std::min (numSamples, fadeLength - fadePos) : size_t { 0 };

    for (size_t c = 0; c < channels; ++c)
        processChannel (in.getChannelPointer (c), out.getChannelPointer (c), history.data() + c * size, numSamples, numFading);

    writePos = (writePos + numSamples) & (size - 1);
    written = std::min (written + numSamples, size);

    if (fading)
    {
        fadePos += numFading;
        if (fadePos >= fadeLength)
        {
            fading = false;
            // The fade is over: the new tap becomes the steady delay.
            current = to;
        }
    }
}

void LookaheadDelay::processChannel (const float* in, float* out, float* ring, size_t numSamples,
                                     size_t numFading) const noexcept
{
    const auto mask = size - 1;
    // A local copy, so every channel starts from the same writePos. process() advances writePos
    // once, after all channels.
    auto w = writePos;
    size_t i = 0;

    if (numFading > 0)
    {
        const auto step = 1.0f / static_cast<float> (fadeLength);
        const auto fromTap = static_cast<size_t> (from);
        const auto toTap = static_cast<size_t> (to);

        for (; i < numFading; ++i, w = (w + 1) & mask)
        {
            ring[w] = in[i];
            const auto g = static_cast<float> (fadePos + i + 1) * step;
            // g rises to exactly 1 at the fade's end. For example, fadeLength 4 gives 0.25, 0.5,
            // 0.75, 1, so the last sample is entirely the new tap.
            out[i] = ring[(w - fromTap) & mask] + g * (ring[(w - toTap) & mask] - ring[(w - fromTap) & mask]);
        }
    }

    const auto tap = static_cast<size_t> (fading ? to : current);

    for (; i < numSamples; ++i, w = (w + 1) & mask)
    {
        ring[w] = in[i];
        out[i] = ring[(w - tap) & mask];
    }
}
