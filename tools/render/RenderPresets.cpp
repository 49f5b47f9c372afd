/*
 * Handles the renderer's preset option. load first tries the text as a path relative to the
 * working directory, then as a factory or user preset name, and otherwise fails with a message
 * pointing to --list-presets. filesOf lists the same two candidate files so that outputs can be
 * kept off them, and describe prints one preset per line.
 */
#include "RenderPresets.h"

namespace RenderPresets
{
juce::Result load (PresetManager& presets, const juce::String& nameOrFile)
{
    // Anything at that path is read as a preset file, which refuses what is not a regular file.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrFile);
    // A symbolic link is sent to the file loader even when exists() is false for it, so it is
    // never looked up as a preset name.
    if (file.exists() || file.isSymbolicLink())
        return presets.loadPresetFile (file);

    if (presets.isFactoryPreset (nameOrFile) || presets.isUserPreset (nameOrFile))
        return presets.loadPreset (nameOrFile);

    return juce::Result::fail ("no preset or file named '" + nameOrFile + "' (see --list-presets)");
}

juce::Array<juce::File> filesOf (const juce::String& nameOrFile)
{
    juce::Array<juce::File> files { juce::File::getCurrentWorkingDirectory().getChildFile (nameOrFile) };
    // A name containing a path separator can only be a path, so only a plain name also names a
    // file in the default user folder.
    if (! nameOrFile.containsChar (juce::File::getSeparatorChar()))
        files.add (PresetManager::defaultUserFolder().getChildFile (nameOrFile + PresetManager::fileExtension));
    return files;
}

juce::String describe (const PresetManager& presets)
{
    juce::String text;
    for (int i = 0; i < presets.getNumPrograms(); ++i)
        text << "factory  " << presets.getProgramName (i) << "\n";
    for (const auto& name : presets.getUserPresetNames())
        text << "user     " << name << "  (" << presets.userPresetFile (name).getFullPathName() << ")\n";
    return text;
}
} // namespace RenderPresets
