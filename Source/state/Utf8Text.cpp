/*
 * Checks bytes against the UTF-8 rules: a byte below 0x80 passes alone, any other must lead a
 * sequence whose length and first-continuation range come from sequenceOf, and the walk stops at
 * the first failure.
 */
#include "Utf8Text.h"

#include <cstring>

namespace Utf8Text
{
namespace
{
struct Sequence
{
    int continuations = -1;            // -1: not a lead byte
    unsigned char low = 0x80, high = 0xBF; // the range of the first continuation byte
};

// The narrowed first-continuation ranges turn away overlong forms, surrogates and code points past
// U+10FFFF: after lead 0xE0 the next byte must be at least 0xA0, so 0xE0 0x80 0x80 fails.
Sequence sequenceOf (unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return { 1 };
    if (lead >= 0xE0 && lead <= 0xEF)
        return { 2, static_cast<unsigned char> (lead == 0xE0 ? 0xA0 : 0x80), static_cast<unsigned char> (lead == 0xED ? 0x9F : 0xBF) };
    if (lead >= 0xF0 && lead <= 0xF4)
        return { 3, static_cast<unsigned char> (lead == 0xF0 ? 0x90 : 0x80), static_cast<unsigned char> (lead == 0xF4 ? 0x8F : 0xBF) };
    return {};
}
} // namespace

bool isWellFormed (const char* bytes, size_t length)
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto* end = p + length;

    while (p < end)
    {
        const auto lead = *p++;
        if (lead < 0x80)
            continue;

        const auto sequence = sequenceOf (lead);
        // A sequence cut short by the end of the bytes fails here, before any continuation is
        // read.
        if (sequence.continuations < 0 || end - p < sequence.continuations)
            return false;
        if (*p < sequence.low || *p > sequence.high)
            return false;

        for (int i = 1; i < sequence.continuations; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += sequence.continuations;
    }
    return true;
}

bool isWellFormed (const char* text)
{
    return text != nullptr && isWellFormed (text, std::strlen (text));
}
} // namespace Utf8Text
