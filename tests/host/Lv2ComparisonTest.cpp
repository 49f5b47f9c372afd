/*
 * Runs the LV2 build of the plug-in in an external host program and compares its output with the
 * processor run directly in this process, for the stereo and the multichannel edition. Each case
 * writes a saved state and a demo signal to a temporary folder. The host then renders them block
 * by block, optionally changing one control port from a given sample. The same state, blocks and
 * change are then replayed through processDirectly. A second test reads the bundle's dsp.ttl and
 * checks which port carries the not-automatic property.
 */
#include "DemoSignal.h"
#include "OfflineRenderer.h"

#include "state/ParameterIds.h"

#include <gtest/gtest.h>

namespace id = ParameterIds;

namespace
{
struct Lv2Case
{
    const char* label;
    Edition edition;
    int numChannels;
    const char* bundle;
    const char* uri;
};

// GoogleTest prints each parameterised case by its label instead of dumping its bytes.
void PrintTo (const Lv2Case& c, std::ostream* os)
{
    *os << c.label;
}

class Lv2Host : public ::testing::TestWithParam<Lv2Case>
{
protected:
    void SetUp() override
    {
        // createTempFile only yields an unused name. The folder itself is created here, and
        // TearDown removes it with its contents.
        folder = juce::File::createTempFile ("lv2");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};

void set (TalvoraAudioProcessor& processor, const char* parameterId, float value)
{
    auto* parameter = processor.getParameters().getParameter (parameterId);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** A state that exercises both stages, oversampling, the low cut, RMS, link and asymmetric mode. */
juce::MemoryBlock makeState (Edition edition)
{
    TalvoraAudioProcessor processor (edition);
    set (processor, id::attack, 8.0f);
    set (processor, id::release, 120.0f);
    set (processor, id::oversampling, 2.0f);
    set (processor, id::asymMode, 1.0f);
    set (processor, id::lowCut, 60.0f);
    set (processor, id::rmsBlend, 40.0f);
    set (processor, id::chLink, 30.0f);
    set (processor, id::mix, 90.0f);
    processor.updateCurveStereo ({ { -180.0f, -180.0f }, { -24.0f, -24.0f }, { 0.0f, -12.0f } }, { 0, 0 });
    processor.updateCurveMid ({ { -180.0f, -180.0f }, { -30.0f, -30.0f }, { 0.0f, -18.0f } }, { 0, 1 });

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// Reads a whole file as float audio and reports its rate through sampleRate. A file no registered
// format can read fails the test and yields an empty buffer.
juce::AudioBuffer<float> readAll (const juce::File& file, double& sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    EXPECT_NE (reader, nullptr) << file.getFullPathName();
    if (reader == nullptr)
        return {};
    sampleRate = reader->sampleRate;
    juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, buffer.getNumSamples());
    return buffer;
}

/** A parameter the host changes, from the block that holds a sample on. */
struct PortChange
{
    const char* parameterId = nullptr;
    float value = 0.0f;
    int atSample = 0;

    // Formats the change as the host's command-line argument, id=value@sample.
    juce::String argument() const { return juce::String (parameterId) + "=" + juce::String (value) + "@" + juce::String (atSample); }
};

/** The processor itself, run the way the LV2 host runs the plug-in. */
juce::AudioBuffer<float> processDirectly (const Lv2Case& c, const juce::MemoryBlock& state, juce::AudioBuffer<float> audio,
                                          double sampleRate, int blockSize, int& latency, const PortChange& change = {})
{
    TalvoraAudioProcessor processor (c.edition);
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    const auto channelSet = OfflineRenderer::layoutFor (c.edition, c.numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    // The stereo edition declares a second input bus, and disabling it leaves only the main
    // channels.
    if (c.edition == Edition::Stereo)
        layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (channelSet);
    EXPECT_TRUE (processor.setBusesLayout (layout));

    // The rate and block size are recorded on the processor before prepareToPlay, in the order a
    // host uses.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto count = std::min (blockSize, audio.getNumSamples() - start);
        // The block wraps the channels of audio from start onward without copying, so processing
        // overwrites audio in place. audio is a by-value parameter, so the caller's buffer is left
        // untouched.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, count);
        // The change applies from the block that holds atSample and to every block after it. With
        // blocks of 256, a change at sample 1000 is first set before the block covering 768 to
        // 1023, since 768 + 256 > 1000.
        if (change.parameterId != nullptr && start + count > change.atSample)
            set (processor, change.parameterId, change.value);
        processor.processBlock (block, midi);
    }

    // Latency is read after the blocks have run and is handed back to be checked against what the
    // host reports.
    latency = processor.getLatencySamples();
    return audio;
}
} // namespace

// The host holds every parameter's control port at its default, as it does for a session saved
// before the ports existed: the restored state must play until the host changes a port, and a
// changed port from that block on.
TEST_P (Lv2Host, PluginInAHostMatchesTheProcessorRunDirectly)
{
    const auto& c = GetParam();
    constexpr int blockSize = 256;
    const auto state = makeState (c.edition);
    const auto stateFile = folder.getChildFile ("settings.state");
    const auto input = folder.getChildFile ("in.wav");
    const auto output = folder.getChildFile ("out.wav");
    ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));
    ASSERT_TRUE (DemoSignal::write (input, c.numChannels).wasOk());

