#pragma once

#include "Edition.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** One row of the parameter table: everything a host, the editor and the tests know of a parameter. */
struct ParameterSpec
{
    enum class Kind
    {
        Float,
        Bool,
        Choice
    };

    const char* id;
    const char* name;
    Kind kind;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float step = 0.0f;
    float skew = 1.0f;
    float defaultValue = 0.0f;
    std::vector<const char*> choices {};
    bool stereoEditionOnly = false;
    bool automatable = true;
    /** What the editor's buttons show for a choice, '|'-separated, where hosts show `choices` in
        full ("Off|SC|Delta"); null when they show the same. The renderer accepts both spellings. */
    const char* buttonLabels = nullptr;
};

/** Every parameter in host order; the single definition of IDs, names, ranges and defaults. */
const std::vector<ParameterSpec>& parameterTable();

/** The table's parameters that exist in an edition, in host order. */
std::vector<ParameterSpec> parametersOf (Edition edition);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (Edition edition);

/** The row of a parameter ID, or nullptr. */
const ParameterSpec* findParameterSpec (const juce::String& id);

/**
    The real value a person means by typing `text` for a float parameter, in the unit of its
    display name or another that fits ("1s" is 1000 for a time in ms, "1k" 1000 for one in Hz),
    limited to the range; "off" is a low cut's lowest setting. Nothing when the text is no such
    value. Hosts that pass typed text on get the same reading.
*/
std::optional<float> valueOfTypedText (const ParameterSpec& spec, const juce::String& text);

/** A value a float parameter takes by a word ("off" for a low cut's lowest setting), or nothing. */
std::optional<float> valueOfWord (const ParameterSpec& spec, const juce::String& text);
