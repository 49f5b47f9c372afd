/*
 * Draws the gain-change meter: an opaque vertical gradient over the meter area, then bars that
 * fill from each bar's centre line up for a positive reading and down for a negative one. One
 * fragment shader serves both passes, switched by uMode; initialise looks up its uniforms, release
 * puts them back to -1, and render needs the viewport set and the context active. Each bar is
 * scissored to the rows it can reach, so the rest of its rectangle is not shaded.
 */
#include "GainChangeGL.h"

#include "../ui/Theme.h"

#include <cmath>

using namespace juce::gl;

namespace
{
// The bar's soft edges reach two pixels; one more covers rounding.
constexpr int barSoftEdge = 3;

// Works in NDC, where y grows upward, so each rectangle's top (y) is greater than its bottom (w);
// outside, fromTop and the bar's edge all rely on that.
const char* const fragmentShader = R"(#version 150
in vec2 vNdc;
out vec4 fragColor;

uniform vec4 uAreaNdc;   // xL, yT, xR, yB
uniform vec4 uBarNdc;
uniform float uMode;     // 0 = background, 1 = bar
uniform vec4 uBgTop;
uniform vec4 uBgBottom;
uniform vec4 uBarColor;
uniform float uViewMaxDb;
uniform float uValueDb;
uniform float uMidAlpha;
uniform float uEdgeAlpha;
uniform float uAsymLayer;

bool outside (vec4 r, vec2 p)
{
    return p.x < r.x || p.x > r.z || p.y > r.y || p.y < r.w;
}

float fromTop (vec4 r, float y)
{
    return clamp ((r.y - y) / max (1e-6, r.y - r.w), 0.0, 1.0);
}

float fadeOut (float width, float d)
{
    return 1.0 - smoothstep (0.0, width, d);
}

void main()
{
    float y = vNdc.y;
    float aa = 2.0 * fwidth (y);

    if (uMode < 0.5)
    {
        if (outside (uAreaNdc, vNdc))
            discard;

        fragColor = mix (uBgTop, uBgBottom, fromTop (uAreaNdc, y));
        return;
    }

    if (outside (uBarNdc, vNdc))
        discard;

    float yMid = 0.5 * (uBarNdc.y + uBarNdc.w);
    float frac = clamp (uValueDb / max (0.5, uViewMaxDb), -1.0, 1.0);
    float yEdge = frac >= 0.0 ? mix (yMid, uBarNdc.y, frac) : mix (yMid, uBarNdc.w, -frac);

    // A zero-height bar draws nothing, not even the row on the centre line.
    if (y < min (yMid, yEdge) || y > max (yMid, yEdge) || yEdge == yMid)
        discard;

    float d = clamp (abs (fromTop (uBarNdc, y) - 0.5) * 2.0, 0.0, 1.0);
    float alpha = uBarColor.a * mix (uMidAlpha, uEdgeAlpha, d);

    if (uAsymLayer > 0.5)
        alpha *= 0.90;

    float edgeMask = fadeOut (aa, abs (y - yMid)) * fadeOut (aa, abs (y - yEdge));
    fragColor = vec4 (uBarColor.rgb, alpha * (0.90 + 0.10 * edgeMask));
}
)";
} // namespace

void GainChangeGL::initialise (juce::OpenGLContext& context)
{
    // Uniform locations are looked up only from a program that compiled.
    if (! shader.create (context, fragmentShader))
        return;

    areaLocation = shader.uniform ("uAreaNdc");
    barLocation = shader.uniform ("uBarNdc");
    modeLocation = shader.uniform ("uMode");
    backgroundTopLocation = shader.uniform ("uBgTop");
    backgroundBottomLocation = shader.uniform ("uBgBottom");
    barColourLocation = shader.uniform ("uBarColor");
    viewMaxLocation = shader.uniform ("uViewMaxDb");
    valueLocation = shader.uniform ("uValueDb");
    midAlphaLocation = shader.uniform ("uMidAlpha");
    edgeAlphaLocation = shader.uniform ("uEdgeAlpha");
    asymLayerLocation = shader.uniform ("uAsymLayer");
}

void GainChangeGL::release()
{
    shader.release();
    // With every location at -1, later setUniform calls do nothing until initialise runs again.
    areaLocation = barLocation = modeLocation = -1;
    backgroundTopLocation = backgroundBottomLocation = barColourLocation = -1;
    viewMaxLocation = valueLocation = midAlphaLocation = edgeAlphaLocation = asymLayerLocation = -1;
}

