/*
 * Converts rectangles between component, framebuffer and normalised device coordinates, narrows
 * and restores the scissor state, quantises alpha, sets uniforms only where the program has them,
 * and creates, fills and frees 1-D float textures and vec2 vertex arrays. ScopedClip reads the
 * scissor box and test state when it is built and writes both back when it is destroyed, so clips
 * nest. Every function here needs the context current on the render thread.
 */
#include "GLHelpers.h"

#include <cmath>

namespace glhelpers
{
using namespace juce::gl;

void Viewport::set (int newWidth, int newHeight) noexcept
{
    // Clamped to 1 so toNdc never divides by zero.
    width = std::max (newWidth, 1);
    height = std::max (newHeight, 1);
}

NdcRect Viewport::toNdc (juce::Rectangle<int> area) const noexcept
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);

    // Y is flipped because NDC grows upward: in a 200-pixel-high viewport, y 0 maps to 1 and y 200
    // to -1; x 50 of 100 maps to 0.
    return { 2.0f * static_cast<float> (area.getX()) / w - 1.0f,
             1.0f - 2.0f * static_cast<float> (area.getY()) / h,
             2.0f * static_cast<float> (area.getRight()) / w - 1.0f,
             1.0f - 2.0f * static_cast<float> (area.getBottom()) / h };
}

juce::Rectangle<int> toFramebuffer (juce::Rectangle<int> area, double scale) noexcept
{
    // Position and size are rounded apart, so the right edge can drift: x 1, width 1 at scale 1.4
    // gives right 2, not round (2.8) = 3.
    const auto scaled = [scale] (int value) { return juce::roundToInt (static_cast<double> (value) * scale); };
    return { scaled (area.getX()), scaled (area.getY()), scaled (area.getWidth()), scaled (area.getHeight()) };
}

void enableScissor (juce::Rectangle<int> area, int viewportHeight)
{
    glEnable (GL_SCISSOR_TEST);
    // glScissor takes the lower-left corner, counted from the bottom row of the framebuffer.
    glScissor (area.getX(), viewportHeight - area.getBottom(), area.getWidth(), area.getHeight());
}

ScopedClip::ScopedClip (juce::Rectangle<int> area, juce::Rectangle<int> keep, int viewportHeight)
{
    wasEnabled = glIsEnabled (GL_SCISSOR_TEST);
    glGetIntegerv (GL_SCISSOR_BOX, previous);

    // Scissor boxes count rows from the bottom.
    const auto flipped = [viewportHeight] (juce::Rectangle<int> r) { return r.withY (viewportHeight - r.getBottom()); };
    // With scissoring already on, keep narrows the box in force; with it off, area is the outer
    // bound.
    const auto current = wasEnabled ? juce::Rectangle<int> { previous[0], previous[1], previous[2], previous[3] } : flipped (area);
    // A disjoint keep leaves a zero or negative size, which isEmpty reports.
    const auto box = current.getIntersection (flipped (keep));
    width = box.getWidth();
    height = box.getHeight();

    glEnable (GL_SCISSOR_TEST);
    glScissor (box.getX(), box.getY(), width, height);
}

ScopedClip::~ScopedClip()
{
    // The old box is always written back, and the test is switched off only if it was off before.
    glScissor (previous[0], previous[1], previous[2], previous[3]);

    if (! wasEnabled)
        glDisable (GL_SCISSOR_TEST);
}

juce::uint8 alphaByte (float alpha) noexcept
{
    // Written as a negated comparison so NaN, which fails every comparison, maps to 0 too.
    if (! (alpha > 0.0f))
        return 0;

    if (alpha >= 1.0f)
        return 255;

    // For example 0.5 gives lround (127.5) = 128.
    return static_cast<juce::uint8> (std::lround (alpha * 255.0f));
}

juce::Colour withAlpha (juce::Colour colour, float alpha) noexcept
{
    return juce::Colour (colour.getRed(), colour.getGreen(), colour.getBlue(), alphaByte (alpha));
}

void setUniform (GLint location, float value)
{
    // A location of -1, as release leaves them, makes every setter a no-op.
    if (location >= 0)
        glUniform1f (location, value);
}

void setUniform (GLint location, float r, float g, float b, float a)
{
    if (location >= 0)
        glUniform4f (location, r, g, b, a);
}

void setUniform (GLint location, juce::Colour colour)
{
    setUniform (location, colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha());
}

void setUniform (GLint location, const NdcRect& rect)
{
    setUniform (location, rect.left, rect.top, rect.right, rect.bottom);
}

void enableAlphaBlending()
{
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_CULL_FACE);
    glEnable (GL_BLEND);
    glBlendFunc (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

GLuint createFloatTexture1D (int width)
{
    GLuint texture = 0;
    glGenTextures (1, &texture);
    glBindTexture (GL_TEXTURE_1D, texture);
    glTexParameteri (GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    // Storage only: the texels hold no data until uploadFloatTexture1D fills them.
    glTexImage1D (GL_TEXTURE_1D, 0, GL_R32F, width, 0, GL_RED, GL_FLOAT, nullptr);
    glBindTexture (GL_TEXTURE_1D, 0);
    return texture;
}

void uploadFloatTexture1D (GLuint texture, const float* values, int width)
{
    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_1D, texture);
    // Width must not exceed the width the texture was created with.
    glTexSubImage1D (GL_TEXTURE_1D, 0, 0, width, GL_RED, GL_FLOAT, values);
    glBindTexture (GL_TEXTURE_1D, 0);
}

void bindTexture1D (GLuint texture, GLint samplerLocation)
{
    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_1D, texture);

    // Sets the sampler to unit 0, which needs the program in use.
    if (samplerLocation >= 0)
        glUniform1i (samplerLocation, 0);
}

void deleteTexture (GLuint& texture)
{
    if (texture != 0)
        glDeleteTextures (1, &texture);

    texture = 0;
}

void createPointArray (GLuint& buffer, GLuint& array, GLuint positionAttribute)
{
    glGenBuffers (1, &buffer);
    glGenVertexArrays (1, &array);
    glBindVertexArray (array);
    glBindBuffer (GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray (positionAttribute);
    // Tightly packed float pairs at offset 0; the attribute records this buffer in the vertex
    // array while it is bound.
    glVertexAttribPointer (positionAttribute, 2, GL_FLOAT, GL_FALSE, 2 * sizeof (GLfloat), nullptr);
    // The vertex array is unbound first so that unbinding the buffer changes none of its state.
    glBindVertexArray (0);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
}

void deletePointArray (GLuint& buffer, GLuint& array)
{
    if (array != 0)
        glDeleteVertexArrays (1, &array);

    if (buffer != 0)
        glDeleteBuffers (1, &buffer);

    buffer = array = 0;
}
} // namespace glhelpers
