#include "TypedValue.h"

#include "Utf8Text.h"

#include <cmath>

namespace
{
using Unit = TypedValue::Unit;

struct Spelling
{
    const char* text;
    double factor;
};

// Every spelling of a unit, in lower case, with its factor to the unit itself.
std::vector<Spelling> spellingsOf (Unit unit)
{
    switch (unit)
    {
        case Unit::milliseconds:
            return { { "", 1.0 }, { "ms", 1.0 }, { "s", 1000.0 }, { "us", 0.001 },
                     { "\xc2\xb5s", 0.001 }, { "\xce\xbcs", 0.001 } }; // micro sign and Greek mu
        case Unit::hertz: return { { "", 1.0 }, { "hz", 1.0 }, { "k", 1000.0 }, { "khz", 1000.0 } };
        case Unit::decibels: return { { "", 1.0 }, { "db", 1.0 }, { "dbfs", 1.0 } };
        case Unit::percent: return { { "", 1.0 }, { "%", 1.0 } };
        case Unit::none: break;
    }
    return { { "", 1.0 } };
}

constexpr int maximumExponentDigits = 4;

bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }

bool isDecimalMark (juce::juce_wchar c) { return c == '.' || c == ','; }

// The length of the plain decimal number (one optional sign, digits with at most one decimal
// point or comma, an optional exponent) at the start of `text`; 0 when there is none. A comma
// before exactly three digits could be a thousands separator ("1,000"), so it is no number.
int numberLength (const juce::String& text)
{
    int i = 0, digits = 0;
    const auto at = [&text] (int index) { return text[index]; };

    if (at (i) == '+' || at (i) == '-')
        ++i;
    for (; isDigit (at (i)); ++i)
        ++digits;
    if (isDecimalMark (at (i)))
    {
        const auto mark = i;
        for (++i; isDigit (at (i)); ++i)
            ++digits;
        if (at (mark) == ',' && i - mark - 1 == 3)
            return 0;
    }
    if (digits == 0)
        return 0;

    if (at (i) == 'e' || at (i) == 'E')
    {
        auto j = i + 1;
        if (at (j) == '+' || at (j) == '-')
            ++j;
        auto end = j;
        while (isDigit (at (end)))
            ++end;
        if (end - j > maximumExponentDigits)
            return 0; // beyond any float, and beyond what the toolkit's reader can count
        if (end > j)
            i = end;
    }
    return i;
}
} // namespace

std::optional<double> TypedValue::read (const juce::String& text, Unit unit)
{
    if (! Utf8Text::isWellFormed (text.toRawUTF8()) || text.length() > maximumLength)
        return std::nullopt;

    // A typographic minus (U+2212), as text set for print writes it, is a minus.
    const auto trimmed = text.trim().replace (juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")), "-");
    const auto length = numberLength (trimmed);
    if (length == 0)
        return std::nullopt;

    const auto digits = trimmed.substring (0, length).replaceCharacter (',', '.');
    auto characters = digits.getCharPointer();
    const auto number = juce::CharacterFunctions::readDoubleValue (characters);
    const auto spelled = trimmed.substring (length).trimStart().toLowerCase();

    for (const auto& spelling : spellingsOf (unit))
    {
        if (spelled == juce::String (juce::CharPointer_UTF8 (spelling.text)))
        {
            const auto value = number * spelling.factor;
            return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
        }
    }
    return std::nullopt;
}

TypedValue::Unit TypedValue::unitOfName (const juce::String& displayName)
{
    const auto trimmed = displayName.trimEnd();
    if (! trimmed.endsWithChar (')'))
        return Unit::none;

    const auto unit = trimmed.fromLastOccurrenceOf ("(", false, false).dropLastCharacters (1);
    if (unit == "ms")
        return Unit::milliseconds;
    if (unit == "Hz")
        return Unit::hertz;
    if (unit == "dB")
        return Unit::decibels;
    if (unit == "%")
        return Unit::percent;
    return Unit::none;
}
