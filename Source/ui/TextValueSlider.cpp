#include "TextValueSlider.h"

namespace
{
// The number at the start of typed text; 0 when the text does not start with one. Words
// such as "nan" or "inf", which the toolkit's reader accepts, count as text.
double readTypedNumber (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    const auto digits = trimmed.trimCharactersAtStart ("+-");

    if (digits.isEmpty() || ! (juce::CharacterFunctions::isDigit (digits[0]) || digits[0] == '.'))
        return 0.0;

    auto characters = trimmed.getCharPointer();
    return juce::CharacterFunctions::readDoubleValue (characters);
}
} // namespace

TextValueSlider::TextValueSlider (juce::AudioProcessorValueTreeState& tree,
                                  const juce::String& parameterID,
                                  int decimalPlaces,
                                  juce::String unitSuffix)
    : parameter (tree.getParameter (parameterID)), decimals (decimalPlaces), suffix (std::move (unitSuffix))
{
    jassert (parameter != nullptr);

    setJustificationType (juce::Justification::centred);
    setBorderSize ({});
    setEditable (false, false, false);

    attachment = std::make_unique<juce::ParameterAttachment> (
        *parameter, [this] (float newValue) { parameterChangedOnMessageThread (newValue); }, nullptr);

    normalisedValue = parameter->getValue();
    value = parameter->convertFrom0to1 (normalisedValue);
    updateText();
}

TextValueSlider::~TextValueSlider() = default;

void TextValueSlider::updateText()
{
    auto text = valueToText ? valueToText (static_cast<double> (value)) : juce::String (static_cast<double> (value), decimals);
    setText (text + suffix, juce::dontSendNotification);
}

// The text follows one message later, so a change made inside a mouse or text callback
// never rewrites the label while that callback still runs.
void TextValueSlider::parameterChangedOnMessageThread (float newValue)
{
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<TextValueSlider> (this), newValue]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->showValue (newValue);
                                     });
}

void TextValueSlider::showValue (float newValue)
{
    value = newValue;
    normalisedValue = parameter->convertTo0to1 (value);
    updateText();
}

void TextValueSlider::mouseDown (const juce::MouseEvent& e)
{
    dragStartPosition = e.position;
    dragStartNormalised = normalisedValue;
    dragged = false;
    parameter->beginChangeGesture();
}

void TextValueSlider::mouseDrag (const juce::MouseEvent& e)
{
    const auto travel = (dragStartPosition.y - e.position.y) / dragSensitivity;
    const auto newNormalised = juce::jlimit (0.0f, 1.0f, dragStartNormalised + travel);

    if (newNormalised == normalisedValue)
        return;

    dragged = true;
    normalisedValue = newNormalised;
    value = parameter->convertFrom0to1 (newNormalised);
    parameter->setValueNotifyingHost (newNormalised);
    updateText();
}

void TextValueSlider::mouseUp (const juce::MouseEvent&)
{
    parameter->endChangeGesture();

    if (dragged)
        return;

    setEditable (true, true, false);
    showEditor();

    if (auto* textEditor = getCurrentTextEditor())
        textEditor->selectAll();
}

void TextValueSlider::textEditorEscapeKeyPressed (juce::TextEditor& textEditor)
{
    const juce::ScopedValueSetter<bool> discard (discardingTypedText, true);
    juce::Label::textEditorEscapeKeyPressed (textEditor);
}

void TextValueSlider::editorAboutToBeHidden (juce::TextEditor* textEditor)
{
    if (textEditor != nullptr && ! discardingTypedText)
    {
        const auto text = textEditor->getText();
        const auto suffixStart = suffix.isEmpty() ? -1 : text.indexOf (suffix);
        const auto number = suffixStart < 0 ? text : text.substring (0, suffixStart);

        const auto& range = parameter->getNormalisableRange();
        const auto typed = juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), readTypedNumber (number));

        normalisedValue = parameter->convertTo0to1 (static_cast<float> (typed));
        value = parameter->convertFrom0to1 (normalisedValue);

        // One complete gesture, so that hosts and the editor's undo take it as one change.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalisedValue);
        parameter->endChangeGesture();
        updateText();
    }

    setEditable (false, false, false);
}
