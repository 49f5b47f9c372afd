/*
 * Tests drive the offline render command end to end and check what it prints, what it writes and
 * what it leaves behind. Each test gets a scratch folder holding a stereo demo WAV. Most runs call
 * RenderCommand::run in the same process, with "@" standing for the scratch folder; the
 * interruption test starts the built binary as a child instead. expectFailure requires exit status
 * 1 and a single line on the error stream, and leftovers lists any name in the folder beyond those
 * expected, so tests can show that a refused or interrupted run created nothing.
 */
#include "AudioInput.h"
#include "DemoSignal.h"
#include "OfflineRenderer.h"
#include "RenderCommand.h"
#include "RenderPlot.h"

#include "state/StateCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

// The process environment, passed unchanged to the render binary started with posix_spawn.
extern char** environ;

namespace
{
// Result of one in-process run: the exit status and everything written to the output and error
// streams.
struct Outcome
{
    // 0 when the render succeeded; the tests treat 1 as a refusal with a message.
    int status = 0;
    juce::String out;
    juce::String err;
};

/** A scratch folder with a demo input, removed afterwards. */
class Render : public ::testing::Test
{
protected:
    // The returned temporary path is turned into the scratch folder here, so every test starts in
    // an empty directory of its own.
    void SetUp() override
    {
        folder = juce::File::createTempFile ("render");
        ASSERT_TRUE (folder.createDirectory());
        // Argument 2 asks for a two-channel demo; demo.wav is the default input for most command
        // lines, and an ASSERT failure here stops the test before its body runs.
        ASSERT_TRUE (DemoSignal::write (file ("demo.wav"), 2).wasOk());
    }

    // Removes the folder with everything in it, including files a failing test left behind.
    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Expands each "@" to the folder path plus a slash, then splits on single spaces with no
    // quoting: "@demo.wav @out.wav" gives two full paths. A name containing a space would
    // therefore split into two arguments.
    juce::StringArray argumentsOf (const juce::String& commandLine) const
    {
        auto args = juce::StringArray::fromTokens (commandLine.replace ("@", folder.getFullPathName() + "/"), " ", "");
        // Doubled spaces, as when an empty option string is spliced between two others, would
        // otherwise produce empty arguments.
        args.removeEmptyStrings();
        return args;
    }

    /** Runs a command line as morvane-render does. */
    Outcome run (const juce::String& commandLine) const
    {
        // String streams stand in for standard output and standard error, so a test can search
        // both after the run.
        std::ostringstream out, err;
        const auto status = RenderCommand::run (argumentsOf (commandLine), out, err);
        return { status, out.str(), err.str() };
    }

    /** Runs a command line that must fail, with a one-line error that says `expected`. */
    void expectFailure (const juce::String& commandLine, const juce::String& expected) const
    {
        // Runs once and checks three things: the refusal status, the expected words, and a message
        // of a single line.
        const auto outcome = run (commandLine);
        EXPECT_EQ (outcome.status, 1) << commandLine;
        EXPECT_TRUE (outcome.err.contains (expected)) << commandLine << " -> " << outcome.err;
        // trimEnd drops the final newline first, so any newline still present means a second line.
        EXPECT_EQ (outcome.err.trimEnd().indexOfChar ('\n'), -1) << commandLine;
    }

    /** Renders a command line and returns the numbers of its summary. */
    RenderSummary summaryOf (const juce::String& commandLine) const
    {
        // Goes below RenderCommand to read the numeric summary that run only prints. The order is
        // parse, configure, then render. EXPECT rather than ASSERT lets a failed step be reported
        // while the function still returns the summary.
        RenderOptions options;
        EXPECT_TRUE (RenderOptions::parse (argumentsOf (commandLine), options).wasOk());
        OfflineRenderer renderer (options);
        EXPECT_TRUE (renderer.configure().wasOk());
        RenderSummary summary;
        const auto rendered = renderer.render (summary, {});
        EXPECT_TRUE (rendered.wasOk()) << rendered.getErrorMessage();
        return summary;
    }

    // Loads a whole file into one float buffer sized from the reader's channel and frame counts.
    // The tests call it only on files a run or this fixture has just written.
    juce::AudioBuffer<float> read (const juce::String& name) const
    {
        juce::AudioFormatManager formats;
        // Without the basic formats registered, no reader would exist for WAV or FLAC.
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file (name)));
        juce::AudioBuffer<float> buffer (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }

    // Writes a WAV file at the given rate and bit depth; the 32-bit files are the float inputs the
    // tests rely on.
    void write (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate, int bits) const
    {
        juce::WavAudioFormat wav;
        auto stream = file (name).createOutputStream();
        const std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), rate, static_cast<unsigned int> (audio.getNumChannels()), bits, {}, 0));
        ASSERT_NE (writer, nullptr);
        // Once the writer exists it takes over the stream, so the unique_ptr lets go only after
        // the null check. If creation failed, the stream is still deleted by its own owner.
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    // A mono 1 kHz sine of the given peak. At 48000 Hz one cycle is 48 samples, which keeps it far
    // below the oversamplers' filter edges.
    static juce::AudioBuffer<float> tone (int numSamples, double rate, float amplitude)
    {
        juce::AudioBuffer<float> audio (1, numSamples);
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (0, i, amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate)));
        return audio;
    }

    /** Names in the folder, hidden ones too, other than those given: what a run left behind. */
    juce::StringArray leftovers (const juce::StringArray& expected) const
    {
        // The listing is not recursive. Files and folders both count, so a leftover temporary
        // directory would be caught as well as a file.
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            if (! expected.contains (entry.getFile().getFileName()))
                names.add (entry.getFile().getFileName());
        return names;
    }

    // Path of the scratch folder, set by SetUp and removed by TearDown.
    juce::File folder;
};
} // namespace

