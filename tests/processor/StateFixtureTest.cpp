#include "processor/PluginProcessor.h"
#include "state/ParameterIds.h"
#include "state/StateCodec.h"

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

// Parameters added after the fixtures were saved: a re-saved fixture holds them at their defaults.
constexpr std::array newerParameters { ParameterIds::lookahead, ParameterIds::listen, ParameterIds::autoMakeup };

/** A re-saved state without the newer parameters, after checking that it holds them at their defaults. */
juce::MemoryBlock withoutNewerParameters (const juce::MemoryBlock& saved)
{
    auto state = juce::ValueTree::fromXml (*StateCodec::decodeStateBlock (saved.getData(), static_cast<int> (saved.getSize())));
    for (auto* id : newerParameters)
    {
        const auto element = state.getChildWithProperty ("id", id);
        EXPECT_EQ (static_cast<float> (element.getProperty ("value", -1.0f)), 0.0f) << id;
        state.removeChild (element, nullptr);
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);
    return block;
}
} // namespace

TEST (StateFixtures, SavedStatesRestoreExactly)
{
    for (const auto* name : { "default.state", "every-parameter.state", "straight-segments.state", "mid-side.state" })
    {
        TalvoraAudioProcessor processor;
        const auto state = fixture (name);
        ASSERT_GT (state.getSize(), 0u) << name;
        EXPECT_EQ (withoutNewerParameters (restoredAndSaved (processor, state)), state) << name;
    }
}

TEST (StateFixtures, EachFixtureHoldsWhatItIsNamedFor)
{
    TalvoraAudioProcessor processor;

    restoredAndSaved (processor, fixture ("every-parameter.state"));
    for (auto* parameter : processor.getParameters().processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto newer = ranged != nullptr
                        && std::any_of (newerParameters.begin(), newerParameters.end(),
                                        [ranged] (const char* id) { return ranged->paramID == id; });
        if (ranged != nullptr && ! newer)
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

// Each fixture restored and saved again by an earlier build (resaved/): the writer must still give
// the same bytes, so that a change in how states are written shows even where it restores the same.
TEST (StateFixtures, ResavedStatesKeepTheirBytes)
{
    for (const auto* name : { "default.state", "every-parameter.state", "straight-segments.state", "mid-side.state" })
    {
        TalvoraAudioProcessor processor;
        EXPECT_EQ (restoredAndSaved (processor, fixture (name)), fixture ((juce::String ("resaved/") + name).toRawUTF8())) << name;
    }
}
