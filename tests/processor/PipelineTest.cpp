/*
 * Checks the processor's signal path end to end against numbers worked out from the transfer
 * curve. A constant input must settle to the curve's gain across rates, block sizes, oversampling
 * modes and mixes, and the analysis feed must report the same level and gain. Further tests cover
 * which channels of surround, discrete and ambisonic buses take gain, smooth segments matching the
 * editor's spline, internal and external sidechains, asymmetric half-wave detection and DC
 * removal, mid/side curves, and latency when the oversampling mode changes or a block is longer
 * than prepared. Most tests let the followers settle and then read the end of the returned block.
 */
#include "ProcessorHarness.h"

#include "state/ParameterIds.h"

namespace id = ParameterIds;

namespace
{
/** Settings of the worked knee example, apart from the mix. */
void setKneeExample (ProcessorHarness& h, float mixPercent)
{
    // Link, RMS blend, sidechain trim and output gain at zero leave the curve's gain and the mix
    // as the only influences on a settled output.
    h->updateCurveStereo (kneeCurve(), { 0, 0 });
    h.set (id::chLink, 0.0f);
    h.set (id::rmsBlend, 0.0f);
    h.set (id::lowCut, 9.0f);
    h.set (id::scTrim, 0.0f);
    h.set (id::outGain, 0.0f);
    h.set (id::mix, mixPercent);
}

// Largest distance of any sample on one channel from a constant, so a whole block is checked as
// settled, not just its last sample.
float maxDeviation (const juce::AudioBuffer<float>& buffer, int channel, float expected)
{
    auto worst = 0.0f;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        worst = std::max (worst, std::abs (buffer.getSample (channel, i) - expected));
    return worst;
}

struct KneeCase
{
    double sampleRate;
    int blockSize;
    int oversampling;
    float mixPercent;
};

class KneeExample : public ::testing::TestWithParam<KneeCase>
{
};
} // namespace

TEST_P (KneeExample, ConstantHalfScaleSettlesOnTheCurve)
{
    const auto& c = GetParam();
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    setKneeExample (h, c.mixPercent);
    h.set (id::oversampling, static_cast<float> (c.oversampling));
    h.prepare (c.sampleRate, c.blockSize);

    const auto out = h.run (ProcessorHarness::constant ({ 0.5f, 0.5f }), 1.5, c.blockSize);

    // The wet signal is the input times the curve's gain at its level; the mix blends in the dry.
    const auto wet = c.mixPercent / 100.0f;
    // At 80 % mix, for instance, the output is 0.5 * (0.8 * g + 0.2), with g the knee gain at 0.5.
    const auto expectedOutput = 0.5f * (wet * kneeGainFor (0.5f) + (1.0f - wet));

    for (int channel = 0; channel < 2; ++channel)
        EXPECT_LT (maxDeviation (out, channel, expectedOutput), 5.0e-4f) << "channel " << channel;

    const auto& feed = h->getAnalysisFeed();
    // Half scale is about -6.02 dB. Both lanes of the feed must report that level and the curve's
    // gain at it.
    const auto levelDb = juce::Decibels::gainToDecibels (0.5f);
    for (auto slot : { FeedSlot::L, FeedSlot::R })
    {
        EXPECT_NEAR (juce::Decibels::gainToDecibels (feed.envLevel (slot)), levelDb, 0.01f);
        EXPECT_NEAR (feed.gainDb (slot), kneeGainDb (levelDb), 0.01f);
    }
}

// Block sizes from 1 and 7 up to 4096, every oversampling mode, and mixes of 80 and 100 percent
// must all settle to the same curve value.
INSTANTIATE_TEST_SUITE_P (RatesBlocksAndModes, KneeExample,
                          ::testing::Values (KneeCase { 44100.0, 512, 0, 100.0f },
                                             KneeCase { 48000.0, 1, 0, 100.0f },
                                             KneeCase { 48000.0, 31, 1, 100.0f },
                                             KneeCase { 48000.0, 480, 2, 80.0f },
                                             KneeCase { 96000.0, 4096, 3, 100.0f },
                                             KneeCase { 96000.0, 7, 3, 80.0f },
                                             KneeCase { 44100.0, 1000, 1, 80.0f },
                                             KneeCase { 192000.0, 256, 0, 80.0f }));

