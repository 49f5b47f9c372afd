/*
 * Checks the curve model, a spline through control points whose per-segment flags choose a
 * straight line or a cubic. Tangents and values are compared with numbers worked by hand, along
 * with what the curve does with empty, short, mismatched or unordered input. Outside the first and
 * last point the curve holds the end values.
 */
#include "curve/MonotoneSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Builds a spline with setControlPoints, which is the only setup each case needs; the flags hold
// one entry per segment, and 1 marks a straight segment.
MonotoneSpline makeSpline (CurvePoints points, SegmentFlags flags)
{
    MonotoneSpline spline;
    spline.setControlPoints (std::move (points), std::move (flags));
    return spline;
}

const CurvePoints kneePoints { { -180.0f, -180.0f }, { -20.0f, -20.0f }, { 0.0f, -10.0f } };
} // namespace

TEST (MonotoneSpline, DefaultCurveIsIdentityInsideAndConstantOutside)
{
    const auto spline = makeSpline ({ { -120.0f, -120.0f }, { 0.0f, 0.0f } }, { 0 });
    EXPECT_FLOAT_EQ (spline.evaluate (-60.0f), -60.0f);
    EXPECT_FLOAT_EQ (spline.evaluate (-200.0f), -120.0f);
    EXPECT_FLOAT_EQ (spline.evaluate (10.0f), 0.0f);
}

TEST (MonotoneSpline, KneeCurveTangentsAndValues)
{
    const auto spline = makeSpline (kneePoints, { 0, 0 });
    ASSERT_EQ (spline.tangents.size(), 3u);
    EXPECT_NEAR (spline.tangents[0], 1.0f, 1e-6f);
    // 0.6136364 is 540/880. That is the slopes 1 and 0.5 of the two segments, which are 160 and 20
    // dB wide, combined as a harmonic mean with weights 2·20+160 = 200 and 20+2·160 = 340. The end
    // tangents equal the end slopes.
    EXPECT_NEAR (spline.tangents[1], 0.6136364f, 1e-6f);
    EXPECT_NEAR (spline.tangents[2], 0.5f, 1e-6f);
    // At the middle of a segment the cubic gives the chord's midpoint plus width·(m0−m1)/8. Here
    // that is −100 + 160·(1−0.6136)/8 ≈ −92.27, and at −10 dB it is −15 + 20·(0.6136−0.5)/8 ≈
    // −14.716.
    EXPECT_NEAR (spline.evaluate (-100.0f), -92.2727f, 1e-3f);
    EXPECT_FLOAT_EQ (spline.evaluate (-20.0f), -20.0f);
    EXPECT_NEAR (spline.evaluate (-10.0f), -14.7159f, 1e-3f);
}

TEST (MonotoneSpline, StraightSegmentKeepsTangents)
{
    const auto spline = makeSpline (kneePoints, { 0, 1 });
    // A straight segment is its chord, so its middle is −15. Its flag leaves the neighbouring
    // tangents as the cubic case computed them.
    EXPECT_NEAR (spline.evaluate (-10.0f), -15.0f, 1e-5f);
    EXPECT_NEAR (spline.tangents[1], 0.6136364f, 1e-6f);
}

TEST (MonotoneSpline, FlagsOfWrongLengthBecomeAllCubic)
{
    for (const auto& flags : { SegmentFlags { 1 }, SegmentFlags { 1, 1, 1 }, SegmentFlags {} })
    {
        const auto spline = makeSpline (kneePoints, flags);
        EXPECT_EQ (spline.segLinear, (SegmentFlags { 0, 0 }));
    }
}

TEST (MonotoneSpline, TwoPointCubicIsTheStraightLine)
{
    const auto spline = makeSpline ({ { -100.0f, -80.0f }, { 0.0f, -20.0f } }, { 0 });
    for (float x = -100.0f; x <= 0.0f; x += 7.0f)
        EXPECT_NEAR (spline.evaluate (x), -80.0f + (x + 100.0f) * 0.6f, 1e-4f);
}

TEST (MonotoneSpline, PeakPointHasFlatTangentAndInteriorPointsAreExact)
{
    const auto spline = makeSpline ({ { -180.0f, -180.0f }, { -40.0f, -30.0f }, { 0.0f, -60.0f } }, { 0, 0 });
    // The slopes on either side, +150/140 and −30/40, differ in sign, so the tangent at the middle
    // point is exactly zero.
    EXPECT_EQ (spline.tangents[1], 0.0f);
    EXPECT_FLOAT_EQ (spline.evaluate (-40.0f), -30.0f);
}

TEST (MonotoneSpline, FewerThanTwoPoints)
{
    EXPECT_EQ (makeSpline ({}, {}).evaluate (-10.0f), 0.0f);
    const auto single = makeSpline ({ { -30.0f, -12.0f } }, {});
    EXPECT_EQ (single.evaluate (-100.0f), -12.0f);
    EXPECT_EQ (single.evaluate (5.0f), -12.0f);
    EXPECT_TRUE (single.segLinear.empty());
}

TEST (MonotoneSpline, NonIncreasingXStaysFinite)
{
    // One list repeats an x and the other runs backwards. Only finite output is required, not any
    // particular shape.
    const CurvePoints badLists[] = {
        { { -60.0f, -50.0f }, { -60.0f, -10.0f }, { 0.0f, 0.0f } },
        { { -20.0f, -50.0f }, { -60.0f, -10.0f }, { -70.0f, -3.0f }, { 0.0f, 0.0f } },
    };

    for (const auto& points : badLists)
    {
        const auto spline = makeSpline (points, {});
        for (float x = -200.0f; x <= 20.0f; x += 0.5f)
            EXPECT_TRUE (std::isfinite (spline.evaluate (x))) << x;
    }
}
