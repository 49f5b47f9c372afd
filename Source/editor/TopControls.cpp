/*
 * Turns the row table into live controls and lays them out. The constructor makes the six panels,
 * then, for each row whose parameter exists, a caption and one widget bound to that parameter
 * through an attachment, and it watches the sidechain source to enable or disable the
 * internal-detector switches. setShown stores the channel flags and the visibility, then resized
 * places the rows column by column and afterwards sizes each panel around the rows it shows.
 */
#include "TopControls.h"

#include "../state/ParameterIds.h"
#include "../state/ParameterTable.h"
#include "../ui/ControlStyle.h"
#include "../ui/Theme.h"
#include "ControlTooltips.h"

namespace
{
// Layout in the editor's design coordinates.
struct ColumnGeometry
{
    int x;
    int panelWidth;
};

// Indexed by ControlColumn in its order: left, middle, right; each holds the rows' x and the
// panel's width.
constexpr std::array<ColumnGeometry, 3> columns { { { 43, 171 }, { 224, 181 }, { 415, 171 } } };
constexpr int columnTop = 20;
// Same 25 pixels that ControlRow::flow promises between flowing rows.
constexpr int rowPitch = 25;
constexpr int rowHeight = 20;
constexpr int captionWidth = 78;
// The value text starts 86 pixels after the caption's left edge, 8 pixels past its 78-pixel width.
constexpr int valueOffset = 86;
constexpr int valueWidth = 65;
constexpr int pickerHeight = 22;
constexpr int widePickerWidth = 145;
constexpr int shortPickerWidth = 75;
// A picker under its caption starts 23 pixels down, just past the 20-pixel caption.
constexpr int pickerUnderCaption = 23;
constexpr int toggleDrop = 6;
constexpr int toggleWidth = 130;
constexpr int panelMarginX = 10;
constexpr int panelMarginY = 8;
constexpr float cornerRadius = 10.0f;

// Ordered as ControlPanel, so panelIDs[i] names panels[i], as addPanels and placePanels both rely
// on.
constexpr std::array<const char*, 6> panelIDs { "attackPanel", "releasePanel", "rmsPanel",
                                                "oversamplingPanel", "sidechainPanel", "outputPanel" };

const ColumnGeometry& geometryOf (ControlColumn column)
{
    return columns[static_cast<size_t> (column)];
}

// Sets the caption and widget bounds for one row; the caption is dereferenced for value,
// labelledChoice and choiceUnderCaption rows, which in the table all have one.
void placeRow (const ControlRow& row, juce::Label* caption, juce::Component& widget, int x, int y)
{
    switch (row.kind)
    {
        case ControlKind::value:
            caption->setBounds (x, y, captionWidth, rowHeight);
            widget.setBounds (x + valueOffset, y, valueWidth, rowHeight);
            return;
        case ControlKind::choice:
            widget.setBounds (x, y, widePickerWidth, pickerHeight);
            return;
        case ControlKind::labelledChoice:
            caption->setBounds (x, y, captionWidth, rowHeight);
            // Two pixels up, so the 22-pixel picker stays centred on the 20-pixel caption.
            widget.setBounds (x + valueOffset, y - 2, shortPickerWidth, pickerHeight);
            return;
        case ControlKind::choiceUnderCaption:
            // With no value beside it, the caption spans 151 pixels, the caption offset plus the
            // value width.
            caption->setBounds (x, y, valueOffset + valueWidth, rowHeight);
            widget.setBounds (x, y + pickerUnderCaption, widePickerWidth, pickerHeight);
            return;
        case ControlKind::toggle:
            // A row width of 0 falls back to 130; Asym asks for 90 and Auto Make-up for 140.
            widget.setBounds (x, y + toggleDrop, row.width > 0 ? row.width : toggleWidth, rowHeight);
            return;
    }
}
} // namespace

// addControl's kind switch makes exactly one of the three per control; toggle is the fallback.
juce::Component& TopControls::Control::widget() const noexcept
{
    if (slider != nullptr)
        return *slider;

    if (picker != nullptr)
        return *picker;

    return *toggle;
}

void TopControls::Control::showTooltip (const juce::String& text) const
{
    // A row without a caption passes null, which dynamic_cast leaves null, so it is skipped.
    for (auto* component : std::initializer_list<juce::Component*> { caption.get(), &widget() })
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (component))
            client->setTooltip (text);
}

