#include "EditorTestSupport.h"

#include "state/ParameterIds.h"

using namespace editortest;

// Match is switched by a click in the window and shows its turn; Auto Make-up shows what it adds.
TEST (LoudnessBar, MatchSwitchesByClickAndTheFiguresFollow)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display: run under tools/with-display.sh";

    EditorWindow ui (Edition::Stereo, stereoLayout());
    pumpMessages (100);
    auto& bar = child<LoudnessBar> (*ui.editor, "loudnessBar");
    auto& button = child<juce::TextButton> (*ui.editor, "matchButton");
    EXPECT_EQ (bar.figures(), "");

    ui.mouse->click (ui.mouse->at (button, button.getLocalBounds().getCentre().toFloat()));
    pumpMessages();
    EXPECT_TRUE (ui.processor.isMatching());
    bar.refresh();
    EXPECT_EQ (bar.figures(), "match 0.0 dB");

    ui.processor.updateCurveStereo ({ { -180.0f, -180.0f }, { -30.0f, -30.0f }, { 0.0f, -15.0f } }, { 1, 1 });
    auto* autoMakeup = ui.processor.getParameters().getParameter (ParameterIds::autoMakeup);
    autoMakeup->setValueNotifyingHost (1.0f);
    bar.refresh();
    EXPECT_EQ (bar.figures(), "match 0.0 dB, make-up +6.0 dB");

    ui.mouse->click (ui.mouse->at (button, button.getLocalBounds().getCentre().toFloat()));
    pumpMessages();
    EXPECT_FALSE (ui.processor.isMatching());
    EXPECT_EQ (bar.figures(), "make-up +6.0 dB");

    // A listening aid: a saved session never brings it back on.
    juce::MemoryBlock saved;
    ui.processor.getStateInformation (saved);
    EXPECT_FALSE (saved.toString().contains ("match"));
}
