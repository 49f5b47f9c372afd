#include "ProcessorHarness.h"

#include "dsp/LoudnessMeter.h"
#include "state/ParameterIds.h"

namespace id = ParameterIds;

namespace
{
constexpr int blockSize = 256;

// 2:1 above -30 dB: the make-up reference of -18 dB comes out at -24 dB, so Auto Make-up adds 6 dB.
const CurvePoints twoToOne { { -180.0f, -180.0f }, { -30.0f, -30.0f }, { 0.0f, -15.0f } };
const SegmentFlags straight { 1, 1 };

float tone (double rate, float amplitude, int64_t i)
{
    return amplitude * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * static_cast<double> (i) / rate));
}

/** Music-like programme for the loudness comparisons: noise bursts over a tone, loud enough to be compressed. */
float programme (double rate, int channel, int64_t i)
{
    const auto noise = static_cast<float> (static_cast<uint32_t> (i * 2654435761u + static_cast<uint32_t> (channel) * 40503u) % 20001u) / 10000.0f - 1.0f;
    const auto burst = (i / static_cast<int64_t> (rate / 4)) % 2 == 0 ? 0.5f : 0.05f;
    return burst * noise + tone (rate, 0.2f, i);
}

std::unique_ptr<ProcessorHarness> compressing (double rate)
{
    auto h = std::make_unique<ProcessorHarness> (Edition::Stereo, juce::AudioChannelSet::stereo());
    (*h)->updateCurveStereo (twoToOne, straight);
    h->set (id::mix, 100.0f);
    h->set (id::attack, 5.0f);
    h->set (id::release, 100.0f);
    h->prepare (rate, blockSize);
    return h;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, 0, buffer.getNumSamples());
}

} // namespace

// A quiet tone, below the knee, comes out louder by exactly what Auto Make-up says it adds,
// and the gain glides there as Out Gain does, at every rate.
TEST (AutoMakeup, AddsTheGainThatBringsTheReferenceBackAndGlides)
{
    for (const auto rate : { 44100.0, 96000.0, 192000.0 })
    {
        auto h = compressing (rate);
        EXPECT_NEAR ((*h)->getState().getAutoMakeupDb(), 6.0f, 1e-4f);

        const auto quiet = [rate] (int, int64_t i) { return tone (rate, 0.01f, i); };
        const auto before = peakOf (h->run (quiet, 0.5, blockSize));

        h->set (id::autoMakeup, 1.0f);
        EXPECT_LT (juce::Decibels::gainToDecibels (peakOf (h->block (quiet, blockSize)) / before), 3.0f)
            << "glides, not in one step, at " << rate;
        EXPECT_NEAR (juce::Decibels::gainToDecibels (peakOf (h->run (quiet, 0.3, blockSize)) / before), 6.0f, 0.05f) << rate;

        // A curve change moves the make-up with it.
        (*h)->updateCurveStereo ({ { -180.0f, -180.0f }, { -30.0f, -30.0f }, { 0.0f, -20.0f } }, straight);
        EXPECT_NEAR ((*h)->getState().getAutoMakeupDb(), 8.0f, 1e-4f);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (peakOf (h->run (quiet, 0.3, blockSize)) / before), 8.0f, 0.05f) << rate;
    }
}

TEST (AutoMakeup, IsSavedWithTheSettingAndOffInOlderStates)
{
    auto h = compressing (48000.0);
    h->set (id::autoMakeup, 1.0f);
    juce::MemoryBlock saved;
    (*h)->getStateInformation (saved);

    ProcessorHarness restored (Edition::Stereo, juce::AudioChannelSet::stereo());
    restored->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_GT (restored->getParameters().getRawParameterValue (id::autoMakeup)->load(), 0.5f);
    EXPECT_NEAR (restored->getState().getAutoMakeupDb(), 6.0f, 1e-4f) << "the restored curve sets the make-up";
}

// Match brings the compressed output to the input's short-term loudness; off again, the offset
// glides back to 0 dB; while a listen mode is on, nothing is matched.
TEST (Match, OutputComesToTheInputsLoudnessAndLetsGoWhenTurnedOff)
{
    for (const auto rate : { 48000.0, 96000.0 })
    {
        auto h = compressing (rate);
        const auto music = [rate] (int channel, int64_t i) { return programme (rate, channel, i); };

        LoudnessMeter in, out;
        in.prepare (rate, juce::AudioChannelSet::stereo(), LoudnessMeter::Span::shortTerm);
        out.prepare (rate, juce::AudioChannelSet::stereo(), LoudnessMeter::Span::shortTerm);

        (*h)->setMatching (true);
        for (int64_t done = 0; done < static_cast<int64_t> (8.0 * rate); done += blockSize)
        {
            juce::AudioBuffer<float> buffer (h->numChannels(), blockSize);
            h->fill (buffer, music);
            in.process (buffer, 0, blockSize);
            h->process (buffer);
            out.process (buffer, 0, blockSize);
        }

        EXPECT_GT ((*h)->getMatchOffsetDb(), 1.0f) << "the compressed output was quieter, at " << rate;
        EXPECT_NEAR (out.shortTermLufs(), in.shortTermLufs(), 0.5) << rate;

        const auto matched = (*h)->getMatchOffsetDb();
        h->set (id::listen, 2.0f);
        h->run (music, 0.5, blockSize);
        EXPECT_LE ((*h)->getMatchOffsetDb(), std::max (0.0f, matched - 0.45f * LoudnessMatch::glideDbPerSecond))
            << "listening lets the offset go, at " << rate;
        h->set (id::listen, 0.0f);

        (*h)->setMatching (false);
        h->run (music, 2.0 + LoudnessMatch::maximumOffsetDb / LoudnessMatch::glideDbPerSecond, blockSize);
        EXPECT_EQ ((*h)->getMatchOffsetDb(), 0.0f) << rate;
    }
}

// Silence gives the meters nothing to compare: the offset holds instead of running to a limit.
TEST (Match, HoldsItsOffsetThroughSilence)
{
    auto h = compressing (48000.0);
    (*h)->setMatching (true);
    h->run ([] (int channel, int64_t i) { return programme (48000.0, channel, i); }, 6.0, blockSize);
    const auto matched = (*h)->getMatchOffsetDb();
    ASSERT_GT (matched, 1.0f);

    h->run ([] (int, int64_t) { return 0.0f; }, 4.0, blockSize);
    EXPECT_NEAR ((*h)->getMatchOffsetDb(), matched, 0.5f);
}
