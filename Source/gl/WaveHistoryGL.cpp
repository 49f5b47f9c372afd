#include "WaveHistoryGL.h"

#include "../ui/Theme.h"

#include <cmath>

using namespace juce::gl;

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// The area is drawn as a strip with one row of vertices per sample, newest at the top, each
// carrying that sample's levels: interpolating them between rows is the linear filtering a
// texture would do, without a texture read for every pixel.
const char* const vertexShader = R"(#version 150
in vec2 aPos;
in vec4 aLevels;              // dB of up to four layers at this row
out vec2 vNdc;
out vec4 vPlace;              // each level's place on the input axis, 0 at the view's lower bound, 1 at its upper
out float vFade;
out vec3 vBackground;

uniform float uViewMinDb;
uniform float uViewMaxDb;
uniform vec4 uAreaNdc;        // xL, yT, xR, yB
uniform float uFadeTop;
uniform float uFadeBottom;
uniform vec4 uBgTop;          // the window's gradient, top and bottom of the viewport
uniform vec4 uBgBottom;

// Everything here is linear in the level or in y, so interpolating it between rows gives
// what the pixel would compute from the interpolated level.
void main()
{
    vNdc = aPos;
    vPlace = (aLevels - uViewMinDb) / max (1e-6, uViewMaxDb - uViewMinDb);
    vFade = mix (uFadeTop, uFadeBottom, (uAreaNdc.y - aPos.y) / (uAreaNdc.y - uAreaNdc.w));
    vBackground = mix (uBgBottom.rgb, uBgTop.rgb, (aPos.y + 1.0) * 0.5);
    gl_Position = vec4 (aPos, 0.0, 1.0);
}
)";

const char* const fragmentShader = R"(#version 150
in vec2 vNdc;
in vec4 vPlace;
in float vFade;
in vec3 vBackground;
out vec4 fragColor;

uniform vec4 uColors[4];
uniform vec4 uLayerAlpha;     // the layers' alphas; 0 for the unused ones
uniform vec4 uAreaNdc;        // xL, yT, xR, yB

void main()
{
    float x = vNdc.x;
    float s = 3.0 * fwidth (x);
    vec4 u = clamp (vPlace, 0.0, 1.0);
    vec4 xEdge = mix (vec4 (uAreaNdc.x), vec4 (uAreaNdc.z), u);

    // Levels at or beyond the view's ends give empty or full rows, without a soft seam at the border.
    vec4 soft = vec4 (1.0) - smoothstep (xEdge - s, xEdge + s, vec4 (x));
    vec4 inside = mix (mix (soft, vec4 (1.0), step (1.0, u)), vec4 (0.0), step (u, vec4 (0.0)));
    vec4 alpha = uLayerAlpha * inside * vFade;

    // The layers laid over the gradient in order, as separate blended draws would lay them.
    vec3 colour = vBackground;
    colour = mix (colour, uColors[0].rgb, alpha.x);
    colour = mix (colour, uColors[1].rgb, alpha.y);
    colour = mix (colour, uColors[2].rgb, alpha.z);
    colour = mix (colour, uColors[3].rgb, alpha.w);
    fragColor = vec4 (colour, 1.0);
}
)";

// One vertex: position (x, y) in normalised device coordinates, then the layers' levels.
constexpr int floatsPerVertex = 6;

// Ring indices, in the order of their slots.
constexpr int ringL = 0, ringR = 1, ringPosL = 2, ringNegL = 3, ringPosR = 4, ringNegR = 5, ringMid = 6, ringSide = 7;
} // namespace

WaveHistoryGL::WaveHistoryGL (RenderFeed feedToRead, CurveMode curveMode) : source (std::move (feedToRead)), mode (curveMode)
{
    clearRings();
    recordedChannels.store (source.channelCount(), relaxed);
}

float WaveHistoryGL::levelToDb (float linear) noexcept
{
    return linear > 0.0f ? std::max (20.0f * std::log10 (linear), minDbFloor) : minDbFloor;
}

void WaveHistoryGL::clearRings() noexcept
{
    for (auto& ring : rings)
        for (auto& value : ring)
            value.store (minDbFloor, relaxed);

    head.store (0, relaxed);
    lastPushed.fill (minDbFloor);
    unchangedPushes = historyLength;
    ++pictureVersion;
}

