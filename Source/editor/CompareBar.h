#pragma once

#include "../state/CompareSlots.h"
#include "../ui/IOSPicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A/B compare in the editor: a two-item picker that switches between the slots, and a button
    that copies the current setting into the other slot ("A → B" or "B → A"). The editor polls
    refresh(), so the picker follows a switch made by undo or redo.
*/
class CompareBar : public juce::Component
{
public:
    explicit CompareBar (CompareSlots& slotsToShow);

    void resized() override;

    /** Shows the processor's active slot. */
    void refresh();

    static constexpr int preferredWidth = 171;
    static constexpr int preferredHeight = 24;

private:
    void showActive (CompareSlots::Slot active);

    CompareSlots& slots;
    IOSPicker picker;
    juce::TextButton copyButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompareBar)
};
