/*
 * Shows the Match toggle next to a line of text with the processor's current match offset and auto
 * make-up gain. Clicking the button writes straight to the processor. refresh, called from the
 * editor's poll, reads the processor back. It sets the button without notification, so the poll
 * never triggers onClick and setMatching. It then rebuilds the text from whichever of the two
 * figures is active.
 */
#include "LoudnessBar.h"

#include "../processor/PluginProcessor.h"
#include "../state/ParameterIds.h"
#include "../ui/FontHelper.h"
#include "../ui/Theme.h"

namespace
{
constexpr int buttonWidth = 58;

juce::String signedDb (float db)
{
    // The plus sign is added only from 0.05 dB up, so a tiny positive value such as 0.02 reads 0.0
    // dB without a sign. A negative value carries its own minus sign, so -1.23 reads -1.2 dB.
    return (db >= 0.05f ? "+" : "") + juce::String (db, 1) + " dB";
}
} // namespace

LoudnessBar::LoudnessBar (TalvoraAudioProcessor& processorToShow) : processor (processorToShow)
{
    setComponentID ("loudnessBar");
    const auto& theme = ui::THEME_WarmCurrent;

    matchButton.setComponentID ("matchButton");
    matchButton.setClickingTogglesState (true);
    matchButton.setColour (juce::TextButton::buttonColourId, theme.pickerBackground);
    matchButton.setColour (juce::TextButton::buttonOnColourId, theme.pickerSelectedFill);
    matchButton.setColour (juce::TextButton::textColourOffId, theme.pickerText);
    matchButton.setColour (juce::TextButton::textColourOnId, theme.pickerSelectedText);
    matchButton.setColour (juce::ComboBox::outlineColourId, theme.pickerOutline);
    matchButton.setTooltip ("Match: hear A/B and bypass at equal loudness. Turns the output to the input's "
                            "short-term loudness (3 s, as loudness meters measure it), gliding slowly so it never "
                            "pumps; the figure beside it is the turn. A listening aid: never saved, not automatable.");
    // The toggle state has already flipped when onClick runs, so the processor receives the new
    // state.
    matchButton.onClick = [this] { processor.setMatching (matchButton.getToggleState()); };
    addAndMakeVisible (matchButton);

    readout.setComponentID ("loudnessReadout");
    readout.setFont (makeFont (12.0f));
    readout.setColour (juce::Label::textColourId, theme.textCaption);
    readout.setJustificationType (juce::Justification::centredLeft);
    readout.setTooltip ("What Match turns the output by, and what Auto Make-up adds to Out Gain: the gain that "
                        "brings a -18 dBFS level back to itself through the Stereo curve.");
    addAndMakeVisible (readout);

    refresh();
}

void LoudnessBar::resized()
{
    auto area = getLocalBounds();
    matchButton.setBounds (area.removeFromLeft (buttonWidth));
    // The readout takes the rest of the row after the 58 px button, less a 4 px gap.
    readout.setBounds (area.withTrimmedLeft (4));
}

void LoudnessBar::refresh()
{
    const auto matching = processor.isMatching();
    matchButton.setToggleState (matching, juce::dontSendNotification);

    juce::StringArray parts;
    if (matching)
        parts.add ("match " + signedDb (processor.getMatchOffsetDb()));
    // Auto make-up is a switch stored as a float, and any raw value above one half counts as on.
    if (processor.getParameters().getRawParameterValue (ParameterIds::autoMakeup)->load() > 0.5f)
        parts.add ("make-up " + signedDb (processor.getState().getAutoMakeupDb()));

    // With neither figure active the joined list is empty, so the readout is blank.
    readout.setText (parts.joinIntoString (", "), juce::dontSendNotification);
}
