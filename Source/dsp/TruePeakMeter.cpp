#include "TruePeakMeter.h"

#include <cmath>

namespace
{
/** The zeroth-order modified Bessel function, by its series, for the Kaiser window. */
double besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

/**
    A low-pass at the input's Nyquist frequency for a factor-times-faster rate, split into its
    polyphase rows. Each row is scaled to a gain of exactly 1, so steady levels read exactly.
*/
std::vector<double> designPhases (int factor, int tapsPerPhase)
{
    constexpr double beta = 7.0; // about -70 dB of images; the pass band reaches 0.44 of the input rate
    // The centre on a tap, so that the first row passes the samples themselves.
    const auto length = factor * tapsPerPhase;
    const auto centre = length / 2;
    std::vector<double> rows (static_cast<size_t> (length));

    for (int phase = 0; phase < factor; ++phase)
    {
        double sum = 0.0;
        for (int k = 0; k < tapsPerPhase; ++k)
        {
            const auto n = phase + k * factor;
            const auto t = static_cast<double> (n - centre) / factor;
            const auto r = static_cast<double> (n - centre) / centre;
            const auto sinc = n == centre ? 1.0 : std::sin (juce::MathConstants<double>::pi * t) / (juce::MathConstants<double>::pi * t);
            const auto tap = sinc * besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
            rows[static_cast<size_t> (phase * tapsPerPhase + k)] = tap;
            sum += tap;
        }
        for (int k = 0; k < tapsPerPhase; ++k)
            rows[static_cast<size_t> (phase * tapsPerPhase + k)] /= sum;
    }
    return rows;
}
} // namespace

void TruePeakMeter::prepare (double sampleRate, int numChannels)
{
    factor = sampleRate < 96000.0 ? 4 : (sampleRate < 192000.0 ? 2 : 1);
    phases = designPhases (factor, tapsPerPhase);
    histories.assign (static_cast<size_t> (std::max (numChannels, 0)), std::vector<double> (2 * tapsPerPhase, 0.0));
    reset();
}

void TruePeakMeter::reset() noexcept
{
    for (auto& history : histories)
        std::fill (history.begin(), history.end(), 0.0);
    position = 0;
    highest = 0.0;
}

void TruePeakMeter::process (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const auto numChannels = std::min (buffer.getNumChannels(), static_cast<int> (histories.size()));
    auto start = position;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* history = histories[static_cast<size_t> (c)].data();
        const auto* samples = buffer.getReadPointer (c, startSample);
        start = position;

        for (int i = 0; i < numSamples; ++i)
        {
            // Newest first: the window is history[start .. start + tapsPerPhase).
            start = (start + tapsPerPhase - 1) % tapsPerPhase;
            history[start] = history[start + tapsPerPhase] = samples[i];
            highest = std::max ({ highest, std::abs (static_cast<double> (samples[i])), interpolatedPeak (history + start) });
        }
    }
    position = start;
}

double TruePeakMeter::interpolatedPeak (const double* history) const noexcept
{
    if (factor == 1)
        return 0.0;

    double peakHere = 0.0;
    for (int phase = 0; phase < factor; ++phase)
    {
        const auto* taps = phases.data() + phase * tapsPerPhase;
        double sum = 0.0;
        for (int k = 0; k < tapsPerPhase; ++k)
            sum += taps[k] * history[k];
        peakHere = std::max (peakHere, std::abs (sum));
    }
    return peakHere;
}
