#pragma once

#include "../display/DisplayedCurve.h"
#include "GLHelpers.h"
#include "QuadProgram.h"

#include <array>

/**
    Draws the band between a DisplayedCurve's transfer curve and the unity diagonal (a soft
    haze), and the glowing live-level cursors confined to that band, against its view window.

    The curve reaches the GPU as its lookup table of output dB over the input range
    [model floor, 0 dB], uploaded whenever the curve has a newer one.

    Every pass is clipped to the rows and columns the band can reach, worked out from the
    table on the CPU, so a software rasteriser shades (and reads the table for) only those.
*/
class CurveFillGL
{
public:
    static constexpr int lutSize = DisplayedCurve::lutSize;

    explicit CurveFillGL (const DisplayedCurve& curveToDraw);

    /** Render thread, from the context's creation callback: program, quad and texture. The
        curve's table is uploaded at the first pass, so a re-created context shows the last
        curve at once. Stays inactive if its shader fails. */
    void initialise (juce::OpenGLContext& context);

    /** Render thread, from the context's closing callback. */
    void release();

    bool isReady() const noexcept { return shader.isReady() && texture != 0; }

    void setViewport (int width, int height) noexcept { viewport.set (width, height); }

    static constexpr size_t maxCursors = 4;

    /** Live detector levels on the input axis, in drawing order. */
    struct Cursors
    {
        std::array<float, maxCursors> db {};
        size_t count = 0;
    };

    /** The band's haze over a framebuffer rectangle, and a glowing cursor at each level that
        lies in the view, shown only inside the band. One pass: every pixel reads the table
        and tests the band once, whatever the number of cursors. */
    void render (juce::Rectangle<int> area, const Cursors& cursors);

    /** Render thread: uploads the curve's table when it has a newer one. */
    void updateTable();

    /** Passes are clipped to the band in slices of this many columns on a grid fixed to the
        area's left edge, each to the rows the band reaches over them: a sloping band fills
        little of its bounding box. */
    static constexpr int sliceColumns = 64;

    /** A slice narrower than this at either end of the band is drawn with its neighbour. */
    static constexpr int sliverColumns = 16;

    /** A live glow ends this many pixels from its cursor (100, and one more for rounding). */
    static constexpr int glowReach = 101;

    /** The parts of an area that a cursor can touch: one per slice its glow reaches. */
    struct LiveSlices
    {
        static constexpr size_t capacity = (2 * glowReach + 1) / sliceColumns + 2;

        std::array<juce::Rectangle<int>, capacity> areas {};
        size_t count = 0;
    };

    /** Render thread: the parts of an area that a cursor at liveDbIn can touch, from the table
        last uploaded; none when it draws nothing. Two cursors' parts in the same slice
        overlap, and those of neighbouring slices do not. */
    LiveSlices liveSlices (juce::Rectangle<int> area, float liveDbIn) const noexcept;

    /** Render thread: the input levels at which a cursor's glow reaches the band, from the
        table last uploaded (a little more, never less); empty when there is no band. */
    juce::Range<float> cursorLevelsShown (juce::Rectangle<int> area) const noexcept;

private:
    bool beginPass (juce::Rectangle<int> area);

    /** The columns [start, end) a cursor's glow reaches; empty when it lies outside the view. */
    juce::Range<int> liveColumns (juce::Rectangle<int> area, float liveDbIn) const noexcept;

    /** Render thread: the framebuffer rows (top-left origin) the band can cover over the
        columns [left, right) of an area, from the uploaded table. */
    juce::Range<int> bandRows (juce::Rectangle<int> area, int left, int right) const noexcept;

    /** Render thread: the framebuffer columns [start, end) where the band is at least half a
        pixel wide, with the table entries either side; empty when it is nowhere. */
    juce::Range<int> bandColumns (juce::Rectangle<int> area) const noexcept;

    /** Calls visit (slice) for each of the band's slices over the columns [start, end) of an
        area (within the band's), clipped to those columns and the rows the band reaches there. */
    template <typename Visit>
    void forEachSlice (juce::Rectangle<int> area, juce::Range<int> band, juce::Range<int> columns, Visit&& visit) const;

    QuadProgram shader;
    GLint pixelLocation = -1, curveLocation = -1, areaLocation = -1, viewMinLocation = -1, viewMaxLocation = -1;
    GLint modelMinLocation = -1, cursorCountLocation = -1, cursorXLocation = -1;
    GLuint texture = 0;
    glhelpers::Viewport viewport;

    const DisplayedCurve& curve;

    // Render thread only: the table in the texture, the floor it was sampled from and its
    // version (0, which no table has, when the texture holds none).
    DisplayedCurve::Table uploadBuffer {};
    float drawnModelMinDb = DisplayedCurve::defaultModelMinDb;
    juce::uint32 uploadedVersion = 0;

    JUCE_DECLARE_NON_COPYABLE (CurveFillGL)
};
