/*
 * Turns a design into control points and per-segment flags for the curve model, and evaluates the
 * hard-kneed line it stands for; flags() counts segments through points(), so the two always agree
 * in length.
 */
#include "CurveDesign.h"

#include "../state/PublishedCurves.h"

#include <algorithm>

namespace
{
constexpr float lowestDb = -180.0f;

float slopeAbove (const CurveDesign& shape)
{
    return shape.ratio > 0.0f ? 1.0f / shape.ratio : 0.0f;
}

// Where a gain limited to rangeDb is reached below the threshold, for a line of the given slope.
float rangeStartDb (const CurveDesign& shape, float slope)
{
    // Solves t + (x - t) * slope = x - rangeDb (expander) or x + rangeDb (upward) for x;
    // expander(-50, 2, 30) gives -80, and upward(-40, 2, 12), with slope 0.5, gives -64.
    return shape.thresholdDb - shape.rangeDb / std::abs (slope - 1.0f);
}
} // namespace

CurvePoints CurveDesign::points() const
{
    const auto t = thresholdDb;

    switch (kind)
    {
        case Kind::Compressor:
        {
            const auto top = intendedDb (0.0f);
            // Ratio 0 makes slopeAbove 0, so ceiling(-3) yields (-180, -180), (-3, -3), (0, -3).
            if (kneeDb <= 0.0f)
                return { { lowestDb, lowestDb }, { t, t }, { 0.0f, top } };

            const auto half = 0.5f * kneeDb;
            // The knee's ends lie on the diagonal and on the ratio line; compressor(-18, 2, 12)
            // gives (-24, -24), (-12, -15), (0, -9).
            return { { lowestDb, lowestDb }, { t - half, t - half }, { t + half, intendedDb (t + half) }, { 0.0f, top } };
        }

        case Kind::Expander:
        {
            // Below the range the gain stays at -rangeDb; the first point sits where that line
            // meets the bottom of the model range.
            const auto x = rangeStartDb (*this, ratio);
            return { { lowestDb + rangeDb, lowestDb }, { x, x - rangeDb }, { t, t }, { 0.0f, 0.0f } };
        }

        case Kind::Upward:
        {
            const auto x = rangeStartDb (*this, 1.0f / ratio);
            return { { lowestDb, lowestDb + rangeDb }, { x, x + rangeDb }, { t, t }, { 0.0f, 0.0f } };
        }

        case Kind::Identity:
            break;
    }

    return PublishedCurves::defaultPoints();
}

SegmentFlags CurveDesign::flags() const
{
    const auto numSegments = points().size() - 1;

    if (kind == Kind::Identity)
        return PublishedCurves::defaultFlags();

    SegmentFlags result (numSegments, 1);
    // The knee is segment 1, between t - half and t + half; only it is left unflagged.
    if (kind == Kind::Compressor && kneeDb > 0.0f)
        result[1] = 0;
    return result;
}

float CurveDesign::intendedDb (float inputDb) const
{
    const auto x = inputDb;
    const auto t = thresholdDb;

    switch (kind)
    {
        case Kind::Compressor:
            return x <= t ? x : t + (x - t) * slopeAbove (*this);
        case Kind::Expander:
            return x >= t ? x : std::max (t + (x - t) * ratio, x - rangeDb);
        case Kind::Upward:
            return x >= t ? x : std::min (t + (x - t) / ratio, x + rangeDb);
        case Kind::Identity:
            break;
    }
    return x;
}
