/*
 * Builds the plug-in window and places every part in one fixed design size, scaled together by a
 * single transform. The parts are the three curve editors, the gain-change meter and its readouts,
 * the level meters, the top controls, the preset, compare and loudness bars, and the about panel.
 * Drawing goes through an OpenGL context whose renderer callbacks forward to glRenderer, with
 * component painting turned off. State is followed by polling: when the pacer says a poll is due,
 * pollSources samples the meters and histories, follows the channel layout, the published curves
 * and the bars, and reports whether anything changed. Curve edits are recorded in the edit
 * history, which is also the key listener for undo.
 */
#include "PluginEditor.h"

#include "../dsp/ChannelRouting.h"
#include "../state/EditorScale.h"
#include "../state/ParameterIds.h"
#include "../ui/ControlStyle.h"
#include "../ui/FontHelper.h"
#include "../ui/Theme.h"

namespace
{
// The design size: every part is placed in these coordinates and scaled with the window.
constexpr int curveAreaSize = 800;
constexpr int gainMeterWidth = 150;
// The design is 800 + 150 + 96 = 1046 px wide and 800 px high. That fixes the aspect ratio in
// makeResizable at 1046/800.
constexpr int designWidth = curveAreaSize + gainMeterWidth + LevelMeters::preferredWidth;
constexpr int designHeight = 800;

// Picker items are in index order: 0 Stereo, 1 Mid, 2 Side.
constexpr std::array<const char*, 3> curveModeNames { "Stereo", "Mid", "Side" };

// The preset bar's name and edited mark follow the preset manager this often.
constexpr double presetRefreshMs = 200.0;

// The whole design area, which the about panel covers.
juce::Rectangle<int> designBounds()
{
    return { designWidth, designHeight };
}

// Rounded up, so that the window fits the factor it was made for and keeps it.
int scaled (int designLength, float scale)
{
    // Subtracting 0.01 keeps float error from adding a pixel. 1046 × 1.25 = 1307.5 rounds up to
    // 1308, while 1046 × 1.0 stays 1046 even if the product comes out a hair above.
    return static_cast<int> (std::ceil (static_cast<float> (designLength) * scale - 0.01f));
}

constexpr auto curveTooltip = "Press on the curve to add a point and drag it. Drag a point to move it; click it to delete it. "
                              "Right-click a segment: straight or smooth. Shift snaps to the diagonal.\n"
                              "Drag on empty space to zoom and pan; double-click it to see everything. "
                              "Right-click empty space to hide or show the controls. Ctrl+Z undoes.";
constexpr auto meterTooltip = "Gain change of each lane: down from the centre line for reduction, up for boost.\n"
                              "Drag up or down to change the scale (0.5 to 48 dB); double-click for \xc2\xb1" "12 dB.";
} // namespace

