/*
 * Composes a control's tooltip text. facts picks its wording by the parameter's type: the labels
 * of a choice, on or off for a switch, otherwise the range and default in real units. gestures
 * describes what acts on each kind of control. forRow joins the description, the facts and the
 * gestures with line breaks.
 */
#include "ControlTooltips.h"

#include "../state/ParameterTable.h"

#include <cmath>

namespace
{
constexpr auto undoKeys = "Ctrl+Z undoes, Ctrl+Shift+Z redoes.";

// Whole numbers without decimals, others with as many as they need (at most two).
juce::String number (float value)
{
    // Examples: 25.0 gives "25", 0.5 gives "0.50" trimmed to "0.5", and 1.25 gives "1.25".
    // Anything within 1e-4 of a whole number prints as that whole number.
    if (std::abs (value - std::round (value)) < 1.0e-4f)
        return juce::String (juce::roundToInt (value));

    return juce::String (value, 2).trimCharactersAtEnd ("0");
}
} // namespace

namespace ControlTooltips
{
juce::String facts (const juce::RangedAudioParameter& parameter)
{
    const auto name = parameter.getName (100);

    // A choice in the labels its buttons show; the host's, where they differ, come after.
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        // The normalised default is converted back to a choice index.
        const auto defaultIndex = juce::roundToInt (choice->convertFrom0to1 (parameter.getDefaultValue()));
        const auto* spec = findParameterSpec (parameter.getParameterID());
        // A spec's button labels are split at '|'. When they differ from the host's choices, the
        // host's names follow in a sentence of their own, such as " Hosts show Low, High.".
        const auto shown = spec != nullptr && spec->buttonLabels != nullptr ? juce::StringArray::fromTokens (spec->buttonLabels, "|", "")
                                                                          : choice->choices;
        const auto hostNames = shown == choice->choices ? juce::String() : " Hosts show " + choice->choices.joinIntoString (", ") + ".";
        return name + ": " + shown.joinIntoString (", ") + "; default " + shown[defaultIndex] + "." + hostNames;
    }

    // A switch is "on" by default when its normalised default is above 0.5.
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return name + ": on or off; default " + (parameter.getDefaultValue() > 0.5f ? "on." : "off.");

    const auto& range = parameter.getNormalisableRange();
    // Range ends and default are in the parameter's real units, since the default is converted
    // from its normalised value.
    return name + ": " + number (range.start) + " to " + number (range.end) + ", default "
         + number (parameter.convertFrom0to1 (parameter.getDefaultValue())) + ".";
}

juce::String gestures (ControlKind kind)
{
    switch (kind)
    {
        case ControlKind::value:
            return juce::String ("Drag up or down to change; click to type a value (units such as ms, s, Hz, kHz, dB, % are understood); "
                                 "double-click for the default. ")
                 + undoKeys;
        case ControlKind::choice:
        case ControlKind::labelledChoice:
        case ControlKind::choiceUnderCaption: return juce::String ("Click a choice. ") + undoKeys;
        case ControlKind::toggle: return juce::String ("Click to switch. ") + undoKeys;
    }

    // Reached only for a kind outside the cases above, which then shows just the undo keys.
    return undoKeys;
}

juce::String forRow (const ControlRow& row, const juce::RangedAudioParameter& parameter, const char* description)
{
    // With no description, the tooltip starts at the facts.
    const auto lead = description != nullptr ? juce::String::fromUTF8 (description) + "\n" : juce::String();
    return lead + facts (parameter) + "\n" + gestures (row.kind);
}
} // namespace ControlTooltips
