#include "display/LevelMeterModel.h"

#include <gtest/gtest.h>

#include <cmath>

/**
    The level meters' ballistics: RMS over the last 300 ms of audio whatever the block and poll
    sizes, a peak that falls 20 dB a second, a hold mark that stays 1.5 s and then falls, and a
    number that keeps the highest peak until it is reset.
*/
namespace
{
constexpr double rate = 48000.0;

/** The feed's totals for a steady signal of this peak and RMS on every channel given, over ms. */
LevelMeterFeed::Totals steady (std::vector<std::pair<float, float>> peakAndRms, double ms, double sampleRate = rate)
{
    LevelMeterFeed::Totals t;
    t.sampleRate = sampleRate;
    t.numSamples = static_cast<std::int64_t> (std::round (ms * sampleRate / 1000.0));
    t.numChannels = static_cast<int> (peakAndRms.size());

    for (size_t ch = 0; ch < peakAndRms.size(); ++ch)
    {
        const auto [peak, rms] = peakAndRms[ch];
        const auto squares = static_cast<double> (rms) * rms * static_cast<double> (t.numSamples);
        t.in[ch] = { peak, squares };
        t.out[ch] = { peak / 2.0f, squares / 4.0 };
    }

    return t;
}

float db (double linear)
{
    return static_cast<float> (20.0 * std::log10 (linear));
}

const LevelMeterModel::Bar& inBar (const LevelMeterModel& model, size_t bar = 0)
{
    return model.getReading().meters[0].bars[bar];
}

TEST (LevelMeterModel, RmsCoversTheLast300MsWhateverTheChunks)
{
    // Polls of 16 ms; blocks of 4096 at 22.05 kHz, which come every 186 ms; and one take a second.
    for (const auto chunkMs : { 16.0, 185.75, 1000.0 })
    {
        LevelMeterModel model;
        model.setChannelCount (2);
        for (double t = 0.0; t < 1000.0; t += chunkMs)
            model.update (steady ({ { 0.5f, 0.25f }, { 0.5f, 0.25f } }, chunkMs), chunkMs);

        EXPECT_NEAR (inBar (model).rmsDb, db (0.25), 0.01f) << chunkMs << " ms chunks";
        EXPECT_NEAR (model.getReading().meters[1].bars[0].rmsDb, db (0.125), 0.01f) << "Out, " << chunkMs << " ms chunks";

        // Half the window at a quarter of the power: the mean of the two.
        const auto quieter = std::min (chunkMs, 150.0);
        model.update (steady ({ { 0.125f, 0.125f }, { 0.125f, 0.125f } }, quieter), quieter);
        const auto share = quieter / 300.0;
        const auto expected = std::sqrt (share * 0.125 * 0.125 + (1.0 - share) * 0.25 * 0.25);
        EXPECT_NEAR (inBar (model).rmsDb, db (expected), 0.05f) << chunkMs << " ms chunks";
    }
}

TEST (LevelMeterModel, PeakFallsAndHoldStaysThenFalls)
{
    LevelMeterModel model;
    model.setChannelCount (2);
    model.update (steady ({ { 0.5f, 0.3f }, { 0.1f, 0.05f } }, 16.0), 16.0);
    EXPECT_NEAR (inBar (model).peakDb, db (0.5), 1.0e-4f);
    EXPECT_NEAR (inBar (model, 1).peakDb, db (0.1), 1.0e-4f) << "each channel has its bar";

    // Silence for 1.4 s: the peak has fallen 28 dB, the hold mark has not moved.
    for (int i = 0; i < 70; ++i)
        model.update (steady ({ { 0.0f, 0.0f }, { 0.0f, 0.0f } }, 20.0), 20.0);

    EXPECT_NEAR (inBar (model).peakDb, db (0.5) - 28.0f, 0.01f);
    EXPECT_NEAR (inBar (model).holdDb, db (0.5), 1.0e-4f);
    EXPECT_EQ (inBar (model).rmsDb, LevelMeterModel::silentDb) << "300 ms of silence";

    // 0.6 s more: held 1.5 s, then fallen for 0.5 s, at the peak's pace.
    for (int i = 0; i < 30; ++i)
        model.update (steady ({ { 0.0f, 0.0f }, { 0.0f, 0.0f } }, 20.0), 20.0);

    EXPECT_NEAR (inBar (model).holdDb, db (0.5) - 10.0f, 0.01f);
    EXPECT_NEAR (model.getReading().meters[0].highestPeakDb, db (0.5), 1.0e-4f) << "the number holds";

    // A new, lower peak does not lower the number; a reset clears it and the mark of that meter only.
    model.update (steady ({ { 0.25f, 0.1f }, { 0.0f, 0.0f } }, 20.0), 20.0);
    EXPECT_NEAR (model.getReading().meters[0].highestPeakDb, db (0.5), 1.0e-4f);
    model.resetHold (0);
    EXPECT_EQ (model.getReading().meters[0].highestPeakDb, LevelMeterModel::silentDb);
    EXPECT_EQ (inBar (model).holdDb, inBar (model).peakDb);
    EXPECT_NEAR (model.getReading().meters[1].highestPeakDb, db (0.25), 1.0e-4f) << "Out keeps its number";

    // Years of silence never go below silentDb.
    for (int i = 0; i < 500; ++i)
        model.idle (20.0);
    EXPECT_EQ (inBar (model).peakDb, LevelMeterModel::silentDb);
    EXPECT_EQ (inBar (model).holdDb, LevelMeterModel::silentDb);
}

TEST (LevelMeterModel, BarsFollowTheChannelCount)
{
    struct Case
    {
        int channels;
        int bars;
    };

    for (const auto& c : { Case { 1, 1 }, Case { 2, 2 }, Case { 6, 1 }, Case { 32, 1 } })
    {
        LevelMeterModel model;
        model.setChannelCount (c.channels);

        // Every channel quiet but one in the middle, the loudest.
        std::vector<std::pair<float, float>> levels (static_cast<size_t> (c.channels), { 0.01f, 0.005f });
        levels[static_cast<size_t> (c.channels / 2)] = { 0.8f, 0.4f };
        model.update (steady (levels, 400.0), 400.0);

        const auto& meter = model.getReading().meters[0];
        ASSERT_EQ (meter.barCount, c.bars) << c.channels << " channels";
        const auto& loudBar = meter.bars[static_cast<size_t> (c.bars == 2 ? 1 : 0)];
        EXPECT_NEAR (loudBar.peakDb, db (0.8), 1.0e-4f) << c.channels << " channels";
        EXPECT_NEAR (loudBar.rmsDb, db (0.4), 0.01f) << c.channels << " channels";
        EXPECT_NEAR (meter.highestPeakDb, db (0.8), 1.0e-4f);
    }
}

// Large blocks leave polls without audio; only a pause longer than any block period means the
// audio stopped, and then the RMS falls as over silence.
TEST (LevelMeterModel, StoppedAudioFallsButSparseBlocksDoNot)
{
    LevelMeterModel model;
    model.setChannelCount (2);
    model.update (steady ({ { 0.5f, 0.25f }, { 0.5f, 0.25f } }, 400.0), 16.0);

    for (int i = 0; i < 25; ++i) // 400 ms without a block
        model.idle (16.0);
    EXPECT_NEAR (inBar (model).rmsDb, db (0.25), 0.01f);

    for (int i = 0; i < 25; ++i) // 400 ms more: stopped for 300 ms of it
        model.idle (16.0);
    EXPECT_EQ (inBar (model).rmsDb, LevelMeterModel::silentDb);
}

TEST (LevelMeterModel, LayoutKeepsBarsInsideTheStripAndOnTheScale)
{
    for (const auto bars : { 1, 2 })
    {
        const auto layout = LevelMeterModel::computeLayout (96, 800, bars);
        const juce::Rectangle<int> strip (96, 800);
        juce::Rectangle<int> previous;

        for (const auto& parts : layout.meters)
        {
            for (int b = 0; b < bars; ++b)
            {
                const auto& bar = parts.bars[static_cast<size_t> (b)];
                EXPECT_TRUE (strip.contains (bar)) << bars;
                EXPECT_GE (bar.getWidth(), 8) << "readable at half size";
                EXPECT_FALSE (bar.intersects (previous));
                EXPECT_FALSE (bar.intersects (layout.labelColumn));
                previous = bar;
            }
        }

        EXPECT_FLOAT_EQ (layout.yOf (LevelMeterModel::topDb), static_cast<float> (layout.barsTop));
        EXPECT_FLOAT_EQ (layout.yOf (-1000.0f), static_cast<float> (layout.barsBottom));
    }
}
} // namespace
