#include "PluginEditor.h"

#include "../processor/ParameterIds.h"
#include "../ui/FontHelper.h"
#include "../ui/Theme.h"

namespace
{
namespace id = ParameterIds;

constexpr int editorWidth = 950;
constexpr int editorHeight = 800;
constexpr int curveAreaSize = 800;
constexpr int timerIntervalMs = 16;

constexpr int columnX[] = { 43, 224, 415 };
constexpr int captionWidth = 78;
constexpr int sliderOffset = 86;
constexpr int sliderWidth = 65;
constexpr int rowHeight = 20;
constexpr int rowPitch = 25;
constexpr int pickerWidth = 145;
constexpr int pickerHeight = 22;

const juce::String internalCentreTip = "Include Center channel in INTERNAL detector (phantom center to L/R)";
const juce::String internalLfeTip = "Include LFE channel in INTERNAL detector (phantom center to L/R)";
const juce::String externalSidechainTip = "Disabled: External sidechain selected";

// Times in ms: whole numbers above 10, one decimal below.
juce::String timeText (double v)
{
    return v > 10.0 ? juce::String (std::lround (v)) : juce::String (v, 1);
}

juce::String lowCutText (double v)
{
    return v <= 9.5 ? juce::String ("Off") : juce::String (static_cast<int> (v));
}

juce::String rmsTimeText (double v)
{
    return v <= 0.0 ? juce::String ("0") : timeText (v);
}

juce::Rectangle<int> unionOfShownMembers (std::initializer_list<juce::Component*> members)
{
    juce::Rectangle<int> area;

    for (auto* member : members)
        if (member != nullptr && member->isVisible() && member->getParentComponent() != nullptr)
            area = area.getUnion (member->getBounds());

    return area;
}

void placePanel (UiPanel& panel, std::initializer_list<juce::Component*> members)
{
    const auto area = unionOfShownMembers (members);
    panel.setBounds (area.isEmpty() ? juce::Rectangle<int>() : area.expanded (10, 8));
}

void forceColumn (UiPanel& panel, int x, int width)
{
    panel.setBounds (panel.getBounds().withX (x).withWidth (width));
}

void placeRow (juce::Label& caption, TextValueSlider* slider, int column, int y)
{
    caption.setBounds (columnX[column], y, captionWidth, rowHeight);

    if (slider != nullptr)
        slider->setBounds (columnX[column] + sliderOffset, y, sliderWidth, rowHeight);
}
} // namespace

