#pragma once

#include "Edition.h"

#include <juce_audio_processors/juce_audio_processors.h>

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
};

/** Every parameter in host order; the single definition of IDs, names, ranges and defaults. */
const std::vector<ParameterSpec>& parameterTable();

/** The table's parameters that exist in an edition, in host order. */
std::vector<ParameterSpec> parametersOf (Edition edition);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (Edition edition);
