// The detector on its own, without the processor: which channels reach which lane, with what
// weight, and how link, trim and the RMS blend shape the values the envelopes get.

#include "dsp/LevelDetector.h"
#include "dsp/NonFiniteGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using Set = juce::AudioChannelSet;

// The four per-sample outputs of one detectLanes call, each as long as the block: the lane values
// the envelopes get (xL, xR) and the signed lane sums before link and magnitude (signedL,
// signedR).
struct Detection
{
    std::vector<float> xL, xR, signedL, signedR;
};

/** Runs the detector as the engine does in one block; every channel holds one value throughout. */
struct DetectorRig
{
    // Routing is built from the layout before the detector is prepared with it. The RMS state is
    // sized for the larger of the main and sidechain channel counts, because either group can be
    // the one detected.
    DetectorRig (const Set& layout, int numSidechain = 0)
    {
        routing.build (layout);
        numInputs = layout.size();
        detector.prepare (routing, numInputs, numSidechain);
        filters.prepare (numInputs, numSidechain);
        rms.prepare (std::max (numInputs, numSidechain));
    }

    // Each value becomes one constant channel of numSamples samples. The default of 70 is 17
    // groups of four plus 2, so the partial group at the end is always exercised. Because the rig
    // keeps its detector, filters and RMS state between calls, a second run continues where the
    // first one stopped. With `external` set, the values are the sidechain channels.
    Detection run (const BlockSettings& settings, const std::vector<float>& values, bool external = false,
                   float rmsCoeff = 0.0f, size_t numSamples = 70)
    {
        std::vector<std::vector<float>> channels;
        std::vector<const float*> pointers;
        for (auto value : values)
            channels.emplace_back (numSamples, value);
        for (auto& channel : channels)
            pointers.push_back (channel.data());

        // The detector reads the mode-0 low-cut filters and this rig's RMS accumulators, with the
        // coefficient chosen by the caller; 0 makes the RMS part follow the input at once.
        const LevelDetector::Context context { &settings, &filters.forMode (0), &rms, rmsCoeff, false };
        const LevelDetector::Source source { pointers.data(), static_cast<int> (pointers.size()), external };
        Detection out { std::vector<float> (numSamples), std::vector<float> (numSamples), std::vector<float> (numSamples),
                        std::vector<float> (numSamples) };
        detector.detectLanes (context, source, numSamples,
                              { out.xL.data(), out.xR.data(), out.signedL.data(), out.signedR.data() });
        return out;
    }

    // These members are left public so that a test can drive the filters and detector directly, as
    // the low-cut test does.
    ChannelRouting routing;
    LevelDetector detector;
    DetectorFilters filters;
    RmsState rms;
    int numInputs = 0;
};

// One expectation per output, held for every sample, since each input channel is constant. The
// signed values are the weighted lane sums after trim. The x values are what link makes of their
// magnitudes, so with link 0 they equal |signed|.
struct PeakCase
{
    const char* name;
    Set layout;
    std::vector<float> values; // one per channel, in layout order
    float link;
    float trim;
    bool useCentre;
    bool useLfe;
    bool external;
    float signedL, signedR;
    float xL, xR;
};

// Lets gtest print the case name instead of a byte dump.
void PrintTo (const PeakCase& c, std::ostream* os) { *os << c.name; }

class DetectorLanes : public ::testing::TestWithParam<PeakCase>
{
};

// 5.1 in the framework's order: L, R, C, LFE, Ls, Rs.
const std::vector<float> surround { 0.1f, -0.05f, 0.3f, -0.9f, 0.2f, 0.15f };

