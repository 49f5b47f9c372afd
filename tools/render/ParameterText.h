#pragma once

#include "state/ParameterTable.h"

#include <optional>

/** Parameter values as the command line writes them: numbers, switch words and choice labels. */
namespace ParameterText
{
/** The table row of a parameter ID in an edition, or nullptr. */
const ParameterSpec* find (Edition edition, const juce::String& id);

/**
    The real value of a text, or the error in one line. Numbers are checked against the range;
    a choice takes only its labels (a bare number would be ambiguous: "2" is not "2x"); a
    switch takes on/off, true/false or 1/0.
*/
juce::Result parse (const ParameterSpec& spec, const juce::String& text, float& value);

/** The label of a choice's value. */
juce::String labelOf (const ParameterSpec& spec, float value);

/** Every parameter of an edition with its range or labels, one per line. */
juce::String describeAll (Edition edition);
} // namespace ParameterText
