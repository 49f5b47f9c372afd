/*
 * Draws a vertical two-colour gradient over the stored viewport with one quad program:
 * initialise() builds the program and looks up its two colour uniforms, render() sets fixed GL
 * state and draws, and release() drops them.
 */
#include "BackgroundGL.h"

using namespace juce::gl;

namespace
{
const char* const fragmentShader = R"(#version 150
in vec2 vNdc;
out vec4 fragColor;

uniform vec4 uTopColor;
uniform vec4 uBottomColor;

void main()
{
    float y01 = clamp ((vNdc.y + 1.0) * 0.5, 0.0, 1.0);
    fragColor = mix (uBottomColor, uTopColor, y01);
}
)";
} // namespace

void BackgroundGL::initialise (juce::OpenGLContext& context)
{
    if (! shader.create (context, fragmentShader))
        return;

    topColourLocation = shader.uniform ("uTopColor");
    bottomColourLocation = shader.uniform ("uBottomColor");
}

void BackgroundGL::release()
{
    shader.release();
    topColourLocation = -1;
    bottomColourLocation = -1;
}

void BackgroundGL::render (juce::Colour topColour, juce::Colour bottomColour)
{
    if (! isActive())
        return;

    // Depth test, culling and blending are turned off so the gradient overwrites every pixel
    // opaquely, whatever state an earlier pass left.
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_CULL_FACE);
    glDisable (GL_BLEND);
    glViewport (0, 0, viewport.width, viewport.height);

    shader.use();
    glhelpers::setUniform (topColourLocation, topColour);
    glhelpers::setUniform (bottomColourLocation, bottomColour);
    shader.draw();
}
