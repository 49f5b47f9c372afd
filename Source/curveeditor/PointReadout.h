#pragma once

#include "../curve/CurveMode.h"

#include <juce_core/juce_core.h>

/**
    What the editor says about one point of a curve while it is hovered, dragged or selected:
    where it sits, and the ratio of the segment on either side of it, as compressors name
    ratios (dB in per dB out: "4:1" compresses, "1:2" expands, "inf:1" holds a ceiling).
*/
namespace PointReadout
{
/** "-20.0 dB in, -26.0 dB out". */
juce::String levels (const CurvePoints& points, size_t index);

/** "1:1 below, 4:1 above"; an end point names only the side it has. */
juce::String ratios (const CurvePoints& points, size_t index);

/** The ratio of the straight line between two points. */
juce::String ratioBetween (std::pair<float, float> from, std::pair<float, float> to);
} // namespace PointReadout