// A worked case, "stereo half linked": the loudest channel is |0.5|, so 0.8 × 0.5 × link 0.5 =
// 0.2. Adding (1 − 0.5) × 0.5 gives xL = 0.45, and adding 0.5 × 0.25 gives xR = 0.325. The mono,
// 5.1-linked and centre-out cases show that the linked loudest value is taken over every channel,
// even channels that are kept out of the lanes. For example, the LFE's 0.9 gives 0.72 while the
// lanes hold only L + Ls and R + Rs.
const PeakCase peakCases[] {
    { "stereo unlinked", Set::stereo(), { 0.5f, -0.25f }, 0.0f, 1.0f, true, false, false, 0.5f, -0.25f, 0.5f, 0.25f },
    { "stereo half linked", Set::stereo(), { 0.5f, -0.25f }, 0.5f, 1.0f, true, false, false, 0.5f, -0.25f,
      0.8f * 0.5f * 0.5f + 0.5f * 0.5f, 0.8f * 0.5f * 0.5f + 0.5f * 0.25f },
    { "stereo fully linked: 0.8 of the loudest", Set::stereo(), { 0.5f, -0.25f }, 1.0f, 1.0f, true, false, false, 0.5f,
      -0.25f, 0.4f, 0.4f },
    { "trim scales lanes and link", Set::stereo(), { 0.5f, -0.25f }, 0.5f, 0.5f, true, false, false, 0.25f, -0.125f,
      0.8f * 0.25f * 0.5f + 0.5f * 0.25f, 0.8f * 0.25f * 0.5f + 0.5f * 0.125f },
    { "trim of 0 is silence", Set::stereo(), { 0.5f, -0.25f }, 0.5f, 0.0f, true, false, false, 0.0f, 0.0f, 0.0f, 0.0f },
    { "mono: its centre channel feeds both lanes", Set::mono(), { -0.5f }, 0.0f, 1.0f, true, false, false, -0.707f * 0.5f,
      -0.707f * 0.5f, 0.707f * 0.5f, 0.707f * 0.5f },
    { "mono with the centre out: silence", Set::mono(), { -0.5f }, 1.0f, 1.0f, false, false, false, 0.0f, 0.0f, 0.4f, 0.4f },
    { "5.1 centre in, LFE out", Set::create5point1(), surround, 0.0f, 1.0f, true, false, false,
      0.1f + 0.2f + 0.707f * 0.3f, -0.05f + 0.15f + 0.707f * 0.3f, 0.1f + 0.2f + 0.707f * 0.3f,
      std::fabs (-0.05f + 0.15f + 0.707f * 0.3f) },
    { "5.1 LFE in, centre out", Set::create5point1(), surround, 0.0f, 1.0f, false, true, false,
      0.1f + 0.2f - 0.707f * 0.9f, -0.05f + 0.15f - 0.707f * 0.9f, std::fabs (0.1f + 0.2f - 0.707f * 0.9f),
      std::fabs (-0.05f + 0.15f - 0.707f * 0.9f) },
    { "5.1 both out", Set::create5point1(), surround, 0.0f, 1.0f, false, false, false, 0.3f, 0.1f, 0.3f, 0.1f },
    { "5.1 linked: the LFE counts for the loudest though it is out", Set::create5point1(), surround, 1.0f, 1.0f, false,
      false, false, 0.3f, 0.1f, 0.8f * 0.9f, 0.8f * 0.9f },
    { "external stereo sidechain", Set::stereo(), { -0.5f, 0.25f }, 0.0f, 0.5f, true, false, true, -0.25f, 0.125f, 0.25f,
      0.125f },
    { "external mono sidechain drives both lanes", Set::stereo(), { -0.5f }, 0.5f, 1.0f, true, false, true, -0.5f, -0.5f,
      0.8f * 0.5f * 0.5f + 0.5f * 0.5f, 0.8f * 0.5f * 0.5f + 0.5f * 0.5f },
    { "NaN is silence, infinity is capped", Set::stereo(), { std::nanf (""), -INFINITY }, 0.0f, 1.0f, true, false, false,
      0.0f, -NonFiniteGuard::detectorLimit, 0.0f, NonFiniteGuard::detectorLimit },
};
} // namespace

