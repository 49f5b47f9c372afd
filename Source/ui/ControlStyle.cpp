/*
 * Sets the warm theme's look on the editor's labels, value sliders, pickers and toggles; each
 * function only sets colours, text, items, fonts or sensitivity on a control it is given.
 */
#include "ControlStyle.h"

#include "FontHelper.h"
#include "Theme.h"

namespace ControlStyle
{
void caption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::left);
    label.setColour (juce::Label::textColourId, ui::THEME_WarmCurrent.textCaption);
}

void valueText (TextValueSlider& slider)
{
    // Pixels of drag for the whole normalised range: a 50-pixel drag upward moves the value by
    // 0.1.
    slider.dragSensitivity = 500.0f;
    slider.setColour (juce::Label::textColourId, ui::withAlphaByte (ui::THEME_WarmCurrent.textPrimary, 0xCC));
}

void picker (IOSPicker& picker, const juce::StringArray& items)
{
    const auto& theme = ui::THEME_WarmCurrent;
    picker.setItems (items);
    picker.setColours (theme.pickerBackground, theme.pickerSelectedFill);
    picker.setTextColours (theme.pickerText, theme.pickerSelectedText);
    picker.setOutline (1.0f, theme.pickerOutline);
    picker.setDivider (1.0f, theme.pickerDivider);
    picker.setFont (makeFont (13.0f));
}

void toggle (juce::ToggleButton& button)
{
    // One primary colour at three alpha bytes, the disabled tick faintest.
    const auto& primary = ui::THEME_WarmCurrent.textPrimary;
    button.setColour (juce::ToggleButton::textColourId, ui::withAlphaByte (primary, 0xCC));
    button.setColour (juce::ToggleButton::tickColourId, ui::withAlphaByte (primary, 0xB2));
    button.setColour (juce::ToggleButton::tickDisabledColourId, ui::withAlphaByte (primary, 0x59));
}
} // namespace ControlStyle
