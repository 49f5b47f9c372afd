#pragma once

#include "curve/MonotoneSpline.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

/**
    Runs a processor the way a host does: a layout, parameter values by ID, preparation and
    blocks of audio. Signals are given per channel as functions of the sample index.
*/
class ProcessorHarness
{
public:
    using Signal = std::function<float (int channel, int64_t index)>;

    ProcessorHarness (Edition edition, const juce::AudioChannelSet& mainSet, int sidechainChannels = 0)
        : processor (std::make_unique<TalvoraAudioProcessor> (edition))
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (mainSet);
        if (edition == Edition::Stereo)
            layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (sidechainChannels));
        layout.outputBuses.add (mainSet);
        const auto accepted = processor->setBusesLayout (layout);
        EXPECT_TRUE (accepted);
    }

    TalvoraAudioProcessor& operator*() { return *processor; }
    TalvoraAudioProcessor* operator->() { return processor.get(); }

    void set (const char* id, float value)
    {
        auto* parameter = processor->getParameters().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void prepare (double sampleRate, int blockSize)
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        position = 0;
    }

    int numChannels() const { return std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()); }

    /** Fills a buffer from the signal, continuing where the last block ended. */
    void fill (juce::AudioBuffer<float>& buffer, const Signal& signal) const
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, signal (c, position + i));
    }

    /** Processes one block of the signal and returns it. */
    juce::AudioBuffer<float> block (const Signal& signal, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels(), numSamples);
        fill (buffer, signal);
        process (buffer);
        return buffer;
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        position += buffer.getNumSamples();
    }

    /** Processes at least `seconds` of the signal in whole blocks and returns the last block. */
    juce::AudioBuffer<float> run (const Signal& signal, double seconds, int blockSize)
    {
        const auto total = static_cast<int64_t> (seconds * processor->getSampleRate());
        juce::AudioBuffer<float> last;

        for (int64_t done = 0; done < total; done += blockSize)
            last = block (signal, blockSize);

        return last;
    }

    static Signal constant (std::vector<float> perChannel)
    {
        return [perChannel] (int channel, int64_t)
        { return static_cast<size_t> (channel) < perChannel.size() ? perChannel[static_cast<size_t> (channel)] : 0.0f; };
    }

private:
    std::unique_ptr<TalvoraAudioProcessor> processor;
    int64_t position = 0;
};

/** The knee curve of the worked examples: unity up to -20 dB, then half the slope. */
inline const CurvePoints& kneeCurve()
{
    static const CurvePoints points { { -180.0f, -180.0f }, { -20.0f, -20.0f }, { 0.0f, -10.0f } };
    return points;
}

/** The knee curve's gain change in dB at a steady detector level, with spline segments as the
    examples set them: about -6.85 dB for a half-scale signal (-6.02 dB). */
inline float kneeGainDb (float levelDb)
{
    MonotoneSpline spline;
    spline.setControlPoints (kneeCurve(), { 0, 0 });
    return spline.evaluate (levelDb) - levelDb;
}

/** The linear gain the knee curve gives a steady signal of this peak: about 0.4545 at half scale. */
inline float kneeGainFor (float peak)
{
    return juce::Decibels::decibelsToGain (kneeGainDb (juce::Decibels::gainToDecibels (peak)));
}

/**
    The delay of an impulse through the processor: the centre of its response, which is the delay
    of the low frequencies that carry most of a mix. `blocks` must span the delay and its ringing.
*/
inline double measuredImpulseDelay (ProcessorHarness& h, int blockSize, int blocks)
{
    const auto impulse = [] (int, int64_t i) { return i == 0 ? 0.5f : 0.0f; };
    auto moment = 0.0;
    auto sum = 0.0;
    int64_t index = 0;

    for (int b = 0; b < blocks; ++b)
    {
        const auto out = h.block (impulse, blockSize);

        for (int i = 0; i < blockSize; ++i, ++index)
        {
            moment += static_cast<double> (index) * out.getSample (0, i);
            sum += out.getSample (0, i);
        }
    }

    return moment / sum;
}
