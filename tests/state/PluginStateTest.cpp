#include "state/ParameterIds.h"
#include "state/StateHost.h"
#include "support/OnFirstParameterChange.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

// The plug-in's own changes of the whole setting (A/B, presets) as the state announces them:
// what an open editor's undo history hears, and what counts as a host's restore.
namespace
{
void setParameter (StateHost& host, const char* id, float value)
{
    auto* p = host.getParameters().getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

float valueOf (StateHost& host, const char* id)
{
    return host.getParameters().getRawParameterValue (id)->load();
}

/** Notes the whole A/B setting on each side of every change it hears of, as an undo history does. */
struct HeardChanges : private PluginState::SettingListener
{
    explicit HeardChanges (StateHost& h) : host (h) { host.getState().addSettingListener (this); }
    ~HeardChanges() override { host.getState().removeSettingListener (this); }

    void settingWillChange() override { before.push_back (host.getCompareSlots().current()); }
    void settingChanged() override { after.push_back (host.getCompareSlots().current()); }

    StateHost& host;
    std::vector<CompareSlots::Setting> before, after;
};
} // namespace

TEST (PluginState, SwitchAndCopyAreOneChangeEachThatKeepsListenAndTheWindowSize)
{
    StateHost host;
    setParameter (host, ParameterIds::attack, 40.0f);
    setParameter (host, ParameterIds::listen, 1.0f);
    host.setEditorScale (1.5f);
    const HeardChanges heard (host);
    auto& slots = host.getCompareSlots();

    slots.copyToOther();
    setParameter (host, ParameterIds::attack, 90.0f);
    slots.switchSlot();

    ASSERT_EQ (heard.before.size(), 2u);
    ASSERT_EQ (heard.after.size(), 2u);
    EXPECT_FALSE (heard.before[0].held.has_value());
    EXPECT_EQ (heard.after[0].held, heard.before[0].state) << "a copy holds the current setting";
    EXPECT_EQ (heard.before[1].slot, CompareSlots::Slot::A);
    EXPECT_EQ (heard.after[1].slot, CompareSlots::Slot::B);

    EXPECT_FLOAT_EQ (valueOf (host, ParameterIds::attack), 40.0f) << "B is what was copied";
    EXPECT_FLOAT_EQ (valueOf (host, ParameterIds::listen), 1.0f);
    EXPECT_FLOAT_EQ (host.getEditorScale(), 1.5f);
    EXPECT_EQ (host.getState().getRestoreCount(), 0u) << "no host restore";

    // Undo's path: the setting is made current without anyone hearing of it.
    slots.apply (heard.before[1]);
    EXPECT_EQ (slots.getActive(), CompareSlots::Slot::A);
    EXPECT_FLOAT_EQ (valueOf (host, ParameterIds::attack), 90.0f);
    EXPECT_EQ (heard.after.size(), 2u);
}

TEST (PluginState, APresetLoadIsHeardAndAHostsRestoreOrProgramCountsAsARestore)
{
    StateHost host;
    setParameter (host, ParameterIds::listen, 2.0f);
    const HeardChanges heard (host);

    ASSERT_TRUE (host.getPresets().loadPreset ("Drum Bus Punch").wasOk());
    EXPECT_EQ (heard.after.size(), 1u);
    EXPECT_FLOAT_EQ (valueOf (host, ParameterIds::listen), 0.0f) << "a preset turns listen off";
    EXPECT_EQ (host.getState().getRestoreCount(), 0u);

    juce::MemoryBlock session;
    host.getStateInformation (session);
    host.setStateInformation (session.getData(), static_cast<int> (session.getSize()));
    EXPECT_EQ (host.getState().getRestoreCount(), 1u);

    // A host's program change on its own thread: no listener lives there.
    std::thread ([&] { host.setCurrentProgram (0); }).join();
    EXPECT_EQ (host.getState().getRestoreCount(), 2u);
    EXPECT_EQ (heard.after.size(), 1u);
}

// A program the host asked for before a restore ended never loads after it: the restored state
// wins, whichever thread gets the restore lock first.
TEST (PluginState, AProgramAskedForBeforeARestoreEndsNeverLoadsAfterIt)
{
    StateHost host;
    juce::MemoryBlock session;
    host.getStateInformation (session);
    auto& state = host.getState();

    const auto askedBefore = state.requestProgram();
    std::optional<bool> loaded;
    std::thread asker;
    {
        // The asker starts while the restore holds the lock, and waits for it.
        setParameter (host, ParameterIds::attack, 90.0f);
        const test::OnFirstParameterChange during (host, [&]
        {
            asker = std::thread ([&] { loaded = state.loadProgram (askedBefore, [] {}); });
        });
        host.setStateInformation (session.getData(), static_cast<int> (session.getSize()));
    }
    ASSERT_TRUE (asker.joinable()) << "the restore changed a parameter";
    asker.join();
    EXPECT_EQ (loaded, false);

    EXPECT_FALSE (state.loadProgram (askedBefore, [] {})) << "nor later";
    EXPECT_TRUE (state.loadProgram (state.requestProgram(), [] {})) << "asked for after it, it loads";
}

TEST (PluginState, AReaderKeepsItsCurveUntilItLetsGo)
{
    StateHost host;
    const auto held = host.getCurveSnapshot (CurveMode::Mid);

    host.updateCurve (CurveMode::Mid, { { -180.0f, -180.0f }, { -30.0f, -40.0f }, { 0.0f, -20.0f } }, { 0, 0 });

    EXPECT_EQ (held->points.size(), 2u);
    EXPECT_FLOAT_EQ (held->evaluate (-60.0f), -60.0f);
    EXPECT_EQ (host.getCurveSnapshot (CurveMode::Mid)->points.size(), 3u);
    EXPECT_EQ (host.getCurveSnapshot (CurveMode::Stereo)->points.size(), 2u);
}

TEST (PluginState, AReplacementBasedOnAnOutdatedCurvePublishesNothing)
{
    StateHost host;
    auto& state = host.getState();
    const auto seen = state.getCurveSnapshot (CurveMode::Stereo);
    const CurvePoints edited { { -180.0f, -180.0f }, { -40.0f, -50.0f }, { 0.0f, -10.0f } };

    state.updateCurve (CurveMode::Stereo, { { -180.0f, -160.0f }, { 0.0f, -6.0f } }, { 1 }); // a restore, say
    const auto restored = state.getCurveSnapshot (CurveMode::Stereo);

    EXPECT_EQ (state.replaceCurve (CurveMode::Stereo, seen, edited, { 0, 0 }), nullptr);
    EXPECT_EQ (state.getCurveSnapshot (CurveMode::Stereo), restored);

    const auto replaced = state.replaceCurve (CurveMode::Stereo, restored, edited, { 0, 0 });
    ASSERT_NE (replaced, nullptr);
    EXPECT_EQ (state.getCurveSnapshot (CurveMode::Stereo), replaced);
    EXPECT_EQ (replaced->points, edited);
}
