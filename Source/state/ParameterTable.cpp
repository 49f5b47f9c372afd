/*
 * Builds the host parameters from one static table of ParameterSpec rows and reads the text people
 * type for float values. parametersOf filters the table by edition, and createParameterLayout
 * turns each remaining row into a JUCE parameter through makeParameter. Float parameters pass a
 * host's typed text to valueOfTypedText, which tries a word first, then a number in the unit of
 * the display name, and then clamps it to the range.
 */
#include "ParameterTable.h"

#include "ParameterIds.h"
#include "TypedValue.h"
#include "Utf8Text.h"

#include <algorithm>

#include "../dsp/LookaheadDelay.h"

namespace
{
using Kind = ParameterSpec::Kind;

// A float parameter that reads a host's typed text as the editor does; text that is no value
// leaves the value as it is.
class TypedFloatParameter final : public juce::AudioParameterFloat
{
public:
    // Every parameter is created with version hint 1. The float range takes the row's step as its
    // interval along with its skew, so a skew of 0.4 spreads the low end of a time over more of
    // the 0..1 span.
    explicit TypedFloatParameter (const ParameterSpec& specToUse)
        : juce::AudioParameterFloat ({ specToUse.id, 1 }, specToUse.name,
                                     { specToUse.minimum, specToUse.maximum, specToUse.step, specToUse.skew },
                                     specToUse.defaultValue,
                                     juce::AudioParameterFloatAttributes().withAutomatable (specToUse.automatable)),
          spec (specToUse)
    {
    }

    float getValueForText (const juce::String& text) const override
    {
        // Unreadable text falls back to the current value: a host passing on "abc" gets get()
        // normalised, and the parameter stays where it was.
        const auto typed = valueOfTypedText (spec, text);
        return convertTo0to1 (typed.value_or (get()));
    }

private:
    // Kept by value because getValueForText needs the row's name and range after construction.
    const ParameterSpec spec;
};

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterSpec& spec)
{
    const juce::ParameterID id { spec.id, 1 };

    switch (spec.kind)
    {
        case Kind::Bool:
            // A bool starts on only when defaultValue is above 0.5. Rows that give only id, name
            // and kind keep 0 and start off, while centerToSC's 1.0 starts on.
            return std::make_unique<juce::AudioParameterBool> (
                id, spec.name, spec.defaultValue > 0.5f, juce::AudioParameterBoolAttributes().withAutomatable (spec.automatable));

        case Kind::Choice:
        {
            juce::StringArray choices;
            for (auto* choice : spec.choices)
                choices.add (choice);
            // The default becomes a choice index by truncation, so releaseDomain's 1.0 selects
            // "dB".
            return std::make_unique<juce::AudioParameterChoice> (id,
                                                                 spec.name,
                                                                 choices,
                                                                 static_cast<int> (spec.defaultValue),
                                                                 juce::AudioParameterChoiceAttributes().withAutomatable (spec.automatable));
        }

        // Float breaks out to the final return, which builds the float parameter that reads typed
        // text.
        case Kind::Float:
            break;
    }

    return std::make_unique<TypedFloatParameter> (spec);
}
} // namespace

