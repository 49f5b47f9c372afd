#include "ProcessorChecks.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
/** A preset folder of this process's own, so that parallel runs do not share files. */
const juce::File& presetFile()
{
    static const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("morvane-preset-fuzz-" + juce::String (static_cast<int> (getpid())))
                                 .getChildFile (juce::String ("fuzzed") + PresetManager::fileExtension);
    return file;
}
} // namespace

// Writes arbitrary bytes as a preset file and loads it the way the editor's menu and the
// renderer's --preset do; a damaged file must change nothing, and what loads must stay sound.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = ProcessorChecks::preparedProcessor();
    auto& presets = processor.getPresets();
    const auto& file = presetFile();
    presets.setUserFolder (file.getParentDirectory());
    file.getParentDirectory().createDirectory();
    if (! file.replaceWithData (data, size))
        std::abort();

    juce::MemoryBlock before;
    processor.getStateInformation (before);

    const auto loaded = presets.loadPreset (file.getFileNameWithoutExtension());

    juce::MemoryBlock after;
    processor.getStateInformation (after);
    if (loaded.failed() && (after != before || loaded.getErrorMessage().isEmpty()))
        std::abort();

    ProcessorChecks::checkAll (processor);
    return 0;
}
