#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    An audio file opened for reading, with the number of frames it really holds. An
    uncompressed file's header can claim more than the file has (a truncated copy, a
    damaged header); reading past the real end would only give silence.
*/
struct AudioInput
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    int64_t length = 0;
    juce::String warning; // set when the header claims more than the file holds

    /** Opens a file; `role` names it in messages ("input", "sidechain"). */
    static juce::Result open (juce::AudioFormatManager& formats, const juce::File& file, const juce::String& role,
                              AudioInput& result);
};
