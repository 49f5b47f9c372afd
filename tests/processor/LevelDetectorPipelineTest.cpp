/*
 * Drives the processor with known constant or sine levels through ProcessorHarness and checks what
 * the level detector makes of them. It reads the envelopes from the engine or the analysis feed.
 * The parameterised Lanes suite folds each channel layout into two detector lanes (L and R), with
 * centre, LFE and channel link set per case. The other tests check the full-link scaling, the low
 * cut's DC threshold, RMS blending, and the low cut's corner at every host rate and oversampling
 * factor, heard through Sidechain listen.
 */
#include "ProcessorHarness.h"

#include "state/ParameterIds.h"

namespace id = ParameterIds;
using Type = juce::AudioChannelSet::ChannelType;

namespace
{
/** A level per channel type; other channels get `otherLevel`. */
std::vector<float> levelsFor (const juce::AudioChannelSet& layout, const std::map<Type, float>& levels)
{
    // Builds one constant level per channel of the layout, looked up by channel type. A type
    // missing from the map gets 0.
    std::vector<float> result;
    for (int channel = 0; channel < layout.size(); ++channel)
    {
        const auto found = levels.find (layout.getTypeOfChannel (channel));
        result.push_back (found != levels.end() ? found->second : 0.0f);
    }
    return result;
}

// One layout case: the edition and layout, the level for each channel type, the LFE switch, the
// link amount from 0 to 1, and the envelope each lane should settle to.
struct LaneCase
{
    const char* name;
    Edition edition;
    juce::AudioChannelSet layout;
    std::map<Type, float> levels;
    bool useLfe;
    float link;
    float expectedLeft;
    float expectedRight;
};

// Lets gtest print the case name instead of a byte dump of the struct.
void PrintTo (const LaneCase& c, std::ostream* os)
{
    *os << c.name;
}

class Lanes : public ::testing::TestWithParam<LaneCase>
{
};

// 5.1 levels; LFE is the loudest (0.9), so the linked cases follow it.
const std::map<Type, float> surroundLevels {
    { Type::left, 0.1f }, { Type::right, 0.05f },     { Type::centre, 0.3f },
    { Type::LFE, 0.9f },  { Type::leftSurround, 0.2f }, { Type::rightSurround, 0.15f },
};

const std::map<Type, float> immersiveLevels {
    { Type::left, 0.1f },          { Type::right, 0.02f },          { Type::centre, 0.2f },
    { Type::LFE, 0.5f },           { Type::leftSurroundSide, 0.03f }, { Type::rightSurroundSide, 0.04f },
    { Type::leftSurroundRear, 0.05f }, { Type::rightSurroundRear, 0.06f }, { Type::topFrontLeft, 0.07f },
    { Type::topFrontRight, 0.08f }, { Type::topRearLeft, 0.09f },    { Type::topRearRight, 0.01f },
};
} // namespace

