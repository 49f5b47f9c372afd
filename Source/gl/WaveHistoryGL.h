#pragma once

#include "../display/LevelHistory.h"
#include "../display/ViewWindow.h"
#include "GLHelpers.h"
#include "QuadProgram.h"

#include <array>
#include <atomic>

/**
    Draws a LevelHistory under a curve editor's curve: newest at the top, each row filled from
    the left edge up to that moment's level on the input axis of the curve's view window.

    The render thread copies the places of the levels it shows (up to four layers) into a uniform array, one
    vec4 per sample, and draws the whole curve area in one opaque pass over a single quad:
    the window's gradient with the layers laid over it in order. A software rasteriser
    shades each pixel once, reads no texture, and computes only the layers drawn.
*/
class WaveHistoryGL
{
public:
    static constexpr int historyLength = LevelHistory::historyLength;
    static constexpr size_t maxLayers = 4;

    explicit WaveHistoryGL (const LevelHistory& historyToDraw);

    /** Render thread, from the context's creation callback: a program per layer count.
        Stays inactive if any of them fails. */
    void initialise (juce::OpenGLContext& context);

    /** Render thread, from the context's closing callback. The rings survive. */
    void release();

    bool isReady() const noexcept;

    void setViewport (int width, int height) noexcept { viewport.set (width, height); }

    /** Draws a framebuffer rectangle opaque: the window's gradient (its colours at the top and
        bottom of the viewport) with the history over it, against a view window, when the history
        is active. False, drawing nothing, without a program. */
    bool render (juce::Rectangle<int> area, const ViewWindow& view, juce::Colour backgroundTop, juce::Colour backgroundBottom);

    /** Takes the levels a following draw() shows over a framebuffer rectangle, against a view
        window, so that a frame redrawn in parts shows one picture throughout. Returns the
        columns of the area whose pixels may differ from what the capture before showed: the
        whole area unless both drew the same layers over the same area. */
    juce::Range<int> capture (juce::Rectangle<int> area, const ViewWindow& view);

    /** Draws what was last captured, as render() does. False, drawing nothing, without a program. */
    bool draw (juce::Colour backgroundTop, juce::Colour backgroundBottom);

private:
    /** The rings a frame shows, in drawing order, each with its colour and alpha. */
    struct Layers
    {
        struct Layer
        {
            int ring = 0;
            juce::Colour colour;
        };

        std::array<Layer, maxLayers> items {};
        size_t count = 0;

        // Each channel's positive and negative half-waves, one after the other in its colour.
        bool paired = false;

        bool operator== (const Layers& other) const noexcept;
    };

    Layers layersToDraw() const noexcept;

    /** Maps levels to where their soft edges start across an area, in the shader's units. */
    struct EdgeScale
    {
        EdgeScale (const glhelpers::NdcRect& area, int viewportWidth, float viewMinDb, float viewMaxDb) noexcept;

        /** A place on the input axis: 0 at the view's lower bound, 1 at its upper. */
        float edgeOfPlace (float place) const noexcept;
        float edgeOf (float levelDb) const noexcept;

        float unitsPerNdc, left, width, lowerDb, spanDb;
    };

    /** Writes each sample's edges of the layers, newest first; unused layers are empty. */
    void fillEdges (const Layers& layers, const EdgeScale& scale) noexcept;

    /** The columns of the area where the captured layers' soft edges lie. Outside them each
        layer covers a pixel fully or not at all in every row, which makes its colour the row's
        alone. */
    juce::Range<int> edgeColumns (juce::Rectangle<int> area) const noexcept;

    /** The history's program for one number of layers, with its uniforms. */
    struct Program
    {
        QuadProgram shader;
        GLint edges = -1, emptyEdge = -1, fullEdge = -1, colours = -1, layerAlpha = -1, area = -1, softScale = -1;
        GLint fadeTop = -1, fadeBottom = -1, backgroundTop = -1, backgroundBottom = -1;
    };

    /** The layer sets drawn: up to two channels' levels, or each channel's two half-waves in
        pairs of one colour. */
    struct ProgramKind
    {
        size_t count;
        bool paired;
    };

    static constexpr std::array<ProgramKind, 4> programKinds { { { 1, false }, { 2, false }, { 2, true }, { maxLayers, true } } };

    const Program& programFor (const Layers& layers) const noexcept;

    const LevelHistory& history;

    std::array<Program, programKinds.size()> programs;
    glhelpers::Viewport viewport;

    LevelHistory::Ring ringCopy {};
    std::array<float, maxLayers * historyLength> edgeUpload {};

    // The last capture: what draw() shows.
    Layers capturedLayers;
    glhelpers::NdcRect capturedArea;
    float softScale = 1.0f, emptyEdge = 0.0f, fullEdge = 0.0f;
    juce::Range<int> capturedColumns;

    JUCE_DECLARE_NON_COPYABLE (WaveHistoryGL)
};