// With an external source, the rig is prepared with as many sidechain channels as the case has
// values. The main layout is still used for routing.
TEST_P (DetectorLanes, FoldChannelsWithTheirWeightsLinkAndTrim)
{
    const auto& c = GetParam();
    DetectorRig rig (c.layout, c.external ? static_cast<int> (c.values.size()) : 0);
    BlockSettings settings;
    settings.link = c.link;
    settings.trimLin = c.trim;
    settings.useCentre = c.useCentre;
    settings.useLfe = c.useLfe;

    const auto out = rig.run (settings, c.values, c.external);

    // Every sample, the partial group of four at the end included.
    const auto near = [] (float actual, float expected)
    { return std::fabs (actual - expected) <= 1.0e-6f * std::max (1.0f, std::fabs (expected)); };

    // The tolerance scales with the expected value once that value exceeds 1. Below 1 it is an
    // absolute 1e-6.
    for (size_t i = 0; i < out.xL.size(); ++i)
    {
        ASSERT_PRED2 (near, out.signedL[i], c.signedL) << "sample " << i;
        ASSERT_PRED2 (near, out.signedR[i], c.signedR) << "sample " << i;
        ASSERT_PRED2 (near, out.xL[i], c.xL) << "sample " << i;
        ASSERT_PRED2 (near, out.xR[i], c.xR) << "sample " << i;
    }
}

// Every entry of peakCases becomes one instance, named by its case name.
INSTANTIATE_TEST_SUITE_P (Core, DetectorLanes, ::testing::ValuesIn (peakCases));

// The mean squares start at 0 and step with the RMS coefficient: with a constant input a the
// RMS part after n samples is a sqrt (1 - coeff^n), so the first samples show the blend's shape.
TEST (DetectorRms, BlendsPeakAndRmsOfLanesAndOfTheLinkedChannels)
{
    // amount is the RMS share of the blend, coeff is the per-sample RMS coefficient, and link is
    // the link amount; rmsTimeMs is set nonzero so that the blend is active.
    struct Case
    {
        float amount, coeff, link;
    };

    for (const auto c : { Case { 0.5f, 0.5f, 0.0f }, Case { 1.0f, 0.9f, 0.0f }, Case { 0.25f, 0.75f, 1.0f },
                          Case { 0.5f, 0.0f, 0.5f } })
    {
        SCOPED_TRACE (testing::Message() << "amount " << c.amount << " coeff " << c.coeff << " link " << c.link);
        DetectorRig rig (Set::stereo());
        BlockSettings settings;
        settings.rmsBlendAmount = c.amount;
        settings.rmsTimeMs = 1.0f;
        settings.link = c.link;
        const std::vector<float> values { 0.5f, -0.25f };

        const auto out = rig.run (settings, values, false, c.coeff);

        // n counts samples seen, so output n − 1 has had n RMS steps. Worked example with coeff
        // 0.5 and n = 1: rms = 0.5 × sqrt(0.5) ≈ 0.354, so with amount 0.5 the blend for xL is 0.5
        // × 0.354 + 0.5 × 0.5 ≈ 0.427. With coeff 0, the RMS part is |a| from the first sample on.
        for (size_t n = 1; n <= out.xL.size(); ++n)
        {
            const auto blend = [&] (float a)
            {
                const auto rms = std::sqrt (a * a * (1.0 - std::pow (static_cast<double> (c.coeff), n)) + 1.0e-20);
                return c.amount * rms + (1.0 - c.amount) * std::fabs (a);
            };
            // Link takes 0.8 of the louder of the two blended lanes, not of the raw peaks.
            const auto linked = 0.8 * std::max (blend (0.5f), blend (-0.25f)) * c.link;
            ASSERT_NEAR (out.xL[n - 1], linked + (1.0f - c.link) * blend (0.5f), 2.0e-6) << "sample " << n - 1;
            ASSERT_NEAR (out.xR[n - 1], linked + (1.0f - c.link) * blend (-0.25f), 2.0e-6) << "sample " << n - 1;
        }
    }
}

// The accumulators carry over from one block to the next, and the RMS blend is off without a time.
TEST (DetectorRms, StateCarriesAcrossBlocksAndNoTimeMeansPeak)
{
    // A fresh rig runs 100 samples in one block. A second rig runs 37 and then 63 samples, and its
    // last sample must match. The first sample of its second block is still below the 0.5 peak
    // because the RMS part has not settled.
    DetectorRig rig (Set::stereo());
    BlockSettings settings;
    settings.rmsBlendAmount = 1.0f;
    settings.rmsTimeMs = 1.0f;
    const std::vector<float> values { 0.5f, 0.5f };

    const auto whole = DetectorRig (Set::stereo()).run (settings, values, false, 0.9f, 100);
    rig.run (settings, values, false, 0.9f, 37);
    const auto second = rig.run (settings, values, false, 0.9f, 63);
    EXPECT_NEAR (second.xL.back(), whole.xL.back(), 1.0e-6f);
    EXPECT_LT (second.xL.front(), 0.5f);

    // With rmsTimeMs at 0, even a full RMS amount and coefficient 0.9 give the bare peak from the
    // very first sample.
    settings.rmsTimeMs = 0.0f;
    EXPECT_FLOAT_EQ (DetectorRig (Set::stereo()).run (settings, values, false, 0.9f).xL.front(), 0.5f);
}

