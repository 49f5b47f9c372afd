#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A small circular button with a chevron that points up when on and down when off. */
class RoundUiToggleButton : public juce::ToggleButton
{
public:
    RoundUiToggleButton();
    ~RoundUiToggleButton() override;

    /** The chevron's three points for a button of the given size and state. */
    static std::array<juce::Point<float>, 3> chevronPoints (float width, float height, bool on) noexcept;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoundUiToggleButton)
};
