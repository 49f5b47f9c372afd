#pragma once

#include "Biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/**
    Loudness as broadcast meters measure it: every channel K-weighted (a high shelf for the
    head's effect, then a high-pass), squared, weighted by its place in the layout and summed.
    The sum is gathered in 100 ms steps, from which the momentary (400 ms) and short-term (3 s)
    loudness are read, and the integrated loudness of everything heard so far, gated: blocks
    below -70 LUFS, then blocks more than 10 LU below the mean of the rest, do not count.

    The filters run in double: their corners sit far below the rate, where float coefficients
    would move them. The integrated loudness, when asked for, keeps a histogram of 0.1 LU bins,
    each with its blocks' summed power, so that memory stays fixed however long the programme
    runs; only blocks in the bin that holds the relative gate can be counted on the wrong side
    of it. A meter that only follows the short-term loudness goes without it.
*/
class LoudnessMeter
{
public:
    /** Relative power of a channel of this type in the sum: 0 for LFE, 1.41 for surrounds. */
    static double weightOf (juce::AudioChannelSet::ChannelType type) noexcept;

    enum class Span
    {
        shortTerm,  // momentary and short-term loudness only
        integrated  // the whole programme's gated loudness too
    };

    /** Designs the filters for a rate and sizes the meter for the layout's channels. Allocates. */
    void prepare (double sampleRate, const juce::AudioChannelSet& layout, Span span = Span::integrated);

    /** Measures a block of the prepared channels. */
    void process (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    /** Forgets everything measured; the filters start from rest. */
    void reset() noexcept;

    /** Loudness of the last 400 ms and of the last 3 s, in LUFS; -inf for silence. */
    double momentaryLufs() const noexcept;
    double shortTermLufs() const noexcept;

    /** Gated loudness of everything measured since prepare or reset, in LUFS; -inf if no block
        passed the gates, or the meter follows only the short term. */
    double integratedLufs() const noexcept;

private:
    static constexpr int stepsPerMomentary = 4;
    static constexpr int stepsPerShortTerm = 30;

    struct Channel
    {
        double weight = 1.0;
        Biquad<double> shelf, highPass;
    };

    struct GatingHistogram
    {
        static constexpr double lowestLufs = -70.0, binLu = 0.1;
        static constexpr size_t numBins = 1000;

        std::vector<double> power;
        std::vector<int64_t> count;

        void add (double blockPower) noexcept;
        double gatedLufs() const noexcept;
        void clear() noexcept;
    };

    void finishStep() noexcept;
    double meanOfLastSteps (int steps) const noexcept;

    Biquad<double>::Coefficients shelfCoefficients {}, highPassCoefficients {};
    std::vector<Channel> channels;
    int samplesPerStep = 1;
    int samplesInStep = 0;
    double stepPower = 0.0;
    std::array<double, stepsPerShortTerm> recentSteps {};
    int newestStep = 0;
    int64_t stepsTaken = 0;
    GatingHistogram gating;
};
