#pragma once

#include "CurveMode.h"

#include <cstddef>

/**
    A transfer curve in evaluable form: monotone cubic Hermite segments (or straight
    ones where flagged) through the control points, constant outside the end points.

    Published snapshots are immutable; evaluate() and gainDb() are safe on the audio thread.
*/
class MonotoneSpline
{
public:
    /** Replaces the curve. A flag list whose length is not points - 1 is discarded (all cubic). */
    void setControlPoints (CurvePoints newPoints, SegmentFlags newFlags);

    /** The curve value at x in dB. No allocation, no side effect. */
    float evaluate (float x) const noexcept;

    /**
        The gain at x in dB: the curve value minus x. `segment` remembers where the previous
        look-up of the same caller ended, so that a smoothly moving level finds its segment
        at once; any value is safe to start with.
    */
    float gainDb (float x, std::size_t& segment) const noexcept;

    CurvePoints points;
    std::vector<float> tangents;
    SegmentFlags segLinear;

private:
    /** The value on the segment that point i closes (1 <= i < number of points). */
    float segmentValue (std::size_t i, float x) const noexcept;

    /** The segment that x falls in, by the same search as evaluate(). */
    std::size_t closingPoint (float x) const noexcept;

    bool increasing = true; // x values strictly increasing, so a remembered segment can be checked
    bool diagonal = false;  // every point and tangent on the unity diagonal: no gain between the end points
};
