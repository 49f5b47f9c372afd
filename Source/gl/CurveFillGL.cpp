#include "CurveFillGL.h"

#include <algorithm>
#include <cmath>

using namespace juce::gl;

namespace
{
// Pixels spared around the band when a pass is clipped to it.
constexpr int bandMargin = 2;

// Where the table holds the input level of a column is linear in x, so it is interpolated
// from the quad's corners, and a pixel's size is a uniform. The diagonal's height stays a
// per-pixel computation: pixel centres that lie on it exactly must land on the same side
// of it in every frame, as they always have.
const char* const vertexShader = R"(#version 150
in vec2 aPos;
out vec2 vNdc;
out float vTableCoord;        // where the table holds this x's input level: entry i sits at the centre of texel i

uniform vec4 uAreaNdc;        // xL, yT, xR, yB
uniform float uViewMinDb;
uniform float uViewMaxDb;
uniform float uModelMinDb;

const float lutSize = 1024.0;

void main()
{
    float dbIn = mix (uViewMinDb, uViewMaxDb, (aPos.x - uAreaNdc.x) / max (1e-6, uAreaNdc.z - uAreaNdc.x));
    vNdc = aPos;
    vTableCoord = (0.5 + (dbIn - uModelMinDb) / max (1e-6, 0.0 - uModelMinDb) * (lutSize - 1.0)) / lutSize;
    gl_Position = vec4 (aPos, 0.0, 1.0);
}
)";

const char* const fragmentShader = R"(#version 150
in vec2 vNdc;
in float vTableCoord;
out vec4 fragColor;

uniform sampler1D uCurve;        // output dB over [uModelMinDb, 0] dB input
uniform vec4 uAreaNdc;           // xL, yT, xR, yB
uniform vec2 uPixel;             // a pixel's width and height in device units
uniform float uViewMinDb;
uniform float uViewMaxDb;
uniform float uFadePower;
uniform vec4 uCurveColorUp;
uniform vec4 uCurveColorDown;
uniform vec4 uDiagColor;
uniform float uLiveEnabled;
uniform float uLiveDbIn;
uniform float uLiveGlowStrength;
uniform float uNoFade;

float dbTo01 (float d)
{
    return clamp ((clamp (d, uViewMinDb, uViewMaxDb) - uViewMinDb) / max (1e-6, uViewMaxDb - uViewMinDb), 0.0, 1.0);
}

// 1 - smoothstep (0, 1 / inverseWidth, d), without a division per pixel.
float fadeOut (float inverseWidth, float d)
{
    float t = clamp (d * inverseWidth, 0.0, 1.0);
    return 1.0 - t * t * (3.0 - 2.0 * t);
}

void main()
{
    float x = vNdc.x;
    float y = vNdc.y;
    float aaX = uPixel.x;
    float aaY = uPixel.y;
    float xL = uAreaNdc.x, yT = uAreaNdc.y, xR = uAreaNdc.z, yB = uAreaNdc.w;

    if (x < xL || x > xR || y > yT || y < yB)
        discard;

    float dbIn = mix (uViewMinDb, uViewMaxDb, clamp ((x - xL) / max (1e-6, xR - xL), 0.0, 1.0));
    float dbOut = texture (uCurve, vTableCoord).r;
    float yCurve = mix (yB, yT, dbTo01 (dbOut));
    float yDiag = mix (yB, yT, dbTo01 (dbIn));

    // Only the band between curve and diagonal is touched; one thinner than half a pixel is
    // rounding noise where the curve follows the diagonal, not a band.
    if (y < min (yCurve, yDiag) || y > max (yCurve, yDiag) || abs (yCurve - yDiag) < 0.5 * aaY)
        discard;

    if (uLiveEnabled > 0.5)
    {
        if (uLiveDbIn < uViewMinDb || uLiveDbIn > uViewMaxDb)
            discard;

        float dX = abs (x - mix (xL, xR, dbTo01 (uLiveDbIn)));
        float g = max (0.0, uLiveGlowStrength);
        float core = fadeOut (1.0 / (2.5 * aaX), dX);
        float glow = fadeOut (1.0 / (100.0 * aaX), dX) * 0.55 * g;
        float edge = fadeOut (1.0 / (8.0 * aaY), abs (y - yCurve));
        float spread = dX * (1.0 / max (1e-6, 22.0 * aaX));
        float energy = edge * exp (-spread * spread) * 0.9 * g;
        float a = 0.5 * core + 0.1 * glow + 0.7 * energy;

        if (a <= 0.001)
            discard;

        fragColor = vec4 (mix (uCurveColorUp.rgb, vec3 (1.0), clamp (energy, 0.0, 1.0)), a);
        return;
    }

    float dist01 = clamp (abs (y - yDiag) / max (1e-6, abs (yCurve - yDiag)), 0.0, 1.0);
    float f = uNoFade > 0.5 ? 1.0 : pow (dist01, uFadePower);
    float edgeMask = fadeOut (1.0 / (2.0 * aaY), min (abs (y - yCurve), abs (y - yDiag)));
    vec4 curveColour = yCurve > yDiag ? uCurveColorUp : uCurveColorDown;
    vec4 colour = mix (uDiagColor, curveColour, f);
    fragColor = vec4 (colour.rgb, colour.a * (0.85 + 0.15 * edgeMask));
}
)";

