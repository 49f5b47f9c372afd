#pragma once

#include "RenderFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <vector>

/**
    The gain-change meter strip: one bar per channel role (L, R, M, S), growing up from a
    centre line for boost and down for cut, against a dB scale set by dragging.

    This component samples the analysis feed when the editor polls it, handles the mouse and
    paints the scale labels and bar letters; GainChangeGL draws the background and the bars with
    OpenGL from getReading(). Every value the render thread reads is a relaxed atomic.
*/
class GainChangeMeter : public juce::Component
{
public:
    static constexpr float defaultScaleDb = 12.0f;
    static constexpr float minScaleDb = 0.5f;
    static constexpr float maxScaleDb = 48.0f;
    static constexpr int maxBars = 4;

    explicit GainChangeMeter (RenderFeed feedToRead);
    ~GainChangeMeter() override;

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

    /** Any thread; values of different fields may come from successive samples. */
    Reading getReading() const noexcept;

    float getScale() const noexcept { return scaleDb.load (std::memory_order_relaxed); }

    struct ScaleLabel
    {
        float valueDb;
        juce::String text;
    };

    /** The scale labels at a scale, bottom to top: every step from -scale to +scale. */
    static std::vector<ScaleLabel> scaleLabels (float scaleDb);

    /** The box a scale label is drawn in, right-aligned, inside the label column. */
    static juce::Rectangle<int> scaleLabelBox (juce::Rectangle<int> labelArea, float valueDb, float scaleDb);

    static juce::Font scaleLabelFont();

    void paint (juce::Graphics& g) override;
    void resized() override {}

    /** Message thread: copies the feed's gain changes for the next frame and repaints the
        letters when the channel count changed. */
    void sampleFeed();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    void paintScaleLabels (juce::Graphics& g, juce::Rectangle<int> area) const;
    void paintBarLetters (juce::Graphics& g, const Layout& layout) const;

    const RenderFeed source;

    std::array<std::atomic<float>, maxBars> barDb {};
    std::array<std::atomic<float>, 2> positiveDb {};
    std::array<std::atomic<float>, 2> negativeDb {};
    std::atomic<float> scaleDb { defaultScaleDb };
    std::atomic<int> channelCount { 0 };

    float dragStartY = 0.0f;
    float dragStartScale = defaultScaleDb;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainChangeMeter)
};
