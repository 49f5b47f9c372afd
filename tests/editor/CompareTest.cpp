/*
 * Drives the plug-in's A/B compare through a real editor window, once per edition, by clicking the
 * compare picker and the copy button, pressing undo keys and reopening the editor. Each test
 * snapshots the full setting with settingOf, which reads every parameter's normalised value plus
 * the published Stereo, Mid and Side curves, and compares snapshots exactly. render feeds the same
 * seeded noise into a freshly prepared processor, so two settings can also be compared by their
 * sound. The fixture owns one EditorWindow built in SetUp, and every interaction pumps the message
 * loop before the next check.
 */
#include "EditorTestSupport.h"
#include "curveeditor/CurveEditorTestSupport.h"

#include "state/ParameterIds.h"

using namespace editortest;
using curveeditortest::belowCurve;
using curveeditortest::published;

namespace
{
/** Every parameter's normalised value and the three curves: what a switch must give back bit for bit. */
struct Setting
{
    std::vector<float> values;
    std::array<CurveShape, 3> curves;

    // Float vectors compare element by element with ==, so a switch back that lands even one ulp
    // away from a stored value counts as a difference.
    bool operator== (const Setting& other) const { return values == other.values && curves == other.curves; }
};

Setting settingOf (TalvoraAudioProcessor& processor)
{
    Setting setting;
    // The cast selects juce::AudioProcessor's own parameter list, which keeps a fixed order, so
    // two snapshots line up index for index.
    for (auto* parameter : static_cast<juce::AudioProcessor&> (processor).getParameters())
        setting.values.push_back (parameter->getValue());

    // The array index is the mode's underlying value, so the three modes must map inside 0..2.
    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
        setting.curves[static_cast<size_t> (mode)] = published (processor, mode);

    return setting;
}

/** A/B compare driven by clicks in an open editor, in both editions. */
class CompareInEditor : public ::testing::TestWithParam<Edition>
{
protected:
    void SetUp() override
    {
        // Without an X display no window can open, so every test in the suite is skipped rather
        // than failed.
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display: run under tools/with-display.sh";

        const auto edition = GetParam();
        // The bus layout follows the edition: stereo for the stereo edition, surround for the
        // other.
        ui = std::make_unique<EditorWindow> (edition, edition == Edition::Stereo ? stereoLayout() : surroundLayout());
        pumpMessages (100);
    }

    TalvoraAudioProcessor& processor() { return ui->processor; }
    IOSPicker& picker() { return child<IOSPicker> (*ui->editor, "comparePicker"); }

    /** Clicks the picker's left (A) or right (B) half. */
    void clickSlot (CompareSlots::Slot slot)
    {
        auto& p = picker();
        const auto bounds = p.getLocalBounds().toFloat();
        // Example: on a picker 100 px wide, A is clicked at x = 25 and B at x = 75, the centres of
        // its two halves, at mid height.
        const auto x = bounds.getWidth() * (slot == CompareSlots::Slot::A ? 0.25f : 0.75f);
        ui->mouse->click (ui->mouse->at (p, { x, bounds.getCentreY() }));
        pumpMessages();
    }

    void clickCopy()
    {
        ui->mouse->click (ui->mouse->centreOf (child (*ui->editor, "compareCopy")));
        pumpMessages();
    }

    void pressKey (int keyCode, int modifierFlags)
    {
        const auto mods = juce::ModifierKeys (modifierFlags);
        // The global modifier state is set only while the key is dispatched, so handlers that
        // query the current modifiers see them, and it is cleared afterwards so later mouse events
        // in the test do not carry them.
        juce::ModifierKeys::currentModifiers = mods;
        // The key goes in through the editor's peer, as the window system would deliver it, so it
        // takes the normal focus and key-listener route.
        ui->editor->getPeer()->handleKeyPress (juce::KeyPress (keyCode, mods, 0));
        juce::ModifierKeys::currentModifiers = {};
        pumpMessages();
    }

    /** Pulls the stereo curve down at -20 dB with the mouse. */
    void dragCurve (float pixels)
    {
        auto& curve = child<CurveEditor> (*ui->editor, "stereoEditor");
        const auto start = ui->mouse->at (curve, belowCurve (curve, -20.0f));
        ui->mouse->press (start);
        // A half-way move before the full one, so the editor sees a drag of several events rather
        // than a single jump.
        ui->mouse->dragTo (start + juce::Point<float> (0.0f, pixels / 2));
        ui->mouse->dragTo (start + juce::Point<float> (0.0f, pixels));
        ui->mouse->release (start + juce::Point<float> (0.0f, pixels));
        // The processor's copy of the curve may lag the on-screen edit, so this waits until the
        // two are equal.
        pumpUntil ([&] { return published (processor(), CurveMode::Stereo) == curveeditortest::shapeOf (curve); });
    }

