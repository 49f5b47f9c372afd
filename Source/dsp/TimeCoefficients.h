#pragma once

#include "OversamplingMode.h"

#include <array>

/** Time constants of the followers and the RMS detector, in milliseconds. */
struct TimeConstants
{
    float attackMs = 25.0f;
    float releaseMs = 250.0f;
    float release2Ms = 50.0f;
    float rmsTimeMs = 0.0f;
};

/**
    One-pole smoothing coefficients for every oversampling mode, each designed at the host
    rate times the mode's factor. A coefficient of 0 makes a follower jump to its input.
*/
struct TimeCoefficients
{
    using Table = std::array<float, OversamplingMode::count>;

    Table attack {};
    Table release {};
    Table release2 {};
    Table rms {};

    static TimeCoefficients compute (double sampleRate, const TimeConstants& times) noexcept;

    /** exp (-1 / (fs * ms / 1000)), or 0 for times below the instant threshold. */
    static float followerCoefficient (float workingRate, float ms) noexcept;
    static float rmsCoefficient (float workingRate, float ms) noexcept;
};
