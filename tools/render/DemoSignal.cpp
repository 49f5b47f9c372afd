/*
 * Synthesises a fixed demo clip and writes it as a 24-bit audio file. generate builds the clip
 * sample by sample from three parts: a kick every half second, a snare in the second half of each
 * second, and a four-note pad. The sum is scaled by a loudness envelope and soft-clipped by tanh.
 * write picks the format from the file's extension, writes through OutputFile, and commits only
 * after every sample is written.
 */
#include "DemoSignal.h"

#include "OutputFile.h"

namespace
{
constexpr auto twoPi = juce::MathConstants<double>::twoPi;

/** A struck drum: a falling sine with a noisy click, `t` seconds after the hit. */
double drum (double t, double pitch, double decay, juce::Random& noise)
{
    if (t < 0.0)
        return 0.0;

    // At the hit the sine's phase runs at three times `pitch`, falling toward `pitch` as exp(-40t)
    // decays; this gives the drum its downward sweep.
    const auto body = std::sin (twoPi * pitch * t * (1.0 + 2.0 * std::exp (-t * 40.0))) * std::exp (-t * decay);
    // Each call draws one noise value, so the click sequence depends on the order of calls.
    const auto click = (noise.nextDouble() * 2.0 - 1.0) * std::exp (-t * 120.0);
    return body + 0.4 * click;
}

/** Overall loudness: quiet verse, loud chorus, a short pause between. */
double loudness (double t)
{
    // The level is 0.15 up to 3.5 s, then ramps linearly over the next half second (0.575 at 3.75
    // s), then holds 0.9 from 4 s on.
    if (t < 3.5)
        return 0.15;
    if (t < 4.0)
        return 0.15 + 0.85 * (t - 3.5) / 0.5;
    return 0.9;
}
} // namespace

juce::AudioBuffer<float> DemoSignal::generate (int numChannels)
{
    // 48000 × 8 gives 384000 samples per channel.
    const auto numSamples = static_cast<int> (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // A fixed seed gives the same clicks on every run.
    juce::Random noise (2024);
    constexpr double beat = 0.5;
    const double chord[] { 110.0, 164.81, 220.0, 277.18 };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = static_cast<double> (i) / sampleRate;
        const auto inBeat = std::fmod (t, beat);
        const auto kick = drum (inBeat, 55.0, 9.0, noise);
        // The test is fmod(t, 1.0) ≥ 0.5, so the snare sounds at 0.5 s, 1.5 s and so on, and its
        // envelope restarts with each beat as the kick's does.
        const auto snare = std::fmod (t, 2.0 * beat) >= beat ? drum (inBeat, 190.0, 22.0, noise) : 0.0;

        double pad = 0.0;
        for (auto frequency : chord)
            pad += std::sin (twoPi * frequency * t) / 4.0;
        // A 0.25 Hz swell: the pad's gain is 0.5 at 0 s, 1 at 1 s, 0 at 3 s and back to 0.5 at 4
        // s.
        pad *= 0.5 + 0.5 * std::sin (twoPi * 0.25 * t);

        const auto level = loudness (t);
        for (int channel = 0; channel < numChannels; ++channel)
        {
            // Each channel leans to a different part of the mix.
            const auto pan = numChannels == 1 ? 0.5 : static_cast<double> (channel) / (numChannels - 1);
            // At pan 0 the snare has full weight and the pad half; at pan 1 the snare has half and
            // the pad 1.5 times its weight.
            const auto value = level * (0.55 * kick + 0.35 * snare * (1.0 - 0.5 * pan) + 0.3 * pad * (0.5 + pan));
            // tanh keeps every sample inside (-1, 1), so the 24-bit file gets no sample beyond
            // full scale.
            buffer.setSample (channel, i, static_cast<float> (std::tanh (value)));
        }
    }

    return buffer;
}

juce::Result DemoSignal::write (const juce::File& file, int numChannels)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Gives null for an extension that no registered basic format claims.
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr)
        return juce::Result::fail ("unknown demo format '" + file.getFileExtension() + "': use .wav, .aif, .aiff or .flac");

    OutputFile output (file, {});
    auto error = juce::Result::ok();
    auto stream = output.open (error);
    if (stream == nullptr)
        return error;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), 24, {}, 0));
    // Here the unique_ptr still owns the stream, so it is closed on return and the file is never
    // committed.
    if (writer == nullptr)
        return juce::Result::fail ("the " + format->getFormatName() + " format cannot hold " + juce::String (numChannels)
                                   + " channels");
    // The writer now owns the stream; leaving it in the unique_ptr as well would delete it twice.
    stream.release();

    const auto buffer = generate (numChannels);
    const auto written = writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    // Destroying the writer finishes the header and closes the stream before commit.
    writer.reset();

    if (! written)
        return juce::Result::fail ("cannot write '" + file.getFullPathName() + "'");

    return output.commit();
}
