#include "PresetManager.h"

#include "FactoryPresets.h"

PresetManager::PresetManager (juce::AudioProcessor& processorToLoad, juce::AudioProcessorValueTreeState& tree, Edition editionToUse)
    : processor (processorToLoad),
      parameters (tree),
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
    referenceName.clear();
}

int PresetManager::getNumPrograms() const
{
    return static_cast<int> (factoryPresets (edition).size());
}

juce::String PresetManager::getProgramName (int index) const
{
    const auto& presets = factoryPresets (edition);
    return juce::isPositiveAndBelow (index, presets.size()) ? juce::String (presets[static_cast<size_t> (index)].name) : juce::String();
}

int PresetManager::getCurrentProgram() const
{
    const auto& presets = factoryPresets (edition);
    const auto* current = findFactoryPreset (edition, getCurrentName());
    return current != nullptr ? static_cast<int> (current - presets.data()) : 0;
}

std::uint64_t PresetManager::programRequest (std::uint32_t stamp, int index)
{
    return (static_cast<std::uint64_t> (stamp) << 32) | static_cast<std::uint32_t> (index + 1);
}

void PresetManager::setCurrentProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, factoryPresets (edition).size()))
        return;

    pendingProgram = programRequest (restoreCount.load(), index);
    triggerAsyncUpdate();
}

void PresetManager::handleAsyncUpdate()
{
    const std::scoped_lock lock (restoreLock);
    const auto request = pendingProgram.exchange (0);
    const auto index = static_cast<int> (request & 0xffffffffu) - 1;

    // Stamped with another count: a restore began after it was asked for, and that restore wins.
    if (index < 0 || request != programRequest (restoreCount.load(), index))
        return;

    // The host chose it, so it is not told back: JUCE's VST3 hosting would queue that news as a
    // program change of its own and could deliver it after a later restore.
    loadingProgram = true;
    const auto& preset = factoryPresets (edition)[static_cast<size_t> (index)];
    restore (PresetState::toBlock (factoryPresetState (preset, edition)), preset.name, false);
    loadingProgram = false;
}

juce::String PresetManager::getCurrentName() const
{
    return parameters.state.getProperty (PresetState::nameProperty).toString();
}

void PresetManager::setCurrentName (const juce::String& name)
{
    parameters.state.setProperty (PresetState::nameProperty, name, nullptr);
}

bool PresetManager::isFactoryPreset (const juce::String& name) const
{
    return findFactoryPreset (edition, name) != nullptr;
}

juce::File PresetManager::userPresetFile (const juce::String& name) const
{
    return userFolder.getChildFile (juce::File::createLegalFileName (name) + fileExtension);
}

juce::StringArray PresetManager::getUserPresetNames() const
{
    juce::StringArray names;
    for (const auto& file : userFolder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileExtension))
        names.add (file.getFileNameWithoutExtension());

    names.sortNatural();
    return names;
}

juce::StringArray PresetManager::getAllPresetNames() const
{
    juce::StringArray names;
    for (const auto& preset : factoryPresets (edition))
        names.add (preset.name);

    for (const auto& name : getUserPresetNames())
        if (! names.contains (name))
            names.add (name);
    return names;
}

juce::Result PresetManager::loadPreset (const juce::String& name)
{
    if (const auto* preset = findFactoryPreset (edition, name))
        return restore (PresetState::toBlock (factoryPresetState (*preset, edition)), preset->name, true);
    return loadPresetFile (userPresetFile (name));
}

juce::Result PresetManager::loadPresetFile (const juce::File& file)
{
    juce::MemoryBlock block;
    const auto read = PresetState::readFile (file, block);
    return read.failed() ? read : restore (block, file.getFileNameWithoutExtension(), true);
}

juce::Result PresetManager::loadNeighbour (int step)
{
    const auto names = getAllPresetNames();
    const auto current = names.indexOf (getCurrentName());
    const auto size = names.size();
    const auto next = current < 0 ? (step > 0 ? 0 : size - 1) : ((current + step) % size + size) % size;
    return loadPreset (names[next]);
}

juce::Result PresetManager::restore (const juce::MemoryBlock& block, const juce::String& name, bool tellHost)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    setCurrentName (name);

    if (tellHost)
        processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails().withProgramChanged (true));

    return juce::Result::ok();
}

juce::Result PresetManager::checkNewName (const juce::String& name) const
{
    if (name.trim().isEmpty() || juce::File::createLegalFileName (name.trim()) != name.trim())
        return juce::Result::fail ("A preset name needs at least one character and none of \\ / : * ? \" < > |.");
    if (isFactoryPreset (name.trim()))
        return juce::Result::fail ("\"" + name.trim() + "\" is the name of a factory preset.");
    return juce::Result::ok();
}

juce::Result PresetManager::saveUserPreset (const juce::String& rawName)
{
    const auto name = rawName.trim();
    if (const auto check = checkNewName (name); check.failed())
        return check;

    const auto file = userPresetFile (name);
    if (file.exists() && name != getCurrentName())
        return juce::Result::fail ("A preset named \"" + name + "\" exists already.");

    if (const auto created = userFolder.createDirectory(); created.failed())
        return juce::Result::fail ("The preset folder could not be created: " + created.getErrorMessage());

    const auto previousName = getCurrentName();
    setCurrentName (name);
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    // Written beside the target and moved over it, so a failed write leaves the old preset whole.
    juce::TemporaryFile temporary (file);
    if (! temporary.getFile().replaceWithData (block.getData(), block.getSize()) || ! temporary.overwriteTargetFileWithTemporary())
    {
        setCurrentName (previousName);
        return juce::Result::fail ("The preset could not be written to " + file.getFullPathName() + ".");
    }

    referenceName.clear();
    return juce::Result::ok();
}

juce::Result PresetManager::renameCurrentUserPreset (const juce::String& rawName)
{
    const auto oldName = getCurrentName();
    const auto name = rawName.trim();

    if (! isUserPreset (oldName))
        return juce::Result::fail ("Only your own presets can be renamed.");
    if (const auto check = checkNewName (name); check.failed())
        return check;
    if (userPresetFile (name).exists())
        return juce::Result::fail ("A preset named \"" + name + "\" exists already.");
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
    referenceName.clear();
    return juce::Result::ok();
}

PresetState::Content PresetManager::currentContent() const
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return PresetState::Content::of (PresetState::fromBlock (block));
}

std::optional<PresetState::Content> PresetManager::contentOf (const juce::String& name) const
{
    if (const auto* preset = findFactoryPreset (edition, name))
        return PresetState::Content::of (factoryPresetState (*preset, edition));

    juce::MemoryBlock block;
    if (PresetState::readFile (userPresetFile (name), block).failed())
        return std::nullopt;
    return PresetState::Content::of (PresetState::fromBlock (block));
}

bool PresetManager::isEdited()
{
    const auto name = getCurrentName();
    if (name.isEmpty())
        return false;

    if (name != referenceName)
    {
        referenceName = name;
        reference = contentOf (name);
    }

    return reference.has_value() && ! reference->matches (currentContent());
}