TEST_F (Render, WrongInputFailsWithOneLineAndLeavesNoOutput)
{
    // Each command line carries a single mistake and must be refused before any file is created,
    // so only demo.wav may remain. The two attack cases show that "0.3s" is converted and checked
    // against the same range as the plain number 300.
    const std::pair<const char*, const char*> cases[] {
        { "@missing.wav @out.wav", "does not exist" },
        { "@demo.wav @out.wav --set nope=1", "unknown parameter ID 'nope'" },
        { "@demo.wav @out.wav --set attack=300", "outside the range of attack" },
        { "@demo.wav @out.wav --set attack=0.3s", "outside the range of attack" },
        { "@demo.wav @out.wav --set attack=5Hz", "'5Hz' is not a value for attack" },
        { "@demo.wav @out.wav --set oversampling=16x", "give one of 1x, 2x, 4x, 8x" },
        { "@demo.wav @out.wav --set oversampling=2", "given by their labels, not by number" },
        { "@demo.wav @out.wav --set asymMode=maybe", "give on or off" },
        { "@demo.wav @out.wav --set listen=Side", "give one of Off, Sidechain, Delta (or as the editor shows them: Off, SC, Delta)" },
        { "@demo.wav @out.wav --set lowCut=of", "'of' is not a value for lowCut" },
        { "@demo.wav @out.wav --curve stereo=0:0,-10:-5", "point 2 '-10:-5': x must be greater than the previous point's 0" },
        { "@demo.wav @out.wav --curve stereo=-180:-180,0:300", "point 2 '0:300': y = 300 is outside -240 .. 240 dB" },
        { "@demo.wav @out.wav --curve stereo=-300:-180,0:0", "point 1 '-300:-180': x = -300 is outside" },
        { "@demo.wav @out.wav --curve mid=-180:-180,0:x", "point 2 '0:x' is not x:y with two numbers" },
        { "@demo.wav @out.wav --curve side=0:0", "a curve needs two or more points" },
        { "@demo.wav @out.wav --curve stereo=-180:-180,0:-10 --flags stereo=011", "malformed flags" },
        { "@demo.wav @out.wav --edition mc", "takes 3 to 32 channels" },
        { "@demo.wav @out.wav --edition mc --set scSource=Ext", "unknown parameter ID 'scSource'" },
        { "@demo.wav @out.wav --layout 5.1", "--layout is for the multichannel edition" },
        { "@demo.wav @out.wav --edition mc --layout 5.2", "unknown layout '5.2': use one of LCR" },
        { "@demo.wav @out.wav --state @demo.wav", "not a Morvane state file" },
        { "@demo.wav @out.wav --state @nothing.bin", "cannot read state file" },
        { "@demo.wav @out.mp3", "unknown output format" },
        { "@demo.wav", "give an input and an output file" },
    };

    for (const auto& [commandLine, expected] : cases)
    {
        expectFailure (commandLine, expected);
        // Runs after every case, so a refusal that still left an output or temporary file is
        // pinned to its command line.
        EXPECT_EQ (leftovers ({ "demo.wav" }), juce::StringArray()) << commandLine;
    }

    // Builds one point more than StateCodec::maxCurvePoints. The x values start at -200 and rise
    // by 0.03, so the points stay in order and the count is the one thing wrong with the curve.
    juce::StringArray points;
    for (size_t i = 0; i <= StateCodec::maxCurvePoints; ++i)
        points.add (juce::String (-200.0 + 0.03 * static_cast<double> (i)) + ":-10");
    expectFailure ("@demo.wav @out.wav --curve stereo=" + points.joinIntoString (","),
                   "a curve has at most " + juce::String (StateCodec::maxCurvePoints) + " points, this one has "
                       + juce::String (points.size()));
}

// For each oversampling factor, the full-wet output must line up with the input to the sample, and
// the summary must name the factor.
TEST_F (Render, OutputIsLatencyCompensatedInEveryModeAndTheModeIsReported)
{
    // A 1 kHz tone: well inside the band where the oversamplers' delay equals their latency.
    write ("tone.wav", tone (48000, 48000.0, 0.5f), 48000.0, 32);
    // The input is read back from the written file, so both sides of the comparison go through the
    // same 32-bit float encoding.
    const auto input = read ("tone.wav");

    for (const auto* mode : { "1x", "2x", "4x", "8x" })
    {
        // mix=100 sends only the processed signal to the output, so any delay the oversampler
        // added would show up in full.
        const auto outcome = run ("@tone.wav @out.wav --set mix=100 --set oversampling=" + juce::String (mode));
        ASSERT_EQ (outcome.status, 0) << outcome.err;
        EXPECT_TRUE (outcome.out.contains ("oversampling " + juce::String (mode) + "\n")) << outcome.out;

        // Default curves change no gain, so the output is the input through the oversampler's filters.
        const auto output = read ("out.wav");
        // Equal lengths mean the render trims its latency rather than padding the end.
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());

        // best starts below any value that can matter, so the first lag tried is recorded. Only a
        // strictly larger correlation replaces it, so on a tie the earlier lag stays.
        auto bestLag = 0;
        auto best = -1.0;
        // Searches lags from -4 to +4. The window of 1000 to 39999 keeps i + lag inside the 48000
        // samples and skips the filters' start-up transient.
        for (int lag = -4; lag <= 4; ++lag)
        {
            auto correlation = 0.0;
            for (int i = 1000; i < 40000; ++i)
                correlation += input.getSample (0, i) * output.getSample (0, i + lag);
            if (correlation > best)
                std::tie (best, bestLag) = std::pair { correlation, lag };
        }
        // The strongest correlation at lag 0 means the output is not shifted against the input in
        // any oversampling mode.
        EXPECT_EQ (bestLag, 0) << mode;
    }
}

TEST_F (Render, LookaheadAndListenAreNamedAndTheOutputStaysAligned)
{
    write ("tone.wav", tone (48000, 48000.0, 0.5f), 48000.0, 32);
    const auto input = read ("tone.wav");

    // One setting under test, with the lines its summary must hold and the gain expected between
    // output and input.
    struct Case
    {
        const char* settings;
        const char* named; // lines the summary must hold; none of lookahead or listen when empty
        float gain; // of the output against the input: Delta on flat curves takes nothing away, and the
                    // detector hears a mono file's centre channel at 0.707
    };

    // Lookahead must be named with two decimals. Listen accepts the parameter's own labels, the
    // editor's "SC" and lower case. Setting both to zero or Off must leave them out of the
    // summary.
    const Case cases[] { { "--set lookahead=5", "lookahead 5.00 ms\n", 1.0f },
                         { "--set lookahead=13.3 --set oversampling=8x", "lookahead 13.30 ms\n", 1.0f },
                         { "--set lookahead=5 --set listen=Delta", "lookahead 5.00 ms\nlisten Delta", 0.0f },
                         { "--set lookahead=2 --set listen=Sidechain", "listen Sidechain", 0.707f },
                         { "--set listen=SC", "listen Sidechain", 0.707f }, // as the editor's button reads
                         { "--set listen=delta", "listen Delta", 0.0f },
                         { "--set lookahead=0 --set listen=Off", "", 1.0f } };

    for (const auto& c : cases)
    {
        const auto outcome = run ("@tone.wav @out.wav --set mix=100 " + juce::String (c.settings));
        ASSERT_EQ (outcome.status, 0) << outcome.err;
        // An empty string is the sign that the summary must mention neither lookahead nor listen.
        if (*c.named != 0)
            EXPECT_TRUE (outcome.out.contains (c.named)) << outcome.out;
        else
            EXPECT_FALSE (outcome.out.contains ("lookahead") || outcome.out.contains ("listen")) << outcome.out;

        const auto output = read ("out.wav");
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());

        // The largest sample difference from gain times input, measured between 2000 and 46000 so
        // that edge transients are left out.
        auto worst = 0.0f;
        for (int i = 2000; i < 46000; ++i)
            worst = std::max (worst, std::abs (output.getSample (0, i) - c.gain * input.getSample (0, i)));
        // A sample off would be 0.065 on this tone; the 8x case keeps a fraction of a sample (0.3).
        EXPECT_LT (worst, 0.03f) << c.settings;
    }
}

// What the editor shows can be typed after --set: "off" for the low cut, the buttons' labels.
TEST_F (Render, TakesTheEditorsSpellings)
{
    // A run with only --save-state renders nothing and just writes the state. Giving lowCut twice
    // shows that a later --set replaces an earlier one, and the empty error stream shows that both
    // spellings were accepted.
    ASSERT_EQ (run ("--save-state @a.state --set lowCut=1k --set lowCut=off --set attackDomain=relaxed --set releaseDomain=lin").err, "");

    juce::MemoryBlock state;
    ASSERT_TRUE (file ("a.state").loadFileAsData (state));
    // Loading the saved bytes into a fresh processor checks that the state file uses the
    // processor's own state format.
    TalvoraAudioProcessor processor;
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    // Reads the raw parameter value the restored state holds, not the normalised 0 to 1 value.
    const auto value = [&processor] (const char* id) { return processor.getParameters().getRawParameterValue (id)->load(); };
    EXPECT_FLOAT_EQ (value ("lowCut"), 9.0f);
    EXPECT_FLOAT_EQ (value ("attackDomain"), 1.0f);
    EXPECT_FLOAT_EQ (value ("releaseDomain"), 0.0f);
}

