#pragma once

#include "state/Edition.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

/** The speaker layouts the renderer can name, and the one it picks for a channel count. */
namespace ChannelLayouts
{
/** The multichannel layout of a name such as "5.1" or "7.1.4" (case-insensitive). */
std::optional<juce::AudioChannelSet> named (const juce::String& name);

/** The name of a layout from the table, or "discrete" for any other. */
juce::String nameOf (const juce::AudioChannelSet& set);

/** Every name, for error texts. */
juce::String names();

/** The names by channel count, one count per line as a two-column table (which man pages made
    from --help keep as one), the default of each count marked with '*'. */
juce::String describeByCount();

/** The layout used for a channel count when none is named: a named one where the count has one. */
juce::AudioChannelSet defaultFor (Edition edition, int numChannels);
} // namespace ChannelLayouts
