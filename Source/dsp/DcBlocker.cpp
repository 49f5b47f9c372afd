#include "DcBlocker.h"

void DcBlocker::prepare (double sampleRate, int numChannels)
{
    const auto design = juce::dsp::IIR::Coefficients<double>::makeHighPass (sampleRate, cutoffHz,
                                                                           juce::MathConstants<double>::sqrt2 * 0.5);
    std::copy_n (design->getRawCoefficients(), coefficients.size(), coefficients.begin());
    filters.assign (static_cast<size_t> (std::max (numChannels, 0)), {});
}

void DcBlocker::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = std::min (block.getNumChannels(), filters.size());

    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        auto filter = filters[channel];
        auto* samples = block.getChannelPointer (channel);

        for (size_t i = 0; i < block.getNumSamples(); ++i)
            samples[i] = static_cast<float> (filter.process (samples[i], coefficients));

        filters[channel] = filter;
    }
}

void DcBlocker::reset() noexcept
{
    for (auto& filter : filters)
        filter.reset();
}
