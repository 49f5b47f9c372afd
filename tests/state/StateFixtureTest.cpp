#include "presets/PresetState.h"
#include "state/ParameterIds.h"
#include "state/ParameterTable.h"
#include "state/StateCodec.h"
#include "state/StateFormat.h"
#include "state/StateHost.h"

#include <gtest/gtest.h>

// States and preset files saved by earlier builds and checked in: sessions and presets saved then
// must come back exactly, whatever changes in how the state is read and written.
namespace
{
struct Fixture
{
    const char* name;
    Edition edition;
};

constexpr Fixture stateFixtures[] {
    { "default.state", Edition::Stereo },
    { "every-parameter.state", Edition::Stereo },
    { "straight-segments.state", Edition::Stereo },
    { "mid-side.state", Edition::Stereo },
    { "mc-default.state", Edition::MultiChannel },
    { "mc-every-parameter.state", Edition::MultiChannel },
};

constexpr Fixture presetFixtures[] {
    { "every-parameter.morvanepreset", Edition::Stereo },
    { "mc-every-parameter.morvanepreset", Edition::MultiChannel },
};

juce::File fixtureFile (const juce::String& name)
{
    return juce::File (MORVANE_STATE_FIXTURE_DIR).getChildFile (name);
}

juce::MemoryBlock fixture (const juce::String& name)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (fixtureFile (name).loadFileAsData (block)) << name;
    return block;
}

juce::ValueTree documentOf (const juce::MemoryBlock& block)
{
    const auto xml = StateCodec::decodeStateBlock (block.getData(), static_cast<int> (block.getSize()));
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

juce::MemoryBlock restoredAndSaved (StateHost& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return saved;
}

/**
    A re-saved state as the format of `original` would have it: without the version, and without
    the parameters introduced since that the original lacks, after checking that the migrations
    gave each of them its value for older states.
*/
juce::MemoryBlock inFormatOf (const juce::MemoryBlock& original, const juce::MemoryBlock& saved)
{
    const auto before = documentOf (original);
    auto state = documentOf (saved);
    state.removeProperty (StateFormat::versionProperty, nullptr);

    for (const auto& migration : StateFormat::migrations())
        for (const auto& [id, valueInOlderStates] : migration.introduced)
            if (migration.version > StateFormat::versionOf (before) && ! StateCodec::holdsParameter (before, id))
            {
                const auto element = state.getChildWithProperty ("id", id);
                EXPECT_EQ (static_cast<float> (element.getProperty ("value", -1.0f)), valueInOlderStates) << id;
                state.removeChild (element, nullptr);
            }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);
    return block;
}
} // namespace

TEST (StateFixtures, SavedStatesRestoreExactly)
{
    for (const auto& [name, edition] : stateFixtures)
    {
        StateHost processor (edition);
        const auto state = fixture (name);
        ASSERT_GT (state.getSize(), 0u) << name;
        EXPECT_EQ (inFormatOf (state, restoredAndSaved (processor, state)), state) << name;
    }
}

TEST (StateFixtures, EachFixtureHoldsWhatItIsNamedFor)
{
    // Every parameter a fixture named so holds is away from its default; listen is always saved off.
    for (const auto& [name, edition] : { Fixture { "every-parameter.state", Edition::Stereo },
                                         Fixture { "mc-every-parameter.state", Edition::MultiChannel } })
    {
        StateHost processor (edition);
        const auto state = fixture (name);
        const auto document = documentOf (state);
        restoredAndSaved (processor, state);

        for (const auto& spec : parametersOf (edition))
        {
            const auto* parameter = processor.getParameters().getParameter (spec.id);
            if (juce::String (spec.id) != ParameterIds::listen && StateCodec::holdsParameter (document, spec.id))
            {
                EXPECT_NE (parameter->getValue(), parameter->getDefaultValue()) << name << ": " << spec.id;
            }
        }
        EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Stereo)->segLinear, (edition == Edition::Stereo ? SegmentFlags { 0 } : SegmentFlags { 1, 0, 1 }));
    }

    StateHost processor;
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
    for (const auto& [name, edition] : stateFixtures)
    {
        StateHost processor (edition);
        EXPECT_EQ (restoredAndSaved (processor, fixture (name)), fixture (juce::String ("resaved/") + name)) << name;
    }
}

// A preset file loads what it holds, and saving it again gives the bytes an earlier build gave.
TEST (StateFixtures, PresetFilesLoadExactlyAndResaveToTheSameBytes)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("morvane-preset-fixtures", "");

    for (const auto& [name, edition] : presetFixtures)
    {
        StateHost processor (edition);
        auto& presets = processor.getPresets();
        presets.setUserFolder (folder);
        ASSERT_TRUE (presets.loadPresetFile (fixtureFile (name)).wasOk()) << name;
        EXPECT_TRUE (presets.getLoadNotice().isEmpty()) << name;

        juce::MemoryBlock current;
        processor.getStateInformation (current);
        EXPECT_TRUE (PresetState::Content::of (documentOf (fixture (name))).matches (PresetState::Content::of (documentOf (current)))) << name;

        ASSERT_TRUE (presets.saveUserPreset (presets.getCurrentName()).wasOk()) << name;
        juce::MemoryBlock resaved;
        ASSERT_TRUE (presets.userPresetFile (presets.getCurrentName()).loadFileAsData (resaved));
        EXPECT_EQ (resaved, fixture (juce::String ("resaved/") + name)) << name;
    }
    folder.deleteRecursively();
}
