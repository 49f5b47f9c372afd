#pragma once

#include <juce_opengl/juce_opengl.h>

#include <array>

/** Small pieces shared by the editor's OpenGL renderers. Render thread only, with the context active. */
namespace glhelpers
{
/** A rectangle in normalised device coordinates: left and right x, top and bottom y. */
struct NdcRect
{
    float left = -1.0f, top = 1.0f, right = 1.0f, bottom = -1.0f;
};

/** The framebuffer size a renderer maps its rectangles into; never smaller than 1 x 1. */
struct Viewport
{
    int width = 1, height = 1;

    void set (int newWidth, int newHeight) noexcept;

    /** A framebuffer rectangle with top-left origin, in normalised device coordinates. */
    NdcRect toNdc (juce::Rectangle<int> area) const noexcept;
};

/** A component rectangle in framebuffer pixels: every field times the scale, rounded. */
juce::Rectangle<int> toFramebuffer (juce::Rectangle<int> area, double scale) noexcept;

/** Enables the scissor test on a top-left-origin rectangle of a framebuffer viewportHeight pixels high. */
void enableScissor (juce::Rectangle<int> area, int viewportHeight);

/**
    Narrows drawing to a framebuffer rectangle (top-left origin) while it exists, within the
    scissor box already set (or within area when scissoring is off), and then restores the
    scissor state. Keeps a pass that can only touch part of its area from shading the rest.
*/
class ScopedClip
{
public:
    ScopedClip (juce::Rectangle<int> area, juce::Rectangle<int> keep, int viewportHeight);
    ~ScopedClip();

    /** True when nothing is left to draw into. */
    bool isEmpty() const noexcept { return width <= 0 || height <= 0; }

private:
    GLboolean wasEnabled = 0;
    GLint previous[4] {};
    GLint width = 0, height = 0;

    JUCE_DECLARE_NON_COPYABLE (ScopedClip)
};

/** An alpha in [0, 1] rounded to a byte; out-of-range values are clamped. */
juce::uint8 alphaByte (float alpha) noexcept;

/** The colour's red, green and blue with the given alpha, quantised like alphaByte. */
juce::Colour withAlpha (juce::Colour colour, float alpha) noexcept;

// Uniform setters that skip a location the program does not have (-1).
void setUniform (GLint location, float value);
void setUniform (GLint location, juce::Colour colour);
void setUniform (GLint location, float r, float g, float b, float a);
void setUniform (GLint location, const NdcRect& rect);

/** Blending on with straight alpha, depth test and face culling off. */
void enableAlphaBlending();

/** A GL_R32F 1-D texture of the given width with linear filtering and clamped edges, no data. */
GLuint createFloatTexture1D (int width);

/** Replaces all texels of a 1-D GL_R32F texture. */
void uploadFloatTexture1D (GLuint texture, const float* values, int width);

/** Binds a 1-D texture to unit 0 and points the sampler uniform at it. */
void bindTexture1D (GLuint texture, GLint samplerLocation);

/** Deletes a texture name if it is non-zero and zeroes it. */
void deleteTexture (GLuint& texture);
/** A vertex buffer and the vertex array that reads it as one vec2 attribute, both empty. */
void createPointArray (GLuint& buffer, GLuint& array, GLuint positionAttribute);

/** Deletes what createPointArray made, if anything, and zeroes both names. */
void deletePointArray (GLuint& buffer, GLuint& array);
} // namespace glhelpers
