#include "LowCutFilter.h"

#include <cmath>

namespace
{
// A stable second-order Butterworth high-pass keeps each state below about 3.5 times its
// largest input (the output's bound plus the input's); past this, the filter has run away.
constexpr double stateBound = 8.0;

/** Clears the lanes of a pair whose state is out of bounds; returns their bits (bit 0: the pair's first lane). */
int guardPair (LowCutFilter::Section& pair, const float* peaks) noexcept
{
    alignas (16) double s1[2], s2[2];
    pair.s1.store (s1);
    pair.s2.store (s2);

    int faults = 0;
    for (int k = 0; k < 2; ++k)
    {
        const auto limit = stateBound * peaks[k];
        // Written so that NaN fails it too.
        if (! (std::abs (s1[k]) <= limit && std::abs (s2[k]) <= limit))
        {
            s1[k] = s2[k] = 0.0;
            faults |= 1 << k;
        }
    }

    if (faults != 0)
    {
        pair.s1 = Vec2d::load (s1);
        pair.s2 = Vec2d::load (s2);
    }

    return faults;
}
} // namespace

int LowCutFilter::guard() noexcept
{
    alignas (16) float peaks[4];
    inputPeak.store (peaks);

    const auto faults = guardPair (low, peaks) | (guardPair (high, peaks + 2) << 2);

    if (faults != 0)
        inputPeak = andNot (Vec4::fromBits (faults), inputPeak);

    return faults;
}
