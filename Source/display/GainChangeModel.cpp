/*
 * Works out where the gain-change meter's bars and labels go, and copies the feed's gain changes
 * into the Reading that the meter draws. computeLayout is static and pure. It gives the right-hand
 * column to the labels, then places either four bars in two pairs (two or more channels) or one
 * centred bar. sample overwrites every field of the Reading except the scale and reports a change
 * of channel count. setScale only clamps the scale stored in that same Reading.
 */
#include "GainChangeModel.h"

GainChangeModel::Layout GainChangeModel::computeLayout (int width, int height, int channelCount)
{
    Layout layout;

    // Width 144 or more gets a third for labels, capped at 90, and a narrower meter gets 48, never
    // more than the whole width. For width 300 that is min(100, 90) = 90, leaving bw = 210; width
    // 40 gives 40 and leaves no bars area.
    const auto labelWidth = std::min (width >= 144 ? std::min (width / 3, 90) : 48, width);
    const auto bw = width - labelWidth;
    layout.barsArea = { 0, 0, bw, height };
    layout.labelArea = { bw, 0, labelWidth, height };
    layout.barCount = channelCount >= 2 ? 4 : 1;

    // Gaps scale with the bars area. For bw 210: innerGap 7, pairGap 15, margin 17, available 176.
    const auto innerGap = std::max (bw / 30, 2);
    const auto pairGap = std::max (bw / 14, 6);
    const auto margin = std::max (bw / 12, 6);
    const auto available = std::max (bw - 2 * margin, 10);

    if (channelCount >= 2)
    {
        const auto rest = available - (pairGap + 2 * innerGap);
        // For available 176, rest = 176 - 29 = 147, so each bar is min(36, 24) = 24. Below 24,
        // bars are fixed at 6.
        const auto barWidth = rest < 24 ? 6 : std::min (rest / 4, 24);
        const std::array<int, maxBars> gapBefore { 0, innerGap, pairGap, innerGap };
        // Centres the group: 29 + 4 × 24 = 125 wide, so x = 17 + (176 - 125) / 2 = 42.
        auto x = margin + (available - (pairGap + 2 * innerGap + 4 * barWidth)) / 2;

        for (size_t i = 0; i < layout.bars.size(); ++i)
        {
            // Each bar starts one bar width plus its own gap after the last: innerGap inside a
            // pair, pairGap between the pairs.
            x += i == 0 ? 0 : barWidth + gapBefore[i];
            layout.bars[i] = { x, 0, barWidth, height };
        }
    }
    else
    {
        // Half the usable width, kept within 18..64 and centred in the bars area.
        const auto barWidth = juce::jlimit (18, 64, (available + 1) / 2);
        layout.bars[0] = { (bw - barWidth) / 2, 0, barWidth, height };
    }

    return layout;
}

bool GainChangeModel::sample (const AnalysisFeed& feed, int channelCount, bool asymmetric)
{
    // Slots that don't apply read 0 dB, so a mono meter or the symmetric mode shows no gain change
    // for them.
    const auto gain = [&feed] (FeedSlot slot, bool present) { return present ? feed.gainDb (slot) : 0.0f; };
    const auto pair = channelCount >= 2;

    reading.barDb = { gain (FeedSlot::L, true), gain (FeedSlot::R, pair), gain (FeedSlot::Mid, pair), gain (FeedSlot::Side, pair) };
    reading.positiveDb = { gain (FeedSlot::PosL, asymmetric), gain (FeedSlot::PosR, asymmetric && pair) };
    reading.negativeDb = { gain (FeedSlot::NegL, asymmetric), gain (FeedSlot::NegR, asymmetric && pair) };
    reading.asymmetric = asymmetric;

    // The Reading starts with 0 channels, so the first sample with any other count returns true.
    const auto countChanged = reading.channelCount != channelCount;
    reading.channelCount = channelCount;
    return countChanged;
}

void GainChangeModel::setScale (float newScaleDb) noexcept
{
    reading.scaleDb = juce::jlimit (minScaleDb, maxScaleDb, newScaleDb);
}
