#pragma once

#include "../presets/PresetManager.h"
#include "DialogLookAndFeel.h"
#include "../ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A compact preset control: previous and next arrows around the current preset's name
    (marked with '*' once edited), and a menu of the factory presets, the user's own and
    the actions on them. Dialogs are asynchronous components inside the editor window.
*/
class PresetBar : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    explicit PresetBar (PresetManager& presetsToShow);
    ~PresetBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& e) override;
    void parentSizeChanged() override;

    /** Shows the preset manager's current name and edited state; the editor polls it. */
    void refresh();

    /** Loads the previous (-1) or next (1) preset, as the arrows do; a failure shows a message. */
    void loadNeighbour (int step);

    /** What the bar shows: the name, with " *" when edited. */
    juce::String getShownText() const { return shownText; }

    /** Menu item IDs: presets by position in PresetManager::getAllPresetNames(), then the actions. */
    enum MenuItem
    {
        firstPresetItem = 1,
        saveItem = 10001,
        renameItem,
        deleteItem,
        showFolderItem
    };

    juce::PopupMenu buildMenu() const;
    void handleMenuResult (int itemId);

    /** The open dialog (name entry, confirmation or error), if any. */
    juce::AlertWindow* getDialog() const noexcept { return dialog.get(); }

    static constexpr int preferredWidth = 171;
    static constexpr int preferredHeight = 26;

private:
    void showMenu();
    void report (const juce::Result& result);
    /** Reports a preset load: its error, or what the user should hear about a preset that loaded. */
    void reportLoad (const juce::Result& result);

    void askForName (const juce::String& title, const juce::String& buttonText, const juce::String& initialName,
                     std::function<void (const juce::String&)> action);
    void saveAs (const juce::String& name);
    void placeDialog();
    void focusNameField();

    /** Keys that reach an open dialog from outside its name field. */
    struct NameKeys : juce::KeyListener
    {
        explicit NameKeys (PresetBar& owner) : bar (owner) {}
        bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
        PresetBar& bar;
    };
    void confirmDelete();
    void showMessage (const juce::String& title, const juce::String& message);
    void openDialog (std::unique_ptr<juce::AlertWindow> window, std::function<void (int, juce::AlertWindow&)> onClose);

    PresetManager& presets;
    juce::ArrowButton previousButton { "previous preset", 0.5, ui::THEME_WarmCurrent.textCaption };
    juce::ArrowButton nextButton { "next preset", 0.0, ui::THEME_WarmCurrent.textCaption };
    juce::ArrowButton menuButton { "preset menu", 0.25, ui::THEME_WarmCurrent.textCaption };
    juce::Rectangle<int> nameArea;
    juce::String shownText;
    DialogLookAndFeel dialogLook;
    std::unique_ptr<juce::AlertWindow> dialog;
    juce::Component::SafePointer<juce::TextEditor> nameField;
    juce::String suggestedName;
    NameKeys nameKeys { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
