#pragma once

#include "../display/LevelMeterModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The In and Out level meters beside the gain-change meter: what enters the plug-in and what
    leaves it, in dBFS. The editor's poll takes the level feed's totals into the model; this
    component paints the captions, the peak-hold numbers and the scale, and resets a number when
    it is clicked. LevelMeterGL draws the bars from the model's reading.
*/
class LevelMeters : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    /** The feed must outlive this; channelCount gives the main bus's channels. */
    LevelMeters (LevelMeterFeed& feedToRead, std::function<int()> channelCount);

    /** Message thread: takes what the feed measured since the last poll, nowMs on the
        millisecond counter; repaints the numbers when one changes. True when the reading did. */
    bool poll (double nowMs);

    const LevelMeterModel& getModel() const noexcept { return model; }

    /** The peak-hold number over a meter (0 = In, 1 = Out), as shown. */
    juce::String getReadoutText (int meter) const;

    /** The text of a peak-hold number: one decimal, "–" for silence. */
    static juce::String readoutText (float db);

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    static constexpr int preferredWidth = 96;

private:
    void paintScale (juce::Graphics& g, const LevelMeterModel::Layout& layout) const;

    LevelMeterFeed& feed;
    const std::function<int()> channelCount;
    LevelMeterModel model;
    LevelMeterFeed::Totals totals;
    double lastPollMs = -1.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeters)
};
