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

// The haze and every cursor that reaches the slice are laid over the pixel in one pass. All of
// them are white, so laying them one after another is one white layer whose transparency is
// the product of theirs.
const char* const fragmentShader = R"(#version 150
in vec2 vNdc;
in float vTableCoord;
out vec4 fragColor;

uniform sampler1D uCurve;        // output dB over [uModelMinDb, 0] dB input
uniform vec4 uAreaNdc;           // xL, yT, xR, yB
uniform vec2 uPixel;             // a pixel's width and height in device units
uniform float uViewMinDb;
uniform float uViewMaxDb;
uniform int uCursorCount;
uniform float uCursorX[4];       // device x of each cursor whose glow reaches this slice

const float hazeAlpha = 38.0 / 255.0;

// d^2.2 within 0.00085 over [0, 1]: the haze it shapes differs from what pow gives by at
// most a step in 255, at a fraction of pow's cost on a software rasteriser.
float fadeCurve (float d)
{
    return d * d * (0.64447 + d * (0.53668 - 0.18200 * d));
}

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

    // The haze fades from the diagonal towards the curve, a little stronger along both edges.
    float dist01 = clamp (abs (y - yDiag) / max (1e-6, abs (yCurve - yDiag)), 0.0, 1.0);
    float edgeMask = fadeOut (1.0 / (2.0 * aaY), min (abs (y - yCurve), abs (y - yDiag)));
    float clear = 1.0 - hazeAlpha * (1.0 - fadeCurve (dist01)) * (0.85 + 0.15 * edgeMask);

    // Each cursor: a sharp core, a wide faint glow, and energy gathered along the curve.
    float nearCurve = 0.9 * fadeOut (1.0 / (8.0 * aaY), abs (y - yCurve));

    for (int i = 0; i < uCursorCount; ++i)
    {
        float dX = abs (x - uCursorX[i]);
        float core = fadeOut (1.0 / (2.5 * aaX), dX);
        float glow = fadeOut (1.0 / (100.0 * aaX), dX) * 0.55;
        float spread = dX * (1.0 / max (1e-6, 22.0 * aaX));
        float energy = nearCurve * exp (-spread * spread);
        float a = 0.5 * core + 0.1 * glow + 0.7 * energy;
        clear *= a > 0.001 ? 1.0 - min (a, 1.0) : 1.0;
    }

    fragColor = vec4 (1.0, 1.0, 1.0, 1.0 - clear);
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
    cursorCountLocation = shader.uniform ("uCursorCount");
    cursorXLocation = shader.uniform ("uCursorX");

    texture = glhelpers::createFloatTexture1D (lutSize);
    uploadedVersion = 0;

    // The driver builds a program's code for the pipeline state at its first draw. A curve
    // without a band draws nothing, so the first band could otherwise come in a running
    // frame; one draw clipped to nothing builds it now, and frames allocate nothing.
    if (beginPass ({}))
    {
        const glhelpers::ScopedClip clip ({}, {}, viewport.height);
        shader.draw();
        glBindTexture (GL_TEXTURE_1D, 0);
    }
}

