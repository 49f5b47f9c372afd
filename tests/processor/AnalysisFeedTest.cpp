/*
 * Checks what the processor publishes to its analysis feed: envelope level and gain for each feed
 * slot, taken from the working stream, which may be oversampled. A parameterised test compares a
 * full block with the shortest block that ends just after the full block's last publication,
 * across block lengths and oversampling settings. Other tests cover a short block, silence falling
 * to the floor, and the switch from symmetric to asymmetric mode. runOneBlock builds a fresh
 * stereo harness on each call, so its runs never share state.
 */
#include "ProcessorHarness.h"

#include "state/ParameterIds.h"

namespace id = ParameterIds;

namespace
{
// A rising ramp, so that every working sample moves the envelopes.
float ramp (int, int64_t i)
{
    return 0.001f + 0.01f * static_cast<float> (i);
}

struct FeedValues
{
    float level;
    float gain;
};

// Returns the left slot's published level and gain after one ramp block from a fresh instance;
// oversampling is an exponent, as the shift in the test shows.
FeedValues runOneBlock (int numSamples, int oversampling)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    h->updateCurveStereo (kneeCurve(), { 0, 0 });
    h.set (id::oversampling, static_cast<float> (oversampling));
    h.prepare (48000.0, 128);
    h.block (ramp, numSamples);
    const auto& feed = h->getAnalysisFeed();
    return { feed.envLevel (FeedSlot::L), feed.gainDb (FeedSlot::L) };
}

class FeedPublication : public ::testing::TestWithParam<std::tuple<int, int>>
{
};
} // namespace

TEST_P (FeedPublication, HappensAtEveryThirtySecondWorkingSample)
{
    const auto [numSamples, oversampling] = GetParam();
    // Oversampling setting 0 gives factor 1; setting 3 gives 8.
    const auto factor = 1 << oversampling;

    // The last publication is at working index 32 * floor ((n * factor - 1) / 32): a block that
    // ends right after that sample must have published the same values.
    const auto lastPublished = 32 * ((numSamples * factor - 1) / 32);
    // Example: 100 samples at factor 1 give lastPublished 32 * floor(99 / 32) = 96 and a short
    // block of 97 samples; 17 samples at factor 8 give 32 * floor(135 / 32) = 128 and a short
    // block of 17, the full block itself.
    const auto shortBlock = lastPublished / factor + 1;

    // Oversampling is causal, so the first samples of a block do not depend on its length.
    const auto full = runOneBlock (numSamples, oversampling);
    const auto reference = runOneBlock (shortBlock, oversampling);
    EXPECT_EQ (full.level, reference.level);
    EXPECT_EQ (full.gain, reference.gain);
}

// Eight lengths times two oversampling settings make sixteen cases, with lengths on both sides of
// the 32-sample period.
INSTANTIATE_TEST_SUITE_P (BlockLengths, FeedPublication,
                          ::testing::Combine (::testing::Values (1, 17, 31, 32, 33, 64, 65, 100), ::testing::Values (0, 3)));

TEST (AnalysisFeed, ShortBlockPublishesOnlyItsFirstSample)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    h.prepare (48000.0, 64);
    // 31 samples is below the 32-sample period, so only working index 0 publishes.
    h.block (ramp, 31);

    const auto& feed = h->getAnalysisFeed();
    const auto& envelope = h->getEngine().envelopeFor (FeedSlot::L);
    const auto levelNow = LevelMath::dbToLinCut (envelope.levelDb (0.1f));

    EXPECT_GT (feed.envLevel (FeedSlot::L), 0.0f);
    // The ramp keeps rising, so the envelope at the block's end is well above what index 0
    // published.
    EXPECT_GT (levelNow, 2.0f * feed.envLevel (FeedSlot::L)) << "the end of the block was not published";
    // This must equal what a one-sample block publishes, since that block also has only index 0.
    EXPECT_FLOAT_EQ (feed.envLevel (FeedSlot::L), runOneBlock (1, 0).level);
}

TEST (AnalysisFeed, SilenceFallsToTheFloorAndTheCurvesGainThere)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    const CurvePoints lifted { { -180.0f, -170.0f }, { 0.0f, 0.0f } };
    h->updateCurveStereo (lifted, { 1 });
    h.prepare (48000.0, 256);
    h.run (ProcessorHarness::constant ({ 0.0f, 0.0f }), 0.1, 256);

    MonotoneSpline curve;
    curve.setControlPoints (lifted, { 1 });
    const auto& feed = h->getAnalysisFeed();
    for (auto slot : { FeedSlot::L, FeedSlot::R })
    {
        // 6.3096e-5 is 10^(-84/20), the linear form of the -84 floor at which the curve is
        // checked; the published gain is the curve's output there minus its input.
        EXPECT_NEAR (feed.envLevel (slot), 6.3096e-5f, 1.0e-8f);
        EXPECT_NEAR (feed.gainDb (slot), curve.evaluate (-84.0f) + 84.0f, 1.0e-3f);
    }
}

TEST (AnalysisFeed, SwitchingToAsymmetricKeepsTheLastSymmetricLevel)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    h.prepare (48000.0, 256);
    h.run (ProcessorHarness::constant ({ 0.3f, 0.3f }), 0.2, 256);

    const auto& feed = h->getAnalysisFeed();
    const auto symmetricLevel = feed.envLevel (FeedSlot::L);
    // PosL stays at zero while symmetric mode runs.
    EXPECT_EQ (feed.envLevel (FeedSlot::PosL), 0.0f);

    h.set (id::asymMode, 1.0f);
    h.run (ProcessorHarness::constant ({ 0.6f, 0.6f }), 0.2, 256);

    // After the switch, L is frozen at its last symmetric value, while PosL follows the doubled
    // input above it.
    EXPECT_EQ (feed.envLevel (FeedSlot::L), symmetricLevel);
    EXPECT_GT (feed.envLevel (FeedSlot::PosL), symmetricLevel);
}