float lutInput (int index, float modelMinDb) noexcept
{
    return modelMinDb + (0.0f - modelMinDb) * static_cast<float> (index) / static_cast<float> (CurveFillGL::lutSize - 1);
}
} // namespace

CurveFillGL::CurveFillGL (const DisplayedCurve& curveToDraw) : curve (curveToDraw) {}

void CurveFillGL::initialise (juce::OpenGLContext& context)
{
    if (! shader.create (context, fragmentShader, vertexShader))
        return;

    pixelLocation = shader.uniform ("uPixel");
    curveLocation = shader.uniform ("uCurve");
    areaLocation = shader.uniform ("uAreaNdc");
    viewMinLocation = shader.uniform ("uViewMinDb");
    viewMaxLocation = shader.uniform ("uViewMaxDb");
    modelMinLocation = shader.uniform ("uModelMinDb");
    fadePowerLocation = shader.uniform ("uFadePower");
    colourUpLocation = shader.uniform ("uCurveColorUp");
    colourDownLocation = shader.uniform ("uCurveColorDown");
    diagColourLocation = shader.uniform ("uDiagColor");
    liveEnabledLocation = shader.uniform ("uLiveEnabled");
    liveDbLocation = shader.uniform ("uLiveDbIn");
    glowLocation = shader.uniform ("uLiveGlowStrength");
    noFadeLocation = shader.uniform ("uNoFade");

    texture = glhelpers::createFloatTexture1D (lutSize);
    uploadedVersion = 0;
}

void CurveFillGL::release()
{
    glhelpers::deleteTexture (texture);
    shader.release();
    pixelLocation = curveLocation = areaLocation = viewMinLocation = viewMaxLocation = -1;
    modelMinLocation = fadePowerLocation = colourUpLocation = colourDownLocation = -1;
    diagColourLocation = liveEnabledLocation = liveDbLocation = glowLocation = noFadeLocation = -1;
}

void CurveFillGL::updateTable()
{
    if (isReady() && curve.copyLutIfNewer (uploadedVersion, uploadBuffer, drawnModelMinDb))
        glhelpers::uploadFloatTexture1D (texture, uploadBuffer.data(), lutSize);
}

bool CurveFillGL::beginPass (juce::Rectangle<int> area)
{
    if (! isReady())
        return false;

    updateTable();
    glhelpers::enableAlphaBlending();
    shader.use();
    glhelpers::setUniform (areaLocation, viewport.toNdc (area));

    if (pixelLocation >= 0)
        glUniform2f (pixelLocation, 2.0f / static_cast<float> (viewport.width), 2.0f / static_cast<float> (viewport.height));

    glhelpers::setUniform (viewMinLocation, curve.view.minDb());
    glhelpers::setUniform (viewMaxLocation, curve.view.maxDb());
    glhelpers::setUniform (modelMinLocation, drawnModelMinDb);
    glhelpers::setUniform (fadePowerLocation, fadePower);
    glhelpers::bindTexture1D (texture, curveLocation);
    return true;
}

