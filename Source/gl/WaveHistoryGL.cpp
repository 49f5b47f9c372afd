#include "WaveHistoryGL.h"

#include "../editor/Theme.h"
#include "../processor/ParameterIds.h"
#include "../processor/PluginProcessor.h"

#include <cmath>

using namespace juce::gl;

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

const char* const fragmentShader = R"(#version 150
in vec2 vNdc;
out vec4 fragColor;

const int maxLayers = 4;

uniform sampler1D uHistory;   // dB, newest first; layer i in channel i
uniform int uLayers;
uniform vec4 uColors[maxLayers];
uniform vec4 uLayerAlpha;     // the layers' alphas; 0 for the unused ones
uniform float uViewMinDb;
uniform float uViewMaxDb;
uniform float uN;
uniform vec4 uAreaNdc;        // xL, yT, xR, yB
uniform float uFadeTop;
uniform float uFadeBottom;
uniform vec4 uBgTop;          // the window's gradient, top and bottom of the viewport
uniform vec4 uBgBottom;
uniform sampler2D uBand;      // the band's image over the area, premultiplied
uniform float uHasBand;
uniform ivec2 uBandOrigin;    // the area's bottom-left pixel

void main()
{
    float x = vNdc.x;
    float y = vNdc.y;
    float s = 3.0 * fwidth (x);

    if (x < uAreaNdc.x || x > uAreaNdc.z || y > uAreaNdc.y || y < uAreaNdc.w)
        discard;

    float y01 = (uAreaNdc.y - y) / (uAreaNdc.y - uAreaNdc.w);
    vec3 colour = mix (uBgBottom.rgb, uBgTop.rgb, clamp ((y + 1.0) * 0.5, 0.0, 1.0));

    if (uLayers > 0)
    {
        // Texel centres: the top edge shows the newest sample, the bottom edge the oldest.
        vec4 levels = texture (uHistory, (0.5 + y01 * (uN - 1.0)) / uN);
        float fade = mix (uFadeTop, uFadeBottom, y01);
        vec4 u = clamp ((clamp (levels, uViewMinDb, uViewMaxDb) - uViewMinDb) / max (1e-6, uViewMaxDb - uViewMinDb), 0.0, 1.0);
        vec4 xEdge = mix (vec4 (uAreaNdc.x), vec4 (uAreaNdc.z), u);

        // Levels at or beyond the view's ends give empty or full rows, without a soft seam at the border.
        vec4 soft = vec4 (1.0) - smoothstep (xEdge - s, xEdge + s, vec4 (x));
        vec4 inside = mix (mix (soft, vec4 (1.0), step (1.0, u)), vec4 (0.0), step (u, vec4 (0.0)));
        vec4 alpha = uLayerAlpha * inside * fade;

        colour = mix (colour, uColors[0].rgb, alpha.x);
        colour = mix (colour, uColors[1].rgb, alpha.y);
        colour = mix (colour, uColors[2].rgb, alpha.z);
        colour = mix (colour, uColors[3].rgb, alpha.w);
    }

    if (uHasBand > 0.5)
    {
        vec4 band = texelFetch (uBand, ivec2 (gl_FragCoord.xy) - uBandOrigin, 0);
        colour = band.rgb + colour * (1.0 - band.a);
    }

    fragColor = vec4 (colour, 1.0);
}
)";

// Ring indices, in the order of their slots.
constexpr int ringL = 0, ringR = 1, ringPosL = 2, ringNegL = 3, ringPosR = 4, ringNegR = 5, ringMid = 6, ringSide = 7;
} // namespace

WaveHistoryGL::WaveHistoryGL (TalvoraAudioProcessor& processorToRead, CurveMode curveMode)
    : processor (processorToRead),
      mode (curveMode),
      asymMode (processorToRead.getParameters().getRawParameterValue (ParameterIds::asymMode))
{
    clearRings();
    recordedChannels.store (processor.getTotalNumInputChannels(), relaxed);
}

float WaveHistoryGL::levelToDb (float linear) noexcept
{
    return linear > 0.0f ? std::max (20.0f * std::log10 (linear), minDbFloor) : minDbFloor;
}

bool WaveHistoryGL::isAsymmetric() const noexcept
{
    return asymMode != nullptr && asymMode->load (relaxed) > 0.5f;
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
    const auto asymmetric = isAsymmetric();

    if (asymmetric != lastAsymmetric)
    {
        clearRings();
        lastAsymmetric = asymmetric;
    }

    const auto k = processor.getTotalNumInputChannels();
    const auto& feed = processor.getAnalysisFeed();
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
        texture = glhelpers::createFloatTexture1D (historyLength, maxLayers);
}

