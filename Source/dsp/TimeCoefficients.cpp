/*
 * Turns the follower and RMS time constants into one-pole coefficients, one per oversampling mode,
 * each designed at the host rate times that mode's factor.
 */
#include "TimeCoefficients.h"

#include <cmath>

namespace
{
// Times shorter than this are treated as instant.
constexpr float instantTimeMs = 0.05f;

// The time in samples sets the pole: at 48000 Hz and 25 ms that is 1200 samples, giving exp (-1 /
// 1200), about 0.99917.
float smoothing (float workingRate, float ms) noexcept
{
    return std::exp (-1.0f / (workingRate * ms * 0.001f));
}
} // namespace

float TimeCoefficients::followerCoefficient (float workingRate, float ms) noexcept
{
    return ms < instantTimeMs ? 0.0f : smoothing (workingRate, ms);
}

float TimeCoefficients::rmsCoefficient (float workingRate, float ms) noexcept
{
    // Unlike the followers, any positive RMS time smooths; zero or negative gives 0, so no pole
    // reaches 1 or beyond.
    return ms <= 0.0f ? 0.0f : smoothing (workingRate, ms);
}

TimeCoefficients TimeCoefficients::compute (double sampleRate, const TimeConstants& times) noexcept
{
    TimeCoefficients result;

    for (int mode = 0; mode < OversamplingMode::count; ++mode)
    {
        const auto rate = static_cast<float> (sampleRate * OversamplingMode::factor (mode));
        const auto m = static_cast<size_t> (mode);
        result.attack[m] = followerCoefficient (rate, times.attackMs);
        result.release[m] = followerCoefficient (rate, times.releaseMs);
        result.release2[m] = followerCoefficient (rate, times.release2Ms);
        result.rms[m] = rmsCoefficient (rate, times.rmsTimeMs);
    }

    return result;
}
