/*
 * Opens and closes the plug-in editor fifty times for each edition while a second thread keeps
 * calling processBlock, checking each time that an OpenGL context attaches, a frame renders
 * without GL errors and the background is drawn. The two threads share only the processor; the
 * atomic flag ends the audio loop before the join.
 */
#include "gl/FrameReader.h"
#include "gl/GLTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Opening and closing the editor while the host keeps processing: every cycle creates the
// context (so every GPU object is built), draws a frame and releases everything again.
TEST (EditorGLLifecycle, OpeningAndClosingFiftyTimesWhileProcessing)
{
    for (auto edition : { Edition::Stereo, Edition::MultiChannel })
    {
        TalvoraAudioProcessor processor (edition, TalvoraAudioProcessorEditor::create);
        processor.prepareToPlay (48000.0, 256);

        std::atomic<bool> running { true };
        std::thread audio ([&]
        {
            // Enough channels for both the inputs and the outputs.
            juce::AudioBuffer<float> buffer (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), 256);
            juce::MidiBuffer midi;

            for (auto phase = 0; running; ++phase)
            {
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (ch, i, 0.5f * std::sin (0.05f * static_cast<float> (phase * 256 + i)));

                processor.processBlock (buffer, midi);
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });

        for (int cycle = 0; cycle < 50; ++cycle)
        {
            // Owned only for this cycle: its destruction at the end of the iteration closes the
            // editor.
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            auto* pluginEditor = dynamic_cast<TalvoraAudioProcessorEditor*> (editor.get());
            ASSERT_NE (pluginEditor, nullptr);

            editor->addToDesktop (0);
            editor->setVisible (true);
            ASSERT_TRUE (gltest::waitForContext (*editor)) << "cycle " << cycle;

            const auto frame = gltest::renderFrame (*pluginEditor);
            EXPECT_EQ (frame.glErrors, 0) << "cycle " << cycle;
            EXPECT_NE (frame.at (400, 799), juce::Colours::black) << "the background was drawn, cycle " << cycle;

            if (cycle % 10 == 0)
                gltest::runMessageLoopFor (50);
        }

        running = false;
        audio.join();
        // Every editor has been destroyed, so none may still be registered.
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }
}
} // namespace
