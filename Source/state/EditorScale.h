#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>

/**
    The editor's size as a factor of its design size. The plug-in state keeps it in the saved
    state, so a session opens its window as it was left; a state without it opens at 100 %.
*/
namespace EditorScale
{
inline constexpr float standard = 1.0f;
inline constexpr float minimum = 0.5f;
inline constexpr float maximum = 2.0f;

/** The attribute of the saved state's root element; older versions ignore it. */
inline constexpr auto stateAttribute = "editorScale";

/** A factor from outside (a saved state, a host): unreadable or non-positive gives 100 %, the rest is clamped. */
inline float sanitised (double factor)
{
    if (! std::isfinite (factor) || factor <= 0.0)
        return standard;

    return juce::jlimit (minimum, maximum, static_cast<float> (factor));
}

/** The factor a saved state holds; 100 % when it has none. */
inline float fromState (const juce::ValueTree& state)
{
    return sanitised (static_cast<double> (state.getProperty (stateAttribute, standard)));
}
} // namespace EditorScale
