/*
 * Shows the current preset's name in a rounded panel between previous, next and menu buttons, and
 * drives loading, saving, renaming and deleting through the PresetManager. The arrows call
 * loadNeighbour. A click on the name or the menu button opens a popup menu that is rebuilt from
 * the manager's names each time, and its result comes back asynchronously. Every outcome goes
 * through report or reportLoad, which show an error or load notice in a dialog and then refresh
 * the shown name. Dialogs are AlertWindows held in `dialog`, added to the parent editor, scaled
 * with the bar's transform and made modal, and only one is held at a time.
 */
#include "PresetBar.h"

#include "../ui/FontHelper.h"

namespace
{
// Each button gets an arrowSize square, centred in a slot buttonWidth wide.
constexpr int arrowSize = 10;
constexpr int buttonWidth = 22;
const juce::String nameFieldID = "name";

// A name may be as long as a file name allows; in menus and dialogs a long one is cut short, so
// that they stay narrower than the window.
constexpr int maxListedNameLength = 48;

// A 60-character name becomes its first 47 characters, with trailing spaces trimmed, plus an
// ellipsis, so a listed name is at most 48 characters.
juce::String listedName (const juce::String& name)
{
    if (name.length() <= maxListedNameLength)
        return name;

    return name.substring (0, maxListedNameLength - 1).trimEnd() + juce::String::fromUTF8 ("\xe2\x80\xa6");
}

// An empty name shows as "No preset", and an edited one gains " *", so an edited "Warm" shows
// "Warm *".
juce::String shownName (const juce::String& name, bool edited)
{
    const auto base = name.isEmpty() ? juce::String ("No preset") : name;
    return edited ? base + " *" : base;
}
} // namespace

PresetBar::PresetBar (PresetManager& presetsToShow) : presets (presetsToShow)
{
    setComponentID ("presetBar");

    for (auto* button : { &previousButton, &nextButton, &menuButton })
        addAndMakeVisible (*button);

    previousButton.setComponentID ("previousPreset");
    nextButton.setComponentID ("nextPreset");
    menuButton.setComponentID ("presetMenu");
    previousButton.setTooltip ("Previous preset (Page Up). Ctrl+Z undoes a preset change.");
    nextButton.setTooltip ("Next preset (Page Down). Ctrl+Z undoes a preset change.");
    menuButton.setTooltip ("Presets: load, save, rename, delete");

    previousButton.onClick = [this] { loadNeighbour (-1); };
    nextButton.onClick = [this] { loadNeighbour (1); };
    menuButton.onClick = [this] { showMenu(); };

    // Sets shownText and the tooltip before the first paint.
    refresh();
}

PresetBar::~PresetBar() = default;

void PresetBar::paint (juce::Graphics& g)
{
    const auto& theme = ui::THEME_WarmCurrent;
    // The half-pixel inset keeps the 1-pixel outline from being clipped at the component's edge.
    const auto area = getLocalBounds().toFloat().reduced (0.5f);

    g.setColour (theme.panelFill);
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (theme.panelOutline);
    g.drawRoundedRectangle (area, 10.0f, 1.0f);

    g.setColour (theme.textPrimary);
    g.setFont (makeFont (14.0f));
    // The name may shrink to 80 % of its width on one line before drawFittedText cuts it short.
    g.drawFittedText (shownText, nameArea, juce::Justification::centred, 1, 0.8f);
}

void PresetBar::resized()
{
    // Order matters: with a width of 200 the inner area spans x 4 to 196, previous takes 4 to 26,
    // menu 174 to 196, next 152 to 174, and the name keeps 26 to 152.
    auto area = getLocalBounds().reduced (4, 0);
    const auto place = [] (juce::Button& button, juce::Rectangle<int> slot)
    { button.setBounds (slot.withSizeKeepingCentre (arrowSize, arrowSize)); };

    place (previousButton, area.removeFromLeft (buttonWidth));
    place (menuButton, area.removeFromRight (buttonWidth));
    place (nextButton, area.removeFromRight (buttonWidth));
    nameArea = area;
}

void PresetBar::mouseUp (const juce::MouseEvent& e)
{
    // Only a left release inside the name area opens the menu, and a popup-menu click is ignored.
    // The buttons handle their own clicks.
    if (nameArea.contains (e.getPosition()) && ! e.mods.isPopupMenu())
        showMenu();
}

void PresetBar::parentSizeChanged()
{
    // Keeps an open dialog centred and scaled when the editor is resized.
    placeDialog();
}

