#include "DemoSignal.h"
#include "OfflineRenderer.h"

#include <gtest/gtest.h>

namespace
{
/** A scratch folder with a demo input, removed afterwards. */
class Render : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("render");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (DemoSignal::write (file ("demo.wav"), 2).wasOk());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    /** Parses and runs a command line; the error message, or empty on success. */
    juce::String run (const juce::String& commandLine, RenderSummary* summary = nullptr)
    {
        RenderOptions options;
        auto args = juce::StringArray::fromTokens (commandLine.replace ("@", folder.getFullPathName() + "/"), " ", "");
        if (const auto parsed = RenderOptions::parse (args, options); parsed.failed())
            return parsed.getErrorMessage();

        OfflineRenderer renderer (options);
        if (const auto configured = renderer.configure(); configured.failed())
            return configured.getErrorMessage();

        RenderSummary local;
        if (options.input != juce::File())
            if (const auto rendered = renderer.render (summary != nullptr ? *summary : local, {}); rendered.failed())
                return rendered.getErrorMessage();

        if (options.stateToSave != juce::File())
            if (const auto saved = renderer.saveState (options.stateToSave); saved.failed())
                return saved.getErrorMessage();

        return {};
    }

    juce::AudioBuffer<float> read (const juce::String& name) const
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file (name)));
        juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }

    juce::File folder;
};
} // namespace

TEST_F (Render, WrongInputFailsWithOneLineAndLeavesNoOutput)
{
    const std::pair<const char*, const char*> cases[] {
        { "@missing.wav @out.wav", "no such input file" },
        { "@demo.wav @out.wav --set nope=1", "unknown parameter ID 'nope'" },
        { "@demo.wav @out.wav --set attack=300", "outside the range of attack" },
        { "@demo.wav @out.wav --set oversampling=16x", "is not a value for oversampling" },
        { "@demo.wav @out.wav --curve stereo=0:0,-10:-5", "malformed curve" },
        { "@demo.wav @out.wav --curve mid=-180:-180,0:x", "malformed curve" },
        { "@demo.wav @out.wav --curve stereo=-180:-180,0:-10 --flags stereo=011", "malformed flags" },
        { "@demo.wav @out.wav --edition mc", "takes 3 to 32 channels" },
        { "@demo.wav @out.wav --edition mc --set scSource=Ext", "unknown parameter ID 'scSource'" },
        { "@demo.wav @out.wav --state @demo.wav", "not a Morvane state file" },
        { "@demo.wav @out.wav --state @nothing.bin", "cannot read state file" },
        { "@demo.wav @out.mp3", "unknown output format" },
        { "@demo.wav", "give an input and an output file" },
    };

    for (const auto& [commandLine, expected] : cases)
    {
        const auto error = run (commandLine);
        EXPECT_TRUE (error.contains (expected)) << commandLine << " -> " << error;
        EXPECT_FALSE (error.containsChar ('\n')) << commandLine;
        EXPECT_FALSE (file ("out.wav").exists() || file ("out.mp3").exists()) << commandLine;
    }
}

TEST_F (Render, OutputIsLatencyCompensatedInEveryMode)
{
    // A 1 kHz tone: well inside the band where the oversamplers' delay equals their latency.
    {
        juce::WavAudioFormat wav;
        auto stream = file ("tone.wav").createOutputStream();
        const std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        juce::AudioBuffer<float> tone (1, 48000);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * static_cast<float> (i) / 48000.0f));
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()));
    }
    const auto input = read ("tone.wav");

    for (const auto mode : { 0, 1, 2, 3 })
    {
        RenderSummary summary;
        ASSERT_EQ (run ("@tone.wav @out.wav --set mix=100 --set oversampling=" + juce::String (mode), &summary), "");
        EXPECT_EQ (summary.latencySamples > 0, mode > 0);

        // Default curves change no gain, so the output is the input through the oversampler's filters.
        const auto output = read ("out.wav");
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());

        auto bestLag = 0;
        auto best = -1.0;
        for (int lag = -4; lag <= 4; ++lag)
        {
            auto correlation = 0.0;
            for (int i = 1000; i < 40000; ++i)
                correlation += input.getSample (0, i) * output.getSample (0, i + lag);
            if (correlation > best)
                std::tie (best, bestLag) = std::pair { correlation, lag };
        }
        EXPECT_EQ (bestLag, 0) << mode;
        file ("out.wav").deleteFile();
    }
}

TEST_F (Render, StateFileRoundTripsAndCarriesCurvesAndParameters)
{
    ASSERT_EQ (run ("--save-state @a.state --set attack=12 --set asymMode=on --curve side=-180:-180,-40:-40,0:-20 --flags side=01"), "");
    ASSERT_EQ (run ("--state @a.state --save-state @b.state"), "");

    juce::MemoryBlock a, b;
    ASSERT_TRUE (file ("a.state").loadFileAsData (a));
    ASSERT_TRUE (file ("b.state").loadFileAsData (b));
    EXPECT_EQ (a, b);

    TalvoraAudioProcessor processor;
    processor.setStateInformation (a.getData(), static_cast<int> (a.getSize()));
    EXPECT_FLOAT_EQ (processor.getParameters().getRawParameterValue ("attack")->load(), 12.0f);
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Side)->points.size(), 3u);
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Side)->segLinear, (SegmentFlags { 0, 1 }));
}

TEST_F (Render, MultichannelLayoutsFollowTheChannelCount)
{
    EXPECT_EQ (OfflineRenderer::layoutFor (Edition::MultiChannel, 6), juce::AudioChannelSet::create5point1());
    EXPECT_EQ (OfflineRenderer::layoutFor (Edition::MultiChannel, 12), juce::AudioChannelSet::create7point1point4());
    EXPECT_EQ (OfflineRenderer::layoutFor (Edition::MultiChannel, 9), juce::AudioChannelSet::discreteChannels (9));
    EXPECT_EQ (OfflineRenderer::layoutFor (Edition::Stereo, 1), juce::AudioChannelSet::mono());

    ASSERT_TRUE (DemoSignal::write (file ("six.flac"), 6).wasOk());
    RenderSummary summary;
    ASSERT_EQ (run ("--edition mc @six.flac @six-out.wav --set asymMode=1 --curve stereo=-180:-180,-30:-30,0:-15", &summary), "");
    EXPECT_EQ (read ("six-out.wav").getNumChannels(), 6);
    EXPECT_EQ (summary.lanes.size(), 4u);
    EXPECT_LT (summary.lanes[0].peakDb, -1.0f) << "the loud part is compressed";
}