juce::Range<int> CurveFillGL::bandRows (juce::Rectangle<int> area, int left, int right) const noexcept
{
    const auto minDb = curve.view.minDb(), maxDb = curve.view.maxDb();
    const auto span = std::max (maxDb - minDb, 1.0e-6f);
    const auto width = static_cast<float> (std::max (area.getWidth(), 1));
    const auto inputAt = [&] (int column)
    { return juce::jlimit (minDb, maxDb, minDb + static_cast<float> (column - area.getX()) / width * span); };
    const auto entryAt = [this] (float db)
    { return (db - drawnModelMinDb) / std::max (0.0f - drawnModelMinDb, 1.0e-6f) * static_cast<float> (lutSize - 1); };

    // The diagonal at both ends, and every table entry the columns interpolate between.
    const auto lowest = inputAt (left), highest = inputAt (right);
    auto bottomDb = lowest, topDb = highest;
    const auto first = juce::jlimit (0, lutSize - 1, static_cast<int> (std::floor (entryAt (lowest))));
    const auto last = juce::jlimit (0, lutSize - 1, static_cast<int> (std::ceil (entryAt (highest))));

    for (auto i = static_cast<size_t> (first); i <= static_cast<size_t> (last); ++i)
    {
        bottomDb = std::min (bottomDb, uploadBuffer[i]);
        topDb = std::max (topDb, uploadBuffer[i]);
    }

    const auto rowOf = [&] (float db)
    { return static_cast<float> (area.getY()) + (1.0f - (juce::jlimit (minDb, maxDb, db) - minDb) / span) * static_cast<float> (area.getHeight()); };

    return { static_cast<int> (std::floor (rowOf (topDb))) - bandMargin, static_cast<int> (std::ceil (rowOf (bottomDb))) + bandMargin };
}

juce::Range<int> CurveFillGL::bandColumns (juce::Rectangle<int> area) const noexcept
{
    const auto minDb = curve.view.minDb(), maxDb = curve.view.maxDb();
    const auto span = std::max (maxDb - minDb, 1.0e-6f);
    const auto entryAt = [this] (float db)
    { return (db - drawnModelMinDb) / std::max (0.0f - drawnModelMinDb, 1.0e-6f) * static_cast<float> (lutSize - 1); };
    const auto columnAt = [&] (float db)
    { return static_cast<float> (area.getX()) + (db - minDb) / span * static_cast<float> (area.getWidth()); };

    // The shader draws no band thinner than half a pixel; a quarter keeps rounding on the safe side.
    const auto minimumGapDb = 0.25f * span / static_cast<float> (std::max (area.getHeight(), 1));
    const auto first = juce::jlimit (0, lutSize - 1, static_cast<int> (std::floor (entryAt (minDb))));
    const auto last = juce::jlimit (0, lutSize - 1, static_cast<int> (std::ceil (entryAt (maxDb))));
    auto firstWide = -1, lastWide = -1;

    for (auto i = first; i <= last; ++i)
    {
        if (std::abs (uploadBuffer[static_cast<size_t> (i)] - lutInput (i, drawnModelMinDb)) >= minimumGapDb)
        {
            firstWide = firstWide < 0 ? i : firstWide;
            lastWide = i;
        }
    }

    if (firstWide < 0)
        return {};

    // Columns between a wide entry and its neighbours interpolate towards it.
    return { static_cast<int> (std::floor (columnAt (lutInput (std::max (firstWide - 1, 0), drawnModelMinDb)))) - bandMargin,
             static_cast<int> (std::ceil (columnAt (lutInput (std::min (lastWide + 1, lutSize - 1), drawnModelMinDb)))) + bandMargin };
}

void CurveFillGL::renderStatic (juce::Rectangle<int> area)
{
    if (! isReady())
        return;

    updateTable();
    const auto columns = bandColumns (area);

    if (columns.isEmpty() || ! beginPass (area))
        return;

    glhelpers::setUniform (liveEnabledLocation, 0.0f);
    glhelpers::setUniform (glowLocation, 0.0f);
    glhelpers::setUniform (noFadeLocation, 0.0f);
    glhelpers::setUniform (colourUpLocation, 1.0f, 1.0f, 1.0f, 0.0f);
    glhelpers::setUniform (colourDownLocation, 1.0f, 1.0f, 1.0f, 0.0f);
    glhelpers::setUniform (diagColourLocation, 1.0f, 1.0f, 1.0f, 38.0f / 255.0f);
    drawOverBand (area, columns);
    glBindTexture (GL_TEXTURE_1D, 0);
}