// A low cut that runs away (here poles just outside the unit circle, as float coefficients placed them
// at high working rates) is cleared before its output exceeds what its input can drive a stable one to.
TEST (DetectorLowCut, RunawayStateIsClearedBeforeItReachesTheLanes)
{
    // Only the first stage's coefficients are replaced, by the unstable set described above, and
    // the filters are applied before any block runs.
    DetectorRig rig (Set::stereo());
    LowCutDesign unstable;
    unstable.frequencyHz = 10.0f;
    unstable.coefficients[0] = { 1.0, -2.0, 1.0, -2.0, 1.002 };
    rig.filters.apply (unstable);

    BlockSettings settings;
    // This context, unlike the rig's, is built with its final flag set to true.
    const LevelDetector::Context context { &settings, &rig.filters.forMode (0), &rig.rms, 0.0f, true };
    constexpr size_t blockSize = 256;
    constexpr float amplitude = 0.5f;
    std::vector<float> input (blockSize);
    const float* channels[] { input.data(), input.data() };
    Detection out { std::vector<float> (blockSize), std::vector<float> (blockSize), std::vector<float> (blockSize),
                    std::vector<float> (blockSize) };

    auto largest = 0.0f;
    // A slow sine at 0.003 rad per sample runs continuously across 100 blocks of 256 samples. Any
    // non-finite output sets largest to infinity, so the final check fails on it.
    for (size_t block = 0; block < 100; ++block) // without the guard the state grows about 1e11-fold
    {
        for (size_t i = 0; i < blockSize; ++i)
            input[i] = amplitude * std::sin (0.003f * static_cast<float> (block * blockSize + i));

        rig.detector.detectLanes (context, { channels, 2, false }, blockSize,
                                  { out.xL.data(), out.xR.data(), out.signedL.data(), out.signedR.data() });
        for (const auto* lane : { &out.xL, &out.signedL, &out.signedR })
            for (auto value : *lane)
                largest = std::isfinite (value) ? std::max (largest, std::abs (value)) : INFINITY;
    }

    // The bound of 5 is ten times the input amplitude.
    EXPECT_LT (largest, 10.0f * amplitude);
}

// The guard in four lanes gives what the scalar guard gives, bit for bit, on the values that need it.
TEST (DetectorGuard, LanesMatchTheScalarGuardOnHostileValues)
{
    // There are 15 values, so the last group of four holds three. Its fourth lane keeps the zero
    // that the brace initialiser gave it.
    const auto limit = NonFiniteGuard::detectorLimit;
    const float values[] { std::nanf (""), -std::nanf (""), INFINITY, -INFINITY, limit, -limit, std::nextafter (limit, INFINITY),
                           -2.0f * limit, std::numeric_limits<float>::max(), -0.0f, 0.0f, 1.0e-42f, -1.0e-42f, 0.5f, -0.25f };

    for (size_t i = 0; i < std::size (values); i += 4)
    {
        float in[4] {}, out[4];
        std::copy (values + i, values + std::min (i + 4, std::size (values)), in);
        NonFiniteGuard::detectorSample (Vec4::load (in)).store (out);

        for (size_t k = 0; k < 4; ++k)
        {
            const auto expected = NonFiniteGuard::detectorSample (in[k]);
            // memcmp compares bit patterns, so differences in NaN payload or in the sign of zero
            // count as mismatches.
            EXPECT_EQ (std::memcmp (&out[k], &expected, sizeof expected), 0) << "input " << in[k] << " gave " << out[k];
        }
    }
}