// The attack is instant and the RMS blend is zero, so after one block each lane's linear envelope
// equals its peak detector value.
TEST_P (Lanes, FoldTheLayoutIntoTwoDetectorLanes)
{
    const auto& c = GetParam();
    ProcessorHarness h (c.edition, c.layout);
    h.set (id::attack, 0.0f); // instant attack: the envelope takes the detector value at once
    h.set (id::rmsBlend, 0.0f);
    h.set (id::centerToSC, 1.0f);
    h.set (id::lfeToSC, c.useLfe ? 1.0f : 0.0f);
    // The parameter is in percent, so link 0.5 is set as 50.
    h.set (id::chLink, c.link * 100.0f);
    h.prepare (48000.0, 64);

    // One 64-sample block of constant levels is enough, because the attack is instant.
    h.block (ProcessorHarness::constant (levelsFor (c.layout, c.levels)), 64);

    const auto& engine = h->getEngine();
    EXPECT_NEAR (engine.envelopeFor (FeedSlot::L).lin1, c.expectedLeft, 1.0e-5f);
    EXPECT_NEAR (engine.envelopeFor (FeedSlot::R).lin1, c.expectedRight, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (
    Layouts, Lanes,
    ::testing::Values (
        LaneCase { "5.1: pairs plus centre, LFE only in the link", Edition::MultiChannel,
                   juce::AudioChannelSet::create5point1(), surroundLevels, false, 0.0f, 0.1f + 0.2f + 0.707f * 0.3f,
                   0.05f + 0.15f + 0.707f * 0.3f },
        LaneCase { "5.1 with LFE enabled", Edition::MultiChannel, juce::AudioChannelSet::create5point1(),
                   surroundLevels, true, 0.0f, 0.1f + 0.2f + 0.707f * (0.3f + 0.9f),
                   0.05f + 0.15f + 0.707f * (0.3f + 0.9f) },
        LaneCase { "5.1 fully linked follows 0.8 of the LFE", Edition::MultiChannel,
                   juce::AudioChannelSet::create5point1(), surroundLevels, false, 1.0f, 0.8f * 0.9f, 0.8f * 0.9f },
        LaneCase { "5.1 half linked", Edition::MultiChannel, juce::AudioChannelSet::create5point1(), surroundLevels,
                   false, 0.5f, 0.4f * 0.9f + 0.5f * (0.3f + 0.707f * 0.3f),
                   0.4f * 0.9f + 0.5f * (0.2f + 0.707f * 0.3f) },
        LaneCase { "7.1.4: all six pairs", Edition::MultiChannel, juce::AudioChannelSet::create7point1point4(),
                   immersiveLevels, false, 0.0f, 0.1f + 0.05f + 0.03f + 0.07f + 0.09f + 0.707f * 0.2f,
                   0.02f + 0.06f + 0.04f + 0.08f + 0.01f + 0.707f * 0.2f },
        LaneCase { "stereo, one full-scale channel, fully linked", Edition::Stereo, juce::AudioChannelSet::stereo(),
                   { { Type::left, 1.0f } }, false, 1.0f, 0.8f, 0.8f },
        LaneCase { "mono is a centre channel feeding both lanes", Edition::Stereo, juce::AudioChannelSet::mono(),
                   { { Type::centre, 0.5f } }, false, 0.0f, 0.707f * 0.5f, LevelMath::floorLin }));

// One full-scale channel, fully linked, gives 0.8 on both lanes, and 20·log10(0.8) ≈ -1.94 dB. The
// test runs one second to let the envelope settle with the default attack.
TEST (LevelDetectorPipeline, FullLinkWithOneFullScaleChannelDrivesBothLanesAtMinusTwoDb)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    h.set (id::chLink, 100.0f);
    h.set (id::rmsBlend, 0.0f);
    h.prepare (48000.0, 256);
    h.run (ProcessorHarness::constant ({ 1.0f, 0.0f }), 1.0, 256);

    for (auto slot : { FeedSlot::L, FeedSlot::R })
        EXPECT_NEAR (juce::Decibels::gainToDecibels (h->getAnalysisFeed().envLevel (slot)), -1.94f, 0.01f);
}

TEST (LevelDetectorPipeline, LowCutRemovesDcFromTheDetectorOnlyAboveItsThreshold)
{
    // A constant 0.5 is pure DC. At 9 Hz the low cut is still Off, so the detector reads 0.5
    // (-6.02 dB). At 10 Hz the filter is on and must remove the DC.
    for (const auto& [lowCutHz, expectDetected] : { std::pair { 9.0f, true }, std::pair { 10.0f, false } })
    {
        ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
        h.set (id::lowCut, lowCutHz);
        h.set (id::rmsBlend, 0.0f);
        h.set (id::oversampling, 1.0f);
        h.prepare (48000.0, 256);
        h.run (ProcessorHarness::constant ({ 0.5f, 0.5f }), 2.0, 256);

        // The -100 dB floor keeps a silent detector finite, so the comparison against -40 dB
        // works.
        const auto levelDb = juce::Decibels::gainToDecibels (h->getAnalysisFeed().envLevel (FeedSlot::L), -100.0f);
        if (expectDetected)
            EXPECT_NEAR (levelDb, -6.02f, 0.05f);
        else
            EXPECT_LT (levelDb, -40.0f);
    }
}

// A full-scale 1 kHz sine has an RMS of 1/√2, which is -3.01 dB. The 50 ms window spans 50
// periods, and with zero attack and release the envelope shows the RMS directly.
TEST (LevelDetectorPipeline, RmsBlendAtFullAmountMeasuresTheSineRms)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    h.set (id::rmsBlend, 100.0f);
    h.set (id::rmsTime, 50.0f);
    h.set (id::attack, 0.0f);
    h.set (id::release, 0.0f);
    h.set (id::release2, 0.0f);
    h.prepare (48000.0, 480);

    const auto signal = [] (int, int64_t i)
    { return std::sin (2.0f * juce::MathConstants<float>::pi * 1000.0f * static_cast<float> (i) / 48000.0f); };
    h.run (signal, 1.0, 480);

    EXPECT_NEAR (h->getEngine().envelopeFor (FeedSlot::L).db1, -3.01f, 0.1f);
}