void CurveFillGL::release()
{
    glhelpers::deleteTexture (texture);
    shader.release();
    pixelLocation = curveLocation = areaLocation = viewMinLocation = viewMaxLocation = -1;
    modelMinLocation = cursorCountLocation = cursorXLocation = -1;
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

void CurveFillGL::render (juce::Rectangle<int> area, const Cursors& cursors)
{
    if (! isReady())
        return;

    updateTable();
    const auto columns = bandColumns (area);

    if (columns.isEmpty() || ! beginPass (area))
        return;

    // Each slice is handed only the cursors whose glow reaches it: elsewhere a pixel pays for
    // the haze alone.
    std::array<juce::Range<int>, maxCursors> reaches {};
    std::array<float, maxCursors> cursorX {};
    const auto ndc = viewport.toNdc (area);
    const auto count = std::min (cursors.count, maxCursors);

    for (size_t i = 0; i < count; ++i)
    {
        reaches[i] = liveColumns (area, cursors.db[i]);
        const auto position = juce::jlimit (0.0f, 1.0f, (cursors.db[i] - curve.view.minDb()) / std::max (curve.view.maxDb() - curve.view.minDb(), 1.0e-6f));
        cursorX[i] = ndc.left + (ndc.right - ndc.left) * position;
    }

    forEachSlice (area, columns, columns, [&] (juce::Rectangle<int> slice)
    {
        const glhelpers::ScopedClip clip (area, slice, viewport.height);

        if (clip.isEmpty())
            return;

        std::array<float, maxCursors> reaching {};
        GLint reachingCount = 0;

        for (size_t i = 0; i < count; ++i)
            if (! reaches[i].isEmpty() && reaches[i].intersects ({ slice.getX(), slice.getRight() }))
                reaching[static_cast<size_t> (reachingCount++)] = cursorX[i];

        if (cursorXLocation >= 0)
            glUniform1fv (cursorXLocation, static_cast<GLsizei> (maxCursors), reaching.data());

        if (cursorCountLocation >= 0)
            glUniform1i (cursorCountLocation, reachingCount);

        shader.draw();
    });

    glBindTexture (GL_TEXTURE_1D, 0);
}

template <typename Visit>
void CurveFillGL::forEachSlice (juce::Rectangle<int> area, juce::Range<int> band, juce::Range<int> columns, Visit&& visit) const
{
    // On a grid fixed to the area, so that the slices of two cursors, or of one cursor before
    // and after it moved, either share their columns or do not meet. A sliver at either end
    // of the band joins its neighbour: every part of a frame costs a round of passes, which a
    // few more rows cost less than.
    const auto slicesBefore = std::floor (static_cast<double> (band.getStart() - area.getX()) / sliceColumns);
    const auto gridStart = area.getX() + static_cast<int> (slicesBefore) * sliceColumns;

    for (auto slice = gridStart; slice < band.getEnd();)
    {
        auto next = slice + sliceColumns;

        if (next - band.getStart() < sliverColumns)
            next += sliceColumns;

        if (band.getEnd() - next < sliverColumns)
            next = band.getEnd();

        const auto left = std::max (slice, columns.getStart()), right = std::min (next, columns.getEnd());

        if (left < right)
        {
            const auto rows = bandRows (area, left, right);
            visit (juce::Rectangle<int>::leftTopRightBottom (left, rows.getStart(), right, rows.getEnd()));
        }

        slice = next;
    }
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

juce::Range<float> CurveFillGL::cursorLevelsShown (juce::Rectangle<int> area) const noexcept
{
    const auto columns = bandColumns (area);

    if (columns.isEmpty())
        return {};

    const auto minDb = curve.view.minDb(), maxDb = curve.view.maxDb();
    const auto dbAt = [&] (int column)
    { return minDb + static_cast<float> (column - area.getX()) / static_cast<float> (std::max (area.getWidth(), 1)) * (maxDb - minDb); };

    return { std::max (minDb, dbAt (columns.getStart() - glowReach - 1)), std::min (maxDb, dbAt (columns.getEnd() + glowReach + 1)) };
}

CurveFillGL::LiveSlices CurveFillGL::liveSlices (juce::Rectangle<int> area, float liveDbIn) const noexcept
{
    // A cursor only shows inside the band.
    LiveSlices slices;
    const auto band = bandColumns (area);
    const auto columns = liveColumns (area, liveDbIn).getIntersectionWith (band);

    if (columns.isEmpty())
        return slices;

    forEachSlice (area, band, columns, [&slices, area] (juce::Rectangle<int> slice)
    {
        const auto part = slice.getIntersection (area);

        if (! part.isEmpty() && slices.count < slices.areas.size())
            slices.areas[slices.count++] = part;
    });

    return slices;
}
