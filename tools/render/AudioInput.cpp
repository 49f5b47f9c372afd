#include "AudioInput.h"

#include "AudioChunks.h"

#include "state/Edition.h"
#include "state/RegularFile.h"

/** A file stream that remembers where the first seek after `watchSeeks` went, and whether a reader found nothing left. */
class AudioInput::WatchedStream final : public juce::InputStream
{
public:
    explicit WatchedStream (const juce::File& file) : stream (file) {}

    bool openedOk() const { return stream.openedOk(); }
    void watchSeeks() { firstSeek.reset(); watching = true; }
    std::optional<juce::int64> firstSeekWatched() const { return firstSeek; }
    bool ranDry() const { return dry; }

    juce::int64 getTotalLength() override { return stream.getTotalLength(); }

    // Decoders ask before each read; a yes while they still want data means the data ended.
    bool isExhausted() override
    {
        dry = dry || stream.isExhausted();
        return stream.isExhausted();
    }

    juce::int64 getPosition() override { return stream.getPosition(); }

    int read (void* destination, int maxBytes) override
    {
        const auto got = stream.read (destination, maxBytes);
        dry = dry || (maxBytes > 0 && got <= 0);
        return got;
    }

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
    bool dry = false;
};

namespace
{
bool isCompressed (juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader)
{
    for (auto* format : formats)
        if (format->getFormatName() == reader.getFormatName())
            return format->isCompressed();
    return true;
}

juce::String quoted (const juce::File& file)
{
    return "'" + file.getFullPathName() + "'";
}
} // namespace

juce::Result AudioInput::open (juce::AudioFormatManager& formats, const juce::File& file, const juce::String& role)
{
    source = file;
    roleName = role;

    // A FIFO or device would block or never end; only a regular file is opened.
    if (const auto checked = RegularFile::check (file); checked.failed())
        return juce::Result::fail ("the " + role + " file " + quoted (file) + " " + checked.getErrorMessage());

    auto owned = std::make_unique<WatchedStream> (file);
    stream = owned.get();
    if (! stream->openedOk())
        return juce::Result::fail ("cannot open the " + role + " file " + quoted (file));

    if (const auto checked = AudioChunks::check (*stream); checked.failed())
        return juce::Result::fail ("the " + role + " file " + quoted (file) + " has a damaged header (" + checked.getErrorMessage() + ")");

    reader.reset (formats.createReaderFor (std::move (owned)));
    if (reader == nullptr)
        return juce::Result::fail ("cannot read audio from " + quoted (file));

    if (const auto checked = checkHeader(); checked.failed())
    {
        reader.reset();
        return checked;
    }

    shape = shapeOf (*reader);
    compressed = isCompressed (formats, *reader);
    realLength = reader->lengthInSamples;
    if (realLength <= 0 || compressed)
        return juce::Result::ok();

    // Reading the first frame seeks to where the sample data start; the file's size says how far they go.
    stream->watchSeeks();
    juce::AudioBuffer<float> firstFrame (numChannels(), 1);
    reader->read (&firstFrame, 0, 1, 0, true, true);
    const auto dataStart = stream->firstSeekWatched();
    const auto bytesPerFrame = static_cast<juce::int64> (reader->numChannels * reader->bitsPerSample / 8);
    if (! dataStart || bytesPerFrame <= 0)
        return juce::Result::ok();

    const auto available = std::max<juce::int64> (0, (stream->getTotalLength() - *dataStart) / bytesPerFrame);
    if (available == 0)
        return juce::Result::fail ("the " + role + " file " + quoted (file) + " holds no audio data, though its header claims "
                                   + juce::String (realLength) + " samples");

    if (available < realLength)
        endAt (available);
    return juce::Result::ok();
}

juce::Result AudioInput::checkHeader() const
{
    // WAV and AIFF keep the count in 16 bits, which the framework reads as signed: 65535 arrives
    // as 2^32 - 1. Their readers also loop forever once a frame outgrows their buffer, so
    // nothing may be read before the count and the sample size are known to be sane.
    const auto claimed = reader->numChannels > 0xffff ? (reader->numChannels & 0xffff) : reader->numChannels;
    if (claimed == 0 || claimed > static_cast<unsigned int> (maxEditionChannels))
        return juce::Result::fail ("the " + roleName + " file " + quoted (source) + " has " + juce::String (claimed)
                                   + " channels; no edition takes more than " + juce::String (maxEditionChannels));

    // Under a byte per frame, the WAV and AIFF readers divide by zero.
    if (claimed * reader->bitsPerSample < 8 || reader->bitsPerSample > 64 || ! (reader->sampleRate > 0.0 && reader->sampleRate <= 1.0e6))
        return juce::Result::fail ("the " + roleName + " file " + quoted (source) + " has a damaged header ("
                                   + juce::String (reader->bitsPerSample) + " bits per sample at "
                                   + juce::String (reader->sampleRate) + " Hz)");
    return juce::Result::ok();
}

int AudioInput::read (float* const* destination, int64_t position, int numSamples)
{
    const auto wanted = static_cast<int> (juce::jlimit<int64_t> (0, numSamples, realLength - position));
    if (wanted == 0)
        return 0;

    const auto wasDry = stream->ranDry();
    reader->read (destination, numChannels(), position, wanted);
    if (! (shapeOf (*reader) == shape))
    {
        endAt (position);
        return 0;
    }
    if (! compressed || wasDry || ! stream->ranDry())
        return wanted;

    // The decoder ran out of data within this block and the reader filled the rest with silence.
    auto kept = wanted;
    const auto isSilent = [&] (int i)
    {
        for (int channel = 0; channel < numChannels(); ++channel)
            if (destination[channel][i] != 0.0f)
                return false;
        return true;
    };
    while (kept > 0 && isSilent (kept - 1))
        --kept;

    endAt (position + kept);
    return kept;
}

AudioInput::Shape AudioInput::shapeOf (const juce::AudioFormatReader& source)
{
    return { static_cast<int> (source.numChannels), source.sampleRate, static_cast<int> (source.bitsPerSample) };
}

void AudioInput::endAt (int64_t frames)
{
    shortfall = "the " + roleName + " file " + quoted (source) + " is truncated: its header claims "
              + juce::String (reader->lengthInSamples) + " samples, it holds " + juce::String (frames)
              + "; only those are rendered";
    realLength = frames;
}
