/*
 * Ties the compare picker and copy button to the CompareSlots held by reference. A pick that
 * differs from the active slot switches slots, and the copy button copies the current setting into
 * the other slot. showActive keeps the picker, the button's text and its tooltip in step with one
 * slot. refresh, which the editor polls, redraws only when the picker and the slots disagree, so a
 * switch made by undo is shown too.
 */
#include "CompareBar.h"

#include "../ui/FontHelper.h"
#include "../ui/Theme.h"
#include "../ui/ControlStyle.h"

namespace
{
constexpr int pickerWidth = 84;
constexpr int gap = 8;

// The active slot's name, a separator, then the other slot's name, so A first and B second while A
// is active.
juce::String copyText (CompareSlots::Slot active)
{
    return juce::String (CompareSlots::nameOf (active)) + juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 "))
         + CompareSlots::nameOf (CompareSlots::other (active));
}
} // namespace

CompareBar::CompareBar (CompareSlots& slotsToShow) : slots (slotsToShow)
{
    setComponentID ("compareBar");

    ControlStyle::picker (picker, { "A", "B" });
    picker.setCornerRadius (10.0f);
    picker.setComponentID ("comparePicker");
    picker.setTooltip ("A/B compare: click the other letter to switch to its setting (every control and the three curves).\n"
                       "A switch and a copy are one undo step each (Ctrl+Z). The slots last while the plug-in is loaded; a session saves only the active one.");
    // The click has already moved the picker, so the button is brought along here.
    picker.onChange = [this] (int index)
    {
        // The picker's item order, "A" then "B", maps index to slot. Picking the slot already
        // active switches nothing.
        if (static_cast<CompareSlots::Slot> (index) != slots.getActive())
            slots.switchSlot();
        showActive (slots.getActive());
    };
    addAndMakeVisible (picker);

    const auto& theme = ui::THEME_WarmCurrent;
    copyButton.setComponentID ("compareCopy");
    copyButton.setColour (juce::TextButton::buttonColourId, theme.pickerBackground);
    copyButton.setColour (juce::TextButton::textColourOffId, theme.pickerText);
    copyButton.setColour (juce::ComboBox::outlineColourId, theme.pickerOutline);
    copyButton.onClick = [this] { slots.copyToOther(); };
    addAndMakeVisible (copyButton);

    // Starts in step with whichever slot is active at construction.
    showActive (slots.getActive());
}

void CompareBar::resized()
{
    auto area = getLocalBounds();
    // The picker takes 84 pixels and the gap 8, so at preferredWidth 171 the button gets 79.
    picker.setBounds (area.removeFromLeft (pickerWidth));
    area.removeFromLeft (gap);
    copyButton.setBounds (area);
}

void CompareBar::refresh()
{
    // Skips the update on the many polls where nothing changed.
    if (static_cast<int> (slots.getActive()) != picker.getSelectedIndex())
        showActive (slots.getActive());
}

void CompareBar::showActive (CompareSlots::Slot active)
{
    picker.setSelectedIndex (static_cast<int> (active), false);
    copyButton.setButtonText (copyText (active));
    copyButton.setTooltip ("Copies the current setting (" + juce::String (CompareSlots::nameOf (active)) + ") into "
                           + CompareSlots::nameOf (CompareSlots::other (active)) + ", replacing what it held. Ctrl+Z undoes it.");
}
