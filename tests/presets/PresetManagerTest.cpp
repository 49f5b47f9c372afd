/*
 * Tests the preset manager through a StateHost processor: saving, loading, renaming, deleting and
 * stepping through user presets. It checks that damaged, foreign or unusual files are refused with
 * a message naming the file while the state stays as it was, and which names are accepted. It also
 * covers how presets and host sessions differ over window size, the edited flag and program
 * changes, including changes made from other threads. The UserPresets fixture points the manager
 * at a fresh temporary folder before each test and deletes it after, so no test sees another
 * test's files. Most comparisons use stateOf, the bytes a host would save.
 */
#include "presets/PresetManager.h"
#include "state/EditorScale.h"
#include "state/ParameterIds.h"
#include "state/StateFormat.h"
#include "state/StateHost.h"
#include "support/MessageLoop.h"
#include "support/OnFirstParameterChange.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <thread>

namespace
{
// These are the bytes a host would store, and tests compare them to show that a failed load
// changed nothing.
juce::MemoryBlock stateOf (StateHost& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void setParameter (StateHost& processor, const char* id, float value)
{
    auto* p = processor.getParameters().getParameter (id);
    // Takes a value in the parameter's own range, normalises it and sets it with listeners
    // notified.
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// makeSomethingOwn puts this into the Side curve, and later loads compare against it to show the
// curve came along.
const CurvePoints drawnCurve { { -180.0f, -180.0f }, { -30.0f, -30.0f }, { 0.0f, -12.0f } };

/** A processor whose user presets live in a temporary folder, never in the real home folder. */
class UserPresets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentChildFile picks a name not yet taken, so the folder does not exist until
        // something creates it; tests that write files by hand call createDirectory first.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("morvane-presets", "");
        presets().setUserFolder (folder);
    }

    void TearDown() override { folder.deleteRecursively(); }

    PresetManager& presets() { return processor.getPresets(); }

    void makeSomethingOwn()
    {
        // Changes two parameters and the Side curve, so the state differs from Init and a round
        // trip has something to carry.
        setParameter (processor, ParameterIds::attack, 12.0f);
        setParameter (processor, ParameterIds::mix, 64.0f);
        processor.updateCurve (CurveMode::Side, drawnCurve, { 1, 0 });
    }

    StateHost processor;
    juce::File folder;
};
} // namespace

TEST_F (UserPresets, SavedPresetIsTheSavedStateAndReloadsInAnotherInstance)
{
    makeSomethingOwn();
    // The surrounding spaces are trimmed, so both the file and the current name become "Slow
    // Glue".
    ASSERT_TRUE (presets().saveUserPreset ("  Slow Glue ").wasOk());

    const auto file = folder.getChildFile (juce::String ("Slow Glue") + PresetManager::fileExtension);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (presets().getCurrentName(), "Slow Glue");
    EXPECT_FALSE (presets().isEdited());

    juce::MemoryBlock fileBytes;
    file.loadFileAsData (fileBytes);
    auto hostState = PresetState::fromBlock (stateOf (processor));
    // The editor scale is removed from the host state before comparing, since the file leaves it
    // out.
    hostState.removeProperty (EditorScale::stateAttribute, nullptr);
    EXPECT_EQ (fileBytes, PresetState::toBlock (hostState)) << "a preset file holds what a host saves, but the window size";

    StateHost other;
    other.getPresets().setUserFolder (folder);
    EXPECT_TRUE (other.getPresets().getUserPresetNames().contains ("Slow Glue"));
    ASSERT_TRUE (other.getPresets().loadPreset ("Slow Glue").wasOk());

    // A second processor that loads the file reaches byte-identical state.
    EXPECT_EQ (stateOf (other), stateOf (processor));
    EXPECT_EQ (other.getCurveSnapshot (CurveMode::Side)->points, drawnCurve);
    EXPECT_FALSE (other.getPresets().isEdited());

    setParameter (other, ParameterIds::mix, 30.0f);
    EXPECT_TRUE (other.getPresets().isEdited());
    setParameter (other, ParameterIds::mix, 64.0f);
    // Setting mix back to its saved value clears the flag, so the edited state is judged against
    // the preset rather than by whether any change happened.
    EXPECT_FALSE (other.getPresets().isEdited());
    other.updateCurve (CurveMode::Stereo, drawnCurve, { 0, 0 });
    EXPECT_TRUE (other.getPresets().isEdited()) << "a curve edit counts as an edit";
}

