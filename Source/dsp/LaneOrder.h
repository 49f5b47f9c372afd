#pragma once

#include "IsaVariant.h"

#include "../curve/MonotoneSpline.h"

#include <array>

MORVANE_ISA_BEGIN

/**
    The four orders in which the lanes of a Vec4 hold the values of two envelopes A and B (the
    left and right lane, or Mid and Side) or of the four half-wave envelopes:

    - followers:  [A follower 1, A follower 2, B follower 1, B follower 2]: the state of an
                  EnvelopePair, stepped one sample at a time.
    - levels:     [A, A, B, B]: the curve levels of one sample (EnvelopePair::levelsDb), as the
                  followers' pass stores them in ChunkLevels.
    - twoSamples: [A at i, B at i, A at i + 1, B at i + 1]: the gain pass packs two samples of
                  `levels` into one register (evens of the two), so no look-up is wasted.
    - halfWaves:  [positive A, positive B, negative A, negative B]: the asymmetric mode's
                  envelopes, one per lane.

    A CurveGains reads lane i on curve i, so its curves must come in the order of the levels it
    is handed; these give them in each order (a null curve is unity gain).
*/
namespace LaneOrder
{
using Curves = std::array<const MonotoneSpline*, 4>;

inline Curves levels (const MonotoneSpline* a, const MonotoneSpline* b) noexcept { return { a, a, b, b }; }
inline Curves twoSamples (const MonotoneSpline* a, const MonotoneSpline* b) noexcept { return { a, b, a, b }; }

/** One curve for all four half-wave envelopes (the Stereo curve). */
inline Curves halfWaves (const MonotoneSpline& curve) noexcept { return { &curve, &curve, &curve, &curve }; }
} // namespace LaneOrder
MORVANE_ISA_END
