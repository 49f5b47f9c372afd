#pragma once

#include "../curve/CurveMode.h"
#include "GLHelpers.h"
#include "QuadProgram.h"
#include "RenderFeed.h"
#include "ViewWindow.h"

#include <array>
#include <atomic>

/**
    The scrolling level history drawn under a curve editor's curve: the last detector
    levels of its curve, newest at the top, each row filled from the left edge up to that
    moment's level on the input axis.

    The message thread pushes samples into eight rings of relaxed atomics. The render thread
    copies the places of the levels it shows (up to four layers) into a uniform array, one
    vec4 per sample, and draws the whole curve area in one opaque pass over a single quad:
    the window's gradient with the layers laid over it in order. A software rasteriser
    shades each pixel once, reads no texture, and computes only the layers drawn.
*/
class WaveHistoryGL
{
public:
    static constexpr int historyLength = 240;

    /** The time between two pushes: the history spans historyLength of them. */
    static constexpr double pushIntervalMs = 16.0;
    static constexpr int numRings = 8;
    static constexpr float minDbFloor = -120.0f;
    static constexpr size_t maxLayers = 4;

    WaveHistoryGL (RenderFeed feedToRead, CurveMode curveMode);

    /** Message thread: records one sample of the analysis feed. Switching the asymmetric
        mode between two pushes clears the history first. */
    void pushOneSample();

    /** Set by the editor: true only for the visible curve editor. */
    std::atomic<bool> active { true };

    /** The curve editor's view window, as the render thread sees it. */
    ViewWindow view;

    /** A linear level in dB, floored at minDbFloor (also for 0 and below). */
    static float levelToDb (float linear) noexcept;

    /** Message thread: changes whenever a push or a clear changes what the history shows.
        Pushing the same levels into a history that holds nothing else leaves it alone. */
    juce::uint32 getPictureVersion() const noexcept { return pictureVersion; }

    /** A recorded value in dB: ring 0..7, age 0 = the newest push. */
    float sampleAt (int ring, int age) const noexcept;

    /** Render thread, from the context's creation callback: a program per layer count.
        Stays inactive if any of them fails. */
    void initialise (juce::OpenGLContext& context);

    /** Render thread, from the context's closing callback. The rings survive. */
    void release();

    bool isReady() const noexcept;

    void setViewport (int width, int height) noexcept { viewport.set (width, height); }

    /** Draws a framebuffer rectangle opaque: the window's gradient (its colours at the top and
        bottom of the viewport) with the history over it when active. False, drawing nothing,
        without a program. */
    bool render (juce::Rectangle<int> area, juce::Colour backgroundTop, juce::Colour backgroundBottom);

private:
    void clearRings() noexcept;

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

    const RenderFeed source;
    const CurveMode mode;

    std::array<Program, programKinds.size()> programs;
    glhelpers::Viewport viewport;

    std::atomic<int> head { 0 };
    std::atomic<int> recordedChannels { 0 };
    bool lastAsymmetric = false;

    // Message thread only: the last values pushed, and for how many pushes in a row they were
    // the same (at most historyLength: then every ring holds one value throughout).
    std::array<float, numRings> lastPushed {};
    int unchangedPushes = 0;
    juce::uint32 pictureVersion = 0;
    std::array<std::array<std::atomic<float>, historyLength>, numRings> rings;
    std::array<float, maxLayers * historyLength> edgeUpload {};

    JUCE_DECLARE_NON_COPYABLE (WaveHistoryGL)
};
