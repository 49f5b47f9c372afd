#pragma once

#include "../dsp/LevelMeterFeed.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <deque>

/**
    What the In and Out level meters show, and where their parts go. Each meter has a bar per
    channel of a stereo layout (one for mono; for more channels one bar that shows the loudest
    channel), and each bar a peak (falling after a transient), an RMS level over the last
    rmsWindowMs of audio and a peak-hold mark that stays holdMs, then falls. Over each meter a
    number holds the highest peak of its channels until it is reset.

    The message thread feeds it the totals of the level feed; the ballistics run here, in the
    time the editor passes, all on the message thread; the renderer draws the reading as a
    frame took it.
*/
class LevelMeterModel
{
public:
    static constexpr double rmsWindowMs = 300.0;
    static constexpr double holdMs = 1500.0;
    static constexpr float fallDbPerSecond = 20.0f;

    /** The scale, dBFS; a level below it reads as silentDb. */
    static constexpr float topDb = 6.0f;
    static constexpr float bottomDb = -60.0f;
    static constexpr float silentDb = -100.0f;

    /** Without audio for this long (a stopped transport), the time counts as silence. */
    static constexpr double stalledMs = 500.0;

    static constexpr int maxBars = 2;
    static constexpr int numMeters = 2; // In, Out

    struct Bar
    {
        float peakDb = silentDb, rmsDb = silentDb, holdDb = silentDb;

        bool operator== (const Bar& other) const noexcept;
    };

    struct Meter
    {
        std::array<Bar, maxBars> bars {};
        int barCount = 1;
        float highestPeakDb = silentDb; // since the last reset

        bool operator== (const Meter& other) const noexcept;
    };

    /** What a frame draws. */
    struct Reading
    {
        std::array<Meter, numMeters> meters {};

        bool operator== (const Reading& other) const noexcept { return meters == other.meters; }
        bool operator!= (const Reading& other) const noexcept { return ! (*this == other); }
    };

    /** Where the parts of both meters go in a strip of this size, relative to it. */
    struct Layout
    {
        struct MeterParts
        {
            juce::Rectangle<int> caption, readout;
            std::array<juce::Rectangle<int>, maxBars> bars {};
        };

        std::array<MeterParts, numMeters> meters {};
        juce::Rectangle<int> labelColumn, barLetters;
        int barsTop = 0, barsBottom = 0;

        /** The y of a level on the bars, clamped to the scale. */
        float yOf (float db) const noexcept;
    };

    static Layout computeLayout (int width, int height, int barCount);

    /** Bars a meter shows for a channel count: one per channel of a pair, else one. */
    static int barsFor (int channelCount) noexcept { return channelCount == 2 ? 2 : 1; }

    /** Message thread: the main bus's channel count; a change starts the meters afresh. */
    void setChannelCount (int channelCount);

    /** Message thread: adds what the feed measured over the last elapsedMs. */
    void update (const LevelMeterFeed::Totals& totals, double elapsedMs);

    /** Message thread: elapsedMs passed and the feed had nothing new. */
    void idle (double elapsedMs);

    /** Clears a meter's number and its bars' hold marks (0 = In, 1 = Out). */
    void resetHold (int meter);

    /** Message thread: what the meters show now. */
    const Reading& getReading() const noexcept { return reading; }

private:
    struct Chunk
    {
        std::int64_t numSamples = 0;
        std::array<double, LevelMeterFeed::maxChannels> in {}, out {};
    };

    struct BarState
    {
        double heldForMs = 0.0;
    };

    void addChunk (Chunk chunk);
    double windowedSquares (bool output, size_t channel, std::int64_t windowSamples) const noexcept;
    void advance (const std::array<float, LevelMeterFeed::maxChannels>* inPeaks,
                  const std::array<float, LevelMeterFeed::maxChannels>* outPeaks, double elapsedMs);
    void advanceBar (Bar& bar, BarState& state, float peakDb, float rmsDb, double elapsedMs) const noexcept;

    Reading reading;
    std::array<std::array<BarState, maxBars>, numMeters> barStates {};
    std::deque<Chunk> chunks;
    int channels = 0;
    double sampleRate = 0.0;
    double quietForMs = 0.0;
};
