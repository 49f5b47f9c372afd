#pragma once

#include "../curve/MonotoneSpline.h"

#include <array>
#include <memory>
#include <mutex>

/**
    The processor's three transfer curves as immutable snapshots behind atomic shared
    pointers: writers build a new snapshot and swap it in, readers take a reference that
    keeps theirs alive.

    Replaced snapshots are kept on the writer's side until no reader holds them any more,
    so the audio thread never drops the last reference and never frees memory.
*/
class PublishedCurves
{
public:
    using Snapshot = std::shared_ptr<MonotoneSpline>;

    /** Publishes the identity line from -120 dB to 0 dB for all three modes. */
    PublishedCurves();

    /** Builds a snapshot on the caller's thread and swaps it in. Not for the audio thread. */
    void publish (CurveMode mode, const CurvePoints& points, const SegmentFlags& flags);

    /** The current snapshot of a mode; never empty. Wait-free apart from the reference count. */
    Snapshot load (CurveMode mode) const noexcept;

    static CurvePoints defaultPoints() { return { { -120.0f, -120.0f }, { 0.0f, 0.0f } }; }
    static SegmentFlags defaultFlags() { return { 0 }; }

private:
    std::array<Snapshot, 3> snapshots;

    std::mutex retiredLock; // writers only
    std::vector<Snapshot> retired;
};

/** A new snapshot with its control block in one allocation. */
std::shared_ptr<MonotoneSpline> makeSplineSnapshot (const CurvePoints& points, const SegmentFlags& flags);
