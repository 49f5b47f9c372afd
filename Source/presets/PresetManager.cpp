/*
 * Manages the factory and user presets on top of the plug-in state. Every load becomes a state
 * block passed to restore, which reads it into the state inside changeSetting and then sets the
 * preset name, which the state carries. Saving writes the current state to a file in the user
 * folder. Factory presets double as host programs, indexed by their order in factoryPresets.
 * isEdited caches the current preset's content under referenceName, so each call that changes the
 * folder or its files clears that name. loadNotice holds warnings about the last load and is
 * cleared at the start of each load.
 */
#include "PresetManager.h"

#include "FactoryPresets.h"
#include "HostProgramLoad.h"
#include "PresetFolder.h"

#include "../state/EditorScale.h"
#include "../state/StateFormat.h"

namespace
{
// A name becomes a file name with the extension added; most file systems take 255 bytes.
constexpr int maxNameBytes = 255 - static_cast<int> (std::char_traits<char>::length (PresetManager::fileExtension));

bool isControlCharacter (juce::juce_wchar c)
{
    // Rejects the C0 controls, DEL and the C1 range 0x80 to 0x9f.
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

bool hasForbiddenCharacter (const juce::String& name)
{
    // Both separators are refused whatever the platform, so a name never forms a path anywhere.
    for (const auto c : name)
        if (c == '/' || c == '\\' || isControlCharacter (c))
            return true;
    return false;
}
} // namespace

PresetManager::PresetManager (PluginState& pluginState, Edition editionToUse, juce::AudioProcessor* hostToTell)
    : state (pluginState),
      host (hostToTell),
      edition (editionToUse),
      userFolder (defaultUserFolder())
{
    // A fresh instance holds exactly the first factory preset.
    setCurrentName (factoryPresets (edition).front().name);
}

juce::File PresetManager::defaultUserFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Morvane").getChildFile ("Presets");
}

void PresetManager::setUserFolder (const juce::File& folder)
{
    userFolder = folder;
    // Clearing the cached name makes the next isEdited read the preset again from the new folder.
    referenceName.clear();
}

int PresetManager::getNumPrograms() const
{
    return static_cast<int> (factoryPresets (edition).size());
}

juce::String PresetManager::getProgramName (int index) const
{
    const auto& presets = factoryPresets (edition);
    // An index out of range gives an empty name rather than failing.
    return juce::isPositiveAndBelow (index, presets.size()) ? juce::String (presets[static_cast<size_t> (index)].name) : juce::String();
}

int PresetManager::getCurrentProgram() const
{
    const auto& presets = factoryPresets (edition);
    const auto* current = findFactoryPreset (edition, getCurrentName());
    // The index is the offset into the factory array, so the third preset gives 2. A user preset
    // or an unnamed state finds nothing and gives 0.
    return current != nullptr ? static_cast<int> (current - presets.data()) : 0;
}

void PresetManager::setCurrentProgram (int index)
{
    // The bounds check comes before requestProgram, so a bad index never takes part in the program
    // request.
    if (! juce::isPositiveAndBelow (index, factoryPresets (edition).size()))
        return;

    // The host chose it, so it is not told back as a program change, only of the new values.
    state.loadProgram (state.requestProgram(), [&]
    {
        // The HostProgramLoad object is a local of the lambda, so it lives through the restore
        // below and ends with it.
        const HostProgramLoad load;
        const auto& preset = factoryPresets (edition)[static_cast<size_t> (index)];
        // tellHost is false: the host made this choice and is not told of it as a program change.
        restore (factoryPresetState (preset, edition), preset.name, false);
    });
}

juce::String PresetManager::getCurrentName() const
{
    return state.getPresetName();
}

void PresetManager::setCurrentName (const juce::String& name)
{
    state.setPresetName (name);
}

bool PresetManager::isFactoryPreset (const juce::String& name) const
{
    return findFactoryPreset (edition, name) != nullptr;
}

juce::File PresetManager::userPresetFile (const juce::String& name) const
{
    // The name is the file's name as the folder lists it; one that could lead out of the folder names no file.
    if (name.isEmpty() || name.containsChar (juce::File::getSeparatorChar()))
        return {};
    // The name is appended as given, so "Warm Bus" becomes "Warm Bus.morvanepreset" in the user
    // folder.
    return userFolder.getChildFile (name + fileExtension);
}

juce::StringArray PresetManager::getUserPresetNames() const
{
    // listNames returns the folder's own order; a natural sort puts "Pad 2" before "Pad 10".
    auto names = PresetFolder::listNames (userFolder, fileExtension);
    names.sortNatural();
    return names;
}

juce::StringArray PresetManager::getAllPresetNames() const
{
    juce::StringArray names;
    for (const auto& preset : factoryPresets (edition))
        names.add (preset.name);

    // A user file that bears a factory name is not listed twice.
    for (const auto& name : getUserPresetNames())
        if (! names.contains (name))
            names.add (name);
    return names;
}

