/*
 * Tests when a paced frame or a newer history may be asked for, and moves the frame grid on as
 * each frame is taken.
 */
#include "FramePacer.h"

#include <algorithm>

bool FramePacer::historyDue (double nowMs, double historyCpuMs) const noexcept
{
    return nowMs - lastHistoryMs >= std::max (historyMs, historySpacing * historyCpuMs) - earlyMs;
}

bool FramePacer::frameDue (double nowMs) const noexcept
{
    return nowMs >= nextFrameMs - earlyMs;
}

void FramePacer::take (double nowMs, double frameCpuMs, bool showsNewerHistory) noexcept
{
    const auto spacing = std::max (frameMs, frameSpacing * frameCpuMs);
    // After a pause (next 100, now 500, spacing 30) this gives 500, so the next frame is due at
    // once.
    nextFrameMs = std::max (nextFrameMs, nowMs - spacing) + spacing;

    if (showsNewerHistory)
        lastHistoryMs = nowMs;
}
