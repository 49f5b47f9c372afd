#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    A value control that shows only text (the value and its unit). A vertical drag changes
    the value; a click without change opens a text editor for typing a number, which Return
    or a click elsewhere applies and Escape discards.
*/
class TextValueSlider : public juce::Label
{
public:
    TextValueSlider (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterID, int decimals, juce::String suffix);
    ~TextValueSlider() override;

    /** Rewrites the text from the shown value. */
    void updateText();

    /** Pixels of vertical drag that span the whole normalised range. */
    float dragSensitivity = 300.0f;

    /** Optional formatter of the value in parameter units; the suffix is appended to its text. */
    std::function<juce::String (double)> valueToText;

    float getNormalisedValue() const noexcept { return normalisedValue; }
    float getValue() const noexcept { return value; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

protected:
    void editorAboutToBeHidden (juce::TextEditor* textEditor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& textEditor) override;

private:
    void parameterChangedOnMessageThread (float newValue);
    void showValue (float newValue);

    juce::RangedAudioParameter* parameter;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    float normalisedValue = 0.0f;
    float value = 0.0f;
    juce::Point<float> dragStartPosition;
    float dragStartNormalised = 0.0f;
    bool dragged = false;
    bool discardingTypedText = false;
    const int decimals;
    const juce::String suffix;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextValueSlider)
};
