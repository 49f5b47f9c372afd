/*
 * Checks the helpers that turn component rectangles into OpenGL coordinates and alpha values into
 * bytes, with no context needed. The viewport clamps its size and maps pixel rectangles to
 * normalised device coordinates with y pointing up. Rectangles scale to framebuffer pixels field
 * by field, and alpha is clamped and rounded to 0 to 255.
 */
#include "gl/GLHelpers.h"

#include <gtest/gtest.h>

#include <limits>

TEST (GLHelpers, RectanglesMapToDeviceCoordinatesAndScaledPixels)
{
    glhelpers::Viewport viewport;
    viewport.set (0, -5);
    EXPECT_EQ (viewport.width, 1) << "a zero-sized editor still gets a 1 x 1 viewport";
    EXPECT_EQ (viewport.height, 1);

    viewport.set (950, 800);
    const auto full = viewport.toNdc ({ 0, 0, 950, 800 });
    EXPECT_FLOAT_EQ (full.left, -1.0f);
    EXPECT_FLOAT_EQ (full.top, 1.0f);
    EXPECT_FLOAT_EQ (full.right, 1.0f);
    EXPECT_FLOAT_EQ (full.bottom, -1.0f);

    // x 800 of 950 maps to 2 * 800 / 950 - 1, about 0.684, and y 400 of 800 maps to 0, because
    // device y grows upward from the bottom.
    const auto meter = viewport.toNdc ({ 800, 0, 150, 400 });
    EXPECT_NEAR (meter.left, 2.0f * 800.0f / 950.0f - 1.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (meter.bottom, 0.0f) << "the top half ends at the centre line";

    EXPECT_EQ (glhelpers::toFramebuffer ({ 800, 0, 150, 800 }, 1.5), juce::Rectangle<int> (1200, 0, 225, 1200));
    // At 1.25 the fields become 3.75, 6.25, 8.75 and 11.25, which round to 4, 6, 9 and 11.
    EXPECT_EQ (glhelpers::toFramebuffer ({ 3, 5, 7, 9 }, 1.25), juce::Rectangle<int> (4, 6, 9, 11)) << "each field rounded";
}

TEST (GLHelpers, AlphaIsQuantisedToAByte)
{
    EXPECT_EQ (glhelpers::alphaByte (-0.1f), 0);
    EXPECT_EQ (glhelpers::alphaByte (std::numeric_limits<float>::quiet_NaN()), 0);
    // 0.35 * 255 is 89.25, which rounds down to 89, and 0.5 * 255 is 127.5, which rounds up to
    // 128.
    EXPECT_EQ (glhelpers::alphaByte (0.35f), 89);
    EXPECT_EQ (glhelpers::alphaByte (0.5f), 128);
    EXPECT_EQ (glhelpers::alphaByte (1.0f), 255);
    EXPECT_EQ (glhelpers::alphaByte (7.0f), 255);
    // 0.7 * 255 is 178.5, which rounds to 179 (0xB3), and the red, green and blue bytes stay as
    // they were.
    EXPECT_EQ (glhelpers::withAlpha (juce::Colour (0xFFC21935), 0.7f), juce::Colour (0xB3C21935));
}
