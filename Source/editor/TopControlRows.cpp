/*
 * Holds the table of top-block controls and the texts their values show. Small builders fill a
 * ControlRow in its field order, each leaving the fields its kind does not use null or zero. The
 * ValueText functions turn a parameter's value into the text a value row shows. topControlRows
 * builds the table once and returns the same vector on every call.
 */
#include "TopControlRows.h"

#include "../state/ParameterIds.h"
#include "../state/ParameterTable.h"

#include <cmath>

namespace
{
namespace id = ParameterIds;

using Kind = ControlKind;
using Panel = ControlPanel;
using Column = ControlColumn;

// Short alias for the sentinel of -1 that every middle-column row uses instead of a fixed y.
constexpr auto flow = ControlRow::flow;

constexpr ControlRow value (const char* parameterID, const char* caption, const char* unit, int decimals,
                            juce::String (*format) (double), Panel panel, Column column, int y)
{
    // The component ID is the parameter ID itself; a value row has no item labels.
    return { Kind::value, parameterID, parameterID, caption, nullptr, unit, decimals, format, panel, column, y };
}

constexpr ControlRow choice (Kind kind, const char* componentID, const char* parameterID, const char* caption,
                             const char* items, Panel panel, Column column, int y)
{
    // Pickers carry no unit, decimals or formatter, and their component ID may differ from the
    // parameter ID.
    return { kind, parameterID, componentID, caption, items, nullptr, 0, nullptr, panel, column, y };
}

// A picker whose short labels the parameter table keeps, where the renderer reads them too.
ControlRow shortChoice (Kind kind, const char* componentID, const char* parameterID, const char* caption, Panel panel,
                        Column column, int y)
{
    // Not constexpr, since the spec is looked up at run time; the result is dereferenced, so the
    // parameter must have a spec in the table.
    return choice (kind, componentID, parameterID, caption, findParameterSpec (parameterID)->buttonLabels, panel, column, y);
}

constexpr ControlRow toggle (const char* componentID, const char* parameterID, const char* text, Panel panel,
                             Column column, int y)
{
    // A toggle has no caption: its text goes into labels and the switch draws it itself.
    return { Kind::toggle, parameterID, componentID, nullptr, text, nullptr, 0, nullptr, panel, column, y };
}
} // namespace

namespace ValueText
{
// Whole numbers above 10, one decimal below.
juce::String time (double milliseconds)
{
    // 12.4 gives "12", and 12.5 rounds half away from zero to "13"; exactly 10.0 is not above 10
    // and gives "10.0", and 3.24 gives "3.2".
    return milliseconds > 10.0 ? juce::String (std::lround (milliseconds)) : juce::String (milliseconds, 1);
}

// A typed lookahead keeps its tenths above 10 ms too ("12.5"): it sets the latency hosts see.
juce::String lookahead (double milliseconds)
{
    // Tenths as a whole number show whether one decimal would carry a fraction: 12.0 gives 120,
    // 12.5 gives 125.
    const auto tenths = std::lround (milliseconds * 10.0);
    // 12.0 shows "12" and 12.5 shows "12.5"; at or below 10 the decimal stays, so 8.0 shows "8.0".
    return milliseconds > 10.0 && tenths % 10 == 0 ? juce::String (tenths / 10) : juce::String (milliseconds, 1);
}

juce::String lowCut (double hertz)
{
    // The bottom of the range reads as Off: 9.5 and below give "Off"; above that the value is
    // truncated, so 20.7 shows "20".
    return hertz <= 9.5 ? juce::String ("Off") : juce::String (static_cast<int> (hertz));
}

juce::String rmsTime (double milliseconds)
{
    // A zero window shows a bare "0" rather than "0.0"; positive values follow time().
    return milliseconds <= 0.0 ? juce::String ("0") : time (milliseconds);
}
} // namespace ValueText

