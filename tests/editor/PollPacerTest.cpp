#include "editor/PollPacer.h"

#include <gtest/gtest.h>

// Refreshes arrive at the display's rate; the pacer lets through the ones a poll is due at.
namespace
{
/** How many of the refreshes between two times (one every refreshMs) poll. */
int pollsBetween (PollPacer& pacer, double fromMs, double toMs, double refreshMs)
{
    auto polls = 0;

    for (auto t = fromMs; t < toMs; t += refreshMs)
        polls += pacer.pollIfDue (t) ? 1 : 0;

    return polls;
}
} // namespace

TEST (PollPacer, PollsAtTheFullRateWhileBusyAndAQuarterOfItOnceIdle)
{
    struct Case
    {
        double refreshHz;
        int busyPolls, idlePolls;  // in one second each
    };

    // A 60 Hz display polls on every refresh while busy; a faster one no more than about 60 times.
    for (const auto& c : { Case { 60.0, 60, 15 }, Case { 100.0, 50, 15 }, Case { 144.0, 48, 15 } })
    {
        const auto refreshMs = 1000.0 / c.refreshHz;
        PollPacer pacer (0.0);

        for (auto t = 0.0; t < 1000.0; t += refreshMs)
            if (pacer.pollIfDue (t))
                pacer.noteActivity (t);

        EXPECT_NEAR (pollsBetween (pacer, 1000.0, 2000.0, refreshMs), c.busyPolls, 2) << c.refreshHz << " Hz, the second after the last change";
        EXPECT_NEAR (pollsBetween (pacer, 2000.0, 3000.0, refreshMs), c.idlePolls, 2) << c.refreshHz << " Hz, idle";
    }
}

TEST (PollPacer, ActivityBringsBackTheFullRateAtOnce)
{
    PollPacer pacer (0.0);
    ASSERT_TRUE (pacer.pollIfDue (2000.0));
    EXPECT_FALSE (pacer.pollIfDue (2030.0)) << "idle: the next poll is due a whole idle interval later";

    pacer.noteActivity (2035.0);  // the user moves the mouse
    EXPECT_TRUE (pacer.pollIfDue (2040.0));
    EXPECT_FALSE (pacer.pollIfDue (2050.0)) << "never more often than the active interval";
    EXPECT_TRUE (pacer.pollIfDue (2056.0));
}
