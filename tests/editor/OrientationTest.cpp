/*
 * Opens the whole editor in a desktop window and checks the aids that tell a user where they are:
 * gain readouts that hold each bar's largest change, dots on the curve picker for curves that
 * change level, Page Up and Page Down through presets, tooltips on controls, and the listen
 * banner. The fixture plays noise through processBlock and calls the editor's poll after each
 * block, and it sends synthetic key presses through the window's peer. Every test runs once per
 * edition and is skipped when no display is available.
 */
#include "EditorTestSupport.h"

#include "editor/GainReadouts.h"
#include "editor/ListenIndicator.h"
#include "editor/TopControlRows.h"
#include "presets/FactoryPresets.h"
#include "state/ParameterIds.h"
#include "state/ParameterTable.h"

#include <thread>

using namespace editortest;

namespace
{
/** The editor open in a window, in either edition: readouts, marks on the curve picker, keys and tooltips. */
class Orientation : public ::testing::TestWithParam<Edition>
{
protected:
    // The multichannel edition uses the surround layout, and 100 rounds of message handling let
    // the window come up before a test starts.
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display: run under tools/with-display.sh";

        ui = std::make_unique<EditorWindow> (GetParam(), GetParam() == Edition::Stereo ? stereoLayout() : surroundLayout());
        pumpMessages (100);
    }

    TalvoraAudioProcessor& processor() { return ui->processor; }
    GainReadouts& readouts() { return child<GainReadouts> (*ui->editor, "gainReadouts"); }

    // The global modifiers are set for the duration of the key press, so handlers reading them see
    // it, and then cleared so later events carry none.
    void pressKey (int keyCode, int modifierFlags = 0)
    {
        const auto mods = juce::ModifierKeys (modifierFlags);
        juce::ModifierKeys::currentModifiers = mods;
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        // The key goes to the focused component when there is one, so a text field being edited
        // receives it, and to the editor otherwise.
        auto& target = focused != nullptr ? *focused : static_cast<juce::Component&> (*ui->editor);
        target.getPeer()->handleKeyPress (juce::KeyPress (keyCode, mods, 0));
        juce::ModifierKeys::currentModifiers = {};
        pumpMessages();
    }

    /** Plays blocks of noise at a peak level through the processor, as a host does, and lets the editor poll. */
    void play (float peak, int blocks = 20)
    {
        // A fixed seed of 3 makes the noise the same on every run, and polling after each block
        // stands in for the editor's own timer.
        constexpr int blockSize = 512;
        auto& p = processor();
        juce::AudioBuffer<float> buffer (p.getTotalNumInputChannels(), blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, peak * (random.nextFloat() * 2.0f - 1.0f));

            p.processBlock (buffer, midi);
            ui->editor->poll();
        }
    }

    juce::StringArray curvePickerItems() { return child<IOSPicker> (*ui->editor, "curveModePicker").getItems(); }

    std::unique_ptr<EditorWindow> ui;
    juce::Random random { 3 };
};

// Parses the leading number of a readout such as "-3.2".
float readoutDb (const juce::String& text)
{
    return text.getFloatValue();
}
} // namespace

TEST_P (Orientation, ReadoutsHoldTheLargestChangeOfEachBarUntilClicked)
{
    constexpr int bars = GainChangeModel::maxBars; // both layouts here have two or more channels
    processor().prepareToPlay (48000.0, 512);
    // Loading a preset can fail, so the test stops there rather than reading meaningless readouts.
    ASSERT_TRUE (processor().getPresets().loadPreset ("Peak Limiter").wasOk());

    // Two silent blocks: L and R show 0.0, while M and S show a dash because no curve acts there.
    play (0.0f, 2);
    for (int bar = 0; bar < bars; ++bar)
        EXPECT_EQ (readouts().getText (bar), bar < 2 ? "0.0" : juce::String::fromUTF8 ("\xe2\x80\x93"))
            << bar << ": M and S have no curve that acts";

    play (1.0f);
    const auto peakL = readoutDb (readouts().getText (0));
    EXPECT_LT (peakL, -1.0f) << "a limiter on full-scale noise cuts";

    // Two hundred quiet blocks let the live gain in the feed recover past half the peak while the
    // readout keeps the peak.
    play (0.001f, 200);
    EXPECT_GT (processor().getAnalysisFeed().gainDb (FeedSlot::L), peakL / 2.0f) << "the bar has come back";
    EXPECT_EQ (readoutDb (readouts().getText (0)), peakL) << "the readout holds";

    // A click on the readouts clears the held values, and silence then reads near zero.
    ui->mouse->click (ui->mouse->centreOf (readouts()));
    play (0.0f, 2);
    EXPECT_GT (readoutDb (readouts().getText (0)), peakL / 2.0f) << "a click starts again";

    // A preset with a Mid curve that acts turns bar 2 from a dash into a number.
    ASSERT_TRUE (processor().getPresets().loadPreset ("Focus the Mid").wasOk());
    play (0.0f, 2);
    EXPECT_EQ (readouts().getText (2), "0.0") << "the Mid curve acts";
}

