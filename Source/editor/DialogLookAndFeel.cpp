/*
 * Draws alert windows in place of LookAndFeel_V4's own drawing. The sequence is outline,
 * background clipped one pixel in, then an icon inside the dialog's left margin and the text laid
 * out to the icon's right. The textArea the toolkit passes is ignored; the text's area is worked
 * out here from the window's bounds.
 */
#include "DialogLookAndFeel.h"

#include "../ui/FontHelper.h"

namespace
{
constexpr int iconColumnWidth = 80; // the toolkit's text starts this far right when there is an icon
constexpr int iconMargin = 14;
constexpr float cornerSize = 4.0f;
} // namespace

void DialogLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                      juce::TextLayout& textLayout)
{
    juce::ignoreUnused (textArea);

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The outline is drawn on the full bounds first. The background, clipped one pixel in, then
    // covers only the inner part of the 2-pixel stroke.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    auto iconSpaceUsed = 0;
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // The icon is a square of 80 - 28 = 52 pixels, made smaller on short dialogs: a height of
        // 60 gives 32. It is never negative.
        const auto size = std::max (0, std::min (iconColumnWidth - 2 * iconMargin, bounds.getHeight() - 2 * iconMargin));
        drawIcon (g, alert.getAlertType(), juce::Rectangle<int> (bounds.getX() + iconMargin, bounds.getY() + iconMargin, size, size).toFloat());
        // When an icon is drawn, the text starts 80 pixels further right.
        iconSpaceUsed = iconColumnWidth;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text starts 30 pixels down and stops 20 pixels above the buttons' height.
    const juce::Rectangle<int> textBounds (bounds.getX() + iconSpaceUsed, 30, bounds.getWidth(),
                                           bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, textBounds.toFloat());
}

// The toolkit's icons: a warning triangle, or a circle with 'i' or '?'.
void DialogLookAndFeel::drawIcon (juce::Graphics& g, juce::MessageBoxIconType type, juce::Rectangle<float> area)
{
    juce::Path icon;
    // These defaults serve the warning icon. Every other type gets a circle in another colour with
    // 'i' for information and '?' otherwise.
    auto character = '!';
    auto colour = juce::Colour (0x66ff2a00);

    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
        icon = icon.createPathWithRoundedCorners (5.0f);
    }
    else
    {
        character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
        icon.addEllipse (area);
    }

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (makeFont (area.getHeight() * 0.9f, true), juce::String::charToString (character), area.getX(),
                          area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centred, false);
    // The glyph's outline is added to the same path. Even-odd filling then cuts the glyph out of
    // the shape as a hole instead of painting over it.
    glyphs.createPath (icon);

    icon.setUsingNonZeroWinding (false);
    g.setColour (colour);
    g.fillPath (icon);
}
