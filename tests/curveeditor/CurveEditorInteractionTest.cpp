/*
 * Drives a curve editor on a processor with synthetic mouse and key events. It checks how each
 * gesture changes the points, segment flags, drag index and view window, and what it publishes. A
 * press near the curve inserts and holds a point, a click on a middle point removes it, popup
 * clicks flip segments, and presses away from the curve zoom and pan. Pixels are worked out over
 * 800 by 800, with both axes showing the same dB window: −84…0 dB by default, inside the model's
 * −180…0 dB.
 */
#include "CurveEditorTestSupport.h"

using namespace curveeditortest;

namespace
{
// Straight along the diagonal up to -36 dB, then a spline up to (0, -12).
const CurvePoints kneePoints { { -180.0f, -180.0f }, { -36.0f, -36.0f }, { 0.0f, -12.0f } };
// One flag per segment: the first segment is straight and the second is a spline.
const SegmentFlags kneeFlags { 1, 0 };

// Compares the processor's copy for the mode with the editor's own, so a step that changes the
// editor without publishing fails here.
void expectPublishedEqualsEditor (const EditorOnProcessor& fixture, CurveMode mode = CurveMode::Stereo)
{
    const auto& published = fixture.published (mode);
    EXPECT_EQ (published.points, fixture.editor->getPoints());
    EXPECT_EQ (published.segLinear, fixture.editor->getSegmentFlags());
}

// Checks the editor's window and the displayed curve's window together, since the fill is drawn
// through the latter.
void expectViewWindow (const CurveEditor& editor, float minDb, float maxDb)
{
    EXPECT_NEAR (editor.getViewMinDb(), minDb, 1e-3f);
    EXPECT_NEAR (editor.getViewMaxDb(), maxDb, 1e-3f);
    EXPECT_FLOAT_EQ (editor.getDisplayedCurve().view.minDb(), editor.getViewMinDb());
    EXPECT_FLOAT_EQ (editor.getDisplayedCurve().view.maxDb(), editor.getViewMaxDb());
}
} // namespace

//==============================================================================
TEST (CurveEditorOpening, CopiesThePublishedCurveAndShowsTheDefaultWindow)
{
    EditorOnProcessor fixture;
    const auto& editor = *fixture.editor;

    // A fresh processor's Stereo curve runs from (−120, −120) to (0, 0) as one spline segment, and
    // a drag index of −1 means no point is held.
    EXPECT_EQ (editor.getPoints(), (CurvePoints { { -120.0f, -120.0f }, { 0.0f, 0.0f } }));
    EXPECT_EQ (editor.getSegmentFlags(), SegmentFlags { 0 });
    EXPECT_EQ (editor.getDragIndex(), -1);
    EXPECT_TRUE (editor.getWantsKeyboardFocus());
    EXPECT_FALSE (editor.isOpaque());
    // The view shows only −84…0 dB, although the model reaches −180 dB.
    expectViewWindow (editor, -84.0f, 0.0f);

    // The fill renderer starts with the curve over the model range -180 ... 0 dB.
    const auto lut = editor.getDisplayedCurve().copyLut();
    ASSERT_EQ (lut.size(), static_cast<size_t> (DisplayedCurve::lutSize));
    // The table spans −180…0 dB, so its first entry holds the flat part left of −120 dB.
    EXPECT_FLOAT_EQ (lut.front(), -120.0f);
    EXPECT_FLOAT_EQ (lut.back(), 0.0f);
}

TEST (CurveEditorOpening, TakesAStoredCurveUnchanged)
{
    const CurvePoints stored { { -70.0f, -75.0f }, { -20.0f, -30.0f }, { -5.0f, -9.0f } };
    // A Side curve that does not start at −180 dB is kept exactly as stored, points and flags
    // alike.
    EditorOnProcessor fixture (CurveMode::Side, stored, { 1, 0 });

    EXPECT_EQ (fixture.editor->getPoints(), stored);
    EXPECT_EQ (fixture.editor->getSegmentFlags(), (SegmentFlags { 1, 0 }));
}

