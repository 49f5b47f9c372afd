/*
 * Designs the low cut once per oversampling mode, each at the host rate times the mode's factor,
 * so that every mode's corner lands on the same frequency in Hz.
 */
#include "LowCutDesign.h"

#include <juce_dsp/juce_dsp.h>

LowCutDesign::Biquad LowCutDesign::highPass (double sampleRate, float frequencyHz)
{
    // A Q of √2/2 makes the second-order section a Butterworth: maximally flat in its passband.
    const auto designed = juce::dsp::IIR::Coefficients<double>::makeHighPass (sampleRate, frequencyHz,
                                                                              juce::MathConstants<double>::sqrt2 * 0.5);
    Biquad result {};
    std::copy_n (designed->getRawCoefficients(), result.size(), result.begin());
    return result;
}

void LowCutDesign::design (double sampleRate, float lowCutHz)
{
    frequencyHz = lowCutHz;
    const auto designHz = isActive() ? lowCutHz : 1.0f;

    for (int mode = 0; mode < OversamplingMode::count; ++mode)
        coefficients[static_cast<size_t> (mode)] = highPass (sampleRate * OversamplingMode::factor (mode), designHz);
}
