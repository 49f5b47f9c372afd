#pragma once

#include "ComponentLayer.h"
#include "GLHelpers.h"
#include "QuadProgram.h"

#include <juce_opengl/juce_opengl.h>

#include <vector>

/**
    Composites a ComponentLayer's image over the OpenGL layers, one texel per pixel, area by
    area of a frame, and only over the parts of each area where the image is not transparent.

    Blending a transparent texel leaves the pixel as it was, yet a software rasteriser pays
    for it like for any other: the components leave most of the curve area uncovered. The
    covered parts of all of a frame's areas go up in one vertex buffer and are composited in
    one draw once the layers under every area are drawn: each draw costs a software
    rasteriser a round of setup, and a frame's areas never overlap.

    Render thread only, inside the context callbacks.
*/
class ComponentCompositor
{
public:
    /** The most areas one frame composites over. */
    static constexpr size_t maxAreas = 64;

    explicit ComponentCompositor (ComponentLayer& layerToComposite) : layer (layerToComposite) {}

    /** From the context's creation callback: program and vertex buffer. Stays inactive if the
        program fails. */
    void initialise (juce::OpenGLContext& context);

    /** From the context's closing callback; the next upload starts from a new texture. */
    void release();

    /** Brings the texture up to date with the layer for a framebuffer of this size. */
    ComponentLayer::Changes upload (int width, int height);

    /** Works out the covered parts of each of a frame's areas (framebuffer rectangles, top-left
        origin) and uploads them, before any of them is composited. */
    void prepare (const juce::Rectangle<int>* areas, size_t count, int width, int height);

    /** Composites over all the areas given to prepare(), which must not overlap, with the
        scissor test off. */
    void composite();

private:
    void addQuad (juce::Rectangle<int> area);

    ComponentLayer& layer;
    QuadProgram shader;
    GLint imageLocation = -1, heightLocation = -1;
    GLsizei vertexCount = 0;
    GLuint texture = 0, partsArray = 0, partsBuffer = 0;
    glhelpers::Viewport viewport;

    // Two triangles of x, y pairs per part, in normalised device coordinates; its capacity
    // is set once, so a frame never allocates.
    static constexpr size_t maxParts = 4096;
    static constexpr size_t floatsPerPart = 12;
    std::vector<GLfloat> vertices;

    JUCE_DECLARE_NON_COPYABLE (ComponentCompositor)
};