TEST_F (UserPresets, AStateSavedByAHostLoadsAsAPresetFile)
{
    makeSomethingOwn();
    const auto sessionState = stateOf (processor);
    // A raw host state saved under the preset extension; the name it loads under is the file name
    // without the extension.
    const auto file = folder.getChildFile ("from host.morvanepreset");
    folder.createDirectory();
    file.replaceWithData (sessionState.getData(), sessionState.getSize());

    StateHost other;
    ASSERT_TRUE (other.getPresets().loadPresetFile (file).wasOk());
    EXPECT_EQ (other.getPresets().getCurrentName(), "from host");
    EXPECT_EQ (other.getCurveSnapshot (CurveMode::Side)->points, drawnCurve);
    EXPECT_NEAR (other.getParameters().getRawParameterValue (ParameterIds::attack)->load(), 12.0f, 1e-3f);
}

TEST_F (UserPresets, DamagedFilesSayWhatIsWrongAndChangeNothing)
{
    makeSomethingOwn();
    ASSERT_TRUE (presets().saveUserPreset ("Good").wasOk());
    const auto before = stateOf (processor);

    // The first half of a valid state's bytes.
    juce::MemoryBlock truncated (before.getData(), before.getSize() / 2);
    juce::MemoryBlock foreignXml;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SOMETHING_ELSE"), foreignXml);
    juce::MemoryBlock lyingLength (before);
    lyingLength[7] = static_cast<char> (0x7f); // a length far past the end of the file
    juce::MemoryBlock noise;
    // 4096 single bytes, each taken from the loop counter.
    for (int i = 0; i < 4096; ++i)
        noise.append (&i, 1);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", {} }, { "truncated", truncated }, { "foreign", foreignXml }, { "noise", noise },
        { "wrongmagic", juce::MemoryBlock ("RIFF....WAVEfmt ", 16) },
    };

    for (const auto& [name, bytes] : cases)
    {
        const auto file = folder.getChildFile (juce::String (name) + PresetManager::fileExtension);
        file.replaceWithData (bytes.getData(), bytes.getSize());

        // Each case is loaded by name from the user folder. The error must name the file, and the
        // state must still match the bytes taken before.
        const auto result = presets().loadPreset (name);
        EXPECT_TRUE (result.failed()) << name;
        EXPECT_TRUE (result.getErrorMessage().contains (file.getFileName())) << result.getErrorMessage();
        EXPECT_EQ (stateOf (processor), before) << name;
    }

    // A length field that claims more than the file holds: the text is read as far as it goes.
    const auto lying = folder.getChildFile (juce::String ("lying") + PresetManager::fileExtension);
    lying.replaceWithData (lyingLength.getData(), lyingLength.getSize());
    // Text that stops short is accepted, so this load succeeds; it comes after the loop that
    // compares states with before.
    EXPECT_TRUE (presets().loadPreset ("lying").wasOk());

    // A missing file path and an unknown name both fail.
    EXPECT_TRUE (presets().loadPresetFile (folder.getChildFile ("missing.morvanepreset")).failed());
    EXPECT_TRUE (presets().loadPreset ("No Such Preset").failed());
}