const std::vector<ControlRow>& topControlRows()
{
    // A function-local static, built on the first call and kept to program end, so pointers to its
    // rows, as TopControls keeps, stay valid. The left and right columns use fixed y values; the
    // middle column flows, so rows hidden for their channel need leave no gap there.
    static const std::vector<ControlRow> rows {
        value (id::attack, "Attack", " ms", 1, ValueText::time, Panel::attack, Column::left, 20),
        shortChoice (Kind::choice, "attackDomainPicker", id::attackDomain, nullptr, Panel::attack, Column::left, 43),
        value (id::release, "Release", " ms", 1, ValueText::time, Panel::release, Column::left, 90),
        value (id::release2, "Release 2", " ms", 1, ValueText::time, Panel::release, Column::left, 115),
        value (id::release2Mix, "Rel 2 Mix", " %", 0, nullptr, Panel::release, Column::left, 140),
        shortChoice (Kind::choice, "releaseDomainPicker", id::releaseDomain, nullptr, Panel::release, Column::left, 163),
        value (id::rmsTime, "RMS Time", " ms", 1, ValueText::rmsTime, Panel::rms, Column::left, 210),
        value (id::rmsBlend, "RMS Mix", " %", 0, nullptr, Panel::rms, Column::left, 235),
        choice (Kind::choiceUnderCaption, "oversamplingPicker", id::oversampling, "Oversampling", "1x|2x|4x|8x",
                Panel::oversampling, Column::left, 280),
        toggle ("asymToggle", id::asymMode, "Asym", Panel::oversampling, Column::left, 330)
            .withWidth (90)
            .withTooltip ("Separate Envelope-Follower\nfor positive/negative halves"),

        choice (Kind::labelledChoice, "scSourcePicker", id::scSource, "SC Source", "Int|Ext", Panel::sidechain, Column::middle, flow),
        value (id::lowCut, "SC Low Cut", " Hz", 0, ValueText::lowCut, Panel::sidechain, Column::middle, flow),
        value (id::scTrim, "SC Trim", " dB", 1, nullptr, Panel::sidechain, Column::middle, flow),
        value (id::chLink, "Stereo Link", " %", 1, nullptr, Panel::sidechain, Column::middle, flow).when (ChannelNeed::stereoInput),
        toggle ("midToSideToggle", id::midToSide, "Mid \xe2\x86\x92 Side", Panel::sidechain, Column::middle, flow)
            .when (ChannelNeed::stereoInput),
        toggle ("centerToScToggle", id::centerToSC, "Center \xe2\x86\x92 SC", Panel::sidechain, Column::middle, flow)
            .when (ChannelNeed::centre)
            .withTooltip ("Include Center channel in INTERNAL detector (phantom center to L/R)")
            .forInternalDetectorOnly(),
        toggle ("lfeToScToggle", id::lfeToSC, "LFE \xe2\x86\x92 SC", Panel::sidechain, Column::middle, flow)
            .when (ChannelNeed::lfe)
            .withTooltip ("Include LFE channel in INTERNAL detector (phantom center to L/R)")
            .forInternalDetectorOnly(),

        value (id::mix, "Wet / Dry", " %", 0, nullptr, Panel::output, Column::right, 20),
        value (id::outGain, "Out Gain", " dB", 1, nullptr, Panel::output, Column::right, 45),
        value (id::lookahead, "Lookahead", " ms", 1, ValueText::lookahead, Panel::output, Column::right, 70)
            .withTooltip ("Delays the audio against the detector, so that the gain is already down when a peak arrives. "
                          "Adds its time to the latency the host compensates, so it cannot be automated: set it once."),
        shortChoice (Kind::choiceUnderCaption, "listenPicker", id::listen, "Listen", Panel::output, Column::right, 95)
            .withTooltip ("What you hear: the output (Off), the signal the detector hears after trim and low cut (SC), "
                          "or what the gain changes take away or add (Delta). Never saved as on."),
        toggle ("autoMakeupToggle", id::autoMakeup, "Auto Make-up", Panel::output, Column::right, 145)
            .withWidth (140)
            .withTooltip ("Adds the gain that brings a -18 dBFS level back to itself through the Stereo curve, on top of "
                          "Out Gain, so a setting is heard at about the loudness it came in with. Glides when the curve changes."),
    };

    // Every call returns this same vector, so its order is also the order controls are created and
    // laid out in.
    return rows;
}
