#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** How a row's control looks and where its caption goes. */
enum class ControlKind
{
    value,            // caption, then the value as text
    choice,           // a wide picker without caption
    labelledChoice,   // caption, then a short picker
    choiceUnderCaption, // caption above a wide picker
    toggle            // a switch with its own text
};

/** The rounded panels behind groups of rows; a panel's rows share one column. */
enum class ControlPanel
{
    attack,
    release,
    rms,
    oversampling,
    sidechain,
    output
};

enum class ControlColumn
{
    left,
    middle,
    right
};

/** The channel layout a row needs before it is shown. */
enum class ChannelNeed
{
    none,
    stereoInput, // two or more input channels in total, a sidechain included
    centre,      // a centre channel in the main output layout
    lfe          // an LFE channel in the main output layout
};

/**
    One parameter control of the editor's top block. A row whose parameter the edition lacks is
    left out; a row whose channel need is not met is hidden and takes no place in its column.
*/
struct ControlRow
{
    /** A `y` that places the row 25 pixels below the previous row shown in its column. */
    static constexpr int flow = -1;

    ControlKind kind;
    const char* parameterID;
    const char* componentID;
    const char* caption;      // nullptr: none
    const char* labels;       // a toggle's text, or a picker's items separated by '|'; UTF-8
    const char* unit;         // value rows: appended to the value's text
    int decimals;             // value rows: decimals of the default text
    juce::String (*format) (double); // value rows: nullptr for the default text
    ControlPanel panel;
    ControlColumn column;
    int y;
    ChannelNeed need = ChannelNeed::none;
    const char* tooltip = nullptr;
    int width = 0;                     // toggles: 0 for the usual width
    bool internalDetectorOnly = false; // disabled while the external sidechain feeds the detector

    constexpr ControlRow when (ChannelNeed channelNeed) const noexcept
    {
        auto row = *this;
        row.need = channelNeed;
        return row;
    }

    constexpr ControlRow withTooltip (const char* text) const noexcept
    {
        auto row = *this;
        row.tooltip = text;
        return row;
    }

    constexpr ControlRow withWidth (int newWidth) const noexcept
    {
        auto row = *this;
        row.width = newWidth;
        return row;
    }

    /** Disabled, with a tooltip that says why, while the external sidechain is chosen. */
    constexpr ControlRow forInternalDetectorOnly() const noexcept
    {
        auto row = *this;
        row.internalDetectorOnly = true;
        return row;
    }
};

/** Every control of the top block in creation and layout order: adding a control adds a row. */
const std::vector<ControlRow>& topControlRows();

/** Tooltip of the internal-detector switches while the external sidechain is chosen. */
inline constexpr auto externalSidechainTooltip = "Disabled: External sidechain selected";

/** Value texts: times in ms, the low cut in Hz and the RMS window in ms. */
namespace ValueText
{
juce::String time (double milliseconds);
juce::String lookahead (double milliseconds);
juce::String lowCut (double hertz);
juce::String rmsTime (double milliseconds);
} // namespace ValueText
