#pragma once

#include "GLHelpers.h"
#include "QuadProgram.h"

/** The vertical gradient behind the whole editor window. */
class BackgroundGL
{
public:
    /** Render thread, from the context's creation callback. Stays inactive if its shader fails. */
    void initialise (juce::OpenGLContext& context);

    /** Render thread, from the context's closing callback. */
    void release();

    bool isActive() const noexcept { return shader.isReady(); }

    void setViewport (int width, int height) noexcept { viewport.set (width, height); }

    /** Fills the stored viewport (within the scissor box when scissoring is on), top colour at
        the top edge and bottom colour at the bottom. */
    void render (juce::Colour topColour, juce::Colour bottomColour);

private:
    QuadProgram shader;
    GLint topColourLocation = -1;
    GLint bottomColourLocation = -1;
    glhelpers::Viewport viewport;
};
