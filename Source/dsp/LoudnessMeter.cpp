/*
 * Measures loudness in steps of about 100 ms. Each channel is passed through a shelf and then a
 * high-pass, squared, weighted by its channel type and added into stepPower. finishStep() stores
 * each step's mean power in a ring of the last stepsPerShortTerm steps. Momentary and short-term
 * loudness are means over the newest steps of that ring. Integrated loudness comes from a
 * histogram of momentary powers with an absolute gate and a relative gate. prepare() must run
 * before process(): it designs the coefficients and sizes the channels. reset() clears state but
 * keeps both.
 */
#include "LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
/** The loudness of a weighted mean-square power. */
double lufsOf (double power) noexcept
{
    // Zero power gives minus infinity, which falls below every gate and threshold.
    return power > 0.0 ? -0.691 + 10.0 * std::log10 (power) : -std::numeric_limits<double>::infinity();
}

/** The head's effect: a shelf of about +4 dB above 1.7 kHz, designed at the meter's rate. */
Biquad<double>::Coefficients designShelf (double sampleRate)
{
    constexpr double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    const auto k = std::tan (juce::MathConstants<double>::pi * f0 / sampleRate);
    const auto vh = std::pow (10.0, gainDb / 20.0);
    const auto vb = std::pow (vh, 0.4996667741545416);
    const auto a0 = 1.0 + k / q + k * k;
    return { (vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
}

/** The low end the ear hardly counts: a second-order high-pass near 38 Hz. */
Biquad<double>::Coefficients designHighPass (double sampleRate)
{
    constexpr double f0 = 38.13547087602444, q = 0.5003270373238773;
    const auto k = std::tan (juce::MathConstants<double>::pi * f0 / sampleRate);
    const auto a0 = 1.0 + k / q + k * k;
    return { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0 };
}
} // namespace

double LoudnessMeter::weightOf (juce::AudioChannelSet::ChannelType type) noexcept
{
    using Type = juce::AudioChannelSet::ChannelType;
    const auto isOneOf = [type] (std::initializer_list<Type> types)
    { return std::find (types.begin(), types.end(), type) != types.end(); };

    // A weight of 0 makes process() skip the channel altogether, including its filters.
    if (isOneOf ({ Type::LFE, Type::LFE2 }))
        return 0.0;
    if (isOneOf ({ Type::leftSurround, Type::rightSurround, Type::leftSurroundSide, Type::rightSurroundSide,
                   Type::leftSurroundRear, Type::rightSurroundRear }))
        return 1.41;
    return 1.0;
}

void LoudnessMeter::prepare (double sampleRate, const juce::AudioChannelSet& layout, Span span)
{
    // Only the integrated span gets bins. With none, add() returns at once and gatedLufs() finds
    // no blocks, giving minus infinity.
    const auto bins = span == Span::integrated ? GatingHistogram::numBins : 0;
    gating.power.assign (bins, 0.0);
    gating.count.assign (bins, 0);

    shelfCoefficients = designShelf (sampleRate);
    highPassCoefficients = designHighPass (sampleRate);

    channels.assign (static_cast<size_t> (layout.size()), {});
    for (int c = 0; c < layout.size(); ++c)
        channels[static_cast<size_t> (c)].weight = weightOf (layout.getTypeOfChannel (c));

    // For example, 48000 Hz gives 4800 samples per step. The minimum of 1 keeps a step from being
    // zero samples long.
    samplesPerStep = std::max (1, static_cast<int> (std::lround (sampleRate / 10.0)));
    reset();
}

void LoudnessMeter::reset() noexcept
{
    for (auto& channel : channels)
    {
        channel.shelf.reset();
        channel.highPass.reset();
    }
    samplesInStep = 0;
    stepPower = 0.0;
    recentSteps.fill (0.0);
    newestStep = 0;
    stepsTaken = 0;
    gating.clear();
}

void LoudnessMeter::process (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const auto numChannels = std::min (buffer.getNumChannels(), static_cast<int> (channels.size()));

    for (int done = 0; done < numSamples;)
    {
        // A step boundary inside a block closes the step and carries on. With 4800-sample steps,
        // 4000 samples already in, and a block of 1024: first 800 samples, then 224.
        const auto count = std::min (numSamples - done, samplesPerStep - samplesInStep);
        for (int c = 0; c < numChannels; ++c)
        {
            auto& channel = channels[static_cast<size_t> (c)];
            if (channel.weight == 0.0)
                continue;

            const auto* samples = buffer.getReadPointer (c, startSample + done);
            double sum = 0.0;
            for (int i = 0; i < count; ++i)
            {
                const auto y = channel.highPass.process (channel.shelf.process (samples[i], shelfCoefficients), highPassCoefficients);
                sum += y * y;
            }
            // The weight scales the channel's whole sum of squares.
            stepPower += channel.weight * sum;
        }

        done += count;
        samplesInStep += count;
        if (samplesInStep == samplesPerStep)
            finishStep();
    }
}

void LoudnessMeter::finishStep() noexcept
{
    // The index advances before the store, so newestStep always names the latest step.
    newestStep = (newestStep + 1) % stepsPerShortTerm;
    // A mean per sample of the weighted sum over channels.
    recentSteps[static_cast<size_t> (newestStep)] = stepPower / samplesPerStep;
    stepPower = 0.0;
    samplesInStep = 0;

    // Gating starts only once a full momentary window of steps exists; before that, the window
    // still holds the zeros from reset().
    if (++stepsTaken >= stepsPerMomentary)
        gating.add (meanOfLastSteps (stepsPerMomentary));
}

double LoudnessMeter::meanOfLastSteps (int steps) const noexcept
{
    double sum = 0.0;
    for (int k = 0; k < steps; ++k)
        sum += recentSteps[static_cast<size_t> ((newestStep - k + stepsPerShortTerm) % stepsPerShortTerm)];
    return sum / steps;
}

double LoudnessMeter::momentaryLufs() const noexcept
{
    return lufsOf (meanOfLastSteps (stepsPerMomentary));
}

double LoudnessMeter::shortTermLufs() const noexcept
{
    return lufsOf (meanOfLastSteps (stepsPerShortTerm));
}

double LoudnessMeter::integratedLufs() const noexcept
{
    return gating.gatedLufs();
}

void LoudnessMeter::GatingHistogram::add (double blockPower) noexcept
{
    const auto lufs = lufsOf (blockPower);
    if (! (lufs > lowestLufs) || power.empty()) // the absolute gate; also drops NaN
        return;

    // Loudness above the top bin goes into the last one. Bins keep summed powers, so bin means
    // stay exact.
    const auto bin = std::min (static_cast<size_t> ((lufs - lowestLufs) / binLu), numBins - 1);
    power[bin] += blockPower;
    ++count[bin];
}

double LoudnessMeter::GatingHistogram::gatedLufs() const noexcept
{
    double sum = 0.0;
    int64_t blocks = 0;
    for (size_t bin = 0; bin < power.size(); ++bin)
    {
        sum += power[bin];
        blocks += count[bin];
    }
    if (blocks == 0)
        return lufsOf (0.0);

    // The relative gate: 10 LU below the loudness of the mean power of every block that passed the
    // absolute gate.
    const auto relativeGate = lufsOf (sum / static_cast<double> (blocks)) - 10.0;
    double gatedSum = 0.0;
    int64_t gatedBlocks = 0;
    for (size_t bin = 0; bin < power.size(); ++bin)
    {
        // The gate is judged per bin, by its mean loudness, rather than block by block.
        if (count[bin] > 0 && lufsOf (power[bin] / static_cast<double> (count[bin])) > relativeGate)
        {
            gatedSum += power[bin];
            gatedBlocks += count[bin];
        }
    }
    return gatedBlocks > 0 ? lufsOf (gatedSum / static_cast<double> (gatedBlocks)) : lufsOf (0.0);
}

void LoudnessMeter::GatingHistogram::clear() noexcept
{
    // Keeps the vectors' size, so the span chosen in prepare() stays.
    std::fill (power.begin(), power.end(), 0.0);
    std::fill (count.begin(), count.end(), 0);
}
