/*
 * Paints the gain-change meter's dB scale labels and bar letters, and turns mouse input into the
 * model's scale. sampleFeed copies the render feed into the model and repaints only when sampling
 * reports a change. A drag sets the scale relative to its value at mouse-down, and a double-click
 * restores the default. Label positions come from two helpers: scaleLabels picks a step from the
 * scale, and scaleLabelBox maps a dB value linearly onto the label column, with 0 dB in the
 * middle.
 */
#include "GainChangeMeter.h"

#include "../ui/FontHelper.h"
#include "../ui/Theme.h"

#include <cmath>

namespace
{
// Sets how fast a drag changes the scale, as an exponent per pixel. A 100 px drag multiplies or
// divides the scale by exp(0.75), about 2.1, so 12 dB dragged up by 100 px becomes about 5.7 dB.
constexpr float dragSensitivity = 0.0075f;
constexpr int labelBoxHeight = 16;
constexpr int labelRightInset = 4;
// The letters are indexed like the model's bars, and paintBarLetters draws one letter per entry.
constexpr std::array<const char*, GainChangeModel::maxBars> barLetters { "L", "R", "M", "S" };

// Wider scales get coarser steps so the label count stays small. At 3 dB the step is 0.5 (13
// labels), at 12 dB it is 3 (-12 to +12, 9 labels), and at 48 dB it is 12 (9 labels).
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
    // A value within rounding of zero reads as a plain 0 dB, without a sign.
    if (std::abs (valueDb) < 1.0e-6f)
        return "0 dB";

    // Half-dB steps need one decimal (+0.5 dB); whole-dB steps round to an integer (+3 dB).
    const auto number = step < 1.0f ? juce::String (valueDb, 1) : juce::String (juce::roundToInt (valueDb));
    return (valueDb > 0.0f ? "+" : "") + number + " dB";
}
} // namespace

GainChangeMeter::GainChangeMeter (RenderFeed feedToRead) : source (std::move (feedToRead))
{
    sampleFeed();
}

GainChangeMeter::~GainChangeMeter() = default;

void GainChangeMeter::sampleFeed()
{
    // The bars are drawn with OpenGL; what is painted here only depends on the count.
    if (model.sample (source.feed, source.channelCount(), source.isAsymmetric()))
        repaint();
}

void GainChangeMeter::mouseDown (const juce::MouseEvent& e)
{
    dragging = true;
    dragStartY = e.position.y;
    // The scale is captured at mouse-down, so each drag position maps to exactly one scale however
    // many drag events arrive.
    dragStartScale = getScale();
}

void GainChangeMeter::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    // Dragging up lowers the scale, so the bars grow.
    model.setScale (dragStartScale / std::exp ((dragStartY - e.position.y) * dragSensitivity));
    repaint();
}

void GainChangeMeter::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void GainChangeMeter::mouseDoubleClick (const juce::MouseEvent&)
{
    model.setScale (GainChangeModel::defaultScaleDb);
    repaint();
}

std::vector<GainChangeMeter::ScaleLabel> GainChangeMeter::scaleLabels (float scale)
{
    const auto step = labelStep (scale);
    // Labels sit at whole multiples of the step within ±scale. For a scale of 10 dB and a step of
    // 3, they run from -9 to +9 and the ends stay unlabelled.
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
    const auto channels = model.getChannelCount();
    // The layout is recomputed from the current size and channel count on every paint, so no
    // cached geometry goes stale on a resize.
    const auto layout = GainChangeModel::computeLayout (getWidth(), getHeight(), channels);
    paintScaleLabels (g, layout.labelArea);

    // Letters are drawn only for two or more channels; the single bar of one channel is left
    // unlabelled.
    if (channels >= 2)
        paintBarLetters (g, layout);
}

juce::Font GainChangeMeter::scaleLabelFont()
{
    return makeFont (12.5f);
}

juce::Rectangle<int> GainChangeMeter::scaleLabelBox (juce::Rectangle<int> labelArea, float valueDb, float scaleDb)
{
    // One label box's height is kept out of the usable span so the outermost labels stay inside
    // the column. For an 800 px column, usable is 784 and middle is 392; +6 dB at a 12 dB scale
    // lands at 392 - 196 = 196, and +12 dB lands at 0.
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
        // The 0 dB label is drawn brighter than the other marks.
        g.setColour (ui::withAlphaByte (theme.textPrimary, std::abs (label.valueDb) < 1.0e-6f ? 230 : 140));
        g.drawText (label.text, scaleLabelBox (area, label.valueDb, scale), juce::Justification::centredRight, true);
    }
}

void GainChangeMeter::paintBarLetters (juce::Graphics& g, const GainChangeModel::Layout& layout) const
{
    g.setFont (makeFont (12.0f));
    g.setColour (ui::withAlphaByte (ui::THEME_WarmCurrent.textCaption, 191));

    for (size_t i = 0; i < barLetters.size(); ++i)
    {
        const auto& bar = layout.bars[i];
        // Each letter is drawn twice, once at the top and once at the bottom of its bar.
        g.drawText (barLetters[i], bar.getX(), bar.getY() + 2, bar.getWidth(), 14, juce::Justification::centred);
        g.drawText (barLetters[i], bar.getX(), bar.getBottom() - 16, bar.getWidth(), 14, juce::Justification::centred);
    }
}