TEST (Pipeline, DefaultCurvesOnlyApplyTheOutputGainAndLeaveOtherChannelsAlone)
{
    // Five discrete-typed channels of a 5.1 layout, and one extra that no pair claims.
    auto layout = juce::AudioChannelSet::create5point1();
    // Seven channels in all: the six of 5.1 plus topMiddle, which is expected to pass unchanged.
    layout.addChannel (juce::AudioChannelSet::topMiddle);
    ProcessorHarness h (Edition::MultiChannel, layout);
    // With default curves the only gain is expected to be -6 dB, about 0.501 in amplitude. It is
    // set before prepare and checked from the first block.
    h.set (id::outGain, -6.0f);
    h.prepare (48000.0, 256);

    const auto signal = [] (int channel, int64_t i) { return 0.3f * std::sin (0.01f * static_cast<float> (i) + static_cast<float> (channel)); };
    juce::AudioBuffer<float> input (layout.size(), 256);

    for (int blockIndex = 0; blockIndex < 20; ++blockIndex)
    {
        h.fill (input, signal);
        auto output = input;
        h.process (output);

        for (int channel = 0; channel < layout.size(); ++channel)
        {
            // Only topMiddle stays untouched. Every other channel must take exactly the output
            // gain, within 1e-5.
            const auto untouched = layout.getTypeOfChannel (channel) == juce::AudioChannelSet::topMiddle;
            const auto gain = untouched ? 1.0f : juce::Decibels::decibelsToGain (-6.0f);

            for (int i = 0; i < 256; ++i)
                ASSERT_NEAR (output.getSample (channel, i), gain * input.getSample (channel, i), 1.0e-5f)
                    << "channel " << channel << " sample " << i;
        }
    }
}

// Discrete channels (every bus above 16 channels, and what some hosts hand out at any count) take
// the gains, pairs by order and an odd last channel as a centre; the meter shows the gain change only
// where one is applied.
TEST (Pipeline, EveryChannelOfADiscreteBusTakesTheGainItReports)
{
    using Set = juce::AudioChannelSet;
    // Discrete buses of 3, 17 and 32 channels must take gain, while a first-order ambisonic bus
    // must stay at exactly 0 dB.
    for (const auto& [layout, takesGain] : { std::pair { Set::discreteChannels (3), true },
                                             std::pair { Set::discreteChannels (17), true },
                                             std::pair { Set::discreteChannels (32), true },
                                             std::pair { Set::ambisonic (1), false } })
    {
        ProcessorHarness h (Edition::MultiChannel, layout);
        setKneeExample (h, 100.0f);
        h.set (id::chLink, 100.0f); // the link feeds the detector from every channel, paired or not
        h.prepare (48000.0, 256);
        const auto out = h.run (ProcessorHarness::constant (std::vector<float> (static_cast<size_t> (layout.size()), 0.5f)), 1.5, 256);

        // Gain each channel received, read from the last sample of the returned block relative to
        // the 0.5 input.
        const auto gainDb = [&out] (int channel) { return juce::Decibels::gainToDecibels (out.getSample (channel, 255) / 0.5f); };
        const auto where = layout.getDescription().toStdString();
        if (takesGain)
            EXPECT_LT (gainDb (0), -1.0f) << where;
        else
            EXPECT_EQ (gainDb (0), 0.0f) << where;

        // Every channel, including an odd last one, must match channel 0 within 0.01 dB, whether
        // or not gain is applied.
        for (int channel = 1; channel < layout.size(); ++channel)
            EXPECT_NEAR (gainDb (channel), gainDb (0), 0.01f) << where << ", channel " << channel;

        // The meter's left slot must agree with channel 0, so on the ambisonic bus it must show 0
        // dB.
        EXPECT_NEAR (h->getAnalysisFeed().gainDb (FeedSlot::L), gainDb (0), 0.05f) << where;
    }
}

