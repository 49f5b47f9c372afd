#include "CurveEditor.h"

#include "../processor/PluginProcessor.h"
#include "CurveEditorOverlay.h"

#include <algorithm>
#include <cmath>

namespace
{
// A press nearer than this to the left or right edge grabs the curve without adding a point.
constexpr float insertEdgeMarginPx = 10.0f;

// Middle points keep this distance from the pinned end points' x.
constexpr float middlePointMarginDb = 0.01f;

// Shift-drag snap to the unity diagonal, with hysteresis so that it does not flicker.
constexpr float snapCatchPx = 30.0f;
constexpr float snapReleasePx = 36.0f;

// View drag: movements inside the dead zone are taken for a click; each pixel downwards
// narrows the window by this exponential factor.
constexpr float viewDragDeadZonePx = 6.0f;
constexpr float viewZoomPerPixel = 0.0055f;
} // namespace

CurveEditor::CurveEditor (TalvoraAudioProcessor& processorToEdit, CurveMode curveMode)
    : processor (processorToEdit), mode (curveMode)
{
    setOpaque (false);
    showCurve (processor.getCurveSnapshot (mode));
    setWantsKeyboardFocus (true);
    setViewWindow (ViewWindow::floorDb, ViewWindow::ceilingDb);
}

CurveEditor::~CurveEditor()
{
    stopTimer();

    // A move made just before the window closes still reaches the processor.
    if (publishPending)
        publishCurve();
}

//==============================================================================
void CurveEditor::mouseDown (const juce::MouseEvent& e)
{
    // A press always edits the processor's current curve.
    followProcessor();

    const auto pointer = e.position;
    const auto distance = distanceToCurve (pointer.x, pointer.y);
    const auto hit = hitTestPoint (pointer);

    viewDragActive = false;
    dragIndex = -1;
    dragMoved = false;
    pressInsertedPoint = false;

    if (e.mods.isPopupMenu())
    {
        if (distance <= grabRadiusPx)
            toggleSegmentAt (pointer.x);
        else if (onBackgroundRightClick != nullptr)
            onBackgroundRightClick();

        return;
    }

    if (distance > grabRadiusPx && hit < 0)
        startViewDrag (pointer);
    else
        startPointPress (pointer, hit);
}

void CurveEditor::mouseDrag (const juce::MouseEvent& e)
{
    followProcessor();

    if (viewDragActive)
        dragView (e.position);
    else if (dragIndex >= 0)
        dragPoint (e);
}

void CurveEditor::mouseUp (const juce::MouseEvent&)
{
    followProcessor();

    if (viewDragActive)
    {
        viewDragActive = false;
        return;
    }

    if (! dragMoved && dragIndex >= 0 && (pressInsertedPoint || isMiddleIndex (dragIndex)))
    {
        // A click deletes the point under it; a click on the curve therefore leaves it as it was.
        if (pressInsertedPoint)
        {
            points = pointsBeforeInsert;
            segLinear = segLinearBeforeInsert;
        }
        else
        {
            removePoint (dragIndex);
        }

        publishPending = false;
        publishCurve();
    }

    finishEdit();
    dragIndex = -1;
    pressInsertedPoint = false;
    repaint();
}

void CurveEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (hitTestPoint (e.position) >= 0 || distanceToCurve (e.position.x, e.position.y) <= grabRadiusPx)
        return;

    setViewWindow (ViewWindow::floorDb, ViewWindow::ceilingDb);
    repaint();
}

bool CurveEditor::keyPressed (const juce::KeyPress& key)
{
    const auto isDelete = key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey);

    if (isDelete)
        followProcessor();

    if (! isDelete || ! isMiddleIndex (dragIndex))
        return false;

    removePoint (dragIndex);
    dragIndex = -1;
    pressInsertedPoint = false;
    publishCurve();
    repaint();
    return true;
}

void CurveEditor::timerCallback()
{
    if (followProcessor())
        return;

    if (publishPending)
    {
        publishPending = false;
        publishCurve();
    }

    // Between presses the window's poll watches for curves published elsewhere.
    if (dragIndex < 0 && ! publishPending)
        stopTimer();
}

bool CurveEditor::followProcessor()
{
    auto published = processor.getCurveSnapshot (mode);

    if (published == shownSnapshot)
        return false;

    abandonPress();
    showCurve (std::move (published));
    repaint();
    return true;
}

void CurveEditor::paintOverChildren (juce::Graphics& g)
{
    CurveEditorOverlay { mode, points, segLinear, transform() }.paint (g);
}

//==============================================================================
float CurveEditor::distanceToCurve (float mx, float my) const
{
    MonotoneSpline spline;
    spline.setControlPoints (points, segLinear);

    const auto t = transform();
    const auto xDb = t.width > 0.0f ? mx * t.rangeDb() / t.width + t.minDb : t.minDb;
    return std::abs (t.dbToY (spline.evaluate (xDb)) - my);
}

