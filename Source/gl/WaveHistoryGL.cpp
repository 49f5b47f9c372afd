#include "WaveHistoryGL.h"

#include "../ui/Theme.h"

#include <cmath>
#include <limits>
#include <tuple>

using namespace juce::gl;

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// The area is one quad, so that a software rasteriser shades each pixel once: a strip with
// a row of vertices per sample would make every 4 x 4 block of pixels straddle several of its
// thin triangles and be shaded that many times. Each sample's layer edges come in a uniform
// array, interpolated between rows in the shader. LAST_ROW, LAYERS and PAIRED are replaced when
// building: one program per kind of layer set, so that no pixel pays for layers not drawn.
//
// Positions across the area are measured in soft edges, one unit being an edge's whole width
// (EdgeScale): a layer's coverage is then 1 - smoothstep of (x - where its edge starts) alone,
// and that start comes from the CPU for each sample, linear in the level, so interpolating it
// between rows is exact.
const char* const vertexShader = R"(#version 150
in vec2 aPos;
out float vSoftX;             // x in soft-edge units
out float vRow;               // 0 on the top edge of the area, LAST_ROW on the bottom edge
out float vFade;
out vec3 vBackground;

uniform vec4 uAreaNdc;        // xL, yT, xR, yB
uniform float uSoftScale;     // soft-edge units per device unit
uniform float uFadeTop;
uniform float uFadeBottom;
uniform vec4 uBgTop;          // the window's gradient, top and bottom of the viewport
uniform vec4 uBgBottom;

// The full-screen quad is moved onto the area; everything here is linear in y, so
// interpolating it gives what each pixel would compute.
void main()
{
    vec2 corner = aPos * 0.5 + 0.5;
    vec2 position = vec2 (mix (uAreaNdc.x, uAreaNdc.z, corner.x), mix (uAreaNdc.w, uAreaNdc.y, corner.y));
    vSoftX = position.x * uSoftScale;
    vRow = (1.0 - corner.y) * float (LAST_ROW);
    vFade = mix (uFadeTop, uFadeBottom, 1.0 - corner.y);
    vBackground = mix (uBgBottom.rgb, uBgTop.rgb, (position.y + 1.0) * 0.5);
    gl_Position = vec4 (position, 0.0, 1.0);
}
)";

const char* const fragmentShader = R"(#version 150
in float vSoftX;
in float vRow;
in float vFade;
in vec3 vBackground;
out vec4 fragColor;

// Per sample, newest first: where each layer's soft edge starts, in soft-edge units. At or
// left of uEmptyEdge the level is at or below the view's lower bound, at or right of
// uFullEdge at or above its upper.
uniform vec4 uEdges[LAST_ROW + 1];
uniform float uEmptyEdge;
uniform float uFullEdge;
uniform vec4 uColors[4];
uniform vec4 uLayerAlpha;           // the layers' alphas

void main()
{
    // Linear between the two samples around this row.
    float row = clamp (vRow, 0.0, float (LAST_ROW));
    int above = min (int (row), LAST_ROW - 1);
    vec4 edge = mix (uEdges[above], uEdges[above + 1], row - float (above));
    vec4 alpha = vec4 (0.0);

    for (int i = 0; i < LAYERS; ++i)
    {
        // Levels at or beyond the view's ends give empty or full rows, without a soft seam at the border.
        float t = clamp (vSoftX - edge[i], 0.0, 1.0);
        float inside = edge[i] <= uEmptyEdge ? 0.0 : (edge[i] >= uFullEdge ? 1.0 : 1.0 - t * t * (3.0 - 2.0 * t));
        alpha[i] = uLayerAlpha[i] * inside * vFade;
    }

    // The layers laid over the gradient in order, as separate blended draws would lay them.
    vec3 colour = vBackground;

#if PAIRED
    // Each pair is one channel's two half-waves in one colour: laying both over the colour is
    // laying their joint coverage once.
    for (int i = 0; i < LAYERS; i += 2)
        colour = mix (colour, uColors[i].rgb, alpha[i] + alpha[i + 1] - alpha[i] * alpha[i + 1]);
#else
    for (int i = 0; i < LAYERS; ++i)
        colour = mix (colour, uColors[i].rgb, alpha[i]);
#endif

    fragColor = vec4 (colour, 1.0);
}
)";

