/*
 * Tests LevelHistory, which keeps a dB history per ring from the envelope levels it reads out of
 * an AnalysisFeed. The helpers turn dB into linear levels for the feed and collect the newest
 * sample of each ring. The tests cover the floor of the level conversion, newest-first reading
 * across the ring's wrap, which feed slots each curve mode, channel count and asymmetric setting
 * records, and the clearing that follows a change of the asymmetric setting.
 */
#include "display/LevelHistory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Ring indices come from LevelHistory itself, so the tests follow its layout.
constexpr int ringL = LevelHistory::ringL, ringPosL = LevelHistory::ringPosL, ringMid = LevelHistory::ringMid;
constexpr float floorDb = LevelHistory::minDbFloor;

float linear (float db)
{
    // 20 dB per decade of amplitude: -20 dB is 0.1 and 0 dB is 1.
    return std::pow (10.0f, db / 20.0f);
}

void setAllLevels (AnalysisFeed& feed, float db)
{
    for (int slot = 0; slot < AnalysisFeed::numSlots; ++slot)
        feed.setEnvLevel (static_cast<FeedSlot> (slot), linear (db));
}

std::array<float, LevelHistory::numRings> newestSamples (const LevelHistory& history)
{
    // Age 0 is the newest sample of each ring.
    std::array<float, LevelHistory::numRings> values {};
    for (int ring = 0; ring < LevelHistory::numRings; ++ring)
        values[static_cast<size_t> (ring)] = history.sampleAt (ring, 0);
    return values;
}
} // namespace

TEST (LevelHistory, LevelConversionFloorsAtMinus120)
{
    // Zero, negative and vanishingly small levels all read as the floor instead of taking a log of
    // zero or of a negative number.
    EXPECT_FLOAT_EQ (LevelHistory::levelToDb (0.0f), floorDb);
    EXPECT_FLOAT_EQ (LevelHistory::levelToDb (-0.5f), floorDb);
    EXPECT_FLOAT_EQ (LevelHistory::levelToDb (1.0e-9f), floorDb);
    EXPECT_FLOAT_EQ (LevelHistory::levelToDb (1.0f), 0.0f);
    EXPECT_NEAR (LevelHistory::levelToDb (0.1f), -20.0f, 1.0e-5f);
}

TEST (LevelHistory, NewestSampleFirstAcrossTheWrap)
{
    AnalysisFeed feed;
    LevelHistory history (CurveMode::Stereo);

    // A new history reads the floor at every age.
    for (int age = 0; age < LevelHistory::historyLength; ++age)
        EXPECT_FLOAT_EQ (history.sampleAt (ringL, age), floorDb);

    // One and a half laps of distinct levels: -1, -2, ... dB.
    const auto pushes = LevelHistory::historyLength * 3 / 2;
    for (int i = 1; i <= pushes; ++i)
    {
        feed.setEnvLevel (FeedSlot::L, linear (-0.25f * static_cast<float> (i)));
        history.push (feed, 2, false);
    }

    // Age historyLength - 1 is the oldest sample still kept; earlier pushes have been overwritten.
    for (int age : { 0, 1, 100, LevelHistory::historyLength - 1 })
        EXPECT_NEAR (history.sampleAt (ringL, age), -0.25f * static_cast<float> (pushes - age), 1.0e-4f) << age;

    feed.setEnvLevel (FeedSlot::L, 0.0f);
    history.push (feed, 2, false);
    EXPECT_FLOAT_EQ (history.sampleAt (ringL, 0), floorDb) << "level 0 is recorded as the floor";
}

TEST (LevelHistory, RingsRecordTheirSlotsOnlyWhenTheyApply)
{
    AnalysisFeed feed;
    // Each slot gets its own level, so a ring's reading shows which slot fed it.
    feed.setEnvLevel (FeedSlot::L, linear (-10.0f));
    feed.setEnvLevel (FeedSlot::R, linear (-11.0f));
    feed.setEnvLevel (FeedSlot::PosL, linear (-12.0f));
    feed.setEnvLevel (FeedSlot::NegL, linear (-13.0f));
    feed.setEnvLevel (FeedSlot::PosR, linear (-14.0f));
    feed.setEnvLevel (FeedSlot::NegR, linear (-15.0f));
    feed.setEnvLevel (FeedSlot::Mid, linear (-16.0f));
    feed.setEnvLevel (FeedSlot::Side, linear (-17.0f));

    LevelHistory stereo (CurveMode::Stereo), mid (CurveMode::Mid), side (CurveMode::Side);
    auto channels = 2;
    auto asymmetric = false;
    const auto pushAll = [&] { for (auto* h : { &stereo, &mid, &side }) h->push (feed, channels, asymmetric); };
    const auto near = [] (std::array<float, 8> actual, std::array<float, 8> expected)
    {
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 1.0e-4f) << "ring " << i;
    };
    const auto f = floorDb;

    pushAll();
    // Symmetric stereo with two channels records L and R in rings 0 and 1. Mid and Side histories
    // fill only their own rings, 6 and 7.
    near (newestSamples (stereo), { -10, -11, f, f, f, f, f, f });
    near (newestSamples (mid), { f, f, f, f, f, f, -16, f });
    near (newestSamples (side), { f, f, f, f, f, f, f, -17 });

    // In asymmetric mode stereo records the positive and negative rings 2 to 5 instead, and L and
    // R read the floor. The Mid history is unaffected.
    asymmetric = true;
    pushAll();
    near (newestSamples (stereo), { f, f, -12, -13, -14, -15, f, f });
    near (newestSamples (mid), { f, f, f, f, f, f, -16, f });

    // With one channel only the left-side rings take values.
    channels = 1;
    pushAll();
    near (newestSamples (stereo), { f, f, -12, -13, f, f, f, f });
    asymmetric = false;
    // Only stereo is pushed. Turning asymmetry off clears its history, and its newest sample is L
    // alone.
    stereo.push (feed, channels, asymmetric);
    near (newestSamples (stereo), { -10, f, f, f, f, f, f, f });
}

TEST (LevelHistory, SwitchingTheAsymmetricModeClearsTheHistory)
{
    AnalysisFeed feed;
    setAllLevels (feed, -30.0f);
    LevelHistory history (CurveMode::Stereo);
    LevelHistory hidden (CurveMode::Mid);

    for (int i = 0; i < 10; ++i)
        history.push (feed, 2, false);
    hidden.push (feed, 2, false);

    // The first asymmetric push after ten symmetric ones records the new sample and clears
    // everything older.
    history.push (feed, 2, true);
    EXPECT_NEAR (history.sampleAt (ringPosL, 0), -30.0f, 1.0e-4f);

    for (int ring = 0; ring < LevelHistory::numRings; ++ring)
        for (int age = 1; age < LevelHistory::historyLength; ++age)
            ASSERT_FLOAT_EQ (history.sampleAt (ring, age), floorDb) << "ring " << ring << ", age " << age;

    // Clearing happens inside push, so the Mid history still holds its symmetric sample until it
    // is pushed.
    EXPECT_NEAR (hidden.sampleAt (ringMid, 0), -30.0f, 1.0e-4f) << "a history not pushed is not cleared yet";
    hidden.push (feed, 2, true);
    // Age 1 held the old -30 dB sample before this push cleared it.
    EXPECT_FLOAT_EQ (hidden.sampleAt (ringMid, 1), floorDb) << "it clears at its next push";
}
