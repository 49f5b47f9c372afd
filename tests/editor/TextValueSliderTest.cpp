/*
 * Tests the text value slider, a control that shows a parameter's value as text, changes it by
 * vertical drags, opens a text field on a click, resets it on a double-click and reads typed
 * values with units. Most tests drive a real editor window with simulated mouse and keyboard and
 * read back both the parameter and the slider's text, using pumpMessages because text updates and
 * the refusal display arrive through the message loop. The last test builds sliders directly on a
 * processor to check that an update still queued for a destroyed slider does not write into its
 * memory.
 */
#include "EditorTestSupport.h"

#include "state/ParameterIds.h"
#include "state/ParameterTable.h"

#include <algorithm>
#include <array>
#include <new>
#include <thread>

using namespace editortest;

namespace
{
class TextValueSliderTest : public ::testing::Test
{
protected:
    // The slider's component ID is its parameter's ID.
    TextValueSlider& slider (const char* parameterID) { return child<TextValueSlider> (*window.editor, parameterID); }

    juce::RangedAudioParameter& parameter (const char* parameterID)
    {
        return *window.processor.getParameters().getParameter (parameterID);
    }

    // Positive dy moves down; the midpoint gives the slider a move before the end point, and the
    // release at the end point finishes one drag.
    void drag (juce::Component& target, float dy)
    {
        const auto start = window.mouse->centreOf (target);
        window.mouse->press (start);
        window.mouse->dragTo (start.translated (0.0f, dy * 0.5f));
        window.mouse->dragTo (start.translated (0.0f, dy));
        window.mouse->release (start.translated (0.0f, dy));
        pumpMessages();
    }

    /** Clicks the slider, types `text` with the keyboard and closes the field with `keyCode`. */
    void typeInto (TextValueSlider& target, const juce::String& text, int keyCode = juce::KeyPress::returnKey)
    {
        // Without the window's focus the simulated keys would not reach the text field.
        ASSERT_TRUE (focusWindow (*window.editor));
        window.mouse->click (window.mouse->centreOf (target));
        auto* textEditor = target.getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr);
        ASSERT_TRUE (textEditor->hasKeyboardFocus (false)) << "typing reaches the field";

        // The click selects all the shown text, so Delete leaves the field empty for the empty
        // case.
        if (text.isEmpty())
            window.keyboard->press (juce::KeyPress::deleteKey); // clears the selected text
        window.keyboard->type (text);
        EXPECT_EQ (textEditor->getText(), text);
        window.keyboard->press (keyCode);
        pumpMessages();
        // Closing with either key must remove the field and leave the slider not editable on a
        // single click.
        EXPECT_EQ (target.getCurrentTextEditor(), nullptr);
        EXPECT_FALSE (target.isEditableOnSingleClick());
    }

    EditorWindow window;
};

TEST_F (TextValueSliderTest, FiftyPixelsUpRaiseTheNormalisedValueByATenth)
{
    auto& attack = slider (ParameterIds::attack);
    const auto before = parameter (ParameterIds::attack).getValue();

    drag (attack, -50.0f);

    // 50 pixels per tenth means 0.002 of the normalised range per pixel, so 500 pixels span the
    // whole range.
    EXPECT_NEAR (parameter (ParameterIds::attack).getValue(), before + 0.1f, 1.0e-5f);
    EXPECT_NEAR (attack.getNormalisedValue(), before + 0.1f, 1.0e-5f);
    EXPECT_EQ (attack.getCurrentTextEditor(), nullptr) << "a drag is not a click";
}

TEST_F (TextValueSliderTest, DragsStopAtTheEndsOfTheRange)
{
    auto& attack = slider (ParameterIds::attack);

    // 2000 pixels is four times the whole range, so the value stops at 0 and then at 1.
    drag (attack, 2000.0f);
    EXPECT_EQ (parameter (ParameterIds::attack).getValue(), 0.0f);
    // The range ends of attack show as "0.0 ms" and "200 ms".
    EXPECT_EQ (attack.getText(), "0.0 ms");

    drag (attack, -2000.0f);
    EXPECT_EQ (parameter (ParameterIds::attack).getValue(), 1.0f);
    EXPECT_EQ (attack.getText(), "200 ms");
}

