#pragma once

#include "editor/PluginEditor.h"

#include <vector>

namespace gltest
{
/** The OpenGL layers of one frame, read back from the framebuffer. */
struct Frame
{
    int width = 0, height = 0;
    std::vector<juce::uint8> rgba;
    int glErrors = 0;

    /** The pixel at (x, y), y counted from the top. */
    juce::Colour at (int x, int y) const;

    /** The largest difference of any colour channel between two frames inside an area. */
    int maxDifference (const Frame& other, juce::Rectangle<int> area) const;
};

/** Runs the message loop until the OpenGL context attached to the component has been created. */
bool waitForContext (juce::Component& component, int timeoutMs = 30000);

/**
    Renders the editor's OpenGL layers over the whole window on its render thread, as its
    frames draw them under the components, and reads the framebuffer back. OpenGL errors
    raised by that frame are counted.
*/
Frame renderFrame (TalvoraAudioProcessorEditor& editor);

/** Render thread: the current framebuffer, and the OpenGL errors raised since the last check. */
Frame readFramebuffer (int width, int height);

/** Renders frames the same way and returns the heap allocations they made. */
int allocationsWhileRendering (TalvoraAudioProcessorEditor& editor, int frames);
} // namespace gltest
