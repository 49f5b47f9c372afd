/*
 * Keeps three GainRamps and their per-sample buffers. prepare sizes the buffers. advance primes
 * the ramps, sets their targets and fills a buffer only while its ramp moves, returning settings
 * with the ramped factors at 1. applyWetAndOutput and trimmed then read the buffers that advance
 * filled for the same block.
 */
#include "AutomationRamps.h"

#include <juce_audio_basics/juce_audio_basics.h>

void AutomationRamps::prepare (size_t maxWorkingSamples, size_t maxChannels)
{
    numChannels = maxChannels;
    trimmedChannels.assign (numChannels, nullptr);
    // Zeroing the capacity makes grow reallocate, so trimmedSamples takes the new channel count
    // even when the block size is unchanged.
    capacity = 0;
    grow (maxWorkingSamples);
    reset();
}

void AutomationRamps::grow (size_t numSamples)
{
    if (numSamples <= capacity)
        return;

    capacity = numSamples;
    mixValues.assign (capacity, 0.0f);
    outputValues.assign (capacity, 0.0f);
    trimValues.assign (capacity, 0.0f);
    // Each channel gets its own capacity-long run, and the channel pointers are rebuilt after
    // every reallocation.
    trimmedSamples.assign (capacity * numChannels, 0.0f);

    for (size_t c = 0; c < numChannels; ++c)
        trimmedChannels[c] = trimmedSamples.data() + c * capacity;
}

BlockSettings AutomationRamps::advance (const BlockSettings& settings, size_t numSamples, int rampLength) noexcept
{
    // The first block after reset starts the ramps at their targets instead of ramping from stale
    // values.
    if (! primed)
    {
        mix.reset (settings.mix);
        output.reset (settings.outLin);
        trim.reset (settings.trimLin);
        primed = true;
    }

    mix.setTarget (settings.mix, rampLength);
    output.setTarget (settings.outLin, rampLength);
    trim.setTarget (settings.trimLin, rampLength);

    // Mix and output share one flag, so both buffers are filled while either one moves.
    gainsActive = ! (mix.isSettled() && output.isSettled());
    trimActive = ! trim.isSettled();

    if (! gainsActive && ! trimActive)
        return settings;

    grow (numSamples);
    auto running = settings;

    if (gainsActive)
    {
        mix.fill (mixValues.data(), numSamples);
        output.fill (outputValues.data(), numSamples);
        // At 1, the stages produce bare curve gains, which applyWetAndOutput blends per sample.
        running.mix = 1.0f;
        running.outLin = 1.0f;
    }

    if (trimActive)
    {
        trim.fill (trimValues.data(), numSamples);
        running.trimLin = 1.0f;
    }

    return running;
}

void AutomationRamps::applyWetAndOutput (float* factors, size_t numSamples, bool withOutputGain) const noexcept
{
    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto wet = mixValues[i];
        // Example: wet 0.5, factor 0.2 and output 2 give (0.1 + 0.5) × 2 = 1.2.
        factors[i] = (wet * factors[i] + (1.0f - wet)) * (withOutputGain ? outputValues[i] : 1.0f);
    }
}

LevelDetector::Source AutomationRamps::trimmed (const LevelDetector::Source& source, size_t numSamples) noexcept
{
    auto result = source;
    // Source channels beyond the prepared count are dropped.
    result.numChannels = std::min (source.numChannels, static_cast<int> (numChannels));

    for (size_t c = 0; c < static_cast<size_t> (result.numChannels); ++c)
    {
        juce::FloatVectorOperations::multiply (trimmedSamples.data() + c * capacity, source.channels[c], trimValues.data(),
                                               static_cast<int> (numSamples));
    }

    result.channels = trimmedChannels.data();
    return result;
}