TEST_F (UserPresets, RenameAndDeleteWorkOnTheUsersOwnPresetsOnly)
{
    // Right after construction the current preset is Init, so both rename and delete fail.
    EXPECT_TRUE (presets().renameCurrentUserPreset ("Mine").failed()) << "Init is a factory preset";
    EXPECT_TRUE (presets().deleteCurrentUserPreset().failed());

    // The empty name, a blank one, one with a slash and a factory preset's name are all refused.
    for (const auto* refused : { "", "   ", "a/b", "Gate" })
        EXPECT_TRUE (presets().saveUserPreset (refused).failed()) << refused;

    makeSomethingOwn();
    ASSERT_TRUE (presets().saveUserPreset ("First").wasOk());
    ASSERT_TRUE (presets().saveUserPreset ("First").wasOk()) << "saving the current preset again updates it";
    ASSERT_TRUE (presets().saveUserPreset ("Second").wasOk());
    // Saving Second makes it current, so saving as First would overwrite another preset and is
    // refused, as is renaming onto First.
    EXPECT_TRUE (presets().saveUserPreset ("First").failed()) << "another preset's name is not overwritten";
    EXPECT_TRUE (presets().renameCurrentUserPreset ("First").failed());

    ASSERT_TRUE (presets().renameCurrentUserPreset ("Renamed").wasOk());
    EXPECT_EQ (presets().getCurrentName(), "Renamed");
    // The rename replaced Second's entry, so the list is First and then Renamed.
    EXPECT_EQ (presets().getUserPresetNames(), juce::StringArray ({ "First", "Renamed" }));
    EXPECT_FALSE (presets().isEdited());

    ASSERT_TRUE (presets().deleteCurrentUserPreset().wasOk());
    EXPECT_EQ (presets().getUserPresetNames(), juce::StringArray ({ "First" }));
    // After a delete no preset is current and the name is empty, while the parameters keep their
    // values.
    EXPECT_EQ (presets().getCurrentName(), "");
    EXPECT_NEAR (processor.getParameters().getRawParameterValue (ParameterIds::mix)->load(), 64.0f, 1e-3f) << "the sound stays";
}

TEST_F (UserPresets, PreviousAndNextStepThroughFactoryThenUserPresetsAndWrap)
{
    makeSomethingOwn();
    ASSERT_TRUE (presets().saveUserPreset ("Zed").wasOk());

    // Factory names come first and user names after, so with one user preset the last entry is
    // Zed.
    const auto all = presets().getAllPresetNames();
    EXPECT_EQ (all[0], "Init");
    EXPECT_EQ (all[all.size() - 1], "Zed");

    // Zed is current after the save, so +1 wraps to index 0 and -1 from Init wraps back to Zed. A
    // further -1 lands on the last factory preset, which is also the last program number.
    ASSERT_TRUE (presets().loadNeighbour (1).wasOk());
    EXPECT_EQ (presets().getCurrentName(), "Init") << "wraps from the last user preset to the first factory preset";
    ASSERT_TRUE (presets().loadNeighbour (-1).wasOk());
    EXPECT_EQ (presets().getCurrentName(), "Zed");
    ASSERT_TRUE (presets().loadNeighbour (-1).wasOk());
    EXPECT_EQ (presets().getCurrentName(), all[all.size() - 2]);
    EXPECT_EQ (processor.getCurrentProgram(), processor.getNumPrograms() - 1);
}

TEST_F (UserPresets, ASessionKeepsThePresetNameAndWhetherItWasEdited)
{
    // Program 3 is chosen, and the message loop lets its load finish before the state is taken.
    processor.setCurrentProgram (3);
    test::runMessageLoop();
    StateHost reopened;
    // The session carries the program number and the edited flag along with the values.
    reopened.setStateInformation (stateOf (processor).getData(), static_cast<int> (stateOf (processor).getSize()));
    EXPECT_EQ (reopened.getCurrentProgram(), 3);
    EXPECT_EQ (reopened.getPresets().getCurrentName(), processor.getProgramName (3));
    EXPECT_FALSE (reopened.getPresets().isEdited());

    setParameter (processor, ParameterIds::outGain, 5.0f);
    // After an edit, the same restore brings the edited flag back as set.
    reopened.setStateInformation (stateOf (processor).getData(), static_cast<int> (stateOf (processor).getSize()));
    EXPECT_TRUE (reopened.getPresets().isEdited());
}

// A host may choose a program just before it restores a session: the program loads at once, the
// session then wins, and a program chosen afterwards loads as usual.
TEST_F (UserPresets, AHostsProgramChangeLoadsAtOnceAndARestoreAfterItWins)
{
    makeSomethingOwn();
    const auto session = stateOf (processor);

    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    // Program 5 replaces the drawn state and is not counted as edited.
    EXPECT_FALSE (presets().isEdited());

    processor.setStateInformation (session.getData(), static_cast<int> (session.getSize()));
    EXPECT_EQ (stateOf (processor), session);

    processor.setCurrentProgram (processor.getNumPrograms()); // out of range: ignored
    processor.setCurrentProgram (-1);
    // Neither the count itself nor -1 is a program index, so the restored session bytes stay as
    // they were.
    EXPECT_EQ (stateOf (processor), session);
}