TEST (CurveEditorOpening, ACurveWithFewerThanTwoPointsBecomesTheIdentityLineFromMinus180)
{
    for (const auto& tooShort : { CurvePoints {}, CurvePoints { { -50.0f, -40.0f } } })
    {
        TalvoraAudioProcessor processor;
        // updateCurveMid stores the short curve on the processor with no editor involved.
        processor.updateCurveMid (tooShort, {});
        CurveEditor editor (processor.getState(), CurveMode::Mid);
        editor.setSize (800, 800);

        // The editor shows a two-point identity line from −180 dB but leaves the stored curve
        // alone until an edit.
        EXPECT_EQ (editor.getPoints(), (CurvePoints { { -180.0f, -180.0f }, { 0.0f, 0.0f } }));
        EXPECT_EQ (editor.getSegmentFlags(), SegmentFlags { 0 });
        EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Mid)->points, tooShort) << "nothing is published before an edit";

        // A press on the identity line at −42 dB inserts a point, which publishes a whole
        // three-point curve in place of the short one. Stereo keeps its default.
        Gesture press (editor, pixelOf (editor, -42.0f, -42.0f));
        const auto published = processor.getCurveSnapshot (CurveMode::Mid);
        ASSERT_EQ (published->points.size(), 3u);
        EXPECT_EQ (published->points.front(), std::make_pair (-180.0f, -180.0f));
        EXPECT_EQ (published->points.back(), std::make_pair (0.0f, 0.0f));
        EXPECT_EQ (published->segLinear, (SegmentFlags { 0, 0 }));
        EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Stereo)->points.front().first, -120.0f) << "other modes untouched";
    }
}

