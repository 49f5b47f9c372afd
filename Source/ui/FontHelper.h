#pragma once

#include <juce_graphics/juce_graphics.h>

/** The one place that builds fonts, so a move to JUCE 8's FontOptions changes only this function. */
inline juce::Font makeFont (float height, bool bold = false)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}