// The soft edge reaches this many pixels either side of a level.
constexpr float softEdgePixels = 3.0f;

juce::String withConstants (const char* shader, size_t layers, bool paired)
{
    return juce::String (shader)
        .replace ("LAST_ROW", juce::String (LevelHistory::historyLength - 1))
        .replace ("LAYERS", juce::String (layers))
        .replace ("PAIRED", paired ? "1" : "0");
}
} // namespace

WaveHistoryGL::WaveHistoryGL (const LevelHistory& historyToDraw) : history (historyToDraw) {}

void WaveHistoryGL::initialise (juce::OpenGLContext& context)
{
    for (size_t i = 0; i < programs.size(); ++i)
    {
        auto& program = programs[i];

        const auto& kind = programKinds[i];

        if (! program.shader.create (context, withConstants (fragmentShader, kind.count, kind.paired).toRawUTF8(),
                                     withConstants (vertexShader, kind.count, kind.paired).toRawUTF8()))
        {
            release();
            return;
        }

        program.edges = program.shader.uniform ("uEdges");
        program.emptyEdge = program.shader.uniform ("uEmptyEdge");
        program.fullEdge = program.shader.uniform ("uFullEdge");
        program.colours = program.shader.uniform ("uColors");
        program.layerAlpha = program.shader.uniform ("uLayerAlpha");
        program.area = program.shader.uniform ("uAreaNdc");
        program.softScale = program.shader.uniform ("uSoftScale");
        program.fadeTop = program.shader.uniform ("uFadeTop");
        program.fadeBottom = program.shader.uniform ("uFadeBottom");
        program.backgroundTop = program.shader.uniform ("uBgTop");
        program.backgroundBottom = program.shader.uniform ("uBgBottom");
    }
}

void WaveHistoryGL::release()
{
    for (auto& program : programs)
    {
        program.shader.release();
        program.edges = program.emptyEdge = program.fullEdge = program.colours = program.layerAlpha = program.area = program.softScale = -1;
        program.fadeTop = program.fadeBottom = program.backgroundTop = program.backgroundBottom = -1;
    }
}

// The program for the fewest layers of the same kind that holds them all; the layers beyond
// the count have alpha 0.
const WaveHistoryGL::Program& WaveHistoryGL::programFor (const Layers& layers) const noexcept
{
    for (size_t i = 0; i + 1 < programs.size(); ++i)
        if (programKinds[i].paired == layers.paired && programKinds[i].count >= layers.count)
            return programs[i];

    return programs.back();
}

bool WaveHistoryGL::isReady() const noexcept
{
    return std::all_of (programs.begin(), programs.end(), [] (const Program& program) { return program.shader.isReady(); });
}

