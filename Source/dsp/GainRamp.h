#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

/**
    Moves a value that a block reads once to a new target over a fixed number of samples, so
    that automation never steps. A linear ramp suits a blend (the wet share); a multiplicative
    one moves a gain by the same number of dB every sample. A new target mid-ramp starts from
    where the ramp stands. Settled, the value is the target exactly. No allocation, no locks.
*/
class GainRamp
{
public:
    enum class Shape
    {
        Linear,
        Multiplicative
    };

    explicit GainRamp (Shape rampShape) noexcept : shape (rampShape) {}

    /** Jumps to a value, with no ramp. */
    void reset (float value) noexcept
    {
        current = target = value;
        remaining = 0;
    }

    /** Ramps towards `newTarget` over `length` samples, unless it is the target already. */
    void setTarget (float newTarget, int length) noexcept
    {
        if (newTarget == target)
            return;

        target = newTarget;
        remaining = std::max (length, 1);
        // A gain ramp to or from silence has no constant ratio; it moves linearly instead.
        multiplicative = shape == Shape::Multiplicative && current > 0.0f && target > 0.0f;
        increment = multiplicative ? std::pow (target / current, 1.0f / static_cast<float> (remaining))
                                   : (target - current) / static_cast<float> (remaining);
    }

    bool isSettled() const noexcept { return remaining == 0; }
    float value() const noexcept { return current; }

    /** Writes the next n values and moves on. */
    void fill (float* destination, size_t n) noexcept
    {
        size_t i = 0;

        for (; i < n && remaining > 0; ++i)
        {
            --remaining;
            current = remaining == 0 ? target : (multiplicative ? current * increment : current + increment);
            destination[i] = current;
        }

        std::fill (destination + i, destination + n, current);
    }

private:
    Shape shape;
    float current = 0.0f;
    float target = 0.0f;
    float increment = 0.0f;
    int remaining = 0;
    bool multiplicative = false;
};
