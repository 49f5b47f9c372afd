#pragma once

#include "IOSPicker.h"
#include "TextValueSlider.h"

/** The theme's look for the editor's controls, in one place for every control that needs it. */
namespace ControlStyle
{
void caption (juce::Label& caption, const juce::String& text);
void valueText (TextValueSlider& slider);
void picker (IOSPicker& picker, const juce::StringArray& items);
void toggle (juce::ToggleButton& toggle);
} // namespace ControlStyle