WaveHistoryGL::Layers WaveHistoryGL::layersToDraw() const noexcept
{
    const auto& theme = ui::THEME_WarmCurrent;
    Layers layers;
    const auto add = [&layers] (int ring, juce::Colour colour, float alpha)
    { layers.items[layers.count++] = { ring, glhelpers::withAlpha (colour, alpha) }; };

    switch (history.getMode())
    {
        case CurveMode::Mid: add (LevelHistory::ringMid, theme.midColour, theme.singleLayerAlpha); return layers;
        case CurveMode::Side: add (LevelHistory::ringSide, theme.sideColour, theme.singleLayerAlpha); return layers;
        case CurveMode::Stereo: break;
    }

    const auto numChannels = history.getRecordedChannels();

    if (numChannels <= 0)
        return layers;

    if (history.isAsymmetric())
    {
        layers.paired = true;
        const auto alpha = theme.historyAlphaAsym * (numChannels == 1 ? 2.0f : 1.0f);
        add (LevelHistory::ringPosL, theme.channel0Colour, alpha);
        add (LevelHistory::ringNegL, theme.channel0Colour, alpha);

        if (numChannels >= 2)
        {
            add (LevelHistory::ringPosR, theme.channel1Colour, alpha);
            add (LevelHistory::ringNegR, theme.channel1Colour, alpha);
        }
    }
    else
    {
        const auto alpha = theme.historyAlpha * (numChannels == 1 ? 1.6f : 1.0f);
        add (LevelHistory::ringL, theme.channel0Colour, alpha);

        if (numChannels >= 2)
            add (LevelHistory::ringR, theme.channel1Colour, alpha);
    }

    return layers;
}

// A pixel is 2 / width device units wide, and an edge's whole width is 2 * softEdgePixels pixels.
WaveHistoryGL::EdgeScale::EdgeScale (const glhelpers::NdcRect& area, int viewportWidth, float viewMinDb, float viewMaxDb) noexcept
    : unitsPerNdc (static_cast<float> (viewportWidth) / (4.0f * softEdgePixels)),
      left (area.left),
      width (area.right - area.left),
      lowerDb (viewMinDb),
      spanDb (std::max (1.0e-6f, viewMaxDb - viewMinDb))
{
}

// The edge starts half its width left of the level.
float WaveHistoryGL::EdgeScale::edgeOfPlace (float place) const noexcept
{
    return (left + width * place) * unitsPerNdc - 0.5f;
}

float WaveHistoryGL::EdgeScale::edgeOf (float levelDb) const noexcept
{
    return edgeOfPlace ((levelDb - lowerDb) / spanDb);
}

void WaveHistoryGL::fillEdges (const Layers& layers, const EdgeScale& scale) noexcept
{
    for (size_t i = 0; i < historyLength; ++i)
    {
        auto* edges = edgeUpload.data() + maxLayers * i;
        std::fill (edges, edges + maxLayers, scale.edgeOfPlace (0.0f));
    }

    for (size_t layer = 0; layer < layers.count; ++layer)
    {
        history.copyRing (layers.items[layer].ring, ringCopy);

        for (size_t i = 0; i < historyLength; ++i)
            edgeUpload[maxLayers * i + layer] = scale.edgeOf (ringCopy[i]);
    }
}

bool WaveHistoryGL::render (juce::Rectangle<int> area, const ViewWindow& view, juce::Colour backgroundTop, juce::Colour backgroundBottom)
{
    if (! isReady())
        return false;

    capture (area, view);
    return draw (backgroundTop, backgroundBottom);
}

juce::Range<int> WaveHistoryGL::capture (juce::Rectangle<int> area, const ViewWindow& view)
{
    const auto before = std::make_tuple (capturedLayers, capturedArea.left, capturedArea.top, capturedArea.right, capturedArea.bottom,
                                         softScale, emptyEdge, fullEdge);
    const auto columnsBefore = capturedColumns;

    capturedLayers = history.active.load (relaxed) ? layersToDraw() : Layers {};
    capturedArea = viewport.toNdc (area);
    const EdgeScale scale (capturedArea, viewport.width, view.minDb(), view.maxDb());
    fillEdges (capturedLayers, scale);
    softScale = scale.unitsPerNdc;
    emptyEdge = scale.edgeOfPlace (0.0f);
    fullEdge = scale.edgeOfPlace (1.0f);
    capturedColumns = edgeColumns (area);

    // A pixel outside the edges of both captures shows, in its row, each layer fully or not
    // at all: the same colour in both when the layers and the area are the same. The view
    // only moves the edges.
    const auto after = std::make_tuple (capturedLayers, capturedArea.left, capturedArea.top, capturedArea.right, capturedArea.bottom,
                                        softScale, emptyEdge, fullEdge);

    if (before != after)
        return { area.getX(), area.getRight() };

    if (columnsBefore.isEmpty() || capturedColumns.isEmpty())
        return columnsBefore.isEmpty() ? capturedColumns : columnsBefore;

    return columnsBefore.getUnionWith (capturedColumns);
}

