/*
 * Drives the preset bar inside an open editor window with simulated mouse and keyboard: its
 * placement, stepping through programs, the save, rename and delete dialogs, the question before
 * replacing a file, long names, scaled dialogs and damaged preset files. SetUp points the
 * processor's user presets at a fresh temporary folder and TearDown removes it, so no test sees
 * another's files. Dialog results and the bar's text arrive through the message loop, so the
 * helpers wait with pumpUntil instead of checking at once. Saved presets are checked by loading
 * them into a second processor that reads the same folder.
 */
#include "EditorTestSupport.h"

#include "editor/PresetBar.h"
#include "presets/FactoryPresets.h"
#include "state/ParameterIds.h"

using namespace editortest;

namespace
{
/** The editor open in a window, with the user presets in a temporary folder. */
class PresetBarInEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile only picks a name that is not yet taken and does not create the
        // folder, so tests that write files into it themselves create it first.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("morvane-bar", "");
        ui.processor.getPresets().setUserFolder (folder);
        // The window has the focus, as when the user works in it.
        focusWindow (*ui.editor);
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Looked up by component ID on every call, so a bar rebuilt by the editor is still found.
    PresetBar& bar() { return child<PresetBar> (*ui.editor, "presetBar"); }
    void click (const juce::String& buttonId) { ui.mouse->click (ui.mouse->centreOf (child (bar(), buttonId))); }

    bool shows (const juce::String& text)
    {
        // Returns false if the text never matches within pumpUntil's wait, letting callers wrap it
        // in EXPECT_TRUE.
        return pumpUntil ([&] { return bar().getShownText() == text; });
    }

    /** Presses a button of the open dialog with the mouse. */
    void pressDialogButton (const juce::String& text)
    {
        auto* dialog = bar().getDialog();
        ASSERT_NE (dialog, nullptr);
        // Only direct children of the dialog are searched, and the first TextButton whose text
        // matches is the one pressed.
        for (auto* c : dialog->getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (c); button != nullptr && button->getButtonText() == text)
            {
                // A modal dialog's result arrives through the message loop.
                ui.mouse->click (ui.mouse->centreOf (*button));
                // Waits for the shown dialog to change rather than to become null, because a press
                // can close one dialog and open another, such as the question that follows a save.
                EXPECT_TRUE (pumpUntil ([&] { return bar().getDialog() != dialog; })) << "the dialog stays open";
                return;
            }
        }
        // Reached only when no button matched; the ASSERT above returns from this helper, not from
        // the test.
        FAIL() << "no button " << text;
    }

    /** Types a name into the open dialog with the keyboard, as a person does, without clicking first. */
    void enterName (const juce::String& name)
    {
        auto* dialog = bar().getDialog();
        ASSERT_NE (dialog, nullptr);
        auto* field = dialog->getTextEditor ("name");
        ASSERT_NE (field, nullptr);
        // Without this the first keystrokes can arrive before the dialog's field has the focus.
        pumpMessages(); // the dialog opens and shows before anyone types
        ui.keyboard->type (name);
        // Only types; confirming is left to pressDialogButton or pressReturnInDialog.
        EXPECT_EQ (field->getText(), name) << "the typed text reaches the name field";
    }

    /** Presses Return and waits until the dialog it closes has gone. */
    void pressReturnInDialog()
    {
        auto* dialog = bar().getDialog();
        ASSERT_NE (dialog, nullptr);
        ui.keyboard->press (juce::KeyPress::returnKey);
        // As in pressDialogButton, success means a different dialog or none, since Return on a
        // taken name opens the replace question.
        EXPECT_TRUE (pumpUntil ([&] { return bar().getDialog() != dialog; })) << "Return leaves the dialog open";
    }

    /** The release time a user preset sets, read back by another instance. */
    float releaseIn (const juce::String& presetName)
    {
        // A separate processor, so the value comes from the file on disk and not from the editor's
        // live parameters.
        TalvoraAudioProcessor reader;
        reader.getPresets().setUserFolder (folder);
        if (! reader.getPresets().loadPreset (presetName).wasOk())
            return -1.0f;
        return plainValue (reader, ParameterIds::release);
    }

    // The processor's whole state as bytes, compared before and after a failed load.
    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        ui.processor.getStateInformation (block);
        return block;
    }

    // Built before SetUp runs, with the processor, the editor and the simulated mouse and
    // keyboard.
    EditorWindow ui;
    juce::File folder;
};
} // namespace

