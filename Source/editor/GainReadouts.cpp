/*
 * Holds, for each meter bar, the largest absolute gain change seen since the last reset, and
 * paints it as a signed number over the bar. update takes each reading from the meter model and
 * replaces a held value only when the new one is larger in magnitude. It repaints only when the
 * shown text or the bar count changes. A click clears every held value, and showLanes decides
 * whether the M and S bars show their number or a placeholder.
 */
#include "GainReadouts.h"

#include "../ui/FontHelper.h"
#include "../ui/Theme.h"

#include <cmath>

namespace
{
// Changes smaller than the last digit shown read as none.
constexpr float shownResolutionDb = 0.05f;

// One decimal where it fits over a narrow bar, whole dB from 10 dB on.
juce::String readoutText (float db)
{
    if (std::abs (db) < shownResolutionDb)
        return "0.0";

    // Below 9.95 dB one decimal fits. From there a one-decimal string would round to 10.0, so
    // whole dB is shown instead: 9.94 reads +9.9, 9.96 reads +10, and -3.26 reads -3.3.
    const auto number = std::abs (db) < 9.95f ? juce::String (std::abs (db), 1) : juce::String (juce::roundToInt (std::abs (db)));
    return (db < 0.0f ? "-" : "+") + number;
}
} // namespace

GainReadouts::GainReadouts()
{
    setComponentID ("gainReadouts");
    setTooltip ("Largest gain change of each bar (L, R, M, S) since the last click, in dB.\nClick to reset.");
}

void GainReadouts::update (const GainChangeModel::Reading& reading)
{
    // Two or more channels give all four bars (L, R, M, S); one channel gives a single bar.
    const auto count = reading.channelCount >= 2 ? GainChangeModel::maxBars : 1;
    auto changed = count != barCount;
    barCount = count;

    for (size_t i = 0; i < static_cast<size_t> (count); ++i)
    {
        const auto db = reading.barDb[i];

        // Non-finite readings are skipped, so a NaN can never become the held value. Only a larger
        // magnitude replaces the held value, whether it is a cut or a boost.
        if (std::isfinite (db) && std::abs (db) > std::abs (held[i]))
        {
            // The text is compared rather than the raw value, so a growth smaller than the shown
            // digit does not repaint.
            changed = changed || readoutText (db) != readoutText (held[i]);
            held[i] = db;
        }
    }

    if (changed)
        repaint();
}

void GainReadouts::reset()
{
    held.fill (0.0f);
    repaint();
}

void GainReadouts::showLanes (bool midActs, bool sideActs)
{
    laneActs[2] = midActs;
    laneActs[3] = sideActs;
    repaint();
}

// A single channel's one bar is its own lane.
juce::String GainReadouts::getText (int bar) const
{
    if (! juce::isPositiveAndBelow (bar, barCount))
        return {};

    const auto index = static_cast<size_t> (bar);
    return barCount == 1 || laneActs[index] ? readoutText (held[index]) : juce::String::fromUTF8 ("\xe2\x80\x93");
}

void GainReadouts::paint (juce::Graphics& g)
{
    const auto layout = GainChangeModel::computeLayout (getWidth(), getHeight(), barCount >= 2 ? 2 : 1);
    const auto& theme = ui::THEME_WarmCurrent;
    g.setFont (makeFont (11.0f));

    for (int i = 0; i < barCount; ++i)
    {
        const auto& bar = layout.bars[static_cast<size_t> (i)];
        // Each box is at least 22 px wide, or 6 px wider than its bar, so a number can spread past
        // a narrow bar's edges.
        const auto box = bar.withSizeKeepingCentre (std::max (bar.getWidth() + 6, 22), getHeight());
        // A held value of zero, meaning nothing was seen since the reset, is drawn in the dimmer
        // caption colour.
        g.setColour (held[static_cast<size_t> (i)] != 0.0f ? theme.textPrimary : theme.textCaption);
        g.drawFittedText (getText (i), box, juce::Justification::centred, 1, 0.7f);
    }
}

void GainReadouts::mouseUp (const juce::MouseEvent& e)
{
    // A right-click, or any popup-menu click, leaves the held values alone.
    if (! e.mods.isPopupMenu())
        reset();
}
