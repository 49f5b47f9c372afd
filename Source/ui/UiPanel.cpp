/*
 * Paints a translucent rounded rectangle with a one-pixel outline; every mouse click falls through
 * it.
 */
#include "UiPanel.h"

UiPanel::UiPanel()
{
    setInterceptsMouseClicks (false, false);
}

UiPanel::~UiPanel() = default;

void UiPanel::paint (juce::Graphics& g)
{
    // The half-pixel inset keeps the one-pixel outline inside the bounds.
    const juce::Rectangle<float> area { 0.5f, 0.5f, juce::jmax (static_cast<float> (getWidth()) - 1.0f, 0.0f), juce::jmax (static_cast<float> (getHeight()) - 1.0f, 0.0f) };

    g.setColour (fillColour);
    g.fillRoundedRectangle (area, cornerRadius);
    g.setColour (outlineColour);
    g.drawRoundedRectangle (area, cornerRadius, 1.0f);
}
