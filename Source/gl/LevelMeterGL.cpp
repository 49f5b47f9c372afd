/*
 * Draws each level-meter bar as the shared quad, with a fragment shader that discards pixels
 * outside the bar and colours the rest by height as a fraction of the bar. From bottom to top it
 * shows a solid RMS fill, then a 45 %-alpha peak fill, then the track, with a hold mark on top;
 * parts above the 0 dB height take the over colour. Theme colours and the over height are set once
 * per render(), and drawBar() sets each bar's rectangle and levels before one draw.
 */
#include "LevelMeterGL.h"

#include "../ui/Theme.h"

using namespace juce::gl;

namespace
{
// Heights are fractions of the bar, from its bottom.
const char* const fragmentShader = R"(#version 150
in vec2 vNdc;
out vec4 fragColor;

uniform vec4 uBarNdc;   // xL, yT, xR, yB
uniform float uRms;
uniform float uPeak;
uniform float uHold;
uniform float uOver;     // full scale
uniform float uHoldHalf; // half the hold mark's thickness
uniform vec4 uLevelColor;
uniform vec4 uOverColor;
uniform vec4 uTrackColor;
uniform vec4 uHoldColor;

void main()
{
    if (vNdc.x < uBarNdc.x || vNdc.x > uBarNdc.z || vNdc.y > uBarNdc.y || vNdc.y < uBarNdc.w)
        discard;

    float h = (vNdc.y - uBarNdc.w) / max (1e-6, uBarNdc.y - uBarNdc.w);
    vec4 level = h > uOver ? uOverColor : uLevelColor;
    vec4 colour = uTrackColor;

    if (h <= uPeak)
        colour = vec4 (level.rgb, 0.45 * level.a);
    if (h <= uRms)
        colour = level;
    if (abs (h - uHold) <= uHoldHalf)
        colour = uHold > uOver ? uOverColor : uHoldColor;

    fragColor = colour;
}
)";
} // namespace

float LevelMeterGL::heightOf (float db) noexcept
{
    // -1 lies below every pixel's height, which runs from 0 to 1 in the bar, so a silent channel's
    // RMS and peak fills stay empty.
    if (db <= LevelMeterModel::silentDb)
        return -1.0f;

    // Linear from bottomDb (0) to topDb (1); a level halfway between them gives 0.5, and levels
    // outside the range are pinned to the ends.
    return juce::jlimit (0.0f, 1.0f, (db - LevelMeterModel::bottomDb) / (LevelMeterModel::topDb - LevelMeterModel::bottomDb));
}

void LevelMeterGL::initialise (juce::OpenGLContext& context)
{
    // On failure every location stays -1 and isActive() is false, so render() draws nothing.
    if (! shader.create (context, fragmentShader))
        return;

    barLocation = shader.uniform ("uBarNdc");
    rmsLocation = shader.uniform ("uRms");
    peakLocation = shader.uniform ("uPeak");
    holdLocation = shader.uniform ("uHold");
    overLocation = shader.uniform ("uOver");
    holdHalfLocation = shader.uniform ("uHoldHalf");
    levelColourLocation = shader.uniform ("uLevelColor");
    overColourLocation = shader.uniform ("uOverColor");
    trackColourLocation = shader.uniform ("uTrackColor");
    holdColourLocation = shader.uniform ("uHoldColor");
}

void LevelMeterGL::release()
{
    shader.release();
    // Cleared so no location from a released program is used with the next one.
    barLocation = rmsLocation = peakLocation = holdLocation = overLocation = -1;
    holdHalfLocation = levelColourLocation = overColourLocation = trackColourLocation = holdColourLocation = -1;
}

void LevelMeterGL::render (const BarAreas& bars, const LevelMeterModel::Reading& reading)
{
    if (! isActive())
        return;

    const auto& theme = ui::THEME_WarmCurrent;
    // Blending is needed because the peak fill is drawn at 45 % of the level colour's alpha.
    glhelpers::enableAlphaBlending();
    shader.use();
    // The over threshold is the height of 0 dB, so everything above full scale, the hold mark
    // included, turns to the over colour.
    glhelpers::setUniform (overLocation, heightOf (0.0f));
    glhelpers::setUniform (levelColourLocation, theme.levelColour);
    glhelpers::setUniform (overColourLocation, theme.levelOverColour);
    glhelpers::setUniform (trackColourLocation, theme.levelTrackColour);
    glhelpers::setUniform (holdColourLocation, theme.textPrimary);

    for (size_t m = 0; m < bars.size(); ++m)
    {
        const auto& meter = reading.meters[m];
        // The bar count is clamped to 1..maxBars, so a bad count never indexes past the bar
        // arrays.
        for (size_t b = 0; b < static_cast<size_t> (juce::jlimit (1, LevelMeterModel::maxBars, meter.barCount)); ++b)
            drawBar (bars[m][b], meter.bars[b]);
    }
}

void LevelMeterGL::drawBar (juce::Rectangle<int> bar, const LevelMeterModel::Bar& values)
{
    // The draw is confined to the bar through this clip, built with the viewport height; an empty
    // clip skips the bar.
    const glhelpers::ScopedClip clip (bar, bar, viewport.height);

    if (clip.isEmpty())
        return;

    glhelpers::setUniform (barLocation, viewport.toNdc (bar));
    glhelpers::setUniform (rmsLocation, heightOf (values.rmsDb));
    glhelpers::setUniform (peakLocation, heightOf (values.peakDb));
    glhelpers::setUniform (holdLocation, heightOf (values.holdDb));
    // One pixel as a fraction of the bar, so the hold mark is about two pixels thick; a 100 px bar
    // gives 0.01. The max avoids dividing by zero on a zero-height bar.
    glhelpers::setUniform (holdHalfLocation, 1.0f / static_cast<float> (std::max (bar.getHeight(), 1)));
    shader.draw();
}
