#include "AudioInput.h"

namespace
{
/** A file stream that remembers where the first seek after `startWatching` went. */
class SeekWatchingStream final : public juce::InputStream
{
public:
    explicit SeekWatchingStream (const juce::File& file) : stream (file) {}

    bool openedOk() const { return stream.openedOk(); }
    void startWatching() { firstSeek.reset(); watching = true; }
    std::optional<juce::int64> firstSeekSinceWatching() const { return firstSeek; }

    juce::int64 getTotalLength() override { return stream.getTotalLength(); }
    bool isExhausted() override { return stream.isExhausted(); }
    int read (void* destination, int maxBytes) override { return stream.read (destination, maxBytes); }
    juce::int64 getPosition() override { return stream.getPosition(); }

    bool setPosition (juce::int64 position) override
    {
        if (watching && ! firstSeek)
            firstSeek = position;
        return stream.setPosition (position);
    }

private:
    juce::FileInputStream stream;
    bool watching = false;
    std::optional<juce::int64> firstSeek;
};

bool isUncompressed (juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader)
{
    for (auto* format : formats)
        if (format->getFormatName() == reader.getFormatName())
            return ! format->isCompressed();
    return false;
}

juce::String quoted (const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}
} // namespace

juce::Result AudioInput::open (juce::AudioFormatManager& formats, const juce::File& file, const juce::String& role,
                               AudioInput& result)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("no such " + role + " file " + quoted (file));

    auto owned = std::make_unique<SeekWatchingStream> (file);
    auto* stream = owned.get();
    if (! stream->openedOk())
        return juce::Result::fail ("cannot open the " + role + " file " + quoted (file));

    result.reader.reset (formats.createReaderFor (std::move (owned)));
    if (result.reader == nullptr)
        return juce::Result::fail ("cannot read audio from " + quoted (file));

    const auto& reader = *result.reader;
    const auto claimed = reader.lengthInSamples;
    result.length = claimed;

    if (claimed <= 0 || ! isUncompressed (formats, reader))
        return juce::Result::ok();

    // Reading the first frame seeks to where the sample data starts; the file's size says how far it goes.
    stream->startWatching();
    juce::AudioBuffer<float> firstFrame (static_cast<int> (reader.numChannels), 1);
    result.reader->read (&firstFrame, 0, 1, 0, true, true);
    const auto dataStart = stream->firstSeekSinceWatching();
    const auto bytesPerFrame = static_cast<juce::int64> (reader.numChannels * reader.bitsPerSample / 8);

    if (! dataStart || bytesPerFrame <= 0)
        return juce::Result::ok();

    const auto available = std::max<juce::int64> (0, (stream->getTotalLength() - *dataStart) / bytesPerFrame);
    if (available >= claimed)
        return juce::Result::ok();

    if (available == 0)
        return juce::Result::fail ("the " + role + " file " + quoted (file) + " holds no audio data, though its header claims "
                                   + juce::String (claimed) + " samples");

    result.length = available;
    result.warning = "the " + role + " file " + quoted (file) + " is truncated: its header claims " + juce::String (claimed)
                   + " samples, it holds " + juce::String (available) + "; only those are rendered";
    return juce::Result::ok();
}
