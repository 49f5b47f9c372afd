/*
 * Captures a single rendered OpenGL frame for tests, and compares frames pixel by pixel. grab sets
 * the expected size, zeroes the buffer and runs the message loop while glLayersDrawn, called after
 * each layer pass, advances the shared state from requested to armed to done. Pixels are read only
 * on the frame after the armed one, so a frame already in progress is never captured.
 */
#include "gl/FrameGrabber.h"

#include "gl/GLTestSupport.h"

#include <gtest/gtest.h>

using namespace juce::gl;

namespace gltest
{
juce::Colour Frame::at (int x, int y) const
{
    // glReadPixels stores the bottom row first, so y is flipped: with height 1200, y 0 reads
    // stored row 1199.
    const auto index = 4 * (static_cast<size_t> (height - 1 - y) * static_cast<size_t> (width) + static_cast<size_t> (x));
    return juce::Colour (rgba[index], rgba[index + 1], rgba[index + 2], rgba[index + 3]);
}

int Frame::maxDifference (const Frame& other, juce::Rectangle<int> area) const
{
    auto largest = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto a = at (x, y), b = other.at (x, y);
            // Alpha is not compared, matching the per-channel test helper.
            largest = std::max ({ largest, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                  std::abs (a.getBlue() - b.getBlue()) });
        }
    }

    return largest;
}

void FrameGrabber::glLayersDrawn (int width, int height)
{
    // Drains every pending GL error into the count, so each frame starts with a clear error state.
    for (auto error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        ++errors;

    ++frames;

    if (state == requested)
    {
        // That frame may have started before the request; the next one has not.
        state = armed;
    }
    else if (state == armed)
    {
        if (width == frame.width && height == frame.height)
        {
            // Alignment 1 packs rows without padding, matching the 4 * width stride that at
            // assumes.
            glPixelStorei (GL_PACK_ALIGNMENT, 1);
            glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
        }
        else
        {
            // On a size mismatch only the real size is recorded, which makes grab's size checks
            // fail.
            frame.width = width;
            frame.height = height;
        }

        state = done;
    }
}

Frame FrameGrabber::grab (juce::Rectangle<int> expectedSize)
{
    frame.width = expectedSize.getWidth();
    frame.height = expectedSize.getHeight();
    frame.rgba.assign (4 * static_cast<size_t> (frame.width * frame.height), 0);
    state = requested;

    EXPECT_TRUE (runMessageLoopUntil ([this] { return state == done; }, 20000)) << "no frame was drawn";
    state = idle;

    EXPECT_EQ (frame.width, expectedSize.getWidth()) << "the framebuffer is not the editor's size";
    EXPECT_EQ (frame.height, expectedSize.getHeight());
    // Fits the buffer to the recorded size when the framebuffer size differed.
    frame.rgba.resize (4 * static_cast<size_t> (frame.width * frame.height));
    return frame;
}
} // namespace gltest