TEST_F (UserPresets, AnythingButARegularFileIsRefusedWithoutBlockingAndChangesNothing)
{
    makeSomethingOwn();
    ASSERT_TRUE (presets().saveUserPreset ("Good").wasOk());
    const auto before = stateOf (processor);
    // Builds the path a preset of that name would have in the user folder.
    const auto named = [this] (const char* name) { return folder.getChildFile (juce::String (name) + PresetManager::fileExtension); };

    // A link to /dev/zero, a FIFO (whose blocking open would wait for a writer), a folder, a link
    // to a missing file and a sparse huge file each sit where a preset would be.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (named ("zero"), true));
    ASSERT_EQ (mkfifo (named ("fifo").getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (named ("folder").createDirectory());
    ASSERT_TRUE (named ("nowhere").createSymbolicLink (named ("dangling"), true));
    // Larger than any state, though sparse: the limit holds whatever the file claims to be.
    ASSERT_TRUE (named ("huge").create());
    // truncate extends the empty file to 64 × 1024 × 1024 = 67,108,864 bytes without writing any
    // data.
    ASSERT_EQ (truncate (named ("huge").getFullPathName().toRawUTF8(), 64 * 1024 * 1024), 0);

    const std::pair<const char*, const char*> cases[] {
        { "zero", "is not a regular file" }, { "fifo", "is not a regular file" }, { "folder", "is a folder" },
        { "dangling", "leads nowhere" }, { "huge", "is larger than 4" },
    };
    for (const auto& [name, expected] : cases)
    {
        // Each load must fail, naming the file and the reason, and leave both the state and the
        // edited flag untouched.
        const auto result = presets().loadPreset (name);
        EXPECT_TRUE (result.failed()) << name;
        EXPECT_TRUE (result.getErrorMessage().contains (named (name).getFileName())) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains (expected)) << result.getErrorMessage();
        EXPECT_EQ (stateOf (processor), before) << name;
        EXPECT_FALSE (presets().isEdited()) << name;
    }

    // The arrows step over them to the next preset that loads, and say what they passed.
    for (const auto step : { 1, -1 })
    {
        // Each direction starts from Good and must pass a refused file before it reaches a factory
        // preset; the notice names the one expected.
        ASSERT_TRUE (presets().loadPreset ("Good").wasOk());
        ASSERT_TRUE (presets().loadNeighbour (step).wasOk());
        EXPECT_TRUE (presets().isFactoryPreset (presets().getCurrentName())) << presets().getCurrentName();
        EXPECT_TRUE (presets().getLoadNotice().contains (step > 0 ? "huge" : "fifo")) << presets().getLoadNotice();
    }
}

TEST_F (UserPresets, NamesTakeEveryCharacterButSeparatorsControlsAndALeadingDotAndTheMessageStatesTheRule)
{
    // 241 single-byte characters, the longest name accepted.
    const auto longest = juce::String::repeatedString ("x", 241);
    // It is one byte over the limit while being only 121 characters, so the limit counts UTF-8
    // bytes.
    const auto accentedTooLong = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 121); // 242 bytes
    for (const auto& accepted : { juce::String ("Drums #2"), juce::String ("a:b*c?\"<>|"), juce::String ("a.b.."),
                                  juce::String::fromUTF8 ("Ch\xc5\x93ur \xe2\x80\x94 \xe5\xa3\xb0"), longest })
    {
        ASSERT_TRUE (presets().saveUserPreset (accepted).wasOk()) << accepted;
        EXPECT_TRUE (folder.getChildFile (accepted + PresetManager::fileExtension).existsAsFile()) << "the file bears the name itself";
        // Loading Init between saves makes each later load an actual change of preset.
        ASSERT_TRUE (presets().loadPreset ("Init").wasOk());
        ASSERT_TRUE (presets().loadPreset (accepted).wasOk()) << accepted;
        EXPECT_EQ (presets().getCurrentName(), accepted);
    }

    for (const auto& refused : { juce::String(), juce::String ("  "), juce::String ("a/b"), juce::String ("a\\b"),
                                 juce::String ("tab\there"), juce::String ("bell\a"), longest + "x", accentedTooLong,
                                 // a hidden file, which the folder's listing would not show
                                 juce::String (".."), juce::String ("."), juce::String (".hidden"), juce::String ("  .x") })
    {
        const auto result = presets().saveUserPreset (refused);
        EXPECT_TRUE (result.failed()) << refused;
        // Whatever the reason for the refusal, the message states the whole rule: the length
        // range, the separator and the leading dot.
        EXPECT_TRUE (result.getErrorMessage().contains ("1 to 241 bytes") && result.getErrorMessage().contains ("/")
                     && result.getErrorMessage().contains ("no dot at its start"))
            << result.getErrorMessage();
    }
    // A factory preset's name is refused with its own reason.
    EXPECT_TRUE (presets().saveUserPreset ("Gate").getErrorMessage().contains ("factory preset"));
}

