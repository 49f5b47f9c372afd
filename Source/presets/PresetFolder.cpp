/*
 * Lists the preset names in a folder: each file whose name ends in the extension and is longer
 * than it gives its name with the extension cut off. On Windows the toolkit's search supplies the
 * names. Elsewhere the directory is read entry by entry, so a name that is not well-formed UTF-8
 * is dropped before any string is built from it.
 */
#include "PresetFolder.h"

#include "../state/Utf8Text.h"

#if ! JUCE_WINDOWS
 #include <dirent.h>
#endif

#include <memory>

namespace PresetFolder
{
namespace
{
void addIfPreset (juce::StringArray& names, const juce::File& folder, const juce::String& fileName, const juce::String& extension)
{
    // The length test keeps out a file named only the extension, which would give an empty name.
    // The existence check drops directories whose names happen to match.
    if (fileName.length() > extension.length() && fileName.endsWith (extension)
        && folder.getChildFile (fileName).existsAsFile())
        names.add (fileName.dropLastCharacters (extension.length()));
}
} // namespace

juce::StringArray listNames (const juce::File& folder, const juce::String& extension)
{
    juce::StringArray names;

   #if JUCE_WINDOWS
    // Names come as UTF-16 there, which the toolkit converts safely.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + extension))
        addIfPreset (names, folder, file.getFileName(), extension);
   #else
    // The deleter closes the directory on every return path, the early one below included.
    const std::unique_ptr<DIR, int (*) (DIR*)> dir (opendir (folder.getFullPathName().toRawUTF8()), closedir);
    // A missing or unopenable folder gives an empty list, not an error.
    if (dir == nullptr)
        return names;

    while (const auto* entry = readdir (dir.get()))
        if (Utf8Text::isWellFormed (entry->d_name))
            addIfPreset (names, folder, juce::String (juce::CharPointer_UTF8 (entry->d_name)), extension);
   #endif

    return names;
}
} // namespace PresetFolder
