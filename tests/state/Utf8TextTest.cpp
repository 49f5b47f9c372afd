/*
 * Checks Utf8Text::isWellFormed on the same byte cases through both overloads, the one taking a
 * length and the zero-terminated one. It also checks a length that cuts a sequence short and a
 * null pointer.
 */
#include "state/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

TEST (Utf8Text, TakesShortestFormsOnlyAndNeverReadsPastTheLength)
{
    const std::pair<std::string, bool> cases[] = {
        { "", true }, { "plain", true }, { "\xc3\xa9", true }, { "\xe2\x82\xac", true }, { "\xf0\x9d\x84\x9e", true },
        { "\xed\x9f\xbf", true },        // U+D7FF, the last before the surrogates
        { "\xf4\x8f\xbf\xbf", true },    // U+10FFFF, the last code point
        { "\xc0\x80", false }, { "\xc1\xbf", false }, { "\xe0\x80\x80", false }, { "\xe0\x9f\xbf", false },
        { "\xf0\x8f\xbf\xbf", false },   // overlong forms
        { "\xed\xa0\x80", false },       // a surrogate
        { "\xf4\x90\x80\x80", false }, { "\xf5\x80\x80\x80", false }, { "\xff", false }, // past U+10FFFF
        { "\x80", false }, { "a\xe2\x82", false }, { "\xe2\x28\xac", false },           // stray, cut short, broken
    };
    for (const auto& [bytes, wellFormed] : cases)
    {
        EXPECT_EQ (Utf8Text::isWellFormed (bytes.data(), bytes.size()), wellFormed) << testing::PrintToString (bytes);
        // No case contains a zero byte, so the terminator-bounded overload sees exactly the same
        // bytes as the length-bounded one.
        EXPECT_EQ (Utf8Text::isWellFormed (bytes.c_str()), wellFormed) << testing::PrintToString (bytes);
    }

    // The length of 2 cuts a three-byte sequence, so the length, not the terminator, must bound
    // the read.
    EXPECT_FALSE (Utf8Text::isWellFormed ("\xe2\x82\xac", 2)) << "a sequence the length cuts is not whole";
    EXPECT_FALSE (Utf8Text::isWellFormed (nullptr));
}
