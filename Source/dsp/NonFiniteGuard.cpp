#include "NonFiniteGuard.h"

#include <limits>

namespace
{
bool hasNonFinite (const float* samples, size_t numSamples) noexcept
{
    constexpr auto largest = std::numeric_limits<float>::max();
    bool found = false;

    for (size_t i = 0; i < numSamples; ++i)
        found |= ! (std::abs (samples[i]) <= largest);

    return found;
}
} // namespace

bool NonFiniteGuard::replaceNonFinite (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numSamples = block.getNumSamples();
    bool replaced = false;

    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getChannelPointer (channel);

        if (! hasNonFinite (samples, numSamples))
            continue;

        for (size_t i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;

        replaced = true;
    }

    return replaced;
}
