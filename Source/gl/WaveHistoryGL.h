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
    copies the rings it shows (up to four layers) into a strip of vertices, one row per
    sample, and draws the whole curve area in one opaque pass: the window's gradient with
    the layers laid over it in order. No texture is read per pixel, which is what a
    software rasteriser pays most for.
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

    /** Render thread, from the context's creation callback: program and vertex strip.
        Stays inactive if its shader fails. */
    void initialise (juce::OpenGLContext& context);

    /** Render thread, from the context's closing callback. The rings survive. */
    void release();

    bool isReady() const noexcept { return shader.isReady() && stripArray != 0; }

    void setViewport (int width, int height) noexcept { viewport.set (width, height); }

    /** Draws a framebuffer rectangle opaque: the window's gradient (its colours at the top and
        bottom of the viewport) with the history over it when active. False, drawing nothing,
        without a program. */
    bool render (juce::Rectangle<int> area, juce::Colour backgroundTop, juce::Colour backgroundBottom);

private:
    void clearRings() noexcept;
    bool createShadersAndQuad (juce::OpenGLContext& context);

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
    };

    Layers layersToDraw() const noexcept;

    void createStrip();

    /** Writes the strip over an area: a row of two vertices per sample, newest at the top,
        each with the levels of the layers (the floor for unused ones). */
    void fillStrip (const Layers& layers, const glhelpers::NdcRect& area) noexcept;

    const RenderFeed source;
    const CurveMode mode;

    QuadProgram shader;
    GLint viewMinLocation = -1, viewMaxLocation = -1, colourLocation = -1, layerAlphaLocation = -1, areaLocation = -1;
    GLint fadeTopLocation = -1, fadeBottomLocation = -1, backgroundTopLocation = -1, backgroundBottomLocation = -1;
    GLuint stripBuffer = 0, stripArray = 0;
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
    std::array<float, 2 * historyLength * (2 + maxLayers)> stripVertices {};

    JUCE_DECLARE_NON_COPYABLE (WaveHistoryGL)
};
