#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdlib>
#include <optional>

/** A finite number written as the whole of a text (spaces around it allowed), or nothing. */
inline std::optional<float> finiteNumberIn (const juce::String& text)
{
    const auto trimmed = text.trim();
    char* end = nullptr;
    const auto value = std::strtof (trimmed.toRawUTF8(), &end);
    if (trimmed.isEmpty() || end == nullptr || *end != '\0' || ! std::isfinite (value))
        return std::nullopt;
    return value;
}
