#pragma once

#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdlib>

/** What the fuzz targets check after feeding the processor: what a host sees must stay sound. */
namespace ProcessorChecks
{
inline constexpr double sampleRate = 48000.0;
inline constexpr int blockSize = 256;

/** Created once and never destroyed: libFuzzer leaves through exit(), where the order of
    static destructors would tear JUCE down under the processor. */
inline TalvoraAudioProcessor& preparedProcessor()
{
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto& processor = []() -> TalvoraAudioProcessor&
    {
        auto& p = *new TalvoraAudioProcessor();
        p.setRateAndBufferSizeDetails (sampleRate, blockSize);
        p.prepareToPlay (sampleRate, blockSize);
        return p;
    }();
    juce::ignoreUnused (initialiser);
    return processor;
}

inline void requireFinite (float value)
{
    if (! std::isfinite (value))
        std::abort();
}

/** Every normalised parameter value finite and in 0..1. */
inline void checkParameters (TalvoraAudioProcessor& processor)
{
    for (auto* parameter : processor.juce::AudioProcessor::getParameters())
    {
        const auto value = parameter->getValue();
        if (! (value >= 0.0f && value <= 1.0f))
            std::abort();
    }
}

inline void checkCurves (const TalvoraAudioProcessor& processor)
{
    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
    {
        const auto curve = processor.getCurveSnapshot (mode);
        for (float x = -200.0f; x <= 20.0f; x += 0.25f)
            requireFinite (curve->evaluate (x));
    }
}

/** One block of a loud sine through the restored settings must come out finite. */
inline void checkAudio (TalvoraAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), blockSize);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, 0.9f * std::sin (0.05f * static_cast<float> (i + 7 * c)));

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < blockSize; ++i)
            requireFinite (buffer.getSample (c, i));
}

inline void checkAll (TalvoraAudioProcessor& processor)
{
    checkParameters (processor);
    checkCurves (processor);
    checkAudio (processor);
}
} // namespace ProcessorChecks
