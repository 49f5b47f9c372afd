#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/**
    The true peak of a signal: the highest magnitude of the waveform between its samples, as a
    converter will reconstruct it, found by interpolating each channel at four times the rate
    (twice from 96 kHz, not at all from 192 kHz) with a windowed-sinc polyphase filter.
*/
class TruePeakMeter
{
public:
    /** Designs the interpolator for a rate and sizes the meter for a channel count. Allocates. */
    void prepare (double sampleRate, int numChannels);

    /** Measures a block of the prepared channels. */
    void process (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    void reset() noexcept;

    /** The highest magnitude measured since prepare or reset, linear (1.0 is 0 dBTP). */
    double peak() const noexcept { return highest; }

private:
    static constexpr int tapsPerPhase = 32;

    double interpolatedPeak (const double* history) const noexcept;

    int factor = 1;
    std::vector<double> phases;              // factor rows of tapsPerPhase taps, newest sample first
    std::vector<std::vector<double>> histories; // per channel, each sample written twice so a window never wraps
    int position = 0;
    double highest = 0.0;
};
