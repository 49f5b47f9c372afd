#pragma once

#include "presets/PresetManager.h"

/** The renderer's preset options: a factory or user preset by name, or a preset file by path. */
namespace RenderPresets
{
/** Loads `nameOrFile`: an existing file is read as a preset file, anything else is a preset's name. */
juce::Result load (PresetManager& presets, const juce::String& nameOrFile);

/** The files `nameOrFile` may be read from: the path it names and the user preset of that name. */
juce::Array<juce::File> filesOf (const juce::String& nameOrFile);

/** The factory presets and the user's own, one per line. */
juce::String describe (const PresetManager& presets);
} // namespace RenderPresets
