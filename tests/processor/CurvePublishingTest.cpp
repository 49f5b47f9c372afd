/*
 * Checks how the processor hands out curve snapshots. A snapshot that a reader holds keeps its
 * points after later updates. replaceCurve publishes only when it is given the snapshot that is
 * current. Concurrent writers and a processing thread can work on one instance, and snapshots are
 * compared by pointer identity to tell whether a curve was replaced.
 */
#include "processor/PluginProcessor.h"
#include "state/ParameterIds.h"

#include <gtest/gtest.h>

#include <thread>

TEST (CurvePublishing, ReaderKeepsItsSnapshotUntilItLetsGo)
{
    TalvoraAudioProcessor processor;
    // A fresh instance's Mid curve has two points and maps -60 to -60, as the checks below show.
    const auto held = processor.getCurveSnapshot (CurveMode::Mid);

    processor.updateCurveMid ({ { -180.0f, -180.0f }, { -30.0f, -40.0f }, { 0.0f, -20.0f } }, { 0, 0 });

    EXPECT_EQ (held->points.size(), 2u);
    EXPECT_FLOAT_EQ (held->evaluate (-60.0f), -60.0f);
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Mid)->points.size(), 3u);
    // Updating Mid leaves the Stereo snapshot as it was.
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Stereo)->points.size(), 2u);
}

TEST (CurvePublishing, AReplacementBasedOnAnOutdatedCurvePublishesNothing)
{
    TalvoraAudioProcessor processor;
    const auto seen = processor.getCurveSnapshot (CurveMode::Stereo);
    const CurvePoints edited { { -180.0f, -180.0f }, { -40.0f, -50.0f }, { 0.0f, -10.0f } };

    processor.updateCurve (CurveMode::Stereo, { { -180.0f, -160.0f }, { 0.0f, -6.0f } }, { 1 }); // a restore, say
    const auto restored = processor.getCurveSnapshot (CurveMode::Stereo);

    // seen was current before the restore, so the replacement is refused with nullptr and the
    // restored snapshot stays published.
    EXPECT_EQ (processor.replaceCurve (CurveMode::Stereo, seen, edited, { 0, 0 }), nullptr);
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Stereo), restored);

    // Based on the current snapshot, the replacement goes through, and the returned pointer is the
    // one now published.
    const auto replaced = processor.replaceCurve (CurveMode::Stereo, restored, edited, { 0, 0 });
    ASSERT_NE (replaced, nullptr);
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Stereo), replaced);
    EXPECT_EQ (replaced->points, edited);
}

// Other threads change parameters and publish curves while a processing thread reads the
// snapshots and parameter values; run it in a ThreadSanitizer build to check for races.
TEST (CurvePublishing, ConcurrentWritersAndAudioThread)
{
    TalvoraAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    std::atomic<bool> running { true };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        while (running)
        {
            for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
                EXPECT_TRUE (std::isfinite (processor.getCurveSnapshot (mode)->evaluate (-30.0f)));

            buffer.clear();
            // Each block is cleared and carries a single 0.5 impulse on channel 0.
            buffer.setSample (0, 0, 0.5f);
            processor.processBlock (buffer, midi);
        }
    });

    std::thread automation ([&] {
        auto* attack = processor.getParameters().getParameter (ParameterIds::attack);
        auto* oversampling = processor.getParameters().getParameter (ParameterIds::oversampling);
        for (int i = 0; i < 400; ++i)
        {
            attack->setValueNotifyingHost (static_cast<float> (i % 10) / 10.0f);
            // Values are normalised: attack cycles from 0 to 0.9 in tenths, and oversampling
            // cycles through 0, 1/3, 2/3 and 1.
            oversampling->setValueNotifyingHost (static_cast<float> (i % 4) / 3.0f);
        }
    });

    for (int i = 0; i < 400; ++i)
    {
        const auto y = -20.0f - static_cast<float> (i % 30);
        // The middle point's output ranges from -20 to -49, and the mode cycles through casts of
        // 0, 1 and 2.
        processor.updateCurve (static_cast<CurveMode> (i % 3), { { -180.0f, -180.0f }, { -40.0f, y }, { 0.0f, -10.0f } }, { 0, 0 });

        juce::MemoryBlock state;
        processor.getStateInformation (state);
    }

    // The audio thread stops only after both writers are done, so it overlaps all of their work.
    automation.join();
    running = false;
    audio.join();
}