TalvoraAudioProcessorEditor::TalvoraAudioProcessorEditor (TalvoraAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      audioProcessor (processorToEdit),
      gainMeter (renderFeed),
      stereoEditor (processorToEdit.getState(), CurveMode::Stereo),
      midEditor (processorToEdit.getState(), CurveMode::Mid),
      sideEditor (processorToEdit.getState(), CurveMode::Side),
      topControls (processorToEdit.getParameters()),
      listenIndicator (*processorToEdit.getParameters().getParameter (ParameterIds::listen)),
      about (editionName (processorToEdit.getEdition()), "Curve-Based Dynamic Processor", "Developed by Kalvenholt Audio",
             AboutComponent::buildRightsNotice(), AboutComponent::buildWebLink())
{
    // Read first: the size limits below resize the window once before it takes this size.
    const auto savedScale = audioProcessor.getEditorScale();

    setAccessible (false);
    setOpaque (false);

    // The editor is its own renderer; the three OpenGL callbacks below only forward to glRenderer.
    // Frames are drawn on request rather than continuously.
    openGLContext.setRenderer (this);
    openGLContext.setContinuousRepainting (false);
    // The renderer composites the components itself, redrawing only what changed.
    openGLContext.setComponentPaintingEnabled (false);
    openGLContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    openGLContext.attachTo (*this);

    // Children are added in this order, which is also their z-order, with later ones on top. The
    // top controls therefore cover the curve editors, and the listen banner, bars and about panel
    // cover the top controls.
    addCurveArea();
    addAndMakeVisible (topControls);
    addTopControlsToggle();
    addCurveModePicker();
    // Added hidden; the banner's own parameter attachment shows it when listening is on.
    addChildComponent (listenIndicator);
    addAndMakeVisible (presetBar);
    addAndMakeVisible (compareBar);
    addAndMakeVisible (loudnessBar);
    addAboutPanelAndLink();

    // This is the baseline for followChannelLayout, taken before the first layout so that the
    // first poll sees no change.
    lastChannels = currentChannelFlags();
    updateChannelDependentVisibility (true);

    nameChildren();
    // The limits come before setSize, and the scale read above gives the first size: for example,
    // a scale of 1.25 opens at 1308 × 1000.
    makeResizable();
    addKeyListener (&editHistory);
    // The focus comes back here when a value field closes, so the undo keys work at once
    // rather than stopping at a host's or the Standalone's window.
    setWantsKeyboardFocus (true);
    // With true, the watcher gets the mouse events of every child too, not only the editor's own.
    addMouseListener (&inputWatch, true);
    setSize (scaled (designWidth, savedScale), scaled (designHeight, savedScale));
}

TalvoraAudioProcessorEditor::~TalvoraAudioProcessorEditor()
{
    // Listeners are removed and the GL context detached before the members they point at are
    // destroyed; after detach the renderer callbacks stop.
    removeMouseListener (&inputWatch);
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

// Keys that a focused text field or the curve editor use never arrive here: they take them first.
bool TalvoraAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Keys with a modifier are left for other shortcuts such as undo. While the about panel is
    // open, the preset is not changed under it.
    if (key.getModifiers().isAnyModifierKeyDown() || aboutVisible)
        return false;

    const auto code = key.getKeyCode();
    if (code != juce::KeyPress::pageUpKey && code != juce::KeyPress::pageDownKey)
        return false;

    // Page Up loads the previous preset and Page Down the next.
    presetBar.loadNeighbour (code == juce::KeyPress::pageUpKey ? -1 : 1);
    return true;
}

void TalvoraAudioProcessorEditor::parentHierarchyChanged()
{
    auto* window = getTopLevelComponent();
    // When the editor is itself the top-level component, nothing is followed; otherwise the
    // window's keys are.
    windowKeys.listenTo (window != this ? window : nullptr);
}

//==============================================================================
ChannelFlags TalvoraAudioProcessorEditor::currentChannelFlags() const
{
    ChannelFlags result;
    // Stereo input means two or more input channels in total, across all buses.
    result.hasStereoInput = audioProcessor.getTotalNumInputChannels() >= 2;

    // Without an output bus, the centre and LFE flags stay false.
    if (audioProcessor.getBusCount (false) > 0)
    {
        const auto layout = audioProcessor.getChannelLayoutOfBus (false, 0);
        const auto types = layout.getChannelTypes();
        // A discrete bus of an odd count has its last channel as a centre.
        result.hasCentre = layout.isDiscreteLayout()
                               ? layout.size() > 0 && ChannelRouting::roleOf (layout, layout.size() - 1) == ChanRole::Centre
                               : types.contains (juce::AudioChannelSet::centre);
        // Either LFE channel type counts.
        result.hasLfe = types.contains (juce::AudioChannelSet::LFE) || types.contains (juce::AudioChannelSet::LFE2);
    }

    return result;
}

void TalvoraAudioProcessorEditor::addCurveArea()
{
    // Every curve editor gets the same tooltip and callbacks. Its onEdit passes the shape before
    // and after each edit to the edit history.
    for (auto* curveEditor : curveEditors())
    {
        addAndMakeVisible (curveEditor);
        curveEditor->setTooltip (curveTooltip);
        curveEditor->onBackgroundRightClick = [this] { toggleTopControlsFromCurve(); };
        curveEditor->onEdit = [this] (CurveMode mode, const CurveShape& before, const CurveShape& after)
        { editHistory.recordCurveEdit (mode, before, after); };
    }

    addAndMakeVisible (gainMeter);
    gainMeter.setTooltip (juce::String::fromUTF8 (meterTooltip));
    addAndMakeVisible (gainReadouts);
    addAndMakeVisible (levelMeters);
    // Starting on Stereo means exactly one editor is visible and one history active from the
    // start.
    selectCurve (0);
}

void TalvoraAudioProcessorEditor::addTopControlsToggle()
{
    addAndMakeVisible (topControlsToggle);
    topControlsToggle.setClickingTogglesState (true);
    // The state is set without notification, so onClick does not run during construction.
    topControlsToggle.setToggleState (true, juce::dontSendNotification);
    topControlsToggle.setTooltip ("Show / hide top controls");
    topControlsToggle.onClick = [this]
    {
        setTopControlsVisible (topControlsToggle.getToggleState());
        resized();
        repaint();
    };
}

void TalvoraAudioProcessorEditor::addCurveModePicker()
{
    ControlStyle::picker (curveModePicker, { curveModeNames[0], curveModeNames[1], curveModeNames[2] });
    // The dots are marked before the first selection, so the initial items already show which
    // curves act.
    markActiveCurves();
    curveModePicker.setCornerRadius (10.0f);
    curveModePicker.setTooltip (juce::String::fromUTF8 ("Which curve to show and edit: Stereo (both channels), Mid or Side.\n"
                                                        "A dot (\xe2\x80\xa2) marks a curve that changes the level. A Mid or Side curve acts once it has "
                                                        "three or more points: press on it to add one."));
    // The callback is not sent here, because addCurveArea has already selected curve 0.
    curveModePicker.setSelectedIndex (0, false);
    curveModePicker.onChange = [this] (int index) { selectCurve (index); };
    addAndMakeVisible (curveModePicker);
}

void TalvoraAudioProcessorEditor::addAboutPanelAndLink()
{
    const auto& primary = ui::THEME_WarmCurrent.textPrimary;

    addAndMakeVisible (aboutLink);
    aboutLink.setText ("about", juce::dontSendNotification);
    aboutLink.setJustificationType (juce::Justification::centredRight);
    aboutLink.setFont (makeFont (12.5f));
    aboutLink.setLinkStyle (ui::withAlphaByte (primary, 0x8C), ui::withAlphaByte (primary, 0xF2), false);
    aboutLink.onClick = [this] { toggleAbout(); };
    aboutLink.setTooltip ("About Morvane: version, licence and credits");

    addChildComponent (about);
    // Closing from inside the panel also goes through closeAbout, so the link is shown again.
    about.onClose = [this] { closeAbout(); };
}

// Component IDs let the window's parts be found in the component tree; the top controls name their own.
void TalvoraAudioProcessorEditor::nameChildren()
{
    const std::initializer_list<std::pair<juce::Component*, const char*>> names {
        { &gainMeter, "gainMeter" },
        { &stereoEditor, "stereoEditor" },
        { &midEditor, "midEditor" },
        { &sideEditor, "sideEditor" },
        { &topControls, "topControls" },
        { &topControlsToggle, "topControlsToggle" },
        { &curveModePicker, "curveModePicker" },
        { &aboutLink, "aboutLink" },
        { &about, "about" },
    };

    for (const auto& [component, name] : names)
        component->setComponentID (name);
}

// Host and user may resize between the limits, always in the design's proportions.
void TalvoraAudioProcessorEditor::makeResizable()
{
    setResizable (true, true);
    // The limits are the design size at the minimum and maximum scale, rounded up the same way as
    // the initial size.
    setResizeLimits (scaled (designWidth, EditorScale::minimum), scaled (designHeight, EditorScale::minimum),
                     scaled (designWidth, EditorScale::maximum), scaled (designHeight, EditorScale::maximum));
    getConstrainer()->setFixedAspectRatio (static_cast<double> (designWidth) / designHeight);
}

//==============================================================================
void TalvoraAudioProcessorEditor::selectCurve (int index)
{
    // Any index other than 1 or 2 shows the Stereo editor, so exactly one of the three is visible.
    stereoEditor.setVisible (index != 1 && index != 2);
    midEditor.setVisible (index == 1);
    sideEditor.setVisible (index == 2);

    const auto shown = static_cast<size_t> (index == 1 || index == 2 ? index : 0);

    // Only the shown curve's history takes samples, indexed 0 Stereo, 1 Mid, 2 Side.
    for (size_t i = 0; i < histories.size(); ++i)
        histories[i].active = i == shown;

    // One sample is pushed at once, so the newly shown history has current data before the next
    // push interval.
    pushHistorySample();
    repaint();
}

// A curve off the diagonal is marked in the picker, so a preset's Mid or Side curve shows at once.
bool TalvoraAudioProcessorEditor::markActiveCurves()
{
    // A Mid or Side curve with two points changes nothing, whatever their levels.
    std::array<bool, 3> active {};
    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
    {
        const auto curve = audioProcessor.getCurveSnapshot (mode);
        // Stereo counts at any point count. A Mid or Side curve needs minSecondStagePoints first,
        // and then, like Stereo, it must also be off the diagonal.
        const auto takesPart = mode == CurveMode::Stereo || curve->points.size() >= MonotoneSpline::minSecondStagePoints;
        active[static_cast<size_t> (mode)] = takesPart && ! curve->isDiagonal();
    }

    // Unchanged flags return early, so the poll does not reset the picker's items on every pass.
    if (active == activeCurves)
        return false;

    activeCurves = active;
    // The M and S readouts follow the Mid and Side flags.
    gainReadouts.showLanes (active[1], active[2]);
    juce::StringArray items;
    for (size_t i = 0; i < curveModeNames.size(); ++i)
        items.add (juce::String (curveModeNames[i]) + (active[i] ? juce::String::fromUTF8 (" \xe2\x80\xa2") : juce::String()));

    curveModePicker.setItems (items);
    return true;
}

void TalvoraAudioProcessorEditor::setTopControlsVisible (bool shouldShow)
{
    topControlsVisible = shouldShow;
    presetBar.setVisible (shouldShow);
    compareBar.setVisible (shouldShow);
    loudnessBar.setVisible (shouldShow);
    // The top controls and the picker also depend on the channel layout, so visibility is
    // recomputed here without a relayout; callers relayout themselves.
    updateChannelDependentVisibility (false);
}

void TalvoraAudioProcessorEditor::updateChannelDependentVisibility (bool relayout)
{
    const auto channels = currentChannelFlags();
    topControls.setShown (topControlsVisible, channels);
    // The picker is offered only with stereo input and only while the top controls are shown.
    curveModePicker.setVisible (channels.hasStereoInput && topControlsVisible);

    // With mono input, a Mid or Side selection falls back to Stereo, both in the picker and in the
    // visible editor.
    if (! channels.hasStereoInput && curveModePicker.getSelectedIndex() != 0)
    {
        curveModePicker.setSelectedIndex (0, false);
        selectCurve (0);
    }

    if (relayout)
    {
        resized();
        repaint();
    }
}

void TalvoraAudioProcessorEditor::toggleTopControlsFromCurve()
{
    const auto show = ! topControlsVisible;
    // The button is kept in step without firing its onClick.
    topControlsToggle.setToggleState (show, juce::dontSendNotification);
    setTopControlsVisible (show);
    resized();
    repaint();
}

void TalvoraAudioProcessorEditor::toggleAbout()
{
    if (aboutVisible)
    {
        closeAbout();
        return;
    }

    aboutVisible = true;
    // The panel receives the output bus's layout, or an empty set when there is no output bus.
    about.refresh (audioProcessor.getBusCount (false) > 0 ? audioProcessor.getChannelLayoutOfBus (false, 0) : juce::AudioChannelSet());
    // The bounds are in design coordinates, like every scaled part; the transform maps them to the
    // window.
    about.setBounds (designBounds());
    about.setVisible (true);
    about.toFront (false);
    aboutLink.setVisible (false);
    // Keyboard focus moves into the panel, and while it is open keyPressed ignores Page Up and
    // Page Down.
    about.grabKeyboardFocus();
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
void TalvoraAudioProcessorEditor::pollIfDue()
{
    // The pacer decides from the high-resolution millisecond clock whether a poll is due.
    if (pollPacer.pollIfDue (juce::Time::getMillisecondCounterHiRes()))
        poll();
}

void TalvoraAudioProcessorEditor::poll()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    // Only a poll that changed something counts as activity for the pacer.
    if (pollSources (now))
        pollPacer.noteActivity (now);
}

bool TalvoraAudioProcessorEditor::pollSources (double nowMs)
{
    // The layout is followed first, so visibility is right before the meters and curves are
    // sampled.
    auto changed = followChannelLayout();
    // The meter samples before the readouts take its reading, so both show the same frame.
    gainMeter.sampleFeed();
    gainReadouts.update (gainMeter.getModel().getReading());
    // The call stands before the || so it runs on every poll even after an earlier change. The
    // same holds for followPublished and markActiveCurves below.
    changed = levelMeters.poll (nowMs) || changed;
    pushHistory (nowMs);

    for (auto* curveEditor : curveEditors())
        changed = curveEditor->followPublished() || changed;

    changed = markActiveCurves() || changed;

    // The preset bar is refreshed at most every 200 ms, while the compare and loudness bars are
    // refreshed on every poll.
    if (nowMs - lastPresetRefreshMs >= presetRefreshMs)
    {
        presetBar.refresh();
        lastPresetRefreshMs = nowMs;
    }

    compareBar.refresh();
    loudnessBar.refresh();

    // Feed, history and curves show here: the frame's inputs are what the window shows.
    return glRenderer.requestFrameIfChanged (nowMs) || changed;
}

bool TalvoraAudioProcessorEditor::followChannelLayout()
{
    const auto channels = currentChannelFlags();

    if (channels == lastChannels)
        return false;

    lastChannels = channels;
    updateChannelDependentVisibility (true);
    return true;
}

// One sample per push interval passed, so that the history keeps its time span at any poll rate.
void TalvoraAudioProcessorEditor::pushHistory (double nowMs)
{
    // This counts whole intervals since the last push: if 2.5 intervals have passed, due is 2.
    const auto due = static_cast<int> ((nowMs - lastHistoryPushMs) / LevelHistory::pushIntervalMs);

    if (due <= 0)
        return;

    // After a long pause (a stalled message thread) the history restarts its time base.
    lastHistoryPushMs = due > LevelHistory::historyLength ? nowMs : lastHistoryPushMs + due * LevelHistory::pushIntervalMs;

    // The base advances by whole intervals only, so the half interval left over in that example
    // counts toward the next push. Pushes are capped at one history length.
    for (int i = 0; i < std::min (due, LevelHistory::historyLength); ++i)
        pushHistorySample();
}

void TalvoraAudioProcessorEditor::pushHistorySample()
{
    const auto channels = renderFeed.channelCount();
    const auto asymmetric = renderFeed.isAsymmetric();

    // Every active history is fed from the same render feed that the gain meter samples.
    for (auto& history : histories)
        if (history.active)
            history.push (renderFeed.feed, channels, asymmetric);
}

void TalvoraAudioProcessorEditor::resized()
{
    // The scale is applied first. layOutParts works in design coordinates, which the transform set
    // here maps to the window.
    applyLayoutScale();
    layOutParts();
}

// These are the parts that take the layout transform; a child left out of this list would be
// placed unscaled.
std::array<juce::Component*, 15> TalvoraAudioProcessorEditor::scaledParts() noexcept
{
    return { &stereoEditor, &midEditor, &sideEditor, &gainMeter, &gainReadouts, &levelMeters, &topControls, &topControlsToggle,
             &curveModePicker, &listenIndicator, &presetBar, &compareBar, &loudnessBar, &aboutLink, &about };
}

// One factor for the whole window: the largest that fits, within the limits.
void TalvoraAudioProcessorEditor::applyLayoutScale()
{
    // For example, a 1308 × 1000 window gives min(1.2505, 1.25) = 1.25.
    const auto fitting = std::min (static_cast<float> (getWidth()) / designWidth, static_cast<float> (getHeight()) / designHeight);
    layoutScale = juce::jlimit (EditorScale::minimum, EditorScale::maximum, fitting);

    const auto transform = juce::AffineTransform::scale (layoutScale);
    for (auto* part : scaledParts())
        part->setTransform (transform);

    glRenderer.setLayoutScale (layoutScale);
    // The scale is stored in the processor, where the constructor reads it back, so the next
    // editor opens at the same size.
    audioProcessor.setEditorScale (layoutScale);
}

void TalvoraAudioProcessorEditor::layOutParts()
{
    // The meters fill the full design height to the right of the 800 px curve area: the gain meter
    // at x 800 and the level meters at x 950.
    gainMeter.setBounds (curveAreaSize, 0, gainMeterWidth, designHeight);
    levelMeters.setBounds (gainMeter.getRight(), 0, LevelMeters::preferredWidth, designHeight);
    // Under the bar letters at the top of the meter, at the meter's width so that the bars line up.
    gainReadouts.setBounds (gainMeter.getX(), 18, gainMeter.getWidth(), GainReadouts::height);
    for (auto* curveEditor : curveEditors())
        curveEditor->setBounds (0, 0, curveAreaSize, curveAreaSize);

    // The top controls overlay the curve area at the same bounds.
    topControls.setBounds (0, 0, curveAreaSize, curveAreaSize);
    topControlsToggle.setBounds (10, 10, 18, 18);

    const auto curveArea = stereoEditor.getBounds();
    curveModePicker.setBounds (curveArea.getX() + (curveArea.getWidth() - 240) / 2, curveArea.getBottom() - 48, 240, 26);
    // The listen banner is centred on the curve area, 36 px above the 240 px picker, which itself
    // sits 48 px above the curve area's bottom.
    listenIndicator.setBounds (curveArea.getCentreX() - ListenIndicator::preferredWidth / 2, curveModePicker.getY() - 36,
                               ListenIndicator::preferredWidth, ListenIndicator::preferredHeight);
    aboutLink.setBounds (curveArea.getRight() - 70, curveArea.getBottom() - 28, 60, 18);
    about.setBounds (designBounds());
    // Under the output panel, in the column's width.
    const auto outputPanel = topControls.getPanelBounds (ControlPanel::output);
    presetBar.setBounds (outputPanel.getX(), outputPanel.getBottom() + 10, PresetBar::preferredWidth, PresetBar::preferredHeight);
    // Each bar stacks below the previous one with an 8 px gap, left-aligned with the preset bar.
    compareBar.setBounds (presetBar.getX(), presetBar.getBottom() + 8, CompareBar::preferredWidth, CompareBar::preferredHeight);
    loudnessBar.setBounds (compareBar.getX(), compareBar.getBottom() + 8, LoudnessBar::preferredWidth, LoudnessBar::preferredHeight);
}
