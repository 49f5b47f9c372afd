/*
 * Paints the editor's overlay back to front on each repaint: watermark, grid, sampled curve, point
 * discs with the selection ring, and last the readout box, so the readout lies over everything
 * else. Every painter reads only what the constructor was given: the mode, the curve points and
 * segment flags, the view transform and the marks. The points and flags are held by reference, so
 * they must outlive the overlay object.
 */
#include "CurveEditorOverlay.h"

#include "../curve/MonotoneSpline.h"
#include "../ui/FontHelper.h"
#include "PointReadout.h"

namespace
{
const juce::Colour overlayWhite = juce::Colours::white;

constexpr float watermarkHeightRatio = 0.75f;
constexpr float watermarkWidthRatio = 0.88f;

// Horizontal grid lines start right of the labels at their left end.
constexpr int horizontalLineStartPx = 50;
constexpr int labelWidthPx = 40;
constexpr int labelHeightPx = 12;

// The point readout: two lines in a dark box beside the point.
constexpr float readoutLineHeightPx = 15.0f;
constexpr float readoutOffsetPx = 14.0f;
constexpr float selectionRingPx = 20.0f;

// Starts at 75% of the height and, if the word set at that size is wider than 88% of the width,
// scales the height down by the overshoot; e.g. height 100 gives 75, and a word 500 px wide in a
// 400 px box (limit 352) gives 75 × 352 / 500 = 52.8. The wordWidth > 0 test keeps an empty layout
// from dividing by zero.
float fittedWordHeight (const juce::String& word, float width, float height)
{
    auto fontHeight = watermarkHeightRatio * height;

    juce::GlyphArrangement line;
    line.addLineOfText (makeFont (fontHeight, true), word, 0.0f, 0.0f);
    const auto wordWidth = line.getBoundingBox (0, -1, true).getWidth();
    const auto maxWidth = watermarkWidthRatio * width;

    if (wordWidth > maxWidth && wordWidth > 0.0f)
        fontHeight *= maxWidth / wordWidth;

    return fontHeight;
}
} // namespace

CurveEditorOverlay::CurveEditorOverlay (CurveMode curveMode, const CurvePoints& curvePoints,
                                        const SegmentFlags& flags, CurveViewTransform viewTransform, Marks pointMarks)
    : mode (curveMode), points (curvePoints), segLinear (flags), view (viewTransform), marks (pointMarks)
{
}

void CurveEditorOverlay::paint (juce::Graphics& g) const
{
    paintWatermark (g);
    paintGrid (g);
    paintCurve (g);
    paintPoints (g);
    paintReadout (g);
}

float CurveEditorOverlay::watermarkFontHeight (float width, float height)
{
    // Whichever word needs the smaller font sets the size for both, so switching modes never
    // changes the watermark's size.
    return std::min (fittedWordHeight ("MID", width, height), fittedWordHeight ("SIDE", width, height));
}

void CurveEditorOverlay::paintWatermark (juce::Graphics& g) const
{
    // The Stereo curve has no watermark.
    if (mode == CurveMode::Stereo)
        return;

    // The save state restores the colour after the fill. The text is turned into an outline path
    // and filled at an alpha of 4 out of 255.
    const juce::Graphics::ScopedSaveState saved (g);

    const auto font = makeFont (watermarkFontHeight (view.width, view.height), true);
    juce::GlyphArrangement text;
    text.addFittedText (font, mode == CurveMode::Mid ? "MID" : "SIDE", 0.0f, 0.0f, view.width, view.height,
                        juce::Justification::centred, 1);

    juce::Path outline;
    text.createPath (outline);
    g.setColour (overlayWhite.withAlpha (watermarkAlpha));
    g.fillPath (outline);
}