TEST_P (Orientation, TheCurvePickerMarksEveryCurveThatChangesTheLevel)
{
    // A space and a bullet appended to an item mark a curve that changes the level.
    const auto dot = juce::String::fromUTF8 (" \xe2\x80\xa2");
    const std::initializer_list<std::pair<const char*, juce::StringArray>> cases {
        { "Focus the Mid", { "Stereo", "Mid" + dot, "Side" + dot } },
        { "Tame the Sides", { "Stereo", "Mid", "Side" + dot } },
        { "Drum Bus Punch", { "Stereo" + dot, "Mid", "Side" } },
        { "Init", { "Stereo", "Mid", "Side" } },
    };

    for (const auto& [preset, items] : cases)
    {
        const auto& expected = items; // a lambda cannot capture a structured binding before C++20
        // The preset must exist among this edition's factory designs before its marks can be
        // expected.
        const auto* design = findFactoryPreset (GetParam(), preset);
        ASSERT_NE (design, nullptr) << preset;
        ASSERT_TRUE (processor().getPresets().loadPreset (preset).wasOk());
        // The marks update after messages are handled, so the check is repeated until it holds or
        // pumpUntil gives up.
        EXPECT_TRUE (pumpUntil ([&] { return curvePickerItems() == expected; }))
            << preset << ": " << curvePickerItems().joinIntoString ("|");
    }

    // Command+Z undoes the load of Init, bringing back Drum Bus Punch and its marked Stereo item.
    pressKey ('z', juce::ModifierKeys::commandModifier);
    EXPECT_TRUE (pumpUntil ([&] { return curvePickerItems()[0] == "Stereo" + dot; })) << "an undone preset takes its marks along";

    // Two points leave the second stage out, however far from the diagonal; a third makes it act.
    processor().updateCurve (CurveMode::Mid, { { -120.0f, -120.0f }, { 0.0f, -20.0f } }, { 0 });
    ui->editor->poll();
    EXPECT_EQ (curvePickerItems()[1], "Mid");
    // Adding a third point makes the second stage act, and poll inside the loop lets the mark
    // appear.
    processor().updateCurve (CurveMode::Mid, { { -120.0f, -120.0f }, { -30.0f, -30.0f }, { 0.0f, -20.0f } }, { 0, 0 });
    EXPECT_TRUE (pumpUntil ([&] { ui->editor->poll(); return curvePickerItems()[1] == "Mid" + dot; }));
}

TEST_P (Orientation, PageUpAndPageDownStepThroughPresetsUnlessATextFieldHasThem)
{
    auto& presets = processor().getPresets();
    const auto names = presets.getAllPresetNames();

    // This expects the first Page Down to reach names[1], so the session starts on names[0].
    pressKey (juce::KeyPress::pageDownKey);
    EXPECT_EQ (presets.getCurrentName(), names[1]);
    pressKey (juce::KeyPress::pageDownKey);
    EXPECT_EQ (presets.getCurrentName(), names[2]);
    pressKey (juce::KeyPress::pageUpKey);
    EXPECT_EQ (presets.getCurrentName(), names[1]);
    // From names[1], two Page Ups pass names[0] and wrap to the last name.
    pressKey (juce::KeyPress::pageUpKey);
    pressKey (juce::KeyPress::pageUpKey);
    EXPECT_EQ (presets.getCurrentName(), names[names.size() - 1]) << "wraps round";

    pressKey (juce::KeyPress::pageDownKey, juce::ModifierKeys::commandModifier);
    EXPECT_EQ (presets.getCurrentName(), names[names.size() - 1]) << "with a modifier the key is not ours";

    // Typing a value: the field keeps its keys.
    auto& attack = child<juce::Label> (*ui->editor, ParameterIds::attack);
    // Clicking the attack value opens its text editor; Escape at the end closes it so focus does
    // not carry over.
    ui->mouse->click (ui->mouse->centreOf (attack));
    pumpMessages();
    ASSERT_NE (attack.getCurrentTextEditor(), nullptr);
    pressKey (juce::KeyPress::pageDownKey);
    EXPECT_EQ (presets.getCurrentName(), names[names.size() - 1]) << "Page Down in a value field";
    pressKey (juce::KeyPress::escapeKey);
}

