#pragma once

#include "../curve/CurveMode.h"
#include "GLHelpers.h"
#include "QuadProgram.h"
#include "ViewWindow.h"

#include <array>
#include <atomic>

class TalvoraAudioProcessor;

/**
    The scrolling level history drawn under a curve editor's curve: the last detector
    levels of its curve, newest at the top, each row filled from the left edge up to that
    moment's level on the input axis.

    The message thread pushes samples into eight rings of relaxed atomics; the render
    thread copies a ring into its own buffer, uploads it as a 1-D texture and draws it.
*/
class WaveHistoryGL
{
public:
    static constexpr int historyLength = 240;
    static constexpr int numRings = 8;
    static constexpr float minDbFloor = -120.0f;

    WaveHistoryGL (TalvoraAudioProcessor& processorToRead, CurveMode curveMode);

    /** Message thread: records one sample of the analysis feed. Switching the asymmetric
        mode between two pushes clears the history first. */
    void pushOneSample();

    /** Set by the editor: true only for the visible curve editor. */
    std::atomic<bool> active { true };

    /** The curve editor's view window, as the render thread sees it. */
    ViewWindow view;

    /** A linear level in dB, floored at minDbFloor (also for 0 and below). */
    static float levelToDb (float linear) noexcept;

    /** A recorded value in dB: ring 0..7, age 0 = the newest push. */
    float sampleAt (int ring, int age) const noexcept;

    /** Render thread, from the context's creation callback: program, quad and texture.
        Stays inactive if its shader fails. */
    void initialise (juce::OpenGLContext& context);

    /** Render thread, from the context's closing callback. The rings survive. */
    void release();

    bool isReady() const noexcept { return shader.isReady() && texture != 0; }

    void setViewport (int width, int height) noexcept { viewport.set (width, height); }

    /** Draws the history over a framebuffer rectangle, when active. */
    void render (juce::Rectangle<int> area);

private:
    bool isAsymmetric() const noexcept;
    void clearRings() noexcept;
    bool createShadersAndQuad (juce::OpenGLContext& context);
    void drawStereoLayers();
    void drawSingleLayer (int ring, juce::Colour colour, float alpha);

    TalvoraAudioProcessor& processor;
    const CurveMode mode;
    const std::atomic<float>* asymMode = nullptr;

    QuadProgram shader;
    GLint historyLocation = -1, viewMinLocation = -1, viewMaxLocation = -1, lengthLocation = -1;
    GLint colourLocation = -1, areaLocation = -1, fadeTopLocation = -1, fadeBottomLocation = -1;
    GLuint texture = 0;
    glhelpers::Viewport viewport;

    // Render thread only: what the frame being drawn covers.
    struct FrameBounds
    {
        juce::Rectangle<int> area;
        float minDb = ViewWindow::floorDb, maxDb = ViewWindow::ceilingDb;
    };
    FrameBounds frame;

    std::atomic<int> head { 0 };
    std::atomic<int> recordedChannels { 0 };
    bool lastAsymmetric = false;
    std::array<std::array<std::atomic<float>, historyLength>, numRings> rings;
    std::array<float, historyLength> uploadBuffer {};

    JUCE_DECLARE_NON_COPYABLE (WaveHistoryGL)
};
