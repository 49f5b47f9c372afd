/*
 * Implements the glide. begin() marks every lane to anchor on a change, apply() turns an anchored
 * lane's jump into a scale that falls back to 1 in equal ratio steps over the ramp, and rest()
 * records lanes that skipped a block.
 */
#include "GainGlide.h"

#include <algorithm>
#include <cmath>

namespace
{
// No gain is glided from or to a wet part below this (-120 dB): a ratio to silence has no dB steps.
constexpr float smallestWet = 1.0e-6f;

/** factors[i] ← factors[i] · scale · step^i; returns the scale of the sample after them. */
float scale (float* factors, size_t numSamples, float scale, float step) noexcept
{
    // Four chains of steps, so that the multiplications do not wait on each other.
    float scales[4] { scale, scale * step, scale * step * step, scale * step * step * step };
    const auto step4 = (step * step) * (step * step);
    size_t i = 0;

    for (; i + 4 <= numSamples; i += 4)
        for (size_t k = 0; k < 4; ++k)
        {
            factors[i + k] *= scales[k];
            scales[k] *= step4;
        }

    const auto tail = numSamples - i;
    for (size_t k = 0; k < tail; ++k)
        factors[i + k] *= scales[k];

    // Returns the scale of sample numSamples. For 6 samples, factors 4 and 5 take scale·step^4 and
    // scale·step^5, and scales[2], which is scale·step^6, is returned.
    return scales[tail];
}
} // namespace

void GainGlide::begin (bool changed, int rampLength) noexcept
{
    // The length is at least 1, as the step's exponent divides by it.
    length = std::max (rampLength, 1);

    // The first block after restart() takes its gains at once, so no lane anchors.
    if (! primed)
    {
        primed = true;
        for (auto& lane : lanes)
            lane = LaneState {};
        return;
    }

    if (changed)
        for (auto& lane : lanes)
            lane.anchor = true;
}

bool GainGlide::holdsStage2() const noexcept
{
    for (auto lane : { mid, side })
        if (lanes[lane].remaining > 0 || (lanes[lane].anchor && lanes[lane].ran && lanes[lane].lastWet != 1.0f))
            return true;

    return false;
}

void GainGlide::apply (Lane laneIndex, float* factors, size_t numSamples, const float* outputs, float output) noexcept
{
    if (numSamples == 0)
        return;

    auto& lane = lanes[laneIndex];
    const auto outputAt = [&] (size_t i) { return outputs != nullptr ? outputs[i] : output; };

    if (lane.anchor)
    {
        lane.anchor = false;
        const auto first = factors[0] / outputAt (0);
        const auto from = lane.lastWet / first;

        // from is the scale that makes the first factor continue from lastWet. With lastWet 0.5
        // and first 0.25, from is 2; with length 4, a step of 2^-0.25 brings the scale to 1 after
        // 4 samples.
        if (std::isfinite (from) && first > smallestWet && lane.lastWet > smallestWet && from != 1.0f)
        {
            lane.scale = from;
            lane.remaining = length;
            lane.step = std::pow (from, -1.0f / static_cast<float> (length));
        }
    }

    const auto gliding = std::min (numSamples, static_cast<size_t> (lane.remaining));
    if (gliding > 0)
        lane.scale = scale (factors, gliding, lane.scale, lane.step);

    lane.remaining -= static_cast<int> (gliding);
    // Ending exactly at 1 drops the rounding error of the repeated steps.
    if (lane.remaining == 0)
        lane.scale = 1.0f;

    const auto last = factors[numSamples - 1] / outputAt (numSamples - 1);
    lane.lastWet = std::isfinite (last) ? last : 1.0f;
    lane.ran = true;
}

void GainGlide::rest (Lane laneIndex, float wet) noexcept
{
    auto& lane = lanes[laneIndex];
    lane.lastWet = wet;
    lane.remaining = 0;
    lane.scale = 1.0f;
    lane.ran = false;
}
