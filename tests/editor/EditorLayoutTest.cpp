/*
 * Checks where the editor places each part in each edition and channel layout, and how the layout
 * reacts to the top-controls toggle, the curve selector, the sidechain source, bus-layout changes
 * and resizing. Parts are found by caption text or by component ID, wherever they sit in the tree,
 * and their area is mapped into editor coordinates before it is compared with design rectangles
 * scaled by the layout scale. expectFixedParts covers the parts every layout shares, and each
 * layout test adds its own parts and the ones it hides. HostedEditor embeds the editor in a plain
 * component, as a host window would, for the resizing tests and for the check that the size comes
 * back with the session.
 */
#include "EditorTestSupport.h"

#include "state/ParameterIds.h"

#include <thread>

using namespace editortest;

namespace
{
using R = juce::Rectangle<int>;

/** A part of the window: a caption found by its text, or any other part by its component ID. */
struct Part
{
    // For a caption this is its visible text; for any other part, its component ID.
    juce::String name;
    bool caption = false;
};

Part caption (const char* text) { return { text, true }; }
Part part (const char* componentID) { return { componentID, false }; }

juce::Component* find (TalvoraAudioProcessorEditor& editor, const Part& p)
{
    // Either lookup may return nullptr when no such part exists.
    return p.caption ? findCaption (editor, p.name) : findWithID (editor, p.name);
}

/** Where a part shows in the editor, whatever component holds it. */
juce::Rectangle<float> shownArea (TalvoraAudioProcessorEditor& editor, juce::Component& c)
{
    // getLocalArea maps the part's bounds through every parent's position and transform, so a
    // control inside a panel or a scaled editor is compared in editor coordinates.
    return editor.getLocalArea (&c, c.getLocalBounds().toFloat());
}

struct Placed
{
    Part part;
    R bounds;
};

/** Each part shown where the layout puts it at the given scale of the design size. */
void expectPlaced (TalvoraAudioProcessorEditor& editor, std::initializer_list<Placed> expected, float scale = 1.0f)
{
    for (const auto& e : expected)
    {
        auto* c = find (editor, e.part);
        ASSERT_NE (c, nullptr) << e.part.name;
        EXPECT_TRUE (c->isVisible()) << e.part.name;

        const auto shown = shownArea (editor, *c);
        // The design rectangle is scaled as floats: at scale 0.75 the attack slider's { 129, 20,
        // 65, 20 } is expected at { 96.75, 15, 48.75, 15 }.
        const auto wanted = e.bounds.toFloat() * scale;
        // Both corners must land within 0.01 px, which leaves room for float rounding in the
        // mapping but not for any real offset.
        EXPECT_TRUE (shown.getTopLeft().getDistanceFrom (wanted.getTopLeft()) < 0.01f
                     && shown.getBottomRight().getDistanceFrom (wanted.getBottomRight()) < 0.01f)
            << e.part.name << " is at " << shown.toString() << ", not " << wanted.toString();
    }
}

void expectHidden (TalvoraAudioProcessorEditor& editor, std::initializer_list<Part> parts)
{
    for (const auto& p : parts)
    {
        // A part that does not exist at all counts as hidden.
        if (auto* c = find (editor, p))
        {
            EXPECT_FALSE (c->isVisible()) << p.name;
        }
    }
}

// The parts whose place does not depend on the edition or the channel layout.
void expectFixedParts (TalvoraAudioProcessorEditor& editor)
{
    expectPlaced (editor,
                  { { part ("gainMeter"), { 800, 0, 150, 800 } },
                    { part ("levelMeters"), { 950, 0, 96, 800 } },
                    { part ("stereoEditor"), { 0, 0, 800, 800 } },
                    { part ("topControlsToggle"), { 10, 10, 18, 18 } },
                    { part ("aboutLink"), { 730, 772, 60, 18 } },
                    { caption ("Attack"), { 43, 20, 78, 20 } },
                    { part (ParameterIds::attack), { 129, 20, 65, 20 } },
                    { part ("attackDomainPicker"), { 43, 43, 145, 22 } },
                    { caption ("Release"), { 43, 90, 78, 20 } },
                    { part (ParameterIds::release), { 129, 90, 65, 20 } },
                    { caption ("Release 2"), { 43, 115, 78, 20 } },
                    { part (ParameterIds::release2), { 129, 115, 65, 20 } },
                    { caption ("Rel 2 Mix"), { 43, 140, 78, 20 } },
                    { part (ParameterIds::release2Mix), { 129, 140, 65, 20 } },
                    { part ("releaseDomainPicker"), { 43, 163, 145, 22 } },
                    { caption ("RMS Time"), { 43, 210, 78, 20 } },
                    { part (ParameterIds::rmsTime), { 129, 210, 65, 20 } },
                    { caption ("RMS Mix"), { 43, 235, 78, 20 } },
                    { part (ParameterIds::rmsBlend), { 129, 235, 65, 20 } },
                    { caption ("Oversampling"), { 43, 280, 151, 20 } },
                    { part ("oversamplingPicker"), { 43, 303, 145, 22 } },
                    { part ("asymToggle"), { 43, 336, 90, 20 } },
                    { caption ("Wet / Dry"), { 415, 20, 78, 20 } },
                    { part (ParameterIds::mix), { 501, 20, 65, 20 } },
                    { caption ("Out Gain"), { 415, 45, 78, 20 } },
                    { part (ParameterIds::outGain), { 501, 45, 65, 20 } },
                    { part ("attackPanel"), { 33, 12, 171, 61 } },
                    { part ("releasePanel"), { 33, 82, 171, 111 } },
                    { part ("rmsPanel"), { 33, 202, 171, 61 } },
                    { caption ("Lookahead"), { 415, 70, 78, 20 } },
                    { part (ParameterIds::lookahead), { 501, 70, 65, 20 } },
                    { caption ("Listen"), { 415, 95, 151, 20 } },
                    { part ("listenPicker"), { 415, 118, 145, 22 } },
                    { part ("autoMakeupToggle"), { 415, 151, 140, 20 } },
                    { part ("outputPanel"), { 405, 12, 171, 167 } },
                    { part ("presetBar"), { 405, 189, 171, 26 } },
                    { part ("compareBar"), { 405, 223, 171, 24 } },
                    { part ("loudnessBar"), { 405, 255, 171, 24 } },
                    { part ("gainReadouts"), { 800, 18, 150, 15 } },
                    { part ("oversamplingPanel"), { 33, 272, 171, 92 } } });

    // These parts must start hidden whatever the edition or layout.
    expectHidden (editor, { part ("midEditor"), part ("sideEditor"), part ("about") });
    EXPECT_EQ (editor.getWidth(), 1046);
    EXPECT_EQ (editor.getHeight(), 800);
}

TEST (EditorLayout, StereoEditionWithTwoInputChannels)
{
    // Against the surround layout, the stereo sidechain panel gains an SC Source row at the top,
    // which moves its other rows 25 px down, low cut from y 20 to y 45.
    EditorWindow window (Edition::Stereo, stereoLayout());
    auto& editor = *window.editor;

    expectFixedParts (editor);
    expectPlaced (editor,
                  { { caption ("SC Source"), { 224, 20, 78, 20 } },
                    { part ("scSourcePicker"), { 310, 18, 75, 22 } },
                    { caption ("SC Low Cut"), { 224, 45, 78, 20 } },
                    { part (ParameterIds::lowCut), { 310, 45, 65, 20 } },
                    { caption ("SC Trim"), { 224, 70, 78, 20 } },
                    { part (ParameterIds::scTrim), { 310, 70, 65, 20 } },
                    { caption ("Stereo Link"), { 224, 95, 78, 20 } },
                    { part (ParameterIds::chLink), { 310, 95, 65, 20 } },
                    { part ("midToSideToggle"), { 224, 126, 130, 20 } },
                    { part ("sidechainPanel"), { 214, 10, 181, 144 } },
                    { part ("curveModePicker"), { 280, 752, 240, 26 } } });
    expectHidden (editor, { part ("centerToScToggle"), part ("lfeToScToggle") });
}

TEST (EditorLayout, MonoInstanceHidesTheStereoControls)
{
    // The mono sidechain panel is 25 px shorter than the stereo one, 119 instead of 144.
    EditorWindow window (Edition::Stereo, monoLayout());
    auto& editor = *window.editor;

    expectFixedParts (editor);
    expectPlaced (editor,
                  { { part (ParameterIds::lowCut), { 310, 45, 65, 20 } },
                    { part (ParameterIds::scTrim), { 310, 70, 65, 20 } },
                    { part ("centerToScToggle"), { 224, 101, 130, 20 } },
                    { part ("sidechainPanel"), { 214, 10, 181, 119 } } });
    expectHidden (editor, { part ("curveModePicker"), caption ("Stereo Link"), part (ParameterIds::chLink),
                            part ("midToSideToggle"), part ("lfeToScToggle") });
}

TEST (EditorLayout, MonoInstanceWithAMonoSidechainCountsAsTwoChannels)
{
    // A mono sidechain brings back the link and mid/side rows, adds the Center toggle below them
    // and grows the panel to 169 px.
    EditorWindow window (Edition::Stereo, monoWithMonoSidechainLayout());
    auto& editor = *window.editor;

    expectFixedParts (editor);
    expectPlaced (editor,
                  { { part (ParameterIds::chLink), { 310, 95, 65, 20 } },
                    { part ("midToSideToggle"), { 224, 126, 130, 20 } },
                    { part ("centerToScToggle"), { 224, 151, 130, 20 } },
                    { part ("sidechainPanel"), { 214, 10, 181, 169 } },
                    { part ("curveModePicker"), { 280, 752, 240, 26 } } });
}

TEST (EditorLayout, MultichannelEditionIn51)
{
    // Without a source picker the low cut row starts at y 20, and the mid/side, Center and LFE
    // toggles follow at 25 px steps: 101, 126, 151.
    EditorWindow window (Edition::MultiChannel, surroundLayout());
    auto& editor = *window.editor;

    expectFixedParts (editor);
    expectPlaced (editor,
                  { { caption ("SC Low Cut"), { 224, 20, 78, 20 } },
                    { part (ParameterIds::lowCut), { 310, 20, 65, 20 } },
                    { caption ("SC Trim"), { 224, 45, 78, 20 } },
                    { part (ParameterIds::scTrim), { 310, 45, 65, 20 } },
                    { caption ("Stereo Link"), { 224, 70, 78, 20 } },
                    { part (ParameterIds::chLink), { 310, 70, 65, 20 } },
                    { part ("midToSideToggle"), { 224, 101, 130, 20 } },
                    { part ("centerToScToggle"), { 224, 126, 130, 20 } },
                    { part ("lfeToScToggle"), { 224, 151, 130, 20 } },
                    { part ("sidechainPanel"), { 214, 12, 181, 167 } },
                    { part ("curveModePicker"), { 280, 752, 240, 26 } } });

    // The picker and its caption must not be found at all here, not merely be hidden.
    EXPECT_EQ (findWithID (editor, "scSourcePicker"), nullptr);
    EXPECT_EQ (findCaption (editor, "SC Source"), nullptr);
    EXPECT_TRUE (window["centerToScToggle"].isEnabled());
    // Only the tooltip's first line is fixed; whatever follows the newline is not checked.
    EXPECT_TRUE (child<juce::ToggleButton> (editor, "lfeToScToggle").getTooltip().startsWith (
        "Include LFE channel in INTERNAL detector (phantom center to L/R)\n"));
}

TEST (EditorLayout, EveryControlIsBoundToItsParameter)
{
    EditorWindow window;
    auto& processor = window.processor;

    // Values set on the processor side must reach the bound controls once the message loop has
    // run.
    setParameter (processor, ParameterIds::asymMode, 1.0f);
    setParameter (processor, ParameterIds::midToSide, 1.0f);
    setParameter (processor, ParameterIds::oversampling, 2.0f);
    setParameter (processor, ParameterIds::attackDomain, 1.0f);
    setParameter (processor, ParameterIds::releaseDomain, 0.0f);
    setParameter (processor, ParameterIds::scSource, 1.0f);
    pumpMessages();

    EXPECT_TRUE (child<juce::ToggleButton> (*window.editor, "asymToggle").getToggleState());
    EXPECT_TRUE (child<juce::ToggleButton> (*window.editor, "midToSideToggle").getToggleState());
    EXPECT_EQ (child<IOSPicker> (*window.editor, "oversamplingPicker").getSelectedIndex(), 2);
    EXPECT_EQ (child<IOSPicker> (*window.editor, "attackDomainPicker").getSelectedIndex(), 1);
    EXPECT_EQ (child<IOSPicker> (*window.editor, "releaseDomainPicker").getSelectedIndex(), 0);
    EXPECT_EQ (child<IOSPicker> (*window.editor, "scSourcePicker").getSelectedIndex(), 1);
    EXPECT_EQ (child<IOSPicker> (*window.editor, "oversamplingPicker").getCornerRadius(), 10.0f);
    EXPECT_EQ (child<IOSPicker> (*window.editor, "curveModePicker").getCornerRadius(), 10.0f);
    EXPECT_EQ (child<IOSPicker> (*window.editor, "attackDomainPicker").getCornerRadius(), 0.0f) << "pill-shaped ends";

    // Both toggles were switched on above, so one click on each must turn its parameter off.
    window.mouse->click (window.mouse->centreOf (window["midToSideToggle"]));
    window.mouse->click (window.mouse->centreOf (window["asymToggle"]));
    EXPECT_EQ (plainValue (processor, ParameterIds::midToSide), 0.0f);
    EXPECT_EQ (plainValue (processor, ParameterIds::asymMode), 0.0f);

    // Each slider is dragged 25 px down when its normalised value is above 0.5 and up otherwise,
    // and its value must then differ from before.
    for (const auto* parameterID : { ParameterIds::attack, ParameterIds::release, ParameterIds::release2, ParameterIds::release2Mix,
                                     ParameterIds::mix, ParameterIds::outGain, ParameterIds::chLink, ParameterIds::lowCut,
                                     ParameterIds::scTrim, ParameterIds::rmsTime, ParameterIds::rmsBlend })
    {
        auto& slider = child<TextValueSlider> (*window.editor, parameterID);
        const auto before = processor.getParameters().getParameter (parameterID)->getValue();
        const auto start = window.mouse->centreOf (slider);
        window.mouse->press (start);
        window.mouse->dragTo (start.translated (0.0f, before > 0.5f ? 25.0f : -25.0f));
        window.mouse->release (start);
        EXPECT_NE (processor.getParameters().getParameter (parameterID)->getValue(), before) << parameterID;
        // Every slider's label text must use the same colour, compared exactly.
        EXPECT_EQ (slider.findColour (juce::Label::textColourId), juce::Colour (0xCCFFFFFF)) << parameterID;
    }
}

//==============================================================================
TEST (EditorTopControls, TheRoundToggleHidesAndShowsEveryParameterControl)
{
    EditorWindow window;
    auto& editor = *window.editor;
    auto& toggle = child<juce::ToggleButton> (editor, "topControlsToggle");
    // The slider's bounds are kept to check that it comes back exactly where it was.
    const auto sliderBounds = window[ParameterIds::attack].getBounds();

    window.mouse->click (window.mouse->centreOf (toggle));

    EXPECT_FALSE (editor.areTopControlsVisible());
    EXPECT_FALSE (toggle.getToggleState());
    // Each direct child of the editor is checked: the listed IDs and the resizable corner must
    // stay visible, and every other child must be hidden.
    for (auto* c : editor.getChildren())
    {
        const auto id = c->getComponentID();
        const auto staysShown = id == "topControlsToggle" || id == "aboutLink" || id == "gainMeter" || id == "gainReadouts" || id == "levelMeters" || id == "stereoEditor"
                                || id == "topControls" || dynamic_cast<juce::ResizableCornerComponent*> (c) != nullptr;
        EXPECT_EQ (c->isVisible(), staysShown) << (id.isEmpty() ? c->getName() : id) << " " << c->getBounds().toString();
    }
    // The topControls container stays visible, but each of its children must be hidden.
    for (auto* c : window["topControls"].getChildren())
        EXPECT_FALSE (c->isVisible()) << c->getComponentID() << " " << c->getBounds().toString();
    // Hidden panels also collapse to zero height.
    EXPECT_EQ (window["attackPanel"].getHeight(), 0);
    EXPECT_EQ (window["sidechainPanel"].getHeight(), 0);

    window.mouse->click (window.mouse->centreOf (toggle));

    EXPECT_TRUE (toggle.getToggleState());
    expectFixedParts (editor);
    EXPECT_EQ (window[ParameterIds::attack].getBounds(), sliderBounds);
    EXPECT_TRUE (window["curveModePicker"].isVisible());
    EXPECT_FALSE (window["centerToScToggle"].isVisible()) << "layout-dependent controls keep their rule";
}

TEST (EditorTopControls, ABackgroundRightClickOnTheCurveFlipsTheTopControls)
{
    EditorWindow window;
    auto& editor = *window.editor;
    auto& toggle = child<juce::ToggleButton> (editor, "topControlsToggle");
    // A point in the curve area far from the curve, so the right-click lands on the background.
    const juce::Point<float> farFromTheCurve { 700.0f, 700.0f };

    window.mouse->rightClick (farFromTheCurve);

    EXPECT_FALSE (editor.areTopControlsVisible());
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_FALSE (window["attackPanel"].isVisible());
    EXPECT_FALSE (window["curveModePicker"].isVisible());

    window.mouse->rightClick (farFromTheCurve);

    EXPECT_TRUE (editor.areTopControlsVisible());
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (window["attackPanel"].getBounds(), R (33, 12, 171, 61));

    // The mid editor is hidden here, so its handler is called directly to check that it flips the
    // same state.
    auto& mid = child<CurveEditor> (editor, "midEditor");
    ASSERT_TRUE (mid.onBackgroundRightClick != nullptr) << "every curve editor has the handler";
    mid.onBackgroundRightClick();
    EXPECT_FALSE (editor.areTopControlsVisible());
}

//==============================================================================
TEST (EditorCurveSelector, ChoosesTheVisibleCurveAndItsHistory)
{
    EditorWindow window;
    auto& editor = *window.editor;
    auto& selector = window["curveModePicker"];
    auto& stereo = child<CurveEditor> (editor, "stereoEditor");
    auto& mid = child<CurveEditor> (editor, "midEditor");
    auto& side = child<CurveEditor> (editor, "sideEditor");

    // Reads each curve's history flag with an atomic load; only the visible curve's history should
    // be active.
    const auto historyActive = [&editor] (CurveMode mode) { return editor.getLevelHistory (mode).active.load(); };
    EXPECT_TRUE (historyActive (CurveMode::Stereo));
    EXPECT_FALSE (historyActive (CurveMode::Mid));
    EXPECT_FALSE (historyActive (CurveMode::Side));

    const std::array<CurveEditor*, 3> curves { &stereo, &mid, &side };
    // The segments are clicked from last to first, so each click changes the selection.
    for (int index : { 2, 1, 0 })
    {
        // Segment centres across the 236 px between 2 px margins: index 0 at about 41.3, 1 at 120
        // and 2 at about 198.7, all 13 px down.
        window.mouse->click (window.mouse->at (selector, { 2.0f + (static_cast<float> (index) + 0.5f) * 236.0f / 3.0f, 13.0f }));
        EXPECT_EQ (child<IOSPicker> (editor, "curveModePicker").getSelectedIndex(), index);

        for (size_t k = 0; k < 3; ++k)
        {
            EXPECT_EQ (curves[k]->isVisible(), static_cast<int> (k) == index) << index;
            EXPECT_EQ (historyActive (curves[k]->getMode()), static_cast<int> (k) == index) << index;
        }
    }
}

//==============================================================================
void expectInternalDetectorToggles (TalvoraAudioProcessorEditor& editor, bool enabled, const juce::String& context)
{
    // With the external source these toggles are disabled, and the first line of their tooltip
    // changes to this text.
    const juce::String externalTip = "Disabled: External sidechain selected";
    const std::pair<const char*, juce::String> toggles[] {
        { "centerToScToggle", "Include Center channel in INTERNAL detector (phantom center to L/R)" },
        { "lfeToScToggle", "Include LFE channel in INTERNAL detector (phantom center to L/R)" },
    };

    for (const auto& [componentID, internalTip] : toggles)
    {
        auto& toggle = child<juce::ToggleButton> (editor, componentID);
        EXPECT_EQ (toggle.isEnabled(), enabled) << componentID << " " << context;
        EXPECT_TRUE (toggle.getTooltip().startsWith ((enabled ? internalTip : externalTip) + "\n")) << componentID << " " << context;
    }
}

TEST (EditorSidechainSource, ExtDisablesTheInternalDetectorTogglesWithTheirTooltipsAtOnce)
{
    EditorWindow window (Edition::Stereo, monoLayout());
    auto& source = window["scSourcePicker"];

    // In the 75 px wide picker, x 56 lies in the right half, which sets scSource to 1; x 18 lies
    // in the left half.
    window.mouse->click (window.mouse->at (source, { 56.0f, 11.0f }));
    EXPECT_EQ (plainValue (window.processor, ParameterIds::scSource), 1.0f);
    expectInternalDetectorToggles (*window.editor, false, "after choosing Ext");

    window.mouse->click (window.mouse->at (source, { 18.0f, 11.0f }));
    expectInternalDetectorToggles (*window.editor, true, "after choosing Int");
}

// The toggles follow the parameter, not the picker: host automation from any thread, and a
// restored state (a preset, the host's undo) reach them while the editor is open.
TEST (EditorSidechainSource, HostChangesAndRestoredStatesReachTheInternalDetectorToggles)
{
    EditorWindow window (Edition::Stereo, monoLayout());
    auto& processor = window.processor;

    // A state with the source at 1 is saved first and the source is then set back to 0, so
    // restoring that state later is a real change.
    juce::MemoryBlock externalState;
    setParameter (processor, ParameterIds::scSource, 1.0f);
    processor.getStateInformation (externalState);
    setParameter (processor, ParameterIds::scSource, 0.0f);
    pumpMessages();
    expectInternalDetectorToggles (*window.editor, true, "at the start");

    const auto fromAudioThread = [&] (float value)
    {
        // The parameter is set on a separate thread that is joined at once, so the change arrives
        // off the message thread; the pump then lets the editor's update run.
        std::thread ([&] { setParameter (processor, ParameterIds::scSource, value); }).join();
        pumpMessages();
    };

    struct Change
    {
        const char* name;
        std::function<void()> apply;
        bool external;
    };

    const Change changes[] {
        { "automation to Ext on the message thread", [&] { setParameter (processor, ParameterIds::scSource, 1.0f); }, true },
        { "automation to Int from another thread", [&] { fromAudioThread (0.0f); }, false },
        { "automation to Ext from another thread", [&] { fromAudioThread (1.0f); }, true },
        { "automation to Int on the message thread", [&] { setParameter (processor, ParameterIds::scSource, 0.0f); }, false },
        { "a restored state with Ext",
          [&] { processor.setStateInformation (externalState.getData(), static_cast<int> (externalState.getSize())); }, true },
    };

    // Every change flips the source, applied in order, so a toggle that misses one change fails
    // the next check.
    for (const auto& change : changes)
    {
        change.apply();
        expectInternalDetectorToggles (*window.editor, ! change.external, change.name);
    }
}

TEST (EditorSidechainSource, AnEditorOpenedWithExtStartsWithTheToggleDisabled)
{
    // No window and no message pumping: the toggle must be right straight from the editor's
    // constructor.
    TalvoraAudioProcessor processor;
    ASSERT_TRUE (processor.setBusesLayout (monoLayout()));
    setParameter (processor, ParameterIds::scSource, 1.0f);
    TalvoraAudioProcessorEditor editor (processor);

    auto& centre = child<juce::ToggleButton> (editor, "centerToScToggle");
    EXPECT_TRUE (centre.isVisible());
    EXPECT_FALSE (centre.isEnabled());
    EXPECT_TRUE (centre.getTooltip().startsWith ("Disabled: External sidechain selected\n"));
}

//==============================================================================
TEST (EditorLayoutWatch, ALayoutChangeIsPickedUpWithinOnePoll)
{
    EditorWindow window;
    auto& editor = *window.editor;
    auto& selector = child<IOSPicker> (editor, "curveModePicker");
    // x 120 is the centre of the middle segment, which selects the Mid curve.
    window.mouse->click (window.mouse->at (selector, { 120.0f, 13.0f }));
    ASSERT_EQ (selector.getSelectedIndex(), 1);

    ASSERT_TRUE (window.processor.setBusesLayout (monoLayout()));
    // poll is called directly, so the new layout is applied without waiting for the editor's own
    // polling.
    editor.poll();

    EXPECT_FALSE (selector.isVisible());
    // In mono the selector hides and falls back to index 0, the stereo curve.
    EXPECT_EQ (selector.getSelectedIndex(), 0);
    EXPECT_TRUE (window["stereoEditor"].isVisible());
    EXPECT_FALSE (window["midEditor"].isVisible());
    EXPECT_EQ (window["centerToScToggle"].getBounds(), R (224, 101, 130, 20));
    EXPECT_EQ (window["sidechainPanel"].getBounds(), R (214, 10, 181, 119));

    ASSERT_TRUE (window.processor.setBusesLayout (stereoLayout()));
    // This time there is no direct poll, so the editor's own polling must notice the change within
    // the wait.
    EXPECT_TRUE (pumpUntil ([&] { return selector.isVisible(); })) << "the editor's own poll notices the change";
    EXPECT_FALSE (window["centerToScToggle"].isVisible());
    EXPECT_EQ (window["midToSideToggle"].getBounds(), R (224, 126, 130, 20));
}

TEST (EditorLayoutWatch, TheAboutPanelStaysInFrontThroughARelayout)
{
    EditorWindow window;
    auto& editor = *window.editor;
    // The about panel is opened before the relayout, so its place in the child order can be
    // checked afterwards.
    window.mouse->click (window.mouse->centreOf (window["aboutLink"]));
    ASSERT_TRUE (editor.isAboutVisible());

    ASSERT_TRUE (window.processor.setBusesLayout (monoWithMonoSidechainLayout()));
    editor.poll();

    EXPECT_EQ (window["centerToScToggle"].getBounds(), R (224, 151, 130, 20));
    const auto aboutIndex = editor.getIndexOfChildComponent (&window["about"]);
    for (auto* c : editor.getChildren())
    {
        // Tooltip windows and the resize corner may sit above the about panel; every other visible
        // child must sit behind it.
        const auto belongsToTheWindowFrame = dynamic_cast<juce::TooltipWindow*> (c) != nullptr
                                             || dynamic_cast<juce::ResizableCornerComponent*> (c) != nullptr;
        if (c->isVisible() && ! belongsToTheWindowFrame && c != &window["about"])
        {
            EXPECT_LT (editor.getIndexOfChildComponent (c), aboutIndex) << c->getComponentID();
        }
    }
}

//==============================================================================
// Parts of the window in design coordinates (1046 x 800), wherever they sit in the component tree.
const std::initializer_list<Placed> designPlaces {
    { part ("gainMeter"), { 800, 0, 150, 800 } },
    { part ("levelMeters"), { 950, 0, 96, 800 } },
    { part ("stereoEditor"), { 0, 0, 800, 800 } },
    { part ("topControlsToggle"), { 10, 10, 18, 18 } },
    { part ("curveModePicker"), { 280, 752, 240, 26 } },
    { part ("aboutLink"), { 730, 772, 60, 18 } },
    { caption ("Attack"), { 43, 20, 78, 20 } },
    { part (ParameterIds::attack), { 129, 20, 65, 20 } },
    { part ("oversamplingPicker"), { 43, 303, 145, 22 } },
    { part ("scSourcePicker"), { 310, 18, 75, 22 } },
    { part ("midToSideToggle"), { 224, 126, 130, 20 } },
    { part ("sidechainPanel"), { 214, 10, 181, 144 } },
    { part (ParameterIds::outGain), { 501, 45, 65, 20 } },
};

/**
    The editor inside a host's plug-in window, as hosts embed it: the host sizes the editor
    directly, so no window manager stands between a size change and the editor.
*/
struct HostedEditor
{
    HostedEditor()
    {
        EXPECT_TRUE (processor.setBusesLayout (stereoLayout()));
        editor.reset (static_cast<TalvoraAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        // The host window is sized for 1.5 times the design size, the largest size the first
        // resizing test uses.
        hostWindow.setSize (1569, 1200);
        hostWindow.addAndMakeVisible (*editor);
        shown = std::make_unique<OnDesktop> (hostWindow);
        mouse = std::make_unique<Mouse> (hostWindow);
    }

    ~HostedEditor()
    {
        // Torn down in reverse: the mouse and the desktop window go before closeEditor destroys
        // the editor, while the processor member is still alive.
        mouse.reset();
        shown.reset();
        closeEditor (processor, editor);
    }

    // Declared first, so it outlives every other member during destruction.
    TalvoraAudioProcessor processor { Edition::Stereo, TalvoraAudioProcessorEditor::create };
    std::unique_ptr<TalvoraAudioProcessorEditor> editor;
    juce::Component hostWindow;
    std::unique_ptr<OnDesktop> shown;
    std::unique_ptr<Mouse> mouse;
};

// A host resizes the editor with setSize; everything is scaled from the design size, and the
// controls answer the mouse where they are drawn.
TEST (EditorResizing, TakesTheSizesAHostGivesAndScalesTheWholeLayout)
{
    HostedEditor host;
    auto& editor = *host.editor;
    auto& processor = host.processor;

    struct Size
    {
        int width, height;
        float scale;
    };

    // 1569 x 1200 is 1.5 times 1046 x 800; at 0.75 the width 784.5 is expected as 785.
    for (const auto& size : { Size { 1569, 1200, 1.5f }, Size { 785, 600, 0.75f } })
    {
        editor.setSize (size.width, size.height);
        pumpMessages();

        EXPECT_FLOAT_EQ (editor.getLayoutScale(), size.scale);
        // The processor holds the scale as well, which is what the session test later relies on.
        EXPECT_FLOAT_EQ (processor.getEditorScale(), size.scale);
        expectPlaced (editor, designPlaces, size.scale);

        const auto before = plainValue (processor, ParameterIds::midToSide);
        // A click at the toggle's drawn centre must hit the toggle, so mouse handling follows the
        // scaled positions.
        host.mouse->click (host.mouse->centreOf (child (editor, "midToSideToggle")));
        EXPECT_NE (plainValue (processor, ParameterIds::midToSide), before) << "a click where the toggle is drawn";

        // The same design point as in the unscaled test, scaled: (1050, 1050) at 1.5.
        const auto farFromTheCurve = juce::Point<float> (700.0f, 700.0f) * size.scale;
        host.mouse->rightClick (farFromTheCurve);
        EXPECT_FALSE (editor.areTopControlsVisible()) << "the curve editor fills the scaled curve area";
        host.mouse->rightClick (farFromTheCurve);
        EXPECT_TRUE (editor.areTopControlsVisible());
    }
}

TEST (EditorResizing, TheCornerAndTheHostKeepTheProportionsBetweenHalfAndDoubleSize)
{
    HostedEditor host;
    auto& editor = *host.editor;
    // The resize corner is found anywhere under the editor by its type, since it has no ID.
    auto* corner = findBelow (editor, [] (juce::Component& c) { return dynamic_cast<juce::ResizableCornerComponent*> (&c) != nullptr; });
    ASSERT_NE (corner, nullptr);

    const auto dragCornerBy = [&] (juce::Point<float> offset)
    {
        const auto start = host.mouse->centreOf (*corner);
        host.mouse->press (start);
        host.mouse->dragTo (start + offset);
        host.mouse->release (start + offset);
        pumpMessages();
    };

    // From 1046 x 800, a drag by 523 x 400, half the design size, reaches 1.5 times.
    dragCornerBy ({ 523.0f, 400.0f });
    EXPECT_EQ (editor.getWidth(), 1569);
    EXPECT_EQ (editor.getHeight(), 1200);
    EXPECT_FLOAT_EQ (editor.getLayoutScale(), 1.5f);

    // An oversized shrinking drag stops at half size, 523 x 400.
    dragCornerBy ({ -3000.0f, -3000.0f });
    EXPECT_EQ (editor.getWidth(), 523);
    EXPECT_EQ (editor.getHeight(), 400);
    expectPlaced (editor, designPlaces, 0.5f);

    // What a host asks before it resizes (a VST3 host's size check, for one).
    auto asked = juce::Rectangle<int> (0, 0, 4000, 3000);
    // Asked for 4000 x 3000, the constrainer must give back 2092 x 1600, twice the design size
    // with its 1046:800 ratio kept.
    editor.getConstrainer()->checkBounds (asked, editor.getBounds(), {}, false, false, true, true);
    EXPECT_EQ (asked, juce::Rectangle<int> (0, 0, 2092, 1600));
}

juce::MemoryBlock withEditorScale (const juce::MemoryBlock& state, const char* value)
{
    // The saved binary state is parsed back into XML, so a single attribute can be removed or
    // overwritten before it is encoded again.
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    if (value == nullptr)
        xml->removeAttribute ("editorScale");
    else
        xml->setAttribute ("editorScale", value);

    juce::MemoryBlock edited;
    // Encoded with the same helper the processor's state uses, so setStateInformation reads it as
    // a normal session.
    juce::AudioProcessor::copyXmlToBinary (*xml, edited);
    return edited;
}

// The size goes into the session; a session from before it existed opens at 100 %, and a
// damaged one never opens at an unusable size.
TEST (EditorResizing, TheSizeComesBackWithTheSession)
{
    juce::MemoryBlock saved;
    {
        HostedEditor host;
        host.editor->setSize (1569, 1200);
        host.processor.getStateInformation (saved);
    }

    struct Case
    {
        const char* editorScale; // nullptr: the attribute is missing
        int width, height;
    };

    // Out-of-range scales are clamped, 7 to 2092 x 1600 and 0.1 to 523 x 400, while unreadable or
    // negative values and a missing attribute fall back to 1046 x 800.
    const Case cases[] { { "1.5", 1569, 1200 }, { nullptr, 1046, 800 }, { "0.75", 785, 600 }, { "nan", 1046, 800 },
                         { "-2", 1046, 800 },    { "lots", 1046, 800 },  { "7", 2092, 1600 },   { "0.1", 523, 400 } };

    for (const auto& c : cases)
    {
        const auto state = withEditorScale (saved, c.editorScale);
        TalvoraAudioProcessor processor (Edition::Stereo, TalvoraAudioProcessorEditor::create);
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

        // The editor is created after the state is set, so it must open at the restored size.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        const auto* label = c.editorScale != nullptr ? c.editorScale : "missing";
        EXPECT_EQ (editor->getWidth(), c.width) << label;
        EXPECT_EQ (editor->getHeight(), c.height) << label;
        closeEditor (processor, editor);
    }
}
} // namespace