// A two-point Mid or Side curve changes nothing, so it draws no gain band; a third point makes it act.
TEST (CurveEditorOpening, ATwoPointMidOrSideCurveShowsNoGainBandUntilItActs)
{
    const CurvePoints twoPoints { { -180.0f, -180.0f }, { 0.0f, -20.0f } };
    for (const auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
    {
        EditorOnProcessor fixture (mode, twoPoints, { 1 });
        const auto lut = fixture.editor->getDisplayedCurve().copyLut();
        // For Mid and Side the fill ends at 0 dB rather than at the curve's −20 dB; for Stereo it
        // follows the curve.
        EXPECT_NEAR (lut.back(), mode == CurveMode::Stereo ? -20.0f : 0.0f, 1e-4f) << static_cast<int> (mode);

        click (*fixture.editor, belowCurve (*fixture.editor, -40.0f), leftButton); // a click adds and takes back a point
        // A press below the curve followed by a 30 px drag keeps the inserted point, giving three
        // points, and the fill then follows the curve to −20 dB.
        Gesture (*fixture.editor, belowCurve (*fixture.editor, -40.0f)).dragTo (belowCurve (*fixture.editor, -40.0f, 30.0f)).release();
        ASSERT_EQ (fixture.editor->getPoints().size(), 3u);
        EXPECT_NEAR (fixture.editor->getDisplayedCurve().copyLut().back(), -20.0f, 1e-4f) << "three points act";
    }
}

//==============================================================================
TEST (CurveEditorInsertion, APressNearTheCurveInsertsAPointAtThePointerThatBothHalvesOfTheSplitSegmentShare)
{
    // pixelsFromCurve is measured below the curve at xDb, with negative values above it; index is
    // where the new point lands.
    struct Case
    {
        float xDb;
        float pixelsFromCurve;
        CurvePoints::size_type index;
        SegmentFlags flags;
    };

    // At −60 dB the pointer is in the straight first segment, so both halves are straight (1,1,0).
    // At −20 dB it is in the spline segment, giving 1,0,0. A pointer 19 px from the curve still
    // counts as near it.
    for (const auto& c : { Case { -60.0f, 15.0f, 1, { 1, 1, 0 } },    // straight segment
                           Case { -60.0f, -19.0f, 1, { 1, 1, 0 } },
                           Case { -20.0f, 12.0f, 2, { 1, 0, 0 } } }) // spline segment
    {
        EditorOnProcessor fixture (CurveMode::Stereo, kneePoints, kneeFlags);
        auto& editor = *fixture.editor;
        const auto pointer = belowCurve (editor, c.xDb, c.pixelsFromCurve);

        Gesture press (editor, pointer);

        ASSERT_EQ (editor.getPoints().size(), 4u);
        // The new point sits exactly at the pointer rather than on the curve, becomes the held
        // point and is published at once.
        EXPECT_FLOAT_EQ (editor.getPoints()[c.index].first, xDbAt (editor, pointer.x));
        EXPECT_FLOAT_EQ (editor.getPoints()[c.index].second, yDbAt (editor, pointer.y));
        EXPECT_EQ (editor.getSegmentFlags(), c.flags);
        EXPECT_EQ (editor.getDragIndex(), static_cast<int> (c.index));
        expectPublishedEqualsEditor (fixture);
    }
}

TEST (CurveEditorInsertion, APointAddedLeftOfAStoredFirstPointStartsANewSplineSegment)
{
    // A stored curve need not start at -180 dB; left of its first point the curve is flat.
    const CurvePoints points { { -60.0f, -60.0f }, { -30.0f, -30.0f }, { 0.0f, 0.0f } };
    EditorOnProcessor fixture (CurveMode::Stereo, points, { 1, 1 });
    auto& editor = *fixture.editor;

    // A press 10 px below the flat part at −70 dB inserts in front of the first stored point, and
    // a spline segment is added at the front.
    Gesture press (editor, belowCurve (editor, -70.0f, 10.0f));
    ASSERT_EQ (editor.getPoints().size(), 4u);
    EXPECT_NEAR (editor.getPoints().front().first, -70.0f, 1e-3f);
    EXPECT_EQ (editor.getSegmentFlags(), (SegmentFlags { 0, 1, 1 })) << "the existing segments keep their flags";
    expectPublishedEqualsEditor (fixture);

    press.dragTo (belowCurve (editor, -70.0f, 30.0f));
    press.release();
    EXPECT_EQ (editor.getPoints().front().first, -180.0f) << "now the first point, pinned when dragged";
    EXPECT_EQ (editor.getSegmentFlags(), (SegmentFlags { 0, 1, 1 }));
}

TEST (CurveEditorInsertion, APressNearTheEdgesOrAwayFromTheCurveInsertsNothing)
{
    // The second curve rises steeply just before its last point, so that a press 9 px from
    // the right edge is on the curve but not on a point.
    const CurvePoints steepEnd { { -180.0f, -180.0f }, { -2.0f, -80.0f }, { 0.0f, 0.0f } };

    struct Case
    {
        CurvePoints points;
        SegmentFlags flags;
        float pointerX;
        float pixelsFromCurve;
    };

    // A press within 9 px of the left or right edge inserts nothing even on the curve, and neither
    // does one 21 px from the curve at x = 300.
    for (const auto& c : { Case { kneePoints, kneeFlags, 9.0f, 0.0f },
                           Case { steepEnd, { 0, 1 }, 791.0f, 0.0f },
                           Case { kneePoints, kneeFlags, 300.0f, 21.0f } })
    {
        EditorOnProcessor fixture (CurveMode::Stereo, c.points, c.flags);
        auto& editor = *fixture.editor;
        // xDbAt turns the pixel x into dB so that belowCurve can place the pointer on or below the
        // curve there.
        const auto pointer = belowCurve (editor, xDbAt (editor, c.pointerX), c.pixelsFromCurve);

        Gesture press (editor, pointer);
        EXPECT_EQ (editor.getPoints(), c.points) << c.pointerX;
        EXPECT_EQ (editor.getDragIndex(), -1);
        press.release();
        EXPECT_EQ (editor.getPoints(), c.points);
        EXPECT_EQ (editor.getSegmentFlags(), c.flags);
    }
}

TEST (CurveEditorInsertion, APressAndReleaseOnTheCurveLeavesTheCurveAsItWas)
{
    for (const auto xDb : { -60.0f, -20.0f })
    {
        EditorOnProcessor fixture (CurveMode::Stereo, kneePoints, kneeFlags);
        auto& editor = *fixture.editor;

        // The press inserts a point and the release without a move takes it back, leaving the
        // flags as they were.
        click (editor, belowCurve (editor, xDb, 5.0f));

        EXPECT_EQ (editor.getPoints(), kneePoints);
        EXPECT_EQ (editor.getSegmentFlags(), kneeFlags) << "a straight segment stays straight";
        EXPECT_EQ (editor.getDragIndex(), -1);
        expectPublishedEqualsEditor (fixture);
    }
}

//==============================================================================
TEST (CurveEditorRemoval, AClickOnAMiddlePointRemovesItAndItsSegmentsMergeIntoASpline)
{
    EditorOnProcessor fixture (CurveMode::Stereo, kneePoints, kneeFlags);
    auto& editor = *fixture.editor;

    // The click lands 8 px right of and above the point and still hits it. Removing the point
    // leaves one segment, which is a spline although one of the two merged segments was straight.
    click (editor, pixelOf (editor, -36.0f, -36.0f) + juce::Point<float> (8.0f, -8.0f));

    EXPECT_EQ (editor.getPoints(), (CurvePoints { { -180.0f, -180.0f }, { 0.0f, -12.0f } }));
    EXPECT_EQ (editor.getSegmentFlags(), SegmentFlags { 0 });
    expectPublishedEqualsEditor (fixture);
}

TEST (CurveEditorRemoval, EndPointsSurviveClicks)
{
    const CurvePoints visibleEnds { { -60.0f, -70.0f }, { -30.0f, -30.0f }, { 0.0f, -6.0f } };
    EditorOnProcessor fixture (CurveMode::Stereo, visibleEnds, { 1, 1 });
    auto& editor = *fixture.editor;

    // Both end points lie inside the window here, so they can be clicked; neither is removed.
    click (editor, pixelOf (editor, -60.0f, -70.0f));
    click (editor, pixelOf (editor, 0.0f, -6.0f) + juce::Point<float> (-3.0f, 0.0f));

    EXPECT_EQ (editor.getPoints(), visibleEnds);
    EXPECT_EQ (editor.getSegmentFlags(), (SegmentFlags { 1, 1 }));

    // The released end point is no longer held: a later popup press and drag moves nothing.
    Gesture (editor, { 600.0f, 700.0f }, rightButton).dragTo ({ 650.0f, 300.0f }).release();
    EXPECT_EQ (editor.getPoints(), visibleEnds);
}

TEST (CurveEditorRemoval, DeleteAndBackspaceRemoveAMiddlePointOnlyWhileTheButtonHoldsIt)
{
    for (const auto keyCode : { juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey })
    {
        EditorOnProcessor fixture (CurveMode::Stereo, kneePoints, kneeFlags);
        auto& editor = *fixture.editor;
        const juce::KeyPress key (keyCode);

        // keyPressed returns false when it does not handle the key, which is the case here because
        // no point is held.
        EXPECT_FALSE (editor.keyPressed (key)) << "no point held";

        Gesture holdEnd (editor, pixelOf (editor, 0.0f, -12.0f) + juce::Point<float> (-2.0f, 0.0f));
        EXPECT_FALSE (editor.keyPressed (key)) << "end points are never removed";
        holdEnd.release();

        // Pressing on the middle point holds it; a letter key is still not handled.
        Gesture holdMiddle (editor, pixelOf (editor, -36.0f, -36.0f));
        EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('a')));
        EXPECT_TRUE (editor.keyPressed (key));
        EXPECT_EQ (editor.getPoints(), (CurvePoints { { -180.0f, -180.0f }, { 0.0f, -12.0f } }));
        // Removing the point ends the hold, so the drag index returns to −1.
        EXPECT_EQ (editor.getDragIndex(), -1);
        expectPublishedEqualsEditor (fixture);

        holdMiddle.release();
        EXPECT_EQ (editor.getPoints().size(), 2u) << "the release removes nothing more";
        EXPECT_FALSE (editor.keyPressed (key));
    }
}

