/*
 * Tests LoudnessMeter and TruePeakMeter in two ways: against programmes whose readings are known,
 * and against libebur128 run on the same samples. sineStretches and hits build the programmes.
 * measure feeds the meter in blocks whose last one may be short, and referenceOf interleaves the
 * buffer for libebur128 and collects its integrated, short-term and largest true-peak readings.
 */
#include "dsp/LoudnessMeter.h"
#include "dsp/TruePeakMeter.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

/** Stretches of a 1 kHz sine in every channel, each at its own level. */
struct Stretch
{
    double seconds;
    double dbfs;
};

// The length is the sum of each stretch's truncated sample count. n runs from the start of the
// buffer, so the sine keeps its phase across level changes and no stretch boundary adds a step.
juce::AudioBuffer<float> sineStretches (double rate, int numChannels, std::initializer_list<Stretch> stretches)
{
    int64_t total = 0;
    for (const auto& s : stretches)
        total += static_cast<int64_t> (s.seconds * rate);

    juce::AudioBuffer<float> buffer (numChannels, static_cast<int> (total));
    int64_t n = 0;
    for (const auto& s : stretches)
    {
        const auto amplitude = std::pow (10.0, s.dbfs / 20.0);
        for (const auto end = n + static_cast<int64_t> (s.seconds * rate); n < end; ++n)
            for (int c = 0; c < numChannels; ++c)
                buffer.setSample (c, static_cast<int> (n), static_cast<float> (amplitude * std::sin (2.0 * pi * 1000.0 * static_cast<double> (n) / rate)));
    }
    return buffer;
}

/**
    Music-like programme: noise hits of varying loudness over a quiet bed, different in every
    channel, rolled off above 6 kHz as music's spectrum is.
*/
juce::AudioBuffer<float> hits (double rate, int numChannels, double seconds)
{
    // The fixed seed makes the programme the same on every run. A new hit starts every 0.37 s at 0
    // to −39 dB with a 0.15 s decay, over a noise bed at 0.003. Two one-pole smoothers at 6 kHz
    // give the roll-off.
    std::mt19937 random (7);
    std::normal_distribution<float> noise (0.0f, 1.0f);
    const auto length = static_cast<int> (seconds * rate);
    juce::AudioBuffer<float> buffer (numChannels, length);

    for (int c = 0; c < numChannels; ++c)
    {
        float envelope = 0.0f, level = 0.0f, smooth1 = 0.0f, smooth2 = 0.0f;
        const auto decay = static_cast<float> (std::exp (-1.0 / (0.15 * rate)));
        const auto pole = static_cast<float> (std::exp (-2.0 * pi * 6000.0 / rate));
        for (int n = 0; n < length; ++n)
        {
            if (n % static_cast<int> (0.37 * rate) == 0)
                level = std::pow (10.0f, -static_cast<float> (random() % 40) / 20.0f), envelope = 1.0f;
            envelope *= decay;
            smooth1 += (1.0f - pole) * ((0.003f + 0.6f * level * envelope) * noise (random) - smooth1);
            smooth2 += (1.0f - pole) * (smooth1 - smooth2);
            buffer.setSample (c, n, smooth2);
        }
    }
    return buffer;
}

// The last call covers whatever is left, so block sizes that do not divide the length still reach
// every sample.
void measure (LoudnessMeter& meter, const juce::AudioBuffer<float>& buffer, int blockSize)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        meter.process (buffer, start, std::min (blockSize, buffer.getNumSamples() - start));
}

/** The reference meter's readings of the same programme. */
struct Reference
{
    double integrated = 0.0, shortTerm = 0.0, truePeak = 0.0;
};

