/*
 * Gives a label link behaviour: setLinkStyle sets the colours, a pointing cursor and click
 * interception, the enter and exit handlers swap the text colour and the hover flag, a press calls
 * onClick, and paint adds the underline.
 */
#include "ClickableLabel.h"

ClickableLabel::ClickableLabel() = default;

ClickableLabel::~ClickableLabel() = default;

void ClickableLabel::setLinkStyle (juce::Colour normal, juce::Colour hover, bool underline)
{
    normalColour = normal;
    hoverColour = hover;
    underlineOnHover = underline;
    setColour (juce::Label::textColourId, normal);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setInterceptsMouseClicks (true, true);
    repaint();
}

void ClickableLabel::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    setColour (juce::Label::textColourId, hoverColour);
    repaint();
}

void ClickableLabel::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    setColour (juce::Label::textColourId, normalColour);
    repaint();
}

void ClickableLabel::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void ClickableLabel::paint (juce::Graphics& g)
{
    juce::Label::paint (g);

    if (! (underlineOnHover && hovered))
        return;

    // Two pixels above the bottom, in the current text colour (the hover colour while hovered) at
    // alpha 0xE6.
    const auto y = static_cast<float> (getHeight() - 2);
    g.setColour (findColour (juce::Label::textColourId).withAlpha (static_cast<juce::uint8> (0xE6)));
    g.drawLine (0.0f, y, static_cast<float> (getWidth()), y, 1.0f);
}
