#pragma once

#include <juce_core/juce_core.h>

/** The names of the preset files in a folder. */
namespace PresetFolder
{
/**
    The names, without the extension, of the files in `folder` whose names end in `extension`,
    unsorted: exactly the names a preset loads by. A file whose name is not well-formed UTF-8 is left out before the
    toolkit makes a string of it: its strings overflow on such names.
*/
juce::StringArray listNames (const juce::File& folder, const juce::String& extension);
} // namespace PresetFolder
