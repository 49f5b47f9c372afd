/*
 * Drives a curve editor on a processor with keys, clicks and typed text and checks the exact
 * levels it lands on. Counted wraps the fixture: it counts each edit handed to onEdit and fails on
 * one that leaves the shape unchanged, so tests can assert one edit per step, and its helpers type
 * into the entry panel's fields and then wait for the posted reply. The tests cover the ratio and
 * level texts of PointReadout, selecting and moving points by key, placing a point through typed
 * levels, building a compressor knee from typed threshold, ratio and knee, and snapping a
 * Ctrl-drag to whole decibels.
 */
#include "CurveEditorTestSupport.h"

#include "curveeditor/PointReadout.h"
#include "presets/CurveDesign.h"

using namespace curveeditortest;

namespace
{
// A hard knee at -30 dB with 3:1 above it, and the identity below.
const CurvePoints hardKnee { { -180.0f, -180.0f }, { -30.0f, -30.0f }, { 0.0f, -20.0f } };
// One flag per segment of the three-point hardKnee.
const SegmentFlags straight { 1, 1 };

/** An editor on a processor, counting the edits it hands on, as the undo history takes them. */
struct Counted : EditorOnProcessor
{
    explicit Counted (const CurvePoints& points = hardKnee, const SegmentFlags& flags = straight)
        : EditorOnProcessor (CurveMode::Stereo, points, flags)
    {
        // Each edit handed on must change the shape, so a no-op edit fails the test as well as
        // raising the count.
        editor->onEdit = [this] (CurveMode, const CurveShape& before, const CurveShape& after)
        {
            ++edits;
            EXPECT_NE (before, after);
        };
    }

    bool press (const juce::KeyPress& key) { return editor->keyPressed (key); }

    /** Types into the open fields, one text per field, and presses a key in the last; waits
        for the field's answer, which comes as a message. */
    void typeAndPress (const juce::StringArray& texts, int keyCode = juce::KeyPress::returnKey)
    {
        auto* panel = editor->getEntryPanel();
        ASSERT_NE (panel, nullptr);
        // Texts fill fields 0, 1, ... in order and the key goes to the field of the last text, so
        // texts must not be empty.
        for (int i = 0; i < texts.size(); ++i)
            panel->field (i).setText (texts[i]);
        panel->field (texts.size() - 1).keyPressed (juce::KeyPress (keyCode));
        test::deliverPostedMessages();
    }

    void typeAndReturn (const juce::StringArray& texts) { typeAndPress (texts); }

    /** Both presses of a double-click, then the double-click itself, as the window sends them. */
    void doubleClick (juce::Point<float> at)
    {
        // The click count is 1 on the first press and 2 on the second, as a window reports a
        // double-click, before the double-click event itself.
        for (const auto clicks : { 1, 2 })
        {
            editor->mouseDown (mouseEvent (*editor, at, leftButton, at, clicks));
            editor->mouseUp (mouseEvent (*editor, at, juce::ModifierKeys(), at, clicks));
        }
        editor->mouseDoubleClick (mouseEvent (*editor, at, juce::ModifierKeys(), at, 2));
    }

    int edits = 0;
};

juce::KeyPress key (int code, int modifiers = 0)
{
    // No text character, so only the key code and modifiers identify the key.
    return juce::KeyPress (code, juce::ModifierKeys (modifiers), 0);
}
} // namespace