juce::Result PresetManager::loadPreset (const juce::String& name)
{
    loadNotice.clear();
    // Factory names are tried first, so a user file with a factory preset's name is never loaded
    // by name.
    if (const auto* preset = findFactoryPreset (edition, name))
        return restore (factoryPresetState (*preset, edition), preset->name, true);
    // An empty name, or one with the separator, gives an empty File and fails here without
    // touching the disk.
    if (userPresetFile (name) == juce::File())
        return juce::Result::fail ("There is no preset named \"" + name + "\".");
    return loadPresetFile (userPresetFile (name));
}

juce::Result PresetManager::loadPresetFile (const juce::File& file)
{
    loadNotice.clear();
    juce::MemoryBlock block;
    // readFile has already checked that the block decodes as this plug-in's state; on failure
    // nothing is restored.
    if (const auto read = PresetState::readFile (file, block); read.failed())
        return read;

    const auto preset = PresetState::fromBlock (block);
    // The preset takes the file's name, not a name stored inside the file.
    const auto name = file.getFileNameWithoutExtension();
    const auto restored = restore (preset, name, true);

    // Values that are not numbers take their defaults, as in a host's state; the user hears of it.
    juce::StringArray damaged;
    // The checks read the tree decoded from the file, not the live state, so they see the values
    // as the file stored them.
    for (const auto& parameterId : PresetState::nonFiniteValues (preset))
        if (const auto* parameter = state.getParameters().getParameter (parameterId))
            damaged.add (parameter->getName (64));

    juce::StringArray notices;
    if (! damaged.isEmpty())
        notices.add ("Preset \"" + name + "\" holds values that are not numbers for " + damaged.joinIntoString (", ")
                     + "; they were set to their defaults.");

    // What a newer version added has no effect here, so the preset may not sound as it was saved.
    if (StateFormat::versionOf (preset) > StateFormat::currentVersion())
        notices.add ("Preset \"" + name + "\" was saved by a newer version of Morvane; what this version does not know has no effect.");

    // One notice per line; with none the notice stays empty.
    loadNotice = notices.joinIntoString ("\n");
    return restored;
}

juce::Result PresetManager::loadNeighbour (int step)
{
    const auto names = getAllPresetNames();
    // This is -1 when the current name is empty or no longer listed.
    const auto current = names.indexOf (getCurrentName());
    const auto size = names.size();
    // With no current position, the start sits just outside the list, so the first step lands on
    // an end: step 1 from -1 gives index 0, and step -1 from size gives size - 1.
    const auto start = current < 0 ? (step > 0 ? -1 : size) : current;

    // A file that does not load is stepped over, so that it cannot hold the arrows in place.
    juce::StringArray skipped;
    // There are at most size tries, so each preset is tried once and the loop ends even when none
    // loads. An empty list fails at once with an empty message.
    for (int k = 1; k <= size; ++k)
    {
        // The double modulo keeps negative sums in range: with size 5, start 0, step -1 and k 1,
        // (-1 % 5 + 5) % 5 gives 4.
        const auto& name = names[((start + k * step) % size + size) % size];
        // loadPreset clears loadNotice each time, so only the successful load's notice is left to
        // merge below.
        const auto loaded = loadPreset (name);
        if (loaded.failed())
        {
            skipped.add (loaded.getErrorMessage());
            continue;
        }
        if (! skipped.isEmpty())
            loadNotice = skipped.joinIntoString ("\n") + (loadNotice.isEmpty() ? "" : "\n" + loadNotice);
        return loaded;
    }
    return juce::Result::fail (skipped.joinIntoString ("\n"));
}

juce::Result PresetManager::restore (juce::ValueTree preset, const juce::String& name, bool tellHost)
{
    // The window's size belongs to the session, not to the sound: a preset keeps the current one.
    preset.setProperty (EditorScale::stateAttribute, currentState().getProperty (EditorScale::stateAttribute, EditorScale::standard), nullptr);
    // The block is the same kind a host passes, so state.read applies a preset exactly as it
    // restores a session.
    const auto block = PresetState::toBlock (preset);
    // The name is set after the read, because the read replaces the state that carries the name.
    state.changeSetting ([&]
    {
        state.read (block.getData(), static_cast<int> (block.getSize()));
        setCurrentName (name);
    });

    // Only loads the host did not ask for are reported to it as program changes.
    if (tellHost && host != nullptr)
        host->updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));

    // This always returns ok: every check that can refuse a preset runs before restore is called.
    return juce::Result::ok();
}

juce::Result PresetManager::checkNewName (const juce::String& rawName) const
{
    // The name is trimmed here too, since checkNewName is public and may be given raw text.
    const auto name = rawName.trim();
    // A leading dot would make the preset's file a hidden one, which file managers do not show.
    if (name.isEmpty() || hasForbiddenCharacter (name) || name.startsWithChar ('.')
        || static_cast<int> (name.getNumBytesAsUTF8()) > maxNameBytes)
        return juce::Result::fail ("A preset name needs 1 to " + juce::String (maxNameBytes)
                                   + " bytes (as many plain letters, fewer accented or non-Latin ones), no / or \\"
                                   " or control character, and no dot at its start. Leading and trailing spaces are dropped.");
    // Factory names are reserved, because loadPreset would always resolve them to the factory
    // preset.
    if (isFactoryPreset (name))
        return juce::Result::fail ("\"" + name + "\" is the name of a factory preset.");
    return juce::Result::ok();
}

