#include "AudioChunks.h"

#include <algorithm>
#include <array>

namespace
{
using ChunkId = std::array<char, 4>;

struct ChunkHeader
{
    ChunkId id {};
    juce::int64 length = 0;
};

void readId (juce::InputStream& stream, ChunkId& id)
{
    if (stream.read (id.data(), 4) != 4)
        id = {};
}

bool is (const ChunkId& id, const char* name)
{
    return std::equal (id.begin(), id.end(), name);
}

bool isOneOf (const ChunkId& id, std::initializer_list<const char*> names)
{
    return std::any_of (names.begin(), names.end(), [&] (const char* name) { return is (id, name); });
}

juce::String nameOf (const ChunkId& id)
{
    return juce::String (id.data(), id.size()).trimEnd();
}

// Each AIFF marker holds an id, a position and a Pascal string padded to an even size; each
// comment a time stamp, a marker id and a text padded the same way.
juce::int64 markerSize (juce::InputStream& stream)
{
    stream.skipNextBytes (6);
    const auto textLength = static_cast<juce::uint8> (stream.readByte());
    return 7 + textLength + ((textLength & 1) == 0 ? 1 : 0);
}

juce::int64 commentSize (juce::InputStream& stream)
{
    stream.skipNextBytes (6);
    const auto textLength = static_cast<juce::uint16> (stream.readShortBigEndian());
    return 8 + textLength + (textLength & 1);
}

/** Whether as many entries as an AIFF MARK or COMT chunk counts fit in its length. */
juce::Result checkEntries (juce::InputStream& stream, const ChunkHeader& chunk)
{
    const auto isMarkers = is (chunk.id, "MARK");
    const auto start = stream.getPosition();
    const auto count = static_cast<juce::uint16> (stream.readShortBigEndian());
    juce::int64 used = 2;
    for (int i = 0; i < count && used <= chunk.length; ++i)
    {
        stream.setPosition (start + used);
        used += isMarkers ? markerSize (stream) : commentSize (stream);
    }
    if (used <= chunk.length)
        return juce::Result::ok();
    return juce::Result::fail ("its " + nameOf (chunk.id) + " chunk claims " + juce::String (count)
                               + (isMarkers ? " markers" : " comments") + " in " + juce::String (chunk.length) + " bytes");
}

/** What the framework's AIFF reader finds at `from` of a cate chunk's text when it looks for a
    tag there: an uppercase letter and two lowercase ones, read one at a time while they match. */
enum class Tag { none, found, cutShort };

Tag tagAt (const juce::MemoryBlock& text, size_t from)
{
    for (size_t i = 0; i < 3; ++i)
    {
        if (from + i >= text.getSize())
            return Tag::cutShort;
        const auto c = static_cast<const char*> (text.getData())[from + i];
        const auto wide = static_cast<juce::juce_wchar> (c);
        if (! juce::CharacterFunctions::isLetterOrDigit (c)
            || ! (i == 0 ? juce::CharacterFunctions::isUpperCase (wide) : juce::CharacterFunctions::isLowerCase (wide)))
            return Tag::none;
    }
    return Tag::found;
}

/** Whether a tag there is one of the genres whose entries the reader takes as longer. */
bool isGenre (const juce::MemoryBlock& text, size_t from)
{
    const auto* start = static_cast<const char*> (text.getData());
    const juce::String tag (juce::CharPointer_UTF8 (start + from), juce::CharPointer_UTF8 (start + text.getSize()));
    for (const auto* genre : { "Rock/Blues", "Electronic/Dance", "Jazz", "Urban", "World/Ethnic", "Cinematic/New Age",
                               "Orchestral", "Country/Folk", "Experimental", "Other Genre" })
        if (tag == genre)
            return true;
    return false;
}

/** Whether the reader's walk over an AIFF cate chunk's tags, in entries of 50 bytes (118 for a
    genre) that it realigns on the next tag it sees, reads past the text's end: it tests a tag's
    three letters against the end only by its first. */
bool tagScanOverruns (const juce::MemoryBlock& text)
{
    const auto size = text.getSize();
    for (size_t at = 0; at < size;)
    {
        const auto tag = tagAt (text, at);
        if (tag == Tag::cutShort)
            return true;
        at += (tag == Tag::found && isGenre (text, at)) ? size_t { 118 } : size_t { 50 };

        if (at < size && static_cast<const char*> (text.getData())[at] == 0)
            for (const size_t skip : { size_t { 50 }, size_t { 118 }, size_t { 168 } })
                if (at + skip + 2 < size && tagAt (text, at + skip) == Tag::found)
                {
                    at += skip;
                    break;
                }
    }
    return false;
}

/** The text the reader loads from a cate chunk: all after its first 4 bytes, and the rest of the
    file when its length claims less than those. */
juce::MemoryBlock categoryText (juce::InputStream& stream, const ChunkHeader& chunk)
{
    juce::MemoryBlock text;
    stream.skipNextBytes (4);
    stream.readIntoMemoryBlock (text, static_cast<ssize_t> (chunk.length) - 4);
    return text;
}

/** Whether every byte that opens a character of several in `text` is followed by as many
    continuation bytes as it announces. The framework's XML parser counts characters by those it
    finds but steps over as many as announced, so each short one moves it further, past the end. */
bool charactersAreWhole (const juce::MemoryBlock& text)
{
    const auto* bytes = static_cast<const juce::uint8*> (text.getData());
    const auto size = text.getSize();
    for (size_t at = 0; at < size; ++at)
    {
        size_t announced = 0;
        for (juce::uint8 bit = 0x40; (bytes[at] & 0x80) != 0 && (bytes[at] & bit) != 0 && bit > 0x8; bit >>= 1)
            ++announced;
        for (; announced > 0; --announced)
            if (++at >= size || (bytes[at] & 0xc0) != 0x80)
                return false;
    }
    return true;
}

/** Whether the WAV reader loads the chunk whole and parses it as XML. */
bool isXmlChunk (const ChunkHeader& chunk)
{
    return isOneOf (chunk.id, { "axml", "iXML" });
}

/** What the WAV reader loads of such a chunk: as much of it as the file holds. */
juce::MemoryBlock chunkText (juce::InputStream& stream, const ChunkHeader& chunk)
{
    juce::MemoryBlock text;
    stream.readIntoMemoryBlock (text, static_cast<ssize_t> (chunk.length));
    return text;
}

/** A WAV's list of labels and notes: its reader walks the entries up to the list's padded end,
    and once the file ends before that, it reads nothing and moves nowhere, for ever. */
bool isLabelList (juce::InputStream& stream, const ChunkHeader& chunk)
{
    if (! is (chunk.id, "LIST"))
        return false;
    ChunkId type;
    readId (stream, type);
    return is (type, "adtl");
}

/** Walks the chunks after the file's 12-byte head as the readers do, to the file's end whatever
    the outer chunk claims, and checks those the readers load. */
juce::Result walk (juce::InputStream& stream, bool bigEndian, std::initializer_list<const char*> loadedWhole)
{
    const auto size = stream.getTotalLength();
    for (juce::int64 position = 12; position + 8 <= size;)
    {
        ChunkHeader chunk;
        stream.setPosition (position);
        readId (stream, chunk.id);
        chunk.length = static_cast<juce::uint32> (bigEndian ? stream.readIntBigEndian() : stream.readInt());

        const auto available = size - position - 8;
        if ((isOneOf (chunk.id, loadedWhole) && chunk.length > available)
            || (! bigEndian && isLabelList (stream, chunk) && chunk.length + (chunk.length & 1) > available))
            return juce::Result::fail ("its " + nameOf (chunk.id) + " chunk claims " + juce::String (chunk.length)
                                       + " bytes, the file holds " + juce::String (available) + " after it");

        if (bigEndian && isOneOf (chunk.id, { "MARK", "COMT" }))
            if (const auto checked = checkEntries (stream, chunk); checked.failed())
                return checked;
        if (bigEndian && is (chunk.id, "cate") && tagScanOverruns (categoryText (stream, chunk)))
            return juce::Result::fail ("its cate chunk ends in the middle of a tag");
        if (! bigEndian && isXmlChunk (chunk) && ! charactersAreWhole (chunkText (stream, chunk)))
            return juce::Result::fail ("its " + nameOf (chunk.id) + " chunk holds a character cut short");

        position += 8 + chunk.length + (chunk.length & 1);
    }
    return juce::Result::ok();
}
} // namespace

juce::Result AudioChunks::check (juce::InputStream& stream)
{
    const auto start = stream.getPosition();
    ChunkId outer, form;
    readId (stream, outer);
    stream.skipNextBytes (4);
    readId (stream, form);

    auto checked = juce::Result::ok();
    if (isOneOf (outer, { "RIFF", "RF64" }) && is (form, "WAVE"))
        checked = walk (stream, false, { "bext", "smpl", "inst", "INST", "cue " });
    else if (is (outer, "FORM") && isOneOf (form, { "AIFF", "AIFC" }))
        checked = walk (stream, true, { "INST", "MARK", "COMT" });

    stream.setPosition (start);
    return checked;
}