CurveViewTransform CurveEditor::transform() const noexcept
{
    return { viewMinDb, viewMaxDb, static_cast<float> (getWidth()), static_cast<float> (getHeight()) };
}

int CurveEditor::hitTestPoint (juce::Point<float> pointer) const
{
    const auto t = transform();

    for (size_t i = 0; i < points.size(); ++i)
        if (t.toPixels (points[i]).getDistanceFrom (pointer) < grabRadiusPx)
            return static_cast<int> (i);

    return -1;
}

bool CurveEditor::isMiddleIndex (int index) const noexcept
{
    return index > 0 && index < static_cast<int> (points.size()) - 1;
}

//==============================================================================
void CurveEditor::startPointPress (juce::Point<float> pointer, int hitIndex)
{
    pressStartShape = shape();
    dragIndex = hitIndex;
    snappedToDiagonal = false;
    schedulePublish();

    const auto width = static_cast<float> (getWidth());

    if (hitIndex < 0 && pointer.x > insertEdgeMarginPx && pointer.x < width - insertEdgeMarginPx)
        insertPointAt (pointer);

    repaint();
}

void CurveEditor::insertPointAt (juce::Point<float> pointer)
{
    const auto t = transform();
    const std::pair newPoint { t.xToDb (pointer.x), t.yToDb (pointer.y) };

    const auto at = std::lower_bound (points.begin(), points.end(), newPoint.first,
                                      [] (const auto& p, float x) { return p.first < x; });
    const auto k = static_cast<size_t> (std::distance (points.begin(), at));

    // Two points at the same x would leave a segment without width: grab the existing one.
    if (at != points.end() && at->first == newPoint.first)
    {
        dragIndex = static_cast<int> (k);
        return;
    }

    ensureSegSize();
    pointsBeforeInsert = points;
    segLinearBeforeInsert = segLinear;
    pressInsertedPoint = true;

    points.insert (at, newPoint);

    if (k >= 1 && k <= segLinear.size())
    {
        const auto splitFlag = segLinear[k - 1];
        segLinear.insert (segLinear.begin() + static_cast<std::ptrdiff_t> (k), splitFlag);
    }
    else if (k == 0)
    {
        // A new first point adds the segment at the front, leading into the old first point.
        segLinear.insert (segLinear.begin(), 0);
    }

    ensureSegSize();
    dragIndex = static_cast<int> (k);
    publishCurve();
}

void CurveEditor::toggleSegmentAt (float mx)
{
    if (points.size() < 2)
        return;

    const auto xDb = transform().xToDb (mx);
    const auto lastSegment = points.size() - 2;
    size_t segment = 0;

    if (xDb >= points.back().first)
        segment = lastSegment;
    else if (xDb > points.front().first)
        while (segment < lastSegment && points[segment + 1].first <= xDb)
            ++segment;

    ensureSegSize();
    pressStartShape = shape();
    segLinear[segment] = segLinear[segment] != 0 ? 0 : 1;
    publishCurve();
    finishEdit();
    repaint();
}

//==============================================================================
void CurveEditor::startViewDrag (juce::Point<float> pointer)
{
    viewDragActive = true;
    viewDragMoved = false;
    viewDragStart = pointer;
    viewDragStartMinDb = viewMinDb;
    viewDragStartMaxDb = viewMaxDb;

    const auto range = viewMaxDb - viewMinDb;
    const auto width = std::max (static_cast<float> (getWidth()), 1.0f);
    viewDragAnchorDb = viewMinDb + range * juce::jlimit (0.0f, 1.0f, pointer.x / width);
    viewDragAnchorFraction = juce::jlimit (0.0f, 1.0f, (viewDragAnchorDb - viewMinDb) / std::max (range, 0.001f));
}

void CurveEditor::dragView (juce::Point<float> pointer)
{
    const auto delta = pointer - viewDragStart;

    if (! viewDragMoved && std::abs (delta.x) < viewDragDeadZonePx && std::abs (delta.y) < viewDragDeadZonePx)
        return;

    viewDragMoved = true;

    constexpr auto floorDb = ViewWindow::floorDb;
    constexpr auto ceilingDb = ViewWindow::ceilingDb;
    const auto width = std::max (static_cast<float> (getWidth()), 1.0f);

    // Dragging down zooms in around the pressed level; sideways pans the content with the pointer.
    const auto span = juce::jlimit (minimumViewSpanDb, ceilingDb - floorDb,
                                    (viewDragStartMaxDb - viewDragStartMinDb) / std::exp (viewZoomPerPixel * delta.y));
    auto lo = viewDragAnchorDb - viewDragAnchorFraction * span - (delta.x / width) * span;
    auto hi = lo + span;

    if (lo < floorDb)
    {
        hi += floorDb - lo;
        lo = floorDb;
    }

    if (hi > ceilingDb)
    {
        lo -= hi - ceilingDb;
        hi = ceilingDb;
    }

    lo = juce::jlimit (floorDb, ceilingDb - minimumViewSpanDb, lo);
    hi = juce::jlimit (lo + minimumViewSpanDb, ceilingDb, hi);

    setViewWindow (lo, hi);
    repaint();
}

