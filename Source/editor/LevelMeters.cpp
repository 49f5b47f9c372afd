/*
 * Drives the In and Out level meters from the editor's poll and paints their text parts. poll
 * measures the time since the previous poll, then either feeds the model the feed's totals or lets
 * it decay when the feed has nothing new. It repaints only when a shown peak-hold number or a bar
 * count changes, and its return value tells the caller whether the model's reading moved at all.
 * paint and mouseUp both rebuild the layout from the current size and the In meter's bar count, so
 * the click areas match what was drawn.
 */
#include "LevelMeters.h"

#include "../ui/FontHelper.h"
#include "../ui/Theme.h"

namespace
{
// Captions are indexed by meter: 0 is In, 1 is Out.
constexpr std::array<const char*, LevelMeterModel::numMeters> captions { "In", "Out" };
// Scale labels run in 6 dB steps from +6 down to -60 dBFS, each centred on its level through the
// layout's yOf.
constexpr std::array<float, 12> scaleMarksDb { 6.0f, 0.0f, -6.0f, -12.0f, -18.0f, -24.0f, -30.0f, -36.0f, -42.0f, -48.0f, -54.0f, -60.0f };
constexpr int scaleLabelHeight = 14;

// Past a pause this long (a stalled message thread) the meters do not make up the time.
constexpr double longestStepMs = 250.0;
} // namespace

LevelMeters::LevelMeters (LevelMeterFeed& feedToRead, std::function<int()> channelCountToRead)
    : feed (feedToRead), channelCount (std::move (channelCountToRead))
{
    setComponentID ("levelMeters");
    setTooltip ("Levels entering (In) and leaving (Out) the plug-in, in dBFS: the bright bar is the RMS over 300 ms, "
                "the paler one the peak, the line the peak held for 1.5 s.\n"
                "The numbers hold the highest peak; click one to reset it.");
    // The channel count is set here once so that the first paint already has the right bar count,
    // before any poll.
    model.setChannelCount (channelCount());
}

bool LevelMeters::poll (double nowMs)
{
    // The first poll has no predecessor and counts as zero time. Later gaps are clamped to 0 to
    // 250 ms, so a 1 s stall advances the model by 250 ms and a clock going backwards advances it
    // by nothing.
    const auto elapsed = lastPollMs < 0.0 ? 0.0 : juce::jlimit (0.0, longestStepMs, nowMs - lastPollMs);
    lastPollMs = nowMs;

    // This is a copy, not a reference, because it must keep the old reading while the model
    // updates.
    const auto before = model.getReading();
    model.setChannelCount (channelCount());

    // When the feed has nothing new, idle still advances the model's time so that levels and holds
    // can fall.
    if (feed.take (totals))
        model.update (totals, elapsed);
    else
        model.idle (elapsed);

    const auto& after = model.getReading();

    for (int m = 0; m < LevelMeterModel::numMeters; ++m)
    {
        const auto index = static_cast<size_t> (m);
        // Comparing the shown text rather than the raw value keeps changes below a tenth of a dB
        // from repainting.
        if (readoutText (before.meters[index].highestPeakDb) != readoutText (after.meters[index].highestPeakDb)
            || before.meters[index].barCount != after.meters[index].barCount)
        {
            repaint();
            break;
        }
    }

    // This is also true for changes that need no repaint here, such as bar levels, which this
    // component's paint does not draw.
    return before != after;
}

juce::String LevelMeters::readoutText (float db)
{
    // At or below the model's silence floor, the number shows a placeholder instead of a level.
    if (db <= LevelMeterModel::silentDb)
        return juce::String::fromUTF8 ("\xe2\x80\x93");

    // Rounded first, so that a peak just under full scale reads "0.0", not "-0.0".
    const auto tenths = juce::roundToInt (db * 10.0f);
    // For example, -12.34 dB gives -123 tenths and reads -12.3, while -0.04 dB gives 0 tenths and
    // reads 0.0.
    return juce::String (static_cast<float> (tenths) / 10.0f, 1);
}