TEST_F (PresetBarInEditor, SitsInTheControlColumnWithoutCoveringAControl)
{
    const auto bounds = bar().getBounds();
    EXPECT_TRUE (ui.editor->getLocalBounds().contains (bounds));

    for (auto* c : ui.editor->getChildren())
    {
        // Children at least 150 wide and 800 high are taken as ones spanning the window, such as
        // backgrounds, and are allowed under the bar.
        const auto fillsTheWindow = c->getWidth() >= 150 && c->getHeight() >= 800;
        if (c != &bar() && c->isVisible() && ! fillsTheWindow)
        {
            EXPECT_FALSE (c->getBounds().intersects (bounds)) << c->getComponentID() << " " << c->getBounds().toString();
        }
    }
}

TEST_F (PresetBarInEditor, ArrowsStepThroughPresetsAndTheNameShowsEdits)
{
    // Program 0 is shown as "Init" when the editor opens.
    EXPECT_TRUE (shows ("Init"));

    click ("nextPreset");
    EXPECT_EQ (ui.processor.getCurrentProgram(), 1);
    EXPECT_TRUE (shows (ui.processor.getProgramName (1)));

    setParameter (ui.processor, ParameterIds::mix, 37.0f);
    // Editing a parameter after a load appends " *" to the shown name.
    EXPECT_TRUE (shows (ui.processor.getProgramName (1) + " *"));

    click ("previousPreset");
    EXPECT_EQ (ui.processor.getCurrentProgram(), 0);
    EXPECT_TRUE (shows ("Init"));
    // Stepping back reloads Init, so mix returns to its Init value of 80 and the edit to 37 is
    // dropped.
    EXPECT_NEAR (plainValue (ui.processor, ParameterIds::mix), 80.0f, 1e-3f);

    ui.processor.setCurrentProgram (4);
    // A program set from outside the bar reaches its text as well.
    EXPECT_TRUE (shows (ui.processor.getProgramName (4))) << "a program chosen by the host shows too";
}

TEST_F (PresetBarInEditor, SaveRenameAndDeleteThroughTheMenuDialogs)
{
    setParameter (ui.processor, ParameterIds::attack, 3.0f);

    // Menu item IDs are passed straight to handleMenuResult, so no popup menu is opened.
    bar().handleMenuResult (PresetBar::saveItem);
    enterName ("Quick Attack");
    pressDialogButton ("Save");
    // The file name is the typed name followed by the preset extension.
    EXPECT_TRUE (folder.getChildFile (juce::String ("Quick Attack") + PresetManager::fileExtension).existsAsFile());
    EXPECT_TRUE (shows ("Quick Attack"));
    EXPECT_EQ (bar().getDialog(), nullptr);

    bar().handleMenuResult (PresetBar::renameItem);
    enterName ("Snap");
    pressDialogButton ("Rename");
    // A rename leaves exactly one user preset under the new name, not a copy.
    EXPECT_EQ (ui.processor.getPresets().getUserPresetNames(), juce::StringArray ({ "Snap" }));
    EXPECT_TRUE (shows ("Snap"));

    bar().handleMenuResult (PresetBar::deleteItem);
    pressDialogButton ("Cancel");
    // Cancel in the delete question keeps the file.
    EXPECT_TRUE (ui.processor.getPresets().isUserPreset ("Snap"));

    bar().handleMenuResult (PresetBar::deleteItem);
    pressDialogButton ("Delete");
    EXPECT_TRUE (ui.processor.getPresets().getUserPresetNames().isEmpty());
    // Once the loaded preset is deleted the bar shows "No preset".
    EXPECT_TRUE (shows ("No preset"));
}

