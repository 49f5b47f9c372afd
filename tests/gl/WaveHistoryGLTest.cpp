/*
 * Tests the per-mode level history, which records the analysis feed into rings of dB values, one
 * sample per push. The tests write envelope levels into the feed in place of the audio thread,
 * push, and read back through sampleAt, where age 0 is the newest sample. They cover the dB
 * conversion and its floor, and the wrap of the ring. They also cover which feed slots each curve
 * mode records under each channel layout and asymmetric setting, and the clearing of a history
 * when the asymmetric mode changes.
 */
#include "gl/GLTestSupport.h"
#include "gl/WaveHistoryGL.h"

#include <gtest/gtest.h>

namespace
{
// These are ring indices as the expectations below use them: ring 0 holds L, ring 2 holds PosL and
// ring 6 holds Mid.
constexpr int ringL = 0, ringPosL = 2, ringMid = 6;
constexpr float floorDb = WaveHistoryGL::minDbFloor;

void setAllLevels (TalvoraAudioProcessor& processor, float db)
{
    for (int slot = 0; slot < AnalysisFeed::numSlots; ++slot)
        gltest::feedOf (processor).setEnvLevel (static_cast<FeedSlot> (slot), gltest::linear (db));
}

std::array<float, WaveHistoryGL::numRings> newestSamples (const WaveHistoryGL& history)
{
    std::array<float, WaveHistoryGL::numRings> values {};
    for (int ring = 0; ring < WaveHistoryGL::numRings; ++ring)
        values[static_cast<size_t> (ring)] = history.sampleAt (ring, 0);
    return values;
}
} // namespace

TEST (WaveHistoryGL, LevelConversionFloorsAtMinus120)
{
    // Zero, negative and tiny levels all give the floor. 1.0e-9 would be -180 dB, which is under
    // it.
    EXPECT_FLOAT_EQ (WaveHistoryGL::levelToDb (0.0f), floorDb);
    EXPECT_FLOAT_EQ (WaveHistoryGL::levelToDb (-0.5f), floorDb);
    EXPECT_FLOAT_EQ (WaveHistoryGL::levelToDb (1.0e-9f), floorDb);
    EXPECT_FLOAT_EQ (WaveHistoryGL::levelToDb (1.0f), 0.0f);
    EXPECT_NEAR (WaveHistoryGL::levelToDb (0.1f), -20.0f, 1.0e-5f);
}

TEST (WaveHistoryGL, NewestSampleFirstAcrossTheWrap)
{
    TalvoraAudioProcessor processor;
    WaveHistoryGL history (processor, CurveMode::Stereo);

    // A new history reads as the floor at every age.
    for (int age = 0; age < WaveHistoryGL::historyLength; ++age)
        EXPECT_FLOAT_EQ (history.sampleAt (ringL, age), floorDb);

    // One and a half laps of distinct levels: -1, -2, ... dB.
    const auto pushes = WaveHistoryGL::historyLength * 3 / 2;
    // Push i writes -0.25 * i dB, so after the last push the sample of age a is -0.25 * (pushes -
    // a). The first half lap has already been overwritten.
    for (int i = 1; i <= pushes; ++i)
    {
        gltest::feedOf (processor).setEnvLevel (FeedSlot::L, gltest::linear (-0.25f * static_cast<float> (i)));
        history.pushOneSample();
    }

    // Age historyLength - 1 is the oldest sample kept, so reading it checks that reads wrap the
    // ring the same way writes do.
    for (int age : { 0, 1, 100, WaveHistoryGL::historyLength - 1 })
        EXPECT_NEAR (history.sampleAt (ringL, age), -0.25f * static_cast<float> (pushes - age), 1.0e-4f) << age;

    // A level of zero has no finite dB value, so it must be recorded as the floor.
    gltest::feedOf (processor).setEnvLevel (FeedSlot::L, 0.0f);
    history.pushOneSample();
    EXPECT_FLOAT_EQ (history.sampleAt (ringL, 0), floorDb) << "level 0 is recorded as the floor";
}

