#pragma once

#include "../curve/MonotoneSpline.h"

#include <array>
#include <memory>

/**
    The plug-in's three transfer curves as immutable snapshots behind atomic shared
    pointers: writers build a new snapshot and swap it in, readers (the editor, the state
    writer) take a reference that keeps theirs alive. The audio thread reads the curves
    through a CurveHandover instead, which never takes a lock or frees memory.
*/
class PublishedCurves
{
public:
    using Snapshot = std::shared_ptr<MonotoneSpline>;

    /** Publishes the identity line from -120 dB to 0 dB for all three modes. */
    PublishedCurves();

    /** Builds a snapshot on the caller's thread and swaps it in. Not for the audio thread. */
    void publish (CurveMode mode, const CurvePoints& points, const SegmentFlags& flags);

    /** The current snapshot of a mode; never empty. */
    Snapshot load (CurveMode mode) const noexcept;

    static CurvePoints defaultPoints() { return { { -120.0f, -120.0f }, { 0.0f, 0.0f } }; }
    static SegmentFlags defaultFlags() { return { 0 }; }

private:
    std::array<Snapshot, 3> snapshots;
};

/** A new snapshot with its control block in one allocation. */
std::shared_ptr<MonotoneSpline> makeSplineSnapshot (const CurvePoints& points, const SegmentFlags& flags);