    // Listen from the start: a session saved with Delta on reopens with the port at Delta, which
    // no state holds, and the plug-in must play what the host shows.
    for (const auto& change : { PortChange {}, PortChange { id::outGain, 6.0f, 20000 }, PortChange { id::attack, 60.0f, 1000 },
                                PortChange { id::listen, 2.0f, 0 } })
    {
        // Every failure below is labelled with the change being tried.
        SCOPED_TRACE (change.parameterId != nullptr ? change.argument() : "no port changed");
        // The host gets the bundle, the plug-in URI, the state, input and output files and the
        // block size, plus the port change when there is one.
        juce::StringArray command { MORVANE_LV2_RUN, c.bundle, c.uri, stateFile.getFullPathName(),
                                    input.getFullPathName(), output.getFullPathName(), juce::String (blockSize) };
        if (change.parameterId != nullptr)
            command.add (change.argument());

        juce::ChildProcess host;
        ASSERT_TRUE (host.start (command));
        const auto report = host.readAllProcessOutput();
        // Output is read until the host closes it, then the test waits up to two minutes for exit.
        // A non-zero exit code fails the test and prints the host's report.
        ASSERT_TRUE (host.waitForProcessToFinish (120000));
        ASSERT_EQ (host.getExitCode(), 0u) << report;

        double sampleRate = 0.0;
        const auto original = readAll (input, sampleRate);
        const auto hosted = readAll (output, sampleRate);
        int latency = 0;
        const auto direct = processDirectly (c, state, original, sampleRate, blockSize, latency, change);
        // A second direct run without the change gives the restored state alone, so the port's own
        // effect can be measured. With no change, both runs are identical.
        const auto restoredOnly = processDirectly (c, state, original, sampleRate, blockSize, latency);

        ASSERT_EQ (hosted.getNumChannels(), direct.getNumChannels());
        ASSERT_EQ (hosted.getNumSamples(), direct.getNumSamples());
        // The host prints the latency it saw, which must match the processor's.
        EXPECT_TRUE (report.contains ("latency " + juce::String (latency))) << report;
        EXPECT_GT (latency, 0);

        // worst compares host with direct, changed compares direct with the dry input, and
        // changedByPort compares the direct runs with and without the change. Each keeps the
        // largest absolute sample difference over all channels.
        auto worst = 0.0f;
        auto changed = 0.0f;
        auto changedByPort = 0.0f;
        for (int channel = 0; channel < direct.getNumChannels(); ++channel)
        {
            for (int i = 0; i < direct.getNumSamples(); ++i)
            {
                worst = std::max (worst, std::abs (hosted.getSample (channel, i) - direct.getSample (channel, i)));
                changed = std::max (changed, std::abs (direct.getSample (channel, i) - original.getSample (channel, i)));
                changedByPort = std::max (changedByPort, std::abs (direct.getSample (channel, i) - restoredOnly.getSample (channel, i)));
            }
        }

        EXPECT_LT (worst, 1.0e-6f);
        EXPECT_GT (changed, 0.05f) << "the settings must change the audio for the comparison to mean something";
        // With no change the two direct runs match, so the port check applies only when a port was
        // changed.
        if (change.parameterId != nullptr)
        {
            EXPECT_GT (changedByPort, 0.01f) << "the port's new value must change the audio";
        }
    }
}

// Hosts offer automation for every port that does not say otherwise; Lookahead sets the latency.
TEST_P (Lv2Host, OnlyTheLookaheadPortIsMarkedNotAutomatic)
{
    // Splitting the Turtle text at every closing bracket gives one piece per bracketed block. A
    // port's properties therefore land in one piece as long as none of them contains a bracket.
    const auto ttl = juce::File (GetParam().bundle).getChildFile ("dsp.ttl").loadFileAsString();
    auto ports = juce::StringArray::fromTokens (ttl, "]", "");
    ports.removeEmptyStrings();

    auto marked = 0;
    for (const auto& port : ports)
    {
        if (! port.contains ("pprop:notAutomatic"))
            continue;
        ++marked;
        EXPECT_TRUE (port.contains ("lv2:symbol \"lookahead\"")) << port;
    }
    // Exactly one piece may carry the property, and it must be the lookahead port's.
    EXPECT_EQ (marked, 1);
}

// The stereo case runs two channels and the multichannel case six. Each bundle path and URI comes
// from a macro set by the build.
INSTANTIATE_TEST_SUITE_P (
    Editions, Lv2Host,
    ::testing::Values (Lv2Case { "Morvane", Edition::Stereo, 2, MORVANE_LV2_BUNDLE, MORVANE_LV2_URI },
                       Lv2Case { "MorvaneMC", Edition::MultiChannel, 6, MORVANE_MC_LV2_BUNDLE, MORVANE_MC_LV2_URI }));
