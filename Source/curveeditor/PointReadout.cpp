/*
 * Formats a point's levels, and the ratios of the segments on either side of it, as
 * compressor-style strings. Each ratio comes from the straight line between neighbouring points,
 * not from the drawn spline.
 */
#include "PointReadout.h"

#include <cmath>

namespace
{
/** "4", "2.5", "1.33": as many decimals as a ratio needs, at most two. */
juce::String ratioNumber (float value)
{
    // Rounds to two decimals, then trims trailing zeros and any bare dot: 4 gives "4.00" → "4",
    // 2.5 gives "2.50" → "2.5", and 1.333 gives "1.33".
    const auto rounded = std::round (value * 100.0f) / 100.0f;
    auto text = juce::String (rounded, 2);
    while (text.containsChar ('.') && (text.endsWithChar ('0') || text.endsWithChar ('.')))
        text = text.dropLastCharacters (1);
    return text;
}
} // namespace

juce::String PointReadout::levels (const CurvePoints& points, size_t index)
{
    const auto& [in, out] = points[index];
    return juce::String (in, 1) + " dB in, " + juce::String (out, 1) + " dB out";
}

juce::String PointReadout::ratioBetween (std::pair<float, float> from, std::pair<float, float> to)
{
    const auto in = to.first - from.first;
    const auto out = to.second - from.second;

    // A ratio beyond 100:1 is a ceiling by ear, and as written.
    if (out <= in / 100.0f)
        return "inf:1";
    if (out <= in)
        return ratioNumber (in / out) + ":1";
    return "1:" + ratioNumber (out / in);
}

juce::String PointReadout::ratios (const CurvePoints& points, size_t index)
{
    juce::StringArray sides;
    if (index > 0)
        sides.add (ratioBetween (points[index - 1], points[index]) + " below");
    if (index + 1 < points.size())
        sides.add (ratioBetween (points[index], points[index + 1]) + " above");
    return sides.joinIntoString (", ");
}
