/*
 * Checks the editor's undo history end to end: curve drags, clicks, right-clicks, control
 * gestures, typed values and preset loads must each become exactly one step that Ctrl+Z and
 * Ctrl+Shift+Z or Ctrl+Y walk through. The fixture opens a real EditorWindow, sends keys through
 * the editor's peer, and after every step checks both the curve drawn on screen and the one the
 * processor publishes. One test places the editor inside a frame that takes the keyboard focus,
 * one checks that a restored state clears the history, and the last drives EditHistory directly
 * with parameter gestures to check how many steps it keeps.
 */
#include "EditorTestSupport.h"
#include "curveeditor/CurveEditorTestSupport.h"

#include "editor/PresetBar.h"
#include "state/ParameterIds.h"

using namespace editortest;
using curveeditortest::belowCurve;
using curveeditortest::overlayOf;
using curveeditortest::pixelOf;
using curveeditortest::published;
using curveeditortest::samePixels;
using curveeditortest::shapeOf;

namespace
{
class EditHistoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test here opens a window, so without an X display the test is skipped.
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display: run under tools/with-display.sh";

        window = std::make_unique<EditorWindow>();
        pumpMessages (100);
    }

    CurveEditor& curveEditor (const char* name) { return child<CurveEditor> (*window->editor, name); }
    Mouse& mouse() { return *window->mouse; }

    /** A key as the window system delivers it to the editor's window. */
    void pressKey (int keyCode, int modifierFlags)
    {
        const auto mods = juce::ModifierKeys (modifierFlags);
        // The modifier flags become global only while this key is handled and are cleared right
        // after, so no later event in the test carries them.
        juce::ModifierKeys::currentModifiers = mods;
        window->editor->getPeer()->handleKeyPress (juce::KeyPress (keyCode, mods, 0));
        juce::ModifierKeys::currentModifiers = {};
        pumpMessages();
    }

    void undo() { pressKey ('z', juce::ModifierKeys::commandModifier); }
    void redo() { pressKey ('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier); }
    // A second redo binding: the command modifier with a lowercase y and no Shift.
    void redoWithY() { pressKey ('y', juce::ModifierKeys::commandModifier); }

    /** Presses at a point of the curve editor, drags by an offset and lets go. */
    void dragIn (CurveEditor& editor, juce::Point<float> from, juce::Point<float> by)
    {
        // from is in the curve editor's own coordinates; mouse().at maps it onto the window.
        const auto start = mouse().at (editor, from);
        mouse().press (start);
        // A midway move first, so the drag arrives as several events.
        mouse().dragTo (start + by / 2.0f);
        mouse().dragTo (start + by);
        mouse().release (start + by);
        pumpUntil ([&] { return published (window->processor, editor.getMode()) == shapeOf (editor); }); // the last move
    }

    void expectShown (CurveEditor& editor, const CurveShape& expected, const char* when)
    {
        // Redrawing after an undo may be delayed, so this waits for the screen first; the
        // processor's copy is then checked on its own, so a mismatch shows which side lags.
        pumpUntil ([&] { return shapeOf (editor) == expected; });
        EXPECT_EQ (shapeOf (editor), expected) << when << ": on screen";
        EXPECT_EQ (published (window->processor, editor.getMode()), expected) << when << ": in the processor";
    }

    std::unique_ptr<EditorWindow> window;
};

TEST_F (EditHistoryTest, ADragThenCtrlZGivesBackTheCurveExactly)
{
    auto& stereo = curveEditor ("stereoEditor");
    const auto before = shapeOf (stereo);
    const auto imageBefore = overlayOf (stereo);

    // Presses below the curve at -40 dB and drags 30 px right and 80 px down; afterwards the curve
    // must have three points.
    dragIn (stereo, belowCurve (stereo, -40.0f), { 30.0f, 80.0f });
    const auto after = shapeOf (stereo);
    ASSERT_EQ (after.points.size(), 3u);
    ASSERT_EQ (published (window->processor, CurveMode::Stereo), after);
    // The overlay image must change here, or the pixel comparison after the undo would prove
    // nothing.
    ASSERT_FALSE (samePixels (overlayOf (stereo), imageBefore));

    undo();
    expectShown (stereo, before, "undone");
    EXPECT_TRUE (samePixels (overlayOf (stereo), imageBefore)) << "the window shows the curve as it was";
    const auto lut = stereo.getDisplayedCurve().copyLut();
    // Samples entry 512 of the displayed lookup table; the expected value -180 + 180 * 512 / 1023
    // is about -89.9, inside the clamp range of -120..0, so the clamp leaves it unchanged.
    EXPECT_NEAR (lut[512], std::clamp (-180.0f + 180.0f * 512.0f / 1023.0f, -120.0f, 0.0f), 1e-3f) << "the fill follows";

    redo();
    expectShown (stereo, after, "redone with Ctrl+Shift+Z");

    // The undo comes first so that Ctrl+Y has a step to redo.
    undo();
    redoWithY();
    expectShown (stereo, after, "redone with Ctrl+Y");
}

TEST_F (EditHistoryTest, EachCurveEditIsOneStepOnAnyCurve)
{
    auto& picker = child<IOSPicker> (*window->editor, "curveModePicker");
    // A click at 5/6 of the picker's width hits the centre of its third segment, which shows the
    // side editor.
    mouse().click (mouse().at (picker, { static_cast<float> (picker.getWidth()) * 5.0f / 6.0f, static_cast<float> (picker.getHeight()) / 2.0f }));
    pumpMessages();
    auto& side = curveEditor ("sideEditor");
    ASSERT_TRUE (side.isVisible());

    const auto stereoBefore = published (window->processor, CurveMode::Stereo);
    // The pixel position of the side curve's i-th point, read afresh on every call because the
    // points move between edits.
    const auto point = [&side] (size_t i) { return pixelOf (side, side.getPoints()[i].first, side.getPoints()[i].second); };
    // shapes[k] is the curve after k edits, with shapes[0] the untouched curve; each edit below
    // appends the shape it produced.
    std::vector<CurveShape> shapes { shapeOf (side) };

    dragIn (side, belowCurve (side, -50.0f), { 0.0f, 60.0f }); // a point added and pulled down
    shapes.push_back (shapeOf (side));
    dragIn (side, point (1), { -40.0f, -20.0f }); // moved, in one drag of several events
    shapes.push_back (shapeOf (side));
    mouse().rightClick (mouse().at (side, belowCurve (side, -20.0f))); // the segment under it made straight
    pumpMessages();
    shapes.push_back (shapeOf (side));
    mouse().click (mouse().at (side, point (1))); // removed
    pumpMessages();
    shapes.push_back (shapeOf (side));

    // Each edit must have done what its comment says before the history is walked.
    ASSERT_EQ (shapes[1].points.size(), 3u);
    ASSERT_NE (shapes[2], shapes[1]);
    ASSERT_EQ (shapes[3].flags, (SegmentFlags { 0, 1 }));
    ASSERT_EQ (shapes[4].points.size(), 2u);

    // Walks back from the last shape: with five shapes, four undos end at shapes[0].
    for (auto step = shapes.size() - 1; step > 0; --step)
    {
        undo();
        expectShown (side, shapes[step - 1], "undone");
    }

    // One more undo with nothing left to undo must leave the curve as it is.
    undo();
    expectShown (side, shapes.front(), "nothing left to undo");

    for (size_t step = 1; step < shapes.size(); ++step)
    {
        redo();
        expectShown (side, shapes[step], "redone");
    }

    EXPECT_EQ (published (window->processor, CurveMode::Stereo), stereoBefore) << "other curves untouched";
}

TEST_F (EditHistoryTest, ParameterChangesFromTheControlsAreOneStepPerGesture)
{
    auto& processor = window->processor;
    auto& editor = *window->editor;
    auto& stereo = curveEditor ("stereoEditor");

    // A snapshot of the four parameters the controls below change plus the stereo curve, compared
    // exactly.
    struct Values
    {
        float attack, asym, oversampling, mix;
        CurveShape curve;
        bool operator== (const Values& o) const
        {
            return attack == o.attack && asym == o.asym && oversampling == o.oversampling && mix == o.mix && curve == o.curve;
        }
    };

    const auto current = [&]
    {
        return Values { plainValue (processor, ParameterIds::attack), plainValue (processor, ParameterIds::asymMode),
                        plainValue (processor, ParameterIds::oversampling), plainValue (processor, ParameterIds::mix),
                        published (processor, CurveMode::Stereo) };
    };

    std::vector<Values> states { current() };
    // Messages are pumped first, so the change has reached the processor before the snapshot.
    const auto changed = [&] { pumpMessages(); states.push_back (current()); };

    const auto attackAt = mouse().centreOf (child<TextValueSlider> (editor, ParameterIds::attack));
    mouse().press (attackAt);
    // Three drag events within one press; the whole drag must still be one step.
    for (const auto dy : { -10.0f, -25.0f, -40.0f })
        mouse().dragTo (attackAt.translated (0.0f, dy));
    mouse().release (attackAt.translated (0.0f, -40.0f));
    changed();

    mouse().click (mouse().centreOf (toggleWithText (editor, "Asym")));
    changed();

    auto& oversampling = child<IOSPicker> (editor, "oversamplingPicker");
    // A click at 60 % of the picker's width, 10 px down, selects a different oversampling choice.
    mouse().click (mouse().at (oversampling, { static_cast<float> (oversampling.getWidth()) * 0.6f, 10.0f }));
    changed();

    dragIn (stereo, belowCurve (stereo, -30.0f), { 0.0f, 50.0f });
    changed();

    auto& mix = child<TextValueSlider> (editor, ParameterIds::mix);
    // A click on a TextValueSlider opens its text editor; typing 42 and Return commits the value
    // as one step.
    mouse().click (mouse().centreOf (mix));
    ASSERT_NE (mix.getCurrentTextEditor(), nullptr);
    mix.getCurrentTextEditor()->setText ("42", false);
    mix.getCurrentTextEditor()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    changed();

    // Each gesture must have changed something, or an undo that does nothing would pass unnoticed.
    for (size_t i = 1; i < states.size(); ++i)
        ASSERT_FALSE (states[i] == states[i - 1]) << "step " << i << " changed something";

    for (auto step = states.size() - 1; step > 0; --step)
    {
        undo();
        EXPECT_TRUE (current() == states[step - 1]) << "undo to " << step - 1;
    }

    // After all five undos the slider's text must show the original value too, not only the
    // parameter.
    EXPECT_EQ (child<TextValueSlider> (editor, ParameterIds::attack).getText(), "25 ms") << "controls show undone values";

    for (size_t step = 1; step < states.size(); ++step)
    {
        redo();
        EXPECT_TRUE (current() == states[step]) << "redo to " << step;
    }
}

// Inside a host's frame that takes the keyboard focus itself (as the Standalone's window does),
// the keys after a typed value must still reach the editor, not stop at the frame.
TEST (EditHistoryInAFrame, UndoAndRedoWorkAtOnceAfterAValueWasTyped)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display: run under tools/with-display.sh";

    // Built with the editor factory, so createEditorIfNeeded gives a TalvoraAudioProcessorEditor,
    // which is cast back below.
    TalvoraAudioProcessor processor { Edition::Stereo, TalvoraAudioProcessorEditor::create };
    std::unique_ptr<TalvoraAudioProcessorEditor> editor (static_cast<TalvoraAudioProcessorEditor*> (processor.createEditorIfNeeded()));
    juce::Component frame;
    // The frame wants the keyboard focus itself, like a host window that keeps the focus.
    frame.setWantsKeyboardFocus (true);
    frame.setSize (editor->getWidth(), editor->getHeight());
    frame.addAndMakeVisible (*editor);
    auto shown = std::make_unique<OnDesktop> (frame);
    Mouse mouse (frame);
    Keyboard keyboard (frame);
    ASSERT_TRUE (focusWindow (frame));
    frame.grabKeyboardFocus();
    ASSERT_TRUE (frame.hasKeyboardFocus (false)) << "the frame takes the focus";

    auto& mix = child<TextValueSlider> (*editor, ParameterIds::mix);
    // ASSERT_ inside this void lambda only returns from the lambda, so the test carries on after a
    // failure there.
    const auto typeIntoMix = [&] (const char* text, int closingKey)
    {
        mouse.click (mouse.centreOf (mix));
        ASSERT_NE (mix.getCurrentTextEditor(), nullptr);
        ASSERT_TRUE (mix.getCurrentTextEditor()->hasKeyboardFocus (false));
        keyboard.type (text);
        keyboard.press (closingKey);
        pumpMessages();
    };
    const auto mixAfter = [&] (auto action)
    {
        action();
        pumpMessages();
        return plainValue (processor, ParameterIds::mix);
    };

    typeIntoMix ("42", juce::KeyPress::returnKey);
    ASSERT_EQ (plainValue (processor, ParameterIds::mix), 42.0f);
    // 80 is mix's value before the typed 42, so a single undo removes exactly the typed change.
    EXPECT_EQ (mixAfter ([&] { keyboard.undo(); }), 80.0f) << "Ctrl+Z right after Enter";
    EXPECT_EQ (mixAfter ([&] { keyboard.redo(); }), 42.0f) << "Ctrl+Shift+Z";

    // Escape abandons the typed 7: mix stays at 42 and no step is added, so the next undo still
    // goes back to 80.
    typeIntoMix ("7", juce::KeyPress::escapeKey);
    ASSERT_EQ (plainValue (processor, ParameterIds::mix), 42.0f);
    EXPECT_EQ (mixAfter ([&] { keyboard.undo(); }), 80.0f) << "Ctrl+Z right after Escape";

    // The desktop window goes before the editor is closed.
    shown.reset();
    closeEditor (processor, editor);
}

