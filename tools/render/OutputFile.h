#pragma once

#include <juce_core/juce_core.h>

/**
    A file the renderer writes. It is written to a temporary sibling and moved into place only
    when complete, so a failed or interrupted run leaves the target as it was and nothing
    beside it. Like cp, it writes through symbolic links, replaces only regular files,
    keeps the target's permissions and respects a read-only target.
*/
class OutputFile
{
public:
    /** `filesRead` are the files the run reads; the target must be none of them. */
    OutputFile (const juce::File& target, juce::Array<juce::File> filesRead);
    ~OutputFile();

    /** Whether the target may be written; the error names the file and the reason. */
    juce::Result check() const;

    /** Checks the target and opens the temporary file; nullptr with `error` set when either fails. */
    std::unique_ptr<juce::FileOutputStream> open (juce::Result& error);

    /** Moves the finished temporary file over the target, checking the target again first. */
    juce::Result commit();

    /** The file written in the end: the target, or where its symbolic links lead. */
    juce::File destination() const;

private:
    void removeTemporary();

    juce::File target;
    juce::Array<juce::File> filesRead;
    juce::File temporary;

    JUCE_DECLARE_NON_COPYABLE (OutputFile)
};
