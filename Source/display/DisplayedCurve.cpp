/*
 * Samples the editor's curve into a fixed-size table of output dB and shares it between threads.
 * setCurve builds the new table outside the lock, then swaps it in, stores its floor and bumps the
 * version under the lock. Readers copy under the lock; copyLutIfNewer copies only when the version
 * differs from the caller's.
 */
#include "DisplayedCurve.h"

#include "../curve/MonotoneSpline.h"

#include <algorithm>

namespace
{
float lutInput (int index, float modelMinDb) noexcept
{
    // Entry i sits at floor + (0 − floor) · i / 1023; with a −180 floor, entry 0 is −180, entry
    // 1023 is 0 and the step is about 0.176 dB.
    return modelMinDb + (0.0f - modelMinDb) * static_cast<float> (index) / static_cast<float> (DisplayedCurve::lutSize - 1);
}

std::vector<float> identityLut (float modelMinDb)
{
    std::vector<float> table (DisplayedCurve::lutSize);

    for (int i = 0; i < DisplayedCurve::lutSize; ++i)
        table[static_cast<size_t> (i)] = lutInput (i, modelMinDb);

    return table;
}
} // namespace

DisplayedCurve::DisplayedCurve() : lut (identityLut (defaultModelMinDb)) {}

void DisplayedCurve::setCurve (const CurvePoints& points, const SegmentFlags& flags, float modelMinDb)
{
    MonotoneSpline spline;
    spline.setControlPoints (points, flags);

    std::vector<float> fresh (lutSize, 0.0f);

    // An empty point list leaves the table at 0 dB throughout.
    if (! points.empty())
        for (int i = 0; i < lutSize; ++i)
            fresh[static_cast<size_t> (i)] = std::clamp (spline.evaluate (lutInput (i, modelMinDb)), modelMinDb, 0.0f);

    {
        const std::scoped_lock lock (lutLock);
        lut.swap (fresh);
        lutModelMinDb = modelMinDb;
        // Relaxed ordering is enough here, because copyLutIfNewer reads the version under the same
        // lock that guards the table.
        curveVersion.fetch_add (1, std::memory_order_relaxed);
    }
    // The replaced table is freed here, outside the lock.
}

std::vector<float> DisplayedCurve::copyLut() const
{
    const std::scoped_lock lock (lutLock);
    return lut;
}

bool DisplayedCurve::copyLutIfNewer (juce::uint32& version, Table& table, float& modelMinDb) const
{
    const std::scoped_lock lock (lutLock);
    const auto current = curveVersion.load (std::memory_order_relaxed);

    if (current == version)
        return false;

    // Every table built here has lutSize entries, so the copy fills the caller's Table exactly.
    std::copy (lut.begin(), lut.end(), table.begin());
    modelMinDb = lutModelMinDb;
    version = current;
    return true;
}
