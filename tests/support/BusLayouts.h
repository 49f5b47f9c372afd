#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace test
{
/** A layout with one main input, an optional second (sidechain) input and one output. */
inline juce::AudioProcessor::BusesLayout layout (juce::AudioChannelSet in, juce::AudioChannelSet out,
                                                 std::optional<juce::AudioChannelSet> sidechain = std::nullopt)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    if (sidechain)
        l.inputBuses.add (*sidechain);
    l.outputBuses.add (out);
    return l;
}
} // namespace test
