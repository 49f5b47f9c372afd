#include "XInput.h"
#include "editor/EditorTestSupport.h"

#include "state/ParameterIds.h"

#include <cmath>

/**
    The level meters' peak numbers in an open editor as a person uses them while music plays:
    the real pointer through the X server clicks a number, which clears it and no other.
*/
namespace
{
using namespace editortest;

constexpr double rate = 48000.0;
constexpr int blockSize = 480;

/** Plays a sine peaking at -6 dBFS through the processor for a while, a block each 10 ms, as a host does. */
void play (TalvoraAudioProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.5f * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (b * blockSize + i) / rate)));

        processor.processBlock (buffer, midi);
        pumpMessages (10);
    }
}

TEST (LevelMeterJourney, AClickOnAPeakNumberClearsItAndNoOther)
{
    XInput input;
    if (! input.isAvailable())
        GTEST_SKIP() << "needs an X display with XTest: run under tools/with-display.sh";

    TalvoraAudioProcessor processor { Edition::Stereo, TalvoraAudioProcessorEditor::create };
    setParameter (processor, ParameterIds::outGain, -6.0f);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing() && editor->getPeer() != nullptr; }));
    pumpMessages (300);

    // The editor's own polls take the levels while the music plays.
    auto& meters = child<LevelMeters> (*editor, "levelMeters");
    play (processor, 40);
    ASSERT_TRUE (pumpUntil ([&] { return meters.getReadoutText (1) == "-12.0"; })) << meters.getReadoutText (1);
    EXPECT_EQ (meters.getReadoutText (0), "-6.0");

    // The music stops; the numbers stay until clicked.
    pumpMessages (300);
    EXPECT_EQ (meters.getReadoutText (0), "-6.0");

    const auto layout = LevelMeterModel::computeLayout (meters.getWidth(), meters.getHeight(), 2);
    const auto onScreen = meters.localPointToGlobal (layout.meters[0].readout.getCentre());
    input.click (onScreen.x, onScreen.y);

    EXPECT_TRUE (pumpUntil ([&] { return meters.getReadoutText (0) == juce::String::fromUTF8 ("\xe2\x80\x93"); }))
        << "the In number reads " << meters.getReadoutText (0);
    EXPECT_EQ (meters.getReadoutText (1), "-12.0") << "the Out number is not the one clicked";

    // Played again, the cleared number comes back from the new peaks alone.
    play (processor, 20);
    EXPECT_TRUE (pumpUntil ([&] { return meters.getReadoutText (0) == "-6.0"; })) << meters.getReadoutText (0);

    closeEditor (processor, editor);
}
} // namespace