TEST (PointReadout, NamesRatiosAsCompressorsDo)
{
    struct Case
    {
        std::pair<float, float> from, to;
        const char* ratio;
    };
    // The ratio is input span over output span: -30 to 0 in and -30 to -20 out gives 30 / 10 =
    // 3:1; 20 / 6 gives 3.33:1; a flat output gives inf:1; and 20 in over 40 out gives the
    // expander's 1:2.
    const Case cases[] = {
        { { -60.0f, -60.0f }, { -30.0f, -30.0f }, "1:1" },
        { { -30.0f, -30.0f }, { 0.0f, -20.0f }, "3:1" },
        { { -20.0f, -20.0f }, { 0.0f, -14.0f }, "3.33:1" },
        { { -20.0f, -20.0f }, { 0.0f, -20.0f }, "inf:1" },
        { { -60.0f, -80.0f }, { -40.0f, -40.0f }, "1:2" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PointReadout::ratioBetween (c.from, c.to), c.ratio);

    // Index 1 is the knee; the last point, index 2, has no segment above it, so only its ratio
    // below is named.
    EXPECT_EQ (PointReadout::levels (hardKnee, 1), "-30.0 dB in, -30.0 dB out");
    EXPECT_EQ (PointReadout::ratios (hardKnee, 1), "1:1 below, 3:1 above");
    EXPECT_EQ (PointReadout::ratios (hardKnee, 2), "3:1 below");
}

// Ctrl+arrows select, arrows move by 1 dB and Shift+arrows by 0.1 dB; each step is one edit;
// the end point keeps its input level and a middle point stays between its neighbours.
TEST (CurveEditorKeyboard, SelectsAndMovesPointsOneEditPerStep)
{
    Counted fixture;
    auto& editor = *fixture.editor;

    EXPECT_FALSE (fixture.press (key (juce::KeyPress::upKey))) << "nothing selected, nothing moves";
    // Ctrl+Left with nothing selected picks the last point, index 2, and a second press moves to
    // index 1.
    EXPECT_TRUE (fixture.press (key (juce::KeyPress::leftKey, juce::ModifierKeys::commandModifier)));
    EXPECT_EQ (editor.getSelectedIndex(), 2);
    fixture.press (key (juce::KeyPress::leftKey, juce::ModifierKeys::commandModifier));
    EXPECT_EQ (editor.getSelectedIndex(), 1);

    // From (-30, -30): Up raises the output by 1, Right the input by 1 and Shift+Down lowers the
    // output by 0.1, giving (-29, -29.1) after three edits.
    fixture.press (key (juce::KeyPress::upKey));
    fixture.press (key (juce::KeyPress::rightKey));
    fixture.press (key (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (fixture.edits, 3);
    EXPECT_NEAR (editor.getPoints()[1].first, -29.0f, 1e-4f);
    EXPECT_NEAR (editor.getPoints()[1].second, -29.1f, 1e-4f);
    EXPECT_EQ (fixture.published().points, editor.getPoints());

    // Forty 1 dB steps would carry the input past the last point's 0 dB; the point stops short of
    // it instead.
    for (int i = 0; i < 40; ++i)
        fixture.press (key (juce::KeyPress::rightKey));
    EXPECT_LT (editor.getPoints()[1].first, 0.0f);
    EXPECT_EQ (editor.getPoints().size(), 3u) << "held against its neighbour, not deleted";

    // On the end point Left leaves the input at 0 dB, and Down takes the output from -20 to -21.
    fixture.press (key (juce::KeyPress::rightKey, juce::ModifierKeys::commandModifier));
    fixture.press (key (juce::KeyPress::leftKey));
    fixture.press (key (juce::KeyPress::downKey));
    EXPECT_EQ (editor.getPoints()[2], (std::pair { 0.0f, -21.0f }));

    fixture.press (key (juce::KeyPress::escapeKey));
    EXPECT_EQ (editor.getSelectedIndex(), -1);
}

TEST (CurveEditorKeyboard, DeleteRemovesTheSelectedMiddlePointAsOneEdit)
{
    Counted fixture;
    // From no selection Ctrl+Right picks the first point, and the second press the middle one.
    fixture.press (key (juce::KeyPress::rightKey, juce::ModifierKeys::commandModifier));
    fixture.press (key (juce::KeyPress::rightKey, juce::ModifierKeys::commandModifier));
    ASSERT_EQ (fixture.editor->getSelectedIndex(), 1);

    EXPECT_TRUE (fixture.press (key (juce::KeyPress::deleteKey)));
    EXPECT_EQ (fixture.editor->getPoints().size(), 2u);
    EXPECT_EQ (fixture.edits, 1);
    EXPECT_EQ (fixture.editor->getSelectedIndex(), -1);
}

// A double-click on a middle point gives it back after its first click deleted it, and opens
// its fields; typed levels with or without units place it; refused text changes nothing.
TEST (CurveEditorTypedPoint, DoubleClickOpensFieldsThatPlaceThePoint)
{
    Counted fixture;
    auto& editor = *fixture.editor;

    // The first click removes the point; the double-click restores it and opens the fields, the
    // input one showing -30.0 dB.
    fixture.doubleClick (pixelOf (editor, -30.0f, -30.0f));
    ASSERT_NE (editor.getEntryPanel(), nullptr);
    EXPECT_EQ (editor.getPoints(), hardKnee) << "the point the first click took is back";
    EXPECT_EQ (editor.getEntryPanel()->field (0).getText(), "-30.0 dB");

    struct Case
    {
        const char* in;
        const char* out;
        bool taken;
    };
    const Case refused[] = {
        { "abc", "-30", false },
        { "-30", "", false },
        { "0", "-20", false },    // on the last point's input
        { "-200", "-20", false }, // below the first point's
        { "-30", "5 dB", false }, // above full scale
        { "nan", "-20", false },
    };
    // Each refusal keeps the panel open and marked and the curve unchanged; each pass overwrites
    // both fields.
    for (const auto& c : refused)
    {
        fixture.typeAndReturn ({ c.in, c.out });
        ASSERT_NE (editor.getEntryPanel(), nullptr) << c.in << ", " << c.out;
        EXPECT_TRUE (editor.getEntryPanel()->showsRefusal());
        EXPECT_EQ (editor.getPoints(), hardKnee);
    }

    const auto editsBefore = fixture.edits;
    // Units and surrounding spaces are accepted; a taken entry closes the panel and counts as one
    // edit.
    fixture.typeAndReturn ({ "-24 dB", " -26.5 " });
    EXPECT_EQ (editor.getEntryPanel(), nullptr);
    EXPECT_EQ (editor.getPoints()[1], (std::pair { -24.0f, -26.5f }));
    EXPECT_EQ (fixture.published().points, editor.getPoints());
    EXPECT_EQ (fixture.edits, editsBefore + 1);
}

TEST (CurveEditorTypedPoint, ReturnOnTheLastPointTypesOnlyItsOutput)
{
    Counted fixture;
    fixture.press (key (juce::KeyPress::leftKey, juce::ModifierKeys::commandModifier));
    // With the last point selected, Return opens its fields with the input read-only; the result
    // keeps input 0 and takes the output -12 dB.
    EXPECT_TRUE (fixture.press (key (juce::KeyPress::returnKey)));

    auto* panel = fixture.editor->getEntryPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->field (0).isReadOnly());
    fixture.typeAndReturn ({ "0", "-12" });
    EXPECT_EQ (fixture.editor->getPoints()[2], (std::pair { 0.0f, -12.0f }));

    fixture.press (key (juce::KeyPress::returnKey));
    // Escape in the last field closes the panel without an edit, so the count stays at the one
    // from before.
    fixture.typeAndPress ({ "0", "-3" }, juce::KeyPress::escapeKey);
    EXPECT_EQ (fixture.editor->getEntryPanel(), nullptr);
    EXPECT_EQ (fixture.edits, 1) << "Escape changes nothing";
}

// Threshold, ratio and knee build the same curve as the factory presets' design.
TEST (CurveEditorKnee, TypedKneeBuildsTheDesignedCurve)
{
    struct Case
    {
        juce::StringArray texts;
        CurveDesign design;
    };
    // Units and the ":1" are optional; "inf" matches a design ratio of 0, and a typed 0 dB knee
    // matches the design built without a knee argument.
    const Case cases[] = {
        { { "-20 dB", "4:1", "6 dB" }, CurveDesign::compressor (-20.0f, 4.0f, 6.0f) },
        { { "-12", "2", "0" }, CurveDesign::compressor (-12.0f, 2.0f) },
        { { "-6", "inf", "2" }, CurveDesign::compressor (-6.0f, 0.0f, 2.0f) },
    };
    for (const auto& c : cases)
    {
        Counted fixture;
        // The key k opens the three knee fields.
        EXPECT_TRUE (fixture.press (juce::KeyPress ('k')));
        fixture.typeAndReturn (c.texts);
        EXPECT_EQ (fixture.editor->getEntryPanel(), nullptr) << c.texts.joinIntoString (" ");
        EXPECT_EQ (fixture.published().points, c.design.points());
        EXPECT_EQ (fixture.published().segLinear, c.design.flags());
        EXPECT_EQ (fixture.edits, 1);
    }

    // Each refused set leaves the panel open and marked, and hands on no edit.
    const juce::StringArray refused[] = {
        { "-20", "0.5", "6" }, // expands: not a compressor's ratio
        { "-2", "4", "6" },    // the knee would end above full scale
        { "x", "4", "6" },
        { "-20", "4", "-3" },
    };
    for (const auto& texts : refused)
    {
        Counted fixture;
        fixture.press (juce::KeyPress ('k'));
        fixture.typeAndReturn (texts);
        ASSERT_NE (fixture.editor->getEntryPanel(), nullptr) << texts.joinIntoString (" ");
        EXPECT_TRUE (fixture.editor->getEntryPanel()->showsRefusal());
        EXPECT_EQ (fixture.edits, 0);
    }
}

TEST (CurveEditorGrid, CtrlDragPutsThePointOnWholeDecibels)
{
    Counted fixture;
    auto& editor = *fixture.editor;
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier);

    // Dragging with Ctrl from the knee towards (-25.37, -28.61) dB lands on the nearest whole
    // decibels, (-25, -29).
    Gesture (editor, pixelOf (editor, -30.0f, -30.0f)).dragTo (pixelOf (editor, -25.37f, -28.61f), ctrl).release();
    EXPECT_EQ (editor.getPoints()[1], (std::pair { -25.0f, -29.0f }));
    EXPECT_EQ (editor.getSelectedIndex(), 1) << "a dragged point stays selected";
}