TEST_P (Orientation, EveryControlHasATooltipWithItsNameRangeDefaultAndGestures)
{
    auto& editor = *ui->editor;
    auto& parameters = processor().getParameters();

    // Rows whose parameter is not in the processor's parameters are skipped.
    for (const auto& row : topControlRows())
    {
        auto* parameter = parameters.getParameter (row.parameterID);
        if (parameter == nullptr)
            continue;

        const auto tip = dynamic_cast<juce::TooltipClient&> (child (editor, row.componentID)).getTooltip();
        // A choice is named as its buttons read, and the host's names follow where they differ.
        const auto* spec = findParameterSpec (row.parameterID);
        // buttonLabels is a "|"-separated list; an empty array means the choice has no button
        // labels of its own.
        const auto buttons = spec->buttonLabels != nullptr ? juce::StringArray::fromTokens (spec->buttonLabels, "|", "") : juce::StringArray();
        const auto defaultIndex = juce::roundToInt (parameter->convertFrom0to1 (parameter->getDefaultValue()));
        // Float parameters expect the default rounded to a whole number; choices with button
        // labels use the label at the default index; others use the parameter's value text.
        const auto defaultText = dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr
                                   ? juce::String (juce::roundToInt (parameter->convertFrom0to1 (parameter->getDefaultValue())))
                                 : buttons.isEmpty() ? parameter->getCurrentValueAsText()
                                                     : buttons[defaultIndex];
        if (! buttons.isEmpty())
        {
            // A tooltip for a choice lists its buttons as "name: A, B;" and then the host's value
            // names after "Hosts show".
            EXPECT_TRUE (tip.contains (": " + buttons.joinIntoString (", ") + ";")) << row.componentID << ": " << tip;
            EXPECT_TRUE (tip.contains ("Hosts show " + parameter->getAllValueStrings().joinIntoString (", "))) << row.componentID << ": " << tip;
        }
        EXPECT_TRUE (tip.contains (parameter->getName (100) + ": ")) << row.componentID << ": " << tip;
        EXPECT_TRUE (tip.containsIgnoreCase ("default " + defaultText)) << row.componentID << ": " << tip;
        EXPECT_TRUE (tip.contains ("Ctrl+Z")) << row.componentID << ": " << tip;
    }

    const auto lookaheadTip = child<juce::Label> (editor, ParameterIds::lookahead).getTooltip();
    EXPECT_TRUE (lookaheadTip.contains ("latency") && lookaheadTip.contains ("cannot be automated")) << lookaheadTip;

    // The places with the most gestures say what they are.
    for (const auto* id : { "stereoEditor", "gainMeter" })
    {
        const auto tip = dynamic_cast<juce::TooltipClient&> (child (editor, id)).getTooltip();
        EXPECT_TRUE (tip.containsIgnoreCase ("double-click") && tip.contains ("Drag")) << id << ": " << tip;
    }

    // Every other thing a person can click, wherever it sits.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        const auto clickable = dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<IOSPicker*> (&c) != nullptr
                            || dynamic_cast<juce::Label*> (&c) != nullptr || dynamic_cast<GainReadouts*> (&c) != nullptr
                            || dynamic_cast<PresetBar*> (&c) != nullptr;
        const auto isCaption = dynamic_cast<juce::Label*> (&c) != nullptr && c.getComponentID().isEmpty();

        if (clickable && c.isShowing() && ! isCaption && c.getComponentID() != "about")
        {
            auto* client = dynamic_cast<juce::TooltipClient*> (&c);
            EXPECT_TRUE (client != nullptr && client->getTooltip().isNotEmpty()) << c.getComponentID() << " " << c.getName();
        }

        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (editor);
}

TEST_P (Orientation, AListenModeShowsABannerWhateverSetsItAndAClickEndsIt)
{
    auto& banner = child<ListenIndicator> (*ui->editor, "listenIndicator");
    auto& picker = child<IOSPicker> (*ui->editor, "listenPicker");
    EXPECT_FALSE (banner.isVisible());

    // The centre of the three-choice picker is the middle choice, value 1.
    ui->mouse->click (ui->mouse->at (picker, picker.getLocalBounds().toFloat().getCentre()));
    EXPECT_EQ (plainValue (processor(), ParameterIds::listen), 1.0f) << "the middle choice is Sidechain";
    EXPECT_TRUE (banner.isShowing());
    EXPECT_TRUE (banner.getText().startsWith ("LISTENING: SIDECHAIN"));

    ui->mouse->click (ui->mouse->centreOf (child (*ui->editor, "topControlsToggle")));
    EXPECT_FALSE (picker.isShowing());
    EXPECT_TRUE (banner.isShowing()) << "with the controls hidden too";

    // The host's change comes from another thread, so the banner text is polled until it follows.
    std::thread ([&] { setParameter (processor(), ParameterIds::listen, 2.0f); }).join();
    EXPECT_TRUE (pumpUntil ([&] { return banner.getText().startsWith ("LISTENING: DELTA"); })) << "the host's change shows";

    ui->mouse->click (ui->mouse->centreOf (banner));
    EXPECT_EQ (plainValue (processor(), ParameterIds::listen), 0.0f);
    EXPECT_FALSE (banner.isVisible());

    // One undo brings back the value the host set, 2, so the click made a single undoable change.
    pressKey ('z', juce::ModifierKeys::commandModifier);
    EXPECT_EQ (plainValue (processor(), ParameterIds::listen), 2.0f) << "ending it by a click is one undo step";
}

// Gives each instance a readable name, "Stereo" or "MultiChannel", instead of a numeric index.
INSTANTIATE_TEST_SUITE_P (BothEditions, Orientation, ::testing::Values (Edition::Stereo, Edition::MultiChannel),
                          [] (const auto& testInfo) { return testInfo.param == Edition::Stereo ? "Stereo" : "MultiChannel"; });
