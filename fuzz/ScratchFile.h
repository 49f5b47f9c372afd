#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

/** The file a fuzz target writes each input to before reading it back through the real reader:
    one per process, so that parallel runs do not share it, and in memory (/dev/shm) where there
    is one, since each input is written once and read at once. */
namespace ScratchFile
{
/** Call once per process. */
inline juce::File folder (const juce::String& purpose)
{
    const juce::File shm ("/dev/shm");
    const auto base = shm.isDirectory() && shm.hasWriteAccess() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto dir = base.getChildFile ("morvane-" + purpose + "-fuzz-" + juce::String (static_cast<int> (getpid())));
    if (! dir.createDirectory())
        std::abort();

    // libFuzzer ends through exit(); a run that stops on a finding keeps the folder, like its artifact.
    static std::string toRemove;
    toRemove = dir.getFullPathName().toStdString();
    std::atexit ([] { std::error_code ignored; std::filesystem::remove_all (toRemove, ignored); });
    return dir;
}

/** Replaces the file's contents with exactly these bytes, none too; an empty input stays an empty file. */
inline void write (const juce::File& file, const uint8_t* data, size_t size)
{
    auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    if (out == nullptr || (size > 0 && std::fwrite (data, 1, size, out) != size) || std::fclose (out) != 0)
        std::abort();
}
} // namespace ScratchFile
