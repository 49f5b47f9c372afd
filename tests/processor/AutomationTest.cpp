/*
 * Checks that a parameter jump between blocks, as host automation makes it, glides without audible
 * steps and ends where an instance that always had the new value would be. Each case drives a
 * fresh harness with the knee curve and a constant 0.5 input, first for 1 s at the old value and
 * then for 0.1 s at the new one. A second harness runs 1.1 s at the new value alone as a
 * reference. Both runs come out the same length, so their samples compare by index.
 */
#include "ProcessorHarness.h"

#include "state/ParameterIds.h"

namespace id = ParameterIds;

namespace
{
struct HostAutomationCase
{
    const char* name;
    const char* parameter;
    float from;
    float to;
    float attackMs;
    bool settlesExactly; // leaves the detector alone, so the settled output is bit for bit the same
};

// Lets GoogleTest print a case by its name in test output instead of as raw bytes.
void PrintTo (const HostAutomationCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostAutomation : public ::testing::TestWithParam<std::tuple<HostAutomationCase, int>>
{
};

float dB (float x)
{
    // Taking abs first gives the level of negative samples too; a zero sample maps to minus
    // infinity.
    return 20.0f * std::log10 (std::abs (x));
}

/** The knee example at full wet with one parameter at `value`; returns the left channel of every block. */
std::vector<float> kneeRun (ProcessorHarness& h, const HostAutomationCase& c, float value, double seconds, int blockSize)
{
    h.set (c.parameter, value);
    std::vector<float> left;

    // Runs whole blocks until at least seconds * rate samples are done. At 48 kHz with 512-sample
    // blocks, 1.0 s is 94 blocks (48128 samples), 0.1 s is 10 blocks (5120) and 1.1 s is 104
    // blocks (53248), which matches 48128 + 5120.
    for (int64_t done = 0; done < static_cast<int64_t> (seconds * h->getSampleRate()); done += blockSize)
    {
        const auto out = h.block (ProcessorHarness::constant ({ 0.5f, 0.5f }), blockSize);
        left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + blockSize);
    }

    return left;
}

void prepareKnee (ProcessorHarness& h, const HostAutomationCase& c, int mode, int blockSize)
{
    h->updateCurveStereo (kneeCurve(), { 0, 0 });
    h.set (id::rmsBlend, 0.0f);
    h.set (id::mix, 100.0f);
    h.set (id::attack, c.attackMs);
    h.set (id::oversampling, static_cast<float> (mode));
    h.prepare (48000.0, blockSize);
}
} // namespace

TEST_P (HostAutomation, JumpBetweenBlocksRampsWithoutAStepAndSettlesWhereItWould)
{
    const auto& [c, mode] = GetParam();
    constexpr int blockSize = 512;

    ProcessorHarness automated (Edition::Stereo, juce::AudioChannelSet::stereo());
    prepareKnee (automated, c, mode, blockSize);
    auto output = kneeRun (automated, c, c.from, 1.0, blockSize);
    // Index of the first sample made at the new value, 48128 here.
    const auto change = output.size();
    const auto after = kneeRun (automated, c, c.to, 0.1, blockSize);
    output.insert (output.end(), after.begin(), after.end());

    auto largestStepDb = 0.0f;
    // Starting at the change makes the first step measured run from the last old sample to the
    // first new one.
    for (auto i = change; i < output.size(); ++i)
        largestStepDb = std::max (largestStepDb, std::abs (dB (output[i]) - dB (output[i - 1])));
    EXPECT_LE (largestStepDb, 1.0f);

    ProcessorHarness steady (Edition::Stereo, juce::AudioChannelSet::stereo());
    prepareKnee (steady, c, mode, blockSize);
    const auto reference = kneeRun (steady, c, c.to, 1.1, blockSize);
    // 25 ms after the change is 1200 samples at 48 kHz; exact equality is asked only from there
    // on.
    const auto settled = change + static_cast<size_t> (0.025 * 48000.0);

    // Oversampling filters remember the ramp a while, and a slow dB-domain release settles only
    // to within float resolution, so that, and a trim change, compare within 0.1 dB.
    if (mode == 0 && c.settlesExactly)
        for (auto i = settled; i < output.size(); ++i)
            ASSERT_EQ (output[i], reference[i]) << "sample " << i - change << " after the change";
    else
        EXPECT_NEAR (dB (output.back()), dB (reference.back()), 0.1f);

}

// Three cases times oversampling settings 0 and 2 make six runs.
INSTANTIATE_TEST_SUITE_P (
    Parameters, HostAutomation,
    ::testing::Combine (::testing::Values (HostAutomationCase { "out_gain_0_to_minus_24_dB", id::outGain, 0.0f, -24.0f, 25.0f, true },
                                           HostAutomationCase { "wet_100_to_0_percent", id::mix, 100.0f, 0.0f, 25.0f, true },
                                           HostAutomationCase { "sc_trim_0_to_24_dB_instant_attack", id::scTrim, 0.0f, 24.0f, 0.0f, false }),
                        ::testing::Values (0, 2)));
