#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TalvoraAudioProcessor;

/**
    Listening at matched loudness: the Match switch, what Match turns the output by, and what
    Auto Make-up adds to it. The editor polls refresh() to keep the figures current.
*/
class LoudnessBar : public juce::Component
{
public:
    explicit LoudnessBar (TalvoraAudioProcessor& processorToShow);

    void resized() override;

    /** Shows the switch and the figures as the processor has them. */
    void refresh();

    /** "match -1.2 dB", "make-up +6.0 dB", both, or nothing while neither acts. */
    juce::String figures() const { return readout.getText(); }

    static constexpr int preferredWidth = 171;
    static constexpr int preferredHeight = 24;

private:
    TalvoraAudioProcessor& processor;
    juce::TextButton matchButton { "Match" };
    juce::Label readout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessBar)
};
