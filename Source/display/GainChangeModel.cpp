#include "GainChangeModel.h"

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

GainChangeModel::Layout GainChangeModel::computeLayout (int width, int height, int channelCount)
{
    Layout layout;

    const auto labelWidth = std::min (width >= 144 ? std::min (width / 3, 90) : 48, width);
    const auto bw = width - labelWidth;
    layout.barsArea = { 0, 0, bw, height };
    layout.labelArea = { bw, 0, labelWidth, height };
    layout.barCount = channelCount >= 2 ? 4 : 1;

    const auto innerGap = std::max (bw / 30, 2);
    const auto pairGap = std::max (bw / 14, 6);
    const auto margin = std::max (bw / 12, 6);
    const auto available = std::max (bw - 2 * margin, 10);

    if (channelCount >= 2)
    {
        const auto rest = available - (pairGap + 2 * innerGap);
        const auto barWidth = rest < 24 ? 6 : std::min (rest / 4, 24);
        const std::array<int, maxBars> gapBefore { 0, innerGap, pairGap, innerGap };
        auto x = margin + (available - (pairGap + 2 * innerGap + 4 * barWidth)) / 2;

        for (size_t i = 0; i < layout.bars.size(); ++i)
        {
            x += i == 0 ? 0 : barWidth + gapBefore[i];
            layout.bars[i] = { x, 0, barWidth, height };
        }
    }
    else
    {
        const auto barWidth = juce::jlimit (18, 64, (available + 1) / 2);
        layout.bars[0] = { (bw - barWidth) / 2, 0, barWidth, height };
    }

    return layout;
}

GainChangeModel::Reading GainChangeModel::getReading() const noexcept
{
    Reading reading;

    for (size_t i = 0; i < barDb.size(); ++i)
        reading.barDb[i] = barDb[i].load (relaxed);

    for (size_t i = 0; i < positiveDb.size(); ++i)
    {
        reading.positiveDb[i] = positiveDb[i].load (relaxed);
        reading.negativeDb[i] = negativeDb[i].load (relaxed);
    }

    reading.scaleDb = scaleDb.load (relaxed);
    reading.channelCount = channels.load (relaxed);
    reading.asymmetric = asymmetricMode.load (relaxed);
    return reading;
}

bool GainChangeModel::sample (const AnalysisFeed& feed, int k, bool asymmetric)
{
    const auto gain = [&feed] (FeedSlot slot, bool present) { return present ? feed.gainDb (slot) : 0.0f; };

    barDb[0].store (gain (FeedSlot::L, true), relaxed);
    barDb[1].store (gain (FeedSlot::R, k >= 2), relaxed);
    barDb[2].store (gain (FeedSlot::Mid, k >= 2), relaxed);
    barDb[3].store (gain (FeedSlot::Side, k >= 2), relaxed);

    positiveDb[0].store (gain (FeedSlot::PosL, asymmetric), relaxed);
    negativeDb[0].store (gain (FeedSlot::NegL, asymmetric), relaxed);
    positiveDb[1].store (gain (FeedSlot::PosR, asymmetric && k >= 2), relaxed);
    negativeDb[1].store (gain (FeedSlot::NegR, asymmetric && k >= 2), relaxed);

    asymmetricMode.store (asymmetric, relaxed);
    return channels.exchange (k, relaxed) != k;
}

void GainChangeModel::setScale (float newScaleDb) noexcept
{
    scaleDb.store (juce::jlimit (minScaleDb, maxScaleDb, newScaleDb), relaxed);
}