template <typename Visit>
void CurveFillGL::forEachSlice (juce::Rectangle<int> area, juce::Range<int> columns, Visit&& visit) const
{
    // On a grid fixed to the area, so that the slices of two cursors, or of one cursor before
    // and after it moved, either share their columns or do not meet.
    const auto slicesBefore = std::floor (static_cast<double> (columns.getStart() - area.getX()) / sliceColumns);
    const auto gridStart = area.getX() + static_cast<int> (slicesBefore) * sliceColumns;

    for (auto slice = gridStart; slice < columns.getEnd(); slice += sliceColumns)
    {
        const auto left = std::max (slice, columns.getStart()), right = std::min (slice + sliceColumns, columns.getEnd());
        const auto rows = bandRows (area, left, right);
        visit (juce::Rectangle<int>::leftTopRightBottom (left, rows.getStart(), right, rows.getEnd()));
    }
}

void CurveFillGL::drawOverBand (juce::Rectangle<int> area, juce::Range<int> columns)
{
    forEachSlice (area, columns, [this, area] (juce::Rectangle<int> slice)
    {
        const glhelpers::ScopedClip clip (area, slice, viewport.height);

        if (! clip.isEmpty())
            shader.draw();
    });
}

juce::Range<int> CurveFillGL::liveColumns (juce::Rectangle<int> area, float liveDbIn) const noexcept
{
    const auto minDb = curve.view.minDb(), maxDb = curve.view.maxDb();

    // Outside the view the shader discards everything; inside, nothing reaches further than
    // the glow, which ends glowReach pixels from the cursor.
    if (! (liveDbIn >= minDb && liveDbIn <= maxDb))
        return {};

    const auto cursor = static_cast<float> (area.getX()) + (liveDbIn - minDb) / std::max (maxDb - minDb, 1.0e-6f) * static_cast<float> (area.getWidth());
    return juce::Range<int> (static_cast<int> (std::floor (cursor)) - glowReach, static_cast<int> (std::ceil (cursor)) + glowReach)
        .getIntersectionWith ({ area.getX(), area.getRight() });
}

CurveFillGL::LiveSlices CurveFillGL::liveSlices (juce::Rectangle<int> area, float liveDbIn) const noexcept
{
    // A cursor only shows inside the band.
    LiveSlices slices;
    const auto columns = liveColumns (area, liveDbIn).getIntersectionWith (bandColumns (area));

    if (columns.isEmpty())
        return slices;

    forEachSlice (area, columns, [&slices, area] (juce::Rectangle<int> slice)
    {
        const auto part = slice.getIntersection (area);

        if (! part.isEmpty() && slices.count < slices.areas.size())
            slices.areas[slices.count++] = part;
    });

    return slices;
}

void CurveFillGL::renderLive (juce::Rectangle<int> area, float liveDbIn, juce::Colour colour, float glowStrength)
{
    if (! isReady())
        return;

    // The band's rows under the glow's columns bound the rest.
    updateTable();
    const auto columns = liveColumns (area, liveDbIn);

    if (columns.isEmpty() || ! beginPass (area))
        return;

    glhelpers::setUniform (liveEnabledLocation, 1.0f);
    glhelpers::setUniform (liveDbLocation, liveDbIn);
    glhelpers::setUniform (glowLocation, glowStrength);
    glhelpers::setUniform (noFadeLocation, 0.0f);
    glhelpers::setUniform (colourUpLocation, colour);
    glhelpers::setUniform (colourDownLocation, colour);
    glhelpers::setUniform (diagColourLocation, 0.0f, 0.0f, 0.0f, 0.0f);
    drawOverBand (area, columns);

    glhelpers::setUniform (liveEnabledLocation, 0.0f);
    glhelpers::setUniform (glowLocation, 0.0f);
    glhelpers::setUniform (noFadeLocation, 0.0f);
    glBindTexture (GL_TEXTURE_1D, 0);
}