// Smooth segments bend between their points; below a knee that is a boost, applied just as the
// editor draws it (the spline's own values).
TEST (Pipeline, SmoothKneeBoostsBelowItAsTheEditorDrawsIt)
{
    // Knee at -30 dB with 2:1 above it. Below the knee the smooth segment bends up, so levels
    // under it are boosted.
    const CurvePoints knee { { -84.0f, -84.0f }, { -30.0f, -30.0f }, { 0.0f, -15.0f } };
    // Built from the same points and flags as the processor's curve, so its evaluate gives the
    // reference output level.
    MonotoneSpline drawn;
    drawn.setControlPoints (knee, { 0, 0 });

    for (const auto levelDb : { -60.0f, -48.0f, -40.0f })
    {
        ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
        h->updateCurveStereo (knee, { 0, 0 });
        h.set (id::mix, 100.0f);
        h.prepare (48000.0, 256);
        const auto level = juce::Decibels::decibelsToGain (levelDb);
        const auto out = h.run (ProcessorHarness::constant ({ level, level }), 1.5, 256);

        const auto appliedDb = juce::Decibels::gainToDecibels (out.getSample (0, 255) / level);
        // At -48 dB in, the spline's output is about -45.17 dB, which is the 2.83 dB boost checked
        // below.
        EXPECT_NEAR (appliedDb, drawn.evaluate (levelDb) - levelDb, 0.01f) << levelDb << " dB";
        if (levelDb == -48.0f)
        {
            EXPECT_NEAR (appliedDb, 2.83f, 0.01f);
        }
    }
}

TEST (Pipeline, ExternalSourceWithoutSidechainPassesAudioAndZeroesLevels)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    h->updateCurveStereo (kneeCurve(), { 0, 0 });
    h.prepare (48000.0, 128);

    const auto signal = [] (int channel, int64_t i) { return 0.6f * std::sin (0.02f * static_cast<float> (i + channel)); };
    // The internal detector runs first, so the feed holds a nonzero level and real gain reduction
    // to compare against.
    h.run (signal, 0.2, 128);

    const auto& feed = h->getAnalysisFeed();
    const auto gainBefore = feed.gainDb (FeedSlot::L);
    ASSERT_GT (feed.envLevel (FeedSlot::L), 0.0f);
    ASSERT_LT (gainBefore, -0.5f);

    // Switches to the external source on a harness built without sidechain channels.
    h.set (id::scSource, 1.0f);
    juce::AudioBuffer<float> input (2, 128);
    h.fill (input, signal);
    auto output = input;
    h.process (output);

    // The output must equal the input bit for bit, so no gain at all is applied to this block.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (output.getSample (channel, i), input.getSample (channel, i));

    // Every level slot reads zero, while the left gain keeps its value from before the switch
    // instead of resetting.
    for (int slot = 0; slot < AnalysisFeed::numSlots; ++slot)
        EXPECT_EQ (feed.envLevel (static_cast<FeedSlot> (slot)), 0.0f);

    EXPECT_EQ (feed.gainDb (FeedSlot::L), gainBefore);
}

TEST (Pipeline, ExternalSidechainDrivesBothLanesWhenMono)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo(), 1);
    h->updateCurveStereo (kneeCurve(), { 0, 0 });
    h.set (id::scSource, 1.0f);
    h.set (id::rmsBlend, 0.0f);
    h.set (id::mix, 100.0f);
    h.prepare (48000.0, 256);

    // Quiet main signal, loud sidechain: the sidechain level decides the gain.
    const auto out = h.run (ProcessorHarness::constant ({ 0.01f, 0.02f, 0.5f }), 1.5, 256);

    // Each main channel is scaled by the gain for the 0.5 sidechain level, not for its own 0.01 or
    // 0.02, and both lanes report the same gain.
    EXPECT_NEAR (out.getSample (0, 255), 0.01f * kneeGainFor (0.5f), 1.0e-4f);
    EXPECT_NEAR (out.getSample (1, 255), 0.02f * kneeGainFor (0.5f), 1.0e-4f);
    EXPECT_FLOAT_EQ (h->getAnalysisFeed().gainDb (FeedSlot::L), h->getAnalysisFeed().gainDb (FeedSlot::R));
}

