/*
 * Maps speaker-layout names to JUCE channel sets through one static table, which every function
 * here scans in row order. named and nameOf translate between a name and a set, and names and
 * describeByCount print the table for help and error texts. defaultFor picks the layout a bare
 * file of some channel count gets: the toolkit's canonical set in the stereo edition, otherwise
 * the first marked row of that count, otherwise discrete channels.
 */
#include "ChannelLayouts.h"

#include <map>

namespace
{
using Set = juce::AudioChannelSet;

struct NamedLayout
{
    const char* name;
    // Builds a fresh set on each call, so the table holds factory functions rather than sets.
    Set (*make)();
    // Read by defaultFor, and shown as the '*' that describeByCount prints after the name.
    bool isDefaultForItsCount;
};

// The first row of each channel count marked as default is what a bare file of that count gets.
// clang-format off
const NamedLayout layouts[] {
    { "LCR",       Set::createLCR,           true },
    { "LRS",       Set::createLRS,           false },
    { "quad",      Set::quadraphonic,        true },
    { "LCRS",      Set::createLCRS,          false },
    { "5.0",       Set::create5point0,       true },
    { "pentagonal", Set::pentagonal,         false },
    { "5.1",       Set::create5point1,       true },
    { "6.0",       Set::create6point0,       false },
    { "6.0music",  Set::create6point0Music,  false },
    { "hexagonal", Set::hexagonal,           false },
    { "7.0",       Set::create7point0,       true },
    { "6.1",       Set::create6point1,       false },
    { "6.1music",  Set::create6point1Music,  false },
    { "7.0sdds",   Set::create7point0SDDS,   false },
    { "7.1",       Set::create7point1,       true },
    { "7.1sdds",   Set::create7point1SDDS,   false },
    { "5.1.2",     Set::create5point1point2, false },
    { "octagonal", Set::octagonal,           false },
    { "7.0.2",     Set::create7point0point2, true },
    { "7.1.2",     Set::create7point1point2, true },
    { "5.1.4",     Set::create5point1point4, false },
    { "7.0.4",     Set::create7point0point4, true },
    { "7.1.4",     Set::create7point1point4, true },
    { "7.1.6",     Set::create7point1point6, true },
    { "9.1.6",     Set::create9point1point6, true },
};
// clang-format on
} // namespace

std::optional<juce::AudioChannelSet> ChannelLayouts::named (const juce::String& name)
{
    for (const auto& layout : layouts)
        if (name.equalsIgnoreCase (layout.name))
            return layout.make();
    return std::nullopt;
}

juce::String ChannelLayouts::nameOf (const juce::AudioChannelSet& set)
{
    for (const auto& layout : layouts)
        if (layout.make() == set)
            return layout.name;
    return "discrete";
}

juce::String ChannelLayouts::names()
{
    juce::StringArray names;
    for (const auto& layout : layouts)
        names.add (layout.name);
    return names.joinIntoString (", ");
}

juce::String ChannelLayouts::describeByCount()
{
    std::map<int, juce::StringArray> byCount;
    // Rows are grouped by the size of their built set, and the std::map keeps the counts
    // ascending; the 6-channel line reads "   6 channels   5.1*, 6.0, 6.0music, hexagonal".
    for (const auto& layout : layouts)
        byCount[layout.make().size()].add (juce::String (layout.name) + (layout.isDefaultForItsCount ? "*" : ""));

    juce::String text;
    for (const auto& [count, names] : byCount)
        text << juce::String (count).paddedLeft (' ', 4) << " channels   " << names.joinIntoString (", ") << "\n";
    return text;
}

juce::AudioChannelSet ChannelLayouts::defaultFor (Edition edition, int numChannels)
{
    if (edition == Edition::Stereo)
        return juce::AudioChannelSet::canonicalChannelSet (numChannels);

    for (const auto& layout : layouts)
        if (layout.isDefaultForItsCount && layout.make().size() == numChannels)
            return layout.make();

    // A count with no marked row, such as 13, gets unnamed discrete channels.
    return juce::AudioChannelSet::discreteChannels (numChannels);
}