TEST_F (EditHistoryTest, ARestoredStateClearsTheHistory)
{
    auto& stereo = curveEditor ("stereoEditor");
    // Two steps are recorded, the curve drag and the Asym click, before the state is replaced.
    dragIn (stereo, belowCurve (stereo, -30.0f), { 0.0f, 50.0f });
    mouse().click (mouse().centreOf (toggleWithText (*window->editor, "Asym")));
    ASSERT_EQ (plainValue (window->processor, ParameterIds::asymMode), 1.0f);

    juce::MemoryBlock state;
    // A freshly constructed processor's state is the state to restore.
    TalvoraAudioProcessor().getStateInformation (state);
    window->processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    const auto restored = published (window->processor, CurveMode::Stereo);
    ASSERT_TRUE (pumpUntil ([&] { return shapeOf (stereo) == restored; }));

    // The restore cleared the history, so Ctrl+Z must change nothing: the curve stays restored and
    // Asym stays off.
    undo();
    expectShown (stereo, restored, "after Ctrl+Z");
    EXPECT_EQ (plainValue (window->processor, ParameterIds::asymMode), 0.0f);
}

TEST_F (EditHistoryTest, EachPresetChangeIsOneStepThatGivesBackTheExactStateBefore)
{
    auto& stereo = curveEditor ("stereoEditor");
    auto& bar = child<PresetBar> (*window->editor, "presetBar");
    // The whole saved state as a MemoryBlock, so equal blocks mean byte-for-byte equal states.
    const auto state = [this]
    {
        juce::MemoryBlock block;
        window->processor.getStateInformation (block);
        return block;
    };

    const auto original = state();
    dragIn (stereo, belowCurve (stereo, -30.0f), { 0.0f, 50.0f });
    mouse().click (mouse().centreOf (toggleWithText (*window->editor, "Asym")));
    const auto edited = state();
    const auto editedCurve = shapeOf (stereo);

    const std::initializer_list<std::pair<const char*, std::function<void()>>> ways {
        { "from the menu", [&] { bar.handleMenuResult (PresetBar::firstPresetItem + 3); } },
        { "with the next arrow", [&] { mouse().click (mouse().centreOf (child (bar, "nextPreset"))); } },
        { "by the host's program change", [&] { window->processor.setCurrentProgram (5); } },
    };

    // Each pass loads, undoes, redoes and undoes again, so every pass starts from the edited
    // state.
    for (const auto& [way, load] : ways)
    {
        load();
        // Loading may finish later; waiting until the state differs from the edited one also
        // proves that a preset was applied.
        ASSERT_TRUE (pumpUntil ([&] { return state() != edited; })) << way;
        const auto loaded = state();

        undo();
        EXPECT_TRUE (state() == edited) << way << ": Ctrl+Z gives back the edited state, curves and name included";
        expectShown (stereo, editedCurve, way);

        redo();
        EXPECT_TRUE (state() == loaded) << way << ": Ctrl+Shift+Z loads the preset again";
        undo();
    }

    // These two undos remove the Asym click and then the curve drag, the steps made before any
    // preset.
    undo();
    undo();
    EXPECT_TRUE (state() == original) << "the edits before the presets are still there to undo";
}

TEST (EditHistoryCapacity, KeepsTheLatestTwoHundredSteps)
{
    TalvoraAudioProcessor processor;
    // EditHistory runs here on the processor alone, with no editor open.
    EditHistory history (processor);
    auto& attack = *processor.getParameters().getParameter (ParameterIds::attack);

    // As a control's attachment sends them: each change one gesture.
    for (int i = 1; i <= 250; ++i)
    {
        attack.beginChangeGesture();
        attack.setValueNotifyingHost (static_cast<float> (i) / 250.0f);
        attack.endChangeGesture();
    }

    // Counts undos until undo returns false.
    auto undone = 0;
    while (history.undo())
        ++undone;

    EXPECT_EQ (undone, static_cast<int> (EditHistory::capacity));
    // With the two hundred steps the test's name gives, 250 changes drop the first 50, so undoing
    // every kept step leaves attack at the value of step 50, 50 / 250 = 0.2.
    EXPECT_FLOAT_EQ (attack.getValue(), 50.0f / 250.0f);
    // Redo still works after every kept step has been undone.
    EXPECT_TRUE (history.redo());
}
} // namespace
