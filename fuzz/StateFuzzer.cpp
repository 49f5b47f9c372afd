#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

TalvoraAudioProcessor& preparedProcessor()
{
    // Created once and never destroyed: libFuzzer leaves through exit(), where the order of
    // static destructors would tear JUCE down under the processor.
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

void requireFinite (float value)
{
    if (! std::isfinite (value))
        std::abort();
}

// What a host reads after a restore: every normalised parameter value finite and in 0..1.
void checkParameters (TalvoraAudioProcessor& processor)
{
    for (auto* parameter : processor.juce::AudioProcessor::getParameters())
    {
        const auto value = parameter->getValue();
        if (! (value >= 0.0f && value <= 1.0f))
            std::abort();
    }
}

void checkCurves (const TalvoraAudioProcessor& processor)
{
    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
    {
        const auto curve = processor.getCurveSnapshot (mode);
        for (float x = -200.0f; x <= 20.0f; x += 0.25f)
            requireFinite (curve->evaluate (x));
    }
}

// One block of a loud sine through the restored settings must come out finite.
void checkAudio (TalvoraAudioProcessor& processor)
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
} // namespace

// Feeds arbitrary bytes to the saved-state reader, as a corrupt or hostile project file would,
// and checks what a host sees afterwards: parameter values, curves and audio.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = preparedProcessor();
    processor.setStateInformation (data, static_cast<int> (size));

    checkParameters (processor);
    checkCurves (processor);
    checkAudio (processor);
    return 0;
}