// The levels plot title must end with the trace that the current listen mode sends to the output.
TEST (RenderPlotTitle, NamesWhatTheListenModePutsOut)
{
    TalvoraAudioProcessor processor;
    // Works on the parameter object directly, with no render, so only the title logic is involved.
    auto& listen = *processor.getParameters().getParameter ("listen");

    const std::pair<float, const char*> cases[] { { 0.0f, "output red" }, { 1.0f, "sidechain (listen SC) red" }, { 2.0f, "delta (listen Delta) red" } };
    for (const auto& [mode, named] : cases)
    {
        // The choice index is mapped to its normalised value, because setValueNotifyingHost takes
        // a value between 0 and 1.
        listen.setValueNotifyingHost (listen.convertTo0to1 (mode));
        EXPECT_TRUE (RenderPlot::levelsTitle (processor).endsWith (named)) << RenderPlot::levelsTitle (processor);
    }
}

// Saving, loading and saving again must reproduce the file byte for byte, and the values read back
// must match what was set.
TEST_F (Render, StateFileRoundTripsAndCarriesCurvesAndParameters)
{
    ASSERT_EQ (run ("--save-state @a.state --set attack=12 --set release=1.5s --set lowCut=1k --set asymMode=on "
                    "--curve side=-180:-180,-40:-40,0:-20 --flags side=01").err, "");
    // b.state comes from loading a.state and saving it again, with no other option.
    ASSERT_EQ (run ("--state @a.state --save-state @b.state").err, "");
    // Reading and writing the same state path is allowed, unlike the same-file refusals tested
    // further down.
    ASSERT_EQ (run ("--state @b.state --save-state @b.state").err, "") << "a state may be updated in place";

    juce::MemoryBlock a, b;
    ASSERT_TRUE (file ("a.state").loadFileAsData (a));
    ASSERT_TRUE (file ("b.state").loadFileAsData (b));
    // Byte equality means loading and saving loses nothing and writes the same bytes each time.
    EXPECT_EQ (a, b);

    TalvoraAudioProcessor processor;
    processor.setStateInformation (a.getData(), static_cast<int> (a.getSize()));
    EXPECT_FLOAT_EQ (processor.getParameters().getRawParameterValue ("attack")->load(), 12.0f);
    // release=1.5s is stored as 1500 ms. The tolerance absorbs float rounding in the
    // seconds-to-milliseconds conversion.
    EXPECT_NEAR (processor.getParameters().getRawParameterValue ("release")->load(), 1500.0f, 0.01f);
    EXPECT_FLOAT_EQ (processor.getParameters().getRawParameterValue ("lowCut")->load(), 1000.0f);
    // Three points were given for the side curve.
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Side)->points.size(), 3u);
    // The flags string "01" gives one flag for each of the two segments between those three
    // points.
    EXPECT_EQ (processor.getCurveSnapshot (CurveMode::Side)->segLinear, (SegmentFlags { 0, 1 }));
}

