#pragma once

#include "LoudnessMeter.h"

/**
    Brings the processed sound to the loudness of what came in, so that settings, and the
    plug-in against its bypass, are compared by how they sound rather than by which is louder.

    The input is measured before processing and the output after it, both as short-term
    loudness (3 s); the output is then turned by the difference, which glides at most
    `glideDbPerSecond`, so that the offset never pumps with the music. While the input is
    silent or fading out the offset holds. Turned off, the offset glides back to 0 dB and the
    meters stop.
*/
class LoudnessMatch
{
public:
    static constexpr float maximumOffsetDb = 24.0f;
    static constexpr float glideDbPerSecond = 6.0f;

    /** Sizes the meters for a rate and the main layout; the offset starts at 0 dB. Allocates. */
    void prepare (double sampleRate, const juce::AudioChannelSet& layout);

    void reset() noexcept;

    /** Measures the block before it is processed; nothing while matching is off and the offset is 0 dB. */
    void measureInput (const juce::AudioBuffer<float>& buffer, int numSamples, bool matching) noexcept;

    /** Measures the processed block, then applies the offset to its first `numChannels` channels. */
    void matchOutput (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    /** The offset applied at the end of the last block, in dB. */
    float offsetDb() const noexcept { return currentDb; }

private:
    bool active() const noexcept { return matching || currentDb != 0.0f; }
    float targetDb() const noexcept;

    LoudnessMeter input, output;
    double rate = 44100.0;
    bool matching = false;
    float currentDb = 0.0f;
    float heldTargetDb = 0.0f;
};