TEST_F (TextValueSliderTest, ADragOpensAndClosesOneGesture)
{
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }
        int begun = 0, ended = 0;
    } counter;

    parameter (ParameterIds::mix).addListener (&counter);
    drag (slider (ParameterIds::mix), -30.0f);
    // Removed before the counter goes out of scope at the end of the test.
    parameter (ParameterIds::mix).removeListener (&counter);

    // One drag, however many moves it has, must give exactly one begin and one end.
    EXPECT_EQ (counter.begun, 1);
    EXPECT_EQ (counter.ended, 1);
}

TEST_F (TextValueSliderTest, AClickWithoutChangeOpensTheEditorWithAllTextSelected)
{
    auto& release = slider (ParameterIds::release);
    window.mouse->click (window.mouse->centreOf (release));

    auto* textEditor = release.getCurrentTextEditor();
    ASSERT_NE (textEditor, nullptr);
    // 250 ms is release's value when the editor opens.
    EXPECT_EQ (textEditor->getText(), "250 ms");
    EXPECT_EQ (textEditor->getHighlightedRegion(), juce::Range<int> (0, textEditor->getText().length()));

    // Escape closes the field without committing it.
    textEditor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages();
}

TEST_F (TextValueSliderTest, ADragThatCannotMoveTheValueCountsAsAClick)
{
    // Mix at 100 is the top of its range, so an upward drag cannot move it.
    setParameter (window.processor, ParameterIds::mix, 100.0f);
    pumpMessages();
    auto& mix = slider (ParameterIds::mix);

    const auto start = window.mouse->centreOf (mix);
    window.mouse->press (start);
    window.mouse->dragTo (start.translated (0.0f, -8.0f));
    window.mouse->release (start.translated (0.0f, -8.0f));

    // The drag changed nothing, so it opened the text field as a click does.
    EXPECT_NE (mix.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (plainValue (window.processor, ParameterIds::mix), 100.0f);
}

TEST_F (TextValueSliderTest, TypedTextMeansWhatAPersonMeansAndNonsenseIsRefused)
{
    struct Case
    {
        const char* parameterID;
        const char* typed; // UTF-8
        float expected;    // the value before (50) when refused
        const char* shown;
    };

    // A case is refused when its expected value is exactly 50, the value set before typing, so no
    // accepted case may expect 50.
    const Case cases[] {
        { ParameterIds::release, "1s", 1000.0f, "1000 ms" },
        { ParameterIds::release, "1.5 S", 1500.0f, "1500 ms" },
        { ParameterIds::release, "250 ms", 250.0f, "250 ms" },
        { ParameterIds::attack, "500 us", 0.5f, "0.5 ms" },
        { ParameterIds::attack, "7.26ms", 7.26f, "7.3 ms" },
        { ParameterIds::attack, "5000", 200.0f, "200 ms" }, // limited to the range
        { ParameterIds::attack, "-40", 0.0f, "0.0 ms" },
        { ParameterIds::lowCut, "1k", 1000.0f, "1000 Hz" },
        { ParameterIds::lowCut, "0.2 kHz", 200.0f, "200 Hz" },
        { ParameterIds::lowCut, "off", 9.0f, "Off" },
        { ParameterIds::outGain, "\xe2\x88\x92""6 dBFS", -6.0f, "-6.0 dB" },
        { ParameterIds::lookahead, "12,5", 12.5f, "12.5 ms" },
        { ParameterIds::outGain, "-6dB", -6.0f, "-6.0 dB" },
        { ParameterIds::scTrim, "-6 dB", -6.0f, "-6.0 dB" },
        { ParameterIds::mix, "25%", 25.0f, "25 %" },

        { ParameterIds::attack, "fast", 50.0f, "50 ms" },
        { ParameterIds::attack, "5 Hz", 50.0f, "50 ms" },
        { ParameterIds::attack, "nan", 50.0f, "50 ms" },
        { ParameterIds::attack, "inf", 50.0f, "50 ms" },
        { ParameterIds::attack, "1e400", 50.0f, "50 ms" },
        { ParameterIds::attack, "--5", 50.0f, "50 ms" },
        { ParameterIds::attack, "", 50.0f, "50 ms" },
        { ParameterIds::attack, "   ", 50.0f, "50 ms" },
        { ParameterIds::attack, "â", 50.0f, "50 ms" },
        { ParameterIds::outGain, "6 %", 50.0f, "24.0 dB" },
    };

    for (const auto& c : cases)
    {
        auto& target = slider (c.parameterID);
        // Set in plain units; outGain cannot reach 50 and shows "24.0 dB", which is why refused
        // cases compare against the value read back, not against 50.
        setParameter (window.processor, c.parameterID, 50.0f);
        // isShowingRefusal is checked below, and must answer for this case only.
        pumpMessages (TextValueSlider::refusalMilliseconds + 50); // any earlier refusal is over
        const auto before = plainValue (window.processor, c.parameterID);

        // Decoded as UTF-8 so multi-byte text such as the minus sign becomes the characters a
        // person types.
        const auto typed = juce::String (juce::CharPointer_UTF8 (c.typed));
        typeInto (target, typed);

        const auto refused = c.expected == 50.0f;
        EXPECT_NEAR (plainValue (window.processor, c.parameterID), refused ? before : c.expected, 1.0e-3f) << "typed: " << c.typed;
        // The shown text follows each parameter's own format; for example "5000" on attack is
        // clamped to 200 and "off" on lowCut gives 9, shown as "Off".
        EXPECT_EQ (target.getText(), c.shown) << "typed: " << c.typed;
        EXPECT_EQ (target.isShowingRefusal(), refused) << "typed: " << c.typed;
    }
}

TEST_F (TextValueSliderTest, ARefusalShowsInTheFieldForAMoment)
{
    auto& attack = slider (ParameterIds::attack);
    const auto plain = attack.createComponentSnapshot (attack.getLocalBounds());

    typeInto (attack, "fast");
    ASSERT_TRUE (attack.isShowingRefusal());
    const auto refused = attack.createComponentSnapshot (attack.getLocalBounds());
    // Pixel 1 at mid-height changes colour while a refusal shows.
    EXPECT_NE (refused.getPixelAt (1, attack.getHeight() / 2), plain.getPixelAt (1, attack.getHeight() / 2));

    // The refusal must end on its own within 3000 ms and the pixel return to how it was.
    EXPECT_TRUE (pumpUntil ([&] { return ! attack.isShowingRefusal(); }, 3000));
    const auto after = attack.createComponentSnapshot (attack.getLocalBounds());
    EXPECT_EQ (after.getPixelAt (1, attack.getHeight() / 2), plain.getPixelAt (1, attack.getHeight() / 2));
}

TEST_F (TextValueSliderTest, EnterOnTheShownTextChangesNothing)
{
    // 1234.56 is shown rounded as "1235 ms".
    setParameter (window.processor, ParameterIds::release, 1234.56f);
    pumpMessages();
    auto& release = slider (ParameterIds::release);
    const auto before = parameter (ParameterIds::release).getValue();

    window.mouse->click (window.mouse->centreOf (release));
    window.keyboard->press (juce::KeyPress::returnKey);
    pumpMessages();

    // Enter on the untouched text must not write back 1235.
    EXPECT_EQ (parameter (ParameterIds::release).getValue(), before) << "not rounded to the shown text";
    EXPECT_FALSE (release.isShowingRefusal());
}

TEST_F (TextValueSliderTest, ADoubleClickResetsTheDefault)
{
    for (const auto* id : { ParameterIds::release, ParameterIds::outGain, ParameterIds::lowCut })
    {
        auto& target = slider (id);
        setParameter (window.processor, id, 100.0f);
        pumpMessages();
        // Each test value differs from the default, so a reset can be seen.
        ASSERT_NE (plainValue (window.processor, id), findParameterSpec (id)->defaultValue);

        window.mouse->doubleClick (window.mouse->centreOf (target));
        pumpMessages();

        EXPECT_FLOAT_EQ (plainValue (window.processor, id), findParameterSpec (id)->defaultValue) << id;
        // The clicks inside a double-click must not leave a text field open.
        EXPECT_EQ (target.getCurrentTextEditor(), nullptr) << id << ": no field left open";
    }
}

TEST_F (TextValueSliderTest, EscapeLeavesTheValueAsItWas)
{
    setParameter (window.processor, ParameterIds::release, 1234.56f);
    pumpMessages();
    auto& release = slider (ParameterIds::release);
    ASSERT_EQ (release.getText(), "1235 ms");
    const auto before = parameter (ParameterIds::release).getValue();

    typeInto (release, "150", juce::KeyPress::escapeKey);

    // Escape drops the typed 150 and writes nothing.
    EXPECT_EQ (parameter (ParameterIds::release).getValue(), before) << "not even rounded to the shown text";
    EXPECT_EQ (release.getText(), "1235 ms");
}

TEST_F (TextValueSliderTest, ValueTextsFollowTheirParametersRules)
{
    struct Case
    {
        const char* parameterID;
        float value;
        const char* shown;
    };

    // The number of decimals depends on the value before rounding: attack 9.96 is under 10, gets
    // one decimal and shows "10.0 ms", while 10.6 gets none and shows "11 ms".
    const Case cases[] {
        { ParameterIds::attack, 25.0f, "25 ms" },
        { ParameterIds::attack, 9.96f, "10.0 ms" },
        { ParameterIds::attack, 5.3f, "5.3 ms" },
        { ParameterIds::attack, 10.6f, "11 ms" },
        { ParameterIds::release2, 1999.6f, "2000 ms" },
        { ParameterIds::lowCut, 9.0f, "Off" },
        { ParameterIds::lookahead, 12.5f, "12.5 ms" },
        { ParameterIds::lookahead, 12.0f, "12 ms" },
        { ParameterIds::lookahead, 2.5f, "2.5 ms" },
        { ParameterIds::lowCut, 120.0f, "120 Hz" },
        { ParameterIds::rmsTime, 0.0f, "0 ms" },
        { ParameterIds::rmsTime, 4.0f, "4.0 ms" },
        { ParameterIds::rmsTime, 80.0f, "80 ms" },
        { ParameterIds::mix, 80.0f, "80 %" },
        { ParameterIds::outGain, -3.26f, "-3.3 dB" },
        { ParameterIds::chLink, 50.0f, "50.0 %" },
    };

    for (const auto& c : cases)
    {
        setParameter (window.processor, c.parameterID, c.value);
        pumpMessages();
        EXPECT_EQ (slider (c.parameterID).getText(), c.shown) << c.parameterID << " = " << c.value;
    }
}

TEST_F (TextValueSliderTest, AChangeFromAnotherThreadReachesTheText)
{
    // Set from a second thread and joined, so the only path to the text is an update posted to the
    // message thread.
    std::thread host ([this] { setParameter (window.processor, ParameterIds::scTrim, 6.0f); });
    host.join();
    // 50 ms gives the posted update time to run.
    pumpMessages (50);

    EXPECT_EQ (slider (ParameterIds::scTrim).getText(), "6.0 dB");
}

TEST (TextValueSliderLifetime, ASliderDestroyedWithATextUpdatePendingIsNotTouched)
{
    TalvoraAudioProcessor processor;

    // A live slider shows a change one message later: the update is pending until then.
    const auto noReader = [] (const juce::String&) { return std::optional<float>(); };
    // The reader returns no value for any text, so this slider would refuse everything typed.
    TextValueSlider live (processor.getParameters(), ParameterIds::mix, 0, " %", noReader);
    setParameter (processor, ParameterIds::mix, 30.0f);
    // Right after the change the text is still old: the update waits in the message queue.
    ASSERT_NE (live.getText(), "30 %") << "the text should follow one message later";
    pumpMessages();
    ASSERT_EQ (live.getText(), "30 %");

    // The destroyed one lives in storage the test owns and marks, so that a write through a
    // stale pointer by the pending update shows as a changed byte.
    alignas (TextValueSlider) std::array<unsigned char, sizeof (TextValueSlider)> storage;
    // Placement new puts the slider into the marked storage, so its memory outlives it.
    auto* slider = new (storage.data()) TextValueSlider (processor.getParameters(), ParameterIds::mix, 0, " %", noReader);
    setParameter (processor, ParameterIds::mix, 40.0f);
    // Destroyed explicitly while its update for 40 is still queued.
    slider->~TextValueSlider();
    storage.fill (0x5a);
    // Runs the queued updates; any write into the dead slider changes a marker byte.
    pumpMessages();

    EXPECT_TRUE (std::all_of (storage.begin(), storage.end(), [] (unsigned char byte) { return byte == 0x5a; }))
        << "the pending update wrote into the destroyed slider";
    // The live slider got the same change, so the queued updates did run.
    EXPECT_EQ (live.getText(), "40 %") << "the same change reached the live slider";
}
} // namespace
