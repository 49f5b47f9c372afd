/*
 * Composites the component layer's texture over what is already drawn, but only over the parts of
 * each frame area that the layer reports as covered. upload() refreshes the texture through the
 * layer. prepare() clips each area against the covered rectangles, turns each part into two
 * triangles and streams them all into one buffer. composite() then draws them in a single call
 * with premultiplied blending. prepare() should follow upload() so the coverage matches the
 * texture, and composite() draws whatever the last prepare() left.
 */
#include "ComponentCompositor.h"

using namespace juce::gl;

namespace
{
// Composites the components' image (premultiplied, top row first) one texel per pixel.
const char* const fragmentShader = R"(#version 150
out vec4 fragColor;

uniform sampler2D uImage;
uniform float uHeight;        // of the framebuffer, in pixels

void main()
{
    fragColor = texelFetch (uImage, ivec2 (int (gl_FragCoord.x), int (uHeight - gl_FragCoord.y)), 0);
}
)";
} // namespace

void ComponentCompositor::initialise (juce::OpenGLContext& context)
{
    if (! shader.create (context, fragmentShader))
        return;

    imageLocation = shader.uniform ("uImage");
    heightLocation = shader.uniform ("uHeight");
    // Sized for the part budget plus one whole quad per area, which is about the most that
    // prepare() can push.
    vertices.reserve ((maxParts + maxAreas) * floatsPerPart);

    glhelpers::createPointArray (partsBuffer, partsArray, static_cast<GLuint> (shader.attribute ("aPos")));
}

void ComponentCompositor::release()
{
    glhelpers::deletePointArray (partsBuffer, partsArray);
    shader.release();
    imageLocation = heightLocation = -1;
    glhelpers::deleteTexture (texture);
    layer.forgetTexture();
}

ComponentLayer::Changes ComponentCompositor::upload (int width, int height)
{
    return layer.upload (texture, width, height);
}

void ComponentCompositor::addQuad (juce::Rectangle<int> area)
{
    const auto ndc = viewport.toNdc (area);

    // Two triangles that share the top-right to bottom-left diagonal, giving 6 vertices and 12
    // floats per quad.
    for (const auto value : { ndc.left, ndc.top, ndc.right, ndc.top, ndc.left, ndc.bottom,
                              ndc.right, ndc.top, ndc.right, ndc.bottom, ndc.left, ndc.bottom })
        vertices.push_back (value);
}

void ComponentCompositor::prepare (const juce::Rectangle<int>* areas, size_t count, int width, int height)
{
    if (! shader.isReady() || partsBuffer == 0)
        return;

    viewport.set (width, height);
    vertices.clear();
    vertexCount = 0;
    const auto& covered = layer.getCoveredAreas();

    for (size_t i = 0; i < std::min (count, maxAreas); ++i)
    {
        const auto first = vertices.size();

        for (const auto& part : covered)
        {
            const auto clipped = part.getIntersection (areas[i]);

            if (clipped.isEmpty())
                continue;

            // Past the budget the area is composited whole, which shows the same.
            if (vertices.size() >= maxParts * floatsPerPart)
            {
                // Drops the parts already queued for this area so the whole area replaces them;
                // left in place, they would overlap it and blend the image twice.
                vertices.resize (first);
                addQuad (areas[i]);
                break;
            }

            addQuad (clipped);
        }

    }

    if (vertices.empty())
        return;

    // Two floats per vertex: for example, 3 parts give 36 floats and 18 vertices.
    vertexCount = static_cast<GLsizei> (vertices.size() / 2);

    glBindBuffer (GL_ARRAY_BUFFER, partsBuffer);
    glBufferData (GL_ARRAY_BUFFER, static_cast<GLsizeiptr> (vertices.size() * sizeof (GLfloat)), vertices.data(), GL_STREAM_DRAW);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
}

void ComponentCompositor::composite()
{
    if (! shader.isReady() || texture == 0 || vertexCount == 0)
        return;

    glEnable (GL_BLEND);
    // Premultiplied source-over: a texel with zero alpha still adds its colour and keeps the
    // destination.
    glBlendFunc (GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    shader.use();
    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, texture);

    if (imageLocation >= 0)
        glUniform1i (imageLocation, 0);

    glhelpers::setUniform (heightLocation, static_cast<float> (viewport.height));
    glBindVertexArray (partsArray);
    glDrawArrays (GL_TRIANGLES, 0, vertexCount);
    glBindVertexArray (0);
    glBindTexture (GL_TEXTURE_2D, 0);
}
