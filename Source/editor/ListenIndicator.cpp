/*
 * Shows the listen banner whenever the listen parameter is off its first choice, and sets the
 * parameter back to that choice when the banner is clicked. The parameter attachment calls show
 * for each change it reports. The constructor's initial update makes the banner match the current
 * value at once.
 */
#include "ListenIndicator.h"

#include "../ui/FontHelper.h"
#include "../ui/Theme.h"

ListenIndicator::ListenIndicator (juce::RangedAudioParameter& listenParameter)
    : parameter (listenParameter),
      attachment (listenParameter, [this] (float index) { show (index); })
{
    setComponentID ("listenIndicator");
    setTooltip ("A listen mode is on: you hear the detector's signal (Sidechain) or what the gain changes take away or add (Delta), "
                "not the output. Click to listen to the output again.");
    attachment.sendInitialUpdate();
}

ListenIndicator::~ListenIndicator() = default;

void ListenIndicator::show (float choiceIndex)
{
    const auto index = juce::roundToInt (choiceIndex);
    const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter);
    // For a choice parameter the banner names the choice; for any other parameter it shows the
    // index.
    const auto name = choice != nullptr ? choice->choices[index] : juce::String (index);

    text = index > 0 ? "LISTENING: " + name.toUpperCase() + juce::String::fromUTF8 (" \xe2\x80\x94 click for output") : juce::String();
    // Index 0 is the plain output, so the banner hides there and its text is cleared.
    setVisible (index > 0);
    repaint();
}

void ListenIndicator::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (ui::THEME_WarmCurrent.channel0Colour);
    g.fillRoundedRectangle (area, area.getHeight() / 2.0f);
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (area, area.getHeight() / 2.0f, 1.0f);
    g.setFont (makeFont (13.0f).boldened());
    g.drawFittedText (text, getLocalBounds().reduced (10, 0), juce::Justification::centred, 1, 0.8f);
}

void ListenIndicator::mouseUp (const juce::MouseEvent& e)
{
    // Only a non-popup click released inside the banner counts. Setting the value through the
    // attachment wraps the change in a complete gesture.
    if (! e.mods.isPopupMenu() && getLocalBounds().contains (e.getPosition()))
        attachment.setValueAsCompleteGesture (0.0f);
}
