#pragma once

#include "CurveMode.h"

/**
    A transfer curve in evaluable form: monotone cubic Hermite segments (or straight
    ones where flagged) through the control points, constant outside the end points.

    Published snapshots are immutable; evaluate() is safe on the audio thread.
*/
class MonotoneSpline
{
public:
    /** Replaces the curve. A flag list whose length is not points - 1 is discarded (all cubic). */
    void setControlPoints (CurvePoints newPoints, SegmentFlags newFlags);

    /** The curve value at x in dB. No allocation, no side effect. */
    float evaluate (float x) const noexcept;

    CurvePoints points;
    std::vector<float> tangents;
    SegmentFlags segLinear;
};
