/*
 * A label used as a link, whose hover flag, set by the mouse handlers, drives both its text colour
 * and its underline; onClick runs on the press, not the release.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A text link: brightens under the mouse and acts on the press. */
class ClickableLabel : public juce::Label
{
public:
    ClickableLabel();
    ~ClickableLabel() override;

    std::function<void()> onClick;

    void setLinkStyle (juce::Colour normal, juce::Colour hover, bool underline);

    bool isHovered() const noexcept { return hovered; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    /* Takes effect only after setLinkStyle or a mouse event. */
    juce::Colour normalColour { 0xA6FFFFFF };
    juce::Colour hoverColour { 0xF2FFFFFF };
    bool underlineOnHover = true;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickableLabel)
};
