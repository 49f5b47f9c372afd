#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

/**
    Delays the audio against the detector by whole working samples (the lookahead). A new
    delay is reached by a crossfade from the old tap to the new one, so that moving it while
    playing never clicks; a fade to a longer delay starts once the history holds that delay.
    Every channel shares one write position and one fade.
*/
class LookaheadDelay
{
public:
    using Block = juce::dsp::AudioBlock<float>;

    /** The longest lookahead, in milliseconds. */
    static constexpr float maxMs = 20.0f;

    /** Sizes the history for delays up to maxDelaySamples on numChannels channels. Allocates. */
    void prepare (int numChannels, int maxDelaySamples);

    /**
        Starts afresh (after preparation or at a new working rate): the next block takes its
        delay at once, as if silence had come before it.
    */
    void restart() noexcept;

    /** Writes past input into the history after restart(), without output. */
    void append (const Block& past) noexcept;

    /** Takes a delay at once over the history that append() wrote. */
    void resumeAt (int delaySamples) noexcept;

    /** Drops the history while the delay is not used: when used again, it starts undelayed and fades to its delay. */
    void forget() noexcept;

    /**
        Sets the delay wanted (clamped to the prepared maximum) and the length of a crossfade in
        samples. Returns whether the next block needs process(); it does not when there is no
        delay and none is wanted. The history is not kept meanwhile, so a delay set later is
        faded to once the history holds it.
    */
    bool begin (int delaySamples, int fadeSamples) noexcept;

    /** out ← in delayed, channel by channel, for the channels both have; in and out must not overlap. */
    void process (const Block& in, const Block& out) noexcept;

    /** The delay the output has, or is fading to. */
    int delay() const noexcept { return fading ? to : current; }

    /** The longest delay in the output now: while fading, the longer of both. */
    int reach() const noexcept { return fading ? std::max (from, to) : current; }

private:
    void startAt (int delaySamples) noexcept;
    void processChannel (const float* in, float* out, float* ring, size_t numSamples, size_t numFading) const noexcept;

    std::vector<float> history; // one ring of `size` samples per channel
    size_t size = 1;            // a power of two above the longest delay
    size_t numChannels = 0;
    int maxDelay = 0;

    size_t writePos = 0;
    size_t written = 0; // samples in the history, up to `size`
    int current = 0;
    int from = 0;
    int to = 0;
    bool fading = false;
    bool fresh = true; // restarted: the first delay is taken at once
    size_t fadePos = 0;
    size_t fadeLength = 1;
};
