/*
 * Holds one immutable spline per curve mode, each replaced whole through atomic shared-pointer
 * stores and loads.
 */
#include "PublishedCurves.h"

std::shared_ptr<MonotoneSpline> makeSplineSnapshot (const CurvePoints& points, const SegmentFlags& flags)
{
    auto snapshot = std::make_shared<MonotoneSpline>();
    snapshot->setControlPoints (points, flags);
    return snapshot;
}

PublishedCurves::PublishedCurves()
{
    for (auto& snapshot : snapshots)
        snapshot = makeSplineSnapshot (defaultPoints(), defaultFlags());
}

void PublishedCurves::publish (CurveMode mode, const CurvePoints& points, const SegmentFlags& flags)
{
    // The snapshot is built fully before the store, so a concurrent load gets the old curve or the
    // new one, never one half set.
    std::atomic_store (&snapshots[static_cast<size_t> (mode)], makeSplineSnapshot (points, flags));
}

PublishedCurves::Snapshot PublishedCurves::load (CurveMode mode) const noexcept
{
    return std::atomic_load (&snapshots[static_cast<size_t> (mode)]);
}
