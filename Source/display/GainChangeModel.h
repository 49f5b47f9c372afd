#pragma once

#include "../dsp/AnalysisFeed.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/**
    What the gain-change meter shows: one bar per channel role (L, R, M, S) and, in the
    asymmetric mode, each channel's two half-waves, against a dB scale; and where the bars and
    the label column go in a meter of a given size.

    The message thread samples the analysis feed and sets the scale; the renderer draws the
    reading as a frame took it.
*/
class GainChangeModel
{
public:
    static constexpr float defaultScaleDb = 12.0f;
    static constexpr float minScaleDb = 0.5f;
    static constexpr float maxScaleDb = 48.0f;
    static constexpr int maxBars = 4;

    struct Layout
    {
        juce::Rectangle<int> barsArea, labelArea;
        int barCount = 1;
        std::array<juce::Rectangle<int>, maxBars> bars {};
    };

    /** Where the labels and bars of a meter of this size go, relative to the meter. */
    static Layout computeLayout (int width, int height, int channelCount);

    /** What one frame draws: the values of the last sample of the feed and the current scale. */
    struct Reading
    {
        std::array<float, maxBars> barDb {};
        std::array<float, 2> positiveDb {}, negativeDb {};
        float scaleDb = defaultScaleDb;
        int channelCount = 0;
        bool asymmetric = false;
    };

    /** Message thread: what the meter shows now. */
    const Reading& getReading() const noexcept { return reading; }

    /** Message thread: copies the feed's gain changes for a channel count and mode. True when
        the channel count differs from the last sample's. */
    bool sample (const AnalysisFeed& feed, int channelCount, bool asymmetric);

    float getScale() const noexcept { return reading.scaleDb; }

    /** Clamped to [minScaleDb, maxScaleDb]. */
    void setScale (float newScaleDb) noexcept;

    int getChannelCount() const noexcept { return reading.channelCount; }

private:
    Reading reading;
};
