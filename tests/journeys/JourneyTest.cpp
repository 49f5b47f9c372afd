#include "StandaloneSession.h"
#include "editor/EditorTestSupport.h"

#include "presets/CurveDesign.h"
#include "state/ParameterIds.h"

/**
    Journeys through the built Standalone as a person makes them: the real pointer and keys
    through the X server, the window manager's focus, menus in their own windows. Where a
    control sits comes from the same editor built here; what happened is read from what the
    program saved when its window closed.
*/
namespace
{
namespace id = ParameterIds;

// The preset menu's rows at the editor's standard size: the look's item height and border.
constexpr int menuItemHeight = 22;
constexpr int menuBorder = 2;

// How long a person looks at a menu or a dialog before acting on it.
constexpr int readingMilliseconds = 300;

// A field opens when the click's release has gone through the program: a person does not type sooner.
constexpr int fieldOpeningMilliseconds = 150;

// A value read back through its normalised form.
constexpr float tolerance = 1.0e-4f;

/** A saved state read back into a processor, for its values. */
struct Outcome
{
    explicit Outcome (const juce::MemoryBlock& state)
    {
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }

    float value (const char* parameterID)
    {
        auto* parameter = processor.getParameters().getParameter (parameterID);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    TalvoraAudioProcessor processor;
};

class Journey : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! input.isAvailable())
            GTEST_SKIP() << "needs an X display with XTest: run under tools/with-display.sh";

        app = std::make_unique<StandaloneSession> (input, MORVANE_STANDALONE, editor->getWidth(), editor->getHeight());
        ASSERT_TRUE (app->isRunning()) << "the Standalone's editor did not show: " << app->describeWindows();
    }

    /** A point of a control (the whole editor for an empty ID), as fractions of its width and height, on the screen. */
    juce::Point<int> pointOf (const juce::String& componentID, float fx = 0.5f, float fy = 0.5f)
    {
        auto& component = componentID.isEmpty() ? *editor : editortest::child (*editor, componentID);
        const auto area = editor->getLocalArea (&component, component.getLocalBounds().toFloat());
        return { app->screenX (juce::roundToInt (area.getX() + area.getWidth() * fx)),
                 app->screenY (juce::roundToInt (area.getY() + area.getHeight() * fy)) };
    }

    void click (const juce::String& componentID, float fx = 0.5f, float fy = 0.5f)
    {
        const auto p = pointOf (componentID, fx, fy);
        input.click (p.x, p.y);
    }

    void clickSlot (CompareSlots::Slot slot) { click ("comparePicker", slot == CompareSlots::Slot::A ? 0.25f : 0.75f); }

    /** Clicks a value field, types over its value and presses Return. */
    void typeValue (const juce::String& componentID, const std::string& text)
    {
        click (componentID);
        input.settle (fieldOpeningMilliseconds);
        input.type (text);
        input.key ("Return");
    }

    /** The preset menu's window, once it shows. */
    std::optional<XInput::Rect> waitForMenu (std::chrono::milliseconds timeout)
    {
        std::optional<XInput::Rect> menu;
        waitFor ([&]
                 {
                     // The largest popup: the menu's drop shadow has windows of its own.
                     menu.reset();
                     for (auto window : input.popups())
                         if (auto r = input.screenRect (window); r.width > 60 && r.height > 60 && (! menu || r.height > menu->height))
                             menu = r;
                     return menu.has_value();
                 },
                 timeout);
        return menu;
    }

    /** Opens the preset menu with the mouse and clicks the action `rowsFromBottom` rows above its last. */
    void pickMenuAction (int rowsFromBottom)
    {
        // On a busy machine a click can come before the last dialog has gone; a person clicks again.
        std::optional<XInput::Rect> menu;
        for (int attempt = 0; attempt < 3 && ! menu; ++attempt)
        {
            click ("presetMenu");
            menu = waitForMenu (std::chrono::seconds (2));
        }
        ASSERT_TRUE (menu.has_value()) << "the preset menu did not open";

        // A menu takes no release in its first moments (that of the click that opened it): a
        // person reads it first, and clicks again if it stays.
        const auto y = menu->y + menu->height - menuBorder - menuItemHeight / 2 - rowsFromBottom * menuItemHeight;
        input.moveTo (menu->centreX(), y);
        input.settle (readingMilliseconds);

        // The program opens the dialog (inside the editor window) as it takes the menu's window
        // away, so keys typed after that reach the dialog.
        auto closed = false;
        for (int attempt = 0; attempt < 3 && ! closed; ++attempt)
        {
            input.click (menu->centreX(), y);
            closed = waitFor ([&] { return ! waitForMenu (std::chrono::milliseconds (0)).has_value(); }, std::chrono::seconds (2));
        }
        ASSERT_TRUE (closed) << "the menu stays open";
        input.settle (readingMilliseconds);
    }

    /** Waits for the preset folder to hold exactly these names: the dialog has done its work. */
    bool presetsBecome (const juce::String& names)
    {
        return waitFor ([&] { return savedPresetNames().joinIntoString (" | ") == names; }, std::chrono::seconds (5));
    }

    Outcome closeAndRead()
    {
        EXPECT_TRUE (app->close()) << "the Standalone did not end when its window closed";
        return Outcome (app->savedState());
    }

    juce::StringArray savedPresetNames()
    {
        juce::StringArray names;
        for (const auto& file : app->presetFolder().findChildFiles (juce::File::findFiles, false, juce::String ("*") + PresetManager::fileExtension))
            names.add (file.getFileNameWithoutExtension());
        names.sort (false);
        return names;
    }

    static constexpr int saveRow = 3, renameRow = 2;

    XInput input;
    TalvoraAudioProcessor layoutProcessor { Edition::Stereo, TalvoraAudioProcessorEditor::create };
    std::unique_ptr<juce::AudioProcessorEditor> editor { layoutProcessor.createEditor() };
    std::unique_ptr<StandaloneSession> app;
};

