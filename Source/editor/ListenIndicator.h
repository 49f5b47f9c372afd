#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    A banner over the curve area while a listen mode is on, so that nobody mixes against the
    sidechain or the delta by mistake. It follows the `listen` parameter from any source (the
    picker, the host, a restored state) and shows whatever the top controls' visibility. A click
    turns listening off.
*/
class ListenIndicator : public juce::Component,
                        public juce::SettableTooltipClient
{
public:
    explicit ListenIndicator (juce::RangedAudioParameter& listenParameter);
    ~ListenIndicator() override;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    juce::String getText() const { return text; }

    static constexpr int preferredWidth = 300;
    static constexpr int preferredHeight = 26;

private:
    void show (float choiceIndex);

    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListenIndicator)
};
