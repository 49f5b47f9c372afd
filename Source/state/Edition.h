#pragma once

#include <juce_core/juce_core.h>

/** The two products built from these sources; chosen per plug-in target at build time. */
enum class Edition
{
    Stereo,       // "Morvane": mono or stereo, optional external sidechain
    MultiChannel  // "MorvaneMC": 3 to 32 channels, no sidechain
};

/** The most channels either edition takes. */
inline constexpr int maxEditionChannels = 32;

inline juce::String editionName (Edition edition)
{
    return edition == Edition::Stereo ? "Morvane" : "MorvaneMC";
}
