/*
 * Tests TypedValue::read, which turns typed text into one number in an asked-for unit. The tests
 * cover unit words and scale prefixes, signs, comma decimals and a wide set of refused input. A
 * final test checks that a parameter's getValueForText, the path a host uses for typed text, gives
 * the same results. In that test, refused text leaves the value it had before.
 */
#include "state/ParameterIds.h"
#include "state/ParameterTable.h"
#include "state/StateHost.h"
#include "state/TypedValue.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using Unit = TypedValue::Unit;

// One accepted reading: the text, the unit asked for, and the number expected in that unit.
struct Reading
{
    const char* text;
    Unit unit;
    std::optional<double> expected;
};

TEST (TypedValue, ReadsNumbersWithTheUnitsPeopleType)
{
    // Each reading is given in the unit that read() converts to. For example, "1.5 s" asked in
    // milliseconds must give 1500, and "1.2KHZ" in hertz must give 1200.
    const Reading readings[] {
        { "1s", Unit::milliseconds, 1000.0 },
        { "1.5 s", Unit::milliseconds, 1500.0 },
        { "250 ms", Unit::milliseconds, 250.0 },
        { "250MS", Unit::milliseconds, 250.0 },
        { "250 us", Unit::milliseconds, 0.25 },
        { "250 \xc2\xb5s", Unit::milliseconds, 0.25 },
        { "  12  ", Unit::milliseconds, 12.0 },
        { ".5", Unit::milliseconds, 0.5 },
        { "5.", Unit::milliseconds, 5.0 },
        { "2e1 ms", Unit::milliseconds, 20.0 },
        { "1k", Unit::hertz, 1000.0 },
        { "1 kHz", Unit::hertz, 1000.0 },
        { "1.2KHZ", Unit::hertz, 1200.0 },
        { "1000 Hz", Unit::hertz, 1000.0 },
        { "-6dB", Unit::decibels, -6.0 },
        { "-6 dB", Unit::decibels, -6.0 },
        { "+3 db", Unit::decibels, 3.0 },
        { "50%", Unit::percent, 50.0 },
        { "50 %", Unit::percent, 50.0 },
        // As the guide and other programs write them, and as European keyboards type decimals.
        { "\xe2\x88\x92""6 dB", Unit::decibels, -6.0 },
        { "\xe2\x88\x92""6", Unit::decibels, -6.0 },
        { "-6 dBFS", Unit::decibels, -6.0 },
        { "\xe2\x88\x92""0,5dbfs", Unit::decibels, -0.5 },
        { "1,5", Unit::milliseconds, 1.5 },
        { "12,5 ms", Unit::milliseconds, 12.5 },
        { "0,25 s", Unit::milliseconds, 250.0 },
        { "1,2 kHz", Unit::hertz, 1200.0 },
        { ",5 %", Unit::percent, 0.5 },
    };

    for (const auto& r : readings)
    {
        // The bytes are read as UTF-8, so multibyte signs reach read() as single characters rather
        // than separate bytes.
        const auto text = juce::String (juce::CharPointer_UTF8 (r.text));
        const auto value = TypedValue::read (text, r.unit);
        ASSERT_TRUE (value.has_value()) << r.text;
        EXPECT_DOUBLE_EQ (*value, *r.expected) << r.text;
    }
}

// Every entry is asked in milliseconds. Among them, exponents beyond double's range in either
// direction must be refused rather than read as infinity or zero.
TEST (TypedValue, RefusesWhatIsNotOneFiniteNumberInAUnitThatFits)
{
    const juce::String refused[] {
        "", "   ", "fast", "nan", "inf", "-inf", "1e400", "1e400 ms", "1e2100105000", "1e-99999", "--5", "+-5", "5-", "1.2.3", ".", "-", "e5",
        "0x10", "5 Hz",
        // a comma before three digits may be a thousands separator; two marks are no number
        "1,000", "12,500 ms", "1,5,5", "1.5,5", "1,5.5", ",", "1 000",
        juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92\xe2\x88\x92""6")), juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x92""6")),
        juce::String (juce::CharPointer_UTF8 ("6\xe2\x88\x92")), juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93""6")), // en dash "5 dB", "1k", "50 %%", "1 s s", "1 ms5", "12 \xe2\x80\x8b",
        juce::String (juce::CharPointer_UTF8 ("\xef\xbc\x91\xef\xbc\x92")), // full-width digits
        juce::String (juce::CharPointer_UTF8 ("5 \xf0\x9f\x8e\xb5")), juce::String ("1") + juce::String::repeatedString ("0", 400),
        juce::String::repeatedString ("9", 100000),
        // malformed UTF-8 that a careless host could pass on: overlong forms, a surrogate, past U+10FFFF
        juce::String::fromUTF8 ("3\xe0\x88\x93\xe0\x88\x93\"(3"), juce::String::fromUTF8 ("5 \xed\xa0\x80"),
        juce::String::fromUTF8 ("5\xf0\x80\x80\xb5"), juce::String::fromUTF8 ("5\xf4\x90\x80\x80"),
    };

    for (const auto& text : refused)
        EXPECT_FALSE (TypedValue::read (text, Unit::milliseconds).has_value()) << text.substring (0, 40);

    // A number that is fine but whose unit does not match the asked Unit is refused. A "dBFS"
    // suffix counts only as decibels.
    EXPECT_FALSE (TypedValue::read ("250 ms", Unit::hertz).has_value());
    EXPECT_FALSE (TypedValue::read ("-6 dB", Unit::percent).has_value());
    EXPECT_FALSE (TypedValue::read ("-6 dBFS", Unit::milliseconds).has_value());
}

// A parameter's getValueForText, the call a host makes with typed text, must accept and refuse the
// same text as TypedValue::read.
TEST (TypedValue, HostsTypedTextMeansWhatTheEditorsDoes)
{
    StateHost processor;

    struct Case
    {
        const char* id;
        const char* typed;
        // When the text is refused, the expected value is 33, the value set before each case.
        float expected; // real value, or the value before when the text is refused
    };

    const Case cases[] {
        { ParameterIds::release, "1s", 1000.0f },
        { ParameterIds::release, "250 ms", 250.0f },
        { ParameterIds::lowCut, "1k", 1000.0f },
        { ParameterIds::lowCut, "Off Hz", 9.0f },
        { ParameterIds::lowCut, "120", 120.0f },
        { ParameterIds::outGain, "-6dB", -6.0f },
        { ParameterIds::outGain, "99 dB", 24.0f },
        { ParameterIds::outGain, "\xe2\x88\x92""6 dBFS", -6.0f },
        { ParameterIds::lookahead, "12,5", 12.5f },
        { ParameterIds::mix, "50%", 50.0f },
        { ParameterIds::attack, "fast", 33.0f },
        { ParameterIds::attack, "5 Hz", 33.0f },
        { ParameterIds::attack, "nan", 33.0f },
        { ParameterIds::attack, "", 33.0f },
    };

    for (const auto& c : cases)
    {
        auto& parameter = *processor.getParameters().getParameter (c.id);
        // Each case starts from 33 in real units, so a refused text reads back as 33.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (33.0f));
        const auto normalised = parameter.getValueForText (juce::String (juce::CharPointer_UTF8 (c.typed)));
        // The 0.01 tolerance absorbs the round trip through the normalised 0..1 value.
        EXPECT_NEAR (parameter.convertFrom0to1 (normalised), c.expected, 0.01f) << c.id << " '" << c.typed << "'";
    }
}
} // namespace