// The dialog scales with the editor's parts, whose transform the bar shares, and sits in the
// middle of the window.
void PresetBar::placeDialog()
{
    auto* editor = getParentComponent();
    if (dialog == nullptr || editor == nullptr)
        return;

    // The transform is set first so the dialog is drawn at the same scale as the bar.
    dialog->setTransform (getTransform());
    dialog->setCentrePosition (editor->getLocalBounds().getCentre());
}

void PresetBar::loadNeighbour (int step)
{
    reportLoad (presets.loadNeighbour (step));
}

void PresetBar::refresh()
{
    const auto text = shownName (presets.getCurrentName(), presets.isEdited());
    // Unchanged text returns early, so repeated calls cost no repaint or tooltip reset.
    if (text == shownText)
        return;

    shownText = text;
    setTooltip (shownText + "\nClick for the preset menu. Page Up and Page Down load the previous and next preset.");
    repaint();
}

juce::PopupMenu PresetBar::buildMenu() const
{
    const auto current = presets.getCurrentName();
    const auto names = presets.getAllPresetNames();
    // Names before index factoryCount are factory presets and the rest are the user's. The "Yours"
    // header goes before the first user name and is left out when there is none.
    const auto factoryCount = presets.getNumPrograms();

    juce::PopupMenu menu;
    menu.addSectionHeader ("Factory");
    for (int i = 0; i < names.size(); ++i)
    {
        if (i == factoryCount)
            menu.addSectionHeader ("Yours");
        // Item ids are firstPresetItem plus the index, which handleMenuResult maps back. The item
        // whose name matches the current one is ticked, and listedName shortens only the label.
        menu.addItem (firstPresetItem + i, listedName (names[i]), true, names[i] == current);
    }

    // Rename and Delete are enabled only while the current preset is a user preset.
    const auto ownPreset = presets.isUserPreset (current);
    menu.addSeparator();
    menu.addItem (saveItem, juce::String (juce::CharPointer_UTF8 ("Save preset\xe2\x80\xa6")));
    menu.addItem (renameItem, juce::String (juce::CharPointer_UTF8 ("Rename\xe2\x80\xa6")), ownPreset);
    menu.addItem (deleteItem, "Delete", ownPreset);
    menu.addItem (showFolderItem, "Show folder");
    return menu;
}

void PresetBar::showMenu()
{
    // The SafePointer drops the result if the bar is deleted while the menu is open.
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                               [safeThis = juce::Component::SafePointer<PresetBar> (this)] (int result)
                               {
                                   if (safeThis != nullptr)
                                       safeThis->handleMenuResult (result);
                               });
}

void PresetBar::handleMenuResult (int itemId)
{
    const auto current = presets.getCurrentName();

    switch (itemId)
    {
        case saveItem:
        {
            // A factory "Warm" suggests "Warm (mine)". A user preset's name is suggested as it
            // stands.
            const auto suggestion = presets.isFactoryPreset (current) ? current + " (mine)" : current;
            askForName ("Save preset", "Save", suggestion, [this] (const juce::String& name) { saveAs (name); });
            return;
        }
        case renameItem:
            askForName ("Rename preset", "Rename", current, [this] (const juce::String& name) { report (presets.renameCurrentUserPreset (name)); });
            return;
        case deleteItem:
            confirmDelete();
            return;
        case showFolderItem:
            // The folder is created first, so Show folder works before any preset has been saved.
            presets.getUserFolder().createDirectory();
            presets.getUserFolder().startAsProcess();
            return;
        default:
            break;
    }

    // Any other id is taken as a preset index, and ids outside the list do nothing.
    const auto names = presets.getAllPresetNames();
    if (juce::isPositiveAndBelow (itemId - firstPresetItem, names.size()))
        reportLoad (presets.loadPreset (names[itemId - firstPresetItem]));
}

void PresetBar::reportLoad (const juce::Result& result)
{
    // The load notice is shown only on success. On failure report shows the error instead.
    if (result.wasOk() && presets.getLoadNotice().isNotEmpty())
        showMessage ("Presets", presets.getLoadNotice());
    report (result);
}

void PresetBar::report (const juce::Result& result)
{
    if (result.failed())
        showMessage ("Presets", result.getErrorMessage());
    refresh();
}