TEST_F (Journey, SaveAndRenameThroughTheMouseMenuTakeTheTypedName)
{
    pickMenuAction (saveRow);
    input.type ("Night Bus");
    input.key ("Return");
    ASSERT_TRUE (presetsBecome ("Night Bus")) << savedPresetNames().joinIntoString (" | ");

    pickMenuAction (renameRow);
    input.type ("Day Bus");
    input.key ("Return");
    EXPECT_TRUE (presetsBecome ("Day Bus")) << savedPresetNames().joinIntoString (" | ");

    auto outcome = closeAndRead();
    EXPECT_EQ (outcome.processor.getPresets().getCurrentName(), "Day Bus");
}

// On B, edited, copied into A, the copy undone: A comes back as it was.
TEST_F (Journey, AbCopyIsOneUndoStep)
{
    Outcome fresh ({});
    const auto attackOnA = fresh.value (id::attack);
    const auto outGainOnA = fresh.value (id::outGain);

    clickSlot (CompareSlots::Slot::B);
    typeValue (id::attack, "5");
    typeValue (id::outGain, "-6");
    click ("compareCopy");
    input.key ("ctrl+z");
    clickSlot (CompareSlots::Slot::A);

    auto outcome = closeAndRead();
    EXPECT_NEAR (outcome.value (id::attack), attackOnA, tolerance);
    EXPECT_NEAR (outcome.value (id::outGain), outGainOnA, tolerance);
}

TEST_F (Journey, UndoRightAfterADoubleClickResetBringsTheValueBack)
{
    typeValue (id::attack, "5");
    const auto field = pointOf (id::attack);
    input.doubleClick (field.x, field.y);
    input.settle (readingMilliseconds); // a person sees the default before undoing it
    input.key ("ctrl+z");

    auto outcome = closeAndRead();
    EXPECT_NEAR (outcome.value (id::attack), 5.0f, tolerance);
}
// Every kind of value field, each typed with its unit the way people write them, then one undo.
TEST_F (Journey, TypedValuesWithUnitsThenUndo)
{
    typeValue (id::attack, "30 ms");
    typeValue (id::lowCut, "1 kHz");
    typeValue (id::outGain, "\xe2\x88\x92""3 dBFS"); // a typographic minus
    typeValue (id::mix, "50 %");
    typeValue (id::lookahead, "12,5 ms"); // a decimal comma
    input.key ("ctrl+z");

    auto outcome = closeAndRead();
    EXPECT_NEAR (outcome.value (id::attack), 30.0f, tolerance);
    EXPECT_NEAR (outcome.value (id::lowCut), 1000.0f, 0.01f);
    EXPECT_NEAR (outcome.value (id::outGain), -3.0f, tolerance);
    EXPECT_NEAR (outcome.value (id::mix), 50.0f, tolerance);
    EXPECT_NEAR (outcome.value (id::lookahead), Outcome ({}).value (id::lookahead), tolerance) << "the last change is undone";
}