juce::Range<int> WaveHistoryGL::edgeColumns (juce::Rectangle<int> area) const noexcept
{
    // Levels at or beyond an end of the view have their edges at or beyond that end of the
    // area, and so do the rows between such a sample and its neighbour.
    auto lowest = std::numeric_limits<float>::max(), highest = std::numeric_limits<float>::lowest();

    for (size_t i = 0; i < historyLength; ++i)
    {
        for (size_t layer = 0; layer < capturedLayers.count; ++layer)
        {
            lowest = std::min (lowest, edgeUpload[maxLayers * i + layer]);
            highest = std::max (highest, edgeUpload[maxLayers * i + layer]);
        }
    }

    if (lowest > highest)
        return {};

    // A layer's coverage goes from full to none over one soft-edge unit from where its edge
    // starts; the margin covers rounding.
    constexpr int margin = 2;
    const auto column = [this] (float units)
    { return (units / softScale + 1.0f) * 0.5f * static_cast<float> (viewport.width); };
    const auto left = static_cast<int> (std::max (std::floor (column (lowest)), static_cast<float> (area.getX() - margin))) - margin;
    const auto right = static_cast<int> (std::min (std::ceil (column (highest + 1.0f)), static_cast<float> (area.getRight() + margin))) + margin;
    return juce::Range<int> (left, right).getIntersectionWith ({ area.getX(), area.getRight() });
}

bool WaveHistoryGL::Layers::operator== (const Layers& other) const noexcept
{
    const auto same = [] (const Layer& a, const Layer& b) { return a.ring == b.ring && a.colour == b.colour; };
    return count == other.count && paired == other.paired && std::equal (items.begin(), items.end(), other.items.begin(), same);
}

bool WaveHistoryGL::draw (juce::Colour backgroundTop, juce::Colour backgroundBottom)
{
    if (! isReady())
        return false;

    const auto& layers = capturedLayers;
    std::array<GLfloat, maxLayers * 4> colours {};
    std::array<float, maxLayers> alphas {};

    for (size_t i = 0; i < layers.count; ++i)
    {
        const auto colour = layers.items[i].colour;
        const std::array<GLfloat, 4> rgba { colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha() };
        std::copy (rgba.begin(), rgba.end(), colours.begin() + static_cast<std::ptrdiff_t> (4 * i));
        alphas[i] = rgba[3];
    }

    const auto& program = programFor (layers);
    const auto& theme = ui::THEME_WarmCurrent;
    glDisable (GL_DEPTH_TEST);
    glDisable (GL_CULL_FACE);
    glDisable (GL_BLEND);
    program.shader.use();
    glhelpers::setUniform (program.area, capturedArea);
    glhelpers::setUniform (program.softScale, softScale);
    glhelpers::setUniform (program.emptyEdge, emptyEdge);
    glhelpers::setUniform (program.fullEdge, fullEdge);
    glhelpers::setUniform (program.fadeTop, theme.fadeTop);
    glhelpers::setUniform (program.fadeBottom, theme.fadeBottom);
    glhelpers::setUniform (program.backgroundTop, backgroundTop);
    glhelpers::setUniform (program.backgroundBottom, backgroundBottom);
    glhelpers::setUniform (program.layerAlpha, alphas[0], alphas[1], alphas[2], alphas[3]);

    if (program.colours >= 0)
        glUniform4fv (program.colours, maxLayers, colours.data());

    if (program.edges >= 0)
        glUniform4fv (program.edges, historyLength, edgeUpload.data());

    program.shader.draw();
    return true;
}
