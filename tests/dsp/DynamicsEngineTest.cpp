#include "dsp/DynamicsEngine.h"

#include <gtest/gtest.h>

namespace
{
const CurvePoints kneePoints { { -180.0f, -180.0f }, { -20.0f, -20.0f }, { 0.0f, -10.0f } };

/** A stereo engine prepared as the processor prepares it, fed the same signal on both channels. */
class EngineRun
{
public:
    EngineRun (double sampleRate, int blockSize, float attackMs = 25.0f, InstructionSet set = InstructionSets::fastest())
        : rate (sampleRate), size (blockSize)
    {
        engine.useInstructionSet (set);
        engine.prepare (sampleRate, blockSize, juce::AudioChannelSet::stereo(), 2, 0);
        engine.rebuildTimeCoefficients ([attackMs] { return TimeConstants { attackMs, 250.0f, 50.0f, 0.0f }; });
        engine.rebuildLowCut ([] { return 9.0f; });
        engine.finishPreparation();
        knee.setControlPoints (kneePoints, { 0, 0 });
        identity.setControlPoints ({ { -120.0f, -120.0f }, { 0.0f, 0.0f } }, { 0 });
    }

    /** Processes `seconds` in whole blocks and appends the left channel to `output`. */
    void run (const BlockSettings& settings, double seconds)
    {
        const CurveSet curves { knee, kneeOnMid ? knee : identity, identity };
        juce::AudioBuffer<float> buffer (2, size);

        for (auto n = static_cast<int> (seconds * rate); n > 0; n -= size)
        {
            for (int i = 0; i < size; ++i)
                buffer.setSample (0, i, signal (position + i));
            buffer.copyFrom (1, 0, buffer, 0, 0, size);
            position += size;

            engine.process (juce::dsp::AudioBlock<float> (buffer), 2, {}, settings, curves, feed);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + size);
        }
    }

    /** Host blocks of this length from the next run() on. */
    void useBlockSize (int blockSize) { size = blockSize; }

    DynamicsEngine engine;
    AnalysisFeed feed;
    std::vector<float> output;
    std::function<float (int64_t)> signal = [] (int64_t) { return 0.5f; };
    bool kneeOnMid = false;

private:
    double rate;
    int size;
    int64_t position = 0;
    MonotoneSpline knee, identity;
};

/** The knee curve's gain change in dB at a steady detector level, where the knee example settles. */
float kneeGainDb (float levelDb)
{
    MonotoneSpline spline;
    spline.setControlPoints (kneePoints, { 0, 0 });
    return spline.evaluate (levelDb) - levelDb;
}

float dB (float gain)
{
    return 20.0f * std::log10 (gain);
}

BlockSettings withMix (float mix)
{
    BlockSettings s;
    s.mix = mix;
    return s;
}

struct AutomationCase
{
    const char* name;
    BlockSettings from;
    BlockSettings to;
    float attackMs;
    bool detectorUnchanged; // the change leaves the envelopes as they were
    bool kneeOnMid = false; // the output gain then applies in the Mid/Side stage
};

void PrintTo (const AutomationCase& c, std::ostream* os)
{
    *os << c.name;
}

BlockSettings withGainDb (float db)
{
    auto s = withMix (1.0f);
    s.outLin = juce::Decibels::decibelsToGain (db);
    return s;
}

BlockSettings withTrimDb (float db)
{
    auto s = withMix (1.0f);
    s.trimLin = juce::Decibels::decibelsToGain (db);
    return s;
}

const AutomationCase automationCases[] {
    { "out_gain_down_24_dB", withGainDb (0.0f), withGainDb (-24.0f), 25.0f, true },
    { "out_gain_up_48_dB", withGainDb (-24.0f), withGainDb (24.0f), 25.0f, true },
    { "out_gain_down_24_dB_in_mid_side", withGainDb (0.0f), withGainDb (-24.0f), 25.0f, true, true },
    { "wet_to_dry", withMix (1.0f), withMix (0.0f), 25.0f, true },
    { "trim_up_24_dB_with_instant_attack", withTrimDb (0.0f), withTrimDb (24.0f), 0.0f, false },
};

