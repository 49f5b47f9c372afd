#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    A short generated demo for trying the processor without bundled audio: a drum-like
    pattern under a swelling chord, with a quiet passage and a loud one, so that a curve's
    effect on dynamics is easy to hear and measure.
*/
namespace DemoSignal
{
inline constexpr double sampleRate = 48000.0;
inline constexpr double seconds = 8.0;

/** The demo's samples for a channel count (every channel gets its own mix). */
juce::AudioBuffer<float> generate (int numChannels);

/** Writes the demo as 24-bit audio in the format of the file's extension. */
juce::Result write (const juce::File& file, int numChannels);
} // namespace DemoSignal
