#include "ProcessorHarness.h"

#include "state/ParameterIds.h"

#include <cmath>

namespace id = ParameterIds;

/**
    The levels the processor hands its level meters: what enters (before the curve) and what
    leaves (after dry/wet, gains and match), per main channel, through the feed as the editor
    takes it, at every host rate and oversampling factor.
*/
namespace
{
constexpr double twoPi = 6.283185307179586;

/** Peak and RMS in dBFS of everything taken from the feed. */
struct Measured
{
    std::array<float, LevelMeterFeed::maxChannels> inPeak {}, outPeak {};
    std::array<double, LevelMeterFeed::maxChannels> inSquares {}, outSquares {};
    std::int64_t numSamples = 0;
    int numChannels = 0;
    int takes = 0;

    void add (const LevelMeterFeed::Totals& t)
    {
        for (size_t ch = 0; ch < inPeak.size(); ++ch)
        {
            inPeak[ch] = std::max (inPeak[ch], t.in[ch].peak);
            outPeak[ch] = std::max (outPeak[ch], t.out[ch].peak);
            inSquares[ch] += t.in[ch].sumOfSquares;
            outSquares[ch] += t.out[ch].sumOfSquares;
        }

        numSamples += t.numSamples;
        numChannels = t.numChannels;
        ++takes;
    }

    static float db (double linear) { return static_cast<float> (20.0 * std::log10 (linear)); }
    float inPeakDb (size_t ch) const { return db (inPeak[ch]); }
    float outPeakDb (size_t ch) const { return db (outPeak[ch]); }
    float inRmsDb (size_t ch) const { return db (std::sqrt (inSquares[ch] / static_cast<double> (numSamples))); }
    float outRmsDb (size_t ch) const { return db (std::sqrt (outSquares[ch] / static_cast<double> (numSamples))); }
};

/** Runs a signal for `seconds` and takes from the feed after every block, as a poll does; what
    the first `settleSeconds` brought (the oversampling filters filling) is left out. */
Measured runAndTake (ProcessorHarness& h, const ProcessorHarness::Signal& signal, double seconds, int blockSize,
                     double settleSeconds = 0.05)
{
    auto& feed = h->getLevelMeterFeed();
    LevelMeterFeed::Totals totals;
    Measured measured;
    const auto rate = h->getSampleRate();
    const auto blocks = static_cast<int> (seconds * rate / blockSize);

    for (int b = 0; b < blocks; ++b)
    {
        h.block (signal, blockSize);
        if (feed.take (totals) && b * blockSize > settleSeconds * rate)
            measured.add (totals);
    }

    return measured;
}

ProcessorHarness::Signal sine (std::vector<float> amplitudes, double frequency, double rate)
{
    return [amplitudes, frequency, rate] (int channel, int64_t i)
    {
        const auto index = static_cast<size_t> (channel);
        const auto amplitude = index < amplitudes.size() ? amplitudes[index] : 0.0f;
        return amplitude * static_cast<float> (std::sin (twoPi * frequency * static_cast<double> (i) / rate));
    };
}

struct RateCase
{
    double rate;
    int oversampling;
    int blockSize;
};

void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, oversampling " << c.oversampling << ", blocks of " << c.blockSize;
}

class LevelMeterFeedRates : public ::testing::TestWithParam<RateCase>
{
};

