#pragma once

#include <juce_core/juce_core.h>

/**
    Reading files a user or a session names: presets, saved states, audio and key files. Only
    regular files are read, after following symbolic links. A device, FIFO, socket or folder is
    refused before anything could block on it, and a read is bounded by the bytes that really
    arrive, never by the size the file system reports (a device reports 0).

    Errors are short phrases for a message that names the file: "does not exist",
    "is not a regular file" and so on.
*/
namespace RegularFile
{
/** Whether `file` is a regular file that can be opened for reading, without opening anything else. */
juce::Result check (const juce::File& file);

/** Reads the whole of a regular file of at most `maxBytes`; on failure `contents` is left empty. */
juce::Result read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& contents);
} // namespace RegularFile
