#pragma once

#include "../curve/CurveMode.h"

#include <juce_graphics/juce_graphics.h>

/**
    The pixel mapping of a curve editor: one dB window on both axes, stretched over the
    whole component without margins, input level to the right and output level upwards.
*/
struct CurveViewTransform
{
    float minDb = -84.0f;
    float maxDb = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    float rangeDb() const noexcept { return maxDb - minDb; }

    float dbToX (float db) const noexcept { return (db - minDb) / rangeDb() * width; }
    float dbToY (float db) const noexcept { return (1.0f - (db - minDb) / rangeDb()) * height; }

    juce::Point<float> toPixels (const std::pair<float, float>& point) const noexcept
    {
        return { dbToX (point.first), dbToY (point.second) };
    }

    /** Pointer positions map into the visible window only, so points can only be placed where they are seen. */
    float xToDb (float x) const noexcept { return minDb + rangeDb() * clampedFraction (x, width); }
    float yToDb (float y) const noexcept { return minDb + rangeDb() * (1.0f - clampedFraction (y, height)); }

private:
    static float clampedFraction (float position, float size) noexcept
    {
        return size > 0.0f ? juce::jlimit (0.0f, 1.0f, position / size) : 0.0f;
    }
};
