#include "ProcessorChecks.h"

#include "ScratchFile.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
/** The one preset in a folder of this process's own, which the processor's presets look in. */
const juce::File& presetFile()
{
    static const auto file = []
    {
        const auto folder = ScratchFile::folder ("preset");
        ProcessorChecks::preparedProcessor().getPresets().setUserFolder (folder);
        return folder.getChildFile (juce::String ("fuzzed") + PresetManager::fileExtension);
    }();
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
    ScratchFile::write (file, data, size);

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
