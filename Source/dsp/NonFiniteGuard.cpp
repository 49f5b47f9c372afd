#include "NonFiniteGuard.h"

namespace
{
/** One pass without branches over the samples: NaN and the infinities are the floats whose exponent bits are all set. */
bool hasNonFinite (const float* samples, size_t numSamples) noexcept
{
    auto found = Vec4::mask (false);
    size_t i = 0;

    for (; i + 8 <= numSamples; i += 8)
        found = found | nonFinite (Vec4::load (samples + i)) | nonFinite (Vec4::load (samples + i + 4));

    for (; i < numSamples; i += 4)
        found = found | nonFinite (loadPartial (samples + i, numSamples - i));

    return found.bits() != 0;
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
