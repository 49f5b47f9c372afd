#pragma once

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
    /**
        A high-pass biquad's coefficients, of which a Butterworth high-pass needs three: b1 is
        -2 b0 and b2 is b0. Its steps give the bits of the framework's biquad in double.
    */
    struct Coefficients
    {
        Vec2d b0, a1, a2;
    };

    /** Two lanes' transposed direct form II state. */
    struct Section
    {
        Vec2d s1 {};
        Vec2d s2 {};

        Vec2d process (Vec2d x, const Coefficients& c) noexcept
        {
            const auto scaled = c.b0 * x; // b0 x = b2 x; b1 x = -2 b0 x, exactly
            const auto out = scaled + s1;
            s1 = s2 - ((scaled + scaled) + c.a1 * out);
            s2 = scaled - c.a2 * out;
            return out;
        }
    };

    Section low;       // lanes 0 and 1
    Section high;      // lanes 2 and 3
    Vec4 inputPeak {}; // the largest input magnitude of each lane since its last clear

    /** One frame: four lanes, or only lanes 0 and 1 (the other two come back as 0) when `wide` is false. */
    Vec4 process (Vec4 x, const Coefficients& c, bool wide) noexcept
    {
        inputPeak = max (inputPeak, abs (x));
        const auto outLow = low.process (Vec2d::lowHalf (x), c);
        return wide ? narrowed (outLow, high.process (Vec2d::highHalf (x), c)) : narrowed (outLow);
    }

    /** Clears the lanes whose state is out of bounds; returns their mask as bits (bit i: lane i). */
    int guard() noexcept;

    void reset() noexcept
    {
        low = high = {};
        inputPeak = Vec4 {};
    }
};
