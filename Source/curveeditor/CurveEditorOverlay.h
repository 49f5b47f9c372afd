#pragma once

#include "CurveViewTransform.h"

#include <juce_graphics/juce_graphics.h>

/**
    What a curve editor draws over its OpenGL layer: a faint watermark naming the Mid or
    Side curve, the dB grid with its labels, the curve as a line and its control points, a
    ring around the selected point and the levels and ratios of the point being pointed at.
    Everything is recomputed from the editor's curve and view window on every repaint.
*/
class CurveEditorOverlay
{
public:
    /** Points the editor marks; -1 for none. */
    struct Marks
    {
        int selected = -1;
        int labelled = -1;
    };

    CurveEditorOverlay (CurveMode curveMode, const CurvePoints& curvePoints, const SegmentFlags& flags,
                        CurveViewTransform viewTransform, Marks marks);

    /** Marks no point. */
    CurveEditorOverlay (CurveMode curveMode, const CurvePoints& curvePoints, const SegmentFlags& flags,
                        CurveViewTransform viewTransform)
        : CurveEditorOverlay (curveMode, curvePoints, flags, viewTransform, Marks {})
    {
    }

    void paint (juce::Graphics& g) const;

    /** The height of the watermark font, the same for "MID" and "SIDE" so both modes look alike. */
    static float watermarkFontHeight (float width, float height);

    /** The grid levels, in drawing order. */
    static constexpr int gridLevelsDb[] { 0, -12, -24, -36, -48, -60, -72, -84 };

    static constexpr int curveSamples = 257;
    static constexpr float pointDiameterPx = 12.0f;

    /** The last point's disc is as large as the area that grabs it (it sits in the corner, mostly clipped). */
    static constexpr float lastPointDiameterPx = 40.0f;

    static constexpr juce::uint8 watermarkAlpha = 4;
    static constexpr juce::uint8 gridAlpha = 26;
    static constexpr juce::uint8 curveAlpha = 102;

private:
    void paintWatermark (juce::Graphics& g) const;
    void paintGrid (juce::Graphics& g) const;
    void paintCurve (juce::Graphics& g) const;
    void paintPoints (juce::Graphics& g) const;
    void paintReadout (juce::Graphics& g) const;

    const CurveMode mode;
    const CurvePoints& points;
    const SegmentFlags& segLinear;
    const CurveViewTransform view;
    const Marks marks;
};
