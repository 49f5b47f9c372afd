#include "DcBlocker.h"

void DcBlocker::prepare (double sampleRate, int numChannels)
{
    coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, cutoffHz,
                                                                     juce::MathConstants<float>::sqrt2 * 0.5f);
    filters.clear();

    for (int channel = 0; channel < numChannels; ++channel)
        filters.emplace_back (coefficients);
}

void DcBlocker::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = std::min (block.getNumChannels(), filters.size());

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        auto& filter = filters[channel];
        auto* samples = block.getChannelPointer (channel);

        for (size_t i = 0; i < block.getNumSamples(); ++i)
            samples[i] = filter.processSample (samples[i]);
    }
}

void DcBlocker::reset() noexcept
{
    for (auto& filter : filters)
        filter.reset();
}