TopControls::TopControls (juce::AudioProcessorValueTreeState& parameterTree) : tree (parameterTree)
{
    // Clicks on this component itself pass through, while its children still take theirs.
    setInterceptsMouseClicks (false, true);
    addPanels();

    // Rows whose parameter the tree lacks get no Control, so controls can be shorter than the
    // table.
    for (const auto& row : topControlRows())
        if (tree.getParameter (row.parameterID) != nullptr)
            addControl (row);

    if (auto* source = tree.getParameter (ParameterIds::scSource))
    {
        // The callback gets the choice index; above 0.5 means Ext, index 1 of "Int|Ext".
        sidechainSourceWatch = std::make_unique<juce::ParameterAttachment> (*source, [this] (float index) { showSidechainSource (index > 0.5f); });
        // Applies the current source at once; it runs after the controls exist, since
        // showSidechainSource walks them.
        sidechainSourceWatch->sendInitialUpdate();
    }
}

TopControls::~TopControls() = default;

void TopControls::addPanels()
{
    const auto& theme = ui::THEME_WarmCurrent;

    for (size_t i = 0; i < panels.size(); ++i)
    {
        auto& panel = panels[i];
        panel.fillColour = theme.panelFill;
        panel.outlineColour = theme.panelOutline;
        panel.cornerRadius = cornerRadius;
        panel.setComponentID (panelIDs[i]);
        addAndMakeVisible (panel);
    }
}

void TopControls::addControl (const ControlRow& row)
{
    auto control = std::make_unique<Control>();
    // Points into the static row table, which outlives this component.
    control->row = &row;

    if (row.caption != nullptr)
    {
        control->caption = std::make_unique<juce::Label>();
        ControlStyle::caption (*control->caption, row.caption);
        addAndMakeVisible (*control->caption);
    }

    switch (row.kind)
    {
        case ControlKind::value: makeSlider (*control); break;
        case ControlKind::choice:
        case ControlKind::labelledChoice:
        case ControlKind::choiceUnderCaption: makePicker (*control); break;
        case ControlKind::toggle: makeToggle (*control); break;
    }

    control->widget().setComponentID (row.componentID);
    // The parameter is non-null because the constructor adds only rows whose parameter exists; the
    // tooltip is kept so showSidechainSource can restore it.
    control->tooltip = ControlTooltips::forRow (row, *tree.getParameter (row.parameterID), row.tooltip);
    control->showTooltip (control->tooltip);
    addAndMakeVisible (control->widget());
    controls.push_back (std::move (control));
}

void TopControls::makeSlider (Control& control)
{
    const auto& row = *control.row;
    const auto* spec = findParameterSpec (row.parameterID);
    jassert (spec != nullptr);
    // Typed text is parsed through the parameter's spec, so entry follows the table's own rules.
    control.slider = std::make_unique<TextValueSlider> (tree, row.parameterID, row.decimals, row.unit,
                                                        [spec] (const juce::String& text) { return valueOfTypedText (*spec, text); });
    ControlStyle::valueText (*control.slider);

    if (row.format != nullptr)
    {
        // Replaces the default decimals-plus-unit text; updateText redraws the value already
        // shown.
        control.slider->valueToText = row.format;
        control.slider->updateText();
    }
}

void TopControls::makePicker (Control& control)
{
    const auto& row = *control.row;
    control.picker = std::make_unique<IOSPicker>();
    // Items are split on '|' with no quote characters, so "1x|2x|4x|8x" gives four items; fromUTF8
    // keeps non-ASCII labels intact.
    ControlStyle::picker (*control.picker, juce::StringArray::fromTokens (juce::String::fromUTF8 (row.labels), "|", ""));

    if (row.kind == ControlKind::choiceUnderCaption)
        control.picker->setCornerRadius (cornerRadius);

    control.pickerAttachment = std::make_unique<IOSPicker::Attachment> (tree, row.parameterID, *control.picker);
}

void TopControls::makeToggle (Control& control)
{
    const auto& row = *control.row;
    // Toggle text is UTF-8, for the arrow in labels such as Mid to Side.
    control.toggle = std::make_unique<juce::ToggleButton> (juce::String::fromUTF8 (row.labels));
    ControlStyle::toggle (*control.toggle);

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    // Declared after the toggle in Control, so it is destroyed before the button it binds.
    control.buttonAttachment = std::make_unique<ButtonAttachment> (tree, row.parameterID, *control.toggle);
}

