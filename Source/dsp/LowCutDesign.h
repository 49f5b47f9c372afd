#pragma once

#include "OversamplingMode.h"

#include <array>
#include <cstdint>

/**
    The detector's low-cut filter design for every oversampling mode: a second-order
    Butterworth high-pass per mode, designed at the host rate times the mode's factor, in
    double: the filter runs in double too (LowCutFilter). A plain value, so that it can be
    handed to the audio thread as a whole.
*/
struct LowCutDesign
{
    /** Normalised biquad coefficients in the framework's raw order: b0, b1, b2, a1, a2. */
    using Biquad = std::array<double, 5>;

    /** At or below this frequency the low cut is off. */
    static constexpr float offBelowHz = 9.01f;

    std::array<Biquad, OversamplingMode::count> coefficients {};
    float frequencyHz = 9.0f;

    /** Counts the requests to clear the oversampled modes' filter states. */
    std::uint32_t bankClears = 0;

    bool isActive() const noexcept { return frequencyHz > offBelowHz; }

    /** Designs all modes for a frequency; an inactive frequency designs at 1 Hz. */
    void design (double sampleRate, float lowCutHz);

    static Biquad highPass (double sampleRate, float frequencyHz);
};
