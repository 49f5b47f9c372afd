/*
 * Copies the render feed's gain readings into relaxed atomics on the message thread, and
 * getReading() hands them to the OpenGL renderer on any thread together with the scale. Only the
 * dB scale labels and the L/R/M/S letters are painted in software here. A vertical drag rescales
 * the view exponentially and a double-click restores the default. computeLayout, scaleLabels and
 * scaleLabelBox are static and depend only on size, channel count and scale.
 */
#include "GainChangeMeter.h"

#include "../ui/FontHelper.h"
#include "../ui/Theme.h"

#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
// Per pixel of drag the scale is divided by exp(0.0075 * dy): dragging 100 px up divides it by
// e^0.75 ≈ 2.12, so 12 dB becomes about 5.7 dB.
constexpr float dragSensitivity = 0.0075f;
constexpr int labelBoxHeight = 16;
constexpr int labelRightInset = 4;
constexpr std::array<const char*, GainChangeMeter::maxBars> barLetters { "L", "R", "M", "S" };

// Keeps the number of labels small: a scale of 12 gives step 3, 6 gives 1, 3 gives 0.5, 20 gives 6
// and 40 gives 12.
float labelStep (float scale) noexcept
{
    if (scale <= 3.0f)
        return 0.5f;
    if (scale <= 6.0f)
        return 1.0f;
    if (scale < 18.0f)
        return 3.0f;
    if (scale < 30.0f)
        return 6.0f;
    return 12.0f;
}

juce::String labelText (float valueDb, float step)
{
    // Exact zero is written without a sign, and the tolerance keeps a value that is nearly zero
    // from showing as "-0.0".
    if (std::abs (valueDb) < 1.0e-6f)
        return "0 dB";

    // Half-dB steps keep one decimal, so -1.5 gives "-1.5 dB". Coarser steps round, so 6 gives "+6
    // dB".
    const auto number = step < 1.0f ? juce::String (valueDb, 1) : juce::String (juce::roundToInt (valueDb));
    return (valueDb > 0.0f ? "+" : "") + number + " dB";
}
} // namespace

GainChangeMeter::GainChangeMeter (RenderFeed feedToRead) : source (std::move (feedToRead))
{
    // Seeds the count so a paint before the first sampleFeed() lays out the right number of bars.
    channelCount.store (source.channelCount(), relaxed);
}

GainChangeMeter::~GainChangeMeter() = default;

GainChangeMeter::Layout GainChangeMeter::computeLayout (int width, int height, int channelCount)
{
    Layout layout;

    // A third of the width capped at 90 px from 144 px up, otherwise 48 px, and never more than
    // the whole width: 300 gives 90, 200 gives 66, 100 gives 48 and 30 gives 30.
    const auto labelWidth = std::min (width >= 144 ? std::min (width / 3, 90) : 48, width);
    const auto bw = width - labelWidth;
    layout.barsArea = { 0, 0, bw, height };
    layout.labelArea = { bw, 0, labelWidth, height };
    layout.barCount = channelCount >= 2 ? 4 : 1;

    const auto innerGap = std::max (bw / 30, 2);
    const auto pairGap = std::max (bw / 14, 6);
    const auto margin = std::max (bw / 12, 6);
    // Kept at least 10 even when the margins use up the bar area.
    const auto available = std::max (bw - 2 * margin, 10);

    if (channelCount >= 2)
    {
        const auto rest = available - (pairGap + 2 * innerGap);
        // Example with width 300: bw 210 gives innerGap 7, pairGap 15, margin 17 and available
        // 176; rest is 147, so bars are 24 wide and start at x 42, 73, 112 and 143.
        const auto barWidth = rest < 24 ? 6 : std::min (rest / 4, 24);
        // L–R and M–S are each joined by the inner gap, and the wider pair gap separates the two
        // pairs.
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
        // Mono uses half the available width, clamped to 18..64 px and centred in the bar area.
        const auto barWidth = juce::jlimit (18, 64, (available + 1) / 2);
        layout.bars[0] = { (bw - barWidth) / 2, 0, barWidth, height };
    }

    return layout;
}

GainChangeMeter::Reading GainChangeMeter::getReading() const noexcept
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
    reading.channelCount = channelCount.load (relaxed);
    // Read directly from the source, so it reflects the feed now rather than the last sample.
    reading.asymmetric = source.isAsymmetric();
    return reading;
}

