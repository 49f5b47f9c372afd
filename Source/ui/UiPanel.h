#pragma once

#include "Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The translucent rounded rectangle behind a group of controls; clicks pass through it. */
class UiPanel : public juce::Component
{
public:
    UiPanel();
    ~UiPanel() override;

    void paint (juce::Graphics& g) override;

    juce::Colour fillColour = ui::THEME_WarmCurrent.panelFill;
    juce::Colour outlineColour = ui::THEME_WarmCurrent.panelOutline;
    float cornerRadius = 10.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UiPanel)
};
