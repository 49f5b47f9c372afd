#pragma once

#include "Biquad.h"
#include "Vec2d.h"

/**
    The detector's low cut for four channels at once, one in each lane of a Vec4: the design's
    biquad stepped in double, as two pairs of lanes. At high working rates the corner lies so
    close to z = 1 that float coefficients cannot place the poles (a float 10 Hz high-pass at
    96 kHz × 8 is unstable); double holds them at every rate up to 384 kHz × 8.

    A lane whose state turns non-finite, or grows past what the loudest input since its last
    clear can drive a stable filter to, is cleared by guard(): a numerical fault never reaches
    the envelopes or the listen output as a blast.
*/
struct LowCutFilter
{
    using Coefficients = Biquad<Vec2d>::Coefficients;

    Biquad<Vec2d> low;  // lanes 0 and 1
    Biquad<Vec2d> high; // lanes 2 and 3
    Vec4 inputPeak {};  // the largest input magnitude of each lane since its last clear

    /** One frame: four lanes, or only lanes 0 and 1 (the other two come back as 0) when `wide` is false. */
    Vec4 process (Vec4 x, const Coefficients& c, bool wide) noexcept
    {
        inputPeak = max (inputPeak, abs (x));
        const auto outLow = low.process (Vec2d::lowHalf (x), c);
        const auto outHigh = wide ? high.process (Vec2d::highHalf (x), c) : Vec2d::broadcast (0.0);
        return narrowed (outLow, outHigh);
    }

    /** Clears the lanes whose state is out of bounds; returns their mask as bits (bit i: lane i). */
    int guard() noexcept;

    void reset() noexcept
    {
        low.reset();
        high.reset();
        inputPeak = Vec4 {};
    }
};
