/*
 * Holds one immutable spline snapshot per curve mode. publish swaps a new one in by atomic
 * exchange, and load reads one by atomic load. Each replaced snapshot is parked in a list guarded
 * by a mutex, and each later publish frees the ones that only the list still owns.
 */
#include "PublishedCurves.h"

#include <algorithm>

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
    auto fresh = makeSplineSnapshot (points, flags);
    auto previous = std::atomic_exchange (&snapshots[static_cast<size_t> (mode)], std::move (fresh));

    const std::scoped_lock lock (retiredLock);

    // Only this list still refers to a snapshot whose count is 1: no reader can reach it again.
    retired.erase (std::remove_if (retired.begin(), retired.end(), [] (const Snapshot& s) { return s.use_count() == 1; }),
                   retired.end());
    // The pruning runs before this push, so the snapshot just replaced is freed no earlier than
    // the next publish.
    retired.push_back (std::move (previous));
}

PublishedCurves::Snapshot PublishedCurves::load (CurveMode mode) const noexcept
{
    return std::atomic_load (&snapshots[static_cast<size_t> (mode)]);
}
