/*
 * Runs the processor across editions and layouts and checks that processing makes no heap
 * allocation and takes no mutex lock, after one warm-up block per oversampling mode. Between
 * blocks it changes parameters, curves and block sizes as a host might. Only the processBlock call
 * sits inside a RealtimeProbe scope, and the test skips where the probe is unavailable.
 */
#include "ProcessorHarness.h"
#include "RealtimeProbe.h"

#include "state/ParameterIds.h"

namespace id = ParameterIds;

namespace
{
// One instantiation: a label, the edition, the main channel set, the sidechain channel count (0
// gives a disabled sidechain bus; read only for the stereo edition), and whether
// switchEverythingOn runs.
struct RealtimeCase
{
    const char* name;
    Edition edition;
    juce::AudioChannelSet layout;
    int sidechainChannels;
    bool everythingOn;
};

// Lets GoogleTest print a case by its label in test names and failure messages.
void PrintTo (const RealtimeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Realtime : public ::testing::TestWithParam<RealtimeCase>
{
};

// Unity up to -30 dB; above that, -30 dB to 0 dB in maps to -30 dB to -12 dB out.
const CurvePoints threePoints { { -180.0f, -180.0f }, { -30.0f, -30.0f }, { 0.0f, -12.0f } };

// Moves detector, filter, link and routing settings off their defaults and sets mid and side
// curves, so more processing paths run. The external sidechain source is chosen only when a
// sidechain bus has channels.
void switchEverythingOn (ProcessorHarness& h, bool external)
{
    h.set (id::rmsBlend, 60.0f);
    h.set (id::rmsTime, 5.0f);
    h.set (id::lowCut, 120.0f);
    h.set (id::chLink, 50.0f);
    h.set (id::asymMode, 1.0f);
    h.set (id::lfeToSC, 1.0f);
    if (external)
        h.set (id::scSource, 1.0f);
    h->updateCurveMid (threePoints, { 0, 0 });
    h->updateCurveSide (threePoints, { 0, 1 });
}
} // namespace

TEST_P (Realtime, SteadyBlocksNeitherAllocateNorLockAcrossModeSwitches)
{
    if (! RealtimeProbe::isAvailable())
        GTEST_SKIP() << "allocation counting is off under sanitizers";

    const auto& c = GetParam();
    constexpr int blockSize = 256;
    ProcessorHarness h (c.edition, c.layout, c.sidechainChannels);
    if (c.everythingOn)
        switchEverythingOn (h, c.sidechainChannels > 0);
    h->updateCurveStereo (threePoints, { 0, 0 });
    // Prepared at 48 kHz with 256-sample blocks; no later block is longer than this.
    h.prepare (48000.0, blockSize);

    // Channel c gets a sine of 0.003 × (c + 1) radians per sample, so no two channels carry the
    // same signal.
    const auto signal = [] (int channel, int64_t i)
    { return 0.7f * std::sin (0.003f * static_cast<float> (i) * static_cast<float> (channel + 1)); };
    juce::AudioBuffer<float> buffer (h.numChannels(), blockSize);

    // One block per mode at this size and layout: the only blocks allowed to allocate.
    for (int mode = 0; mode < 4; ++mode)
    {
        h.set (id::oversampling, static_cast<float> (mode));
        h.fill (buffer, signal);
        h.process (buffer);
    }

    RealtimeProbe::Counts total;
    // A fixed seed makes the 120 blocks of changes the same on every run.
    juce::Random random (42);

    for (int blockIndex = 0; blockIndex < 120; ++blockIndex)
    {
        // Host-side changes between blocks: mode switches, rebuilds, ramps, curve edits, shorter blocks.
        h.set (id::oversampling, static_cast<float> (random.nextInt (4)));
        h.set (id::attack, random.nextFloat() * 50.0f);
        h.set (id::outGain, random.nextFloat() * 24.0f - 12.0f);
        h.set (id::mix, random.nextFloat() * 100.0f);
        h.set (id::scTrim, random.nextFloat() * 24.0f - 12.0f);
        h.set (id::lowCut, 9.0f + random.nextFloat() * 200.0f);
        // Every fifth block also changes lookahead to 0 or up to 20, and listen to one of three
        // positions.
        if (blockIndex % 5 == 0)
        {
            h.set (id::lookahead, random.nextBool() ? 0.0f : random.nextFloat() * 20.0f);
            h.set (id::listen, static_cast<float> (random.nextInt (3)));
        }
        // Every tenth block replaces the stereo curve with a knee whose x lies between -21 and -20
        // dB.
        if (blockIndex % 10 == 0)
            h->updateCurveStereo ({ { -180.0f, -180.0f }, { -20.0f - random.nextFloat(), -20.0f }, { 0.0f, -8.0f } }, { 0, 0 });

        // Blocks 0, 7, 14 and so on get a random length from 1 to 256 samples, since nextInt
        // (blockSize) returns 0 to 255.
        const auto numSamples = blockIndex % 7 == 0 ? 1 + random.nextInt (blockSize) : blockSize;
        // avoidReallocating keeps the 256-sample storage as the size changes; this runs outside
        // the probe either way.
        buffer.setSize (h.numChannels(), numSamples, false, false, true);
        h.fill (buffer, signal);

        {
            // Only processBlock runs inside the scope, so the setting and filling above are not
            // counted.
            const RealtimeProbe::Scope probe;
            h.process (buffer);
            // counts() returns the growth since the scope opened, and both reads come after
            // processing.
            total.allocations += probe.counts().allocations;
            total.locks += probe.counts().locks;
        }
    }

    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.locks, 0);
}

INSTANTIATE_TEST_SUITE_P (
    Layouts, Realtime,
    ::testing::Values (
        RealtimeCase { "stereo_default", Edition::Stereo, juce::AudioChannelSet::stereo(), 0, false },
        RealtimeCase { "stereo_everything", Edition::Stereo, juce::AudioChannelSet::stereo(), 0, true },
        RealtimeCase { "mono_everything", Edition::Stereo, juce::AudioChannelSet::mono(), 0, true },
        RealtimeCase { "stereo_sidechain_everything", Edition::Stereo, juce::AudioChannelSet::stereo(), 2, true },
        RealtimeCase { "surround_5_1_everything", Edition::MultiChannel, juce::AudioChannelSet::create5point1(), 0, true },
        RealtimeCase { "immersive_7_1_4_everything", Edition::MultiChannel,
                       juce::AudioChannelSet::create7point1point4(), 0, true },
        RealtimeCase { "discrete_32_everything", Edition::MultiChannel, juce::AudioChannelSet::discreteChannels (32), 0,
                       true }));

// Checks the probe itself. make_unique of a 100-float vector allocates at least twice, once for
// the vector and once for its storage, and locking a std::mutex calls pthread_mutex_lock once.
TEST (RealtimeProbe, SeesAllocationsAndLocks)
{
    if (! RealtimeProbe::isAvailable())
        GTEST_SKIP();

    std::mutex mutex;
    const RealtimeProbe::Scope probe;
    auto block = std::make_unique<std::vector<float>> (100);
    const std::scoped_lock lock (mutex);
    EXPECT_GE (probe.counts().allocations, 2);
    EXPECT_EQ (probe.counts().locks, 1);
}
