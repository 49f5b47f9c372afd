/*
 * Turns command-line parameter text into the float values of table rows, and lists the table.
 * parse dispatches on the row's kind. A choice matches its host label or its button label,
 * ignoring case, and becomes that label's index. A switch takes a fixed set of words. A number is
 * read with the unit implied by the parameter's name and is refused outside the row's range.
 * describeAll prints one aligned line per parameter of an edition.
 */
#include "ParameterText.h"

#include "NumberText.h"
#include "state/TypedValue.h"

#include <algorithm>
#include <cmath>

namespace
{
// The position of a choice string in this array is the parameter's value.
juce::StringArray labelsOf (const ParameterSpec& spec)
{
    juce::StringArray labels;
    for (auto* choice : spec.choices)
        labels.add (choice);
    return labels;
}

// buttonLabels is one "|"-separated string, so "A|B" gives ["A", "B"]; a null pointer gives an
// empty array, which matches nothing.
juce::StringArray buttonLabelsOf (const ParameterSpec& spec)
{
    return spec.buttonLabels != nullptr ? juce::StringArray::fromTokens (spec.buttonLabels, "|", "") : juce::StringArray();
}

// A choice by the label hosts show or by the editor's shorter one, in any case.
juce::Result parseChoice (const ParameterSpec& spec, const juce::String& text, float& value)
{
    const auto labels = labelsOf (spec);
    const auto buttons = buttonLabelsOf (spec);
    // Host labels are tried first, then button labels, both ignoring case; a button label's
    // position is taken as the same value as the host label at that position.
    const auto index = labels.contains (text, true) ? labels.indexOf (text, true) : buttons.indexOf (text, true);
    if (index >= 0)
    {
        value = static_cast<float> (index);
        return juce::Result::ok();
    }

    const auto editorSpelling = buttons.isEmpty() ? juce::String() : " (or as the editor shows them: " + buttons.joinIntoString (", ") + ")";
    // The hint is added only when the text reads as a number, as "2" would for a choice.
    const auto hint = finiteNumberIn (text) ? " (choices are given by their labels, not by number)" : "";
    return juce::Result::fail ("'" + text + "' is not a value for " + spec.id + ": give one of "
                               + labels.joinIntoString (", ") + editorSpelling + hint);
}

juce::Result parseSwitch (const ParameterSpec& spec, const juce::String& text, float& value)
{
    // Matching ignores case, so "ON" and "True" are accepted, but no other words are.
    const auto isOneOf = [&text] (std::initializer_list<const char*> words)
    { return std::any_of (words.begin(), words.end(), [&text] (const char* word) { return text.equalsIgnoreCase (word); }); };

    if (isOneOf ({ "on", "true", "1" }))
        value = 1.0f;
    else if (isOneOf ({ "off", "false", "0" }))
        value = 0.0f;
    else
        return juce::Result::fail ("'" + text + "' is not a value for " + spec.id + ": give on or off");

    return juce::Result::ok();
}

// Read as the editor reads typed values ("1.5s", "1k"), but a value out of range is refused rather than limited.
juce::Result parseNumber (const ParameterSpec& spec, const juce::String& text, float& value)
{
    const auto unit = TypedValue::unitOfName (spec.name);
    // A word the row defines a value for takes precedence over reading the text as a number.
    const auto word = valueOfWord (spec, text);
    const auto number = word ? std::optional<double> (*word) : TypedValue::read (text, unit);
    if (! number)
        return juce::Result::fail ("'" + text + "' is not a value for " + spec.id + ": give a number"
                                   + (unit == TypedValue::Unit::none ? juce::String() : ", with or without a unit that fits"));

    // Bounds are inclusive and the value is never clamped: with a range of 0 .. 100, "100" passes
    // and "100.5" fails.
    if (*number < spec.minimum || *number > spec.maximum)
        return juce::Result::fail ("value " + text + " is outside the range of " + spec.id + " (" + juce::String (spec.minimum)
                                   + " .. " + juce::String (spec.maximum) + ")");
    // Narrowed to float only after the range check in double.
    value = static_cast<float> (*number);
    return juce::Result::ok();
}
} // namespace

const ParameterSpec* ParameterText::find (Edition edition, const juce::String& id)
{
    // The ID comparison is case-sensitive and the first matching row wins; rows marked
    // stereoEditionOnly are hidden from the multichannel edition.
    for (const auto& spec : parameterTable())
        if (id == spec.id && (edition == Edition::Stereo || ! spec.stereoEditionOnly))
            return &spec;
    return nullptr;
}

juce::Result ParameterText::parse (const ParameterSpec& spec, const juce::String& text, float& value)
{
    switch (spec.kind)
    {
        case ParameterSpec::Kind::Choice: return parseChoice (spec, text, value);
        case ParameterSpec::Kind::Bool: return parseSwitch (spec, text, value);
        // Float leaves the switch and falls through to the number parser below.
        case ParameterSpec::Kind::Float: break;
    }
    return parseNumber (spec, text, value);
}

juce::String ParameterText::labelOf (const ParameterSpec& spec, float value)
{
    // Rounds to the nearest index, so 1.6 gives label 2; an index outside the labels gives an
    // empty string.
    return labelsOf (spec)[juce::roundToInt (value)];
}

juce::String ParameterText::describeAll (Edition edition)
{
    juce::String text;
    for (const auto& spec : parametersOf (edition))
    {
        // Columns of 14 and 22 characters; paddedRight never cuts text, so a longer ID pushes the
        // rest of the line right.
        text << juce::String (spec.id).paddedRight (' ', 14) << juce::String (spec.name).paddedRight (' ', 22);

        switch (spec.kind)
        {
            case ParameterSpec::Kind::Choice:
                text << labelsOf (spec).joinIntoString (" | ") << "  default " << labelOf (spec, spec.defaultValue);
                if (spec.buttonLabels != nullptr)
                    text << "  (also " << buttonLabelsOf (spec).joinIntoString (" | ") << ")";
                break;
            case ParameterSpec::Kind::Bool:
                // A switch's default counts as on above 0.5.
                text << "on | off  default " << (spec.defaultValue > 0.5f ? "on" : "off");
                break;
            case ParameterSpec::Kind::Float:
                text << juce::String (spec.minimum) << " .. " << juce::String (spec.maximum) << "  default "
                     << juce::String (spec.defaultValue);
                break;
        }
        text << "\n";
    }
    return text;
}
