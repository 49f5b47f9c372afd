#pragma once

#include "../display/GainChangeModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The gain change as numbers: over each bar of the meter (L, R, M, S, or one bar for a single
    channel) the largest change, cut or boost, that the bar has shown since the last click.
    A click anywhere on the readouts clears them all. Fed by the editor's poll from the meter's reading.
*/
class GainReadouts : public juce::Component,
                     public juce::SettableTooltipClient
{
public:
    GainReadouts();

    /** Takes one reading; repaints only when a shown number changes. */
    void update (const GainChangeModel::Reading& reading);

    /** Clears the held values. */
    void reset();

    /** Whether a Mid and a Side curve act; the M and S readouts of curves that do not read "–". */
    void showLanes (bool midActs, bool sideActs);

    /** The text over a bar (0 = L, 1 = R, 2 = M, 3 = S); empty for a bar not shown. */
    juce::String getText (int bar) const;

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    static constexpr int height = 15;

private:
    std::array<float, GainChangeModel::maxBars> held {};
    int barCount = 1;
    std::array<bool, GainChangeModel::maxBars> laneActs { true, true, false, false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainReadouts)
};