TEST_F (UserPresets, EveryFileTheFolderListsLoadsWhateverItsName)
{
    makeSomethingOwn();
    const auto state = stateOf (processor);
    folder.createDirectory();
    // Written straight to disk with a valid state. Unlike saving, which trims, a listed name is
    // kept as it stands, outer spaces included.
    const juce::StringArray names { "Drums #2", "back\\slash", "semi;colon, comma", "  spaced  ", "100%" };
    for (const auto& name : names)
        ASSERT_TRUE (folder.getChildFile (name + PresetManager::fileExtension).replaceWithData (state.getData(), state.getSize()));

    // Names no preset loads by are not listed: one that is not UTF-8 (the toolkit's strings
    // overflow on its overlong forms), and another extension's case.
    const auto malformed = folder.getFullPathName().toStdString() + "/\xe0\x88\x93\xe0\x88\x93\xe0\x88\x93.morvanepreset";
    // Written through the standard library, with the raw bytes in the path.
    std::ofstream (malformed, std::ios::binary).write (static_cast<const char*> (state.getData()), static_cast<std::streamsize> (state.getSize()));
    // The extension in upper case does not count as a preset file, so the match is case-sensitive.
    ASSERT_TRUE (folder.getChildFile ("Shouty.MORVANEPRESET").replaceWithData (state.getData(), state.getSize()));

    const auto listed = presets().getUserPresetNames();
    // Exactly the five written names are listed, and the two extra files stay out.
    EXPECT_EQ (listed.size(), names.size()) << listed.joinIntoString (" | ");
    for (const auto& name : names)
    {
        EXPECT_TRUE (listed.contains (name)) << name;
        ASSERT_TRUE (presets().loadPreset ("Init").wasOk());
        const auto loaded = presets().loadPreset (name);
        EXPECT_TRUE (loaded.wasOk()) << name << ": " << loaded.getErrorMessage();
        EXPECT_EQ (presets().getCurrentName(), name);
        EXPECT_FALSE (presets().isEdited()) << name;
    }
    // A relative path that climbs out of the folder is refused.
    EXPECT_TRUE (presets().loadPreset ("../outside").failed()) << "a name never leads out of the folder";
}

TEST_F (UserPresets, APresetKeepsTheWindowSizeOfTheSession)
{
    processor.setEditorScale (2.0f);
    // The scale is set to 2.0 before saving, and the preset file must not record it.
    ASSERT_TRUE (presets().saveUserPreset ("Big").wasOk());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (presets().userPresetFile ("Big").loadFileAsData (bytes));
    EXPECT_FALSE (PresetState::fromBlock (bytes).hasProperty (EditorScale::stateAttribute));

    // A preset from an older version still holds a size; neither kind changes the window.
    processor.setEditorScale (0.75f);
    const auto older = folder.getChildFile (juce::String ("Older") + PresetManager::fileExtension);
    const auto session = stateOf (processor);
    auto withSize = PresetState::fromBlock (session);
    // Puts scale 2.0 back into a session state whose scale is 0.75, as an older preset would hold
    // it.
    withSize.setProperty (EditorScale::stateAttribute, 2.0, nullptr);
    const auto olderBytes = PresetState::toBlock (withSize);
    ASSERT_TRUE (older.replaceWithData (olderBytes.getData(), olderBytes.getSize()));

    for (const auto* name : { "Big", "Older", "Init" })
    {
        ASSERT_TRUE (presets().loadPreset (name).wasOk()) << name;
        // Every load, from a file with a scale, without one, or a factory preset, leaves the scale
        // at 0.75.
        EXPECT_FLOAT_EQ (processor.getEditorScale(), 0.75f) << name;
    }

    // A session, unlike a preset, does bring its size back.
    processor.setStateInformation (olderBytes.getData(), static_cast<int> (olderBytes.getSize()));
    // Restoring the same bytes as a session does set the scale to 2.0.
    EXPECT_FLOAT_EQ (processor.getEditorScale(), 2.0f);
}

