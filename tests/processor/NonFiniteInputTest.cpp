/*
 * Feeds a processor NaN and infinite samples, on main or sidechain channels, and checks that the
 * result is exactly what zeros would give. It also drives the processor with near-float-max bursts
 * through a huge gain curve and checks that the output stays finite. Each parameterised case
 * builds two processors with identical settings, and only one of them sees the bad samples, in a
 * single block. The outputs are compared sample for sample over every block, so any state the bad
 * values left behind would show up as a difference in a later block.
 */
#include "ProcessorHarness.h"

#include "state/ParameterIds.h"

namespace id = ParameterIds;

namespace
{
struct FaultCase
{
    const char* name;
    float badValue;
    int badChannel; // 2 is the sidechain
    int oversampling;
    bool asym;
    // Block length passed to process. It may be shorter than the 256 the processor is prepared
    // for, as the last case's 251 is.
    int numSamples = 256;
    std::vector<int> badSamples { 0, 17, 100, 255 };
};

// Lets googletest print a parameterised case by its name in test output instead of as raw bytes.
void PrintTo (const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class NonFiniteInput : public ::testing::TestWithParam<FaultCase>
{
};

// Both harnesses come from here, so the faulty one and the reference one share every setting. The
// external sidechain source is chosen whenever the bad channel is 2 or above, so bad sidechain
// samples reach the detector.
ProcessorHarness makeProcessor (const FaultCase& c)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo(), 2);
    h->updateCurveStereo (kneeCurve(), { 0, 0 });
    h->updateCurveMid (kneeCurve(), { 0, 0 });
    h.set (id::rmsBlend, 50.0f);
    h.set (id::lowCut, 80.0f);
    h.set (id::chLink, 30.0f);
    h.set (id::asymMode, c.asym ? 1.0f : 0.0f);
    h.set (id::oversampling, static_cast<float> (c.oversampling));
    h.set (id::scSource, c.badChannel >= 2 ? 1.0f : 0.0f);
    h.prepare (48000.0, 256);
    return h;
}

// The channel number offsets the phase, so every channel carries different audio.
float testSignal (int channel, int64_t i)
{
    return 0.5f * std::sin (0.05f * static_cast<float> (i) + static_cast<float> (channel));
}
} // namespace

TEST_P (NonFiniteInput, IsTreatedAsSilenceAndLeavesNoStatePoisoned)
{
    const auto& c = GetParam();
    auto faulty = makeProcessor (c);
    auto reference = makeProcessor (c);

    // Bad samples go in at block 10 only, after the followers have settled. The 29 blocks after it
    // check that nothing carried over.
    for (int blockIndex = 0; blockIndex < 40; ++blockIndex)
    {
        juce::AudioBuffer<float> input (4, c.numSamples);
        faulty.fill (input, testSignal);
        // The copy is taken before the fault, so the reference sees the same samples with each bad
        // one replaced by zero.
        auto cleanInput = input;

        if (blockIndex == 10)
        {
            for (const auto i : c.badSamples)
            {
                input.setSample (c.badChannel, i, c.badValue);
                cleanInput.setSample (c.badChannel, i, 0.0f);
            }
        }

        faulty.process (input);
        reference.process (cleanInput);

        // Exact equality rather than a tolerance: a non-finite sample must act precisely as a
        // zero. Only the two main channels are compared.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < c.numSamples; ++i)
                ASSERT_EQ (input.getSample (channel, i), cleanInput.getSample (channel, i))
                    << "block " << blockIndex << " channel " << channel << " sample " << i;
    }

    // After the run every analysis slot must hold a finite level and gain, so the meters were not
    // poisoned either.
    const auto& feed = faulty->getAnalysisFeed();
    for (int slot = 0; slot < AnalysisFeed::numSlots; ++slot)
        EXPECT_TRUE (std::isfinite (feed.envLevel (static_cast<FeedSlot> (slot))) && std::isfinite (feed.gainDb (static_cast<FeedSlot> (slot))));
}

// The cases cover NaN, +inf and -inf, main and sidechain channels, all four oversampling modes and
// both detector modes. The last one puts a single NaN at sample 250 of a 251-sample block.
INSTANTIATE_TEST_SUITE_P (
    Faults, NonFiniteInput,
    ::testing::Values (FaultCase { "nan_main_1x", std::numeric_limits<float>::quiet_NaN(), 0, 0, false },
                       FaultCase { "inf_main_2x_asym", std::numeric_limits<float>::infinity(), 1, 1, true },
                       FaultCase { "minus_inf_main_8x", -std::numeric_limits<float>::infinity(), 0, 3, false },
                       FaultCase { "nan_sidechain_4x_asym", std::numeric_limits<float>::quiet_NaN(), 2, 2, true },
                       FaultCase { "inf_sidechain_1x", std::numeric_limits<float>::infinity(), 3, 0, false },
                       FaultCase { "nan_alone_in_the_tail_of_an_odd_block", std::numeric_limits<float>::quiet_NaN(), 1, 0,
                                   true, 251, { 250 } }));

TEST (NonFiniteInput, OverflowingLevelsRecoverWithinABlock)
{
    for (const auto oversampling : { 0, 3 })
    {
        ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
        // Output runs from -60 dB at -180 dB in to 0 dB at 0 dB in, so the gain is +120 dB at the
        // bottom and unity at full scale.
        h->updateCurveStereo ({ { -180.0f, -60.0f }, { 0.0f, 0.0f } }, { 1 }); // up to +120 dB of gain
        h.set (id::oversampling, static_cast<float> (oversampling));
        h.set (id::asymMode, 1.0f);
        // Zero attack and releases let the gain jump with the level, giving the filters no time to
        // ease the step.
        h.set (id::attack, 0.0f);
        h.set (id::release, 0.0f);
        h.set (id::release2, 0.0f);
        h.prepare (48000.0, 128);

        // A huge but finite burst overflows the filters after the gain stage; ordinary audio follows.
        const auto burst = h.block (ProcessorHarness::constant ({ 3.0e38f, -3.0e38f }), 128);
        // Even the burst block itself must come out finite.
        for (int i = 0; i < 128; ++i)
            ASSERT_TRUE (std::isfinite (burst.getSample (0, i)));

        // Four ordinary blocks follow, and each must be finite on both channels, so the overflow
        // did not latch into any state.
        for (int blockIndex = 0; blockIndex < 4; ++blockIndex)
        {
            const auto out = h.block (testSignal, 128);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 128; ++i)
                    ASSERT_TRUE (std::isfinite (out.getSample (channel, i))) << oversampling << "x block " << blockIndex;
        }
    }
}
