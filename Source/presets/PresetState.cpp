/*
 * Converts between a state tree and the binary container the processor stores for hosts, reads
 * preset files under the same size and format checks, and sums up a state as a Content for
 * comparison. fromBlock accepts only a document whose root has rootType, so readFile treats any
 * other document as foreign. Content gathers the parameter values and the three curves, and
 * matches compares two of them with a tolerance on the values.
 */
#include "PresetState.h"

#include "../state/RegularFile.h"
#include "../state/StateCodec.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace PresetState
{
juce::MemoryBlock toBlock (const juce::ValueTree& state)
{
    juce::MemoryBlock block;
    // If createXml gives nothing, the block stays empty.
    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

juce::ValueTree fromBlock (const juce::MemoryBlock& block)
{
    const auto xml = StateCodec::decodeStateBlock (block.getData(), static_cast<int> (block.getSize()));
    // A block that does not decode, or whose root has another tag, gives an invalid tree.
    if (xml == nullptr || ! xml->hasTagName (rootType.toString()))
        return {};
    return juce::ValueTree::fromXml (*xml);
}

juce::Result readFile (const juce::File& file, juce::MemoryBlock& block)
{
    // The block is emptied first, so on every failure the caller holds nothing.
    block.reset();
    const auto name = "Preset \"" + file.getFileName() + "\" ";

    juce::MemoryBlock contents;
    // The file is capped at the same maxStateBytes that limits a host's state.
    if (const auto read = RegularFile::read (file, StateCodec::maxStateBytes, contents); read.failed())
        return juce::Result::fail (name + read.getErrorMessage() + "; nothing was loaded.");

    // The contents are decoded here only to validate them; the caller decodes them again.
    if (! fromBlock (contents).isValid())
        return juce::Result::fail (name + "is damaged or not a preset of this plug-in; nothing was loaded.");

    // The block is filled only after every check has passed.
    block = std::move (contents);
    return juce::Result::ok();
}

juce::StringArray nonFiniteValues (const juce::ValueTree& state)
{
    juce::StringArray ids;
    for (const auto& child : state)
        if (const auto* value = child.getPropertyPointer (valueProperty); value != nullptr && ! std::isfinite (static_cast<double> (*value)))
            ids.addIfNotAlreadyThere (child.getProperty (idProperty).toString());
    return ids;
}

Content Content::of (const juce::ValueTree& state)
{
    Content content;

    for (const auto& child : state)
        if (child.hasType (parameterType))
            content.values[child.getProperty (idProperty).toString()] = static_cast<double> (child.getProperty (valueProperty));

    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
    {
        // Curves are stored by the mode's numeric value as an index into the array.
        auto& [points, flags] = content.curves[static_cast<size_t> (mode)];
        // Of the curve elements for a mode, the last one is the one read.
        StateCodec::readSplineTree (StateCodec::findLastCurveElement (state, mode), points, flags);
    }

    return content;
}

bool Content::matches (const Content& other) const
{
    // Values pass through the parameters' normalised form, which may move them in the last float digits.
    const auto close = [] (double a, double b) { return std::abs (a - b) <= 1.0e-4 * std::max (1.0, std::abs (a)); };

    // A different number of parameters, or any difference in the curves, fails before the values
    // are compared.
    if (values.size() != other.values.size() || curves != other.curves)
        return false;

    for (const auto& [parameterId, value] : values)
    {
        const auto found = other.values.find (parameterId);
        if (found == other.values.end() || ! close (value, found->second))
            return false;
    }
    return true;
}
} // namespace PresetState