TEST_F (UserPresets, ValuesThatAreNotNumbersTakeTheirDefaultsAndTheNoticeNamesThem)
{
    makeSomethingOwn();
    auto state = PresetState::fromBlock (stateOf (processor));
    // Iterates the state's children and gives attack "nan" and mix "inf". child is a ValueTree
    // handle, so the change lands in state.
    for (auto child : state)
    {
        const auto id = child.getProperty (PresetState::idProperty).toString();
        if (id == ParameterIds::attack || id == ParameterIds::mix)
            child.setProperty (PresetState::valueProperty, id == ParameterIds::attack ? "nan" : "inf", nullptr);
    }
    const auto bytes = PresetState::toBlock (state);
    const auto file = folder.getChildFile (juce::String ("Damaged") + PresetManager::fileExtension);
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    // The load still succeeds. The notice must name the file and both parameters by their display
    // names, up to 64 characters.
    ASSERT_TRUE (presets().loadPreset ("Damaged").wasOk());
    const auto notice = presets().getLoadNotice();
    EXPECT_TRUE (notice.contains ("Damaged")) << notice;
    for (const auto* id : { ParameterIds::attack, ParameterIds::mix })
    {
        auto* parameter = processor.getParameters().getParameter (id);
        EXPECT_TRUE (notice.contains (parameter->getName (64))) << notice;
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << id;
    }
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Side)->points, drawnCurve) << "the rest loads";

    ASSERT_TRUE (presets().loadPreset ("Init").wasOk());
    // A clean load clears the notice left by the previous one.
    EXPECT_TRUE (presets().getLoadNotice().isEmpty());
}

TEST_F (UserPresets, APresetFromANewerVersionLoadsWhatItKnowsAndSaysSo)
{
    makeSomethingOwn();
    auto state = PresetState::fromBlock (stateOf (processor));
    // Marks the state one version above the current one.
    state.setProperty (StateFormat::versionProperty, StateFormat::currentVersion() + 1, nullptr);
    const auto bytes = PresetState::toBlock (state);
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile (juce::String ("Newer") + PresetManager::fileExtension).replaceWithData (bytes.getData(), bytes.getSize()));

    // Init loads first, so loading Newer is an actual change with a fresh notice.
    ASSERT_TRUE (presets().loadPreset ("Init").wasOk());
    ASSERT_TRUE (presets().loadPreset ("Newer").wasOk());
    EXPECT_TRUE (presets().getLoadNotice().contains ("newer version")) << presets().getLoadNotice();
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Side)->points, drawnCurve);
    EXPECT_FLOAT_EQ (processor.getParameters().getRawParameterValue (ParameterIds::mix)->load(), 64.0f);
}

// Hosts ask for programs from their own threads while a session restores on another: the
// restored session must win every race (PluginStateTest holds one waiting for the restore).
TEST_F (UserPresets, AProgramAskedForDuringARestoreNeverOverridesIt)
{
    makeSomethingOwn();
    const auto session = stateOf (processor);
    const auto restoreSession = [&] { processor.setStateInformation (session.getData(), static_cast<int> (session.getSize())); };
    {
        SCOPED_TRACE ("asked for from inside the restore");
        // Mix is moved to 10 first, so the restore has a parameter to change while program 5 is
        // asked for during it.
        setParameter (processor, ParameterIds::mix, 10.0f);
        const test::OnFirstParameterChange during (processor, [&] { processor.setCurrentProgram (5); });
        restoreSession();
        EXPECT_EQ (stateOf (processor), session);
    }
    {
        SCOPED_TRACE ("asked for on one host thread, then restored on another");
        // Each step runs on its own thread and is joined before the next, so the two happen in a
        // fixed order, and the later restore must still win.
        std::thread ([&] { processor.setCurrentProgram (5); }).join();
        EXPECT_EQ (processor.getCurrentProgram(), 5);
        std::thread (restoreSession).join();
        EXPECT_EQ (stateOf (processor), session);
    }
}
