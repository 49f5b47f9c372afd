#include "ProcessorHarness.h"

#include "state/ParameterIds.h"
#include "state/StateCodec.h"
#include "state/StateFormat.h"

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

    // The lookahead is whole host samples at every oversampling factor, so that what is left after
    // a host compensates the latency is the oversamplers' fraction alone: 1.37 ms is 65.76 samples
    // at 48 kHz, and 4x would otherwise make it 65.75, 2x and 8x 65.5 and 65.75.
    const Case cases[] { { 0, 5.0f, 240 }, { 0, 0.0f, 0 }, { 0, 20.0f, 960 }, { 1, 5.0f, -1 }, { 1, 1.37f, -1 },
                         { 2, 1.37f, -1 }, { 2, 1.0f / 192.0f, 4 }, { 3, 1.37f, -1 }, { 3, 20.0f, -1 } };

    for (const auto& c : cases)
    {
        ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
        h.set (id::oversampling, static_cast<float> (c.mode));
        h.set (id::lookahead, c.lookaheadMs);
        h.prepare (rate, blockSize);

        const auto delay = measuredImpulseDelay (h, blockSize, 24);
        const auto withoutLookahead = h->getEngine().exactLatencyFor (c.mode);
        const auto hostSamples = std::round (c.lookaheadMs * 0.001 * rate);
        EXPECT_NEAR (delay, withoutLookahead + hostSamples, 0.05) << "mode " << c.mode << ", " << c.lookaheadMs << " ms";
        EXPECT_EQ (h->getLatencySamples(), c.expected >= 0 ? c.expected : std::lround (delay))
            << "mode " << c.mode << ", " << c.lookaheadMs << " ms, measured " << delay;

        // Compensated, the lookahead leaves no more misalignment than the oversamplers alone.
        const auto oversamplersAlone = std::abs (withoutLookahead - std::round (withoutLookahead));
        EXPECT_LE (std::abs (delay - h->getLatencySamples()), oversamplersAlone + 0.05)
            << "mode " << c.mode << ", " << c.lookaheadMs << " ms";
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

namespace
{
/** One case of the transient table: the settings and where the render runs. */
struct TransientCase
{
    double sampleRate;
    int mode;
    float lookaheadMs;
    float attackMs;
};

/**
    Drum-like hits at full scale through a limiting curve (everything above -12 dB held at -12
    dB): a falling tone that starts at its crest, so each hit is a step from near silence to its
    peak, decaying over 40 ms; hits of several sizes, every 125 ms. Returns the output peak in dB.
*/
float limitedHitPeakDb (const TransientCase& c)
{
    constexpr float ceilingDb = -12.0f;
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    h->updateCurveStereo ({ { -180.0f, -180.0f }, { ceilingDb, ceilingDb }, { 0.0f, ceilingDb } }, { 1, 1 });
    h.set (id::attack, c.attackMs);
    h.set (id::release, 80.0f);
    h.set (id::mix, 100.0f);
    h.set (id::rmsBlend, 0.0f);
    h.set (id::oversampling, static_cast<float> (c.mode));
    h.set (id::lookahead, c.lookaheadMs);
    const auto block = static_cast<int> (c.sampleRate / 100.0); // 10 ms
    h.prepare (c.sampleRate, block);

    const auto hits = [rate = c.sampleRate] (int, int64_t i)
    {
        constexpr double period = 0.125;
        constexpr std::array<double, 4> sizes { 1.0, 0.6, 0.9, 0.35 };
        const auto t = static_cast<double> (i) / rate;
        const auto hit = static_cast<int> (t / period);
        const auto age = t - period * hit - 0.05;
        if (age < 0.0)
            return 0.0f;
        const auto phase = 2.0 * juce::MathConstants<double>::pi * (60.0 * age + 120.0 * 0.03 * (1.0 - std::exp (-age / 0.03)));
        return static_cast<float> (sizes[static_cast<size_t> (hit) % sizes.size()] * std::exp (-age / 0.04) * std::cos (phase));
    };

    auto peak = 0.0f;
    for (int b = 0; b < 60; ++b)
        peak = std::max (peak, h.block (hits, block).getMagnitude (0, block));

    return juce::Decibels::gainToDecibels (peak) - ceilingDb;
}
} // namespace

TEST (Lookahead, HoldsTheCeilingOnTransientsAtEveryRateFactorAndAttack)
{
    // The followers see the highest level of the lookahead window, and the attack completes within
    // it: a limiting curve passes no hit more than 0.1 dB over its ceiling. Without the hold the
    // gain had recovered before the delayed peak came out.
    std::vector<TransientCase> cases;
    for (const auto& [lookaheadMs, attackMs] : { std::pair { 1.0f, 0.0f }, { 1.0f, 0.3f }, { 2.0f, 0.5f }, { 5.0f, 1.0f },
                                                 { 5.0f, 5.0f }, { 15.0f, 5.0f }, { 20.0f, 1.0f } })
        cases.push_back ({ 48000.0, 0, lookaheadMs, attackMs });

    for (const auto sampleRate : { 22050.0, 44100.0, 96000.0, 192000.0, 384000.0 })
        for (const auto mode : { 0, 1, 2, 3 })
            cases.push_back ({ sampleRate, mode, 2.0f, 0.5f });

    for (const auto& c : cases)
        EXPECT_LE (limitedHitPeakDb (c), 0.1f) << c.sampleRate << " Hz, mode " << c.mode << ", lookahead " << c.lookaheadMs
                                               << " ms, attack " << c.attackMs << " ms";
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
    state.removeProperty (StateFormat::versionProperty, nullptr);

    juce::MemoryBlock old;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), old);
    h->setStateInformation (old.getData(), static_cast<int> (old.getSize()));

    EXPECT_EQ (h->getParameters().getRawParameterValue (id::lookahead)->load(), 0.0f);
    EXPECT_TRUE (h->isLatencyReportPending());
}
