#pragma once

// The test signals of the benchmarks, generated in code and shared by bench/ProcessorBenchmark.cpp
// and the LV2 host of bench/peers (so both measure the same audio). Every sample is a pure function
// of the signal, the channel and the sample index at 48 kHz: no state, no files.
//
// - noise: white noise at 0.4 with a 2 Hz swell. The level moves every sample, as in music.
// - music: drum-like bursts (kick, snare, hats), a bass line and a noise bed at 120 bpm.
// - tones: a decaying tone per channel. Level-driven shortcuts fire on it; it is not music.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace BenchSignals
{
enum class Signal
{
    Noise,
    Music,
    Tones
};

inline constexpr Signal all[] { Signal::Noise, Signal::Music, Signal::Tones };

inline const char* nameOf (Signal signal)
{
    switch (signal)
    {
        case Signal::Music: return "music";
        case Signal::Tones: return "tones";
        case Signal::Noise: break;
    }
    return "noise";
}

/** The signal of a name, false when there is none. */
inline bool fromName (const char* name, Signal& signal)
{
    for (auto candidate : all)
        if (std::strcmp (name, nameOf (candidate)) == 0)
            return signal = candidate, true;
    return false;
}

namespace detail
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586;

/** Uniform in [-1, 1), a hash of the channel and index (so any sample can be asked for alone). */
inline float whiteNoise (int channel, long index)
{
    const auto stream = static_cast<std::uint64_t> (static_cast<unsigned> (channel) + 1u);
    auto z = static_cast<std::uint64_t> (index) * 0x9e3779b97f4a7c15ull + stream * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<float> (static_cast<double> (z >> 40) / static_cast<double> (1ull << 23) - 1.0);
}

inline float noise (int channel, long index)
{
    const auto t = static_cast<double> (index) / rate;
    const auto swell = 0.55 + 0.45 * std::sin (twoPi * 2.0 * t + 0.7 * channel);
    return static_cast<float> (0.4 * swell) * whiteNoise (channel, index);
}

inline float music (int channel, long index)
{
    constexpr double beat = 0.5; // 120 bpm
    const auto t = static_cast<double> (index) / rate;
    const auto beats = t / beat;
    const auto inBeat = (beats - std::floor (beats)) * beat;
    const auto beatIndex = static_cast<long> (beats);
    const auto eighth = std::fmod (t, beat / 2.0);

    // Kick on every beat: a sine that falls from 150 to 50 Hz, decaying over 150 ms.
    const auto kickPhase = twoPi * (50.0 * inBeat + 100.0 * 0.03 * (1.0 - std::exp (-inBeat / 0.03)));
    const auto kick = 0.7 * std::sin (kickPhase) * std::exp (-inBeat / 0.15);

    // Snare on beats 2 and 4: a noise burst; hats on the eighths, quieter and shorter.
    const auto snare = beatIndex % 2 == 1 ? 0.35 * std::exp (-inBeat / 0.06) * whiteNoise (channel + 40, index) : 0.0;
    const auto hats = 0.12 * std::exp (-eighth / 0.015) * whiteNoise (channel + 80, index);

    // Bass: a note per beat from a four-note line, two partials, plucked.
    static constexpr double line[] { 55.0, 55.0, 82.41, 73.42 };
    const auto f = line[beatIndex % 4];
    const auto bass = 0.3 * std::exp (-inBeat / 0.4) * (std::sin (twoPi * f * inBeat) + 0.3 * std::sin (twoPi * 2.0 * f * inBeat));

    const auto bed = 0.03 * whiteNoise (channel, index);
    const auto spread = 1.0 - 0.08 * (channel % 4); // the channels differ a little
    return static_cast<float> (spread * (kick + bass) + snare + hats + bed);
}

inline float tones (int channel, long index)
{
    return 0.8f * std::sin (0.02f * static_cast<float> (index * (channel + 1)))
           * std::exp (-0.0005f * static_cast<float> (index % 12000));
}
} // namespace detail

/** Sample `index` (at 48 kHz) of `channel`. */
inline float sample (Signal signal, int channel, long index)
{
    switch (signal)
    {
        case Signal::Music: return detail::music (channel, index);
        case Signal::Tones: return detail::tones (channel, index);
        case Signal::Noise: break;
    }
    return detail::noise (channel, index);
}
} // namespace BenchSignals
