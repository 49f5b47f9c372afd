#include "gl/FramePacer.h"

#include <gtest/gtest.h>

namespace
{
// Polls at a steady interval, each asking for a frame when one is due: the frames of the
// second second, once the pace has settled.
int framesInASecond (double pollMs, double frameCpuMs)
{
    FramePacer pacer;
    auto frames = 0;

    for (auto now = 1000.0; now < 3000.0; now += pollMs)
    {
        if (pacer.frameDue (now))
        {
            pacer.take (now, frameCpuMs, false);
            frames += now >= 2000.0 ? 1 : 0;
        }
    }

    return frames;
}
} // namespace

// Frames keep a grid of their own, at most one per poll, that cheaper frames do not speed up
// and dearer ones slow down.
TEST (FramePacer, FramesKeepTheirGrid)
{
    struct Case
    {
        double pollMs, frameCpuMs;
        int frames;
    };

    for (const auto& c : { Case { 16.0, 1.0, 33 },  // the 30 ms grid, though polls fall between its points
                           Case { 10.0, 1.0, 33 },  // on the grid
                           Case { 10.0, 0.1, 33 },  // a cheaper frame buys no more frames
                           Case { 10.0, 5.0, 20 },  // ten times the frame's CPU time apart
                           Case { 50.0, 1.0, 20 } }) // polls slower than the grid: every poll
        EXPECT_EQ (framesInASecond (c.pollMs, c.frameCpuMs), c.frames) << c.pollMs << " ms polls, " << c.frameCpuMs << " ms frames";
}

TEST (FramePacer, PollsAFewMillisecondsEarlyAreDueAndAfterAPauseAtOnce)
{
    FramePacer pacer;
    pacer.take (1000.0, 1.0, false);
    EXPECT_TRUE (pacer.frameDue (1000.0)) << "the grid starts anew with the first frame after a pause";
    pacer.take (1000.0, 1.0, false);

    EXPECT_FALSE (pacer.frameDue (1000.0 + FramePacer::frameMs - FramePacer::earlyMs - 0.5));
    EXPECT_TRUE (pacer.frameDue (1000.0 + FramePacer::frameMs - FramePacer::earlyMs + 0.5));
    EXPECT_TRUE (pacer.frameDue (5000.0)) << "after a pause";
}

// The history moves about three times a second, or slower where its frames cost more; frames
// between move only the meter and the cursors.
TEST (FramePacer, TheHistoryKeepsItsOwnPace)
{
    struct Case
    {
        double historyCpuMs, spacingMs;
    };

    for (const auto& c : { Case { 5.0, FramePacer::historyMs }, Case { 30.0, 30.0 * FramePacer::historySpacing } })
    {
        FramePacer pacer;
        ASSERT_TRUE (pacer.historyDue (1000.0, c.historyCpuMs));
        pacer.take (1000.0, 1.0, true);

        EXPECT_FALSE (pacer.historyDue (1000.0 + c.spacingMs - FramePacer::earlyMs - 0.5, c.historyCpuMs)) << c.historyCpuMs;
        EXPECT_TRUE (pacer.historyDue (1000.0 + c.spacingMs - FramePacer::earlyMs + 0.5, c.historyCpuMs)) << c.historyCpuMs;

        // A frame that leaves the history as it was does not restart its pace.
        pacer.take (1000.0 + c.spacingMs - 10.0, 1.0, false);
        EXPECT_TRUE (pacer.historyDue (1000.0 + c.spacingMs, c.historyCpuMs)) << c.historyCpuMs;
    }
}
