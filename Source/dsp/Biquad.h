#pragma once

#include <array>

/**
    The state of one second-order section, stepped with exactly the arithmetic of the
    framework's IIR filter (transposed direct form II) but inlined, without its per-call
    order checks. Coefficients in the framework's raw order: b0, b1, b2, a1, a2. With Vec4
    samples it steps four independent filters at once, each lane rounded as the scalar one.
*/
template <typename Sample>
struct Biquad
{
    using Coefficients = std::array<Sample, 5>;

    Sample s1 {};
    Sample s2 {};

    Sample process (Sample x, const Coefficients& c) noexcept
    {
        const auto out = c[0] * x + s1;
        s1 = c[1] * x - c[3] * out + s2;
        s2 = c[2] * x - c[4] * out;
        return out;
    }

    void reset() noexcept { s1 = s2 = Sample {}; }
};