void WaveHistoryGL::pushOneSample()
{
    const auto asymmetric = source.isAsymmetric();

    if (asymmetric != lastAsymmetric)
    {
        clearRings();
        lastAsymmetric = asymmetric;
    }

    const auto k = source.channelCount();
    const auto& feed = source.feed;
    const auto stereo = mode == CurveMode::Stereo;
    const auto level = [&feed] (FeedSlot slot, bool recorded) { return recorded ? levelToDb (feed.envLevel (slot)) : minDbFloor; };

    std::array<float, numRings> values;
    values[ringL] = level (FeedSlot::L, stereo && ! asymmetric && k >= 1);
    values[ringR] = level (FeedSlot::R, stereo && ! asymmetric && k >= 2);
    values[ringPosL] = level (FeedSlot::PosL, stereo && asymmetric && k >= 1);
    values[ringNegL] = level (FeedSlot::NegL, stereo && asymmetric && k >= 1);
    values[ringPosR] = level (FeedSlot::PosR, stereo && asymmetric && k >= 2);
    values[ringNegR] = level (FeedSlot::NegR, stereo && asymmetric && k >= 2);
    values[ringMid] = level (FeedSlot::Mid, mode == CurveMode::Mid);
    values[ringSide] = level (FeedSlot::Side, mode == CurveMode::Side);

    // Written backwards, so increasing indices from head go back in time. The values land
    // before the new head is published, so a frame never shows a slot from a full lap ago.
    const auto newHead = (head.load (relaxed) + historyLength - 1) % historyLength;

    for (size_t ring = 0; ring < rings.size(); ++ring)
        rings[ring][static_cast<size_t> (newHead)].store (values[ring], relaxed);

    // Scrolling a history that holds one value throughout by that same value shows nothing new.
    unchangedPushes = values == lastPushed ? std::min (unchangedPushes + 1, historyLength) : 0;
    lastPushed = values;

    if (unchangedPushes < historyLength || k != recordedChannels.load (relaxed))
        ++pictureVersion;

    recordedChannels.store (k, relaxed);
    head.store (newHead, relaxed);
}

float WaveHistoryGL::sampleAt (int ring, int age) const noexcept
{
    const auto index = (head.load (relaxed) + age) % historyLength;
    return rings[static_cast<size_t> (ring)][static_cast<size_t> (index)].load (relaxed);
}

void WaveHistoryGL::initialise (juce::OpenGLContext& context)
{
    if (createShadersAndQuad (context))
        createStrip();
}

void WaveHistoryGL::createStrip()
{
    const auto position = shader.attribute ("aPos");
    const auto levels = shader.attribute ("aLevels");

    if (position < 0 || levels < 0)
        return;

    glGenBuffers (1, &stripBuffer);
    glBindBuffer (GL_ARRAY_BUFFER, stripBuffer);
    glBufferData (GL_ARRAY_BUFFER, static_cast<GLsizeiptr> (sizeof (stripVertices)), nullptr, GL_DYNAMIC_DRAW);

    glGenVertexArrays (1, &stripArray);
    glBindVertexArray (stripArray);
    glEnableVertexAttribArray (static_cast<GLuint> (position));
    glVertexAttribPointer (static_cast<GLuint> (position), 2, GL_FLOAT, GL_FALSE, floatsPerVertex * sizeof (GLfloat), nullptr);
    glEnableVertexAttribArray (static_cast<GLuint> (levels));
    glVertexAttribPointer (static_cast<GLuint> (levels), 4, GL_FLOAT, GL_FALSE, floatsPerVertex * sizeof (GLfloat),
                           reinterpret_cast<const void*> (2 * sizeof (GLfloat)));

    glBindVertexArray (0);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
}

bool WaveHistoryGL::createShadersAndQuad (juce::OpenGLContext& context)
{
    if (! shader.create (context, fragmentShader, vertexShader))
        return false;

    viewMinLocation = shader.uniform ("uViewMinDb");
    viewMaxLocation = shader.uniform ("uViewMaxDb");
    colourLocation = shader.uniform ("uColors");
    layerAlphaLocation = shader.uniform ("uLayerAlpha");
    backgroundTopLocation = shader.uniform ("uBgTop");
    backgroundBottomLocation = shader.uniform ("uBgBottom");

    areaLocation = shader.uniform ("uAreaNdc");
    fadeTopLocation = shader.uniform ("uFadeTop");
    fadeBottomLocation = shader.uniform ("uFadeBottom");
    return true;
}

void WaveHistoryGL::release()
{
    if (stripArray != 0)
        glDeleteVertexArrays (1, &stripArray);

    if (stripBuffer != 0)
        glDeleteBuffers (1, &stripBuffer);

    stripArray = 0;
    stripBuffer = 0;
    shader.release();
    viewMinLocation = viewMaxLocation = colourLocation = layerAlphaLocation = -1;
    areaLocation = fadeTopLocation = fadeBottomLocation = backgroundTopLocation = backgroundBottomLocation = -1;
}

