/*
 * Renders the editor at one and a half times its design size and checks that the curve area, the
 * meter strip and a meter's gain-cut fill land at the scaled positions. It opens the editor on the
 * desktop, waits for its OpenGL context, feeds -6 dB into slot L and has the meter sample it, then
 * grabs one frame.
 */
#include "gl/FrameReader.h"
#include "gl/GLTestSupport.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
int difference (juce::Colour a, juce::Colour b)
{
    // Largest per-channel gap between two colours; alpha is ignored.
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
}

// At 150 % the meter strip starts at x 1200 and a -6 dB cut fills rows 600 to 900 of its first bar
// (rows 400 to 600 of 800 at the design size).
TEST (EditorGLScale, TheLayersFollowTheWindowsScale)
{
    TalvoraAudioProcessor processor { Edition::Stereo, TalvoraAudioProcessorEditor::create };
    std::unique_ptr<juce::AudioProcessorEditor> opened (processor.createEditorIfNeeded());
    auto& editor = dynamic_cast<TalvoraAudioProcessorEditor&> (*opened);
    editor.setSize (1569, 1200);
    editor.addToDesktop (0);
    editor.setVisible (true);
    ASSERT_TRUE (gltest::waitForContext (editor)) << "no OpenGL context";

    gltest::feedOf (processor).setGainDb (FeedSlot::L, -6.0f);
    // The meter reads the feed only when sampled, so without this call the frame would show no
    // cut.
    dynamic_cast<GainChangeMeter&> (*editor.findChildWithID ("gainMeter")).sampleFeed();
    const auto frame = gltest::renderFrame (editor);
    ASSERT_EQ (frame.width, 1569);
    ASSERT_EQ (frame.height, 1200);

    const auto& theme = ui::THEME_WarmCurrent;
    EXPECT_LE (difference (frame.at (1190, 0), theme.backgroundTop), 2) << "still the curve area";
    EXPECT_LE (difference (frame.at (1210, 0), theme.meterBackgroundTop), 2) << "the meter";
    EXPECT_LE (difference (frame.at (1410, 1199), theme.meterBackgroundBottom), 2);

    // Design columns 17 and 120 scale to 1226 and 1380; the second column is the unfilled
    // reference at the same row.
    const auto bar0 = 1200 + juce::roundToInt (17 * 1.5f);
    const auto besideTheBars = 1200 + juce::roundToInt (120 * 1.5f);
    EXPECT_GT (difference (frame.at (bar0, 880), frame.at (besideTheBars, 880)), 20) << "inside the cut";
    EXPECT_LE (difference (frame.at (bar0, 595), frame.at (besideTheBars, 595)), 2) << "above the cut";
    EXPECT_LE (difference (frame.at (bar0, 905), frame.at (besideTheBars, 905)), 2) << "below the cut";

    // The processor is told before the editor is destroyed, so it drops its reference first.
    processor.editorBeingDeleted (opened.get());
    opened.reset();
}
} // namespace
