#include "TextValueSlider.h"


namespace
{
const auto refusedColour = juce::Colour (0xFFE0453A);
}

TextValueSlider::TextValueSlider (juce::AudioProcessorValueTreeState& tree,
                                  const juce::String& parameterID,
                                  int decimalPlaces,
                                  juce::String unitSuffix,
                                  TextReader readTypedText)
    : parameter (tree.getParameter (parameterID)),
      readText (std::move (readTypedText)),
      decimals (decimalPlaces),
      suffix (std::move (unitSuffix))
{
    jassert (parameter != nullptr && readText != nullptr);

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

juce::String TextValueSlider::valueText() const
{
    const auto number = valueToText ? valueToText (static_cast<double> (value)) : juce::String (static_cast<double> (value), decimals);
    // A word in place of the number ("Off") takes no unit.
    return number.containsAnyOf ("0123456789") ? number + suffix : number;
}

void TextValueSlider::updateText()
{
    setText (valueText(), juce::dontSendNotification);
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

// The first click of a double-click has opened the text editor, so the second usually
// reaches the slider through the editor (see DoubleClickWatch).
void TextValueSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    resetToDefault();
}

void TextValueSlider::DoubleClickWatch::mouseDoubleClick (const juce::MouseEvent&)
{
    // Not inside the text editor's own mouse callback: the reset deletes it.
    juce::MessageManager::callAsync ([safeSlider = juce::Component::SafePointer<TextValueSlider> (&slider)]
                                     {
                                         if (safeSlider != nullptr)
                                             safeSlider->resetToDefault();
                                     });
}

// The first click opened the field, which took the keyboard focus; closing it hands the focus
// on, so that Ctrl+Z right after the reset reaches the editor.
void TextValueSlider::resetToDefault()
{
    const auto* field = getCurrentTextEditor();
    const auto typing = field != nullptr && field->hasKeyboardFocus (false);
    {
        const juce::ScopedValueSetter<bool> discard (discardingTypedText, true);
        hideEditor (true);
    }

    if (typing)
        returnKeyboardFocus();

    normalisedValue = parameter->getDefaultValue();
    value = parameter->convertFrom0to1 (normalisedValue);
    setValueAsOneGesture (normalisedValue);
    updateText();
}

void TextValueSlider::paint (juce::Graphics& g)
{
    if (isShowingRefusal())
    {
        const auto area = getLocalBounds().toFloat().reduced (0.5f);
        g.setColour (refusedColour.withAlpha (0.3f));
        g.fillRoundedRectangle (area, 3.0f);
        g.setColour (refusedColour);
        g.drawRoundedRectangle (area, 3.0f, 1.0f);
    }

    juce::Label::paint (g);
}

void TextValueSlider::timerCallback()
{
    stopTimer();
    repaint();
}

void TextValueSlider::editorShown (juce::TextEditor* textEditor)
{
    stopTimer();
    textEditor->addMouseListener (&doubleClickWatch, true);
}

// Return also arrives when the field loses the focus (a click elsewhere); only a key typed into
// the field hands the focus on.
void TextValueSlider::textEditorReturnKeyPressed (juce::TextEditor& textEditor)
{
    const auto typing = textEditor.hasKeyboardFocus (false);
    juce::Label::textEditorReturnKeyPressed (textEditor);
    if (typing)
        returnKeyboardFocus();
}

void TextValueSlider::textEditorEscapeKeyPressed (juce::TextEditor& textEditor)
{
    const auto typing = textEditor.hasKeyboardFocus (false);
    {
        const juce::ScopedValueSetter<bool> discard (discardingTypedText, true);
        juce::Label::textEditorEscapeKeyPressed (textEditor);
    }
    if (typing)
        returnKeyboardFocus();
}

// The closed field took the focus with it; the keys that follow (Ctrl+Z) belong to the nearest
// window part around the slider that takes keys, not to a host's or the Standalone's window.
void TextValueSlider::returnKeyboardFocus()
{
    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
    {
        if (c->getWantsKeyboardFocus())
        {
            if (! c->hasKeyboardFocus (true))
                c->grabKeyboardFocus();
            return;
        }
    }
}

void TextValueSlider::editorAboutToBeHidden (juce::TextEditor* textEditor)
{
    if (textEditor != nullptr && ! discardingTypedText)
        applyTypedText (textEditor->getText());

    setEditable (false, false, false);
    updateText();
}

// Text left as shown changes nothing, not even by the rounding of the shown value.
void TextValueSlider::applyTypedText (const juce::String& text)
{
    if (text.trim() == valueText())
        return;

    const auto typed = readText (text);

    if (! typed)
    {
        startTimer (refusalMilliseconds);
        repaint();
        return;
    }

    normalisedValue = parameter->convertTo0to1 (*typed);
    value = parameter->convertFrom0to1 (normalisedValue);
    setValueAsOneGesture (normalisedValue);
}

// One complete gesture, so that hosts and the editor's undo take it as one change.
void TextValueSlider::setValueAsOneGesture (float newNormalised)
{
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (newNormalised);
    parameter->endChangeGesture();
}