// The low cut at every host rate and oversampling factor: its corner about -3 dB down, heard the
// way a user checks it (Sidechain listen plays the detector's input after the low cut), and the
// output bounded throughout. Float coefficients lost the poles near z = 1 at high working rates.
TEST (LevelDetectorPipeline, LowCutHoldsItsCornerAtEveryRateAndOversampling)
{
    constexpr float amplitude = 0.25f;
    constexpr int blockSize = 512;

    // Covers every host rate, each of the four oversampling modes, and corners from the lowest
    // step up to 1 kHz. Each combination gets a fresh processor.
    for (const auto rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 })
    {
        for (int mode = 0; mode < 4; ++mode)
        {
            for (const auto cornerHz : { 10.0f, 20.0f, 80.0f, 1000.0f }) // 10 Hz is the first step above Off
            {
                ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
                h.set (id::lowCut, cornerHz);
                h.set (id::oversampling, static_cast<float> (mode));
                h.set (id::listen, 1.0f);
                h.prepare (rate, blockSize);

                const auto tone = [rate, cornerHz] (int, int64_t i)
                {
                    // The tone sits exactly at the corner, so the filter's output peak should be
                    // about -3 dB.
                    return amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * cornerHz * static_cast<double> (i) / rate));
                };

                // The filter settles within a few periods of its corner; two more periods are measured.
                const auto settleBlocks = static_cast<int> ((3.0 / cornerHz + 0.05) * rate / blockSize) + 1;
                // At 48 kHz with a 10 Hz corner, settling takes (0.3 + 0.05) × 48000 / 512 → 32 +
                // 1 = 33 blocks. Measuring takes 0.2 × 48000 / 512 → 18 + 1 = 19 blocks.
                const auto measuredBlocks = static_cast<int> (2.0 / cornerHz * rate / blockSize) + 1;
                auto peakSettling = 0.0f, peak = 0.0f;
                for (int b = 0; b < settleBlocks + measuredBlocks; ++b)
                {
                    // The peak is tracked separately while settling, so any overshoot there is
                    // checked but does not spoil the corner reading.
                    auto& tracked = b < settleBlocks ? peakSettling : peak;
                    tracked = std::max (tracked, h.block (tone, blockSize).getMagnitude (0, 0, blockSize));
                }

                const auto where = "host " + std::to_string (static_cast<int> (rate)) + " Hz, mode " + std::to_string (mode)
                                 + ", low cut " + std::to_string (static_cast<int> (cornerHz)) + " Hz";
                // Only channel 0 is measured. The settling peak must stay below twice the input
                // amplitude, which keeps the filter bounded from the start.
                EXPECT_NEAR (juce::Decibels::gainToDecibels (peak / amplitude), -3.01f, 0.2f) << where;
                EXPECT_LT (peakSettling, 2.0f * amplitude) << where;
            }
        }
    }
}
