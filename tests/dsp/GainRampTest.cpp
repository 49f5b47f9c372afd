/*
 * Tests GainRamp, which writes per-sample gains toward a target over a set number of samples.
 * Multiplicative ramps take equal steps in dB and land exactly on the target, ramps to zero step
 * linearly in either shape, and a new target set mid-ramp continues from the current value.
 */
#include "dsp/GainRamp.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Draws the next n gains from the ramp, advancing its state, so consecutive calls continue one
// ramp.
std::vector<float> take (GainRamp& ramp, size_t n)
{
    std::vector<float> values (n);
    ramp.fill (values.data(), n);
    return values;
}
} // namespace

TEST (GainRamp, MultiplicativeStepsAreEqualInDbAndEndOnTheTargetExactly)
{
    GainRamp ramp (GainRamp::Shape::Multiplicative);
    ramp.reset (1.0f);
    const auto target = 0.0630957f; // -24 dB
    ramp.setTarget (target, 960);

    const auto values = take (ramp, 1000);
    auto previous = 1.0f;

    // Each of the first 959 steps is -24 / 960 = -0.025 dB; the 960th value is checked as exact
    // instead.
    for (size_t i = 0; i < 959; ++i)
    {
        ASSERT_NEAR (20.0f * std::log10 (values[i] / previous), -24.0f / 960.0f, 1.0e-4f) << i;
        previous = values[i];
    }

    // Sample 959 is the 960th, where the ramp ends; from there on it holds the target bit for bit.
    for (size_t i = 959; i < values.size(); ++i)
        ASSERT_EQ (values[i], target) << i;
    EXPECT_TRUE (ramp.isSettled());
}

TEST (GainRamp, LinearRampsAndRampsToSilenceMoveInEqualSteps)
{
    for (const auto shape : { GainRamp::Shape::Linear, GainRamp::Shape::Multiplicative })
    {
        GainRamp ramp (shape);
        ramp.reset (1.0f);
        // Silence cannot be reached by a ratio, so the multiplicative shape must also give 0.75,
        // 0.5, 0.25, 0 here.
        ramp.setTarget (0.0f, 4);
        EXPECT_EQ (take (ramp, 6), (std::vector<float> { 0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f }));
    }
}

TEST (GainRamp, NewTargetMidRampStartsFromWhereTheRampStands)
{
    GainRamp ramp (GainRamp::Shape::Linear);
    ramp.reset (0.0f);
    ramp.setTarget (1.0f, 4);
    EXPECT_EQ (take (ramp, 2), (std::vector<float> { 0.25f, 0.5f }));

    ramp.setTarget (1.0f, 4);
    EXPECT_EQ (take (ramp, 1), (std::vector<float> { 0.75f })) << "the same target does not restart the ramp";

    // From 0.75, two steps to 0.25 give 0.5 and then 0.25, which then holds.
    ramp.setTarget (0.25f, 2);
    EXPECT_EQ (take (ramp, 3), (std::vector<float> { 0.5f, 0.25f, 0.25f }));
}