class Automation : public ::testing::TestWithParam<std::tuple<AutomationCase, int>>
{
};
} // namespace

// The engine on its own, as a host-less user of the DSP core would drive it.
TEST (DynamicsEngine, RunsTheKneeExampleWithoutAProcessor)
{
    EngineRun run (48000.0, 256);
    run.run (withMix (1.0f), 1.6);

    // A steady half-scale input settles the detector at -6.02 dB; the curve there gives -6.85 dB.
    const auto gainDb = kneeGainDb (dB (0.5f));
    EXPECT_NEAR (run.output.back(), 0.5f * juce::Decibels::decibelsToGain (gainDb), 2.0e-4f);
    EXPECT_NEAR (run.feed.gainDb (FeedSlot::L), gainDb, 0.01f);
    EXPECT_EQ (run.engine.latencyFor (0), 0);
    EXPECT_GT (run.engine.latencyFor (3), 0);
}

// A host block runs through the stages in slices of DynamicsEngine::maxWorkingSlice working
// samples; a block of any length, even one longer than prepared coming after short ones, sounds
// as short blocks do: the oversamplers, the lookahead and the stages carry on across slices and
// never start afresh.
TEST (DynamicsEngine, BlocksOfAnyLengthSoundAsShortBlocksDo)
{
    constexpr double rate = 48000.0;
    constexpr int preparedSize = 64;
    const auto noise = [] (int64_t i)
    { return 0.4f * static_cast<float> ((static_cast<uint64_t> (i) * 2654435761u) % 2001u) / 1000.0f - 0.4f; };

    for (const auto mode : { 0, 3 })
    {
        auto settings = withMix (1.0f);
        settings.oversamplingMode = mode;
        settings.asym = true;
        settings.lookaheadMs = 2.0f;

        EngineRun reference (rate, preparedSize);
        reference.signal = noise;
        reference.kneeOnMid = true;
        reference.run (settings, 0.5);

        for (const auto blockSize : { 1000, 4096 })
        {
            SCOPED_TRACE (testing::Message() << "mode " << mode << ", blocks of " << blockSize);
            EngineRun longBlocks (rate, preparedSize);
            longBlocks.signal = noise;
            longBlocks.kneeOnMid = true;
            longBlocks.run (settings, 0.25);
            longBlocks.useBlockSize (blockSize);
            longBlocks.run (settings, 0.25);

            const auto length = std::min (reference.output.size(), longBlocks.output.size());
            auto worst = 0.0f;
            for (size_t i = 0; i < length; ++i)
                worst = std::max (worst, std::abs (reference.output[i] - longBlocks.output[i]));
            EXPECT_LT (worst, 1.0e-5f);
        }
    }
}

// Where the CPU has FMA the engine runs that build by default, and only the rounding differs:
// the same noise comes out of both builds within the reference comparison's bound, not identical.
TEST (DynamicsEngine, TakesTheFmaBuildWhereTheCpuHasItAndSoundsTheSame)
{
    if (! InstructionSets::supported (InstructionSet::fma))
        GTEST_SKIP() << "this CPU or build has no FMA and AVX2";
    EXPECT_EQ (InstructionSets::fastest(), InstructionSet::fma);

    std::vector<float> outputs[2];
    for (const auto set : { InstructionSet::baseline, InstructionSet::fma })
    {
        EngineRun run (48000.0, 512, 3.0f, set);
        run.signal = [] (int64_t i) { return static_cast<float> ((i * 1103515245 + 12345) & 0xffff) / 65536.0f - 0.5f; };
        run.run (BlockSettings {}, 0.2);
        outputs[set == InstructionSet::fma ? 1 : 0] = std::move (run.output);
    }

    ASSERT_EQ (outputs[0].size(), outputs[1].size());
    EXPECT_NE (outputs[0], outputs[1]) << "the FMA build did not run";
    auto worst = 0.0f;
    for (size_t i = 0; i < outputs[0].size(); ++i)
        worst = std::max (worst, std::abs (outputs[0][i] - outputs[1][i]));
    EXPECT_LE (worst, 1.0e-5f);
}

