/*
 * Edits one of the processor's transfer curves (Stereo, Mid or Side) in a local copy of its points
 * and segment flags, and hands each change to the shared PluginState. A press either pans and
 * zooms the view window or grabs, inserts or deletes a point. Drag moves set publishPending, and
 * the timer publishes them at publishRateHz. Releases, keys and typed entries publish at once.
 * Each handler first calls followPublished(), so work always starts from the latest published
 * snapshot; a press is abandoned if another curve took its place. Whole edits are reported through
 * onEdit as shapes before and after. Typed entry for a point or a compressor knee uses a child
 * NumberEntryPanel, which is deleted asynchronously after it closes.
 */
#include "CurveEditor.h"

#include "../presets/CurveDesign.h"
#include "../state/PluginState.h"
#include "../state/TypedValue.h"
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
// The span is divided by exp(0.0055 * dy): 100 px down narrows it by about 1.73 times, and 100 px
// up widens it by the same factor.
constexpr float viewZoomPerPixel = 0.0055f;

// Typed knees: the widest knee, and the ratio text that means a ceiling.
constexpr float maximumKneeDb = 48.0f;

// Rounds to the nearest multiple of gridStepDb, with halves rounded away from zero as std::round
// does.
float onGrid (float db)
{
    return std::round (db / CurveEditor::gridStepDb) * CurveEditor::gridStepDb;
}

std::optional<float> typedLevel (const juce::String& text)
{
    // Empty when TypedValue cannot read the text as decibels; the double result is narrowed to
    // float.
    const auto value = TypedValue::read (text, TypedValue::Unit::decibels);
    return value.has_value() ? std::optional<float> (static_cast<float> (*value)) : std::nullopt;
}

/** "4", "4:1", "4 : 1"; "inf", "∞" or "inf:1" for a ceiling, which CurveDesign writes as ratio 0. */
std::optional<float> typedRatio (juce::String text)
{
    // Trimming and lowercasing lets " INF " and "Inf:1" match the same tests as "inf".
    text = text.trim().toLowerCase();
    if (text.endsWith (":1"))
        text = text.dropLastCharacters (2).trim();
    if (text == "inf" || text == juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e")))
        return 0.0f;

    const auto value = TypedValue::read (text, TypedValue::Unit::none);
    // Out-of-range ratios are rejected rather than clamped: "0.5" and "150" give no value, while
    // "1" and "100" are accepted.
    if (! value.has_value() || *value < 1.0 || *value > 100.0)
        return std::nullopt;
    return static_cast<float> (*value);
}

juce::String levelText (float db)
{
    // One decimal place, so -20 is shown as "-20.0 dB".
    return juce::String (db, 1) + " dB";
}
} // namespace

CurveEditor::CurveEditor (PluginState& stateToEdit, CurveMode curveMode)
    : state (stateToEdit), mode (curveMode)
{
    setOpaque (false);
    // The published curve is loaded before the first paint, so points and the gain band are never
    // empty.
    showCurve (state.getCurveSnapshot (mode));
    setWantsKeyboardFocus (true);
    setViewWindow (ViewWindow::floorDb, ViewWindow::ceilingDb);
}

CurveEditor::~CurveEditor()
{
    // The timer is stopped first so that its callback cannot publish while the editor is being
    // destroyed.
    stopTimer();

    // A move made just before the window closes is still published.
    if (publishPending)
        publishCurve();
}

//==============================================================================
void CurveEditor::mouseDown (const juce::MouseEvent& e)
{
    // A press always edits the current published curve.
    followPublished();
    closeEntryPanel();

    // Only the second click of a double-click keeps the remembered deletion, which
    // mouseDoubleClick() may undo.
    if (e.getNumberOfClicks() < 2)
        lastClickDeletion.reset();

    const auto pointer = e.position;
    // The distance is vertical, in pixels, between the pointer and the curve's value at the
    // pointer's x.
    const auto distance = distanceToCurve (pointer.x, pointer.y);
    const auto hit = hitTestPoint (pointer);

    // Per-press state is cleared before deciding what this press is.
    viewDragActive = false;
    dragIndex = -1;
    dragMoved = false;
    pressInsertedPoint = false;

    if (e.mods.isPopupMenu())
    {
        // A right click near the curve switches the segment under it between straight and cubic.
        if (distance <= grabRadiusPx)
            toggleSegmentAt (pointer.x);
        else if (onBackgroundRightClick != nullptr)
            onBackgroundRightClick();

        return;
    }

    // Away from both the curve and the points, a press deselects and starts a pan and zoom of the
    // view.
    if (distance > grabRadiusPx && hit < 0)
    {
        selectedIndex = -1;
        startViewDrag (pointer);
    }
    else
    {
        startPointPress (pointer, hit);
    }
}

