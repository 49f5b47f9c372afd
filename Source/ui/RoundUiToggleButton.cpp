/*
 * Paints a toggle as a filled circle with a one-pixel outline and a chevron whose direction
 * follows the toggle state; chevronPoints is static and depends only on size and state, so the
 * points can be computed apart from painting.
 */
#include "RoundUiToggleButton.h"

#include "Theme.h"

RoundUiToggleButton::RoundUiToggleButton() = default;

RoundUiToggleButton::~RoundUiToggleButton() = default;

std::array<juce::Point<float>, 3> RoundUiToggleButton::chevronPoints (float width, float height, bool on) noexcept
{
    const auto w = juce::jmax (width - 2.0f, 0.0f);
    const auto h = juce::jmax (height - 2.0f, 0.0f);
    const auto cx = 1.0f + w * 0.5f;
    const auto cy = 1.0f + h * 0.5f;
    const auto dx = 0.3f * w;
    const auto a = 0.25f * h;
    // On, the middle point lies above the outer two, so the chevron points up; a 22 by 22 button
    // gives (5, 13.5), (11, 6.5) and (17, 13.5).
    const auto direction = on ? 1.0f : -1.0f;

    return { juce::Point<float> { cx - dx, cy + direction * a * 0.5f },
             juce::Point<float> { cx, cy - direction * 0.9f * a },
             juce::Point<float> { cx + dx, cy + direction * a * 0.5f } };
}

// The highlight and down flags are ignored; only the toggle state changes the look.
void RoundUiToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto& theme = ui::THEME_WarmCurrent;
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    // The one-pixel margin keeps the outline stroke inside the bounds.
    const juce::Rectangle<float> circle { 1.0f, 1.0f, juce::jmax (width - 2.0f, 0.0f), juce::jmax (height - 2.0f, 0.0f) };
    const auto on = getToggleState();

    g.setColour (on ? theme.roundButtonFillOn : theme.roundButtonFillOff);
    g.fillEllipse (circle);
    g.setColour (theme.roundButtonOutline);
    g.drawEllipse (circle, 1.0f);

    const auto points = chevronPoints (width, height, on);
    juce::Path chevron;
    chevron.startNewSubPath (points[0]);
    chevron.lineTo (points[1]);
    chevron.lineTo (points[2]);

    g.setColour (theme.roundButtonIcon);
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}
