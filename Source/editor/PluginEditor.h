#pragma once

#include "../curveeditor/CurveEditor.h"
#include "../gl/BackgroundGL.h"
#include "../gl/EditorGLRenderer.h"
#include "../gl/GainChangeGL.h"
#include "../gl/GainChangeMeter.h"
#include "../processor/PluginProcessor.h"
#include "AboutComponent.h"
#include "ClickableLabel.h"
#include "EditHistory.h"
#include "PresetBar.h"
#include "widgets/IOSPicker.h"
#include "widgets/RoundUiToggleButton.h"
#include "widgets/TextValueSlider.h"
#include "widgets/UiPanel.h"

#include <juce_opengl/juce_opengl.h>

/**
    The plug-in window: three curve editors on the left, the gain-change meter on the right,
    and a block of parameter controls in rounded panels over the top-left of the curve area.
    It renders its own OpenGL context and watches the channel layout with a 16 ms timer.
*/
class TalvoraAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::OpenGLRenderer,
                                    public juce::Timer
{
public:
    explicit TalvoraAudioProcessorEditor (TalvoraAudioProcessor& processorToEdit);
    ~TalvoraAudioProcessorEditor() override;

    /** The processor's editor factory: the plug-in entry hands it to each processor it makes. */
    static juce::AudioProcessorEditor* create (TalvoraAudioProcessor& processorToEdit);

    void paint (juce::Graphics&) override {}
    void resized() override;
    void timerCallback() override;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    /** Shows or hides every parameter control, caption and panel; does not re-lay out. */
    void setTopControlsVisible (bool shouldShow);

    /** Applies the channel layout to the layout-dependent controls, re-laying out if asked. */
    void updateChannelDependentVisibility (bool relayout);

    bool areTopControlsVisible() const noexcept { return topControlsVisible; }
    bool isAboutVisible() const noexcept { return aboutVisible; }

private:
    struct LayoutFlags
    {
        bool hasStereoInput = false;
        bool hasCentre = false;
        bool hasLfe = false;
    };

    bool isStereoEdition() const noexcept;
    LayoutFlags currentLayoutFlags() const;
    bool isExternalSidechainSelected() const;

    void addPanelsAndCurveArea();
    void addTopControlsToggle();
    void addSliders();
    void addCaptions();
    void addToggles();
    void addPickers();
    void addAboutPanelAndLink();

    std::unique_ptr<TextValueSlider> makeSlider (const char* parameterID, int decimals, const char* suffix);
    void addCaption (juce::Label& caption, const juce::String& text);
    void stylePicker (IOSPicker& picker, const juce::StringArray& items);
    void styleToggle (juce::ToggleButton& toggle);
    void nameChildren();

    void selectCurve (int index);
    void toggleTopControlsFromCurve();
    void toggleAbout();
    void closeAbout();

    void placeRows();
    void placePanels();
    void restack();

    std::array<CurveEditor*, 3> curveEditors() noexcept { return { &stereoEditor, &midEditor, &sideEditor }; }
    std::array<TextValueSlider*, 11> valueSliders() const noexcept;
    std::array<juce::Label*, 11> valueCaptions() noexcept;
    std::array<juce::ToggleButton*, 4> toggles() noexcept;

    TalvoraAudioProcessor& audioProcessor;
    EditHistory editHistory { audioProcessor };
    juce::OpenGLContext openGLContext;
    BackgroundGL background;
    GainChangeMeter gainMeter;
    GainChangeGL gainMeterRenderer;
    CurveEditor stereoEditor, midEditor, sideEditor;
    EditorGLRenderer glRenderer { *this, openGLContext, audioProcessor, background, gainMeter, gainMeterRenderer,
                                  stereoEditor, midEditor, sideEditor };

    RoundUiToggleButton topControlsToggle;
    bool topControlsVisible = true;

    std::unique_ptr<TextValueSlider> attackSlider, releaseSlider, release2Slider, release2MixSlider, mixSlider,
        outGainSlider, chLinkSlider, lowCutSlider, scTrimSlider, rmsTimeSlider, rmsBlendSlider;

    juce::ToggleButton asymToggle, midToSideToggle, centerToScToggle, lfeToScToggle;

    IOSPicker scSourcePicker;
    juce::Label scSourceCaption;
    std::unique_ptr<IOSPicker::Attachment> scSourceAttachment;
    IOSPicker attackDomainPicker, releaseDomainPicker;
    IOSPicker oversamplingPicker;
    juce::Label oversamplingCaption;
    std::unique_ptr<IOSPicker::Attachment> oversamplingAttachment;
    IOSPicker curveModePicker;

    juce::Label lowCutCaption, attackCaption, releaseCaption, release2Caption, release2MixCaption, mixCaption,
        outGainCaption, chLinkCaption, scTrimCaption, rmsTimeCaption, rmsBlendCaption;

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<ButtonAttachment> asymAttachment, midToSideAttachment, centerToScAttachment, lfeToScAttachment;
    std::unique_ptr<IOSPicker::Attachment> attackDomainAttachment, releaseDomainAttachment;

    UiPanel attackPanel, releasePanel, rmsPanel, oversamplingPanel, sidechainPanel, outputPanel;

    bool lastHasStereoInput = false, lastHasCentre = false, lastHasLfe = false;

    PresetBar presetBar { audioProcessor.getPresets() };

    ClickableLabel aboutLink;
    AboutComponent about;
    bool aboutVisible = false;

    juce::TooltipWindow tooltipWindow { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvoraAudioProcessorEditor)
};