TEST (Pipeline, AsymmetricModeRemovesDcAndSymmetricKeepsIt)
{
    for (const auto asym : { false, true })
    {
        ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
        h.set (id::asymMode, asym ? 1.0f : 0.0f);
        h.set (id::mix, 100.0f);
        h.prepare (48000.0, 512);

        // After 2 s the asymmetric path must have taken both constants to within 1e-3 of zero,
        // while the symmetric path passes them within 1e-4.
        const auto out = h.run (ProcessorHarness::constant ({ 0.5f, -0.25f }), 2.0, 512);

        if (asym)
        {
            EXPECT_LT (std::abs (out.getSample (0, 511)), 1.0e-3f);
            EXPECT_LT (std::abs (out.getSample (1, 511)), 1.0e-3f);
        }
        else
        {
            EXPECT_NEAR (out.getSample (0, 511), 0.5f, 1.0e-4f);
            EXPECT_NEAR (out.getSample (1, 511), -0.25f, 1.0e-4f);
        }
    }
}

TEST (Pipeline, AsymmetricModeFollowsHalfWavesSeparately)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    h->updateCurveStereo (kneeCurve(), { 0, 0 });
    h.set (id::asymMode, 1.0f);
    h.set (id::rmsBlend, 0.0f);
    h.prepare (48000.0, 256);

    // Positive half-waves peak at 0.9, negative ones at 0.1.
    const auto signal = [] (int, int64_t i)
    {
        const auto s = std::sin (2.0f * juce::MathConstants<float>::pi * 100.0f * static_cast<float> (i) / 48000.0f);
        // The half-waves differ 9:1 in peak. The test asks only for more than 3:1 in the envelopes
        // and at least 1 dB more reduction on the positive side.
        return s > 0.0f ? 0.9f * s : 0.1f * s;
    };
    h.run (signal, 1.0, 256);

    const auto& feed = h->getAnalysisFeed();
    EXPECT_GT (feed.envLevel (FeedSlot::PosL), 3.0f * feed.envLevel (FeedSlot::NegL));
    EXPECT_LT (feed.gainDb (FeedSlot::PosL), feed.gainDb (FeedSlot::NegL) - 1.0f);
    EXPECT_EQ (feed.envLevel (FeedSlot::L), 0.0f) << "symmetric slots are not written in asymmetric mode";
}

namespace
{
struct MidSideCase
{
    float mix;
    float outGainDb;
};

class MidCurveWithPlainSide : public ::testing::TestWithParam<MidSideCase>
{
};
} // namespace

