/*
 * Checks the processor's frame toward a host for both editions: which bus layouts it accepts, its
 * fixed answers to a host's queries, and the curves it starts with. It also checks that an
 * oversampling change made from the host side is flagged for a latency report. Helpers build
 * layouts and set parameters by their real value, and each layout case gets a fresh processor.
 */
#include "processor/PluginProcessor.h"
#include "state/ParameterIds.h"

#include "support/BusLayouts.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;
using Layout = juce::AudioProcessor::BusesLayout;

using test::layout;

// Builds a layout with only the given input bus and no output bus, for the case where a host
// offers no output.
Layout withoutOutput (Set in)
{
    Layout l;
    l.inputBuses.add (in);
    return l;
}

// Sets a parameter from its real value: convertTo0to1 maps it through the parameter's range, then
// setValueNotifyingHost applies it as a host automation change would. The id must name an existing
// parameter.
void setParameter (TalvoraAudioProcessor& processor, const char* id, float value)
{
    auto* p = processor.getParameters().getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// One row of the layout table: a label for failure output, the edition to build, the layout
// offered, and whether isBusesLayoutSupported should accept it.
struct LayoutCase
{
    const char* name;
    Edition edition;
    Layout layout;
    bool accepted;
};
} // namespace

TEST (ProcessorFrame, LayoutRulesOfBothEditions)
{
    // By this table, the stereo edition takes mono or stereo with matching input and output, plus
    // a sidechain that is disabled, mono or stereo. The multichannel edition takes one input bus
    // whose set matches the output, from 3 channels (LCR) up to 32, and refuses stereo and 33
    // channels.
    const LayoutCase cases[] = {
        { "mono", Edition::Stereo, layout (Set::mono(), Set::mono()), true },
        { "stereo", Edition::Stereo, layout (Set::stereo(), Set::stereo()), true },
        { "stereo, disabled sidechain", Edition::Stereo, layout (Set::stereo(), Set::stereo(), Set::disabled()), true },
        { "stereo, mono sidechain", Edition::Stereo, layout (Set::stereo(), Set::stereo(), Set::mono()), true },
        { "stereo, stereo sidechain", Edition::Stereo, layout (Set::stereo(), Set::stereo(), Set::stereo()), true },
        { "mono in, stereo out", Edition::Stereo, layout (Set::mono(), Set::stereo()), false },
        { "three-channel sidechain", Edition::Stereo, layout (Set::stereo(), Set::stereo(), Set::createLCR()), false },
        { "no output bus", Edition::Stereo, withoutOutput (Set::stereo()), false },
        { "5.1 on the stereo edition", Edition::Stereo, layout (Set::create5point1(), Set::create5point1()), false },
        { "5.1", Edition::MultiChannel, layout (Set::create5point1(), Set::create5point1()), true },
        { "stereo on multichannel", Edition::MultiChannel, layout (Set::stereo(), Set::stereo()), false },
        { "5.1 in, 7.1 out", Edition::MultiChannel, layout (Set::create5point1(), Set::create7point1()), false },
        { "second input bus", Edition::MultiChannel, layout (Set::create5point1(), Set::create5point1(), Set::disabled()), false },
        { "32 channels", Edition::MultiChannel, layout (Set::discreteChannels (32), Set::discreteChannels (32)), true },
        { "33 channels", Edition::MultiChannel, layout (Set::discreteChannels (33), Set::discreteChannels (33)), false },
        { "3 channels", Edition::MultiChannel, layout (Set::createLCR(), Set::createLCR()), true },
    };

    for (const auto& c : cases)
    {
        // A new processor per case, so each answer depends on that case's edition alone.
        TalvoraAudioProcessor processor (c.edition);
        EXPECT_EQ (processor.isBusesLayoutSupported (c.layout), c.accepted) << c.name;
    }
}

TEST (ProcessorFrame, AnswersTheHostsQuestions)
{
    for (auto edition : { Edition::Stereo, Edition::MultiChannel })
    {
        TalvoraAudioProcessor processor (edition);
        // The reported name differs between the two editions.
        EXPECT_EQ (processor.getName(), edition == Edition::Stereo ? "Morvane" : "MorvaneMC");
        EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
        EXPECT_EQ (processor.getProgramName (processor.getCurrentProgram()), "Init");
        EXPECT_FALSE (processor.acceptsMidi());
        EXPECT_FALSE (processor.producesMidi());
        EXPECT_FALSE (processor.isMidiEffect());
        // The window comes from the factory the plug-in entry supplies; without one there is none.
        EXPECT_FALSE (processor.hasEditor());
        EXPECT_EQ (processor.createEditorIfNeeded(), nullptr);
        // The stereo edition has a second input bus for the sidechain; the multichannel edition
        // has only the main input.
        EXPECT_EQ (processor.getBusCount (true), edition == Edition::Stereo ? 2 : 1);
        EXPECT_EQ (processor.getBusCount (false), 1);

        for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
        {
            // Every curve mode starts as the identity line from -120 dB to 0 dB. That is two
            // points, so one segment, whose flag is 0.
            const auto curve = processor.getCurveSnapshot (mode);
            ASSERT_NE (curve, nullptr);
            EXPECT_EQ (curve->points, (CurvePoints { { -120.0f, -120.0f }, { 0.0f, 0.0f } }));
            EXPECT_EQ (curve->segLinear, (SegmentFlags { 0 }));
        }
    }
}

TEST (ProcessorFrame, OversamplingChangesFromTheHostAreReportedAtTheNextBlock)
{
    TalvoraAudioProcessor processor;

    // Each mode differs from the one before it, so every set is a real change. The block before
    // each set must leave no report pending, so the flag seen afterwards comes from that change
    // alone.
    for (const auto mode : { 3, 0, 2, 1 })
    {
        juce::AudioBuffer<float> buffer (2, 16);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        ASSERT_FALSE (processor.isLatencyReportPending());

        setParameter (processor, ParameterIds::oversampling, static_cast<float> (mode));
        // The new mode is readable straight after the parameter changes, before any block has run.
        EXPECT_EQ (processor.getOversamplingMode(), mode);
        EXPECT_TRUE (processor.isLatencyReportPending());
    }
}