void CurveEditor::mouseDrag (const juce::MouseEvent& e)
{
    followPublished();

    if (viewDragActive)
        dragView (e.position);
    else if (dragIndex >= 0)
        dragPoint (e);
}

void CurveEditor::mouseUp (const juce::MouseEvent&)
{
    followPublished();

    // A view drag changes only the window, so nothing is published at its end.
    if (viewDragActive)
    {
        viewDragActive = false;
        return;
    }

    // A release without any drag counts as a click. Only an inserted point or a middle point can
    // be removed; a click on an end point just selects it.
    if (! dragMoved && dragIndex >= 0 && (pressInsertedPoint || isMiddleIndex (dragIndex)))
    {
        // A click deletes the point under it; a click on the curve therefore leaves it as it was.
        if (pressInsertedPoint)
        {
            // The inserted point was already published by insertPointAt(), so publishing the
            // restored copy takes it back out.
            points = pointsBeforeInsert;
            segLinear = segLinearBeforeInsert;
        }
        else
        {
            // The shape from before the press is kept so that a double-click can bring the deleted
            // point back.
            if (pressStartShape.has_value())
                lastClickDeletion = ClickDeletion { *pressStartShape, dragIndex };
            removePoint (dragIndex);
        }

        selectedIndex = -1;

        // The throttled publish is dropped because the curve is published right now.
        publishPending = false;
        publishCurve();
    }

    else if (dragIndex >= 0)
    {
        selectedIndex = dragIndex;
    }

    // Reports the whole press as one edit. After an insert that was taken back, the shape matches
    // the press start and nothing is reported.
    finishEdit();
    dragIndex = -1;
    pressInsertedPoint = false;
    repaint();
}

void CurveEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The double-click's first click deleted the middle point under it: give the point back to type into.
    if (const auto deletion = std::exchange (lastClickDeletion, std::nullopt);
        deletion.has_value() && points.size() + 1 == deletion->before.points.size()
        && transform().toPixels (deletion->before.points[static_cast<size_t> (deletion->index)]).getDistanceFrom (e.position) < grabRadiusPx)
    {
        // The restore requires exactly one point fewer than before and a pointer still within
        // grabRadiusPx of where the deleted point was.
        const auto before = shape();
        points = deletion->before.points;
        segLinear = deletion->before.flags;
        commitEdit (before);
        openPointEntry (deletion->index);
        return;
    }

    if (const auto hit = hitTestPoint (e.position); hit >= 0)
    {
        openPointEntry (hit);
        return;
    }

    // A double-click on the curve between points does nothing; a double-click on the background
    // resets the view to the full window.
    if (distanceToCurve (e.position.x, e.position.y) <= grabRadiusPx)
        return;

    setViewWindow (ViewWindow::floorDb, ViewWindow::ceilingDb);
    repaint();
}

void CurveEditor::mouseMove (const juce::MouseEvent& e)
{
    // Repaints only when the hovered point changes, not on every move.
    if (const auto hit = hitTestPoint (e.position); hit != hoverIndex)
    {
        hoverIndex = hit;
        repaint();
    }
}

void CurveEditor::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex >= 0)
    {
        hoverIndex = -1;
        repaint();
    }
}