TEST_P (Automation, SettingChangedBetweenBlocksRampsOverTwentyMsAndSettlesExactly)
{
    const auto& [c, mode] = GetParam();
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;
    auto from = c.from;
    auto to = c.to;
    from.oversamplingMode = to.oversamplingMode = mode;

    EngineRun automated (rate, blockSize, c.attackMs);
    automated.kneeOnMid = c.kneeOnMid;
    automated.run (from, 1.0);
    const auto change = automated.output.size();
    automated.run (to, 0.1);

    auto largestStepDb = 0.0f;
    for (auto i = change; i < automated.output.size(); ++i)
        largestStepDb = std::max (largestStepDb, std::abs (dB (automated.output[i]) - dB (automated.output[i - 1])));
    EXPECT_LE (largestStepDb, 1.0f);

    // Half-way through the ramp the output is on its way; after it, the same as never having moved.
    // The oversampling filters remember the ramp a while, so exactness is for 1x only.
    EngineRun target (rate, blockSize, c.attackMs);
    target.kneeOnMid = c.kneeOnMid;
    target.run (to, 1.1);

    const auto beforeDb = dB (automated.output[change - 1]);
    const auto afterDb = dB (target.output.back());
    const auto midwayDb = dB (automated.output[change + static_cast<size_t> (0.01 * rate)]);
    EXPECT_GT (std::abs (midwayDb - beforeDb), 0.25f * std::abs (afterDb - beforeDb));
    EXPECT_GT (std::abs (midwayDb - afterDb), 0.25f * std::abs (afterDb - beforeDb));

    const auto rampEnd = change + static_cast<size_t> (0.02 * rate);

    if (mode == 0 && c.detectorUnchanged)
        for (auto i = rampEnd; i < automated.output.size(); ++i)
            ASSERT_EQ (automated.output[i], target.output[i]) << "sample " << i - change << " after the change";
    else
        EXPECT_NEAR (automated.output.back(), target.output.back(), 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (SettingsAndModes, Automation,
                          ::testing::Combine (::testing::ValuesIn (automationCases), ::testing::Values (0, 1, 3)));

TEST (DynamicsEngine, HalfWaveAndMidSideStagesBlendFromTheOldToTheNewSettingsWhileRamping)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 256;
    auto from = withGainDb (0.0f);
    from.asym = true;
    auto to = from;
    to.mix = 0.5f;
    to.outLin = juce::Decibels::decibelsToGain (-12.0f);

    std::array<EngineRun, 3> runs { EngineRun { rate, blockSize }, EngineRun { rate, blockSize }, EngineRun { rate, blockSize } };
    auto& [automated, before, after] = runs;

    for (auto& r : runs)
    {
        r.kneeOnMid = true;
        r.signal = [] (int64_t i) { return 0.8f * std::sin (0.05f * static_cast<float> (i)); };
    }

    automated.run (from, 0.5);
    before.run (from, 0.5);
    after.run (to, 0.5);
    const auto change = automated.output.size();
    automated.run (to, 0.3);
    before.run (from, 0.3);
    after.run (to, 0.3);

    // The 20 Hz DC filter of the half-wave mode blurs the blend by a little.
    for (auto i = change; i < automated.output.size(); ++i)
    {
        const auto [low, high] = std::minmax (before.output[i], after.output[i]);
        ASSERT_GE (automated.output[i], low - 2.0e-3f) << "sample " << i - change << " after the change";
        ASSERT_LE (automated.output[i], high + 2.0e-3f) << "sample " << i - change << " after the change";
    }

    EXPECT_NEAR (automated.output.back(), after.output.back(), 1.0e-4f);
}