juce::String LevelMeters::getReadoutText (int meter) const
{
    if (! juce::isPositiveAndBelow (meter, LevelMeterModel::numMeters))
        return {};

    return readoutText (model.getReading().meters[static_cast<size_t> (meter)].highestPeakDb);
}

void LevelMeters::paint (juce::Graphics& g)
{
    const auto& reading = model.getReading();
    // Both meters are laid out with the In meter's bar count.
    const auto layout = LevelMeterModel::computeLayout (getWidth(), getHeight(), reading.meters[0].barCount);
    const auto& theme = ui::THEME_WarmCurrent;

    for (size_t m = 0; m < layout.meters.size(); ++m)
    {
        const auto& parts = layout.meters[m];
        g.setFont (makeFont (12.0f));
        g.setColour (ui::withAlphaByte (theme.textCaption, 191));
        g.drawText (captions[m], parts.caption, juce::Justification::centred);

        // A peak at or over full scale is marked: the host may clip it.
        const auto highest = reading.meters[m].highestPeakDb;
        g.setFont (makeFont (11.0f));
        // The colour has three cases: the over colour at or above 0 dBFS, the primary text colour
        // for a level, and the caption colour for silence.
        g.setColour (highest >= 0.0f ? theme.levelOverColour : highest > LevelMeterModel::silentDb ? theme.textPrimary : theme.textCaption);
        g.drawFittedText (readoutText (highest), parts.readout, juce::Justification::centred, 1, 0.7f);
    }

    // L and R letters are drawn only when each meter has two bars.
    if (reading.meters[0].barCount == 2)
    {
        g.setFont (makeFont (11.0f));
        g.setColour (ui::withAlphaByte (theme.textCaption, 191));
        for (const auto& parts : layout.meters)
            for (size_t b = 0; b < parts.bars.size(); ++b)
                g.drawText (b == 0 ? "L" : "R", parts.bars[b].withY (layout.barLetters.getY()).withHeight (layout.barLetters.getHeight()),
                            juce::Justification::centred);
    }

    paintScale (g, layout);
}

void LevelMeters::paintScale (juce::Graphics& g, const LevelMeterModel::Layout& layout) const
{
    const auto& theme = ui::THEME_WarmCurrent;
    g.setFont (makeFont (11.0f));
    const auto column = layout.labelColumn;

    for (const auto db : scaleMarksDb)
    {
        // The label is shifted up by half its height so the text is centred on its level.
        const auto y = juce::roundToInt (layout.yOf (db)) - scaleLabelHeight / 2;
        g.setColour (ui::withAlphaByte (theme.textPrimary, db == 0.0f ? 230 : 140));
        // Positive marks get a plus sign; 0 and the negative marks print as they are.
        g.drawText (db > 0.0f ? "+" + juce::String (juce::roundToInt (db)) : juce::String (juce::roundToInt (db)),
                    column.getX(), y, column.getWidth() - 4, scaleLabelHeight, juce::Justification::centredRight);
    }

    // The unit heads the column, in the captions' row.
    g.setColour (ui::withAlphaByte (theme.textCaption, 191));
    const auto caption = layout.meters[0].caption;
    g.drawFittedText ("dBFS", column.getX() - 6, caption.getY(), column.getWidth() + 4, caption.getHeight(), juce::Justification::centredRight, 1, 0.8f);
}

void LevelMeters::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;

    const auto layout = LevelMeterModel::computeLayout (getWidth(), getHeight(), model.getReading().meters[0].barCount);

    for (int m = 0; m < LevelMeterModel::numMeters; ++m)
    {
        const auto& parts = layout.meters[static_cast<size_t> (m)];
        // The readout and caption together form the click target, so clicking the "In" caption
        // resets the In hold.
        if (parts.readout.getUnion (parts.caption).contains (e.getPosition()))
        {
            model.resetHold (m);
            repaint();
        }
    }
}