bool CurveEditor::keyPressed (const juce::KeyPress& key)
{
    followPublished();

    const auto isDelete = key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey);
    // A point being dragged takes priority over the selection.
    const auto target = dragIndex >= 0 ? dragIndex : selectedIndex;

    if (isDelete && isMiddleIndex (target))
    {
        const auto before = shape();
        removePoint (target);
        // Press state is cleared so that a later mouseUp does not act on an index that no longer
        // exists. pressStartShape is reset so that finishEdit() does not report the edit a second
        // time.
        dragIndex = selectedIndex = -1;
        pressInsertedPoint = false;
        pressStartShape.reset();
        commitEdit (before);
        return true;
    }

    // Return opens typed entry for the point that carries the readout: dragged first, then
    // hovered, then selected.
    if (key.isKeyCode (juce::KeyPress::returnKey) && labelledIndex() >= 0)
    {
        openPointEntry (labelledIndex());
        return true;
    }

    // Only a plain K press counts; held mouse buttons are ignored, but any modifier key makes it
    // fall through.
    if (key.getModifiers().withoutMouseButtons() == juce::ModifierKeys() && juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (key.getKeyCode())) == 'k')
    {
        openKneeEntry();
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::escapeKey) && selectedIndex >= 0)
    {
        selectedIndex = -1;
        repaint();
        return true;
    }

    return handleSelectionKey (key);
}

