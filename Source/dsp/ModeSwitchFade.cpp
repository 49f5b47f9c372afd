/*
 * Runs a fade-out, switch and fade-in around a change of mode. begin() notices a new wanted mode
 * and tells the caller how much of the block still belongs to the fade-out. The caller calls
 * switchTo at that split, and apply() shapes the samples and moves the phase on. Phase and
 * position persist across blocks, so one fade may span several.
 */
#include "ModeSwitchFade.h"

void ModeSwitchFade::prepare (double hostRate) noexcept
{
    // At least one sample, so gainAt never divides by zero; at 48 kHz, 0.005 s gives 240 samples.
    length = static_cast<size_t> (std::max (1L, std::lround (fadeSeconds * hostRate)));
    phase = Phase::steady;
    restart();
}

ModeSwitchFade::Split ModeSwitchFade::begin (int wanted, size_t numSamples) noexcept
{
    if (! primed)
    {
        primed = true;
        phase = Phase::steady;
        runningMode = wanted;
    }

    if (phase == Phase::steady && wanted != runningMode)
    {
        phase = Phase::fadingOut;
        position = 0;
    }

    if (phase != Phase::fadingOut)
        return { numSamples, false };

    const auto left = length - position;
    // Example: length 240, position 200, a block of 64 gives 40 samples before the switch and
    // switches true; a block of 32 gives 32 and false, so the fade-out goes on into the next
    // block.
    return { std::min (left, numSamples), left <= numSamples };
}

float ModeSwitchFade::gainAt (size_t p) const noexcept
{
    // A raised cosine: no step in the gain nor in its slope at either end.
    const auto shape = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * static_cast<float> (p + 1)
                                               / static_cast<float> (length));
    return phase == Phase::fadingIn ? shape : 1.0f - shape;
}

void ModeSwitchFade::apply (const juce::dsp::AudioBlock<float>& block) noexcept
{
    for (size_t i = 0; i < block.getNumSamples() && phase != Phase::steady; ++i)
    {
        const auto gain = gainAt (position);
        for (size_t c = 0; c < block.getNumChannels(); ++c)
            block.getChannelPointer (c)[i] *= gain;

        if (++position == length)
        {
            phase = phase == Phase::fadingOut ? Phase::fadingIn : Phase::steady;
            position = 0;
        }
    }
}
