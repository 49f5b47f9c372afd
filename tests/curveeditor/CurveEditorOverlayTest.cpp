/*
 * Renders a curve editor, or an overlay painted straight into an image, and checks the drawing by
 * its alpha alone. The helpers count lit pixels, find the brightest pixel or the box where two
 * renders differ, always inside areas clipped to the image, and place the label boxes the grid
 * tests expect next to a line given in dB. The tests pin down the grid at multiples of 12 dB with
 * its labels, the grid following a zoomed window, the Mid and Side watermark, the size of the
 * point discs and the width and alpha of the curve line.
 */
#include "CurveEditorTestSupport.h"

#include "curveeditor/CurveEditorOverlay.h"

using namespace curveeditortest;

namespace
{
// Exact alpha of every grid line pixel, and the ceiling that no label pixel may exceed.
constexpr int gridAlpha = 26;

// A flat curve at -30 dB keeps clear of every spot the grid checks look at.
const CurvePoints flatPoints { { -180.0f, -30.0f }, { 0.0f, -30.0f } };

// Snapshot at scale 1 of the editor's own bounds, so image pixels line up with the component
// coordinates that dbToX and dbToY give.
juce::Image render (CurveEditor& editor)
{
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

// Colour is ignored: the tests tell grid, labels, watermark, curve and points apart by alpha only.
int alphaAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha();
}

// Points are the only opaque things drawn (the edge of the clip may leave a pixel at 253).
bool isOpaque (const juce::Image& image, int x, int y)
{
    return alphaAt (image, x, y) >= 250;
}

template <typename Predicate>
int countPixels (const juce::Image& image, juce::Rectangle<int> area, Predicate predicate)
{
    auto count = 0;
    // Clipping first lets callers pass boxes that stick out of the image, such as the 0 dB label
    // box at the top edge, without reading outside it.
    area = area.getIntersection (image.getBounds());

    for (auto y = area.getY(); y < area.getBottom(); ++y)
        for (auto x = area.getX(); x < area.getRight(); ++x)
            count += predicate (x, y) ? 1 : 0;

    return count;
}

int litPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    // Any alpha above zero counts, so the faint antialiased edges of a label are counted too.
    return countPixels (image, area, [&] (int x, int y) { return alphaAt (image, x, y) > 0; });
}

int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    auto result = 0;
    // countPixels serves only as the clipped loop here: the lambda always returns false and keeps
    // the maximum in result instead.
    countPixels (image, area, [&] (int x, int y) { result = std::max (result, alphaAt (image, x, y)); return false; });
    return result;
}

/** Where two renders differ. */
juce::Rectangle<int> differenceBounds (const juce::Image& a, const juce::Image& b)
{
    // Starts empty; the first differing pixel seeds a 1 x 1 box and later ones grow it by union,
    // so an empty result means the renders match. Both images are read over a's size, so callers
    // pass renders of the same size.
    juce::Rectangle<int> bounds;

    for (auto y = 0; y < a.getHeight(); ++y)
        for (auto x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}

// Rounded to the pixel column or row on which the tests expect a line at this level.
int roundedX (const CurveEditor& editor, float db) { return juce::roundToInt (dbToX (editor, db)); }
int roundedY (const CurveEditor& editor, float db) { return juce::roundToInt (dbToY (editor, db)); }

juce::Rectangle<int> bottomLabelBox (const CurveEditor& editor, float db)
{
    // Begins 5 px right of the vertical line and 14 px above the bottom edge, 40 x 12 px; for a
    // line at x = 200 in an 800-pixel editor that gives (205, 786).
    return { roundedX (editor, db) + 5, editor.getHeight() - 14, 40, 12 };
}

juce::Rectangle<int> leftLabelBox (const CurveEditor& editor, float db)
{
    // Starts at x = 2 and is centred on the horizontal line, 6 px above and below it.
    return { 2, roundedY (editor, db) - 6, 40, 12 };
}
} // namespace