    /** What the processor makes of a fixed loud signal from a fresh start, as a host would render it. */
    std::vector<float> render()
    {
        constexpr int blockSize = 512;
        auto& p = processor();
        // Both calls are repeated on every render, so each render starts from the same preparation
        // whatever ran before.
        p.setRateAndBufferSizeDetails (48000.0, blockSize);
        p.prepareToPlay (48000.0, blockSize);

        // A fixed seed gives every call the same noise, so any difference in output can only come
        // from the setting.
        juce::Random random (7);
        juce::AudioBuffer<float> buffer (p.getTotalNumInputChannels(), blockSize);
        juce::MidiBuffer midi;
        std::vector<float> out;

        // Eight blocks of 512 samples at 48 kHz; the buffer is processed in place and refilled for
        // each block, so only the last block's output is kept.
        for (int block = 0; block < 8; ++block)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, 0.7f * (random.nextFloat() * 2.0f - 1.0f));

            p.processBlock (buffer, midi);
        }

        // Channels are concatenated, channel 0 first: with two channels the result holds 1024
        // samples.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            out.insert (out.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + blockSize);
        return out;
    }

    void reopenEditor()
    {
        // The mouse and the desktop window refer to the editor, so they go before closeEditor
        // destroys it; the processor, and with it the compare slots, stays alive.
        ui->mouse.reset();
        ui->window.reset();
        closeEditor (ui->processor, ui->editor);
        pumpMessages();
        // A new editor for the same processor, so the picker must rebuild its selection from the
        // processor's state.
        ui->editor.reset (static_cast<TalvoraAudioProcessorEditor*> (ui->processor.createEditorIfNeeded()));
        ui->window = std::make_unique<OnDesktop> (*ui->editor);
        ui->mouse = std::make_unique<Mouse> (*ui->editor);
        pumpMessages (100);
    }

    std::unique_ptr<EditorWindow> ui;
};
} // namespace

TEST_P (CompareInEditor, AAndBSoundDifferentAndSwitchingBackRestoresEachExactly)
{
    // A is moved away from the defaults by both a curve edit and a parameter change, so the
    // snapshot covers both parts of a setting.
    dragCurve (60.0f);
    setParameter (processor(), ParameterIds::attack, 3.3f);
    const auto settingA = settingOf (processor());
    const auto soundA = render();

    clickSlot (CompareSlots::Slot::B);
    ASSERT_EQ (processor().getCompareSlots().getActive(), CompareSlots::Slot::B);
    EXPECT_TRUE (settingOf (processor()) == settingA) << "B starts as a copy of A";

    // The next preset plus a curve bent the other way make B differ from A in both its parameters
    // and its curve.
    ui->mouse->click (ui->mouse->centreOf (child (*ui->editor, "nextPreset")));
    pumpMessages();
    dragCurve (-30.0f);
    const auto settingB = settingOf (processor());
    const auto soundB = render();
    ASSERT_FALSE (settingB == settingA);
    // The rendered output is compared as well, so the difference must reach the audio and not only
    // the stored values.
    EXPECT_NE (soundB, soundA);

    clickSlot (CompareSlots::Slot::A);
    EXPECT_EQ (picker().getSelectedIndex(), 0);
    EXPECT_TRUE (settingOf (processor()) == settingA) << "back on A, bit for bit";
    // Same seed and same preparation, so a bit-exact setting must render bit-exact output.
    EXPECT_EQ (render(), soundA);

    clickSlot (CompareSlots::Slot::A);
    EXPECT_TRUE (settingOf (processor()) == settingA) << "clicking the active slot changes nothing";

    clickSlot (CompareSlots::Slot::B);
    EXPECT_TRUE (settingOf (processor()) == settingB);
    EXPECT_EQ (render(), soundB);
}