// The window has the keys once the window manager makes it the active one: no click first.
TEST_F (Journey, PageDownAndPageUpStepThroughThePresets)
{
    input.settle (readingMilliseconds); // a person sees the window before pressing keys
    input.key ("Next");
    input.key ("Next");
    input.key ("Prior");

    auto outcome = closeAndRead();
    EXPECT_EQ (outcome.processor.getPresets().getCurrentName(), layoutProcessor.getPresets().getAllPresetNames()[1]);
}

// While About shows, the preset keys do nothing; Escape closes it and they work again.
TEST_F (Journey, AboutOpensAndEscapeClosesIt)
{
    click ("aboutLink");
    input.key ("Next");
    input.key ("Escape");
    input.key ("Next");

    auto outcome = closeAndRead();
    EXPECT_EQ (outcome.processor.getPresets().getCurrentName(), layoutProcessor.getPresets().getAllPresetNames()[1]);
}

// A knee typed by numbers, a point moved with the keys (one step undone) and a point typed into
// after a double-click: the saved curve holds each to the decibel.
TEST_F (Journey, CurvesPlacedByNumbersAndKeys)
{
    // A point of the Stereo curve at input and output levels in dB, on the screen.
    const auto at = [this] (float inDb, float outDb)
    {
        const auto& curve = dynamic_cast<CurveEditor&> (editortest::child (*editor, "stereoEditor"));
        return pointOf ("stereoEditor", (inDb - curve.getViewMinDb()) / (curve.getViewMaxDb() - curve.getViewMinDb()),
                        (curve.getViewMaxDb() - outDb) / (curve.getViewMaxDb() - curve.getViewMinDb()));
    };

    // A click far below the curve gives it the keys.
    const auto empty = at (-10.0f, -80.0f);
    input.click (empty.x, empty.y);
    input.key ("k");
    input.settle (readingMilliseconds);
    input.key ("ctrl+a");
    input.type ("-24 dB");
    input.key ("Tab");
    input.key ("ctrl+a");
    input.type ("3:1");
    input.key ("Tab");
    input.key ("ctrl+a");
    input.type ("4");
    input.key ("Return");
    input.settle (200);

    // The last point, 2 dB down by the keys, one step undone.
    input.key ("ctrl+Left");
    input.key ("Down");
    input.key ("Down");
    input.key ("ctrl+z");

    // The knee's lower point, typed into.
    const auto kneeStart = at (-26.0f, -26.0f);
    input.doubleClick (kneeStart.x, kneeStart.y);
    input.settle (readingMilliseconds);
    input.key ("ctrl+a");
    input.type ("-28");
    input.key ("Tab");
    input.key ("ctrl+a");
    input.type ("\xe2\x88\x92""28.5 dB"); // a typographic minus
    input.key ("Return");
    input.settle (200);

    auto outcome = closeAndRead();
    auto expected = CurveDesign::compressor (-24.0f, 3.0f, 4.0f).points();
    expected[1] = { -28.0f, -28.5f };
    expected.back().second -= 1.0f;
    EXPECT_EQ (outcome.processor.getCurveSnapshot (CurveMode::Stereo)->points, expected);
}

TEST_F (Journey, TheResizeCornerScalesTheWindowAndTheSessionKeepsIt)
{
    const auto corner = pointOf ("", 1.0f, 1.0f);
    input.drag (corner.x - 4, corner.y - 4, corner.x - 4 + editor->getWidth() / 5, corner.y - 4 + editor->getHeight() / 5);

    auto outcome = closeAndRead();
    EXPECT_NEAR (outcome.processor.getEditorScale(), 1.2f, 0.02f);
}
} // namespace