TEST_F (PresetBarInEditor, SavingUnderATypedNameLeavesTheLoadedPresetAlone)
{
    // "Mine" is saved with a release of 250 before the release is moved to 345.
    setParameter (ui.processor, ParameterIds::release, 250.0f);
    ASSERT_TRUE (ui.processor.getPresets().saveUserPreset ("Mine").wasOk());
    setParameter (ui.processor, ParameterIds::release, 345.0f);

    bar().handleMenuResult (PresetBar::saveItem);
    enterName ("Verse vocal");
    pressReturnInDialog();

    // The new preset holds 345, the value current when it was saved.
    EXPECT_NEAR (releaseIn ("Verse vocal"), 345.0f, 1e-3f);
    EXPECT_NEAR (releaseIn ("Mine"), 250.0f, 1e-3f) << "the loaded preset's file is not rewritten";
    EXPECT_TRUE (shows ("Verse vocal"));
}

TEST_F (PresetBarInEditor, ReplacingAPresetFileAsksFirst)
{
    ASSERT_TRUE (ui.processor.getPresets().saveUserPreset ("Mine").wasOk());
    setParameter (ui.processor, ParameterIds::release, 345.0f);

    // Cancel runs first, so its check still finds 250 in the file; after Replace the file holds
    // 345.
    for (const auto* answer : { "Cancel", "Replace" })
    {
        bar().handleMenuResult (PresetBar::saveItem);
        pressReturnInDialog(); // the suggestion: the loaded preset's own name

        auto* question = bar().getDialog();
        ASSERT_NE (question, nullptr) << "no question before replacing";
        // The question names the file it would replace.
        EXPECT_TRUE (question->getDescription().contains ("Mine")) << question->getDescription();
        pressDialogButton (answer);
        EXPECT_NEAR (releaseIn ("Mine"), juce::String (answer) == "Cancel" ? 250.0f : 345.0f, 1e-3f) << answer;
    }
}

// A name as long as a file name allows is cut short where it is listed, so that the menu and the
// question stay inside the window with their titles.
TEST_F (PresetBarInEditor, ALongNameKeepsTheMenuAndTheQuestionInsideTheWindow)
{
    // 60 times "Long" plus "!" makes a name of 241 characters.
    const auto longName = juce::String::repeatedString ("Long", 60) + "!";
    ASSERT_TRUE (ui.processor.getPresets().saveUserPreset (longName).wasOk());

    const auto menu = bar().buildMenu();
    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
        EXPECT_LE (item.getItem().text.length(), 48) << item.getItem().text;

    bar().handleMenuResult (PresetBar::saveItem);
    // Return accepts the suggested name, the loaded preset's own, so the replace question opens.
    pressReturnInDialog(); // its own name: the question comes
    auto* question = bar().getDialog();
    ASSERT_NE (question, nullptr);
    EXPECT_TRUE (ui.editor->getLocalBounds().contains (question->getBoundsInParent())) << question->getBoundsInParent().toString();
    // The question still names at least the first 40 characters of the long name.
    EXPECT_TRUE (question->getDescription().contains (longName.substring (0, 40))) << question->getDescription();
    pressDialogButton ("Replace");
    EXPECT_TRUE (ui.processor.getPresets().isUserPreset (longName));
}