// Every output target here must be refused before anything is touched, including paths that only
// look different from the input.
TEST_F (Render, RefusesToWriteOverWhatItReadsAndWhatIsNotAWritableRegularFile)
{
    ASSERT_TRUE (file ("keep.wav").replaceWithText ("keep"));
    ASSERT_TRUE (file ("keep.state").replaceWithText ("keep"));
    ASSERT_TRUE (file ("folder.wav").createDirectory());
    // A named pipe: opening it to write could block, so the command must refuse it as not a
    // regular file.
    ASSERT_EQ (mkfifo (file ("fifo.wav").getFullPathName().toRawUTF8(), 0644), 0);
    // A hard link shares demo.wav's file on disk, so comparing path strings could not show that
    // the two are the same.
    ASSERT_EQ (link (file ("demo.wav").getFullPathName().toRawUTF8(), file ("hard.wav").getFullPathName().toRawUTF8()), 0);
    // A symbolic link to demo.wav, which must be resolved before the same-file check.
    ASSERT_TRUE (file ("demo.wav").createSymbolicLink (file ("soft.wav"), true));
    // Points at a name that does not exist, so writing through it would create a file somewhere
    // else.
    ASSERT_TRUE (file ("nowhere.wav").createSymbolicLink (file ("dangling.wav"), true));
    // A file nobody may write is read-only even for root, whom access() lets through.
    ASSERT_EQ (chmod (file ("keep.wav").getFullPathName().toRawUTF8(), 0444), 0);
    ASSERT_EQ (chmod (file ("keep.state").getFullPathName().toRawUTF8(), 0444), 0);
    // Everything the setup created; anything else found in the folder after a case is left over
    // from the run.
    const juce::StringArray files { "demo.wav", "keep.wav", "keep.state", "folder.wav", "fifo.wav", "hard.wav", "soft.wav", "dangling.wav" };
    // A change in demo.wav's size would mean a refused run still wrote over the input.
    const auto demoSize = file ("demo.wav").getSize();

    // The fifth case reaches demo.wav twice: as the input through the hard link and as the state
    // output through the symbolic link. The last case shows that --save-state placed before the
    // input is still compared against it.
    const std::pair<const char*, const char*> cases[] {
        { "@demo.wav @demo.wav", "it is the same file as" },
        { "@demo.wav @./demo.wav", "it is the same file as" },
        { "@demo.wav @hard.wav", "it is the same file as" },
        { "@demo.wav @soft.wav", "it is the same file as" },
        { "@hard.wav @out.wav --sidechain @demo.wav --set scSource=Ext --save-state @soft.wav", "it is the same file as" },
        { "@demo.wav @out.wav --save-state @out.wav", "it is the same file as" },
        { "@demo.wav @fifo.wav", "it is not a regular file" },
        { "@demo.wav @folder.wav", "it is not a regular file" },
        { "@demo.wav @keep.wav", "it is read-only" },
        { "@demo.wav @dangling.wav", "not writing through the dangling or looping symbolic link" },
        { "--save-state @fifo.wav", "it is not a regular file" },
        { "--save-state @keep.state", "it is read-only" },
        { "--save-state @hard.wav @demo.wav @out.wav", "it is the same file as" },
        { "--generate-demo @fifo.wav", "it is not a regular file" },
    };

    for (const auto& [commandLine, expected] : cases)
    {
        expectFailure (commandLine, expected);
        // Besides nothing new appearing, the checks below show that no existing file was
        // truncated, rewritten or replaced by a plain file.
        EXPECT_EQ (leftovers (files), juce::StringArray()) << commandLine;
        EXPECT_EQ (file ("demo.wav").getSize(), demoSize) << commandLine;
        EXPECT_EQ (file ("keep.wav").loadFileAsString(), "keep") << commandLine;
        EXPECT_TRUE (file ("soft.wav").isSymbolicLink() && file ("dangling.wav").isSymbolicLink()) << commandLine;
    }

    // After all cases the pipe must still be a pipe, not replaced by a regular file of the same
    // name.
    struct stat status {};
    ASSERT_EQ (stat (file ("fifo.wav").getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_TRUE (S_ISFIFO (status.st_mode));
}

// Writing through a symbolic link must replace the contents of its target, keep the link, and keep
// the target's permission bits.
TEST_F (Render, WritesThroughSymbolicLinksAndKeepsTheTargetsPermissions)
{
    // Each target starts with three bytes of text, so a real output is easy to tell apart from it.
    ASSERT_TRUE (file ("real.wav").replaceWithText ("old"));
    ASSERT_TRUE (file ("real.state").replaceWithText ("old"));
    ASSERT_EQ (chmod (file ("real.wav").getFullPathName().toRawUTF8(), 0640), 0);
    ASSERT_TRUE (file ("real.wav").createSymbolicLink (file ("link.wav"), true));
    ASSERT_TRUE (file ("real.state").createSymbolicLink (file ("link.state"), true));

    // The audio output and the state output both go through links.
    const auto outcome = run ("@demo.wav @link.wav --save-state @link.state");
    ASSERT_EQ (outcome.status, 0) << outcome.err;

    EXPECT_TRUE (file ("link.wav").isSymbolicLink());
    EXPECT_TRUE (file ("link.state").isSymbolicLink());
    // The target now holds a full render of the demo.
    EXPECT_EQ (read ("real.wav").getNumSamples(), read ("demo.wav").getNumSamples());
    // Anything well past the three bytes of "old" shows that a state was written.
    EXPECT_GT (file ("real.state").getSize(), 100);

    struct stat status {};
    ASSERT_EQ (stat (file ("real.wav").getFullPathName().toRawUTF8(), &status), 0);
    // Only the permission bits are compared; 0640 was set on the target before the run.
    EXPECT_EQ (status.st_mode & 0777, 0640u);
    // No temporary file is left beside the target after the replacement.
    EXPECT_EQ (leftovers ({ "demo.wav", "real.wav", "real.state", "link.wav", "link.state" }), juce::StringArray());
}

// A render stopped by SIGTERM or SIGINT must leave the existing output untouched, remove its
// temporary file, and still end by that signal.
TEST_F (Render, InterruptedRenderLeavesTheTargetAsItWasAndNothingBesideIt)
{
    // Long enough at 8x in small blocks that the render is still running when the signal comes.
    write ("long.wav", tone (48000 * 60, 48000.0, 0.5f), 48000.0, 16);
    // The output already exists, so the test can tell whether it was overwritten.
    ASSERT_TRUE (file ("out.wav").replaceWithText ("old"));

    for (const auto signal : { SIGTERM, SIGINT })
    {
        // Block size 16 with 8x oversampling over 60 seconds of input keeps the render running
        // long enough for the signal to arrive mid-way.
        const auto commandLine = argumentsOf ("--set oversampling=8x --block-size 16 @long.wav @out.wav");
        // argv[0] is the binary's path. The strings must outlive argv, because argv only points
        // into their buffers.
        std::vector<std::string> strings { MORVANE_RENDER };
        for (const auto& arg : commandLine)
            strings.push_back (arg.toStdString());
        std::vector<char*> argv;
        for (auto& string : strings)
            argv.push_back (string.data());
        // posix_spawn requires a null pointer at the end of the argument vector.
        argv.push_back (nullptr);

        pid_t pid = 0;
        ASSERT_EQ (posix_spawn (&pid, MORVANE_RENDER, nullptr, nullptr, argv.data(), environ), 0);

        // Polls every 2 ms for up to 30 s until a name outside the three known files appears.
        const auto started = juce::Time::getMillisecondCounter();
        while (leftovers ({ "long.wav", "out.wav", "demo.wav" }).isEmpty() && juce::Time::getMillisecondCounter() - started < 30000)
            juce::Thread::sleep (2);
        // Exactly one new name means the render writes to a temporary file and has started.
        ASSERT_EQ (leftovers ({ "long.wav", "out.wav", "demo.wav" }).size(), 1) << "the render writes to a temporary file";

        // The same child receives the signal whose handling is being tested in this pass of the
        // loop.
        kill (pid, signal);
        int status = 0;
        ASSERT_EQ (waitpid (pid, &status, 0), pid);
        // WIFSIGNALED together with the matching WTERMSIG means the process ended by the signal
        // itself, not by a normal exit.
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signal) << "a calling script sees the interruption";
        // The temporary file was never moved over the target.
        EXPECT_EQ (file ("out.wav").loadFileAsString(), "old");
        EXPECT_EQ (leftovers ({ "long.wav", "out.wav", "demo.wav" }), juce::StringArray());
    }
}

// Files whose header promises more audio than they contain must render what is present, with a
// warning, or be refused when nothing is there.
TEST_F (Render, RendersWhatTheFileHoldsWhenItsHeaderClaimsMore)
{
    juce::MemoryBlock demo;
    ASSERT_TRUE (file ("demo.wav").loadFileAsData (demo));
    const auto* bytes = static_cast<const char*> (demo.getData());
    constexpr std::string_view dataTag = "data";
    // Locates the "data" tag in the demo's bytes. If it is missing, std::search returns the end
    // and the offset equals the file size, which the next check rejects.
    const auto dataChunk = static_cast<size_t> (std::search (bytes, bytes + demo.getSize(), dataTag.begin(), dataTag.end()) - bytes);
    ASSERT_LT (dataChunk, 200u);
    // The chunk header is the four-byte tag plus a four-byte length; the samples follow it.
    const auto headerSize = dataChunk + 8;
    constexpr size_t bytesPerFrame = 6; // stereo, 24 bit

    // A truncated copy; 444 bytes whose header claims about 4 GB; a header with no data after it.
    auto huge = demo;
    // Cut to 444 bytes; its length field is then overwritten so the header claims far more than
    // the file holds.
    huge.setSize (444);
    const unsigned char claimedSize[] { 0xf0, 0xff, 0xff, 0xff };
    // The four bytes are written directly into the data chunk's length field, four bytes after the
    // tag.
    huge.copyFrom (claimedSize, static_cast<int> (dataChunk + 4), sizeof (claimedSize));
    auto truncated = demo;
    // One thousand whole frames plus five bytes, fewer than a frame, so the stray bytes must be
    // dropped and 1000 frames rendered.
    truncated.setSize (headerSize + 1000 * bytesPerFrame + 5);
    auto empty = huge;
    // The header alone, taken from huge, so it still claims a large size but no sample byte
    // follows.
    empty.setSize (headerSize);

    const struct
    {
        const char* name;
        // A reference is enough here, because the blocks it refers to outlive the cases array.
        const juce::MemoryBlock& bytes;
        int expectedLength;
    } cases[] {
        { "truncated.wav", truncated, 1000 },
        { "huge.wav", huge, static_cast<int> ((444 - headerSize) / bytesPerFrame) },
        { "empty.wav", empty, -1 },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file (c.name).replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const auto commandLine = "@" + juce::String (c.name) + " @out.wav";

        // A negative expected length marks the case that must be refused with no output.
        if (c.expectedLength < 0)
        {
            expectFailure (commandLine, "holds no audio data, though its header claims");
            EXPECT_FALSE (file ("out.wav").exists());
            continue;
        }

        // With a 44-byte header, for instance, huge would keep (444 - 44) / 6 = 66 frames, since
        // the division drops the partial frame.
        const auto outcome = run (commandLine);
        ASSERT_EQ (outcome.status, 0) << c.name << ": " << outcome.err;
        EXPECT_TRUE (outcome.err.contains ("is truncated: its header claims")) << outcome.err;
        EXPECT_TRUE (outcome.err.contains ("it holds " + juce::String (c.expectedLength) + ";")) << outcome.err;
        const auto output = read ("out.wav");
        EXPECT_EQ (output.getNumSamples(), c.expectedLength) << c.name;
        // A non-zero peak shows that real audio came through, not silence of the right length.
        EXPECT_GT (output.getMagnitude (0, output.getNumSamples()), 0.0f) << c.name;
        // Deleted so the next case's existence and length checks start fresh.
        file ("out.wav").deleteFile();
    }

    // A compressed file shows its end only while it is decoded: the render stops where the decoder does.
    ASSERT_TRUE (DemoSignal::write (file ("demo.flac"), 2).wasOk());
    juce::MemoryBlock flac;
    ASSERT_TRUE (file ("demo.flac").loadFileAsData (flac));
    // Halving a FLAC file cuts it mid-stream, and its header still gives the full length.
    flac.setSize (flac.getSize() / 2);
    ASSERT_TRUE (file ("half.flac").replaceWithData (flac.getData(), flac.getSize()));

    // The complete FLAC renders without a warning and as long as the WAV demo, which makes it a
    // baseline for the halved file.
    const auto whole = run ("@demo.flac @out.wav");
    EXPECT_EQ (whole.err, "");
    EXPECT_EQ (read ("out.wav").getNumSamples(), read ("demo.wav").getNumSamples());

    const auto half = run ("@half.flac @out.wav");
    ASSERT_EQ (half.status, 0) << half.err;
    EXPECT_TRUE (half.err.contains ("is truncated: its header claims")) << half.err;
    const auto output = read ("out.wav");
    const auto length = output.getNumSamples();
    ASSERT_GT (length, 0);
    // Anything well short of three quarters of the full length shows that rendering stopped where
    // decoding did.
    EXPECT_LT (length, read ("demo.wav").getNumSamples() * 3 / 4);
    // The last sample being non-zero shows the output was not filled with silence up to the length
    // the header claims.
    EXPECT_GT (output.getMagnitude (length - 1, 1), 0.0f) << "no padding of silence at the end";
}

// Sidechain options that could not take effect must either warn, when the render still makes
// sense, or refuse.
TEST_F (Render, SidechainMistakesAreReportedNotRenderedSilently)
{
    write ("key48.wav", tone (48000, 48000.0, 0.9f), 48000.0, 16);
    write ("key44.wav", tone (44100, 44100.0, 0.9f), 44100.0, 16);
    // A compressing curve added to every command line, so the render has gain reduction for a key
    // signal to drive.
    const auto curve = juce::String (" --curve stereo=-180:-180,-40:-40,0:-30 --flags stereo=11");

    const struct
    {
        const char* commandLine;
        int status;
        const char* message;
    } cases[] {
        { "@demo.wav @out.wav --sidechain @key48.wav", 0, "warning: the sidechain is ignored while scSource is Int" },
        { "@demo.wav @out.wav --set scSource=Ext", 1, "give one with --sidechain FILE" },
        { "@demo.wav @out.wav --set scSource=Ext --sidechain @key44.wav", 1, "the sidechain runs at 44100 Hz and the input at 48000 Hz" },
        { "@demo.wav @out.wav --set scSource=Ext --sidechain @key48.wav", 0, "" },
    };

    for (const auto& c : cases)
    {
        const auto outcome = run (c.commandLine + curve);
        EXPECT_EQ (outcome.status, c.status) << c.commandLine;
        // An empty expected message requires an empty error stream; otherwise the message must
        // appear in it.
        EXPECT_TRUE (juce::String (c.message).isEmpty() ? outcome.err.isEmpty() : outcome.err.contains (c.message))
            << c.commandLine << " -> " << outcome.err;
        // An output exists exactly when the status is 0, so a refusal leaves no file behind.
        EXPECT_EQ (file ("out.wav").exists(), c.status == 0) << c.commandLine;
        file ("out.wav").deleteFile();
    }
}

// 24 dB of output gain must clip a 24-bit output and report the peak and the count; a float output
// must not.
TEST_F (Render, IntegerOutputThatClipsIsReportedWithPeakAndCount)
{
    write ("float.wav", tone (4800, 48000.0, 0.5f), 48000.0, 32);

    const auto clipped = run ("@demo.wav @out.wav --set outGain=24");
    ASSERT_EQ (clipped.status, 0);
    // Either form of the peak is accepted, because the sign is not pinned down here.
    EXPECT_TRUE (clipped.err.contains ("warning: the 24-bit output clips: peak +")
                 || clipped.err.contains ("warning: the 24-bit output clips: peak 2")) << clipped.err;
    EXPECT_TRUE (clipped.err.contains (" samples clipped")) << clipped.err;

    // The same render in process gives the exact count. The printed warning must show that same
    // number, which relies on the render giving the same result each time.
    const auto summary = summaryOf ("@demo.wav @out.wav --set outGain=24");
    EXPECT_GT (summary.clippedSamples, 1000);
    EXPECT_GT (summary.outputPeak, 1.0f);
    EXPECT_TRUE (clipped.err.contains (juce::String (summary.clippedSamples) + " samples clipped")) << clipped.err;

    // The demo at unity gain does not clip, so no warning is printed.
    EXPECT_EQ (run ("@demo.wav @out.wav").err, "") << "no warning without clipping";
    // A 32-bit input gives a float output with no warning here, so the output's sample format
    // follows the input's.
    EXPECT_EQ (run ("@float.wav @out.wav --set outGain=24").err, "") << "a float output keeps what is above full scale";
}

// A mono 1 kHz tone peaking at -20 dBFS is -23 LUFS; 6 dB less output gain takes 6 LU off.
TEST_F (Render, SummaryGivesTheLoudnessAndTruePeakOfInputAndOutput)
{
    // Five seconds give the loudness measurement enough blocks for a stable integrated value.
    write ("tone.wav", tone (5 * 48000, 48000.0, 0.1f), 48000.0, 32);
    // The curve from -180:-180 to 0:0 leaves levels unchanged, so only the -6 dB output gain moves
    // the output.
    const auto commandLine = juce::String ("@tone.wav @out.wav --curve stereo=-180:-180,0:0 --set outGain=-6");

    const auto summary = summaryOf (commandLine);
    EXPECT_NEAR (summary.inputLufs, -23.0, 0.05);
    EXPECT_NEAR (summary.outputLufs, -29.0, 0.05);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (summary.inputTruePeak), -20.0, 0.05);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (summary.outputTruePeak), -26.0, 0.05);

    const auto printed = run (commandLine);
    EXPECT_TRUE (printed.out.contains ("loudness in -23.0 LUFS, out -29.0 LUFS (integrated)")) << printed.out;
    EXPECT_TRUE (printed.out.contains ("true peak in -20.0")) << printed.out;

    // One second of digital silence, whose loudness must be reported as below the gate, not as a
    // number.
    juce::AudioBuffer<float> silence (1, 48000);
    silence.clear();
    write ("silence.wav", silence, 48000.0, 32);
    EXPECT_TRUE (run ("@silence.wav @out.wav").out.contains ("loudness in below the gate, out below the gate"));
}