//==============================================================================
TEST (CurveEditorDrag, DraggingAMiddlePointAcrossANeighbourRemovesItAndEndsTheDrag)
{
    const CurvePoints points { { -180.0f, -180.0f }, { -48.0f, -48.0f }, { -24.0f, -30.0f }, { 0.0f, -12.0f } };
    EditorOnProcessor fixture (CurveMode::Stereo, points, { 1, 1, 1 });
    auto& editor = *fixture.editor;

    // The middle point at −48 dB is dragged toward its right neighbour at −24 dB; at −30 dB it has
    // not yet crossed.
    Gesture drag (editor, pixelOf (editor, -48.0f, -48.0f));
    drag.dragTo (pixelOf (editor, -30.0f, -40.0f));
    EXPECT_EQ (editor.getPoints().size(), 4u);
    EXPECT_EQ (editor.getSegmentFlags(), (SegmentFlags { 1, 1, 1 }));

    // −20 dB lies past the neighbour at −24 dB, so the held point is removed and the press lets go
    // of it. The segment from −180 to −24 dB is the merged one; the last segment keeps its flag.
    drag.dragTo (pixelOf (editor, -20.0f, -40.0f));
    const CurvePoints merged { { -180.0f, -180.0f }, { -24.0f, -30.0f }, { 0.0f, -12.0f } };
    EXPECT_EQ (editor.getPoints(), merged);
    EXPECT_EQ (editor.getSegmentFlags(), (SegmentFlags { 0, 1 })) << "the merged segment is a spline";
    EXPECT_EQ (editor.getDragIndex(), -1);

    drag.dragTo (pixelOf (editor, -30.0f, -60.0f));
    drag.release();
    EXPECT_EQ (editor.getPoints(), merged) << "the rest of the press does nothing";

    // A timer tick is run by hand before the processor's copy is checked.
    editor.timerCallback();
    expectPublishedEqualsEditor (fixture);
}