juce::Result PresetManager::saveUserPreset (const juce::String& rawName)
{
    const auto name = rawName.trim();
    if (const auto check = checkNewName (name); check.failed())
        return check;

    const auto file = userPresetFile (name);
    // An existing file may be overwritten only when it is the current preset, which is a re-save.
    if (file.exists() && name != getCurrentName())
        return juce::Result::fail ("A preset named \"" + name + "\" exists already.");

    // This succeeds as well when the folder already exists.
    if (const auto created = userFolder.createDirectory(); created.failed())
        return juce::Result::fail ("The preset folder could not be created: " + created.getErrorMessage());

    const auto previousName = getCurrentName();
    // The name is set before the state is captured, so the file carries its own name; it is put
    // back if the write fails.
    setCurrentName (name);
    auto preset = currentState();
    // The editor scale is stripped so the file holds only the sound; restore adds the session's
    // scale back on load.
    preset.removeProperty (EditorScale::stateAttribute, nullptr);
    const auto block = PresetState::toBlock (preset);

    // Written beside the target and moved over it, so a failed write leaves the old preset whole.
    // The temporary name is short and not a preset's, so that a name of any allowed length fits.
    const auto temporary = userFolder.getNonexistentChildFile (".saving", ".tmp", false);
    // moveFileTo replaces an existing target, so the old preset changes only once the whole block
    // is on disk.
    if (! temporary.appendData (block.getData(), block.getSize()) || ! temporary.moveFileTo (file))
    {
        temporary.deleteFile();
        setCurrentName (previousName);
        return juce::Result::fail ("The preset could not be written to " + file.getFullPathName() + ".");
    }

    // The file changed on disk, so the cached reference must be read again.
    referenceName.clear();
    return juce::Result::ok();
}

juce::Result PresetManager::renameCurrentUserPreset (const juce::String& rawName)
{
    const auto oldName = getCurrentName();
    const auto name = rawName.trim();

    // isUserPreset needs the current name's file to exist, so a factory preset or an unnamed state
    // is refused.
    if (! isUserPreset (oldName))
        return juce::Result::fail ("Only your own presets can be renamed.");
    if (const auto check = checkNewName (name); check.failed())
        return check;
    // Unlike saving, renaming to the current name itself meets an existing file and is refused.
    if (userPresetFile (name).exists())
        return juce::Result::fail ("A preset named \"" + name + "\" exists already.");
    // If the move fails, the current name is left unchanged.
    if (! userPresetFile (oldName).moveFileTo (userPresetFile (name)))
        return juce::Result::fail ("\"" + oldName + "\" could not be renamed.");

    setCurrentName (name);
    referenceName.clear();
    return juce::Result::ok();
}

juce::Result PresetManager::deleteCurrentUserPreset()
{
    const auto name = getCurrentName();

    if (! isUserPreset (name))
        return juce::Result::fail ("Only your own presets can be deleted.");
    if (! userPresetFile (name).deleteFile())
        return juce::Result::fail ("\"" + name + "\" could not be deleted.");

    // The sound stays as it is; it no longer belongs to a preset.
    setCurrentName ({});
    // The file is gone, so the cached reference no longer applies.
    referenceName.clear();
    return juce::Result::ok();
}

juce::ValueTree PresetManager::currentState() const
{
    juce::MemoryBlock block;
    // The state goes through the serialised block, so the tree is exactly what a host would save,
    // name and editor scale included.
    state.write (block);
    return PresetState::fromBlock (block);
}

PresetState::Content PresetManager::currentContent() const
{
    return PresetState::Content::of (currentState());
}

std::optional<PresetState::Content> PresetManager::contentOf (const juce::String& name) const
{
    // Uses the same factory-first order as loadPreset, so the reference is the preset a load by
    // this name would give.
    if (const auto* preset = findFactoryPreset (edition, name))
        return PresetState::Content::of (factoryPresetState (*preset, edition));

    juce::MemoryBlock block;
    // A missing or unreadable user preset gives no content, and isEdited then reports the state as
    // not edited.
    if (PresetState::readFile (userPresetFile (name), block).failed())
        return std::nullopt;
    return PresetState::Content::of (PresetState::fromBlock (block));
}

bool PresetManager::isEdited()
{
    const auto name = getCurrentName();
    // A state that names no preset is never edited.
    if (name.isEmpty())
        return false;

    // The reference is refreshed only when the name changes, so a file changed on disk under the
    // same name is not read again until something clears referenceName.
    if (name != referenceName)
    {
        referenceName = name;
        reference = contentOf (name);
    }

    // Without a reference, for example a deleted file, the state counts as not edited.
    return reference.has_value() && ! reference->matches (currentContent());
}