TEST_P (MidCurveWithPlainSide, SideGetsOnlyDryWetAndOutputGain)
{
    const auto& c = GetParam();
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    // Only the mid curve is set; the side lane keeps its default.
    h->updateCurveMid (kneeCurve(), { 0, 0 });
    h.set (id::rmsBlend, 0.0f);
    h.set (id::mix, c.mix);
    h.set (id::outGain, c.outGainDb);
    h.prepare (48000.0, 512);

    const auto out = h.run (ProcessorHarness::constant ({ 0.5f, 0.1f }), 1.5, 512);

    // Mid is (0.5 + 0.1) / 2 = 0.3, side (0.5 - 0.1) / 2 = 0.2.
    const auto midGain = kneeGainFor (0.3f);
    const auto wet = c.mix / 100.0f;
    // Wet mid is scaled by the curve gain and blended with the dry mid, side passes as it is, and
    // both then take the output gain. At 50 % and +6 dB, for instance, left is about 1.995 * (0.3
    // * (0.5 * g + 0.5) + 0.2).
    const auto mid = 0.3f * (wet * midGain + 1.0f - wet);
    const auto side = 0.2f;
    const auto o = juce::Decibels::decibelsToGain (c.outGainDb);

    EXPECT_NEAR (out.getSample (0, 511), o * (mid + side), 2.0e-4f);
    EXPECT_NEAR (out.getSample (1, 511), o * (mid - side), 2.0e-4f);

    const auto& feed = h->getAnalysisFeed();
    EXPECT_NEAR (feed.gainDb (FeedSlot::Mid), 20.0f * std::log10 (midGain), 0.01f);
    // Exactly 0 dB on the side slot, so no gain was applied there.
    EXPECT_EQ (feed.gainDb (FeedSlot::Side), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (MixAndGain, MidCurveWithPlainSide,
                          ::testing::Values (MidSideCase { 100.0f, 0.0f }, MidSideCase { 50.0f, 6.0f },
                                             MidSideCase { 0.0f, -3.0f }));

TEST (Pipeline, MidToSideMakesTheSideCurveFollowTheMidLevel)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    h->updateCurveSide (kneeCurve(), { 0, 0 });
    h.set (id::midToSide, 1.0f);
    h.set (id::rmsBlend, 0.0f);
    h.prepare (48000.0, 512);

    h.run (ProcessorHarness::constant ({ 0.5f, 0.1f }), 1.0, 512);

    // With mid-to-side on, the side detector must read the mid level, 0.3 or about -10.46 dB,
    // rather than the side level of 0.2.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (h->getAnalysisFeed().envLevel (FeedSlot::Side)),
                 juce::Decibels::gainToDecibels (0.3f), 0.01f);
}

TEST (Pipeline, LongerBlockThanPreparedAtFourTimesRunsOnWithTheSameLatency)
{
    // Counts only the notifications that flag a latency change.
    struct LatencyCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                ++reports;
        }
        int reports = 0;
    } counter;

    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    setKneeExample (h, 100.0f);
    h.set (id::oversampling, 2.0f);
    h.prepare (48000.0, 256);
    h->addListener (&counter);

    const auto signal = ProcessorHarness::constant ({ 0.5f, 0.5f });
    h.block (signal, 256);
    const auto latency = h->getLatencySamples();
    EXPECT_GT (latency, 0);
    EXPECT_EQ (latency, h->getEngine().latencyFor (2));
    // The baseline is taken after the first block, so only reports caused by the long blocks would
    // count.
    const auto reportsBefore = counter.reports;

    h.run (signal, 1.0, 256);
    // Blocks of 2048 samples, eight times the prepared size, follow 1 s of settling at 256.
    const auto longBlock = h.block (signal, 2048);
    // A longer block must neither queue a latency report nor notify, and the latency must stay the
    // same across two such blocks.
    EXPECT_FALSE (h->isLatencyReportPending());
    h.block (signal, 2048);
    EXPECT_EQ (counter.reports, reportsBefore);
    EXPECT_EQ (h->getLatencySamples(), latency);

    // Slice by slice the oversampler carries on where the shorter blocks left it: no restart from silence.
    EXPECT_LT (maxDeviation (longBlock, 0, 0.5f * kneeGainFor (0.5f)), 5.0e-4f);
    EXPECT_LT (maxDeviation (h.block (signal, 2048), 0, 0.5f * kneeGainFor (0.5f)), 5.0e-4f);

    h->removeListener (&counter);
}

TEST (Pipeline, OversamplingModeChangeReportsItsLatency)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    h.prepare (44100.0, 64);
    const auto signal = ProcessorHarness::constant ({ 0.1f, 0.1f });

    // The modes change out of order, down to 0 and back up, so each change must set the latency
    // afresh.
    for (const auto mode : { 3, 1, 0, 2 })
    {
        h.set (id::oversampling, static_cast<float> (mode));
        h.block (signal, 64);
        EXPECT_EQ (h->getLatencySamples(), h->getEngine().latencyFor (mode));
        // Latency is zero exactly when oversampling is off.
        EXPECT_EQ (h->getLatencySamples() > 0, mode > 0);
    }
}
