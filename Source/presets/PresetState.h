#pragma once

#include "../curve/CurveMode.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <map>

/**
    Presets are saved states: the same document and container the processor saves for a host.
    The root also carries the preset's name, which a session keeps and older readers ignore.
*/
namespace PresetState
{
inline const juce::Identifier rootType { "PARAMETERS" };
inline const juce::Identifier parameterType { "PARAM" };
inline const juce::Identifier idProperty { "id" };
inline const juce::Identifier valueProperty { "value" };

/** A state document in the binary container the processor reads. */
juce::MemoryBlock toBlock (const juce::ValueTree& state);

/** The document inside a block, or an invalid tree when the block is not a state of this plug-in. */
juce::ValueTree fromBlock (const juce::MemoryBlock& block);

/**
    Reads a preset file with the checks of a saved state. A missing, oversized, damaged or
    foreign file, or anything but a regular file, gives an error that names it, and the block
    is left empty.
*/
juce::Result readFile (const juce::File& file, juce::MemoryBlock& block);

/** The IDs of parameters whose stored value is not a finite number. */
juce::StringArray nonFiniteValues (const juce::ValueTree& state);

/** What a preset sets: parameter values by ID and the three curves. */
struct Content
{
    std::map<juce::String, double> values;
    std::array<std::pair<CurvePoints, SegmentFlags>, 3> curves;

    static Content of (const juce::ValueTree& state);

    /** Same values (to a rounding of the parameter's range) and the same curves. */
    bool matches (const Content& other) const;
};
} // namespace PresetState
