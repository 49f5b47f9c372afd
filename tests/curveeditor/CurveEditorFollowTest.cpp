/*
 * Checks that every open curve editor follows a saved state restored on the processor, comparing
 * each editor's points, flags, fill table and drawn overlay with the restored curves. It also
 * checks that a restore arriving just before or during a mouse gesture gives the result a user
 * expects. The cases run in a real window and pump the message loop until the published and shown
 * curves agree. They are skipped when no display is available.
 */
#include "CurveEditorTestSupport.h"
#include "editor/EditorTestSupport.h"

namespace
{
using curveeditortest::belowCurve;
using curveeditortest::pixelOf;
using curveeditortest::published;
using curveeditortest::shapeOf;
using editortest::pumpUntil;

// The three curves differ from the defaults and from each other in point count and flags, so an
// editor that kept a stale or wrong mode's curve shows up.
const CurveShape restoredStereo { { { -180.0f, -170.0f }, { -50.0f, -40.0f }, { -20.0f, -24.0f }, { 0.0f, -12.0f } }, { 0, 1, 0 } };
const CurveShape restoredMid { { { -180.0f, -180.0f }, { -30.0f, -36.0f }, { 0.0f, -6.0f } }, { 1, 0 } };
const CurveShape restoredSide { { { -150.0f, -160.0f }, { 0.0f, -3.0f } }, { 1 } };

/** A saved state, as a host keeps it, that holds the three curves above. */
juce::MemoryBlock savedStateWithNewCurves()
{
    // A separate processor writes the state, so the processor under test only learns these curves
    // by restoring it.
    TalvoraAudioProcessor source;
    source.updateCurve (CurveMode::Stereo, restoredStereo.points, restoredStereo.flags);
    source.updateCurve (CurveMode::Mid, restoredMid.points, restoredMid.flags);
    source.updateCurve (CurveMode::Side, restoredSide.points, restoredSide.flags);

    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}

void restore (TalvoraAudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

/** The fill renderer draws what the editor holds. */
void expectFillShows (const CurveEditor& editor, const CurveShape& drawn)
{
    // actingShape gives the curve the fill is expected to show for the editor's mode; the sampled
    // indices run from the first to the last table entry.
    const auto shape = curveeditortest::actingShape (editor.getMode(), drawn);
    const auto lut = editor.getDisplayedCurve().copyLut();

    for (const auto i : { 0, 200, 512, 900, 1023 })
    {
        // Index i of the table sits at −180 + 180·i/(lutSize−1) dB, so index 0 is −180 dB and the
        // last index is 0 dB. The expected value is clamped to −180…0 dB.
        const auto x = -180.0f + 180.0f * static_cast<float> (i) / static_cast<float> (DisplayedCurve::lutSize - 1);
        EXPECT_NEAR (lut[static_cast<size_t> (i)], std::clamp (curveeditortest::curveAt (shape.points, shape.flags, x), -180.0f, 0.0f), 1e-4f);
    }
}

class CurveEditorFollow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a DISPLAY variable no window can open, so the case is skipped rather than
        // failed.
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display: run under tools/with-display.sh";

        window = std::make_unique<editortest::EditorWindow>();
        // Lets the window open and the editors copy the published curves before any step of a case
        // runs.
        editortest::pumpMessages (100);
    }

    CurveEditor& curveEditor (const char* name) { return editortest::child<CurveEditor> (*window->editor, name); }

    std::unique_ptr<editortest::EditorWindow> window;
};

TEST_F (CurveEditorFollow, EveryOpenCurveEditorShowsARestoredState)
{
    restore (window->processor, savedStateWithNewCurves());

    const std::pair<const char*, const CurveShape*> expected[] {
        { "stereoEditor", &restoredStereo }, { "midEditor", &restoredMid }, { "sideEditor", &restoredSide }
    };

    for (const auto& [name, wanted] : expected)
    {
        const auto* shape = wanted; // a lambda cannot capture a structured binding before C++20
        auto& editor = curveEditor (name);
        // Each editor, including hidden ones, must pick up its own mode's curve and not only the
        // one on screen.
        EXPECT_TRUE (pumpUntil ([&] { return shapeOf (editor) == *shape; })) << name << ", hidden ones included";
        expectFillShows (editor, *shape);
    }

    // The open window draws what a freshly opened one does.
    auto& stereo = curveEditor ("stereoEditor");
    // A new editor built from the restored processor state is the reference for what the already
    // open editor should draw.
    CurveEditor fresh (window->processor.getState(), CurveMode::Stereo);
    fresh.setSize (stereo.getWidth(), stereo.getHeight());
    EXPECT_TRUE (curveeditortest::samePixels (curveeditortest::overlayOf (stereo), curveeditortest::overlayOf (fresh)));
}