bool WaveHistoryGL::createShadersAndQuad (juce::OpenGLContext& context)
{
    if (! shader.create (context, fragmentShader))
        return false;

    historyLocation = shader.uniform ("uHistory");
    viewMinLocation = shader.uniform ("uViewMinDb");
    viewMaxLocation = shader.uniform ("uViewMaxDb");
    lengthLocation = shader.uniform ("uN");
    colourLocation = shader.uniform ("uColors");
    layerCountLocation = shader.uniform ("uLayers");
    layerAlphaLocation = shader.uniform ("uLayerAlpha");
    backgroundTopLocation = shader.uniform ("uBgTop");
    backgroundBottomLocation = shader.uniform ("uBgBottom");
    bandLocation = shader.uniform ("uBand");
    hasBandLocation = shader.uniform ("uHasBand");
    bandOriginLocation = shader.uniform ("uBandOrigin");
    areaLocation = shader.uniform ("uAreaNdc");
    fadeTopLocation = shader.uniform ("uFadeTop");
    fadeBottomLocation = shader.uniform ("uFadeBottom");
    return true;
}

void WaveHistoryGL::release()
{
    glhelpers::deleteTexture (texture);
    shader.release();
    historyLocation = viewMinLocation = viewMaxLocation = lengthLocation = -1;
    colourLocation = layerCountLocation = layerAlphaLocation = areaLocation = fadeTopLocation = fadeBottomLocation = -1;
    backgroundTopLocation = backgroundBottomLocation = bandLocation = hasBandLocation = bandOriginLocation = -1;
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

    if (isAsymmetric())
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

void WaveHistoryGL::copyLayers (const Layers& layers) noexcept
{
    const auto start = static_cast<size_t> (head.load (relaxed));

    for (size_t layer = 0; layer < layers.count; ++layer)
    {
        const auto& values = rings[static_cast<size_t> (layers.items[layer].ring)];

        for (size_t i = 0; i < historyLength; ++i)
            uploadBuffer[i * maxLayers + layer] = values[(start + i) % values.size()].load (relaxed);
    }
}

bool WaveHistoryGL::render (juce::Rectangle<int> area, const Backdrop& backdrop)
{
    if (! isReady())
        return false;

    const auto layers = active.load (relaxed) ? layersToDraw() : Layers {};
    std::array<GLfloat, maxLayers * 4> colours {};

    for (size_t i = 0; i < layers.count; ++i)
    {
        const auto colour = layers.items[i].colour;
        const std::array<GLfloat, 4> rgba { colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha() };
        std::copy (rgba.begin(), rgba.end(), colours.begin() + static_cast<std::ptrdiff_t> (4 * i));
    }

    const auto& theme = ui::THEME_WarmCurrent;
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_CULL_FACE);
    glDisable (GL_BLEND);
    shader.use();
    glhelpers::setUniform (areaLocation, viewport.toNdc (area));
    glhelpers::setUniform (viewMinLocation, view.minDb());
    glhelpers::setUniform (viewMaxLocation, view.maxDb());
    glhelpers::setUniform (lengthLocation, static_cast<float> (historyLength));
    glhelpers::setUniform (fadeTopLocation, theme.fadeTop);
    glhelpers::setUniform (fadeBottomLocation, theme.fadeBottom);
    glhelpers::setUniform (backgroundTopLocation, backdrop.top);
    glhelpers::setUniform (backgroundBottomLocation, backdrop.bottom);
    glhelpers::setUniform (hasBandLocation, backdrop.bandImage != 0 ? 1.0f : 0.0f);

    if (layerCountLocation >= 0)
        glUniform1i (layerCountLocation, static_cast<GLint> (layers.count));

    if (colourLocation >= 0)
        glUniform4fv (colourLocation, maxLayers, colours.data());

    glhelpers::setUniform (layerAlphaLocation, colours[3], colours[7], colours[11], colours[15]);

    if (bandOriginLocation >= 0)
        glUniform2i (bandOriginLocation, area.getX(), viewport.height - area.getBottom());

    if (backdrop.bandImage != 0)
    {
        glActiveTexture (GL_TEXTURE1);
        glBindTexture (GL_TEXTURE_2D, backdrop.bandImage);

        if (bandLocation >= 0)
            glUniform1i (bandLocation, 1);
    }

    if (layers.count > 0)
    {
        copyLayers (layers);
        glhelpers::uploadFloatTexture1D (texture, uploadBuffer.data(), historyLength, maxLayers);
    }

    glhelpers::bindTexture1D (texture, historyLocation);
    shader.draw();

    glActiveTexture (GL_TEXTURE1);
    glBindTexture (GL_TEXTURE_2D, 0);
    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_1D, 0);
    return true;
}
