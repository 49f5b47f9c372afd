#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The look of the editor's dialogs: the toolkit's own, with the message icon drawn inside the
    dialog's left margin. The toolkit's icon starts above and left of the dialog, so a dialog
    inside the editor window showed it cut off at its top edge.
*/
class DialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                       juce::TextLayout& textLayout) override;

private:
    void drawIcon (juce::Graphics& g, juce::MessageBoxIconType type, juce::Rectangle<float> area);
};
