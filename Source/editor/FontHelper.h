/*
 * Makes the editor's fonts at a given height, plain or bold.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

inline juce::Font makeFont (float height, bool bold = false)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}
