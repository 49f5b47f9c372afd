#pragma once

/**
    When the editor polls what it shows (feed, history, published curves, presets): on the
    display's refresh, at most once per active interval while anything changes or the user
    acts, and once per idle interval after a second without either. Riding the refresh that
    the framework already wakes the message thread for adds no wake-ups of its own, which are
    most of what an idle editor costs; a change is still seen within one idle interval.
*/
class PollPacer
{
public:
    static constexpr double activeIntervalMs = 16.0;
    static constexpr double idleIntervalMs = 4.0 * activeIntervalMs;
    static constexpr double idleAfterMs = 1000.0;

    /** Refreshes come with some jitter: one this much early still counts as due. */
    static constexpr double earlyMs = 2.0;

    explicit PollPacer (double nowMs) noexcept : lastActivityMs (nowMs), lastPollMs (nowMs - idleIntervalMs) {}

    /** True, and noted as the last poll, when a poll is due at this time. */
    bool pollIfDue (double nowMs) noexcept
    {
        const auto interval = nowMs - lastActivityMs < idleAfterMs ? activeIntervalMs : idleIntervalMs;

        if (nowMs - lastPollMs < interval - earlyMs)
            return false;

        lastPollMs = nowMs;
        return true;
    }

    /** Something changed on screen or the user did something: back to the active interval. */
    void noteActivity (double nowMs) noexcept { lastActivityMs = nowMs; }

private:
    double lastActivityMs, lastPollMs;
};