// L at -12 dBFS, R at -24: each channel reads its own peak and RMS (3.01 dB under a sine's
// peak) going in, and 6 dB less coming out of an Out Gain of -6 dB with the default curve.
TEST_P (LevelMeterFeedRates, SineReadsItsPeakAndRmsInAndOut)
{
    const auto& c = GetParam();
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    h.set (id::oversampling, static_cast<float> (c.oversampling));
    h.set (id::outGain, -6.0f);
    h.prepare (c.rate, c.blockSize);

    const std::vector<float> amplitudes { juce::Decibels::decibelsToGain (-12.0f), juce::Decibels::decibelsToGain (-24.0f) };
    const auto m = runAndTake (h, sine (amplitudes, 997.0, c.rate), 0.4, c.blockSize);

    ASSERT_GT (m.takes, 2);
    EXPECT_EQ (m.numChannels, 2) << "the sidechain is not a main channel";

    for (size_t ch = 0; ch < 2; ++ch)
    {
        const auto peakDb = ch == 0 ? -12.0f : -24.0f;
        EXPECT_NEAR (m.inPeakDb (ch), peakDb, 0.05f) << "channel " << ch;
        EXPECT_NEAR (m.inRmsDb (ch), peakDb - 3.01f, 0.05f) << "channel " << ch;
        EXPECT_NEAR (m.outPeakDb (ch), peakDb - 6.0f, 0.15f) << "channel " << ch;
        EXPECT_NEAR (m.outRmsDb (ch), peakDb - 9.01f, 0.1f) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (HostRatesAndOversampling, LevelMeterFeedRates,
                          ::testing::Values (RateCase { 22050.0, 0, 64 }, RateCase { 22050.0, 3, 1024 },
                                             RateCase { 44100.0, 1, 512 }, RateCase { 48000.0, 2, 128 },
                                             RateCase { 96000.0, 3, 256 }, RateCase { 192000.0, 1, 2048 },
                                             RateCase { 384000.0, 0, 4096 }, RateCase { 384000.0, 3, 512 }));

// Uniform noise between -a and a has the RMS a / sqrt 3; in the multichannel edition each of
// six channels gets its own level, and half dry (Wet / Dry 50 %) of a straight curve is the same.
TEST (LevelMeterFeed, NoiseInSixChannelsReadsEachChannelsLevel)
{
    ProcessorHarness h (Edition::MultiChannel, juce::AudioChannelSet::create5point1());
    h.set (id::mix, 50.0f);
    h.prepare (48000.0, 480);

    juce::Random random (7);
    const auto noise = [&random] (int channel, int64_t) { return (2.0f * random.nextFloat() - 1.0f) / static_cast<float> (channel + 1); };
    const auto m = runAndTake (h, noise, 1.0, 480);

    ASSERT_EQ (m.numChannels, 6);
    for (size_t ch = 0; ch < 6; ++ch)
    {
        const auto amplitudeDb = Measured::db (1.0 / static_cast<double> (ch + 1));
        EXPECT_NEAR (m.inPeakDb (ch), amplitudeDb, 0.05f) << "channel " << ch;
        EXPECT_NEAR (m.inRmsDb (ch), amplitudeDb - 4.77f, 0.1f) << "channel " << ch;
        EXPECT_NEAR (m.outRmsDb (ch), amplitudeDb - 4.77f, 0.1f) << "channel " << ch;
    }
}

// Silence reads as nothing at all; samples that are not numbers are left out of the input's
// reading (the rest still counts), and what leaves the plug-in then is finite.
TEST (LevelMeterFeed, SilenceAndNonFiniteInputGiveSaneReadings)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    h.prepare (48000.0, 256);

    const auto silent = runAndTake (h, ProcessorHarness::constant ({ 0.0f, 0.0f }), 0.2, 256, 0.0);
    ASSERT_GT (silent.takes, 2);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (silent.inPeak[ch], 0.0f);
        EXPECT_EQ (silent.outSquares[ch], 0.0);
    }

    const auto half = sine ({ 0.5f, 0.5f }, 1000.0, 48000.0);
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        const auto faulty = [&] (int channel, int64_t i) { return channel == 0 && i % 97 == 0 ? bad : half (channel, i); };
        const auto m = runAndTake (h, faulty, 0.3, 256, 0.0);

        EXPECT_NEAR (m.inPeakDb (0), -6.02f, 0.05f) << bad;
        EXPECT_NEAR (m.inRmsDb (0), -9.03f, 0.1f) << bad;
        EXPECT_NEAR (m.inPeakDb (1), -6.02f, 0.05f) << bad;

        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_TRUE (std::isfinite (m.outPeak[ch]) && std::isfinite (m.outSquares[ch])) << bad << " channel " << ch;
            EXPECT_LE (m.outPeak[ch], 1.0f) << bad << " channel " << ch;
        }
    }
}

// A take gets everything since the last one: a single-sample click between two takes is not lost,
// and nothing is counted twice.
TEST (LevelMeterFeed, ATakeMissesNoBlockAndCountsNoneTwice)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    h.prepare (48000.0, 64);
    auto& feed = h->getLevelMeterFeed();
    LevelMeterFeed::Totals totals;

    EXPECT_FALSE (feed.take (totals)) << "no block yet";

    Measured m;
    const auto click = [] (int, int64_t i) { return i == 300 ? 0.75f : 0.0f; };
    for (int round = 0; round < 20; ++round)
    {
        for (int b = 0; b < 5; ++b)
            h.block (click, 64);
        ASSERT_TRUE (feed.take (totals));
        m.add (totals);
    }

    // A take gets the blocks up to the one before the last take; the newest waits for the next.
    h.block (click, 64);
    ASSERT_TRUE (feed.take (totals));
    m.add (totals);
    EXPECT_FALSE (feed.take (totals)) << "nothing ran since";

    EXPECT_EQ (m.numSamples, 100 * 64);
    EXPECT_FLOAT_EQ (m.inPeak[0], 0.75f);
    EXPECT_NEAR (m.inSquares[0], 0.75 * 0.75, 1.0e-9);
}
} // namespace
