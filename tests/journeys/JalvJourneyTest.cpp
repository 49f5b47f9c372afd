#include "JalvSession.h"
#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

/**
    The LV2 plug-in with its editor inside jalv, driven through the X server as a person drives
    it. jalv saves what the plug-in holds and what its control ports show, and both are read
    back. Skipped without a display, jalv or JACK (tools/install-deps.sh installs them).
*/
namespace
{
// A value read back through a port's text in the saved file.
constexpr float tolerance = 1.0e-3f;

// Time for the editor to report the last preset's values to the host (it does so 30 times a second).
constexpr int reportingMilliseconds = 200;

// How long a person looks at the result of their keys before saving.
constexpr int lookingMilliseconds = 500;

class JalvJourney : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! input.isAvailable())
            GTEST_SKIP() << "needs an X display with XTest: run under tools/with-display.sh";

        if (const auto missing = JalvSession::missingPrograms(); ! missing.isEmpty())
            GTEST_SKIP() << missing.joinIntoString (", ") << " not installed (tools/install-deps.sh)";

        jalv = std::make_unique<JalvSession> (input, juce::File (MORVANE_LV2_BUNDLE), MORVANE_LV2_URI, editor->getWidth(), editor->getHeight());
        ASSERT_TRUE (jalv->isRunning()) << "the editor did not show in jalv: " << jalv->describeWindows();
    }

    /** Saves through jalv and checks that the plug-in holds the named preset unedited, and that
        the host's control ports show the values the plug-in holds. */
    void expectWholePreset (const juce::String& expectedName)
    {
        const auto saved = jalv->save();
        ASSERT_TRUE (saved.has_value()) << "jalv saved nothing";

        TalvoraAudioProcessor outcome;
        outcome.setStateInformation (saved->plugin.getData(), static_cast<int> (saved->plugin.getSize()));
        auto& presets = outcome.getPresets();
        EXPECT_EQ (presets.getCurrentName(), expectedName);
        EXPECT_FALSE (presets.isEdited()) << "the editor shows \"" << presets.getCurrentName() << " *\"";

        for (auto* parameter : outcome.juce::AudioProcessor::getParameters())
        {
            const auto& ranged = dynamic_cast<const juce::RangedAudioParameter&> (*parameter);
            const auto port = saved->controlPorts.find (ranged.getParameterID());
            ASSERT_NE (port, saved->controlPorts.end()) << ranged.getParameterID();
            EXPECT_NEAR (port->second, ranged.convertFrom0to1 (ranged.getValue()), tolerance)
                << "jalv shows " << ranged.getParameterID() << " unlike the plug-in, in " << expectedName;
        }
    }

    XInput input;
    TalvoraAudioProcessor layoutProcessor { Edition::Stereo, TalvoraAudioProcessorEditor::create };
    std::unique_ptr<juce::AudioProcessorEditor> editor { layoutProcessor.createEditor() };
    std::unique_ptr<JalvSession> jalv;
};

// Page Down three times in quick succession, twice: the third preset on loads whole, and jalv's
// controls follow it. The audio engine is held while the keys go, as on a machine that cannot
// keep up, so the host passes the editor's reports of the first two presets to the plug-in
// after the third has loaded. jalv passes the keys on to the editor's window: no click first.
TEST_F (JalvJourney, PresetsSteppedQuicklyLoadWhole)
{
    const auto names = layoutProcessor.getPresets().getAllPresetNames();
    constexpr int keysPerRound = 3, rounds = 2;

    for (int round = 1; round <= rounds; ++round)
    {
        jalv->holdAudio();
        for (int i = 0; i < keysPerRound; ++i)
            input.key ("Next");

        input.settle (reportingMilliseconds);
        jalv->releaseAudio();
        input.settle (lookingMilliseconds);
        expectWholePreset (names[round * keysPerRound % names.size()]);
    }
}
} // namespace
