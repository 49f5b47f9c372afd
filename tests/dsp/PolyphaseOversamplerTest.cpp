/*
 * Checks PolyphaseOversampler against the framework's Oversampling with half-band polyphase IIR
 * filters, exact to the bit, over channel counts and 2x to 8x factors. Each block is filled with
 * fresh noise, copied so that both oversamplers get identical input, taken up, compared, scaled by
 * 0.5 in the oversampled domain, and taken down in place, where the two results are compared
 * again.
 */
#include "dsp/PolyphaseOversampler.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using Framework = juce::dsp::Oversampling<float>;

// numStages is the number of 2x stages, so the factor is 2 to the power numStages.
struct OversamplerCase
{
    size_t numChannels;
    size_t numStages;
};

void PrintTo (const OversamplerCase& c, std::ostream* os)
{
    *os << c.numChannels << " channels, " << (1 << c.numStages) << "x";
}

class PolyphaseOversamplerTest : public ::testing::TestWithParam<OversamplerCase>
{
};
} // namespace

// The same filters and arithmetic as the framework's oversampler: the same samples, bit for bit,
// through blocks of changing length (odd ones too), a gain between up and down, and a reset.
TEST_P (PolyphaseOversamplerTest, MatchesTheFrameworkSampleForSample)
{
    const auto [numChannels, numStages] = GetParam();
    constexpr size_t maxBlock = 96;

    // The framework is built with maximum-quality filters and without integer latency; the latency
    // check below then compares the two reported latencies.
    Framework framework (numChannels, numStages, Framework::filterHalfBandPolyphaseIIR, true, false);
    PolyphaseOversampler fast (numChannels, numStages);
    framework.initProcessing (maxBlock);
    fast.initProcessing (maxBlock);
    EXPECT_EQ (fast.getLatencyInSamples(), framework.getLatencyInSamples());

    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    juce::AudioBuffer<float> expected (static_cast<int> (numChannels), maxBlock);
    juce::AudioBuffer<float> actual (static_cast<int> (numChannels), maxBlock);

    // The lengths include 1 and odd sizes, and no block exceeds the 96 given to initProcessing.
    // Both oversamplers are reset before the block of 2, so the blocks after it test a restart
    // from cleared state.
    for (const size_t blockSize : { 96u, 1u, 37u, 64u, 95u, 2u, 96u, 50u })
    {
        if (blockSize == 2)
        {
            framework.reset();
            fast.reset();
        }

        for (int channel = 0; channel < static_cast<int> (numChannels); ++channel)
            for (size_t i = 0; i < blockSize; ++i)
                expected.setSample (channel, static_cast<int> (i), noise (random));
        actual.makeCopyOf (expected, true);

        auto expectedBlock = juce::dsp::AudioBlock<float> (expected).getSubBlock (0, blockSize);
        auto actualBlock = juce::dsp::AudioBlock<float> (actual).getSubBlock (0, blockSize);
        const auto expectedUp = framework.processSamplesUp (expectedBlock);
        const auto actualUp = fast.processSamplesUp (actualBlock);
        ASSERT_EQ (actualUp.getNumSamples(), expectedUp.getNumSamples());

        for (size_t channel = 0; channel < numChannels; ++channel)
        {
            for (size_t i = 0; i < expectedUp.getNumSamples(); ++i)
            {
                ASSERT_EQ (actualUp.getSample (static_cast<int> (channel), static_cast<int> (i)),
                           expectedUp.getSample (static_cast<int> (channel), static_cast<int> (i)))
                    << "up, block of " << blockSize << ", channel " << channel << ", sample " << i;
            }
        }

        // The up blocks refer to each oversampler's internal buffer, so this scaling is what the
        // down pass reads. The down pass then writes back into expected and actual.
        expectedUp.multiplyBy (0.5f);
        actualUp.multiplyBy (0.5f);
        framework.processSamplesDown (expectedBlock);
        fast.processSamplesDown (actualBlock);

        for (int channel = 0; channel < static_cast<int> (numChannels); ++channel)
            for (int i = 0; i < static_cast<int> (blockSize); ++i)
                ASSERT_EQ (actual.getSample (channel, i), expected.getSample (channel, i))
                    << "down, block of " << blockSize << ", channel " << channel << ", sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (ChannelsAndFactors, PolyphaseOversamplerTest,
                          ::testing::Values (OversamplerCase { 1, 1 }, OversamplerCase { 2, 1 }, OversamplerCase { 2, 2 },
                                             OversamplerCase { 2, 3 }, OversamplerCase { 3, 3 },
                                             OversamplerCase { 12, 2 }));