void CurveEditorOverlay::paintGrid (juce::Graphics& g) const
{
    const auto width = juce::roundToInt (view.width);
    const auto height = juce::roundToInt (view.height);
    g.setColour (overlayWhite.withAlpha (gridAlpha));

    for (const auto level : gridLevelsDb)
    {
        const auto db = static_cast<float> (level);

        // Levels outside the window are skipped. A level equal to minDb still gets its vertical
        // line at x = 0.
        if (db < view.minDb || db > view.maxDb)
            continue;

        const auto x = juce::roundToInt (view.dbToX (db));

        if (height > 0)
            g.fillRect (x, 0, 1, height);

        // The lowest visible level sits on the left edge, where a label would be cut off.
        if (db <= view.minDb)
            continue;

        const auto y = juce::roundToInt (view.dbToY (db));

        // The horizontal lines start at 50 px so they stay clear of the left-edge labels. When the
        // editor is 50 px wide or less, no horizontal lines are drawn.
        if (width > horizontalLineStartPx)
            g.fillRect (horizontalLineStartPx, y, width - horizontalLineStartPx, 1);

        const auto label = juce::String (level) + " dB";
        // Each level is labelled twice: along the bottom just right of its vertical line, and at
        // the left edge, centred on its horizontal line (y − 6 in a 12 px box).
        g.drawText (label, x + 5, height - 14, labelWidthPx, labelHeightPx, juce::Justification::left);
        g.drawText (label, 2, y - 6, labelWidthPx, labelHeightPx, juce::Justification::left);
    }
}

void CurveEditorOverlay::paintCurve (juce::Graphics& g) const
{
    MonotoneSpline spline;
    spline.setControlPoints (points, segLinear);

    juce::Path curve;

    // Only the visible input range is sampled, at 257 evenly spaced inputs that include both ends;
    // e.g. a −84..0 window gives steps of 84 / 256 ≈ 0.33 dB. The path therefore follows the
    // window whenever it changes.
    for (int i = 0; i < curveSamples; ++i)
    {
        const auto x = view.minDb + static_cast<float> (i) * view.rangeDb() / static_cast<float> (curveSamples - 1);
        const juce::Point pixel { view.dbToX (x), view.dbToY (spline.evaluate (x)) };

        if (i == 0)
            curve.startNewSubPath (pixel);
        else
            curve.lineTo (pixel);
    }

    g.setColour (overlayWhite.withAlpha (curveAlpha));
    g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void CurveEditorOverlay::paintPoints (juce::Graphics& g) const
{
    g.setColour (overlayWhite);

    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto diameter = i + 1 == points.size() ? lastPointDiameterPx : pointDiameterPx;
        const auto centre = view.toPixels (points[i]);
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));

        // The ring is drawn only when the selected index matches an existing point, so −1 or an
        // out-of-range index draws none.
        if (static_cast<int> (i) == marks.selected)
            g.drawEllipse (juce::Rectangle<float> (selectionRingPx, selectionRingPx).withCentre (centre), 1.5f);
    }
}

void CurveEditorOverlay::paintReadout (juce::Graphics& g) const
{
    // A labelled index of −1, or one past the current points, draws no readout.
    if (marks.labelled < 0 || marks.labelled >= static_cast<int> (points.size()))
        return;

    const auto index = static_cast<size_t> (marks.labelled);
    // The readout always has two rows. With a single point, ratios returns an empty string, and
    // its row is still kept.
    const juce::StringArray lines { PointReadout::levels (points, index), PointReadout::ratios (points, index) };
    const auto font = makeFont (13.0f);

    float width = 0.0f;
    for (const auto& line : lines)
        width = std::max (width, font.getStringWidthFloat (line));

    // Below and right of the point, moved inside the editor where that would leave it.
    const auto point = view.toPixels (points[index]);
    // The box is the widest line plus 12 px (6 each side), and 15 px per line plus 6 px tall.
    auto box = juce::Rectangle<float> (width + 12.0f, readoutLineHeightPx * static_cast<float> (lines.size()) + 6.0f)
                   .withPosition (point + juce::Point<float> (readoutOffsetPx, readoutOffsetPx));
    // If the box overflows right, it flips to the point's left, and if it overflows the bottom, it
    // flips above. E.g. a point at x 390 in a 400 px view with a 150 px box: 404 + 150 > 400, so x
    // becomes 390 − 14 − 150 = 226. constrainedWithin then catches a box that still sticks out.
    if (box.getRight() > view.width)
        box.setX (point.x - readoutOffsetPx - box.getWidth());
    if (box.getBottom() > view.height)
        box.setY (point.y - readoutOffsetPx - box.getHeight());
    box = box.constrainedWithin ({ 0.0f, 0.0f, view.width, view.height });

    g.setColour (juce::Colours::black.withAlpha (0.75f));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (overlayWhite);
    g.setFont (font);
    auto text = box.reduced (6.0f, 3.0f);
    for (const auto& line : lines)
        g.drawText (line, text.removeFromTop (readoutLineHeightPx), juce::Justification::centredLeft, false);
}
