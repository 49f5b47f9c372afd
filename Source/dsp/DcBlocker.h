#pragma once

#include <juce_dsp/juce_dsp.h>

/**
    Removes DC from every output channel after asymmetric processing, which can shift the
    waveform's mean: a 20 Hz second-order Butterworth high-pass per channel at the host rate.
*/
class DcBlocker
{
public:
    static constexpr float cutoffHz = 20.0f;

    /** Designs the filter and sizes it for a channel count, states cleared. Allocates. */
    void prepare (double sampleRate, int numChannels);

    /** Filters the block's channels (at most the prepared count) in place. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    void reset() noexcept;

private:
    juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
    std::vector<juce::dsp::IIR::Filter<float>> filters;
};
