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

    for (size_t first = 0; first < numChannels; first += maxInterleaved)
    {
        switch (std::min (numChannels - first, maxInterleaved))
        {
            case 1: processChannels<1> (block, first); break;
            case 2: processChannels<2> (block, first); break;
            case 3: processChannels<3> (block, first); break;
            default: processChannels<4> (block, first); break;
        }
    }
}

template <size_t numChannels>
void DcBlocker::processChannels (const juce::dsp::AudioBlock<float>& block, size_t first) noexcept
{
    static_assert (numChannels <= maxInterleaved);
    std::array<Biquad<double>, numChannels> states;
    std::array<float*, numChannels> samples;

    for (size_t k = 0; k < numChannels; ++k)
    {
        states[k] = filters[first + k];
        samples[k] = block.getChannelPointer (first + k);
    }

    for (size_t i = 0; i < block.getNumSamples(); ++i)
        for (size_t k = 0; k < numChannels; ++k)
            samples[k][i] = static_cast<float> (states[k].process (samples[k][i], coefficients));

    std::copy (states.begin(), states.end(), filters.begin() + static_cast<std::ptrdiff_t> (first));
}

void DcBlocker::reset() noexcept
{
    for (auto& filter : filters)
        filter.reset();
}