WaveHistoryGL::Layers WaveHistoryGL::layersToDraw() const noexcept
{
    const auto& theme = ui::THEME_WarmCurrent;
    Layers layers;
    const auto add = [&layers] (int ring, juce::Colour colour, float alpha)
    { layers.items[layers.count++] = { ring, glhelpers::withAlpha (colour, alpha) }; };

    switch (mode)
    {
        case CurveMode::Mid: add (ringMid, theme.midColour, theme.singleLayerAlpha); return layers;
        case CurveMode::Side: add (ringSide, theme.sideColour, theme.singleLayerAlpha); return layers;
        case CurveMode::Stereo: break;
    }

    const auto k = recordedChannels.load (relaxed);

    if (k <= 0)
        return layers;

    if (source.isAsymmetric())
    {
        const auto alpha = theme.historyAlphaAsym * (k == 1 ? 2.0f : 1.0f);
        add (ringPosL, theme.channel0Colour, alpha);
        add (ringNegL, theme.channel0Colour, alpha);

        if (k >= 2)
        {
            add (ringPosR, theme.channel1Colour, alpha);
            add (ringNegR, theme.channel1Colour, alpha);
        }
    }
    else
    {
        const auto alpha = theme.historyAlpha * (k == 1 ? 1.6f : 1.0f);
        add (ringL, theme.channel0Colour, alpha);

        if (k >= 2)
            add (ringR, theme.channel1Colour, alpha);
    }

    return layers;
}

void WaveHistoryGL::fillStrip (const Layers& layers, const glhelpers::NdcRect& area) noexcept
{
    const auto start = static_cast<size_t> (head.load (relaxed));

    for (size_t i = 0; i < historyLength; ++i)
    {
        // Sample i sits at row i / (N - 1) of the area, the newest on the top edge.
        const auto y = area.top + (area.bottom - area.top) * static_cast<float> (i) / static_cast<float> (historyLength - 1);
        std::array<float, maxLayers> levels;
        levels.fill (minDbFloor);

        for (size_t layer = 0; layer < layers.count; ++layer)
        {
            const auto& values = rings[static_cast<size_t> (layers.items[layer].ring)];
            levels[layer] = values[(start + i) % values.size()].load (relaxed);
        }

        auto* vertex = stripVertices.data() + 2 * i * floatsPerVertex;

        for (const auto x : { area.left, area.right })
        {
            vertex[0] = x;
            vertex[1] = y;
            std::copy (levels.begin(), levels.end(), vertex + 2);
            vertex += floatsPerVertex;
        }
    }
}

bool WaveHistoryGL::render (juce::Rectangle<int> area, juce::Colour backgroundTop, juce::Colour backgroundBottom)
{
    if (! isReady())
        return false;

    const auto layers = active.load (relaxed) ? layersToDraw() : Layers {};
    std::array<GLfloat, maxLayers * 4> colours {};
    std::array<float, maxLayers> alphas {};

    for (size_t i = 0; i < layers.count; ++i)
    {
        const auto colour = layers.items[i].colour;
        const std::array<GLfloat, 4> rgba { colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha() };
        std::copy (rgba.begin(), rgba.end(), colours.begin() + static_cast<std::ptrdiff_t> (4 * i));
        alphas[i] = rgba[3];
    }

    const auto ndc = viewport.toNdc (area);
    fillStrip (layers, ndc);

    const auto& theme = ui::THEME_WarmCurrent;
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_CULL_FACE);
    glDisable (GL_BLEND);
    shader.use();
    glhelpers::setUniform (areaLocation, ndc);
    glhelpers::setUniform (viewMinLocation, view.minDb());
    glhelpers::setUniform (viewMaxLocation, view.maxDb());
    glhelpers::setUniform (fadeTopLocation, theme.fadeTop);
    glhelpers::setUniform (fadeBottomLocation, theme.fadeBottom);
    glhelpers::setUniform (backgroundTopLocation, backgroundTop);
    glhelpers::setUniform (backgroundBottomLocation, backgroundBottom);
    glhelpers::setUniform (layerAlphaLocation, alphas[0], alphas[1], alphas[2], alphas[3]);

    if (colourLocation >= 0)
        glUniform4fv (colourLocation, maxLayers, colours.data());

    glBindBuffer (GL_ARRAY_BUFFER, stripBuffer);
    glBufferSubData (GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr> (sizeof (stripVertices)), stripVertices.data());
    glBindBuffer (GL_ARRAY_BUFFER, 0);

    glBindVertexArray (stripArray);
    glDrawArrays (GL_TRIANGLE_STRIP, 0, 2 * historyLength);
    glBindVertexArray (0);
    return true;
}
