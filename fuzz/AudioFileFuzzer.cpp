#include "AudioInput.h"
#include "ScratchFile.h"

#include "state/Edition.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
// More than any seed holds; a header may claim far more, which must not be read in full here.
constexpr int64_t maxFramesRead = 1 << 16;
constexpr int blockSize = 512;

juce::AudioFormatManager& formats()
{
    // Never destroyed, for the same reason as the processor in the other targets.
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    static auto* manager = []
    {
        auto* m = new juce::AudioFormatManager();
        m->registerBasicFormats();
        return m;
    }();
    juce::ignoreUnused (initialiser);
    return *manager;
}

const juce::File& audioFile()
{
    static const auto file = ScratchFile::folder ("audio").getChildFile ("fuzzed.wav");
    return file;
}
} // namespace

// Writes arbitrary bytes as an audio file (WAV, AIFF, FLAC, whatever the header says) and
// reads it the way morvane-render reads its input and key: it opens or is refused with a
// message, within the channels either edition takes, and reads to its end without a fault or hang.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& manager = formats();
    const auto& file = audioFile();
    ScratchFile::write (file, data, size);

    AudioInput input;
    const auto opened = input.open (manager, file, "input");
    if (opened.failed())
    {
        if (opened.getErrorMessage().isEmpty())
            std::abort();
        return 0;
    }

    if (input.numChannels() < 1 || input.numChannels() > maxEditionChannels)
        std::abort();

    juce::AudioBuffer<float> buffer (input.numChannels(), blockSize);
    for (int64_t position = 0; position < std::min (input.length(), maxFramesRead); position += blockSize)
    {
        buffer.clear();
        // A float file may hold NaN or infinity; the processor's guard handles those, not the reader.
        const auto got = input.read (buffer.getArrayOfWritePointers(), position, blockSize);
        if (got < 0 || got > blockSize)
            std::abort();
    }
    return 0;
}
