#pragma once

#include "../curve/CurveMode.h"
#include "../dsp/AnalysisFeed.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

/**
    The last detector levels of one curve, newest first: what the level history under a curve
    editor's curve shows. Eight rings, one per analysis feed slot; a curve records only the
    slots that apply to it (the left/right or half-wave levels for Stereo, the mid or side
    level for Mid and Side) and -120 dB in the others.

    The message thread pushes; the render thread reads. Every sample is an atomic; a push stores
    its values before it moves the head with release order, and readers load the head with
    acquire order, so a reader that sees the new head sees the slot it names, never the value
    from a full lap ago. The recorded channel count and mode are relaxed: they only choose colours.
*/
class LevelHistory
{
public:
    static constexpr int historyLength = 240;

    /** The time between two pushes: the history spans historyLength of them. */
    static constexpr double pushIntervalMs = 16.0;
    static constexpr int numRings = 8;
    static constexpr float minDbFloor = -120.0f;

    // Ring indices.
    static constexpr int ringL = 0, ringR = 1, ringPosL = 2, ringNegL = 3, ringPosR = 4, ringNegR = 5, ringMid = 6, ringSide = 7;

    explicit LevelHistory (CurveMode curveMode);

    /** Message thread: records one sample of the feed for a channel count and mode. Switching
        the asymmetric mode between two pushes clears the history first. */
    void push (const AnalysisFeed& feed, int channelCount, bool asymmetric);

    /** A linear level in dB, floored at minDbFloor (also for 0 and below). */
    static float levelToDb (float linear) noexcept;

    /** Set by the editor: true only for the visible curve's history, which alone is pushed and drawn. */
    std::atomic<bool> active { true };

    CurveMode getMode() const noexcept { return mode; }

    /** Any thread: the channel count and asymmetric mode of the last push. */
    int getRecordedChannels() const noexcept { return recordedChannels.load (std::memory_order_relaxed); }
    bool isAsymmetric() const noexcept { return recordedAsymmetric.load (std::memory_order_relaxed); }

    /** Any thread: a recorded value in dB, ring 0..7, age 0 = the newest push. */
    float sampleAt (int ring, int age) const noexcept;

    using Ring = std::array<float, historyLength>;

    /** Any thread: a whole ring, newest first, as of one moment's head. */
    void copyRing (int ring, Ring& newestFirst) const noexcept;

    /** Message thread: changes whenever a push or a clear changes what the history shows.
        Pushing the same levels into a history that holds nothing else leaves it alone. */
    juce::uint32 getPictureVersion() const noexcept { return pictureVersion; }

private:
    void clearRings() noexcept;

    const CurveMode mode;

    std::atomic<int> head { 0 };
    std::atomic<int> recordedChannels { 0 };
    std::atomic<bool> recordedAsymmetric { false };

    // Message thread only: the last values pushed, and for how many pushes in a row they were
    // the same (at most historyLength: then every ring holds one value throughout).
    std::array<float, numRings> lastPushed {};
    int unchangedPushes = 0;
    juce::uint32 pictureVersion = 0;
    std::array<std::array<std::atomic<float>, historyLength>, numRings> rings;

    JUCE_DECLARE_NON_COPYABLE (LevelHistory)
};