void CurveEditor::dragPoint (const juce::MouseEvent& e)
{
    dragMoved = true;

    const auto t = transform();
    const auto index = static_cast<size_t> (dragIndex);
    auto x = t.xToDb (e.position.x);
    auto y = juce::jlimit (modelMinDb, modelMaxDb, t.yToDb (e.position.y));

    if (isMiddleIndex (dragIndex))
    {
        x = juce::jlimit (modelMinDb + middlePointMarginDb, modelMaxDb - middlePointMarginDb, x);
        y = snapToDiagonal (x, y, e.mods.isShiftDown());
    }
    else
    {
        x = index == 0 ? modelMinDb : modelMaxDb;
        snappedToDiagonal = false;
    }

    points[index] = { x, y };

    if (isMiddleIndex (dragIndex) && (x <= points[index - 1].first || x >= points[index + 1].first))
    {
        // Dragged across a neighbour: the point goes, and the rest of this press does nothing.
        removePoint (dragIndex);
        dragIndex = -1;
    }
    else
    {
        sortMiddlePoints();
        ensureSegSize();
    }

    schedulePublish();
    repaint();
}

float CurveEditor::snapToDiagonal (float x, float y, bool shiftHeld)
{
    if (! shiftHeld)
    {
        snappedToDiagonal = false;
        return y;
    }

    const auto t = transform();
    const auto distancePx = std::abs (t.dbToY (y) - t.dbToY (x));
    snappedToDiagonal = distancePx <= (snappedToDiagonal ? snapReleasePx : snapCatchPx);

    return snappedToDiagonal ? juce::jlimit (modelMinDb, modelMaxDb, x) : y;
}

//==============================================================================
void CurveEditor::showCurve (PublishedCurves::Snapshot published)
{
    points = published->points;
    segLinear = published->segLinear;

    if (points.size() < 2)
    {
        points = { { modelMinDb, modelMinDb }, { modelMaxDb, modelMaxDb } };
        segLinear = { 0 };
    }

    ensureSegSize();
    shownSnapshot = std::move (published);
    displayed.setCurve (points, segLinear, modelMinDb);
}

// The rest of the press does nothing: its moves were made on a curve that is gone.
void CurveEditor::abandonPress()
{
    dragIndex = -1;
    dragMoved = false;
    pressInsertedPoint = false;
    publishPending = false;
    pressStartShape.reset();
}

void CurveEditor::finishEdit()
{
    if (pressStartShape.has_value() && *pressStartShape != shape() && onEdit != nullptr)
        onEdit (mode, *pressStartShape, shape());

    pressStartShape.reset();
}

void CurveEditor::removePoint (int index)
{
    if (! isMiddleIndex (index))
        return;

    const auto i = static_cast<std::ptrdiff_t> (index);

    // The segments on both sides merge into one spline segment.
    ensureSegSize();
    segLinear.erase (segLinear.begin() + i);
    segLinear[static_cast<size_t> (index - 1)] = 0;
    points.erase (points.begin() + i);
}

void CurveEditor::ensureSegSize()
{
    segLinear.resize (std::max<size_t> (points.size(), 1) - 1, 0);
}

void CurveEditor::sortMiddlePoints()
{
    if (points.size() > 3)
        std::sort (points.begin() + 1, points.end() - 1, [] (const auto& a, const auto& b) { return a.first < b.first; });
}

void CurveEditor::publishCurve()
{
    ensureSegSize();

    // A curve published elsewhere since the last hand-over wins over this edit.
    auto published = processor.replaceCurve (mode, shownSnapshot, points, segLinear);

    if (published == nullptr)
    {
        followProcessor();
        return;
    }

    shownSnapshot = std::move (published);
    displayed.setCurve (points, segLinear, modelMinDb);
}

void CurveEditor::schedulePublish()
{
    publishPending = true;

    if (getTimerInterval() != 1000 / publishRateHz)
        startTimerHz (publishRateHz);
}

void CurveEditor::setViewWindow (float minDb, float maxDb)
{
    viewMinDb = minDb;
    viewMaxDb = maxDb;
    displayed.view.set (minDb, maxDb);
}
