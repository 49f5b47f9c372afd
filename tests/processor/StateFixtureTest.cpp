#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

// States saved by an earlier build and checked in: sessions and presets saved then must come
// back exactly, whatever changes in how the state is read and written.
namespace
{
juce::MemoryBlock fixture (const char* name)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (juce::File (MORVANE_STATE_FIXTURE_DIR).getChildFile (name).loadFileAsData (block)) << name;
    return block;
}

juce::MemoryBlock restoredAndSaved (TalvoraAudioProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return saved;
}
} // namespace

TEST (StateFixtures, SavedStatesRestoreExactly)
{
    for (const auto* name : { "default.state", "every-parameter.state", "straight-segments.state", "mid-side.state" })
    {
        TalvoraAudioProcessor processor;
        const auto state = fixture (name);
        ASSERT_GT (state.getSize(), 0u) << name;
        EXPECT_EQ (restoredAndSaved (processor, state), state) << name;
    }
}

TEST (StateFixtures, EachFixtureHoldsWhatItIsNamedFor)
{
    TalvoraAudioProcessor processor;

    restoredAndSaved (processor, fixture ("every-parameter.state"));
    for (auto* parameter : processor.getParameters().processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            EXPECT_NE (ranged->getValue(), ranged->getDefaultValue()) << ranged->paramID;
        }
    }

    restoredAndSaved (processor, fixture ("straight-segments.state"));
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Stereo)->segLinear, (SegmentFlags { 1, 0, 1 }));

    restoredAndSaved (processor, fixture ("mid-side.state"));
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Mid)->points.size(), 3u);
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Side)->segLinear, (SegmentFlags { 0, 1 }));
}
