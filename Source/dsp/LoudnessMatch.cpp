#include "LoudnessMatch.h"

#include "LevelMath.h"

#include <cmath>

namespace
{
// Below this, the input is taken for silence and the offset holds; also while the last 400 ms
// fall this far below the last 3 s, as when the music stops or fades: the 3 s windows then hold
// only its last moments, which compare by chance.
constexpr double gateLufs = -70.0;
constexpr double fadeLu = 20.0;
} // namespace

void LoudnessMatch::prepare (double sampleRate, const juce::AudioChannelSet& layout)
{
    rate = sampleRate;
    input.prepare (sampleRate, layout, LoudnessMeter::Span::shortTerm);
    output.prepare (sampleRate, layout, LoudnessMeter::Span::shortTerm);
    reset();
}

void LoudnessMatch::reset() noexcept
{
    input.reset();
    output.reset();
    matching = false;
    currentDb = heldTargetDb = 0.0f;
}

void LoudnessMatch::measureInput (const juce::AudioBuffer<float>& buffer, int numSamples, bool shouldMatch) noexcept
{
    // Both meters start afresh together, so that their windows fill alike.
    if (shouldMatch && ! matching)
    {
        input.reset();
        output.reset();
        heldTargetDb = currentDb;
    }
    matching = shouldMatch;

    if (active())
        input.process (buffer, 0, numSamples);
}

float LoudnessMatch::targetDb() const noexcept
{
    if (! matching)
        return 0.0f;

    const auto in = input.shortTermLufs();
    const auto out = output.shortTermLufs();
    const auto now = input.momentaryLufs();
    if (! (now > std::max (gateLufs, in - fadeLu)) || ! std::isfinite (out))
        return heldTargetDb;

    return juce::jlimit (-maximumOffsetDb, maximumOffsetDb, static_cast<float> (in - out));
}

void LoudnessMatch::matchOutput (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (! active() || numSamples <= 0)
        return;

    output.process (buffer, 0, numSamples);
    heldTargetDb = targetDb();

    const auto step = glideDbPerSecond * static_cast<float> (numSamples / rate);
    const auto startDb = currentDb;
    currentDb = juce::jlimit (currentDb - step, currentDb + step, heldTargetDb);

    const auto startGain = LevelMath::gainFromDb (startDb);
    const auto endGain = LevelMath::gainFromDb (currentDb);
    for (int channel = 0; channel < std::min (numChannels, buffer.getNumChannels()); ++channel)
        buffer.applyGainRamp (channel, 0, numSamples, startGain, endGain);
}
