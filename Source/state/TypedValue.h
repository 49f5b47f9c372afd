#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    Numbers as a person types them, with or without a unit: "1.5 s", "250 ms", "1k", "-6dB",
    "−6 dBFS" (a typographic minus), "1,5" (a decimal comma), "50 %". Case and spaces around the
    number and unit do not matter. The editor's value fields and the hosts' typed text (through the
    parameter table) read values here, so both mean the same.
*/
namespace TypedValue
{
/** The unit a value is given in; the parameter table's display names end with it, as in "Release (ms)". */
enum class Unit
{
    none,
    milliseconds,
    hertz,
    decibels,
    percent
};

/**
    The value of `text` in `unit`, or nothing when the text is not one finite number followed by
    nothing or a unit that fits: times in s, ms or us (or µs), frequencies in Hz, kHz or k,
    levels in dB or dBFS, shares in %. A decimal comma before exactly three digits ("1,000") is
    refused: it could as well be a thousands separator.
*/
std::optional<double> read (const juce::String& text, Unit unit);

/** The unit in the parentheses that end a display name ("Low Cut (Hz)"); none without one. */
Unit unitOfName (const juce::String& displayName);

/** Typed text longer than this is no value (nobody types it; a paste or a host might). */
inline constexpr int maximumLength = 64;
} // namespace TypedValue
