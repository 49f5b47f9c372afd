#include "WaveHistoryGL.h"

#include "../processor/ParameterIds.h"
#include "../processor/PluginProcessor.h"
#include "../ui/Theme.h"

#include <cmath>

using namespace juce::gl;

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

const char* const fragmentShader = R"(#version 150
in vec2 vNdc;
out vec4 fragColor;

uniform sampler1D uHistory;   // dB, newest first
uniform float uViewMinDb;
uniform float uViewMaxDb;
uniform float uN;
uniform vec4 uColor;
uniform vec4 uAreaNdc;        // xL, yT, xR, yB
uniform float uFadeTop;
uniform float uFadeBottom;

void main()
{
    float x = vNdc.x;
    float y = vNdc.y;
    float s = 3.0 * fwidth (x);

    if (x < uAreaNdc.x || x > uAreaNdc.z || y > uAreaNdc.y || y < uAreaNdc.w)
        discard;

    float y01 = (uAreaNdc.y - y) / (uAreaNdc.y - uAreaNdc.w);

    // Texel centres: the top edge shows the newest sample, the bottom edge the oldest.
    float db = texture (uHistory, (0.5 + y01 * (uN - 1.0)) / uN).r;
    float u = clamp ((clamp (db, uViewMinDb, uViewMaxDb) - uViewMinDb) / max (1e-6, uViewMaxDb - uViewMinDb), 0.0, 1.0);
    float xEdge = mix (uAreaNdc.x, uAreaNdc.z, u);

    // Levels at or beyond the view's ends give empty or full rows, without a soft seam at the border.
    float inside = u <= 0.0 ? 0.0 : (u >= 1.0 ? 1.0 : 1.0 - smoothstep (xEdge - s, xEdge + s, x));
    float fade = mix (uFadeTop, uFadeBottom, y01);
    fragColor = vec4 (uColor.rgb, uColor.a * inside * fade);
}
)";

// The shader's soft edge is three pixels wide on each side of a level; one more covers rounding.
constexpr int softEdge = 4;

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
        texture = glhelpers::createFloatTexture1D (historyLength);
}

bool WaveHistoryGL::createShadersAndQuad (juce::OpenGLContext& context)
{
    if (! shader.create (context, fragmentShader))
        return false;

    historyLocation = shader.uniform ("uHistory");
    viewMinLocation = shader.uniform ("uViewMinDb");
    viewMaxLocation = shader.uniform ("uViewMaxDb");
    lengthLocation = shader.uniform ("uN");
    colourLocation = shader.uniform ("uColor");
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
    colourLocation = areaLocation = fadeTopLocation = fadeBottomLocation = -1;
}

void WaveHistoryGL::render (juce::Rectangle<int> area)
{
    if (! active.load (relaxed) || ! isReady())
        return;

    const auto& theme = ui::THEME_WarmCurrent;
    frame = { area, view.minDb(), view.maxDb() };

    glhelpers::enableAlphaBlending();
    shader.use();
    glhelpers::setUniform (areaLocation, viewport.toNdc (area));
    glhelpers::setUniform (viewMinLocation, frame.minDb);
    glhelpers::setUniform (viewMaxLocation, frame.maxDb);
    glhelpers::setUniform (lengthLocation, static_cast<float> (historyLength));
    glhelpers::setUniform (fadeTopLocation, theme.fadeTop);
    glhelpers::setUniform (fadeBottomLocation, theme.fadeBottom);

    switch (mode)
    {
        case CurveMode::Stereo: drawStereoLayers(); break;
        case CurveMode::Mid: drawSingleLayer (ringMid, theme.midColour, theme.singleLayerAlpha); break;
        case CurveMode::Side: drawSingleLayer (ringSide, theme.sideColour, theme.singleLayerAlpha); break;
    }

    glBindTexture (GL_TEXTURE_1D, 0);
}

void WaveHistoryGL::drawStereoLayers()
{
    const auto& theme = ui::THEME_WarmCurrent;
    const auto k = recordedChannels.load (relaxed);

    if (k <= 0)
        return;

    if (isAsymmetric())
    {
        const auto alpha = theme.historyAlphaAsym * (k == 1 ? 2.0f : 1.0f);
        drawSingleLayer (ringPosL, theme.channel0Colour, alpha);
        drawSingleLayer (ringNegL, theme.channel0Colour, alpha);

        if (k >= 2)
        {
            drawSingleLayer (ringPosR, theme.channel1Colour, alpha);
            drawSingleLayer (ringNegR, theme.channel1Colour, alpha);
        }
    }
    else
    {
        const auto alpha = theme.historyAlpha * (k == 1 ? 1.6f : 1.0f);
        drawSingleLayer (ringL, theme.channel0Colour, alpha);

        if (k >= 2)
            drawSingleLayer (ringR, theme.channel1Colour, alpha);
    }
}

void WaveHistoryGL::drawSingleLayer (int ring, juce::Colour colour, float alpha)
{
    const auto start = head.load (relaxed);
    const auto& values = rings[static_cast<size_t> (ring)];
    auto loudestDb = minDbFloor;

    for (size_t i = 0; i < uploadBuffer.size(); ++i)
    {
        uploadBuffer[i] = values[(static_cast<size_t> (start) + i) % values.size()].load (relaxed);
        loudestDb = std::max (loudestDb, uploadBuffer[i]);
    }

    // Rows are filled from the left up to their level (plus a soft edge of softEdge pixels),
    // so the loudest sample bounds the columns this layer can touch.
    if (! (loudestDb > frame.minDb))
        return;

    const auto span = std::max (frame.maxDb - frame.minDb, 1.0e-6f);
    const auto reach = std::min ((loudestDb - frame.minDb) / span, 1.0f) * static_cast<float> (frame.area.getWidth());
    const glhelpers::ScopedColumnClip clip (frame.area, frame.area.getX(),
                                            frame.area.getX() + static_cast<int> (std::ceil (reach)) + softEdge, viewport.height);

    glhelpers::uploadFloatTexture1D (texture, uploadBuffer.data(), historyLength);
    glhelpers::setUniform (colourLocation, glhelpers::withAlpha (colour, alpha));
    glhelpers::bindTexture1D (texture, historyLocation);
    shader.draw();
}
