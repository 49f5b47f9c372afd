#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui
{
/** The colours and alpha factors shared by the editor, its widgets, the meter and the renderers. */
struct Theme
{
    juce::Colour channel0Colour;
    juce::Colour channel1Colour;
    juce::Colour midColour;
    juce::Colour sideColour;
    juce::Colour backgroundTop;
    juce::Colour backgroundBottom;
    juce::Colour meterBackgroundTop;
    juce::Colour meterBackgroundBottom;
    juce::Colour panelFill;
    juce::Colour panelOutline;
    juce::Colour textPrimary;
    juce::Colour textCaption;
    juce::Colour roundButtonFillOn;
    juce::Colour roundButtonFillOff;
    juce::Colour roundButtonOutline;
    juce::Colour roundButtonIcon;
    juce::Colour pickerBackground;
    juce::Colour pickerSelectedFill;
    juce::Colour pickerText;
    juce::Colour pickerSelectedText;
    juce::Colour pickerOutline;
    juce::Colour pickerDivider;
    juce::Colour levelColour;
    juce::Colour levelOverColour;
    juce::Colour levelTrackColour;

    float historyAlpha;
    float historyAlphaAsym;
    float singleLayerAlpha;
    float fadeTop;
    float fadeBottom;
    float barAlpha;
    float barAlphaAsym;
};

/** The one theme of the user interface; constant, so any thread may read it. */
inline const Theme THEME_WarmCurrent {
    juce::Colour (0xFFC21935), // channel0Colour
    juce::Colour (0xFFC21935), // channel1Colour
    juce::Colour (0xFF2E64A8), // midColour
    juce::Colour (0xFF9E2EA8), // sideColour
    juce::Colour (0xFF000000), // backgroundTop
    juce::Colour (0xFF360B28), // backgroundBottom
    juce::Colour (0xFF360B28), // meterBackgroundTop
    juce::Colour (0xFF000000), // meterBackgroundBottom
    juce::Colour (0x4C000000), // panelFill
    juce::Colour (0x4CFFFFFF), // panelOutline
    juce::Colour (0xD9FFFFFF), // textPrimary
    juce::Colour (0x80FFFFFF), // textCaption
    juce::Colour (0x38FFFFFF), // roundButtonFillOn
    juce::Colour (0x38000000), // roundButtonFillOff
    juce::Colour (0x59FFFFFF), // roundButtonOutline
    juce::Colour (0xD9FFFFFF), // roundButtonIcon
    juce::Colour (0x38000000), // pickerBackground
    juce::Colour (0x6BFFFFFF), // pickerSelectedFill
    juce::Colour (0xD9FFFFFF), // pickerText
    juce::Colour (0xE6000000), // pickerSelectedText
    juce::Colour (0x1FFFFFFF), // pickerOutline
    juce::Colour (0x33000000), // pickerDivider
    juce::Colour (0xFFE08A2E), // levelColour
    juce::Colour (0xFFFF3B3B), // levelOverColour
    juce::Colour (0x1AFFFFFF), // levelTrackColour
    0.35f,                     // historyAlpha
    0.22f,                     // historyAlphaAsym
    0.5f,                      // singleLayerAlpha
    1.0f,                      // fadeTop
    0.2f,                      // fadeBottom
    1.0f,                      // barAlpha
    0.7f,                      // barAlphaAsym
};

/** `colour` with its alpha byte replaced by `alpha`. */
inline juce::Colour withAlphaByte (juce::Colour colour, juce::uint8 alpha) noexcept
{
    return juce::Colour (colour.getRed(), colour.getGreen(), colour.getBlue(), alpha);
}
} // namespace ui
