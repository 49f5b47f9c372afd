/*
 * Opens, shows and closes the editor fifty times for each edition while another thread keeps
 * calling processBlock. The test then checks that no editor is left active and that audio blocks
 * were processed. AudioThread prepares the processor before its loop starts. On destruction it
 * stops and joins the loop before releasing resources.
 */
#include "EditorTestSupport.h"

#include <thread>

using namespace editortest;

namespace
{
/** Runs the processor's audio callback on a thread of its own, as a host does. */
class AudioThread
{
public:
    explicit AudioThread (TalvoraAudioProcessor& processorToRun) : processor (processorToRun)
    {
        // Prepared before the thread starts, so processBlock never runs on an unprepared
        // processor.
        processor.prepareToPlay (48000.0, 256);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        // The loop is stopped and joined first, so no block is mid-process when releaseResources
        // runs.
        running = false;
        thread.join();
        processor.releaseResources();
    }

    int blocksProcessed() const noexcept { return blocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), 256);
        juce::MidiBuffer midi;

        while (running)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }

    TalvoraAudioProcessor& processor;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

TEST (EditorLifecycle, OpeningAndClosingFiftyTimesWhileProcessing)
{
    for (auto edition : { Edition::Stereo, Edition::MultiChannel })
    {
        TalvoraAudioProcessor processor (edition, TalvoraAudioProcessorEditor::create);
        const auto layout = edition == Edition::MultiChannel ? surroundLayout() : stereoLayout();
        ASSERT_TRUE (processor.setBusesLayout (layout));

        AudioThread audio (processor);

        for (int i = 0; i < 50; ++i)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            {
                OnDesktop window (*editor);
                // Passes 0, 10, 20, 30 and 40 pump 40 ms instead of 5, giving timers and window
                // events longer to run.
                pumpMessages (i % 10 == 0 ? 40 : 5);
            }
            // The inner scope has already taken the editor off the desktop, so it is deleted only
            // after leaving its window.
            closeEditor (processor, editor);
        }

        EXPECT_EQ (processor.getActiveEditor(), nullptr);
        // Shows the audio thread really ran alongside the editor churn.
        EXPECT_GT (audio.blocksProcessed(), 0);
    }
}
} // namespace
