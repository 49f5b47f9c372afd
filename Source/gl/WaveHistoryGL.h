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
    thread copies the rings it shows (up to four layers) into its own buffer and uploads
    them as the channels of one 1-D texture. One opaque pass then draws the whole curve
    area: the window's gradient, the layers in order, and the band's image over them, the
    same picture as separate blended passes in a third of the pixel work.
*/
class WaveHistoryGL
{
public:
    static constexpr int historyLength = 240;
    static constexpr int numRings = 8;
    static constexpr float minDbFloor = -120.0f;
    static constexpr size_t maxLayers = 4;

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

    /** Message thread: changes whenever a push or a clear changes what the history shows.
        Pushing the same levels into a history that holds nothing else leaves it alone. */
    juce::uint32 getPictureVersion() const noexcept { return pictureVersion; }

    /** A recorded value in dB: ring 0..7, age 0 = the newest push. */
    float sampleAt (int ring, int age) const noexcept;

    /** Render thread, from the context's creation callback: program, quad and texture.
        Stays inactive if its shader fails. */
    void initialise (juce::OpenGLContext& context);

    /** Render thread, from the context's closing callback. The rings survive. */
    void release();

    bool isReady() const noexcept { return shader.isReady() && texture != 0; }

    void setViewport (int width, int height) noexcept { viewport.set (width, height); }

    /** What the history lies on and under. */
    struct Backdrop
    {
        juce::Colour top, bottom;   // the window's gradient at the top and bottom of the viewport
        GLuint bandImage = 0;       // the band over the area, premultiplied; 0 for none
    };

    /** Draws a framebuffer rectangle opaque: the backdrop's gradient, the history when active,
        and the band's image over them. False, drawing nothing, without a program. */
    bool render (juce::Rectangle<int> area, const Backdrop& backdrop);

private:
    bool isAsymmetric() const noexcept;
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

    /** Copies the layers' rings, newest first, into the upload buffer. */
    void copyLayers (const Layers& layers) noexcept;

    TalvoraAudioProcessor& processor;
    const CurveMode mode;
    const std::atomic<float>* asymMode = nullptr;

    QuadProgram shader;
    GLint historyLocation = -1, viewMinLocation = -1, viewMaxLocation = -1, lengthLocation = -1;
    GLint colourLocation = -1, layerCountLocation = -1, layerAlphaLocation = -1, areaLocation = -1, fadeTopLocation = -1, fadeBottomLocation = -1;
    GLint backgroundTopLocation = -1, backgroundBottomLocation = -1, bandLocation = -1, hasBandLocation = -1, bandOriginLocation = -1;
    GLuint texture = 0;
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
    std::array<float, historyLength * maxLayers> uploadBuffer {};

    JUCE_DECLARE_NON_COPYABLE (WaveHistoryGL)
};