TalvoraAudioProcessorEditor::TalvoraAudioProcessorEditor (TalvoraAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      audioProcessor (processorToEdit),
      gainMeter (processorToEdit),
      stereoEditor (processorToEdit, CurveMode::Stereo),
      midEditor (processorToEdit, CurveMode::Mid),
      sideEditor (processorToEdit, CurveMode::Side),
      asymToggle ("Asym"),
      midToSideToggle (juce::CharPointer_UTF8 ("Mid \xe2\x86\x92 Side")),
      centerToScToggle (juce::CharPointer_UTF8 ("Center \xe2\x86\x92 SC")),
      lfeToScToggle (juce::CharPointer_UTF8 ("LFE \xe2\x86\x92 SC")),
      about ("Morvane", "Curve-Based Dynamic Processor", "Developed by Kalvenholt Audio",
             AboutComponent::buildRightsNotice(), AboutComponent::buildWebLink())
{
    setAccessible (false);
    setOpaque (false);

    openGLContext.setRenderer (this);
    openGLContext.setContinuousRepainting (true);
    openGLContext.setComponentPaintingEnabled (true);
    openGLContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    openGLContext.attachTo (*this);

    addPanelsAndCurveArea();
    addTopControlsToggle();
    addSliders();
    addCaptions();
    addToggles();
    addPickers();

    rmsTimeSlider = makeSlider (id::rmsTime, 1, " ms");
    rmsTimeSlider->valueToText = rmsTimeText;
    rmsTimeSlider->updateText();
    rmsBlendSlider = makeSlider (id::rmsBlend, 0, " %");

    setTopControlsVisible (true);
    curveModePicker.setVisible (currentLayoutFlags().hasStereoInput);

    addAndMakeVisible (presetBar);
    addAboutPanelAndLink();

    const auto layout = currentLayoutFlags();
    lastHasStereoInput = layout.hasStereoInput;
    lastHasCentre = layout.hasCentre;
    lastHasLfe = layout.hasLfe;
    updateChannelDependentVisibility (true);

    nameChildren();

    for (auto* curveEditor : curveEditors())
        curveEditor->onEdit = [this] (CurveMode mode, const CurveShape& before, const CurveShape& after)
        { editHistory.recordCurveEdit (mode, before, after); };

    addKeyListener (&editHistory);
    startTimer (timerIntervalMs);
    setSize (editorWidth, editorHeight);
}

TalvoraAudioProcessorEditor::~TalvoraAudioProcessorEditor()
{
    removeKeyListener (&editHistory);
    openGLContext.detach();
}

juce::AudioProcessorEditor* TalvoraAudioProcessorEditor::create (TalvoraAudioProcessor& processorToEdit)
{
    return new TalvoraAudioProcessorEditor (processorToEdit);
}

void TalvoraAudioProcessorEditor::newOpenGLContextCreated()
{
    glRenderer.newOpenGLContextCreated();
}

void TalvoraAudioProcessorEditor::renderOpenGL()
{
    glRenderer.renderOpenGL();
}

void TalvoraAudioProcessorEditor::openGLContextClosing()
{
    glRenderer.openGLContextClosing();
}

//==============================================================================
bool TalvoraAudioProcessorEditor::isStereoEdition() const noexcept
{
    return audioProcessor.getEdition() == Edition::Stereo;
}

TalvoraAudioProcessorEditor::LayoutFlags TalvoraAudioProcessorEditor::currentLayoutFlags() const
{
    LayoutFlags result;
    result.hasStereoInput = audioProcessor.getTotalNumInputChannels() >= 2;

    if (audioProcessor.getBusCount (false) > 0)
    {
        const auto layout = audioProcessor.getChannelLayoutOfBus (false, 0);
        const auto types = layout.getChannelTypes();
        result.hasCentre = types.contains (juce::AudioChannelSet::centre);
        result.hasLfe = types.contains (juce::AudioChannelSet::LFE) || types.contains (juce::AudioChannelSet::LFE2);
    }

    return result;
}

bool TalvoraAudioProcessorEditor::isExternalSidechainSelected() const
{
    const auto* source = audioProcessor.getParameters().getRawParameterValue (id::scSource);
    return source != nullptr && source->load() > 0.5f;
}

std::unique_ptr<TextValueSlider> TalvoraAudioProcessorEditor::makeSlider (const char* parameterID, int decimals, const char* suffix)
{
    auto slider = std::make_unique<TextValueSlider> (audioProcessor.getParameters(), parameterID, decimals, suffix);
    slider->setComponentID (parameterID);
    slider->dragSensitivity = 500.0f;
    slider->setColour (juce::Label::textColourId, ui::withAlphaByte (ui::THEME_WarmCurrent.textPrimary, 0xCC));
    addAndMakeVisible (*slider);
    return slider;
}

void TalvoraAudioProcessorEditor::addCaption (juce::Label& caption, const juce::String& text)
{
    caption.setText (text, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::left);
    caption.setColour (juce::Label::textColourId, ui::THEME_WarmCurrent.textCaption);
    addAndMakeVisible (caption);
}

void TalvoraAudioProcessorEditor::stylePicker (IOSPicker& picker, const juce::StringArray& items)
{
    const auto& theme = ui::THEME_WarmCurrent;
    picker.setItems (items);
    picker.setColours (theme.pickerBackground, theme.pickerSelectedFill);
    picker.setTextColours (theme.pickerText, theme.pickerSelectedText);
    picker.setOutline (1.0f, theme.pickerOutline);
    picker.setDivider (1.0f, theme.pickerDivider);
    picker.setFont (makeFont (13.0f));
    addAndMakeVisible (picker);
}

void TalvoraAudioProcessorEditor::styleToggle (juce::ToggleButton& toggle)
{
    const auto& primary = ui::THEME_WarmCurrent.textPrimary;
    toggle.setColour (juce::ToggleButton::textColourId, ui::withAlphaByte (primary, 0xCC));
    toggle.setColour (juce::ToggleButton::tickColourId, ui::withAlphaByte (primary, 0xB2));
    toggle.setColour (juce::ToggleButton::tickDisabledColourId, ui::withAlphaByte (primary, 0x59));
}

std::array<TextValueSlider*, 11> TalvoraAudioProcessorEditor::valueSliders() const noexcept
{
    return { attackSlider.get(), releaseSlider.get(), release2Slider.get(), release2MixSlider.get(),
             mixSlider.get(), outGainSlider.get(), lowCutSlider.get(), chLinkSlider.get(),
             scTrimSlider.get(), rmsTimeSlider.get(), rmsBlendSlider.get() };
}

std::array<juce::Label*, 11> TalvoraAudioProcessorEditor::valueCaptions() noexcept
{
    return { &attackCaption, &releaseCaption, &release2Caption, &release2MixCaption, &mixCaption, &outGainCaption,
             &lowCutCaption, &chLinkCaption, &scTrimCaption, &rmsTimeCaption, &rmsBlendCaption };
}

std::array<juce::ToggleButton*, 4> TalvoraAudioProcessorEditor::toggles() noexcept
{
    return { &asymToggle, &midToSideToggle, &centerToScToggle, &lfeToScToggle };
}

void TalvoraAudioProcessorEditor::addPanelsAndCurveArea()
{
    const auto& theme = ui::THEME_WarmCurrent;

    for (auto* panel : { &attackPanel, &releasePanel, &rmsPanel, &oversamplingPanel, &sidechainPanel, &outputPanel })
    {
        panel->fillColour = theme.panelFill;
        panel->outlineColour = theme.panelOutline;
        panel->cornerRadius = 10.0f;
        addAndMakeVisible (panel);
    }

    addAndMakeVisible (gainMeter);
    for (auto* curveEditor : curveEditors())
        addAndMakeVisible (curveEditor);
    selectCurve (0);

    for (auto* curveEditor : curveEditors())
        curveEditor->onBackgroundRightClick = [this] { toggleTopControlsFromCurve(); };
}

void TalvoraAudioProcessorEditor::addTopControlsToggle()
{
    addAndMakeVisible (topControlsToggle);
    topControlsToggle.setClickingTogglesState (true);
    topControlsToggle.setToggleState (true, juce::dontSendNotification);
    topControlsToggle.setTooltip ("Show / hide top controls");
    topControlsToggle.onClick = [this]
    {
        setTopControlsVisible (topControlsToggle.getToggleState());
        resized();
        repaint();
    };
}

void TalvoraAudioProcessorEditor::addSliders()
{
    attackSlider = makeSlider (id::attack, 1, " ms");
    releaseSlider = makeSlider (id::release, 1, " ms");
    release2Slider = makeSlider (id::release2, 1, " ms");
    release2MixSlider = makeSlider (id::release2Mix, 0, " %");
    mixSlider = makeSlider (id::mix, 0, " %");
    chLinkSlider = makeSlider (id::chLink, 1, " %");
    outGainSlider = makeSlider (id::outGain, 1, " dB");
    scTrimSlider = makeSlider (id::scTrim, 1, " dB");
    lowCutSlider = makeSlider (id::lowCut, 0, " Hz");

    for (auto* slider : { attackSlider.get(), releaseSlider.get(), release2Slider.get() })
    {
        slider->valueToText = timeText;
        slider->updateText();
    }
    lowCutSlider->valueToText = lowCutText;
    lowCutSlider->updateText();
}

void TalvoraAudioProcessorEditor::addCaptions()
{
    addCaption (attackCaption, "Attack");
    addCaption (releaseCaption, "Release");
    addCaption (release2Caption, "Release 2");
    addCaption (release2MixCaption, "Rel 2 Mix");
    addCaption (mixCaption, "Wet / Dry");
    addCaption (outGainCaption, "Out Gain");
    addCaption (scTrimCaption, "SC Trim");
    if (isStereoEdition())
        addCaption (scSourceCaption, "SC Source");
    addCaption (lowCutCaption, "SC Low Cut");
    addCaption (rmsTimeCaption, "RMS Time");
    addCaption (rmsBlendCaption, "RMS Mix");
    addCaption (oversamplingCaption, "Oversampling");
    addCaption (chLinkCaption, "Stereo Link");
}

void TalvoraAudioProcessorEditor::addToggles()
{
    auto& tree = audioProcessor.getParameters();

    addAndMakeVisible (asymToggle);
    asymAttachment = std::make_unique<ButtonAttachment> (tree, id::asymMode, asymToggle);
    asymToggle.setTooltip ("Separate Envelope-Follower\nfor positive/negative halves");
    addAndMakeVisible (midToSideToggle);
    midToSideAttachment = std::make_unique<ButtonAttachment> (tree, id::midToSide, midToSideToggle);
    addAndMakeVisible (centerToScToggle);
    centerToScAttachment = std::make_unique<ButtonAttachment> (tree, id::centerToSC, centerToScToggle);
    addAndMakeVisible (lfeToScToggle);
    lfeToScAttachment = std::make_unique<ButtonAttachment> (tree, id::lfeToSC, lfeToScToggle);
    centerToScToggle.setTooltip (internalCentreTip);
    lfeToScToggle.setTooltip (internalLfeTip);

    for (auto* toggle : toggles())
        styleToggle (*toggle);
}

void TalvoraAudioProcessorEditor::addPickers()
{
    auto& tree = audioProcessor.getParameters();

    if (isStereoEdition())
    {
        stylePicker (scSourcePicker, { "Int", "Ext" });
        scSourceAttachment = std::make_unique<IOSPicker::Attachment> (tree, id::scSource, scSourcePicker);
        scSourcePicker.onChange = [this] (int index)
        {
            centerToScToggle.setEnabled (index != 1);
            lfeToScToggle.setEnabled (index != 1);
            repaint();
        };
    }

    stylePicker (attackDomainPicker, { "snappy", "relaxed" });
    attackDomainAttachment = std::make_unique<IOSPicker::Attachment> (tree, id::attackDomain, attackDomainPicker);
    stylePicker (releaseDomainPicker, { "Lin", "Log" });
    releaseDomainAttachment = std::make_unique<IOSPicker::Attachment> (tree, id::releaseDomain, releaseDomainPicker);
    stylePicker (oversamplingPicker, { "1x", "2x", "4x", "8x" });
    oversamplingPicker.setCornerRadius (10.0f);
    oversamplingAttachment = std::make_unique<IOSPicker::Attachment> (tree, id::oversampling, oversamplingPicker);

    stylePicker (curveModePicker, { "Stereo", "Mid", "Side" });
    curveModePicker.setCornerRadius (10.0f);
    curveModePicker.setSelectedIndex (0, false);
    selectCurve (0);
    curveModePicker.onChange = [this] (int index) { selectCurve (index); };
}

void TalvoraAudioProcessorEditor::addAboutPanelAndLink()
{
    const auto& primary = ui::THEME_WarmCurrent.textPrimary;

    aboutVisible = false;
    addChildComponent (about);
    about.onClose = [this] { closeAbout(); };

    addAndMakeVisible (aboutLink);
    aboutLink.setText ("about", juce::dontSendNotification);
    aboutLink.setJustificationType (juce::Justification::centredRight);
    aboutLink.setFont (makeFont (12.5f));
    aboutLink.setLinkStyle (ui::withAlphaByte (primary, 0x8C), ui::withAlphaByte (primary, 0xF2), false);
    aboutLink.onClick = [this] { toggleAbout(); };
}

// Component IDs let the window's parts be found in the component tree (sliders carry their parameter ID).
void TalvoraAudioProcessorEditor::nameChildren()
{
    const std::initializer_list<std::pair<juce::Component*, const char*>> names {
        { &gainMeter, "gainMeter" },
        { &stereoEditor, "stereoEditor" },
        { &midEditor, "midEditor" },
        { &sideEditor, "sideEditor" },
        { &topControlsToggle, "topControlsToggle" },
        { &asymToggle, "asymToggle" },
        { &midToSideToggle, "midToSideToggle" },
        { &centerToScToggle, "centerToScToggle" },
        { &lfeToScToggle, "lfeToScToggle" },
        { &scSourcePicker, "scSourcePicker" },
        { &attackDomainPicker, "attackDomainPicker" },
        { &releaseDomainPicker, "releaseDomainPicker" },
        { &oversamplingPicker, "oversamplingPicker" },
        { &curveModePicker, "curveModePicker" },
        { &attackPanel, "attackPanel" },
        { &releasePanel, "releasePanel" },
        { &rmsPanel, "rmsPanel" },
        { &oversamplingPanel, "oversamplingPanel" },
        { &sidechainPanel, "sidechainPanel" },
        { &outputPanel, "outputPanel" },
        { &aboutLink, "aboutLink" },
        { &about, "about" },
    };

    for (const auto& [component, name] : names)
        component->setComponentID (name);
}

//==============================================================================
void TalvoraAudioProcessorEditor::selectCurve (int index)
{
    stereoEditor.setVisible (index != 1 && index != 2);
    midEditor.setVisible (index == 1);
    sideEditor.setVisible (index == 2);

    for (auto* curveEditor : curveEditors())
    {
        const auto shown = curveEditor->isVisible();
        curveEditor->history.active = shown;

        if (shown)
            curveEditor->history.pushOneSample();
    }

    repaint();
}

void TalvoraAudioProcessorEditor::setTopControlsVisible (bool shouldShow)
{
    topControlsVisible = shouldShow;

    for (auto* slider : valueSliders())
        if (slider != nullptr)
            slider->setVisible (shouldShow);

    for (auto* caption : valueCaptions())
        caption->setVisible (shouldShow);
    oversamplingCaption.setVisible (shouldShow);

    for (auto* toggle : toggles())
        toggle->setVisible (shouldShow);

    if (isStereoEdition())
    {
        scSourceCaption.setVisible (shouldShow);
        scSourcePicker.setVisible (shouldShow);
    }

    for (auto* picker : { &attackDomainPicker, &releaseDomainPicker, &oversamplingPicker, &curveModePicker })
        picker->setVisible (shouldShow);

    for (auto* panel : { &attackPanel, &releasePanel, &rmsPanel, &oversamplingPanel, &sidechainPanel, &outputPanel })
        panel->setVisible (shouldShow);
    presetBar.setVisible (shouldShow);

    updateChannelDependentVisibility (false);
}

void TalvoraAudioProcessorEditor::updateChannelDependentVisibility (bool relayout)
{
    const auto layout = currentLayoutFlags();

    centerToScToggle.setVisible (layout.hasCentre && topControlsVisible);
    lfeToScToggle.setVisible (layout.hasLfe && topControlsVisible);

    const auto showStereoControls = layout.hasStereoInput && topControlsVisible;
    curveModePicker.setVisible (showStereoControls);
    if (chLinkSlider != nullptr)
        chLinkSlider->setVisible (showStereoControls);
    chLinkCaption.setVisible (showStereoControls);
    midToSideToggle.setVisible (showStereoControls);

    if (! layout.hasStereoInput && curveModePicker.getSelectedIndex() != 0)
    {
        curveModePicker.setSelectedIndex (0, false);
        selectCurve (0);
    }

    const auto external = isExternalSidechainSelected();
    centerToScToggle.setEnabled (! external);
    lfeToScToggle.setEnabled (! external);

    centerToScToggle.setTooltip (external ? externalSidechainTip : internalCentreTip);
    lfeToScToggle.setTooltip (external ? externalSidechainTip : internalLfeTip);

    if (relayout)
    {
        resized();
        repaint();
    }
}

void TalvoraAudioProcessorEditor::toggleTopControlsFromCurve()
{
    const auto show = ! topControlsVisible;
    topControlsToggle.setToggleState (show, juce::dontSendNotification);
    setTopControlsVisible (show);
    resized();
    repaint();
}

void TalvoraAudioProcessorEditor::toggleAbout()
{
    aboutVisible = ! aboutVisible;

    if (! aboutVisible)
    {
        about.setVisible (false);
        aboutLink.setVisible (true);
    }
    else
    {
        about.refresh();
        about.setBounds (getLocalBounds());
        about.setVisible (true);
        about.toFront (false);
        aboutLink.setVisible (false);
        about.grabKeyboardFocus();
    }

    repaint();
}

void TalvoraAudioProcessorEditor::closeAbout()
{
    aboutVisible = false;
    about.setVisible (false);
    aboutLink.setVisible (true);
    repaint();
}

//==============================================================================
void TalvoraAudioProcessorEditor::timerCallback()
{
    const auto layout = currentLayoutFlags();

    if (layout.hasStereoInput != lastHasStereoInput || layout.hasCentre != lastHasCentre || layout.hasLfe != lastHasLfe)
    {
        lastHasStereoInput = layout.hasStereoInput;
        lastHasCentre = layout.hasCentre;
        lastHasLfe = layout.hasLfe;
        updateChannelDependentVisibility (true);
    }

    for (auto* curveEditor : curveEditors())
    {
        if (! curveEditor->isVisible())
            continue;

        if (curveEditor->history.active)
            curveEditor->history.pushOneSample();

        break;
    }
}

void TalvoraAudioProcessorEditor::resized()
{
    gainMeter.setBounds (curveAreaSize, 0, getWidth() - curveAreaSize, getHeight());
    for (auto* curveEditor : curveEditors())
        curveEditor->setBounds (0, 0, curveAreaSize, curveAreaSize);

    topControlsToggle.setBounds (10, 10, 18, 18);
    placeRows();

    const auto curveArea = stereoEditor.getBounds();
    curveModePicker.setBounds (curveArea.getX() + (curveArea.getWidth() - 240) / 2, curveArea.getBottom() - 48, 240, 26);
    curveModePicker.toFront (false);
    aboutLink.setBounds (curveArea.getRight() - 70, curveArea.getBottom() - 28, 60, 18);
    aboutLink.toFront (false);

    about.setBounds (getLocalBounds());
    // Under the output panel, in the column's width.
    presetBar.setBounds (405, 82, PresetBar::preferredWidth, PresetBar::preferredHeight);

    placePanels();
    restack();
}

void TalvoraAudioProcessorEditor::placeRows()
{
    placeRow (attackCaption, attackSlider.get(), 0, 20);
    attackDomainPicker.setBounds (columnX[0], 43, pickerWidth, pickerHeight);
    placeRow (releaseCaption, releaseSlider.get(), 0, 90);
    placeRow (release2Caption, release2Slider.get(), 0, 115);
    placeRow (release2MixCaption, release2MixSlider.get(), 0, 140);
    releaseDomainPicker.setBounds (columnX[0], 163, pickerWidth, pickerHeight);
    placeRow (rmsTimeCaption, rmsTimeSlider.get(), 0, 210);
    placeRow (rmsBlendCaption, rmsBlendSlider.get(), 0, 235);
    oversamplingCaption.setBounds (columnX[0], 280, sliderOffset + sliderWidth, rowHeight);
    oversamplingPicker.setBounds (columnX[0], 303, pickerWidth, pickerHeight);
    asymToggle.setBounds (columnX[0], 336, 90, 20);

    auto y = 20;
    if (isStereoEdition())
    {
        scSourceCaption.setBounds (columnX[1], y, captionWidth, rowHeight);
        scSourcePicker.setBounds (columnX[1] + sliderOffset, y - 2, 75, pickerHeight);
        y += rowPitch;
    }

    placeRow (lowCutCaption, lowCutSlider.get(), 1, y);
    placeRow (scTrimCaption, scTrimSlider.get(), 1, y + rowPitch);
    y += 2 * rowPitch;

    if (currentLayoutFlags().hasStereoInput)
    {
        placeRow (chLinkCaption, chLinkSlider.get(), 1, y);
        y += rowPitch;
    }

    for (auto* toggle : { &midToSideToggle, &centerToScToggle, &lfeToScToggle })
    {
        if (! toggle->isVisible() || toggle->getParentComponent() != this)
            continue;

        toggle->setBounds (columnX[1], y + 6, 130, 20);
        y += rowPitch;
    }

    placeRow (mixCaption, mixSlider.get(), 2, 20);
    placeRow (outGainCaption, outGainSlider.get(), 2, 45);
}

void TalvoraAudioProcessorEditor::placePanels()
{
    placePanel (attackPanel, { &attackCaption, attackSlider.get(), &attackDomainPicker });
    placePanel (releasePanel, { &releaseCaption, releaseSlider.get(), &release2Caption, release2Slider.get(),
                                &release2MixCaption, release2MixSlider.get(), &releaseDomainPicker });
    placePanel (rmsPanel, { &rmsTimeCaption, rmsTimeSlider.get(), &rmsBlendCaption, rmsBlendSlider.get() });
    placePanel (sidechainPanel, { &scSourceCaption, &scSourcePicker, &lowCutCaption, lowCutSlider.get(), &scTrimCaption,
                                  scTrimSlider.get(), &chLinkCaption, chLinkSlider.get(), &midToSideToggle,
                                  &centerToScToggle, &lfeToScToggle });
    placePanel (outputPanel, { &mixCaption, mixSlider.get(), &outGainCaption, outGainSlider.get() });
    placePanel (oversamplingPanel, { &oversamplingCaption, &oversamplingPicker, &asymToggle });

    for (auto* panel : { &attackPanel, &releasePanel, &rmsPanel, &oversamplingPanel })
        forceColumn (*panel, 33, 171);
    forceColumn (sidechainPanel, 214, 181);
    forceColumn (outputPanel, 405, 171);
}

void TalvoraAudioProcessorEditor::restack()
{
    for (auto* curveEditor : curveEditors())
        curveEditor->toBack();

    for (auto* panel : { &attackPanel, &releasePanel, &rmsPanel, &sidechainPanel, &outputPanel, &oversamplingPanel })
        panel->toFront (false);

    const std::initializer_list<juce::Component*> controls {
        &topControlsToggle,
        &attackCaption, attackSlider.get(), &attackDomainPicker,
        &releaseCaption, releaseSlider.get(), &release2Caption, release2Slider.get(),
        &release2MixCaption, release2MixSlider.get(), &releaseDomainPicker,
        &rmsTimeCaption, rmsTimeSlider.get(), &rmsBlendCaption, rmsBlendSlider.get(),
        &oversamplingCaption, &oversamplingPicker, &asymToggle,
        &scSourceCaption, &scSourcePicker, &lowCutCaption, lowCutSlider.get(), &scTrimCaption, scTrimSlider.get(),
        &chLinkCaption, chLinkSlider.get(), &midToSideToggle, &centerToScToggle, &lfeToScToggle,
        &mixCaption, mixSlider.get(), &outGainCaption, outGainSlider.get()
    };

    for (auto* control : controls)
        if (control != nullptr && control->getParentComponent() == this)
            control->toFront (false);

    presetBar.toFront (false);

    if (aboutVisible)
        about.toFront (false);
}