TEST (CurveEditorOverlay, GridLinesAndLabelsOfTheFullWindow)
{
    EditorOnProcessor fixture (CurveMode::Stereo, flatPoints, { 0 });
    const auto& editor = *fixture.editor;
    const auto image = render (*fixture.editor);

    // The grid levels whose lines both lie inside the default window; -84 and 0 dB sit on its
    // edges and are checked after the loop.
    for (const auto db : { -12.0f, -24.0f, -36.0f, -48.0f, -60.0f, -72.0f })
    {
        const auto x = roundedX (editor, db);
        const auto y = roundedY (editor, db);
        SCOPED_TRACE (db);

        // Column 400 and row 400 lie away from the label boxes; the pixel two off each line must
        // be empty, and the horizontal line must begin between x = 48 and x = 50.
        EXPECT_EQ (alphaAt (image, x, 400), gridAlpha) << "vertical line";
        EXPECT_EQ (alphaAt (image, x + 2, 400), 0) << "one pixel wide";
        EXPECT_EQ (alphaAt (image, 400, y), gridAlpha) << "horizontal line";
        EXPECT_EQ (alphaAt (image, 400, y + 2), 0);
        EXPECT_EQ (alphaAt (image, 50, y), gridAlpha) << "starts right of the labels";
        EXPECT_EQ (alphaAt (image, 48, y), 0);

        for (const auto box : { bottomLabelBox (editor, db), leftLabelBox (editor, db) })
        {
            // Each label must draw something, but never brighter than the grid lines.
            EXPECT_GT (litPixels (image, box), 20) << "label at " << box.toString();
            EXPECT_LE (maxAlpha (image, box), gridAlpha);
        }

        EXPECT_EQ (litPixels (image, { x + 1, 780, 4, 20 }), 0) << "the bottom label starts 5 px right of its line";
    }

    // -84 dB: only its vertical line, on the left edge, and no label.
    EXPECT_EQ (alphaAt (image, 0, 400), gridAlpha);
    EXPECT_EQ (litPixels (image, { 1, 780, 50, 20 }), 0);

    // 0 dB: its vertical line and bottom label lie beyond the right edge; its horizontal line
    // runs along the top edge with its label half above it.
    EXPECT_EQ (alphaAt (image, 50, 0), gridAlpha);
    // Row 0 holds the 0 dB line across the width and row 1 none of it; the 6-row strip at x = 2
    // catches the lower half of its label.
    EXPECT_EQ (alphaAt (image, 700, 0), gridAlpha);
    EXPECT_EQ (alphaAt (image, 700, 1), 0);
    EXPECT_GT (litPixels (image, { 2, 0, 40, 6 }), 5);
    // Column 799 would hold a 0 dB vertical line if one were drawn on the edge.
    for (const auto y : { 400, 500, 620, 740 })
        EXPECT_EQ (alphaAt (image, 799, y), 0) << "no vertical line at the right edge";
}

TEST (CurveEditorOverlay, TheGridFollowsAZoomedWindow)
{
    EditorOnProcessor fixture (CurveMode::Stereo, flatPoints, { 0 });
    auto& editor = *fixture.editor;
    // The asserts pin the window the two drags leave, -51 to -39 dB, 12 dB wide, so -48 dB lies
    // 3/12 of 800 = 200 px from the left and 9/12 of 800 = 600 px from the top.
    Gesture (editor, { 400.0f, 100.0f }).dragTo ({ 400.0f, 1100.0f }).release();
    Gesture (editor, { 400.0f, 100.0f }).dragTo ({ 600.0f, 100.0f }).release();
    ASSERT_FLOAT_EQ (editor.getViewMinDb(), -51.0f);
    ASSERT_FLOAT_EQ (editor.getViewMaxDb(), -39.0f);

    const auto image = render (editor);

    // Only -48 dB is inside; the flat curve and the points are above the window.
    EXPECT_EQ (alphaAt (image, 200, 400), gridAlpha);
    EXPECT_EQ (alphaAt (image, 400, 600), gridAlpha);

    const auto bottomLabel = bottomLabelBox (editor, -48.0f);
    const auto leftLabel = leftLabelBox (editor, -48.0f);
    EXPECT_EQ (bottomLabel.getPosition(), juce::Point<int> (205, 786));
    EXPECT_GT (litPixels (image, bottomLabel), 20);
    EXPECT_GT (litPixels (image, leftLabel), 20);

    // Every lit pixel must belong to the -48 dB lines or their labels, with the horizontal line
    // only from x = 50; the curve at -30 dB and its points lie above -39 dB and draw nothing.
    const auto strayPixels = countPixels (image, image.getBounds(), [&] (int x, int y) {
        const auto onGrid = x == 200 || (y == 600 && x >= 50) || bottomLabel.contains (x, y) || leftLabel.contains (x, y);
        return ! onGrid && alphaAt (image, x, y) > 0;
    });
    EXPECT_EQ (strayPixels, 0);
}

TEST (CurveEditorOverlay, AWindowWithoutGridLevelsDrawsNoGrid)
{
    // Narrower than the editor allows, so that no multiple of 12 dB lies inside.
    const CurveViewTransform view { -46.0f, -38.0f, 400.0f, 400.0f };
    const CurvePoints points { { -180.0f, -30.0f }, { 0.0f, -30.0f } };
    const SegmentFlags flags { 0 };

    // The image starts cleared, so any lit pixel could only come from the overlay, painted
    // directly with its own view transform and no editor in between; -46 to -38 dB holds neither
    // -48 nor -36 dB.
    juce::Image image (juce::Image::ARGB, 400, 400, true);
    juce::Graphics g (image);
    CurveEditorOverlay (CurveMode::Stereo, points, flags, view).paint (g);

    EXPECT_EQ (litPixels (image, image.getBounds()), 0);
}