void GainChangeMeter::sampleFeed()
{
    const auto k = source.channelCount();
    const auto asymmetric = source.isAsymmetric();
    const auto& feed = source.feed;
    // Absent slots read as 0 dB, so unused bars show no change instead of a leftover value.
    const auto gain = [&feed] (FeedSlot slot, bool present) { return present ? feed.gainDb (slot) : 0.0f; };

    // The bars are drawn with OpenGL; what is painted here only depends on the count.
    if (channelCount.exchange (k, relaxed) != k)
        repaint();

    barDb[0].store (gain (FeedSlot::L, true), relaxed);
    // R, Mid and Side exist only with two or more channels; L is always read.
    barDb[1].store (gain (FeedSlot::R, k >= 2), relaxed);
    barDb[2].store (gain (FeedSlot::Mid, k >= 2), relaxed);
    barDb[3].store (gain (FeedSlot::Side, k >= 2), relaxed);

    // The half-wave readings are filled only in asymmetric mode, and the right pair also needs a
    // second channel.
    positiveDb[0].store (gain (FeedSlot::PosL, asymmetric), relaxed);
    negativeDb[0].store (gain (FeedSlot::NegL, asymmetric), relaxed);
    positiveDb[1].store (gain (FeedSlot::PosR, asymmetric && k >= 2), relaxed);
    negativeDb[1].store (gain (FeedSlot::NegR, asymmetric && k >= 2), relaxed);
}

void GainChangeMeter::mouseDown (const juce::MouseEvent& e)
{
    dragging = true;
    dragStartY = e.position.y;
    // The drag is measured from these start values rather than step by step, so moving back to the
    // start point restores the exact scale.
    dragStartScale = getScale();
}

void GainChangeMeter::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // Dragging up lowers the scale, so the bars grow.
    const auto scale = dragStartScale / std::exp ((dragStartY - e.position.y) * dragSensitivity);
    // Kept within 0.5..48 dB however far the drag goes.
    scaleDb.store (juce::jlimit (minScaleDb, maxScaleDb, scale), relaxed);
    repaint();
}

void GainChangeMeter::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void GainChangeMeter::mouseDoubleClick (const juce::MouseEvent&)
{
    scaleDb.store (defaultScaleDb, relaxed);
    repaint();
}

std::vector<GainChangeMeter::ScaleLabel> GainChangeMeter::scaleLabels (float scale)
{
    const auto step = labelStep (scale);
    // With scale 12 and step 3 the count is 4, giving -12, -9, …, +12. With scale 10 the count is
    // 3, so the outermost labels are ±9.
    const auto count = static_cast<int> (std::floor (scale / step));
    std::vector<ScaleLabel> labels;

    for (int i = -count; i <= count; ++i)
    {
        const auto value = static_cast<float> (i) * step;
        labels.push_back ({ value, labelText (value, step) });
    }

    return labels;
}

void GainChangeMeter::paint (juce::Graphics& g)
{
    // Recomputed from the current size on every paint, because resized() stores nothing.
    const auto layout = computeLayout (getWidth(), getHeight(), channelCount.load (relaxed));
    paintScaleLabels (g, layout.labelArea);

    // Letters appear only in the four-bar stereo layout.
    if (channelCount.load (relaxed) >= 2)
        paintBarLetters (g, layout);
}

juce::Font GainChangeMeter::scaleLabelFont()
{
    return makeFont (12.5f);
}

juce::Rectangle<int> GainChangeMeter::scaleLabelBox (juce::Rectangle<int> labelArea, float valueDb, float scaleDb)
{
    // One box height is held back so the +scale label's box starts at the top and the -scale
    // label's box ends at the bottom. With height 216, usable is 200, so +6 dB at scale 12 lands
    // at y + 50.
    const auto usable = std::max (labelArea.getHeight() - labelBoxHeight, 0);
    const auto middle = labelArea.getY() + usable / 2;
    const auto y = middle - juce::roundToInt (valueDb / scaleDb * static_cast<float> (usable) / 2.0f);

    // Right-aligned, so the whole column left of a small margin is theirs (the bars end a
    // margin before the column starts): "+0.5 dB" must fit a 48 px column whole.
    return { labelArea.getX(), y, std::max (labelArea.getWidth() - labelRightInset, 0), labelBoxHeight };
}

void GainChangeMeter::paintScaleLabels (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const auto scale = getScale();
    const auto& theme = ui::THEME_WarmCurrent;

    g.setFont (scaleLabelFont());

    for (const auto& label : scaleLabels (scale))
    {
        // The zero line's label is drawn more opaque (230) than the others (140).
        g.setColour (ui::withAlphaByte (theme.textPrimary, std::abs (label.valueDb) < 1.0e-6f ? 230 : 140));
        g.drawText (label.text, scaleLabelBox (area, label.valueDb, scale), juce::Justification::centredRight, true);
    }
}

void GainChangeMeter::paintBarLetters (juce::Graphics& g, const Layout& layout) const
{
    g.setFont (makeFont (12.0f));
    g.setColour (ui::withAlphaByte (ui::THEME_WarmCurrent.textCaption, 191));

    for (size_t i = 0; i < barLetters.size(); ++i)
    {
        const auto& bar = layout.bars[i];
        // Each letter is drawn twice, 2 px inside the top and 2 px inside the bottom of its bar.
        g.drawText (barLetters[i], bar.getX(), bar.getY() + 2, bar.getWidth(), 14, juce::Justification::centred);
        g.drawText (barLetters[i], bar.getX(), bar.getBottom() - 16, bar.getWidth(), 14, juce::Justification::centred);
    }
}
