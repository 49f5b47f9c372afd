/*
 * Drives a CurveEditor from tests by calling its mouse handlers directly with synthesised events,
 * and converts between dB and the editor's pixels from its view range and size. A Gesture presses
 * when it is constructed, sends any drags, and releases at the last drag position; click is a
 * press and release at one point. shapeOf, published and actingShape let a test compare what the
 * editor holds, what the processor publishes, and what acts on the sound. EditorOnProcessor sets a
 * processor's curve first and only then builds an 800 by 800 editor on its state.
 */
#pragma once

#include "curveeditor/CurveEditor.h"
#include "processor/PluginProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cstring>

/** Lets failed comparisons of curves show their points and flags. */
inline void PrintTo (const CurveShape& shape, std::ostream* out)
{
    // Points print as (x, y) pairs and then the segment flags. Each flag is cast to int so it
    // prints as a number whatever its element type.
    for (const auto& [x, y] : shape.points)
        *out << "(" << x << ", " << y << ") ";

    *out << "flags";

    for (const auto flag : shape.flags)
        *out << " " << static_cast<int> (flag);
}

/** Synthesised mouse input for a curve editor, and the editor's dB-to-pixel mapping seen from outside. */
namespace curveeditortest
{
inline const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
inline const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
// Carries both the left button and shift, for gestures that need shift held.
inline const auto shiftLeftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

// The editor is both the event and originating component, and the event and press share one
// timestamp. The event counts as dragged only when position differs from downPosition, so a
// release at the press point reports no drag.
inline juce::MouseEvent mouseEvent (CurveEditor& editor, juce::Point<float> position, juce::ModifierKeys mods,
                                    juce::Point<float> downPosition, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &editor,
             &editor,
             now,
             downPosition,
             now,
             clicks,
             position != downPosition };
}

/** One press: down, any number of drags, up; each step goes straight to the editor's handlers. */
class Gesture
{
public:
    // Constructing a Gesture is the press: mouseDown is sent at once with the given modifiers.
    Gesture (CurveEditor& editorToDrive, juce::Point<float> at, juce::ModifierKeys modifiers = leftButton)
        : editor (editorToDrive), down (at), mods (modifiers)
    {
        editor.mouseDown (mouseEvent (editor, down, mods, down));
    }

    // A drag may carry different modifiers from the press, for example to add shift partway
    // through. The release still uses the press modifiers.
    Gesture& dragTo (juce::Point<float> at, juce::ModifierKeys modifiers)
    {
        // Remembered so that release() lifts the button where the pointer last was.
        last = at;
        editor.mouseDrag (mouseEvent (editor, at, modifiers, down));
        return *this;
    }

    Gesture& dragTo (juce::Point<float> at) { return dragTo (at, mods); }

    // Nothing releases automatically: a Gesture dropped without release() sends no mouseUp.
    // Buttons are stripped from the modifiers because none is held on mouse-up.
    void release()
    {
        // With no drag, the release lands on the press point.
        editor.mouseUp (mouseEvent (editor, last.value_or (down), mods.withoutMouseButtons(), down));
    }

private:
    CurveEditor& editor;
    const juce::Point<float> down;
    const juce::ModifierKeys mods;
    std::optional<juce::Point<float>> last;
};

inline void click (CurveEditor& editor, juce::Point<float> at, juce::ModifierKeys mods = leftButton)
{
    // A temporary Gesture presses and releases at the same point, so the editor sees a click with
    // no drag.
    Gesture (editor, at, mods).release();
}

// Both axes share the view range. With a view of -60 to 0 dB and a width of 800, -30 dB maps to
// 0.5 * 800 = 400.
inline float dbToX (const CurveEditor& editor, float db)
{
    return (db - editor.getViewMinDb()) / (editor.getViewMaxDb() - editor.getViewMinDb()) * static_cast<float> (editor.getWidth());
}

inline float dbToY (const CurveEditor& editor, float db)
{
    // The y axis is flipped so the view maximum sits at the top. With -60 to 0 dB and a height of
    // 800, -15 dB maps to (1 - 0.75) * 800 = 200.
    return (1.0f - (db - editor.getViewMinDb()) / (editor.getViewMaxDb() - editor.getViewMinDb())) * static_cast<float> (editor.getHeight());
}