TEST (WaveHistoryGL, RingsRecordTheirSlotsOnlyWhenTheyApply)
{
    TalvoraAudioProcessor processor;
    gltest::feedOf (processor).setEnvLevel (FeedSlot::L, gltest::linear (-10.0f));
    gltest::feedOf (processor).setEnvLevel (FeedSlot::R, gltest::linear (-11.0f));
    gltest::feedOf (processor).setEnvLevel (FeedSlot::PosL, gltest::linear (-12.0f));
    gltest::feedOf (processor).setEnvLevel (FeedSlot::NegL, gltest::linear (-13.0f));
    gltest::feedOf (processor).setEnvLevel (FeedSlot::PosR, gltest::linear (-14.0f));
    gltest::feedOf (processor).setEnvLevel (FeedSlot::NegR, gltest::linear (-15.0f));
    gltest::feedOf (processor).setEnvLevel (FeedSlot::Mid, gltest::linear (-16.0f));
    gltest::feedOf (processor).setEnvLevel (FeedSlot::Side, gltest::linear (-17.0f));

    WaveHistoryGL stereo (processor, CurveMode::Stereo), mid (processor, CurveMode::Mid), side (processor, CurveMode::Side);
    const auto pushAll = [&] { for (auto* h : { &stereo, &mid, &side }) h->pushOneSample(); };
    const auto near = [] (std::array<float, 8> actual, std::array<float, 8> expected)
    {
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 1.0e-4f) << "ring " << i;
    };
    const auto f = floorDb;

    // With no asymmetry and a stereo layout, Stereo records L and R in rings 0 and 1, Mid records
    // only ring 6 and Side only ring 7. Every other ring holds the floor.
    pushAll();
    near (newestSamples (stereo), { -10, -11, f, f, f, f, f, f });
    near (newestSamples (mid), { f, f, f, f, f, f, -16, f });
    near (newestSamples (side), { f, f, f, f, f, f, f, -17 });

    // In asymmetric mode Stereo records the four positive and negative slots in rings 2 to 5
    // instead of L and R, while Mid is unaffected.
    gltest::setAsymmetric (processor, true);
    pushAll();
    near (newestSamples (stereo), { f, f, -12, -13, -14, -15, f, f });
    near (newestSamples (mid), { f, f, f, f, f, f, -16, f });

    // A mono layout keeps only the left slots: PosL and NegL under asymmetry, and only L in ring 0
    // once it is off.
    gltest::makeMono (processor);
    pushAll();
    near (newestSamples (stereo), { f, f, -12, -13, f, f, f, f });
    gltest::setAsymmetric (processor, false);
    stereo.pushOneSample();
    near (newestSamples (stereo), { -10, f, f, f, f, f, f, f });
}

TEST (WaveHistoryGL, SwitchingTheAsymmetricModeClearsTheHistory)
{
    TalvoraAudioProcessor processor;
    // Every slot is set to -30 dB, so any sample kept from before the switch would read -30 rather
    // than the floor.
    setAllLevels (processor, -30.0f);
    WaveHistoryGL history (processor, CurveMode::Stereo);
    WaveHistoryGL hidden (processor, CurveMode::Mid);

    for (int i = 0; i < 10; ++i)
        history.pushOneSample();
    hidden.pushOneSample();

    gltest::setAsymmetric (processor, true);
    // The push after the switch clears every ring and then records, so only age 0 holds a level.
    history.pushOneSample();
    EXPECT_NEAR (history.sampleAt (ringPosL, 0), -30.0f, 1.0e-4f);

    for (int ring = 0; ring < WaveHistoryGL::numRings; ++ring)
        for (int age = 1; age < WaveHistoryGL::historyLength; ++age)
            ASSERT_FLOAT_EQ (history.sampleAt (ring, age), floorDb) << "ring " << ring << ", age " << age;

    EXPECT_NEAR (hidden.sampleAt (ringMid, 0), -30.0f, 1.0e-4f) << "a history not pushed is not cleared yet";
    // The Mid history notices the change only when it is pushed. After this push its age 1, the
    // earlier -30 dB sample, must read as the floor.
    hidden.pushOneSample();
    EXPECT_FLOAT_EQ (hidden.sampleAt (ringMid, 1), floorDb) << "it clears at its next push";
}
