#include "MonotoneSpline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// A segment of zero or negative width (x values that do not increase) has no slope of its
// own; treating it as flat keeps every tangent and value finite.
float secantSlope (const CurvePoints& p, size_t k) noexcept
{
    const auto h = p[k + 1].first - p[k].first;
    return h > 0.0f ? (p[k + 1].second - p[k].second) / h : 0.0f;
}

float interiorTangent (float dLeft, float dRight, float hLeft, float hRight) noexcept
{
    if (dLeft * dRight <= 0.0f)
        return 0.0f;

    // Weighted harmonic mean of the two secants (Fritsch-Carlson with Brodlie's weights).
    const auto w1 = 2.0f * hRight + hLeft;
    const auto w2 = hRight + 2.0f * hLeft;
    return (w1 + w2) / (w1 / dLeft + w2 / dRight);
}
} // namespace

void MonotoneSpline::setControlPoints (CurvePoints newPoints, SegmentFlags newFlags)
{
    points = std::move (newPoints);
    const auto n = points.size();
    const auto numSegments = n >= 2 ? n - 1 : 0;

    if (newFlags.size() != numSegments)
        newFlags.assign (numSegments, 0);

    segLinear = std::move (newFlags);
    tangents.assign (n, 0.0f);
    increasing = std::adjacent_find (points.begin(), points.end(),
                                     [] (const auto& a, const auto& b) { return ! (a.first < b.first); })
                 == points.end();
    diagonal = false;

    if (n < 2)
    {
        buildGainSegments();
        return;
    }

    std::vector<float> secants (numSegments);
    for (size_t k = 0; k < numSegments; ++k)
        secants[k] = secantSlope (points, k);

    tangents.front() = secants.front();
    tangents.back() = secants.back();

    for (size_t j = 1; j + 1 < n; ++j)
        tangents[j] = interiorTangent (secants[j - 1], secants[j],
                                       points[j].first - points[j - 1].first,
                                       points[j + 1].first - points[j].first);

    diagonal = increasing
               && std::all_of (points.begin(), points.end(), [] (const auto& p) { return p.first == p.second; })
               && std::all_of (tangents.begin(), tangents.end(), [] (float m) { return m == 1.0f; });
    buildGainSegments();
}

void MonotoneSpline::buildGainSegments()
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    pieces.clear();

    if (points.empty())
    {
        pieces.push_back (constantPiece (-infinity, infinity, 0.0f));
        return;
    }

    const auto n = points.size();
    pieces.push_back (constantPiece (-infinity, points.front().first, points.front().second));

    for (size_t i = 1; i < n; ++i)
        pieces.push_back (segmentPiece (i));

    // From the last point on, the end value holds; the bound just below it lets a level that
    // sits exactly on the last point keep its piece.
    pieces.push_back (constantPiece (std::nextafter (points.back().first, -infinity), infinity, points.back().second));

    // Without increasing x a remembered piece cannot be trusted: every look-up searches.
    if (! increasing)
        for (auto& piece : pieces)
            piece.lower = infinity, piece.upper = -infinity;
}

GainSegment MonotoneSpline::segmentPiece (std::size_t i) const noexcept
{
    const auto [x0, y0] = points[i - 1];
    const auto [x1, y1] = points[i];
    const auto h = x1 - x0;

    if (! (h > 0.0f))
        return constantPiece (x0, x1, y1);

    if (diagonal)
        return { x0, x1, x0, 1.0f / h, 0.0f, 0.0f, 0.0f, 0.0f };

    // The Hermite form of segmentValue() in powers of t, minus x = x0 + t h; in double, so
    // that each coefficient is rounded once.
    const auto dh = static_cast<double> (h);
    const auto dy = static_cast<double> (y1) - static_cast<double> (y0);
    const auto slope0 = dh * static_cast<double> (tangents[i - 1]);
    const auto slope1 = dh * static_cast<double> (tangents[i]);
    const auto straight = i - 1 < segLinear.size() && segLinear[i - 1] != 0;

    const auto c1 = straight ? dy - dh : slope0 - dh;
    const auto c2 = straight ? 0.0 : 3.0 * dy - 2.0 * slope0 - slope1;
    const auto c3 = straight ? 0.0 : -2.0 * dy + slope0 + slope1;
    return { x0, x1, x0, 1.0f / h, y0 - x0, static_cast<float> (c1), static_cast<float> (c2), static_cast<float> (c3) };
}

float MonotoneSpline::evaluate (float x) const noexcept
{
    if (points.empty())
        return 0.0f;
    if (x <= points.front().first)
        return points.front().second;
    if (x >= points.back().first)
        return points.back().second;

    return segmentValue (closingPoint (x), x);
}

std::size_t MonotoneSpline::gainSegmentFor (float x) const noexcept
{
    if (points.empty() || x <= points.front().first)
        return 0;

    // Within the pieces even if the public points were changed without setControlPoints().
    return std::min (x >= points.back().first ? points.size() : closingPoint (x), pieces.size() - 1);
}

std::size_t MonotoneSpline::closingPoint (float x) const noexcept
{
    // First point with x_i >= x closes the segment; a binary search finds the same point
    // as a scan from the left for increasing x, and stays fast for long point lists.
    const auto closing = std::lower_bound (points.begin() + 1, points.end() - 1, x,
                                           [] (const auto& p, float value) { return p.first < value; });
    return static_cast<size_t> (closing - points.begin());
}

float MonotoneSpline::segmentValue (std::size_t i, float x) const noexcept
{
    const auto [x0, y0] = points[i - 1];
    const auto [x1, y1] = points[i];
    const auto h = x1 - x0;

    if (! (h > 0.0f))
        return y1;

    const auto t = (x - x0) / h;

    if (i - 1 < segLinear.size() && segLinear[i - 1] != 0)
        return y0 + t * (y1 - y0);

    const auto t2 = t * t;
    const auto t3 = t * t2;
    const auto h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    const auto h10 = t3 - 2.0f * t2 + t;
    const auto h01 = 3.0f * t2 - 2.0f * t3;
    const auto h11 = t3 - t2;
    return h00 * y0 + h10 * h * tangents[i - 1] + h01 * y1 + h11 * h * tangents[i];
}
