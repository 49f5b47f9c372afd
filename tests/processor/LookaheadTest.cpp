#include "ProcessorHarness.h"

#include "state/ParameterIds.h"
#include "state/StateCodec.h"

namespace id = ParameterIds;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

/** Largest step between neighbouring samples of a channel over a run of blocks. */
struct StepWatch
{
    float last = 0.0f;
    float largest = 0.0f;
    bool started = false;

    void add (const juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = buffer.getSample (0, i);
            if (started)
                largest = std::max (largest, std::abs (x - last));
            last = x;
            started = true;
        }
    }
};
} // namespace

TEST (Lookahead, ReportedLatencyIsLookaheadPlusOversamplingRoundedOnceAndMatchesTheDelay)
{
    struct Case
    {
        int mode;
        float lookaheadMs;
        int expected; // -1: whatever the measured delay rounds to
    };

    // 1/192 ms is one working sample at 4x (0.25 host samples): with the 4x latency of about 4.43 the sum
    // rounds to 5, where rounding each part first would say 4.
    const Case cases[] { { 0, 5.0f, 240 }, { 0, 0.0f, 0 }, { 0, 20.0f, 960 }, { 1, 5.0f, -1 },
                         { 2, 1.0f / 192.0f, 5 }, { 3, 5.0f, -1 }, { 3, 20.0f, -1 } };

    for (const auto& c : cases)
    {
        ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
        h.set (id::oversampling, static_cast<float> (c.mode));
        h.set (id::lookahead, c.lookaheadMs);
        h.prepare (rate, blockSize);

        const auto delay = measuredImpulseDelay (h, blockSize, 24);
        const auto withoutLookahead = h->getEngine().exactLatencyFor (c.mode);
        EXPECT_NEAR (delay, withoutLookahead + c.lookaheadMs * 0.001 * rate, 0.2) << "mode " << c.mode;
        EXPECT_EQ (h->getLatencySamples(), c.expected >= 0 ? c.expected : std::lround (delay))
            << "mode " << c.mode << ", " << c.lookaheadMs << " ms, measured " << delay;
    }
}

TEST (Lookahead, CatchesTheStartOfAStepThatWouldOtherwisePassTheCeiling)
{
    // Everything above -12 dB held at -12 dB, 5 ms attack; a 1 kHz tone steps from -60 to 0 dBFS.
    const auto peakAfterStep = [] (float lookaheadMs)
    {
        ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
        h->updateCurveStereo ({ { -180.0f, -180.0f }, { -12.0f, -12.0f }, { 0.0f, -12.0f } }, { 0, 0 });
        h.set (id::attack, 5.0f);
        h.set (id::mix, 100.0f);
        h.set (id::lookahead, lookaheadMs);
        h.prepare (rate, blockSize);

        constexpr int64_t stepAt = 24000;
        const auto signal = [] (int, int64_t i)
        {
            const auto level = i < stepAt ? 0.001f : 1.0f;
            return level * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * static_cast<double> (i) / rate));
        };

        // Aligned by the reported latency: only what follows the step counts.
        const auto latency = h->getLatencySamples();
        auto peak = 0.0f;
        for (int64_t start = 0; start < 2 * stepAt; start += blockSize)
        {
            const auto out = h.block (signal, blockSize);
            for (int i = 0; i < blockSize; ++i)
                if (start + i - latency >= stepAt)
                    peak = std::max (peak, std::abs (out.getSample (0, i)));
        }
        return juce::Decibels::gainToDecibels (peak);
    };

    const auto without = peakAfterStep (0.0f);
    const auto with = peakAfterStep (5.0f);
    EXPECT_LE (with, without - 3.0f) << "without " << without << " dB, with " << with << " dB";
}

TEST (Lookahead, ChangingItWhilePlayingFadesWithoutClicksAndReportsTheNewLatency)
{
    for (const auto mode : { 0, 2 })
    {
        ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
        h.set (id::oversampling, static_cast<float> (mode));
        h.prepare (rate, blockSize);

        // A 440 Hz tone: its own largest step between samples is 0.8 * 2 pi * 440 / 48000, about 0.046.
        const auto tone = [] (int, int64_t i)
        { return 0.8f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * static_cast<double> (i) / rate)); };
        StepWatch steps;
        const auto play = [&] (double seconds)
        {
            for (int b = 0; b < static_cast<int> (seconds * rate / blockSize); ++b)
                steps.add (h.block (tone, blockSize));
        };

        play (0.2);
        for (const auto ms : { 5.0f, 12.5f, 0.0f, 20.0f, 3.0f })
        {
            h.set (id::lookahead, ms);
            play (0.15);
            EXPECT_EQ (h->getLatencySamples(), h->getEngine().latencyFor (mode, ms)) << ms << " ms";
        }

        EXPECT_LT (steps.largest, 0.06f) << "mode " << mode;
    }
}

TEST (Lookahead, AStateFromBeforeItExistedLoadsItAtZero)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    h.set (id::lookahead, 10.0f);

    juce::MemoryBlock block;
    h->getStateInformation (block);
    auto state = juce::ValueTree::fromXml (*StateCodec::decodeStateBlock (block.getData(), static_cast<int> (block.getSize())));
    for (auto* removed : { id::lookahead, id::listen })
        state.removeChild (state.getChildWithProperty ("id", removed), nullptr);

    juce::MemoryBlock old;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), old);
    h->setStateInformation (old.getData(), static_cast<int> (old.getSize()));

    EXPECT_EQ (h->getParameters().getRawParameterValue (id::lookahead)->load(), 0.0f);
    EXPECT_TRUE (h->isLatencyReportPending());
}
