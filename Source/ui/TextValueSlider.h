#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

struct ParameterSpec;

/**
    A value control that shows only text (the value and its unit). A vertical drag changes
    the value; a click without change opens a text editor for typing a value, which Return
    or a click elsewhere applies and Escape discards; a double-click resets the default.
    Typed text is read as a person means it ("1s", "1k", "-6 dB"); text that is no value
    changes nothing and the field flashes to show it was refused.
*/
class TextValueSlider : public juce::Label,
                        private juce::Timer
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

    /** True for a moment after typed text was refused. */
    bool isShowingRefusal() const noexcept { return isTimerRunning(); }

    /** How long the field shows a refusal. */
    static constexpr int refusalMilliseconds = 900;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

protected:
    void editorShown (juce::TextEditor* textEditor) override;
    void editorAboutToBeHidden (juce::TextEditor* textEditor) override;
    void textEditorReturnKeyPressed (juce::TextEditor& textEditor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& textEditor) override;

private:
    /** Passes the second click of a double-click on the open text editor to the slider. */
    struct DoubleClickWatch : juce::MouseListener
    {
        explicit DoubleClickWatch (TextValueSlider& s) : slider (s) {}
        void mouseDoubleClick (const juce::MouseEvent&) override;
        TextValueSlider& slider;
    };

    juce::String valueText() const;
    void parameterChangedOnMessageThread (float newValue);
    void showValue (float newValue);
    void setValueAsOneGesture (float newNormalised);
    void applyTypedText (const juce::String& text);
    void resetToDefault();
    void returnKeyboardFocus();
    void timerCallback() override;

    juce::RangedAudioParameter* parameter;
    const ParameterSpec* spec;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    float normalisedValue = 0.0f;
    float value = 0.0f;
    juce::Point<float> dragStartPosition;
    float dragStartNormalised = 0.0f;
    bool dragged = false;
    bool discardingTypedText = false;
    const int decimals;
    const juce::String suffix;
    DoubleClickWatch doubleClickWatch { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextValueSlider)
};
