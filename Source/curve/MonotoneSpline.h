#pragma once

#include "CurveMode.h"

#include <cstddef>
#include <limits>

/**
    One piece of a curve's gain (output level minus input level, in dB) as a cubic in
    t = (x - x0) * invWidth: c0 + t (c1 + t (c2 + t c3)). It holds for lower < x <= upper.
    Eight floats, so that four look-ups load as two rows each.
*/
struct GainSegment
{
    float lower, upper, x0, invWidth;
    float c0, c1, c2, c3;
};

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
        The gain pieces of the curve: below the first point, one per segment, and above the
        last point. Each piece gives the curve value minus x, as evaluate() does, within a few
        float steps.
    */
    const std::vector<GainSegment>& gainSegments() const noexcept { return pieces; }

    /** Every point and tangent on the unity diagonal: no level changes between the end points. */
    bool isDiagonal() const noexcept { return diagonal; }

    /** A Mid or Side curve takes part in the processing once it has this many points: with two,
        the second stage is left out, whatever their levels. */
    static constexpr std::size_t minSecondStagePoints = 3;

    /** The index of the gain piece that x falls in, found as evaluate() finds its segment. */
    std::size_t gainSegmentFor (float x) const noexcept;

    CurvePoints points;
    std::vector<float> tangents;
    SegmentFlags segLinear;

private:
    /** The value on the segment that point i closes (1 <= i < number of points). */
    float segmentValue (std::size_t i, float x) const noexcept;

    /** The segment that x falls in, by the same search as evaluate(). */
    std::size_t closingPoint (float x) const noexcept;

    void buildGainSegments();
    GainSegment segmentPiece (std::size_t i) const noexcept;

    /** The gain of a constant output level y between the bounds: y - x, with t = x. */
    static GainSegment constantPiece (float lower, float upper, float y) noexcept { return { lower, upper, 0.0f, 1.0f, y, -1.0f, 0.0f, 0.0f }; }

    bool increasing = true; // x values strictly increasing, so a piece's bounds can be checked
    bool diagonal = false;  // every point and tangent on the unity diagonal: no gain between the end points
    std::vector<GainSegment> pieces { constantPiece (-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 0.0f) };
};