// The table is a function-local static, built once on the first call and shared by every later
// call. Each row lists id, name, kind, minimum, maximum, step, skew, default, choices,
// stereo-only, automatable and button labels in that order, and omitted fields take
// ParameterSpec's defaults.
const std::vector<ParameterSpec>& parameterTable()
{
    namespace id = ParameterIds;

    // clang-format off
    static const std::vector<ParameterSpec> table {
        { id::attack,        "Attack (ms)",         Kind::Float,  0.0f,   200.0f,  0.0f, 0.4f, 25.0f },
        { id::release,       "Release (ms)",        Kind::Float,  0.0f,   2000.0f, 0.0f, 0.4f, 250.0f },
        { id::release2,      "Release2 (ms)",       Kind::Float,  0.0f,   2000.0f, 0.0f, 0.4f, 50.0f },
        { id::asymMode,      "Asymmetrical Mode",   Kind::Bool },
        { id::release2Mix,   "Release 2 Mix (%)",   Kind::Float,  0.0f,   100.0f,  1.0f, 1.0f, 10.0f },
        { id::mix,           "Mix (%)",             Kind::Float,  0.0f,   100.0f,  1.0f, 1.0f, 80.0f },
        { id::outGain,       "Gain (dB)",           Kind::Float, -24.0f,  24.0f,   0.0f, 1.0f, 0.0f },
        { id::chLink,        "Channel Link (%)",    Kind::Float,  0.0f,   100.0f,  1.0f, 1.0f, 0.0f },
        { id::lowCut,        "Low Cut (Hz)",        Kind::Float,  9.0f,   1000.0f, 1.0f, 0.5f, 9.0f },
        { id::scSource,      "Sidechain Source",    Kind::Choice, 0.0f,   1.0f,    0.0f, 1.0f, 0.0f, { "Int", "Ext" }, true },
        { id::midToSide,     "Mid -> Side",         Kind::Bool },
        { id::scTrim,        "SC Trim (dB)",        Kind::Float, -48.0f,  48.0f,   0.0f, 1.0f, 0.0f },
        { id::attackDomain,  "Attack Domain",       Kind::Choice, 0.0f,   1.0f,    0.0f, 1.0f, 0.0f, { "Linear", "dB" }, false, true, "snappy|relaxed" },
        { id::releaseDomain, "Release Domain",      Kind::Choice, 0.0f,   1.0f,    0.0f, 1.0f, 1.0f, { "Linear", "dB" }, false, true, "Lin|Log" },
        { id::rmsTime,       "RMS Time (ms)",       Kind::Float,  0.0f,   200.0f,  0.0f, 0.4f, 1.0f },
        { id::rmsBlend,      "RMS Blend (%)",       Kind::Float,  0.0f,   100.0f,  1.0f, 1.0f, 10.0f },
        { id::oversampling,  "Oversampling",        Kind::Choice, 0.0f,   3.0f,    0.0f, 1.0f, 0.0f, { "1x", "2x", "4x", "8x" } },
        { id::centerToSC,    "Center to Sidechain", Kind::Bool,   0.0f,   1.0f,    0.0f, 1.0f, 1.0f },
        { id::lfeToSC,       "LFE to Sidechain",    Kind::Bool },
        // A latency that moved under automation would break the host's compensation.
        { id::lookahead,     "Lookahead (ms)",      Kind::Float,  0.0f,   LookaheadDelay::maxMs,  0.0f, 1.0f, 0.0f, {}, false, false },
        { id::listen,        "Listen",              Kind::Choice, 0.0f,   2.0f,    0.0f, 1.0f, 0.0f, { "Off", "Sidechain", "Delta" }, false, true, "Off|SC|Delta" },
        { id::autoMakeup,    "Auto Make-up",        Kind::Bool },
    };
    // clang-format on

    return table;
}

std::vector<ParameterSpec> parametersOf (Edition edition)
{
    std::vector<ParameterSpec> result;
    // The stereo edition keeps every row. The multichannel edition drops the rows marked
    // stereoEditionOnly, and among these rows that is only scSource.
    for (const auto& spec : parameterTable())
        if (edition == Edition::Stereo || ! spec.stereoEditionOnly)
            result.push_back (spec);
    return result;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (Edition edition)
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
    for (const auto& spec : parametersOf (edition))
        parameters.push_back (makeParameter (spec));
    return { parameters.begin(), parameters.end() };
}

const ParameterSpec* findParameterSpec (const juce::String& id)
{
    const auto& table = parameterTable();
    // A linear search over the whole table, so it also returns stereo-only rows for IDs the
    // multichannel edition never creates.
    const auto row = std::find_if (table.begin(), table.end(), [&id] (const ParameterSpec& spec) { return id == spec.id; });
    return row == table.end() ? nullptr : &*row;
}

// The editor shows a low cut's lowest setting as "Off" (older versions as "Off Hz").
std::optional<float> valueOfWord (const ParameterSpec& spec, const juce::String& text)
{
    // Spaces are removed and case is folded, so "Off Hz" and "OFF" both become one of the two
    // accepted words.
    const auto words = text.removeCharacters (" ").toLowerCase();
    if (juce::String (spec.id) == ParameterIds::lowCut && (words == "off" || words == "offhz"))
        return spec.minimum;

    return std::nullopt;
}

std::optional<float> valueOfTypedText (const ParameterSpec& spec, const juce::String& text)
{
    // Bool and choice rows give nothing, as does text that is not well-formed UTF-8, before any
    // parsing.
    if (spec.kind != Kind::Float || ! Utf8Text::isWellFormed (text.toRawUTF8()))
        return std::nullopt;

    if (const auto word = valueOfWord (spec, text))
        return word;

    const auto typed = TypedValue::read (text, TypedValue::unitOfName (spec.name));
    if (! typed)
        return std::nullopt;

    // The reading is clamped in double, so a low cut read as 5000 gives 1000 and one read as 2
    // gives 9.
    return static_cast<float> (juce::jlimit (static_cast<double> (spec.minimum), static_cast<double> (spec.maximum), *typed));
}
