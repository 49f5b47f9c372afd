#pragma once

#include "../curve/CurveMode.h"
#include "ViewWindow.h"

#include <juce_core/juce_core.h>

#include <array>
#include <mutex>
#include <vector>

/**
    What a curve editor publishes for drawing: its curve, sampled into a lookup table of output
    dB over the input range [model floor, 0 dB], and its view window.

    The table is built on the message thread outside the lock and swapped in under it; the
    render thread copies a newer table under the lock and uploads it after releasing it, so no
    GPU call ever runs with the lock held.
*/
class DisplayedCurve
{
public:
    static constexpr int lutSize = 1024;
    static constexpr float defaultModelMinDb = -180.0f;

    using Table = std::array<float, lutSize>;

    /** Starts with the identity line, so a curve drawn before any setCurve shows no band. */
    DisplayedCurve();

    /** Message thread: samples the curve into a new table. */
    void setCurve (const CurvePoints& points, const SegmentFlags& flags, float modelMinDb);

    /** Any thread: changes with every setCurve. */
    juce::uint32 getCurveVersion() const noexcept { return curveVersion.load (std::memory_order_relaxed); }

    /** A copy of the table last handed over. */
    std::vector<float> copyLut() const;

    /** Render thread: copies the table and its floor when its version differs from the one
        given, and updates that version. False, copying nothing, when they are the same. */
    bool copyLutIfNewer (juce::uint32& version, Table& table, float& modelMinDb) const;

    /** The curve editor's view window, as the render thread sees it. */
    ViewWindow view;

private:
    mutable std::mutex lutLock;
    std::vector<float> lut;
    float lutModelMinDb = defaultModelMinDb;
    std::atomic<juce::uint32> curveVersion { 1 };

    JUCE_DECLARE_NON_COPYABLE (DisplayedCurve)
};