TEST (CurveEditorDrag, EndPointsArePinnedToTheModelEdgesAndMoveVertically)
{
    EditorOnProcessor fixture (CurveMode::Stereo, { { -80.0f, -80.0f }, { 0.0f, 0.0f } }, { 0 });
    auto& editor = *fixture.editor;

    // The stored first point sits at −80 dB. Dragging it moves it to −180 dB, the model's edge,
    // and only y follows the pointer.
    Gesture first (editor, pixelOf (editor, -80.0f, -80.0f));
    first.dragTo ({ 300.0f, 500.0f });
    EXPECT_EQ (editor.getPoints().front(), std::make_pair (-180.0f, yDbAt (editor, 500.0f)));
    first.dragTo ({ 300.0f, 2000.0f });
    // Pixel 2000 lies far below the 800 px view, so y stops at −84 dB, the view's floor.
    EXPECT_EQ (editor.getPoints().front(), std::make_pair (-180.0f, -84.0f)) << "only inside the visible window";
    first.release();

    Gesture last (editor, pixelOf (editor, 0.0f, 0.0f) + juce::Point<float> (-1.0f, 1.0f));
    last.dragTo ({ 400.0f, 200.0f });
    EXPECT_EQ (editor.getPoints().back(), std::make_pair (0.0f, yDbAt (editor, 200.0f)));
    last.dragTo ({ -50.0f, -100.0f });
    // Above and left of the view, the last point keeps x = 0 dB and its y clamps to the top, 0 dB.
    EXPECT_EQ (editor.getPoints().back(), std::make_pair (0.0f, 0.0f));
    last.release();

    EXPECT_EQ (editor.getPoints().size(), 2u);
}

TEST (CurveEditorDrag, MiddlePointsStayInsideTheModelAndTheWindow)
{
    EditorOnProcessor fixture (CurveMode::Stereo, kneePoints, kneeFlags);
    auto& editor = *fixture.editor;

    Gesture drag (editor, pixelOf (editor, -36.0f, -36.0f));
    // Dragging to (900, −40), beyond the right and top edges, leaves the point 0.01 dB short of
    // the last point's x, at 0 dB.
    drag.dragTo ({ 900.0f, -40.0f });
    EXPECT_EQ (editor.getPoints()[1], std::make_pair (-0.01f, 0.0f)) << "kept left of the last point, not removed";
    drag.dragTo ({ -40.0f, 900.0f });
    // Dragged far left and down, it stops at the view's corner, −84 dB, well inside the first
    // point at −180 dB.
    EXPECT_EQ (editor.getPoints()[1], std::make_pair (-84.0f, -84.0f));
    drag.release();

    EXPECT_EQ (editor.getPoints().size(), 3u);
    EXPECT_EQ (editor.getSegmentFlags(), kneeFlags) << "moves keep the flags";
}