TEST (CurveEditorOverlay, MidAndSideShowAWatermarkOfTheSameHeightAndStereoNone)
{
    const auto renderMode = [] (CurveMode mode) {
        EditorOnProcessor fixture (mode, flatPoints, { 0 });
        return render (*fixture.editor);
    };

    // Each mode is rendered from its own fixture; differenceBounds against Stereo leaves just the
    // box of the watermark.
    const auto stereo = renderMode (CurveMode::Stereo);
    const auto mid = differenceBounds (renderMode (CurveMode::Mid), stereo);
    const auto side = differenceBounds (renderMode (CurveMode::Side), stereo);

    ASSERT_FALSE (mid.isEmpty());
    ASSERT_FALSE (side.isEmpty());
    // 0.88 * 800 + 2 = 706 px is the widest the word may be.
    EXPECT_LT (side.getWidth(), 0.88 * 800 + 2) << "the longer word fits the width";
    EXPECT_NEAR (mid.getCentreX(), 400, 10);
    EXPECT_NEAR (side.getCentreX(), 400, 10);

    // The round S overshoots the capitals' height: compare "MID" with the flat "DE" of "SIDE".
    const auto sideImage = renderMode (CurveMode::Side);
    // Clipping both renders to the right half of the SIDE box measures only the height the DE
    // glyphs differ over.
    const auto de = side.withLeft (side.getCentreX());
    const auto deHeight = differenceBounds (sideImage.getClippedImage (de), stereo.getClippedImage (de)).getHeight();
    EXPECT_GT (mid.getHeight(), 150);
    EXPECT_NEAR (mid.getHeight(), deHeight, 1);

    // Where only the watermark is drawn it is white at alpha 4, and Stereo has nothing there.
    const auto midImage = renderMode (CurveMode::Mid);
    // Pixels where Stereo draws nothing can only be watermark, so counting them avoids grid lines
    // and labels; the second count proves none of them passes alpha 4.
    const auto watermarkOnly = countPixels (midImage, mid, [&] (int x, int y) {
        return alphaAt (stereo, x, y) == 0 && alphaAt (midImage, x, y) > 0;
    });
    EXPECT_GT (watermarkOnly, 1000);
    EXPECT_EQ (countPixels (midImage, mid, [&] (int x, int y) {
                  return alphaAt (stereo, x, y) == 0 && alphaAt (midImage, x, y) > 4;
              }),
              0);
}

TEST (CurveEditorOverlay, PointsAreDiscsOf12PixelsAndTheLastOneOf40)
{
    // A stored curve whose points all lie inside the window, the last one too.
    EditorOnProcessor fixture (CurveMode::Stereo, { { -70.0f, -75.0f }, { -40.0f, -40.0f }, { -20.0f, -30.0f } }, { 0, 0 });
    const auto& editor = *fixture.editor;
    const auto image = render (*fixture.editor);

    const auto opaqueWidth = [&] (juce::Point<float> centre) {
        const auto row = juce::roundToInt (centre.y);
        // Counts opaque pixels along the row through the centre, within 30 px of it, so farther
        // points stay out; edge antialiasing leaves about 11 opaque pixels across a 12 px disc and
        // about 39 across a 40 px one.
        return countPixels (image, { 0, row, 800, 1 }, [&] (int x, int y) {
            return std::abs (static_cast<float> (x) - centre.x) < 30.0f && isOpaque (image, x, y);
        });
    };

    EXPECT_NEAR (opaqueWidth (pixelOf (editor, -70.0f, -75.0f)), 11, 1);
    EXPECT_NEAR (opaqueWidth (pixelOf (editor, -40.0f, -40.0f)), 11, 1);
    EXPECT_NEAR (opaqueWidth (pixelOf (editor, -20.0f, -30.0f)), 39, 1);
}

TEST (CurveEditorOverlay, TheDefaultCurvesLastPointShowsAQuarterOfItsDiscInTheCorner)
{
    EditorOnProcessor fixture;
    const auto image = render (*fixture.editor);

    // With the last point's disc centred on the top-right corner only a quarter stays inside, so
    // row 1 and column 799 each hold about half its 40 px diameter, 19 opaque pixels after
    // antialiasing.
    const auto opaqueInRow = countPixels (image, { 760, 1, 40, 1 }, [&] (int x, int y) { return isOpaque (image, x, y); });
    const auto opaqueInColumn = countPixels (image, { 799, 0, 1, 40 }, [&] (int x, int y) { return isOpaque (image, x, y); });
    EXPECT_NEAR (opaqueInRow, 19, 1);
    EXPECT_NEAR (opaqueInColumn, 19, 1);
}

TEST (CurveEditorOverlay, TheCurveIsATwoPixelLineAtAlpha102)
{
    EditorOnProcessor fixture (CurveMode::Stereo, flatPoints, { 0 });
    const auto& editor = *fixture.editor;
    const auto image = render (*fixture.editor);
    const auto curveRow = dbToY (editor, -30.0f);

    // A 1 x 9 column at x = 300 around the curve's rounded row: a 2 px line whose centre falls on
    // a fractional row touches 3 rows, one of them at the full 102.
    const juce::Rectangle<int> across { 300, juce::roundToInt (curveRow) - 4, 1, 9 };
    EXPECT_EQ (maxAlpha (image, across), 102);
    EXPECT_EQ (litPixels (image, across), 3) << "2 px wide, on a fractional row";
}
