#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

/**
    The level of each main channel as it enters the plug-in and as it leaves it, measured on the
    audio thread once per block and handed to the editor in totals: a take returns everything
    measured since the last one, so that no peak between two frames is lost.

    Two sets of totals take turns. The audio thread adds each block to the set the reader named
    last and then says which one that was; the reader takes the other set once a block has shown
    that the audio thread moved on from it, clears it and names it next. Both sides are wait-free;
    there is one reader.
*/
class LevelMeterFeed
{
public:
    static constexpr int maxChannels = 32;

    struct ChannelLevel
    {
        float peak = 0.0f; // highest magnitude, linear
        double sumOfSquares = 0.0;
    };

    /** What was measured between two takes. */
    struct Totals
    {
        std::array<ChannelLevel, maxChannels> in {}, out {};
        std::int64_t numSamples = 0; // per channel
        int numChannels = 0;         // of the last block
        double sampleRate = 0.0;
    };

    /** Before processing starts; not while a block runs. */
    void prepare (double sampleRate) noexcept { rate.store (sampleRate, std::memory_order_relaxed); }

    /** Audio thread, before the block is processed. */
    void measureInput (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    /** Audio thread, once the block is what the host gets: measures it and hands both measurements over. */
    void measureOutputAndPublish (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    /** The one reader: what was measured since its last take, or false when no block has run since. */
    bool take (Totals& totals) noexcept;

    /** The peak and sum of squares of a block of samples; samples that are not finite are left out. */
    static ChannelLevel measure (const float* samples, int numSamples) noexcept;

private:
    struct Set
    {
        std::array<std::atomic<float>, maxChannels> inPeak {}, outPeak {};
        std::array<std::atomic<double>, maxChannels> inSquares {}, outSquares {};
        std::atomic<std::int64_t> numSamples { 0 };
    };

    static int channelsOf (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

    std::array<Set, 2> sets;
    std::atomic<std::uint32_t> named { 0 };
    std::atomic<std::uint32_t> lastUsed { ~0u }; // no block yet
    std::atomic<int> channels { 0 };
    std::atomic<double> rate { 44100.0 };

    // The input of the block in progress; audio thread only.
    std::array<ChannelLevel, maxChannels> blockInput {};
    int blockChannels = 0;
};