TEST_F (PresetBarInEditor, DialogsScaleWithTheWindowAndShowTheirIconInside)
{
    // The window manager may answer the window's first placement late, with its old size: ask
    // again until the size holds.
    ASSERT_TRUE (pumpUntil ([&]
    {
        // Setting the size inside the predicate asks again on every try; 2092 is twice the 1046
        // width the window otherwise has, so the layout scale reaches 2.
        ui.editor->setSize (2092, 1600);
        pumpMessages (50);
        return std::abs (ui.editor->getLayoutScale() - 2.0f) < 1e-6f;
    }));

    bar().handleMenuResult (PresetBar::saveItem);
    auto* dialog = bar().getDialog();
    ASSERT_NE (dialog, nullptr);
    // Bounds in the parent include the component's transform, so at scale 2 they are twice the
    // dialog's own width.
    const auto shown = dialog->getBoundsInParent().toFloat(); // with the transform
    EXPECT_NEAR (shown.getWidth(), 2.0f * static_cast<float> (dialog->getWidth()), 1.0f) << "drawn at the window's scale";
    EXPECT_TRUE (ui.editor->getLocalBounds().toFloat().contains (shown)) << shown.toString();
    // 1046 is half of 2092: the dialog is centred horizontally in the scaled window.
    EXPECT_NEAR (shown.getCentreX(), 1046.0f, 2.0f);
    pressDialogButton ("Cancel");

    // A message with the warning icon: the icon's orange stays off the top edge's rows.
    folder.createDirectory();
    // Cut-off XML, so loading this preset fails and shows a warning.
    folder.getChildFile (juce::String ("Broken") + PresetManager::fileExtension).replaceWithText ("<PARAMETERS");
    // A preset's menu item ID is firstPresetItem plus its index in getAllPresetNames.
    bar().handleMenuResult (PresetBar::firstPresetItem + ui.processor.getPresets().getAllPresetNames().indexOf ("Broken"));
    dialog = bar().getDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_EQ (dialog->getAlertType(), juce::MessageBoxIconType::WarningIcon);

    // Captured at scale 1 over the dialog's own bounds, so pixel coordinates are the dialog's.
    const auto image = dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f);
    const auto background = dialog->findColour (juce::AlertWindow::backgroundColourId);
    // Stays at the image height if no icon pixel is found, which is also what ends the outer loop
    // once one is.
    auto topmostIconRow = image.getHeight();
    for (int y = 0; y < image.getHeight() && topmostIconRow == image.getHeight(); ++y)
        for (int x = 2; x < 80; ++x)
            if (const auto pixel = image.getPixelAt (x, y); pixel.getRed() > background.getRed() + 30 && pixel.getRed() > pixel.getGreen() + 40)
            {
                topmostIconRow = y;
                break;
            }

    // The icon's first row must be at least 4 pixels below the top.
    EXPECT_GE (topmostIconRow, 4) << "the icon reaches the dialog's top edge";
    EXPECT_LT (topmostIconRow, image.getHeight()) << "an icon is shown";
    pressDialogButton ("OK");
}

TEST_F (PresetBarInEditor, ADamagedPresetShowsAMessageAndKeepsTheSound)
{
    folder.createDirectory();
    folder.getChildFile (juce::String ("Broken") + PresetManager::fileExtension).replaceWithText ("<PARAMETERS><PARAM id=");
    // Saved before the failed load so any change to the sound would show as a changed byte.
    const auto before = state();

    const auto names = ui.processor.getPresets().getAllPresetNames();
    bar().handleMenuResult (PresetBar::firstPresetItem + names.indexOf ("Broken"));

    auto* dialog = bar().getDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_TRUE (dialog->getDescription().contains ("Broken.morvanepreset")) << dialog->getDescription();
    // A preset that cannot be read leaves every parameter as it was.
    EXPECT_EQ (state(), before);

    pressDialogButton ("OK");
    EXPECT_EQ (bar().getDialog(), nullptr);
}

TEST_F (PresetBarInEditor, AProgramShowsItsCurvesInTheOpenEditorAtOnce)
{
    for (const auto* name : { "Drum Bus Punch", "Tame the Sides" })
    {
        const auto* preset = findFactoryPreset (Edition::Stereo, name);
        ASSERT_NE (preset, nullptr);
        // The preset's offset in the factory array is its program number.
        ui.processor.setCurrentProgram (static_cast<int> (preset - factoryPresets (Edition::Stereo).data()));

        for (const auto* editorId : { "stereoEditor", "midEditor", "sideEditor" })
        {
            auto& curveEditor = child<CurveEditor> (*ui.editor, editorId);
            // Each curve editor shows the preset's curve for its own mode, which reaches it
            // through the message loop.
            EXPECT_TRUE (pumpUntil ([&] { return curveEditor.getPoints() == preset->curve (curveEditor.getMode()).points(); }))
                << name << " " << editorId;
        }
        EXPECT_TRUE (shows (name));
    }
}
