#include "EditorTestSupport.h"

#include "processor/ParameterIds.h"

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
    TextValueSlider& slider (const char* parameterID) { return child<TextValueSlider> (*window.editor, parameterID); }

    juce::RangedAudioParameter& parameter (const char* parameterID)
    {
        return *window.processor.getParameters().getParameter (parameterID);
    }

    void drag (juce::Component& target, float dy)
    {
        const auto start = window.mouse->centreOf (target);
        window.mouse->press (start);
        window.mouse->dragTo (start.translated (0.0f, dy * 0.5f));
        window.mouse->dragTo (start.translated (0.0f, dy));
        window.mouse->release (start.translated (0.0f, dy));
        pumpMessages();
    }

    /** Clicks the slider, types `text` into its editor and closes it with `key`. */
    void typeInto (TextValueSlider& target, const juce::String& text, int keyCode = juce::KeyPress::returnKey)
    {
        window.mouse->click (window.mouse->centreOf (target));
        auto* textEditor = target.getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr);
        textEditor->setText (text, false);
        textEditor->keyPressed (juce::KeyPress (keyCode));
        pumpMessages();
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

    EXPECT_NEAR (parameter (ParameterIds::attack).getValue(), before + 0.1f, 1.0e-5f);
    EXPECT_NEAR (attack.getNormalisedValue(), before + 0.1f, 1.0e-5f);
    EXPECT_EQ (attack.getCurrentTextEditor(), nullptr) << "a drag is not a click";
}

TEST_F (TextValueSliderTest, DragsStopAtTheEndsOfTheRange)
{
    auto& attack = slider (ParameterIds::attack);

    drag (attack, 2000.0f);
    EXPECT_EQ (parameter (ParameterIds::attack).getValue(), 0.0f);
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
    parameter (ParameterIds::mix).removeListener (&counter);

    EXPECT_EQ (counter.begun, 1);
    EXPECT_EQ (counter.ended, 1);
}

TEST_F (TextValueSliderTest, AClickWithoutChangeOpensTheEditorWithAllTextSelected)
{
    auto& release = slider (ParameterIds::release);
    window.mouse->click (window.mouse->centreOf (release));

    auto* textEditor = release.getCurrentTextEditor();
    ASSERT_NE (textEditor, nullptr);
    EXPECT_EQ (textEditor->getText(), "250 ms");
    EXPECT_EQ (textEditor->getHighlightedRegion(), juce::Range<int> (0, textEditor->getText().length()));

    textEditor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages();
}

TEST_F (TextValueSliderTest, ADragThatCannotMoveTheValueCountsAsAClick)
{
    setParameter (window.processor, ParameterIds::mix, 100.0f);
    pumpMessages();
    auto& mix = slider (ParameterIds::mix);

    const auto start = window.mouse->centreOf (mix);
    window.mouse->press (start);
    window.mouse->dragTo (start.translated (0.0f, -8.0f));
    window.mouse->release (start.translated (0.0f, -8.0f));

    EXPECT_NE (mix.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (plainValue (window.processor, ParameterIds::mix), 100.0f);
}

TEST_F (TextValueSliderTest, TypedTextIsReadAsANumberAndLimitedToTheRange)
{
    struct Case
    {
        const char* typed;
        float expected;
        const char* shown;
    };

    // attack: 0 to 200 ms, suffix " ms"
    const Case cases[] {
        { "12", 12.0f, "12 ms" },
        { "12 ms", 12.0f, "12 ms" },
        { "7.26ms", 7.26f, "7.3 ms" },
        { "  3", 3.0f, "3.0 ms" },
        { "5000", 200.0f, "200 ms" },
        { "-40", 0.0f, "0.0 ms" },
        { "fast", 0.0f, "0.0 ms" },
        { "nan", 0.0f, "0.0 ms" },
        { "inf", 0.0f, "0.0 ms" },
        { "1e999", 200.0f, "200 ms" },
        { "", 0.0f, "0.0 ms" },
    };

    auto& attack = slider (ParameterIds::attack);

    for (const auto& c : cases)
    {
        setParameter (window.processor, ParameterIds::attack, 50.0f);
        pumpMessages();

        typeInto (attack, c.typed);

        EXPECT_NEAR (plainValue (window.processor, ParameterIds::attack), c.expected, 1.0e-4f) << "typed: " << c.typed;
        EXPECT_EQ (attack.getText(), c.shown) << "typed: " << c.typed;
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

    const Case cases[] {
        { ParameterIds::attack, 25.0f, "25 ms" },
        { ParameterIds::attack, 9.96f, "10.0 ms" },
        { ParameterIds::attack, 5.3f, "5.3 ms" },
        { ParameterIds::attack, 10.6f, "11 ms" },
        { ParameterIds::release2, 1999.6f, "2000 ms" },
        { ParameterIds::lowCut, 9.0f, "Off Hz" },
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
    std::thread host ([this] { setParameter (window.processor, ParameterIds::scTrim, 6.0f); });
    host.join();
    pumpMessages (50);

    EXPECT_EQ (slider (ParameterIds::scTrim).getText(), "6.0 dB");
}

TEST (TextValueSliderLifetime, ASliderDestroyedWithATextUpdatePendingIsNotTouched)
{
    TalvoraAudioProcessor processor;

    // A live slider shows a change one message later: the update is pending until then.
    TextValueSlider live (processor.getParameters(), ParameterIds::mix, 0, " %");
    setParameter (processor, ParameterIds::mix, 30.0f);
    ASSERT_NE (live.getText(), "30 %") << "the text should follow one message later";
    pumpMessages();
    ASSERT_EQ (live.getText(), "30 %");

    // The destroyed one lives in storage the test owns and marks, so that a write through a
    // stale pointer by the pending update shows as a changed byte.
    alignas (TextValueSlider) std::array<unsigned char, sizeof (TextValueSlider)> storage;
    auto* slider = new (storage.data()) TextValueSlider (processor.getParameters(), ParameterIds::mix, 0, " %");
    setParameter (processor, ParameterIds::mix, 40.0f);
    slider->~TextValueSlider();
    storage.fill (0x5a);
    pumpMessages();

    EXPECT_TRUE (std::all_of (storage.begin(), storage.end(), [] (unsigned char byte) { return byte == 0x5a; }))
        << "the pending update wrote into the destroyed slider";
    EXPECT_EQ (live.getText(), "40 %") << "the same change reached the live slider";
}
} // namespace