TEST_P (CompareInEditor, ASwitchIsOneUndoStepAndTheSlotsOutliveTheWindow)
{
    // A gets the curve dragged 60 px down; B starts as A's copy and gets it dragged 30 px up.
    dragCurve (60.0f);
    const auto settingA = settingOf (processor());
    clickSlot (CompareSlots::Slot::B);
    dragCurve (-30.0f);
    const auto settingB = settingOf (processor());
    clickSlot (CompareSlots::Slot::A);
    ASSERT_TRUE (settingOf (processor()) == settingA);

    pressKey ('z', juce::ModifierKeys::commandModifier);
    EXPECT_TRUE (settingOf (processor()) == settingB) << "Ctrl+Z undoes the switch to A";
    EXPECT_EQ (processor().getCompareSlots().getActive(), CompareSlots::Slot::B);
    // The picker may update after the undo rather than during it, so this polls until it shows
    // index 1, the B half.
    EXPECT_TRUE (pumpUntil ([&] { return picker().getSelectedIndex() == 1; })) << "the picker follows";

    pressKey ('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE (settingOf (processor()) == settingA) << "and redo switches again";
    EXPECT_EQ (processor().getCompareSlots().getActive(), CompareSlots::Slot::A);

    // The editor is destroyed and rebuilt while the processor stays, so the slots must live in the
    // processor.
    reopenEditor();
    EXPECT_EQ (picker().getSelectedIndex(), 0);
    clickSlot (CompareSlots::Slot::B);
    EXPECT_TRUE (settingOf (processor()) == settingB) << "B is still held after the window closed";
}

TEST_P (CompareInEditor, CopyFillsTheOtherSlotAndTheHostSavesOnlyTheActiveSetting)
{
    dragCurve (60.0f);
    const auto settingA = settingOf (processor());
    // Copying while A is active fills B with A's current setting; the label is checked against the
    // exact UTF-8 text the editor shows for copying from A.
    clickCopy();
    EXPECT_EQ (child<juce::TextButton> (*ui->editor, "compareCopy").getButtonText(),
               juce::String (juce::CharPointer_UTF8 ("A \xe2\x86\x92 B")));

    // Editing A after the copy must not reach B, which keeps the copy as it was taken.
    dragCurve (-40.0f);
    const auto editedA = settingOf (processor());
    clickSlot (CompareSlots::Slot::B);
    EXPECT_TRUE (settingOf (processor()) == settingA) << "B holds A as it was copied";

    juce::MemoryBlock saved;
    // The state is saved while B is active, then loaded into a separate processor of the same
    // edition.
    processor().getStateInformation (saved);
    TalvoraAudioProcessor reloaded (GetParam());
    reloaded.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_TRUE (settingOf (reloaded) == settingA) << "a session holds the active setting";
    EXPECT_EQ (reloaded.getCompareSlots().getActive(), CompareSlots::Slot::A) << "and no slot";

    // Switching in the reloaded processor shows its other slot, which must equal the restored
    // setting, so no second slot was saved.
    reloaded.getCompareSlots().switchSlot();
    EXPECT_TRUE (settingOf (reloaded) == settingA) << "nothing of the other slot travels with it";

    clickSlot (CompareSlots::Slot::A);
    EXPECT_TRUE (settingOf (processor()) == editedA);
}

// The button always names the way it copies, and a copy that overwrote the slot you came from is undone like an edit.
TEST_P (CompareInEditor, TheCopyButtonReadsFromTheActiveSlotAndACopyIsOneUndoStep)
{
    dragCurve (60.0f);
    const auto settingA = settingOf (processor());
    auto& copy = child<juce::TextButton> (*ui->editor, "compareCopy");

    clickSlot (CompareSlots::Slot::B);
    // With B active the label changes to the form that starts with B, and the tooltip names
    // copying B into A.
    EXPECT_EQ (copy.getButtonText(), juce::String (juce::CharPointer_UTF8 ("B \xe2\x86\x92 A")));
    EXPECT_TRUE (copy.getTooltip().contains ("(B) into A")) << copy.getTooltip();

    dragCurve (-30.0f);
    const auto settingB = settingOf (processor());
    clickCopy();
    // The copy overwrote A, the slot not shown; undoing it must restore A and leave the active
    // setting B untouched.
    pressKey ('z', juce::ModifierKeys::commandModifier);
    EXPECT_TRUE (settingOf (processor()) == settingB) << "undoing the copy leaves the current setting";
    clickSlot (CompareSlots::Slot::A);
    EXPECT_TRUE (settingOf (processor()) == settingA) << "A is back as it was before the copy";
    EXPECT_EQ (copy.getButtonText(), juce::String (juce::CharPointer_UTF8 ("A \xe2\x86\x92 B")));
}

TEST_P (CompareInEditor, ListeningStaysAsItIsThroughSwitchesAndUndoButNotThroughAPreset)
{
    dragCurve (60.0f);
    clickSlot (CompareSlots::Slot::B);
    dragCurve (-30.0f);

    // Two non-zero listen values, named Sidechain and Delta in the messages; each is held through
    // a switch, its undo and its redo.
    for (const auto listen : { 1.0f, 2.0f })
    {
        setParameter (processor(), ParameterIds::listen, listen);
        const auto context = juce::String ("listening to ") + (listen == 1.0f ? "Sidechain" : "Delta");

        clickSlot (CompareSlots::Slot::A);
        EXPECT_EQ (plainValue (processor(), ParameterIds::listen), listen) << context << ", after a switch";
        pressKey ('z', juce::ModifierKeys::commandModifier);
        EXPECT_EQ (processor().getCompareSlots().getActive(), CompareSlots::Slot::B);
        EXPECT_EQ (plainValue (processor(), ParameterIds::listen), listen) << context << ", after undoing it";
        pressKey ('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
        EXPECT_EQ (plainValue (processor(), ParameterIds::listen), listen) << context << ", after redoing it";
        // Back on B, so the next pass starts from the same slot.
        clickSlot (CompareSlots::Slot::B);
    }

    ui->mouse->click (ui->mouse->centreOf (child (*ui->editor, "nextPreset")));
    // Unlike a switch or an undo, a preset load sets listen back to 0.
    EXPECT_EQ (plainValue (processor(), ParameterIds::listen), 0.0f) << "a preset never holds listening on";
}

// The instances are named after the edition, so a failure reads as Stereo or MultiChannel.
INSTANTIATE_TEST_SUITE_P (BothEditions, CompareInEditor, ::testing::Values (Edition::Stereo, Edition::MultiChannel),
                          [] (const auto& testInfo) { return testInfo.param == Edition::Stereo ? "Stereo" : "MultiChannel"; });
