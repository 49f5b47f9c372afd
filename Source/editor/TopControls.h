#pragma once

#include "../ui/IOSPicker.h"
#include "../ui/TextValueSlider.h"
#include "../ui/UiPanel.h"
#include "TopControlRows.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** What the processor's current buses offer to the channel-dependent controls. */
struct ChannelFlags
{
    bool hasStereoInput = false;
    bool hasCentre = false;
    bool hasLfe = false;

    bool operator== (const ChannelFlags& other) const noexcept
    {
        return hasStereoInput == other.hasStereoInput && hasCentre == other.hasCentre && hasLfe == other.hasLfe;
    }

    bool operator!= (const ChannelFlags& other) const noexcept { return ! operator== (other); }
};

/**
    The block of parameter controls over the top-left of the curve area, built from
    topControlRows(): each row's caption and control, bound to its parameter, and the rounded
    panels behind them. It lays itself out in the editor's design coordinates. Clicks on its
    free area and on the panels reach the curve editor beneath.
*/
class TopControls : public juce::Component
{
public:
    explicit TopControls (juce::AudioProcessorValueTreeState& tree);
    ~TopControls() override;

    /** Shows the rows whose channel need the flags meet, or hides every row and panel; re-lays out. */
    void setShown (bool shouldShow, const ChannelFlags& channels);

    void resized() override;

    /** Where a panel is, in this component's coordinates; empty while it has no row shown. */
    juce::Rectangle<int> getPanelBounds (ControlPanel panel) const { return panels[static_cast<size_t> (panel)].getBounds(); }

private:
    struct Control
    {
        const ControlRow* row = nullptr;
        juce::String tooltip;
        std::unique_ptr<juce::Label> caption;
        std::unique_ptr<TextValueSlider> slider;
        std::unique_ptr<IOSPicker> picker;
        std::unique_ptr<juce::ToggleButton> toggle;
        // Declared after the controls they bind, so they go first.
        std::unique_ptr<IOSPicker::Attachment> pickerAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachment;

        juce::Component& widget() const noexcept;
        void showTooltip (const juce::String& text) const;
    };

    void addPanels();
    void addControl (const ControlRow& row);
    void makeSlider (Control& control);
    void makePicker (Control& control);
    void makeToggle (Control& control);

    bool meetsNeed (const ControlRow& row) const noexcept;
    void showSidechainSource (bool external);
    void placeRows();
    void placePanels();

    juce::AudioProcessorValueTreeState& tree;
    ChannelFlags channels;
    std::array<UiPanel, 6> panels;
    std::vector<std::unique_ptr<Control>> controls;
    std::unique_ptr<juce::ParameterAttachment> sidechainSourceWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopControls)
};
