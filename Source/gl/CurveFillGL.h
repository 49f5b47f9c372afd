#pragma once

#include "../curve/CurveMode.h"
#include "GLHelpers.h"
#include "QuadProgram.h"
#include "ViewWindow.h"

#include <array>
#include <mutex>
#include <vector>

/**
    Draws the band between a curve editor's transfer curve and the unity diagonal (a soft
    haze), and the glowing live-level cursors confined to that band.

    The curve reaches the GPU as a lookup table of output dB over the input range
    [model floor, 0 dB], built on the message thread and swapped in under a lock; the render
    thread copies a pending table under the lock and uploads it after releasing it.

    Every pass is clipped to the rows and columns the band can reach, worked out from the
    table on the CPU, so a software rasteriser shades (and reads the table for) only those.
*/
class CurveFillGL
{
public:
    static constexpr int lutSize = 1024;
    static constexpr float defaultModelMinDb = -180.0f;

    /** Starts with the identity line, so a context created before any setCurve draws no band. */
    CurveFillGL();

    /** Message thread: samples the curve into a new LUT and marks it for upload. */
    void setCurve (const CurvePoints& points, const SegmentFlags& flags, float modelMinDb);

    /** Message thread: changes with every setCurve. */
    juce::uint32 getCurveVersion() const noexcept { return curveVersion; }

    /** The curve editor's view window, as the render thread sees it. */
    ViewWindow view;

    /** A copy of the LUT last handed over; for tests. */
    std::vector<float> copyLut() const;

    /** Render thread, from the context's creation callback: program, quad and texture. The
        kept LUT is flagged for upload, so a re-created context shows the last curve at once.
        Stays inactive if its shader fails. */
    void initialise (juce::OpenGLContext& context);

    /** Render thread, from the context's closing callback. The LUT survives. */
    void release();

    bool isReady() const noexcept { return shader.isReady() && texture != 0; }

    void setViewport (int width, int height) noexcept { viewport.set (width, height); }

    /** The band's haze over a framebuffer rectangle. */
    void renderStatic (juce::Rectangle<int> area);

    /** A cursor at liveDbIn on the input axis, drawn only inside the band; only the colour's
        red, green and blue are used. */
    void renderLive (juce::Rectangle<int> area, float liveDbIn, juce::Colour colour, float glowStrength);

private:
    bool beginPass (juce::Rectangle<int> area);

    /** Render thread: the framebuffer rows (top-left origin) the band can cover over the
        columns [left, right) of an area, from the uploaded table. */
    juce::Range<int> bandRows (juce::Rectangle<int> area, int left, int right) const noexcept;

    /** Render thread: the framebuffer columns [start, end) where the band is at least half a
        pixel wide, with the table entries either side; empty when it is nowhere. */
    juce::Range<int> bandColumns (juce::Rectangle<int> area) const noexcept;

    /** Draws the pass set up over the columns [start, end) of an area, clipped slice by
        slice to the rows the band reaches there. */
    void drawOverBand (juce::Rectangle<int> area, juce::Range<int> columns);

    void uploadPendingLutIfNeeded();

    QuadProgram shader;
    GLint pixelLocation = -1, curveLocation = -1, areaLocation = -1, viewMinLocation = -1, viewMaxLocation = -1;
    GLint modelMinLocation = -1, fadePowerLocation = -1, colourUpLocation = -1, colourDownLocation = -1;
    GLint diagColourLocation = -1, liveEnabledLocation = -1, liveDbLocation = -1, glowLocation = -1;
    GLint noFadeLocation = -1;
    GLuint texture = 0;
    glhelpers::Viewport viewport;

    juce::uint32 curveVersion = 0;

    mutable std::mutex lutLock;
    std::vector<float> lut;
    bool lutPending = true;
    float lutModelMinDb = defaultModelMinDb;

    // Render thread only: the table being uploaded and the floor it was sampled from.
    std::array<float, lutSize> uploadBuffer {};
    float drawnModelMinDb = defaultModelMinDb;
    const float fadePower = 2.2f;

    JUCE_DECLARE_NON_COPYABLE (CurveFillGL)
};
