#pragma once

#include <juce_core/juce_core.h>

/**
    A look at the chunk list of a WAV or AIFF file before the framework's reader parses it.
    That reader loads some metadata chunks whole, sized by the length their header claims, and
    an AIFF's markers and comments one by one, as many as the chunk's count claims, reading on
    past the end of the data. A file of a few hundred bytes could so ask for gigabytes or for
    millions of entries, and its scan of an AIFF's category tags reads a tag's three letters
    where only the first lies in the data. Here every such chunk must lie within the file, every
    count must fit the chunk and every tag the scan meets must end within it, so the work the
    reader does follows the bytes the file really has.
*/
namespace AudioChunks
{
/** Why the file's chunks cannot be read safely (a phrase such as "its COMT chunk claims 65535
    comments in 2 bytes"), or ok; files of other formats are left to their readers. The stream
    is left where it was. */
juce::Result check (juce::InputStream& stream);
} // namespace AudioChunks