TEST (CurveEditorDrag, ShiftSnapsToTheDiagonalWithin30PixelsAndHoldsUntil36)
{
    EditorOnProcessor fixture (CurveMode::Stereo, { { -180.0f, -180.0f }, { -40.0f, -50.0f }, { 0.0f, 0.0f } }, { 0, 0 });
    auto& editor = *fixture.editor;

    // Each step gives the pointer's vertical distance from the diagonal, whether shift is held,
    // and whether the point should end on the diagonal.
    struct Step
    {
        float pixelsFromDiagonal;
        bool shift;
        bool snapped;
    };

    Gesture drag (editor, pixelOf (editor, -40.0f, -50.0f));
    // The diagonal is where y equals x, and every step keeps the pointer at the point's x.
    const auto onDiagonal = pixelOf (editor, -40.0f, -40.0f);

    // With shift held, snapping starts within 30 px and then holds out to 36 px on either side. So
    // 33 px does not snap from outside, 35.5 and −35.5 px hold, 36.5 px lets go, 33 px then stays
    // loose and −29 px snaps again. Without shift nothing snaps.
    for (const auto& step : { Step { 20.0f, false, false },
                              Step { 33.0f, true, false },
                              Step { 29.5f, true, true },
                              Step { 35.5f, true, true },
                              Step { -35.5f, true, true },
                              Step { 36.5f, true, false },
                              Step { 33.0f, true, false },
                              Step { -29.0f, true, true },
                              Step { 10.0f, false, false } })
    {
        const auto pointer = onDiagonal + juce::Point<float> (0.0f, step.pixelsFromDiagonal);
        drag.dragTo (pointer, step.shift ? shiftLeftButton : leftButton);

        const auto& point = editor.getPoints()[1];
        EXPECT_FLOAT_EQ (point.first, xDbAt (editor, pointer.x));
        // A snapped point has y equal to its x; otherwise y follows the pointer.
        EXPECT_FLOAT_EQ (point.second, step.snapped ? point.first : yDbAt (editor, pointer.y))
            << step.pixelsFromDiagonal << " px, shift " << step.shift;
    }
}

//==============================================================================
TEST (CurveEditorSegmentToggle, APopupClickOnTheCurveFlipsTheSegmentUnderThePointer)
{
    const CurvePoints points { { -60.0f, -60.0f }, { -30.0f, -30.0f }, { -10.0f, -10.0f } };

    struct Case
    {
        float xDb;
        size_t segment;
    };

    // Segment 0 runs from −60 to −30 dB and segment 1 from −30 to −10 dB. Pointers left of the
    // first point or right of the last fall to the nearest end segment, and −29 dB is already in
    // segment 1.
    for (const auto& c : { Case { -70.0f, 0 }, Case { -45.0f, 0 }, Case { -29.0f, 1 }, Case { -15.0f, 1 }, Case { -5.0f, 1 } })
    {
        EditorOnProcessor fixture (CurveMode::Mid, points, { 0, 0 });
        auto& editor = *fixture.editor;
        auto calls = 0;
        editor.onBackgroundRightClick = [&] { ++calls; };

        SegmentFlags expected { 0, 0 };
        expected[c.segment] = 1;

        // A popup click 15 px below the curve flips that segment's flag, and one 15 px above flips
        // it back. The points stay unchanged and the background handler is never called.
        click (editor, belowCurve (editor, c.xDb, 15.0f), rightButton);
        EXPECT_EQ (editor.getPoints(), points) << c.xDb;
        EXPECT_EQ (editor.getSegmentFlags(), expected) << c.xDb;
        expectPublishedEqualsEditor (fixture, CurveMode::Mid);

        click (editor, belowCurve (editor, c.xDb, -15.0f), rightButton);
        EXPECT_EQ (editor.getSegmentFlags(), (SegmentFlags { 0, 0 }));
        EXPECT_EQ (calls, 0);
    }
}