// layoutFor picks a named layout for some channel counts and discrete channels for the rest. A
// render must also refuse a --layout whose size differs from the input.
TEST_F (Render, MultichannelLayoutsFollowTheChannelCountOrTheNamedLayout)
{
    // 6, 9 and 14 channels match named layouts, while 13 has none and falls back to discrete
    // channels. The stereo edition maps one channel to mono.
    EXPECT_EQ (OfflineRenderer::layoutFor (Edition::MultiChannel, 6), juce::AudioChannelSet::create5point1());
    EXPECT_EQ (OfflineRenderer::layoutFor (Edition::MultiChannel, 9), juce::AudioChannelSet::create7point0point2());
    EXPECT_EQ (OfflineRenderer::layoutFor (Edition::MultiChannel, 14), juce::AudioChannelSet::create7point1point6());
    EXPECT_EQ (OfflineRenderer::layoutFor (Edition::MultiChannel, 13), juce::AudioChannelSet::discreteChannels (13));
    EXPECT_EQ (OfflineRenderer::layoutFor (Edition::Stereo, 1), juce::AudioChannelSet::mono());

    // Above -30 dB the output rises half as fast as the input, so a loud passage is reduced by
    // well over 1 dB.
    const auto compress = juce::String (" --curve stereo=-180:-180,-30:-30,0:-15 --flags stereo=11");
    const struct
    {
        int channels;
        const char* options;
        const char* layout; // nullptr: refused
        bool processed;
    } cases[] {
        { 6, "", "5.1", true },
        { 10, "--layout 5.1.4", "5.1.4", true },
        { 10, "--layout 5.1", nullptr, false },
        { 14, "", "7.1.6", true },
        { 13, "", "discrete", true }, // six pairs by order and a centre
        { 32, "", "discrete", true },
    };

    for (const auto& c : cases)
    {
        // The demo's last, loud second.
        const auto input = "in" + juce::String (c.channels) + ".wav";
        // Generated for each channel count, and only its last second is kept because that part is
        // loud enough to be compressed.
        const auto demo = DemoSignal::generate (c.channels);
        juce::AudioBuffer<float> loud (c.channels, 48000);
        for (int channel = 0; channel < c.channels; ++channel)
            loud.copyFrom (channel, 0, demo, channel, demo.getNumSamples() - 48000, 48000);
        write (input, loud, 48000.0, 24);

        // With empty options, the doubled space is removed by argumentsOf.
        const auto commandLine = "--edition mc @" + input + " @out.wav " + c.options + compress;
        const auto outcome = run (commandLine);
        EXPECT_EQ (outcome.status, c.layout != nullptr ? 0 : 1) << commandLine << " -> " << outcome.err;
        if (c.layout == nullptr)
        {
            EXPECT_TRUE (outcome.err.contains ("has 6 channels, the input has 10")) << outcome.err;
            continue;
        }

        EXPECT_TRUE (outcome.out.contains (juce::String (c.channels) + " channels, " + c.layout + ")")) << outcome.out;

        const auto output = read ("out.wav");
        ASSERT_EQ (output.getNumChannels(), c.channels);
        // The first and last channels are compared, so both ends of every layout are checked to
        // have been processed.
        for (const auto channel : { 0, c.channels - 1 })
        {
            const auto changeDb = juce::Decibels::gainToDecibels (output.getRMSLevel (channel, 0, 48000)
                                                                  / loud.getRMSLevel (channel, 0, 48000));
            // Compares the RMS of output and input for each channel. A drop of more than 1 dB
            // counts as processed.
            EXPECT_EQ (changeDb < -1.0f, c.processed) << commandLine << ", channel " << channel << ": " << changeDb << " dB";
        }
    }
}

