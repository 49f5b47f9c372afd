#pragma once

#include "gl/EditorGLRenderer.h"

#include <atomic>
#include <vector>

namespace gltest
{
/** The OpenGL layers of one frame, read back from the framebuffer. */
struct Frame
{
    int width = 0, height = 0;
    std::vector<juce::uint8> rgba;

    /** The pixel at (x, y), y counted from the top. */
    juce::Colour at (int x, int y) const;

    /** The largest difference of any colour channel between two frames inside an area. */
    int maxDifference (const Frame& other, juce::Rectangle<int> area) const;
};

/**
    Watches the frames of an EditorGLRenderer on the render thread: counts them, counts
    OpenGL errors, and reads back the first frame that starts after a request.
*/
class FrameGrabber : public EditorGLRenderer::FrameObserver
{
public:
    void glLayersDrawn (int width, int height) override;

    /** Message thread: waits (running the message loop) for a frame drawn entirely after the call. */
    Frame grab (juce::Rectangle<int> expectedSize);

    int framesDrawn() const noexcept { return frames.load(); }
    int glErrors() const noexcept { return errors.load(); }

private:
    enum State { idle, requested, armed, done };

    std::atomic<int> state { idle };
    std::atomic<int> frames { 0 };
    std::atomic<int> errors { 0 };
    Frame frame;
};
} // namespace gltest