TEST (CurveEditorSegmentToggle, APopupClickAwayFromTheCurveOnlyCallsTheBackgroundHandler)
{
    EditorOnProcessor fixture (CurveMode::Stereo, kneePoints, kneeFlags);
    auto& editor = *fixture.editor;
    const auto before = fixture.processor.getCurveSnapshot (CurveMode::Stereo);

    // The handler is still empty at this point, and the click must change nothing.
    click (editor, belowCurve (editor, -60.0f, 25.0f), rightButton);

    auto calls = 0;
    editor.onBackgroundRightClick = [&] { ++calls; };
    // A click 25 px from the curve and one far from it both count as background.
    click (editor, belowCurve (editor, -60.0f, 25.0f), rightButton);
    click (editor, { 100.0f, 100.0f }, rightButton);

    EXPECT_EQ (calls, 2);
    EXPECT_EQ (editor.getPoints(), kneePoints);
    EXPECT_EQ (editor.getSegmentFlags(), kneeFlags);
    // The snapshot pointer is the same one, so nothing was published.
    EXPECT_EQ (fixture.processor.getCurveSnapshot (CurveMode::Stereo), before) << "nothing published";
    expectViewWindow (editor, -84.0f, 0.0f);
}

//==============================================================================
TEST (CurveEditorViewWindow, DraggingDownZoomsAroundThePressedLevel)
{
    EditorOnProcessor fixture;
    auto& editor = *fixture.editor;

    // A press at (100, 100) is away from the curve, so it grabs the view, and dragging 200 px down
    // zooms in.
    Gesture zoom (editor, { 100.0f, 100.0f });
    zoom.dragTo ({ 100.0f, 300.0f });

    // Zoom is exponential in the vertical distance: 84 dB divided by e^(0.0055·200) ≈ 3.0 gives
    // about 27.96 dB. The pressed x, 100 of 800 px, is at −73.5 dB and keeps one eighth of the
    // span below it and seven eighths above.
    const auto span = 84.0f / std::exp (0.0055f * 200.0f);
    const auto anchorDb = -84.0f + 84.0f * 100.0f / 800.0f;
    expectViewWindow (editor, anchorDb - 0.125f * span, anchorDb + 0.875f * span);
    EXPECT_NEAR (xDbAt (editor, 100.0f), anchorDb, 1e-3f) << "the pressed level stays under the pointer";
    EXPECT_EQ (editor.getPoints().size(), 2u);
}

TEST (CurveEditorViewWindow, StaysBetween12And84DbWideInsideMinus84To0)
{
    struct Case
    {
        juce::Point<float> press, drag;
        float minDb, maxDb;
    };

    // The span is held to 12…84 dB and the window to −84…0 dB. A 1000 px drag down would shrink
    // the span far below 12 dB, so at x = 400 the window becomes −48…−36 around −42 dB.
    for (const auto& c : { Case { { 400.0f, 100.0f }, { 400.0f, 1100.0f }, -48.0f, -36.0f },  // as narrow as it gets
                           Case { { 100.0f, 100.0f }, { 100.0f, -500.0f }, -84.0f, 0.0f },    // as wide as it gets
                           Case { { 100.0f, 100.0f }, { 400.0f, 100.0f }, -84.0f, 0.0f },     // panning a full window
                           Case { { 780.0f, 700.0f }, { -220.0f, 1700.0f }, -12.0f, 0.0f },  // against the top
                           Case { { 50.0f, 200.0f }, { 1050.0f, 1200.0f }, -84.0f, -72.0f } }) // against the floor
    {
        EditorOnProcessor fixture;
        auto& editor = *fixture.editor;
        Gesture (editor, c.press).dragTo (c.drag).release();
        expectViewWindow (editor, c.minDb, c.maxDb);
    }
}