void GainChangeGL::render (juce::Rectangle<int> meterArea,
                           const std::array<juce::Rectangle<int>, GainChangeModel::maxBars>& bars,
                           const GainChangeModel::Reading& reading)
{
    if (! isActive())
        return;

    const auto& theme = ui::THEME_WarmCurrent;
    const auto scale = reading.scaleDb;

    glhelpers::enableAlphaBlending();
    // The meter clip is the outer box that each bar's own clip narrows further.
    const glhelpers::ScopedClip clip (meterArea, meterArea, viewport.height);

    if (clip.isEmpty())
        return;

    shader.use();
    drawBackground (meterArea);

    // In the asymmetric case the first one or two channels each draw two overlaid segments,
    // positiveDb and negativeDb, in the same bar rectangle at barAlphaAsym with the layer dimming
    // on; the mid and side bars follow only with two or more channels.
    if (reading.asymmetric)
    {
        const std::array<juce::Colour, 2> channelColours { theme.channel0Colour, theme.channel1Colour };
        // A mono reading draws only channel 0.
        const auto channels = reading.channelCount >= 2 ? 2u : 1u;

        for (size_t ch = 0; ch < channels; ++ch)
        {
            drawBarSegment (bars[ch], reading.positiveDb[ch], scale, channelColours[ch], theme.barAlphaAsym, true);
            drawBarSegment (bars[ch], reading.negativeDb[ch], scale, channelColours[ch], theme.barAlphaAsym, true);
        }

        if (reading.channelCount >= 2)
        {
            drawBarSegment (bars[2], reading.barDb[2], scale, theme.midColour, theme.barAlpha, false);
            drawBarSegment (bars[3], reading.barDb[3], scale, theme.sideColour, theme.barAlpha, false);
        }
    }
    else
    {
        const std::array<juce::Colour, GainChangeModel::maxBars> colours { theme.channel0Colour, theme.channel1Colour,
                                                                          theme.midColour, theme.sideColour };
        // Mono draws bar 0 alone; two or more channels draw every bar, coloured channel 0, channel
        // 1, mid, side in order.
        const auto count = reading.channelCount >= 2 ? bars.size() : 1u;

        for (size_t i = 0; i < count; ++i)
            drawBarSegment (bars[i], reading.barDb[i], scale, colours[i], theme.barAlpha, false);
    }
}

void GainChangeGL::drawBackground (juce::Rectangle<int> area)
{
    const auto& theme = ui::THEME_WarmCurrent;

    // Mode 0 selects the gradient pass; the alpha and layer uniforms are set to neutral values the
    // gradient does not read.
    glhelpers::setUniform (modeLocation, 0.0f);
    glhelpers::setUniform (areaLocation, viewport.toNdc (area));
    glhelpers::setUniform (backgroundTopLocation, theme.meterBackgroundTop);
    glhelpers::setUniform (backgroundBottomLocation, theme.meterBackgroundBottom);
    glhelpers::setUniform (midAlphaLocation, 0.5f);
    glhelpers::setUniform (edgeAlphaLocation, 1.0f);
    glhelpers::setUniform (asymLayerLocation, 0.0f);

    // The gradient is opaque: blending it would only cost a read of every pixel under it.
    glDisable (GL_BLEND);
    // Blending is switched back on for the bars drawn after it.
    shader.draw();
    glEnable (GL_BLEND);
}

void GainChangeGL::drawBarSegment (juce::Rectangle<int> bar, float valueDb, float viewMaxDb, juce::Colour colour,
                                   float alpha, bool layer)
{
    // The scale is floored at minScaleDb so small scales do not blow a reading up; the shader
    // floors it again at 0.5 dB.
    const auto scale = std::max (viewMaxDb, GainChangeModel::minScaleDb);
    // For example -3 dB on a 12 dB scale gives -0.25; readings beyond the scale clamp to -1 or 1.
    const auto fraction = juce::jlimit (-1.0f, 1.0f, valueDb / scale);

    // A zero gain change draws nothing; otherwise only the rows between the centre line and
    // the bar's end (and their two-pixel soft edges) are shaded.
    if (! (fraction != 0.0f))
        return;

    const auto middle = static_cast<float> (bar.getY()) + 0.5f * static_cast<float> (bar.getHeight());
    // With bar y 100 and height 80 the middle is 140; fraction 0.25 puts the end at 140 - 10 =
    // 130, above the centre because y grows downward.
    const auto end = middle - fraction * 0.5f * static_cast<float> (bar.getHeight());
    // That example gives rows 127 to 143: floor and ceil cover fractional ends, and barSoftEdge
    // covers the shader's anti-aliased fades.
    const auto rows = juce::Rectangle<int>::leftTopRightBottom (bar.getX(), static_cast<int> (std::floor (std::min (middle, end))) - barSoftEdge,
                                                                bar.getRight(), static_cast<int> (std::ceil (std::max (middle, end))) + barSoftEdge);
    // Within the meter box that render set, only these rows are shaded; the meter box comes back
    // when this clip goes out of scope.
    const glhelpers::ScopedClip clip (bar, rows, viewport.height);

    if (clip.isEmpty())
        return;

    glhelpers::setUniform (modeLocation, 1.0f);
    glhelpers::setUniform (barLocation, viewport.toNdc (bar));
    glhelpers::setUniform (barColourLocation, glhelpers::withAlpha (colour, alpha));
    glhelpers::setUniform (viewMaxLocation, scale);
    // The value is clamped to the same scale, so the shader's fraction matches the one used for
    // the rows.
    glhelpers::setUniform (valueLocation, juce::jlimit (-scale, scale, valueDb));
    glhelpers::setUniform (midAlphaLocation, 0.5f);
    glhelpers::setUniform (edgeAlphaLocation, 1.0f);
    // The layer flag makes the shader dim the alpha to 0.9 of its value, for the overlaid
    // asymmetric segments.
    glhelpers::setUniform (asymLayerLocation, layer ? 1.0f : 0.0f);
    shader.draw();
}
