/*
 * Checks DisplayedCurve's 1024-entry lookup table, which maps inputs from -180 to 0 dB. Before any
 * curve is set, the table holds the identity line. After setCurve it samples the curve, clamps
 * values into -180 to 0 dB, holds the end values outside the points, and reads 0 dB everywhere
 * when there are no points.
 */
#include "display/DisplayedCurve.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
float lutInput (int index)
{
    // Entry i sits at -180 + 180 * i / 1023. Entry 0 is -180 dB, entry 1023 is 0 dB, and entry 511
    // is about -90.09 dB.
    return -180.0f + 180.0f * static_cast<float> (index) / 1023.0f;
}
} // namespace

TEST (DisplayedCurve, StartsWithTheIdentityLine)
{
    const DisplayedCurve curve;
    const auto lut = curve.copyLut();

    ASSERT_EQ (lut.size(), 1024u);
    for (int i : { 0, 1, 511, 1022, 1023 })
        EXPECT_FLOAT_EQ (lut[static_cast<size_t> (i)], lutInput (i)) << i;
}

TEST (DisplayedCurve, SamplesTheCurveClampedToTheModelRange)
{
    DisplayedCurve curve;

    // Straight segments from -200 dB up through 0 dB to +20 dB: both ends leave the range.
    curve.setCurve ({ { -180.0f, -200.0f }, { -90.0f, 0.0f }, { 0.0f, 20.0f } }, { 1, 1 }, -180.0f);
    auto lut = curve.copyLut();
    ASSERT_EQ (lut.size(), 1024u);
    EXPECT_FLOAT_EQ (lut.front(), -180.0f);
    EXPECT_FLOAT_EQ (lut.back(), 0.0f);
    // Entry 100 is at about -162.4 dB on the first straight segment, giving -200 + 200 * 17.6 /
    // 90, about -160.9. That lies inside the range, so it is not clamped.
    EXPECT_NEAR (lut[100], -200.0f + 200.0f * (lutInput (100) + 180.0f) / 90.0f, 1.0e-3f) << "inside the range: the curve";
    for (float value : lut)
        ASSERT_TRUE (value >= -180.0f && value <= 0.0f) << value;

    // Outside its points the curve holds the end values.
    curve.setCurve ({ { -60.0f, -50.0f }, { -20.0f, -30.0f } }, { 1 }, -180.0f);
    lut = curve.copyLut();
    EXPECT_FLOAT_EQ (lut.front(), -50.0f);
    EXPECT_FLOAT_EQ (lut.back(), -30.0f);

    curve.setCurve ({}, {}, -180.0f);
    lut = curve.copyLut();
    ASSERT_EQ (lut.size(), 1024u);
    EXPECT_TRUE (std::all_of (lut.begin(), lut.end(), [] (float v) { return v == 0.0f; })) << "no points: 0 dB everywhere";
}