TEST (CurveEditorViewWindow, HorizontalDragsPanTheZoomedContentWithThePointerUpToTheLimits)
{
    EditorOnProcessor fixture;
    auto& editor = *fixture.editor;

    // Zooms to the narrowest window: 12 dB over 800 px, or 0.015 dB per pixel.
    Gesture (editor, { 400.0f, 100.0f }).dragTo ({ 400.0f, 1100.0f }).release();
    expectViewWindow (editor, -48.0f, -36.0f);

    Gesture pan (editor, { 400.0f, 100.0f });
    // A 200 px move right carries the content with the pointer, so the window shifts 3 dB down;
    // 800 px left of the press shifts it 12 dB up.
    pan.dragTo ({ 600.0f, 100.0f });
    expectViewWindow (editor, -51.0f, -39.0f);
    pan.dragTo ({ -400.0f, 100.0f });
    expectViewWindow (editor, -36.0f, -24.0f);
    pan.dragTo ({ -40000.0f, 100.0f });
    expectViewWindow (editor, -12.0f, 0.0f);
    pan.dragTo ({ 40000.0f, 100.0f });
    expectViewWindow (editor, -84.0f, -72.0f);
}

TEST (CurveEditorViewWindow, MovesInsideTheSixPixelDeadZoneDoNothing)
{
    EditorOnProcessor fixture;
    auto& editor = *fixture.editor;

    Gesture drag (editor, { 100.0f, 100.0f });
    // A move of 5.5 px in x and y stays inside the dead zone.
    drag.dragTo ({ 105.5f, 94.5f });
    expectViewWindow (editor, -84.0f, 0.0f);

    // At 6 px down the zoom starts, measured from the press and not from the edge of the dead
    // zone.
    drag.dragTo ({ 100.0f, 106.0f });
    const auto zoomedSpan = 84.0f / std::exp (0.0055f * 6.0f);
    EXPECT_NEAR (editor.getViewMaxDb() - editor.getViewMinDb(), zoomedSpan, 1e-3f);

    // Back at 1 px below the press, the span follows that distance: 84 / e^0.0055.
    drag.dragTo ({ 100.0f, 101.0f });
    EXPECT_NEAR (editor.getViewMaxDb() - editor.getViewMinDb(), 84.0f / std::exp (0.0055f), 1e-3f)
        << "once out of the dead zone, small moves count";
}

TEST (CurveEditorViewWindow, ADoubleClickOnEmptySpaceRestoresTheFullWindow)
{
    EditorOnProcessor fixture;
    auto& editor = *fixture.editor;
    Gesture (editor, { 400.0f, 100.0f }).dragTo ({ 400.0f, 500.0f }).release();
    const auto zoomedMin = editor.getViewMinDb();
    ASSERT_GT (zoomedMin, -84.0f);

    const auto onCurve = pixelOf (editor, -40.0f, -40.0f);
    // A click count of 2 makes this a double click, and on the curve it leaves the zoom alone.
    editor.mouseDoubleClick (mouseEvent (editor, onCurve, leftButton, onCurve, 2));
    EXPECT_FLOAT_EQ (editor.getViewMinDb(), zoomedMin) << "not on the curve";

    const juce::Point<float> empty { 100.0f, 100.0f };
    editor.mouseDoubleClick (mouseEvent (editor, empty, leftButton, empty, 2));
    expectViewWindow (editor, -84.0f, 0.0f);
}

TEST (CurveEditorViewWindow, PointsArePlacedInTheZoomedWindow)
{
    EditorOnProcessor fixture;
    auto& editor = *fixture.editor;
    Gesture (editor, { 400.0f, 100.0f }).dragTo ({ 400.0f, 1100.0f }).release();
    ASSERT_FLOAT_EQ (editor.getViewMinDb(), -48.0f);

    const auto pointer = pixelOf (editor, -40.0f, -40.0f) + juce::Point<float> (0.0f, 19.0f);
    // In the −48…−36 dB window, a point inserted 19 px below the diagonal at −40 dB lands where
    // the window maps the pointer, 12 dB over 800 px on each axis.
    Gesture press (editor, pointer);

    ASSERT_EQ (editor.getPoints().size(), 3u);
    EXPECT_FLOAT_EQ (editor.getPoints()[1].first, -48.0f + 12.0f * pointer.x / 800.0f);
    EXPECT_FLOAT_EQ (editor.getPoints()[1].second, -48.0f + 12.0f * (1.0f - pointer.y / 800.0f));
}
