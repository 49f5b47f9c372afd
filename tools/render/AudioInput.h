#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    An audio file opened for reading, rendered only as far as its data really go. A header
    can claim more than the file holds (a truncated copy, a damaged header), and reading past
    the real end would only give silence. An uncompressed file's real length follows from
    its size; a compressed one's shows when its decoder runs out of data while reading.
*/
class AudioInput
{
public:
    /** Opens a file; `role` names it in messages ("input", "sidechain"). */
    juce::Result open (juce::AudioFormatManager& formats, const juce::File& file, const juce::String& role);

    bool isOpen() const { return reader != nullptr; }
    int numChannels() const { return shape.channels; }
    double sampleRate() const { return shape.rate; }
    int bitsPerSample() const { return shape.bits; }

    /** The frames known to hold audio; it can shrink while reading a compressed file. */
    int64_t length() const { return realLength; }

    /** Set once the header turned out to claim more than the file holds. */
    const juce::String& warning() const { return shortfall; }

    /** Reads up to `numSamples` from `position` into the first channels of `destination`; the frames read. */
    int read (float* const* destination, int64_t position, int numSamples);

private:
    class WatchedStream;

    juce::Result checkHeader() const;
    void endAt (int64_t frames);

    /** What the header said when the file was opened. A compressed stream can carry another
        header further on, which the decoder takes as it goes: the audio ends there. */
    struct Shape
    {
        int channels = 0;
        double rate = 0.0;
        int bits = 0;

        bool operator== (const Shape& other) const { return channels == other.channels && rate == other.rate && bits == other.bits; }
    };
    static Shape shapeOf (const juce::AudioFormatReader& reader);

    std::unique_ptr<juce::AudioFormatReader> reader;
    Shape shape;
    WatchedStream* stream = nullptr; // owned by the reader
    bool compressed = false;
    int64_t realLength = 0;
    juce::File source;
    juce::String roleName;
    juce::String shortfall;
};