// Saving under the current preset's name replaces its file, so it asks first. Other names in use
// are refused by the preset manager.
void PresetBar::saveAs (const juce::String& name)
{
    // Only saving over the current user preset asks first. Any other name goes straight to the
    // manager.
    if (! (presets.isUserPreset (name) && name == presets.getCurrentName()))
    {
        report (presets.saveUserPreset (name));
        return;
    }

    const auto question = "\"" + listedName (name) + "\" exists. Replace it with the current settings?";
    auto window = std::make_unique<juce::AlertWindow> ("Replace preset", question, juce::MessageBoxIconType::QuestionIcon);
    window->setDescription (question);
    window->addButton ("Replace", 1);
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    openDialog (std::move (window),
                [this, name] (int button, juce::AlertWindow&)
                {
                    if (button == 1)
                        report (presets.saveUserPreset (name));
                });
}

void PresetBar::askForName (const juce::String& title, const juce::String& buttonText, const juce::String& initialName,
                            std::function<void (const juce::String&)> action)
{
    auto window = std::make_unique<juce::AlertWindow> (title, "Name:", juce::MessageBoxIconType::NoIcon);
    window->addTextEditor (nameFieldID, initialName);
    // Remembered so that focusNameField selects the whole text only while the field still holds
    // the suggestion, not once the user has typed.
    suggestedName = initialName;
    window->addButton (buttonText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    openDialog (std::move (window),
                [action] (int button, juce::AlertWindow& closed)
                {
                    if (button == 1)
                        action (closed.getTextEditorContents (nameFieldID).trim());
                });

    // This has to follow openDialog, which clears nameField and creates the dialog it is read
    // from.
    nameField = dialog->getTextEditor (nameFieldID);
    focusNameField();
}

// Typing goes to the name, replacing the suggestion.
void PresetBar::focusNameField()
{
    if (nameField == nullptr)
        return;

    nameField->grabKeyboardFocus();
    if (nameField->getText() == suggestedName)
        nameField->selectAll();
}

// When the window gets the keyboard back (a menu picked with the mouse has closed in a window of
// its own), the toolkit gives the focus to what had it before: the button that opened the menu.
// The dialog, which blocks that button, then gets the keys; it hands those it does not use itself
// (all but its buttons' Return and Escape) to the name.
bool PresetBar::NameKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Declines when the dialog has no name field or the field already has focus, so those keys
    // take their normal path.
    if (bar.nameField == nullptr || bar.nameField->hasKeyboardFocus (false))
        return false;

    bar.focusNameField();
    return bar.nameField->keyPressed (key);
}

void PresetBar::confirmDelete()
{
    const auto name = presets.getCurrentName();
    auto window = std::make_unique<juce::AlertWindow> ("Delete preset", "Delete \"" + listedName (name) + "\"? This cannot be undone.",
                                                       juce::MessageBoxIconType::NoIcon);
    window->addButton ("Delete", 1);
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    openDialog (std::move (window),
                [this] (int button, juce::AlertWindow&)
                {
                    if (button == 1)
                        report (presets.deleteCurrentUserPreset());
                });
}

void PresetBar::showMessage (const juce::String& title, const juce::String& message)
{
    auto window = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::WarningIcon);
    window->setDescription (message); // for screen readers, which do not read the painted text
    window->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    openDialog (std::move (window), [] (int, juce::AlertWindow&) {});
}

// Dialogs live inside the editor window: a plug-in's own top-level windows get lost behind the host's.
void PresetBar::openDialog (std::unique_ptr<juce::AlertWindow> window, std::function<void (int, juce::AlertWindow&)> onClose)
{
    // Assigning destroys any dialog still held, so at most one exists at a time.
    dialog = std::move (window);
    // Cleared so that NameKeys ignores dialogs without a name field. askForName sets it again
    // afterwards.
    nameField = nullptr;
    dialog->setLookAndFeel (&dialogLook);
    // Lets keys that reach the dialog itself be forwarded to the name field.
    dialog->addKeyListener (&nameKeys);

    if (auto* editor = getParentComponent())
    {
        editor->addAndMakeVisible (*dialog);
        placeDialog();
    }

    // The dialog takes the keyboard focus and does not delete itself when dismissed, because
    // `dialog` owns it.
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safeThis = juce::Component::SafePointer<PresetBar> (this), onClose] (int button)
                                 {
                                     // Skips the callback if the bar has been deleted or the
                                     // dialog has already been replaced.
                                     if (safeThis == nullptr || safeThis->dialog == nullptr)
                                         return;

                                     // The callback may open the next dialog, so this one is kept until it returns.
                                     const auto closed = std::move (safeThis->dialog);
                                     // Hidden before onClose runs, so a dialog that the callback
                                     // opens shows alone.
                                     closed->setVisible (false);
                                     onClose (button, *closed);
                                 }),
                             false);
}