//==============================================================================
void TopControls::setShown (bool shouldShow, const ChannelFlags& newChannels)
{
    channels = newChannels;

    for (const auto& control : controls)
    {
        // Hiding the block overrides channel needs; showing it still drops rows whose need is
        // unmet.
        const auto visible = shouldShow && meetsNeed (*control->row);
        control->widget().setVisible (visible);

        if (control->caption != nullptr)
            control->caption->setVisible (visible);
    }

    for (auto& panel : panels)
        panel.setVisible (shouldShow);

    // Re-lays out, so flowing rows close the gaps left by rows just hidden.
    resized();
}

bool TopControls::meetsNeed (const ControlRow& row) const noexcept
{
    switch (row.need)
    {
        case ChannelNeed::none: return true;
        case ChannelNeed::stereoInput: return channels.hasStereoInput;
        case ChannelNeed::centre: return channels.hasCentre;
        case ChannelNeed::lfe: return channels.hasLfe;
    }

    // Reached only for a value outside the enum; such a row counts as unmet.
    return false;
}

// Host automation, a restored state or a click may switch the detector to the external sidechain.
void TopControls::showSidechainSource (bool external)
{
    for (const auto& control : controls)
    {
        if (! control->row->internalDetectorOnly)
            continue;

        // Only toggles carry this flag in the row table, so toggle is set here.
        control->toggle->setEnabled (! external);
        // While the source is external, the reason goes on its own line above the row's usual
        // tooltip; back on internal, the usual one returns.
        control->toggle->setTooltip (external ? juce::String (externalSidechainTooltip) + "\n" + control->tooltip : control->tooltip);
    }
}

//==============================================================================
void TopControls::resized()
{
    // Rows come first, because the panel bounds are unions of the bounds placeRows has just set.
    placeRows();
    placePanels();
}

void TopControls::placeRows()
{
    // Running y per column, starting at 20, for the rows that flow.
    std::array<int, columns.size()> nextFlowY;
    nextFlowY.fill (columnTop);

    for (const auto& control : controls)
    {
        const auto& row = *control->row;
        // A row with an unmet need takes no place, though a row hidden by setShown(false) is still
        // placed.
        if (! meetsNeed (row))
            continue;

        auto& next = nextFlowY[static_cast<size_t> (row.column)];
        const auto x = geometryOf (row.column).x;
        // Middle column: SC Source at 20, Low Cut 45, Trim 70, then Stereo Link 95; with a single
        // input channel the link and Mid to Side rows are skipped, so Center lands at 95.
        const auto y = row.y == ControlRow::flow ? next : row.y;
        // Advanced after fixed rows too, so a flowing row placed after one lands 25 below it.
        next = y + rowPitch;

        placeRow (row, control->caption.get(), control->widget(), x, y);
    }
}

// Each panel wraps its shown rows, at its column's x and width.
void TopControls::placePanels()
{
    for (size_t i = 0; i < panels.size(); ++i)
    {
        // Starts empty; getUnion ignores empty rectangles, so the first visible member sets it.
        juce::Rectangle<int> area;
        auto column = ControlColumn::left;

        for (const auto& control : controls)
        {
            if (static_cast<size_t> (control->row->panel) != i)
                continue;

            // All rows of a panel share one column, so the last one seen gives it.
            column = control->row->column;

            for (auto* member : std::initializer_list<juce::Component*> { control->caption.get(), &control->widget() })
                if (member != nullptr && member->isVisible())
                    area = area.getUnion (member->getBounds());
        }

        const auto& geometry = geometryOf (column);
        // A panel with no visible member stays empty, which getPanelBounds then reports.
        const auto wrapped = area.isEmpty() ? juce::Rectangle<int>() : area.expanded (panelMarginX, panelMarginY);
        // The x and width come from the column, not the rows: attack rows span 43 to 194 across
        // and 20 to 65 down, so the panel gets x 33, width 171, y 12 to 73.
        panels[i].setBounds (wrapped.withX (geometry.x - panelMarginX).withWidth (geometry.panelWidth));
    }
}