// Every role in which a file is read must refuse anything but a regular file, name that file, and
// do so before creating anything.
TEST_F (Render, ReadsOnlyRegularFilesAndRefusesAnythingElseAtOnce)
{
    ASSERT_EQ (mkfifo (file ("fifo").getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE (file ("folder").createDirectory());
    // A link to /dev/zero: a character device that never ends, and no regular file.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file ("zero"), true));
    ASSERT_TRUE (file ("nowhere").createSymbolicLink (file ("dangling"), true));
    // loop-a and loop-b point at each other, so resolving either one goes round in a circle.
    ASSERT_TRUE (file ("loop-b").createSymbolicLink (file ("loop-a"), true));
    ASSERT_TRUE (file ("loop-a").createSymbolicLink (file ("loop-b"), true));
    // Everything the setup made; a refused run may add nothing, such as out.wav or saved.state.
    const juce::StringArray present { "demo.wav", "fifo", "folder", "zero", "dangling", "loop-a", "loop-b" };

    const std::pair<const char*, const char*> kinds[] {
        { "fifo", "is not a regular file" },
        { "zero", "is not a regular file" },
        { "folder", "is a folder" },
        { "dangling", "leads nowhere or in a circle" },
        { "loop-a", "leads nowhere or in a circle" },
    };
    // Each way a file is read: the input, the key, a state and a preset.
    const char* roles[] {
        "@X @out.wav",
        "@demo.wav @out.wav --sidechain @X --set scSource=Ext",
        "--state @X --save-state @saved.state",
        "--preset @X --save-state @saved.state",
    };

    for (const auto& [name, expected] : kinds)
        for (const auto* role : roles)
        {
            // Puts the file under test in the slot of the role being checked.
            const auto commandLine = juce::String (role).replace ("@X", "@" + juce::String (name));
            expectFailure (commandLine, expected);
            // A second run checks that the message names the file, so a user can tell which
            // argument was refused.
            expectFailure (commandLine, name);
            EXPECT_EQ (leftovers (present), juce::StringArray()) << commandLine;
        }
}

namespace
{
/** A WAV or AIFF header that claims `channels` of `bits` over a few bytes of data, and `chunks` after them. */
juce::MemoryBlock headerClaiming (bool aiff, int channels, int bits, const juce::MemoryBlock& chunks = {})
{
    // Builds a minimal RIFF/WAVE or FORM/AIFF file with 64 zero bytes of sample data, then appends
    // the given chunks. Nothing checks the channel count or bit depth, which is what lets a header
    // claim counts no real file would use.
    juce::MemoryOutputStream body;
    // Block align is a 16-bit field: 65535 channels of 16 bits need 131070 bytes per frame, which
    // the mask turns into 65534.
    const auto frameBytes = static_cast<short> ((channels * bits / 8) & 0xffff);
    // AIFF fields are big-endian, and WAV fields are written in the stream's default little-endian
    // order.
    if (aiff)
    {
        // The form type and the first chunk ID are written as one eight-byte string.
        body.write ("AIFFCOMM", 8);
        body.writeIntBigEndian (18);
        body.writeShortBigEndian (static_cast<short> (channels));
        body.writeIntBigEndian (4);
        body.writeShortBigEndian (static_cast<short> (bits));
        const unsigned char rate48k[10] { 0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0 };
        body.write (rate48k, sizeof (rate48k));
        body.write ("SSND", 4);
        // The SSND length covers the two zeroed four-byte offset and block-size fields plus the 64
        // bytes of data.
        body.writeIntBigEndian (8 + 64);
        body.writeIntBigEndian (0);
        body.writeIntBigEndian (0);
    }
    else
    {
        // A 16-byte fmt chunk with format code 1, followed by rate, byte rate, block align and
        // bits per sample.
        body.write ("WAVEfmt ", 8);
        body.writeInt (16);
        body.writeShort (1);
        body.writeShort (static_cast<short> (channels));
        body.writeInt (48000);
        body.writeInt (48000 * frameBytes);
        body.writeShort (frameBytes);
        body.writeShort (static_cast<short> (bits));
        body.write ("data", 4);
        body.writeInt (64);
    }
    // The same 64 zero bytes act as the sample data for both formats.
    body.writeRepeatedByte (0, 64);
    // Extra chunks come after the data chunk, so a reader meets them only after finding the audio.
    body << chunks;

    juce::MemoryOutputStream whole;
    whole.write (aiff ? "FORM" : "RIFF", 4);
    // The outer length is the body's size, in the byte order of the chosen format.
    aiff ? whole.writeIntBigEndian (static_cast<int> (body.getDataSize())) : whole.writeInt (static_cast<int> (body.getDataSize()));
    whole << body.getMemoryBlock();
    return whole.getMemoryBlock();
}
} // namespace

// Files that claim more than 32 channels must be refused in every edition and as a sidechain,
// stating the count from the header.
TEST_F (Render, HeadersClaimingMoreChannelsThanAnyEditionTakesAreRefusedWithTheRealCount)
{
    // From these counts on, the framework's readers would loop forever on the first read.
    const struct
    {
        bool aiff;
        int channels, bits;
        const char* expected;
    } cases[] {
        { false, 2881, 16, "has 2881 channels" }, { false, 1921, 24, "has 1921 channels" },
        { false, 65535, 16, "has 65535 channels" }, { true, 2881, 16, "has 2881 channels" },
        { true, 65535, 24, "has 65535 channels" }, { false, 33, 16, "has 33 channels" },
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.channels) + (c.aiff ? ".aiff" : ".wav");
        const auto header = headerClaiming (c.aiff, c.channels, c.bits);
        ASSERT_TRUE (file (name).replaceWithData (header.getData(), header.getSize()));

        // The refusal must not depend on the edition chosen.
        for (const auto* edition : { "stereo", "mc" })
        {
            const auto commandLine = "@" + name + " @out.wav --edition " + edition;
            expectFailure (commandLine, c.expected);
            // Runs a second time to find the limit in the same single line.
            expectFailure (commandLine, "no edition takes more than 32");
            // No --edition hint, because no edition could take the file.
            EXPECT_FALSE (run (commandLine).err.contains ("--edition")) << "no edition takes the file";
        }
        // The key file is checked the same way as the main input.
        expectFailure ("@demo.wav @out.wav --sidechain @" + name + " --set scSource=Ext", c.expected);
    }

    // A real file of 33 channels says the same; an edition is suggested only when it takes the file.
    write ("c33.wav", juce::AudioBuffer<float> (33, 64), 48000.0, 16);
    // A real 33-channel file gets the same message as a header that merely claims a large count.
    expectFailure ("@c33.wav @out.wav --edition mc", "has 33 channels; no edition takes more than 32");
    // A stereo file with the multichannel edition is pointed to the stereo edition, which matches
    // the range of 3 to 32 refused earlier.
    expectFailure ("@demo.wav @out.wav --edition mc", "(use --edition stereo)");
    write ("c3.wav", juce::AudioBuffer<float> (3, 64), 48000.0, 16);
    // With no --edition given, a 3-channel file is pointed to mc, so stereo is the default
    // edition.
    expectFailure ("@c3.wav @out.wav", "(use --edition mc)");
}

namespace
{
/** Chunks of `id` with `body` after a length that says `claimed`, `copies` times. */
juce::MemoryBlock chunks (bool bigEndian, const char* id, juce::uint32 claimed, std::initializer_list<int> body, int copies = 1)
{
    // The length field is written as given and is independent of the body, so a chunk can claim
    // more or less than it holds.
    juce::MemoryOutputStream out;
    for (int i = 0; i < copies; ++i)
    {
        out.write (id, 4);
        bigEndian ? out.writeIntBigEndian (static_cast<int> (claimed)) : out.writeInt (static_cast<int> (claimed));
        for (auto byte : body)
            out.writeByte (static_cast<char> (byte));
    }
    return out.getMemoryBlock();
}

/** An AIFF cate chunk claiming `claimed` bytes: 4 the reader skips, then a text of `first`, zeros,
    and `last` at `lastAt`. */
juce::MemoryBlock categoryChunk (juce::uint32 claimed, const char* first, size_t lastAt, const char* last)
{
    // The text buffer starts zeroed, so everything between the two strings is zero. For
    // categoryChunk (56, "", 50, "Cx"), the 52 bytes of text plus the 4 skipped bytes make exactly
    // 56, which puts "Cx" in the chunk's last two bytes.
    juce::MemoryBlock text (lastAt + std::strlen (last), true);
    text.copyFrom (first, 0, std::strlen (first));
    text.copyFrom (last, static_cast<int> (lastAt), std::strlen (last));

    juce::MemoryOutputStream out;
    out.write ("cate", 4);
    out.writeIntBigEndian (static_cast<int> (claimed));
    // The four bytes the reader skips, counted in the claimed length.
    out.writeInt (0);
    out << text;
    return out.getMemoryBlock();
}

/** A WAV chunk of `id` holding `text`, padded to an even size. */
juce::MemoryBlock xmlChunk (const char* id, const std::string& text)
{
    // The length field holds the text's own size, and a pad byte keeps the next chunk at an even
    // offset, as RIFF requires.
    juce::MemoryOutputStream out;
    out.write (id, 4);
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    if (text.size() % 2 != 0)
        out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace

TEST_F (Render, MetadataThatClaimsMoreThanTheFileHoldsIsRefusedBeforeItIsRead)
{
    // Repeats the same two bytes 64 times so that the run is long enough for the XML case.
    std::string cutCharacters;
    for (int i = 0; i < 64; ++i)
        cutCharacters += "\xf1 ";

    // The framework's readers size these chunks, or count these entries, by what the header says:
    // a few hundred bytes asked for gigabytes or for a million comments read one by one, and a
    // list of labels that ends past the file's end was walked for ever.
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* expected;
    } refused[] {
        { "comments.aiff", headerClaiming (true, 2, 16, chunks (true, "COMT", 2, { 0xff, 0xff }, 20)), "its COMT chunk claims 65535 comments in 2 bytes" },
        { "comment-text.aiff", headerClaiming (true, 2, 16, chunks (true, "COMT", 10, { 0, 1, 0, 0, 0, 0, 0, 0, 0xff, 0xff })), "its COMT chunk claims 1 comments in 10 bytes" },
        { "markers.aiff", headerClaiming (true, 2, 16, chunks (true, "MARK", 2, { 0xff, 0xff }, 20)), "its MARK chunk claims 65535 markers in 2 bytes" },
        { "instrument.aiff", headerClaiming (true, 2, 16, chunks (true, "INST", 0xfffffff0, { 0 })), "its INST chunk claims 4294967280 bytes" },
        { "cues.wav", headerClaiming (false, 2, 16, chunks (false, "cue ", 0xfffffff0, { 1, 0, 0, 0 })), "its cue chunk claims 4294967280 bytes" },
        { "labels.wav", headerClaiming (false, 2, 16, chunks (false, "LIST", 0xfffffff0, { 'a', 'd', 't', 'l' })), "its LIST chunk claims 4294967280 bytes" },
        { "nibbles.aiff", headerClaiming (true, 1, 4), "4 bits per sample" },
        { "broadcast.wav", headerClaiming (false, 2, 16, chunks (false, "bext", 0x7ffffff0, {})), "its bext chunk claims 2147483632 bytes" },
        // The AIFF reader looks for category tags 50 bytes apart and reads all three letters of one
        // that starts in the last two bytes; a length under 4 has it take the rest of the file.
        { "category.aiff", headerClaiming (true, 2, 16, categoryChunk (56, "", 50, "Cx")), "its cate chunk ends in the middle of a tag" },
        { "category-rest.aiff", headerClaiming (true, 2, 16, categoryChunk (0, "", 0, "Cx")), "its cate chunk ends in the middle of a tag" },
        // The WAV reader's XML parser counts a character whose continuation bytes are missing as
        // one byte but steps over all it announced, so a run of them carries it past the text.
        { "described.wav", headerClaiming (false, 2, 16, xmlChunk ("axml", "<?" + cutCharacters + "?><a/>")), "its axml chunk holds a character cut short" },
        { "mixed.wav", headerClaiming (false, 2, 16, xmlChunk ("iXML", "<a/>\xe2\x99")), "its iXML chunk holds a character cut short" },
    };
    // Each damaged file is checked both as the input and as the key. The input message starts with
    // "has a damaged header (" and the key's message carries the same detail.
    for (const auto& c : refused)
    {
        ASSERT_TRUE (file (c.name).replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        // The printed byte counts are the length fields as unsigned decimals; 0xfffffff0, for
        // example, shows as 4294967280.
        expectFailure ("@" + juce::String (c.name) + " @out.wav", "has a damaged header (" + juce::String (c.expected));
        expectFailure ("@demo.wav @out.wav --sidechain @" + juce::String (c.name) + " --set scSource=Ext", c.expected);
        EXPECT_FALSE (file ("out.wav").exists()) << c.name;
    }

    // Well-formed markers and comments, as other programs write them, still render.
    const auto comment = chunks (true, "COMT", 14, { 0, 1, 0, 0, 0, 0, 0, 1, 0, 3, 'a', 'b', 'c', 0 });
    const auto marker = chunks (true, "MARK", 12, { 0, 1, 0, 1, 0, 0, 0, 0, 3, 'a', 'b', 'c' });
    const auto cue = chunks (false, "cue ", 28, { 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    // Both chunks go into one file, so they are read one after another.
    auto commentAndMarker = comment;
    commentAndMarker.append (marker.getData(), marker.getSize());
    // These must render with status 0, which shows that the checks above reject only chunks that
    // claim more than they hold.
    const std::pair<const char*, juce::MemoryBlock> accepted[] {
        { "noted.aiff", headerClaiming (true, 2, 16, commentAndMarker) },
        { "cued.wav", headerClaiming (false, 2, 16, cue) },
        { "tagged.aiff", headerClaiming (true, 2, 16, categoryChunk (54, "Abc", 50, "")) },
        // A genre's entry is 118 bytes long, so the scan steps over the letters at 50.
        { "genre.aiff", headerClaiming (true, 2, 16, categoryChunk (56, "Jazz", 50, "Cx")) },
        { "notes.wav", headerClaiming (false, 2, 16, xmlChunk ("iXML", "<a>caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb5</a>")) },
    };
    // Each accepted file is rendered once and its output deleted before the next.
    for (const auto& [name, bytes] : accepted)
    {
        ASSERT_TRUE (file (name).replaceWithData (bytes.getData(), bytes.getSize()));
        const auto outcome = run ("@" + juce::String (name) + " @out.wav");
        EXPECT_EQ (outcome.status, 0) << name << ": " << outcome.err;
        file ("out.wav").deleteFile();
    }
}

// What the audio fuzzer keeps: sound files, lying headers and what it once tripped on, such as a
// FLAC stream whose second header changes the channel count in the middle of the decoding.
TEST_F (Render, EveryFileOfTheAudioFuzzCorpusRendersOrIsRefusedInOneLine)
{
    // The corpus folder is set at build time; an empty listing fails at once rather than passing
    // with nothing checked.
    const auto files = juce::File (MORVANE_AUDIO_CORPUS_DIR).findChildFiles (juce::File::findFiles, false);
    ASSERT_FALSE (files.isEmpty());

    for (const auto& input : files)
    {
        // Corpus paths are absolute and have no "@", so argumentsOf leaves them as they are.
        const auto outcome = run (input.getFullPathName() + " @out.wav");
        // Any status besides 0 or 1, such as a crash or a hang ended by a signal, fails the test.
        EXPECT_TRUE (outcome.status == 0 || outcome.status == 1) << input.getFileName();
        // A refusal must fit on one line, just as for the crafted files.
        EXPECT_TRUE (outcome.status == 0 || outcome.err.trimEnd().indexOfChar ('\n') < 0) << input.getFileName() << ": " << outcome.err;
        file ("out.wav").deleteFile();
    }
}

TEST_F (Render, AStreamThatChangesItsShapeMidwayEndsThereAndKeepsItsOpeningShape)
{
    // The renderer sizes its buffers by the channels the input has at opening.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Opens the corpus file directly through AudioInput, bypassing the renderer, so its reading
    // behaviour can be checked on its own.
    AudioInput input;
    ASSERT_TRUE (input.open (formats, juce::File (MORVANE_AUDIO_CORPUS_DIR).getChildFile ("flac-header-changes.flac"), "input").wasOk());
    const auto channels = input.numChannels();
    const auto rate = input.sampleRate();

    // Sized from the channel count at opening. A read that switched to more channels would not fit
    // this buffer.
    juce::AudioBuffer<float> buffer (channels, 512);
    int64_t position = 0;
    // Reads 512 frames at a time until a read returns 0 or the reported length is reached; got
    // starts at 1 so the first read happens.
    for (int got = 1; got > 0 && position < input.length(); position += got)
        got = input.read (buffer.getArrayOfWritePointers(), position, 512);

    // Channel count and rate stay as they were at opening, even after the stream's header changes.
    EXPECT_EQ (input.numChannels(), channels);
    EXPECT_EQ (input.sampleRate(), rate);
    // length() now reports where reading actually stopped, which is where the render must end.
    EXPECT_EQ (input.length(), position);
}

// Plot, audio and state outputs are all checked before rendering, and none may overwrite a preset
// the same run reads.
TEST_F (Render, EveryOutputIsCheckedBeforeTheRenderAndNoneReplacesAPresetItRead)
{
    // Saves a state to act as the preset.
    ASSERT_TRUE (run ("--save-state @p.state").status == 0);
    // A copy under a .png name, so one path can be both the preset read and the plot to write.
    ASSERT_TRUE (file ("p.state").copyFileTo (file ("p.png")));
    const juce::StringArray present { "demo.wav", "p.state", "p.png" };
    const auto presetBytes = file ("p.png").loadFileAsString();

    // The first four cases need a missing folder, or a file used as a folder, anywhere among the
    // outputs to stop the run. The last three refuse any output that is the preset file.
    const std::pair<const char*, const char*> cases[] {
        { "@demo.wav @out.wav --plot @nodir/p.png", "the folder" },
        { "@demo.wav @nodir/out.wav", "does not exist" },
        { "@demo.wav @out.wav --save-state @nodir/s.state", "does not exist" },
        { "--save-state @demo.wav/s.state", "does not exist" },
        { "@demo.wav @out.wav --preset @p.png --plot @p.png", "it is the same file as" },
        { "@demo.wav @p.state --preset @p.state", "it is the same file as" },
        { "--preset @p.state --save-state @p.state", "it is the same file as" },
    };
    for (const auto& [commandLine, expected] : cases)
    {
        expectFailure (commandLine, expected);
        EXPECT_EQ (leftovers (present), juce::StringArray()) << commandLine << ": nothing is rendered or written";
        // The preset's bytes are unchanged after every refusal.
        EXPECT_EQ (file ("p.png").loadFileAsString(), presetBytes) << commandLine;
    }

    // A state may still be updated in place.
    const auto updated = run ("--state @p.state --set mix=40 --save-state @p.state");
    EXPECT_EQ (updated.status, 0) << updated.err;
}