// libebur128 weights channels only by the type set on them. So a weight of 0 maps to unused, a
// weight above 1 maps to the surround type that carries the larger weight, and any other weight
// maps to a front type.
Reference referenceOf (const juce::AudioBuffer<float>& buffer, double rate, const juce::AudioChannelSet& layout)
{
    const auto numChannels = static_cast<unsigned> (buffer.getNumChannels());
    // The deleter is a lambda because ebur128_destroy takes the address of the state pointer.
    std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> state (
        ebur128_init (numChannels, static_cast<unsigned long> (rate), EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK),
        [] (ebur128_state* s) { ebur128_destroy (&s); });

    for (unsigned c = 0; c < numChannels; ++c)
    {
        const auto weight = LoudnessMeter::weightOf (layout.getTypeOfChannel (static_cast<int> (c)));
        ebur128_set_channel (state.get(), c, weight == 0.0 ? EBUR128_UNUSED : (weight > 1.0 ? EBUR128_LEFT_SURROUND : EBUR128_LEFT));
    }

    // Frame-major interleaving, as ebur128_add_frames_float expects.
    std::vector<float> interleaved (static_cast<size_t> (buffer.getNumSamples()) * numChannels);
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        for (unsigned c = 0; c < numChannels; ++c)
            interleaved[static_cast<size_t> (n) * numChannels + c] = buffer.getSample (static_cast<int> (c), n);
    ebur128_add_frames_float (state.get(), interleaved.data(), static_cast<size_t> (buffer.getNumSamples()));

    Reference reference;
    // The short-term reading is taken at the end of the programme, where the meter's own
    // shortTermLufs is also read.
    ebur128_loudness_global (state.get(), &reference.integrated);
    ebur128_loudness_shortterm (state.get(), &reference.shortTerm);
    for (unsigned c = 0; c < numChannels; ++c)
    {
        double peak = 0.0;
        ebur128_true_peak (state.get(), c, &peak);
        reference.truePeak = std::max (reference.truePeak, peak);
    }
    return reference;
}
} // namespace

// The broadcast test programmes of known loudness: steady tones, and tones between quieter
// stretches that the relative and absolute gates must leave out.
TEST (LoudnessMeter, ReadsTheKnownLoudnessOfTestTonesAtEveryRate)
{
    // The gated cases rely on the relative gate dropping the −36 dBFS stretches, which are 13 LU
    // under the −23 tone, and on the absolute gate dropping the −72 dBFS ones.
    struct Case
    {
        const char* name;
        std::initializer_list<Stretch> stretches;
        double lufs;
    };
    const Case cases[] = {
        { "-23 dBFS tone", { { 20.0, -23.0 } }, -23.0 },
        { "-33 dBFS tone", { { 20.0, -33.0 } }, -33.0 },
        { "relative gate", { { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }, -23.0 },
        { "absolute gate", { { 10.0, -72.0 }, { 10.0, -36.0 }, { 20.0, -23.0 }, { 10.0, -36.0 }, { 10.0, -72.0 } }, -23.0 },
    };

    for (const auto rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const auto& c : cases)
        {
            LoudnessMeter meter;
            meter.prepare (rate, juce::AudioChannelSet::stereo());
            measure (meter, sineStretches (rate, 2, c.stretches), 512);
            EXPECT_NEAR (meter.integratedLufs(), c.lufs, 0.1) << c.name << " at " << rate << " Hz";
        }
    }
}

// Integrated and short-term loudness of music-like programme in stereo and 5.1 at several
// rates and block sizes, against the reference meter.
TEST (LoudnessMeter, AgreesWithTheReferenceMeterOnProgramme)
{
    // Block sizes of 37 and 1000 do not divide the meter's internal windows at any of these rates.
    struct Case
    {
        double rate;
        juce::AudioChannelSet layout;
        int blockSize;
    };
    const Case cases[] = {
        { 44100.0, juce::AudioChannelSet::stereo(), 512 },
        { 48000.0, juce::AudioChannelSet::create5point1(), 37 },
        { 96000.0, juce::AudioChannelSet::stereo(), 4096 },
        { 192000.0, juce::AudioChannelSet::mono(), 1000 },
    };

    for (const auto& c : cases)
    {
        const auto programme = hits (c.rate, c.layout.size(), 12.0);
        LoudnessMeter meter;
        meter.prepare (c.rate, c.layout);
        measure (meter, programme, c.blockSize);

        const auto reference = referenceOf (programme, c.rate, c.layout);
        const auto where = juce::String (c.rate) + " Hz, " + c.layout.getDescription();
        EXPECT_NEAR (meter.integratedLufs(), reference.integrated, 0.01) << where;
        EXPECT_NEAR (meter.shortTermLufs(), reference.shortTerm, 0.01) << where;
    }
}