inline juce::Point<float> pixelOf (const CurveEditor& editor, float xDb, float yDb)
{
    return { dbToX (editor, xDb), dbToY (editor, yDb) };
}

// Inverse of dbToX, giving the input level at a pixel column.
inline float xDbAt (const CurveEditor& editor, float px)
{
    return editor.getViewMinDb() + (editor.getViewMaxDb() - editor.getViewMinDb()) * px / static_cast<float> (editor.getWidth());
}

// Inverse of dbToY, giving the output level at a pixel row.
inline float yDbAt (const CurveEditor& editor, float py)
{
    return editor.getViewMinDb() + (editor.getViewMaxDb() - editor.getViewMinDb()) * (1.0f - py / static_cast<float> (editor.getHeight()));
}

// Builds a new MonotoneSpline from the points and flags on each call. The expected value therefore
// does not come from any spline the editor holds.
inline float curveAt (const CurvePoints& points, const SegmentFlags& flags, float x)
{
    MonotoneSpline spline;
    spline.setControlPoints (points, flags);
    return spline.evaluate (x);
}

/** A pointer position the given number of pixels below the editor's curve at an input level. */
inline juce::Point<float> belowCurve (const CurveEditor& editor, float xDb, float pixelsBelow = 0.0f)
{
    // The y offset is added in pixels, so a positive pixelsBelow moves the point down the screen.
    const auto y = curveAt (editor.getPoints(), editor.getSegmentFlags(), xDb);
    return pixelOf (editor, xDb, y) + juce::Point<float> (0.0f, pixelsBelow);
}

inline CurveShape shapeOf (const CurveEditor& editor) { return { editor.getPoints(), editor.getSegmentFlags() }; }

/** What a curve of a mode does to the sound: a Mid or Side curve of two points nothing. */
inline CurveShape actingShape (CurveMode mode, const CurveShape& shape)
{
    // Stereo curves, and Mid or Side curves with at least minSecondStagePoints points, act as they
    // are. Any shorter Mid or Side curve is replaced by the unity line from -180 to 0 dB with its
    // one segment flagged 1.
    if (mode == CurveMode::Stereo || shape.points.size() >= MonotoneSpline::minSecondStagePoints)
        return shape;
    return { { { -180.0f, -180.0f }, { 0.0f, 0.0f } }, { 1 } };
}

inline CurveShape published (const TalvoraAudioProcessor& processor, CurveMode mode)
{
    // Reads the processor's snapshot for the mode at call time and copies its points and segLinear
    // flags into a CurveShape.
    const auto snapshot = processor.getCurveSnapshot (mode);
    return { snapshot->points, snapshot->segLinear };
}

/** What the curve editor draws over the OpenGL layer: grid, curve and points. */
inline juce::Image overlayOf (CurveEditor& editor)
{
    return editor.createComponentSnapshot (editor.getLocalBounds(), false);
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // Rows are compared byte for byte over a's width times the pixel stride. The bounds check at
    // the end then rejects images of different sizes.
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), static_cast<size_t> (a.getWidth() * da.pixelStride)) != 0)
            return false;

    return a.getBounds() == b.getBounds();
}

/** A processor whose curve for a mode is set before the editor reads it, and an 800 x 800 editor on it. */
struct EditorOnProcessor
{
    explicit EditorOnProcessor (CurveMode mode = CurveMode::Stereo, const CurvePoints& points = {}, const SegmentFlags& flags = {})
    {
        // With no points given, the processor keeps its own curve for the mode.
        if (! points.empty())
            processor.updateCurve (mode, points, flags);

        // The editor is created only after updateCurve, so it reads the state that already holds
        // the curve.
        editor = std::make_unique<CurveEditor> (processor.getState(), mode);
        editor->setSize (800, 800);
    }

    // The reference points into the snapshot member and stays valid until the next call replaces
    // it.
    const MonotoneSpline& published (CurveMode mode = CurveMode::Stereo) const
    {
        snapshot = processor.getCurveSnapshot (mode);
        return *snapshot;
    }

    TalvoraAudioProcessor processor;
    std::unique_ptr<CurveEditor> editor;
    // Mutable so that the const published() can hold the fetched snapshot alive for the reference
    // it returns.
    mutable PublishedCurves::Snapshot snapshot;
};
} // namespace curveeditortest
