#pragma once

/**
    The pace of the editor's frames on a software rasteriser, where every pixel of a frame costs
    CPU time. Frames keep a pace that does not follow what they cost, so that a cheaper frame
    saves CPU time instead of buying more frames: the meter and the cursors move in frames on a
    grid of frameMs (about 33 a second), or of frameSpacing times the last such frame's CPU time
    where the machine is slower; the level history, which covers the whole curve area, is
    redrawn about three times a second, or no sooner than historySpacing times its frame's CPU
    time after the last time. The history pushes every 16 ms whatever the drawing pace, so it
    keeps its time span.

    Times are the caller's clock, in milliseconds. Message thread.
*/
class FramePacer
{
public:
    static constexpr double frameSpacing = 10.0;
    static constexpr double frameMs = 30.0;
    static constexpr double historySpacing = 20.0;
    static constexpr double historyMs = 330.0;

    /** Polls come with some jitter: one this much early still counts as due. */
    static constexpr double earlyMs = 2.0;

    /** Whether a frame may show a newer history at nowMs, given the last history frame's CPU time. */
    bool historyDue (double nowMs, double historyCpuMs) const noexcept;

    /** Whether a frame may be asked for at nowMs. */
    bool frameDue (double nowMs) const noexcept;

    /** A frame is asked for at nowMs, given the last such frame's CPU time; the grid is kept
        while frames follow each other, so that polls falling between its points do not slow
        the pace, and after a pause the next frame is due at once. */
    void take (double nowMs, double frameCpuMs, bool showsNewerHistory) noexcept;

private:
    double nextFrameMs = 0.0, lastHistoryMs = 0.0;
};