// A −100 dBFS tone is below the absolute gate, so no block counts and integrated loudness is
// infinite. After a −20 dBFS tone, reset must clear both the integrated and the short-term
// readings.
TEST (LoudnessMeter, SilenceAndResetReadNoLoudness)
{
    LoudnessMeter meter;
    meter.prepare (48000.0, juce::AudioChannelSet::stereo());
    measure (meter, sineStretches (48000.0, 2, { { 2.0, -100.0 } }), 256);
    EXPECT_TRUE (std::isinf (meter.integratedLufs()));

    measure (meter, sineStretches (48000.0, 2, { { 2.0, -20.0 } }), 256);
    EXPECT_GT (meter.momentaryLufs(), -21.0);
    meter.reset();
    EXPECT_TRUE (std::isinf (meter.integratedLufs()));
    EXPECT_TRUE (std::isinf (meter.shortTermLufs()));
}

// A tone at a quarter of the rate, sampled 45 degrees off its crests, peaks 3 dB above its
// samples. It fades in, so that no step at its start rings above its crests.
TEST (TruePeakMeter, FindsThePeaksBetweenSamples)
{
    // sin(π n / 2 + π / 4) puts every sample at ±0.707 of the amplitude. So at 0.5 the samples
    // reach about −9.03 dBFS while the true peak is −6.02 dBFS. The second check confirms that the
    // samples alone stay below −8.9. The raised-cosine fade covers the first half of the 0.1 s
    // tone.
    for (const auto rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0 })
    {
        juce::AudioBuffer<float> tone (1, static_cast<int> (rate / 10));
        const auto fade = tone.getNumSamples() / 2;
        for (int n = 0; n < tone.getNumSamples(); ++n)
        {
            const auto gain = n < fade ? 0.5 - 0.5 * std::cos (pi * n / fade) : 1.0;
            tone.setSample (0, n, static_cast<float> (0.5 * gain * std::sin (pi * 0.5 * n + pi * 0.25)));
        }

        TruePeakMeter meter;
        meter.prepare (rate, 1);
        meter.process (tone, 0, tone.getNumSamples());
        EXPECT_NEAR (juce::Decibels::gainToDecibels (meter.peak()), juce::Decibels::gainToDecibels (0.5), 0.05) << rate << " Hz";
        EXPECT_LT (juce::Decibels::gainToDecibels (tone.getMagnitude (0, tone.getNumSamples())), -8.9);
    }
}

// Blocks of 300 cross the meter's block boundaries unevenly. The meter's peak must be at least the
// largest sample and within 0.2 dB of the reference's largest per-channel true peak.
TEST (TruePeakMeter, AgreesWithTheReferenceMeterOnProgramme)
{
    for (const auto rate : { 44100.0, 96000.0 })
    {
        const auto programme = hits (rate, 2, 4.0);
        TruePeakMeter meter;
        meter.prepare (rate, 2);
        for (int start = 0; start < programme.getNumSamples(); start += 300)
            meter.process (programme, start, std::min (300, programme.getNumSamples() - start));

        const auto reference = referenceOf (programme, rate, juce::AudioChannelSet::stereo());
        EXPECT_NEAR (juce::Decibels::gainToDecibels (meter.peak()), juce::Decibels::gainToDecibels (reference.truePeak), 0.2) << rate << " Hz";
        EXPECT_GE (meter.peak(), programme.getMagnitude (0, programme.getNumSamples()));
    }
}
