/*
 * Parses a transfer curve written as "x:y,x:y,..." in dB into CurvePoints. It checks the point
 * count first, then each point's two numbers against StateCodec's stored-curve limit, then that x
 * rises strictly from point to point. The first fault found is reported with the point's 1-based
 * index and its text.
 */
#include "CurveText.h"

#include "NumberText.h"
#include "state/StateCodec.h"

#include <cmath>

namespace
{
/** What is wrong with one coordinate, or empty. */
juce::String coordinateFault (const char* axis, float value)
{
    constexpr auto limit = StateCodec::maxStoredCurveDb;
    // The bound is inclusive, so a value exactly at the limit passes.
    if (std::abs (value) <= limit)
        return {};
    return juce::String (axis) + " = " + juce::String (value) + " is outside -" + juce::String (limit) + " .. "
         + juce::String (limit) + " dB";
}
} // namespace

juce::Result CurveText::parsePoints (const juce::String& text, CurvePoints& points)
{
    // On failure `points` keeps the points accepted before the faulty one.
    points.clear();
    const auto tokens = juce::StringArray::fromTokens (text, ",", "");
    // The count is checked before any parsing, so an overlong list fails without naming a point.
    if (static_cast<size_t> (tokens.size()) > StateCodec::maxCurvePoints)
        return juce::Result::fail ("a curve has at most " + juce::String (StateCodec::maxCurvePoints) + " points, this one has "
                                   + juce::String (tokens.size()));

    for (int i = 0; i < tokens.size(); ++i)
    {
        const auto& token = tokens[i];
        const auto where = "point " + juce::String (i + 1) + " '" + token + "'";
        const auto x = finiteNumberIn (token.upToFirstOccurrenceOf (":", false, false));
        // For "-20:-10", x is -20 and y is -10; with "-20:-10:3", y gets "-10:3", which
        // finiteNumberIn rejects.
        const auto y = finiteNumberIn (token.fromFirstOccurrenceOf (":", false, false));

        if (! token.contains (":") || ! x || ! y)
            return juce::Result::fail (where + " is not x:y with two numbers");

        for (const auto& fault : { coordinateFault ("x", *x), coordinateFault ("y", *y) })
            if (fault.isNotEmpty())
                return juce::Result::fail (where + ": " + fault);

        // The test is strict: "-30:-30,-30:-20" fails at point 2 because an equal x is not
        // greater.
        if (! points.empty() && ! (*x > points.back().first))
            return juce::Result::fail (where + ": x must be greater than the previous point's "
                                       + juce::String (points.back().first));

        points.emplace_back (*x, *y);
    }

    // This also rejects a text with a single point.
    if (points.size() < 2)
        return juce::Result::fail ("a curve needs two or more points");

    return juce::Result::ok();
}