void CurveEditor::timerCallback()
{
    // When another curve appeared, followPublished() has shown it and abandonPress() has already
    // cleared publishPending.
    if (followPublished())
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

bool CurveEditor::followPublished()
{
    auto published = state.getCurveSnapshot (mode);

    // The same snapshot as the one shown means nothing was published elsewhere.
    if (published == shownSnapshot)
        return false;

    // The press indices belong to the old points, so the press is dropped before the new curve
    // replaces them.
    abandonPress();
    showCurve (std::move (published));
    repaint();
    return true;
}

void CurveEditor::paintOverChildren (juce::Graphics& g)
{
    // The readout would cover the open fields, which show the same levels.
    const auto labelled = getEntryPanel() == nullptr ? labelledIndex() : -1;
    CurveEditorOverlay { mode, points, segLinear, transform(), { selectedIndex, labelled } }.paint (g);
}

//==============================================================================
float CurveEditor::distanceToCurve (float mx, float my) const
{
    // A fresh spline is built from the local points, so hit testing follows unpublished drag
    // moves. This costs an allocation on each call.
    MonotoneSpline spline;
    spline.setControlPoints (points, segLinear);

    const auto t = transform();
    // With zero width, every pointer maps to minDb.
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

    // The first point within the radius wins, so when points overlap the one with the lower index
    // is grabbed.
    for (size_t i = 0; i < points.size(); ++i)
        if (t.toPixels (points[i]).getDistanceFrom (pointer) < grabRadiusPx)
            return static_cast<int> (i);

    return -1;
}

// A Mid or Side curve of two points takes no part in the sound: it gets no band, as it changes nothing.
void CurveEditor::showGainBand()
{
    if (mode == CurveMode::Stereo || points.size() >= MonotoneSpline::minSecondStagePoints)
        displayed.setCurve (points, segLinear, modelMinDb);
    else
        displayed.setCurve ({ { modelMinDb, modelMinDb }, { modelMaxDb, modelMaxDb } }, { 1 }, modelMinDb);
}

bool CurveEditor::isMiddleIndex (int index) const noexcept
{
    // Index 0 and the last index are the pinned end points. With four points, only indices 1 and 2
    // are middle points.
    return index > 0 && index < static_cast<int> (points.size()) - 1;
}

//==============================================================================
void CurveEditor::startPointPress (juce::Point<float> pointer, int hitIndex)
{
    // The shape from the press start is what finishEdit() compares against and what a click
    // deletion remembers.
    pressStartShape = shape();
    dragIndex = hitIndex;
    snappedToDiagonal = false;
    // Starting the timer here keeps the publishing running through the whole press.
    schedulePublish();

    const auto width = static_cast<float> (getWidth());

    if (hitIndex < 0 && pointer.x > insertEdgeMarginPx && pointer.x < width - insertEdgeMarginPx)
        insertPointAt (pointer);

    repaint();
}

void CurveEditor::insertPointAt (juce::Point<float> pointer)
{
    const auto t = transform();
    // The new point sits under the pointer, not on the curve; its output level comes from the
    // pointer's y.
    const std::pair newPoint { t.xToDb (pointer.x), t.yToDb (pointer.y) };

    // Found by x: k is the insertion index that keeps points sorted.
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
    // Kept so that a click without a drag can take the insertion back.
    pointsBeforeInsert = points;
    segLinearBeforeInsert = segLinear;
    pressInsertedPoint = true;

    points.insert (at, newPoint);

    // The new point splits segment k-1, and both halves keep its flag. For example, with points at
    // -60, -20 and 0 and a new x of -40, k is 1 and segLinear[0] is duplicated. A point past the
    // last one gets its cubic flag from ensureSegSize().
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
    // Published at once, not throttled, so that the later restore on a click has a published
    // insert to undo.
    publishCurve();
}

void CurveEditor::toggleSegmentAt (float mx)
{
    if (points.size() < 2)
        return;

    const auto xDb = transform().xToDb (mx);
    const auto lastSegment = points.size() - 2;
    size_t segment = 0;

    // Left of the first point gives segment 0, and at or right of the last gives the last segment.
    // A point's own x belongs to the segment it opens. With x at -60, -30 and 0, a level of -40
    // picks segment 0 and -30 picks segment 1.
    if (xDb >= points.back().first)
        segment = lastSegment;
    else if (xDb > points.front().first)
        while (segment < lastSegment && points[segment + 1].first <= xDb)
            ++segment;

    ensureSegSize();
    // Setting pressStartShape lets finishEdit() report the toggle as one edit.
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
    // The level under the pointer and its fraction across the window; a zoom keeps that level at
    // the same fraction.
    viewDragAnchorDb = viewMinDb + range * juce::jlimit (0.0f, 1.0f, pointer.x / width);
    viewDragAnchorFraction = juce::jlimit (0.0f, 1.0f, (viewDragAnchorDb - viewMinDb) / std::max (range, 0.001f));
}

void CurveEditor::dragView (juce::Point<float> pointer)
{
    const auto delta = pointer - viewDragStart;

    // Until the pointer leaves the dead zone, the press can still be a click.
    if (! viewDragMoved && std::abs (delta.x) < viewDragDeadZonePx && std::abs (delta.y) < viewDragDeadZonePx)
        return;

    viewDragMoved = true;

    constexpr auto floorDb = ViewWindow::floorDb;
    constexpr auto ceilingDb = ViewWindow::ceilingDb;
    const auto width = std::max (static_cast<float> (getWidth()), 1.0f);

    // Dragging down zooms in around the pressed level; sideways pans the content with the pointer.
    const auto span = juce::jlimit (minimumViewSpanDb, ceilingDb - floorDb,
                                    (viewDragStartMaxDb - viewDragStartMinDb) / std::exp (viewZoomPerPixel * delta.y));
    // The window is placed so the anchor stays at its fraction, then shifted against the pointer.
    // Dragging right by a quarter of the width moves the window a quarter span lower, so the
    // content follows the pointer.
    auto lo = viewDragAnchorDb - viewDragAnchorFraction * span - (delta.x / width) * span;
    auto hi = lo + span;

    // The span never exceeds ceiling minus floor, so a single shift at each end keeps the window
    // inside. The clamps below guard against float rounding.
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
    // Any drag event makes the press a move, so mouseUp() will not treat it as a click.
    dragMoved = true;

    const auto t = transform();
    const auto index = static_cast<size_t> (dragIndex);
    auto x = t.xToDb (e.position.x);
    // Output is clamped to the model range; input is clamped only for middle points, below.
    auto y = juce::jlimit (modelMinDb, modelMaxDb, t.yToDb (e.position.y));

    if (e.mods.isCommandDown())
    {
        // Command puts both levels on the grid before the range clamps are applied.
        x = onGrid (x);
        y = onGrid (y);
    }

    if (isMiddleIndex (dragIndex))
    {
        x = juce::jlimit (modelMinDb + middlePointMarginDb, modelMaxDb - middlePointMarginDb, x);
        y = snapToDiagonal (x, y, e.mods.isShiftDown());
    }
    else
    {
        // End points keep their pinned input level; only their output moves.
        x = index == 0 ? modelMinDb : modelMaxDb;
        snappedToDiagonal = false;
    }

    points[index] = { x, y };

    // Reaching a neighbour's x also counts as crossing it, because equal x would give a segment
    // without width.
    if (isMiddleIndex (dragIndex) && (x <= points[index - 1].first || x >= points[index + 1].first))
    {
        // Dragged across a neighbour: the point goes, and the rest of this press does nothing.
        removePoint (dragIndex);
        dragIndex = -1;
    }
    else
    {
        // Only the interior is sorted, so the pinned ends keep their places.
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
    // The pixel gap between the output level and the diagonal at the same input. Once snapped, the
    // point stays snapped up to 36 px.
    const auto distancePx = std::abs (t.dbToY (y) - t.dbToY (x));
    snappedToDiagonal = distancePx <= (snappedToDiagonal ? snapReleasePx : snapCatchPx);

    // Snapping sets the output equal to the input, limited to the model range.
    return snappedToDiagonal ? juce::jlimit (modelMinDb, modelMaxDb, x) : y;
}

//==============================================================================
void CurveEditor::showCurve (PublishedCurves::Snapshot published)
{
    // The selection stays on its point where the new curve still has it; the pointer's point is
    // found again on its next move.
    const auto selected = selectedIndex >= 0 && selectedIndex < static_cast<int> (points.size())
                            ? std::optional (points[static_cast<size_t> (selectedIndex)])
                            : std::nullopt;
    // The selection is found again by exact (x, y) equality, so it is lost if the point moved.
    points = published->points;
    segLinear = published->segLinear;

    if (points.size() < 2)
    {
        // Fewer than two published points are replaced by the unity diagonal over the model range,
        // as one cubic segment.
        points = { { modelMinDb, modelMinDb }, { modelMaxDb, modelMaxDb } };
        segLinear = { 0 };
    }

    ensureSegSize();
    shownSnapshot = std::move (published);
    showGainBand();

    const auto kept = selected.has_value() ? std::find (points.begin(), points.end(), *selected) : points.end();
    selectedIndex = kept != points.end() ? static_cast<int> (std::distance (points.begin(), kept)) : -1;
    // The hovered point is cleared, since its index may now name another point.
    hoverIndex = -1;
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
    // onEdit runs only when the shape really changed.
    if (pressStartShape.has_value() && *pressStartShape != shape() && onEdit != nullptr)
        onEdit (mode, *pressStartShape, shape());

    pressStartShape.reset();
}

void CurveEditor::removePoint (int index)
{
    // End points are never removed.
    if (! isMiddleIndex (index))
        return;

    const auto i = static_cast<std::ptrdiff_t> (index);

    // The segments on both sides merge into one spline segment.
    ensureSegSize();
    // The flag of the right-hand segment is erased and the merged one is made cubic. Removing
    // point 2 of four changes flags [a, b, c] to [a, 0].
    segLinear.erase (segLinear.begin() + i);
    segLinear[static_cast<size_t> (index - 1)] = 0;
    points.erase (points.begin() + i);
    hoverIndex = -1;
    // A selection after the removed point moves down one index.
    if (selectedIndex >= index)
        selectedIndex = selectedIndex == index ? -1 : selectedIndex - 1;
}

void CurveEditor::ensureSegSize()
{
    // Sized to one flag per segment, with new flags cubic. With no points it stays empty.
    segLinear.resize (std::max<size_t> (points.size(), 1) - 1, 0);
}

void CurveEditor::sortMiddlePoints()
{
    // Sorting needs at least two middle points, so curves with three points or fewer are left
    // alone.
    if (points.size() > 3)
        std::sort (points.begin() + 1, points.end() - 1, [] (const auto& a, const auto& b) { return a.first < b.first; });
}

void CurveEditor::publishCurve()
{
    ensureSegSize();

    // A curve published elsewhere since the last hand-over wins over this edit.
    auto published = state.replaceCurve (mode, shownSnapshot, points, segLinear);

    // No snapshot means the state refused the edit, and the editor shows the curve that won.
    if (published == nullptr)
    {
        followPublished();
        return;
    }

    shownSnapshot = std::move (published);
    showGainBand();
}

void CurveEditor::schedulePublish()
{
    publishPending = true;

    // The timer is restarted only when its rate differs, so repeated drags do not keep postponing
    // the next tick.
    if (getTimerInterval() != 1000 / publishRateHz)
        startTimerHz (publishRateHz);
}

void CurveEditor::setViewWindow (float minDb, float maxDb)
{
    viewMinDb = minDb;
    viewMaxDb = maxDb;
    // The gain band's view follows the editor's window.
    displayed.view.set (minDb, maxDb);
}

//==============================================================================
int CurveEditor::labelledIndex() const noexcept
{
    if (dragIndex >= 0)
        return dragIndex;
    return hoverIndex >= 0 ? hoverIndex : selectedIndex;
}

bool CurveEditor::handleSelectionKey (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto horizontal = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
    const auto vertical = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;
    if (! horizontal && ! vertical)
        return false;

    // Left and down step negatively; right and up step positively.
    const auto direction = code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey ? -1.0f : 1.0f;
    const auto lastIndex = static_cast<int> (points.size()) - 1;

    // Command with left or right moves the selection between points. With none selected, right
    // picks the first point and left the last. Command with up or down is not handled.
    if (key.getModifiers().isCommandDown())
    {
        if (! horizontal)
            return false;
        selectedIndex = selectedIndex < 0 ? (direction > 0.0f ? 0 : lastIndex)
                                          : juce::jlimit (0, lastIndex, selectedIndex + static_cast<int> (direction));
        repaint();
        return true;
    }

    // Arrows move only a selected point, and never during a press.
    if (selectedIndex < 0 || dragIndex >= 0)
        return false;

    // Shift moves by a tenth of keyStepDb.
    const auto step = direction * (key.getModifiers().isShiftDown() ? 0.1f * keyStepDb : keyStepDb);
    const auto& [x, y] = points[static_cast<size_t> (selectedIndex)];
    moveSelectedTo (horizontal ? x + step : x, vertical ? y + step : y);
    return true;
}

void CurveEditor::moveSelectedTo (float xDb, float yDb)
{
    const auto index = static_cast<size_t> (selectedIndex);
    auto x = points[index].first;

    // End points keep their input level; middle points stay between their neighbours.
    if (isMiddleIndex (selectedIndex))
        x = juce::jlimit (points[index - 1].first + middlePointMarginDb, points[index + 1].first - middlePointMarginDb, xDb);

    const auto before = shape();
    points[index] = { x, juce::jlimit (modelMinDb, modelMaxDb, yDb) };
    commitEdit (before);
}

juce::String CurveEditor::placePoint (int index, const juce::StringArray& texts)
{
    // The index was captured when the panel opened, so the curve may have fewer points since then.
    if (index < 0 || index >= static_cast<int> (points.size()))
        return "The point is gone";

    const auto in = typedLevel (texts[0]);
    const auto out = typedLevel (texts[1]);
    if (! in.has_value() || ! out.has_value())
        return "Type levels in dB, as -20";

    const auto i = static_cast<size_t> (index);
    // The input level must lie strictly between the neighbours' levels; the neighbour clamp in
    // moveSelectedTo() then keeps it 0.01 dB inside.
    if (isMiddleIndex (index) && (*in <= points[i - 1].first || *in >= points[i + 1].first))
        return "In must lie between " + levelText (points[i - 1].first) + " and " + levelText (points[i + 1].first);
    if (*out < modelMinDb || *out > modelMaxDb)
        return "Out must lie between " + levelText (modelMinDb) + " and " + levelText (modelMaxDb);

    selectedIndex = index;
    moveSelectedTo (*in, *out);
    return {};
}

juce::String CurveEditor::applyKnee (const juce::StringArray& texts)
{
    const auto threshold = typedLevel (texts[0]);
    const auto ratio = typedRatio (texts[1]);
    const auto knee = typedLevel (texts[2]);

    // The knee's upper half must also end below modelMaxDb. With a threshold of -6, a knee of 12
    // reaches -6 + 6 = 0 and is compared against that bound.
    if (! threshold.has_value() || *threshold < ViewWindow::floorDb || *threshold >= modelMaxDb)
        return "Threshold: a level from " + levelText (ViewWindow::floorDb) + " to below 0 dB";
    if (! ratio.has_value())
        return "Ratio: 1 to 100, as 4 or 4:1, or inf";
    if (! knee.has_value() || *knee < 0.0f || *knee > maximumKneeDb || *threshold + 0.5f * *knee >= modelMaxDb)
        return "Knee: 0 to " + levelText (maximumKneeDb) + ", ending below 0 dB";

    const auto design = CurveDesign::compressor (*threshold, *ratio, *knee);
    const auto before = shape();
    // The design replaces the whole curve, its flags included.
    points = design.points();
    segLinear = design.flags();
    selectedIndex = -1;
    commitEdit (before);
    return {};
}

void CurveEditor::openPointEntry (int index)
{
    if (index < 0 || index >= static_cast<int> (points.size()))
        return;

    selectedIndex = index;
    const auto& [x, y] = points[static_cast<size_t> (index)];
    // The panel keeps the index from when it opened; placePoint() checks it again on submit.
    auto panel = std::make_unique<NumberEntryPanel> (
        "Point", std::vector<NumberEntryPanel::Field> { { "In", levelText (x), isMiddleIndex (index) }, { "Out", levelText (y), true } },
        [this, index] (const juce::StringArray& texts) { return placePoint (index, texts); });
    showEntryPanel (std::move (panel), transform().toPixels (points[static_cast<size_t> (index)]));
}

void CurveEditor::openKneeEntry()
{
    auto panel = std::make_unique<NumberEntryPanel> (
        "Knee by numbers",
        std::vector<NumberEntryPanel::Field> { { "Threshold", levelText (defaultKneeThresholdDb), true },
                                               { "Ratio", juce::String (defaultKneeRatio, 0) + ":1", true },
                                               { "Knee", levelText (defaultKneeWidthDb), true } },
        [this] (const juce::StringArray& texts) { return applyKnee (texts); });
    // The knee panel is shown near the middle of the editor, since it concerns no single point.
    showEntryPanel (std::move (panel), getLocalBounds().getCentre().toFloat());
}

void CurveEditor::showEntryPanel (std::unique_ptr<NumberEntryPanel> panel, juce::Point<float> near)
{
    // The previous panel is hidden, and then destroyed when entryPanel takes the new one.
    closeEntryPanel();
    entryPanel = std::move (panel);
    entryPanel->onClose = [this]
    {
        // Keys go on moving the point, unless the focus went somewhere else.
        const auto* focused = getCurrentlyFocusedComponent();
        if (isShowing() && (focused == nullptr || focused == this || entryPanel->isParentOf (focused)))
            grabKeyboardFocus();
        repaint();
        // The field whose key closed the panel is still running: delete it afterwards.
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<CurveEditor> (this), done = entryPanel.get()]
                                         {
                                             // Resets only if no newer panel has replaced this one
                                             // in the meantime.
                                             if (safe != nullptr && safe->entryPanel.get() == done)
                                                 safe->entryPanel.reset();
                                         });
    };

    // Beside the point, inside the editor.
    auto bounds = entryPanel->getBounds().withPosition (near.roundToInt() + juce::Point<int> (16, 16));
    bounds = bounds.constrainedWithin (getLocalBounds());
    entryPanel->setBounds (bounds);
    addAndMakeVisible (*entryPanel);
    entryPanel->focusFirstField();
    repaint();
}

void CurveEditor::closeEntryPanel()
{
    // The panel is only hidden here; it is deleted later.
    if (entryPanel != nullptr && entryPanel->isVisible())
        entryPanel->setVisible (false);
}

void CurveEditor::commitEdit (const CurveShape& before)
{
    // Published first, so the state holds the new curve before onEdit reports it.
    publishCurve();
    if (before != shape() && onEdit != nullptr)
        onEdit (mode, before, shape());
    repaint();
}