TEST_F (CurveEditorFollow, TheFirstEditAfterARestoreStartsFromTheRestoredCurve)
{
    auto& stereo = curveEditor ("stereoEditor");
    auto& mouse = *window->mouse;

    // An edit before the restore, so that the editor has a curve of its own to lose.
    const auto onOldCurve = mouse.at (stereo, belowCurve (stereo, -60.0f));
    // A press below the default curve at −60 dB inserts a point and drags it, so the editor holds
    // three points of its own before the restore.
    mouse.press (onOldCurve);
    mouse.dragTo (onOldCurve.translated (0.0f, 30.0f));
    mouse.release (onOldCurve.translated (0.0f, 30.0f));
    ASSERT_TRUE (pumpUntil ([&] { return published (window->processor, CurveMode::Stereo) == shapeOf (stereo); }));
    ASSERT_EQ (stereo.getPoints().size(), 3u);

    // The restore arrives, and the user presses on the restored curve before any timer tick:
    // the press inserts a point there and drags it down.
    restore (window->processor, savedStateWithNewCurves());
    // The press lands exactly on the restored curve at −35 dB, inside its straight middle segment,
    // so it only hits the curve if the editor has already taken the restored shape.
    const auto restoredY = curveeditortest::curveAt (restoredStereo.points, restoredStereo.flags, -35.0f);
    const auto onCurve = mouse.at (stereo, pixelOf (stereo, -35.0f, restoredY));
    mouse.press (onCurve);
    mouse.dragTo (onCurve.translated (0.0f, 20.0f));
    mouse.release (onCurve.translated (0.0f, 20.0f));
    pumpUntil ([&] { return published (window->processor, CurveMode::Stereo) == shapeOf (stereo); }); // the last move

    auto expected = restoredStereo;
    // Splitting the straight segment gives two straight halves, so the flags go from 0,1,0 to
    // 0,1,1,0. The new point's y comes from the drag, so it is read back from the editor.
    expected.points.insert (expected.points.begin() + 2, stereo.getPoints()[2]);
    expected.flags = { 0, 1, 1, 0 };
    // The x is only checked to 0.2 dB because the press goes through a screen position.
    EXPECT_NEAR (stereo.getPoints()[2].first, -35.0f, 0.2f);
    EXPECT_EQ (shapeOf (stereo), expected);
    EXPECT_EQ (published (window->processor, CurveMode::Stereo), expected);
}

TEST_F (CurveEditorFollow, ADragInProgressWhenAStateArrivesDoesNotOverwriteIt)
{
    auto& stereo = curveEditor ("stereoEditor");
    auto& mouse = *window->mouse;
    // The press is 2 px left of and below the last point's pixel, inside the window, so it takes
    // hold of that end point.
    const auto lastPoint = mouse.at (stereo, pixelOf (stereo, 0.0f, 0.0f) + juce::Point<float> (-2.0f, 2.0f));

    mouse.press (lastPoint);
    mouse.dragTo (lastPoint.translated (0.0f, 100.0f));
    // Waits until the drag has been published, so the restore arrives while the processor holds a
    // dragged curve.
    ASSERT_TRUE (pumpUntil ([&] { return published (window->processor, CurveMode::Stereo).points.back().second < 0.0f; }))
        << "the drag is handed over";

    restore (window->processor, savedStateWithNewCurves());

    // Further moves of the same press after the restore must not bring the dragged point back.
    for (const auto dy : { 150.0f, 200.0f })
    {
        mouse.dragTo (lastPoint.translated (0.0f, dy));
        editortest::pumpMessages (30);
    }

    mouse.release (lastPoint.translated (0.0f, 200.0f));
    editortest::pumpMessages (60);

    // Once the press ends, the restored curve holds both in the processor and in the editor.
    EXPECT_EQ (published (window->processor, CurveMode::Stereo), restoredStereo);
    EXPECT_EQ (shapeOf (stereo), restoredStereo);
}
} // namespace
