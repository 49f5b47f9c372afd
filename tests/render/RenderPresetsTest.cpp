#include "DemoSignal.h"
#include "OfflineRenderer.h"
#include "RenderPresets.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetState.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace
{
/** A scratch folder with a demo input; runs the built renderer as a user would. */
class RenderWithPresets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("render-presets");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (DemoSignal::write (file ("demo.wav"), 2).wasOk());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    /** Runs morvane-render; its exit code, with what it printed in `output`. */
    int run (juce::StringArray args, juce::String& output)
    {
        args.insert (0, MORVANE_RENDER);
        juce::ChildProcess process;
        if (! process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return -1;
        output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        return static_cast<int> (process.getExitCode());
    }

    PresetState::Content savedContent (const juce::File& state)
    {
        juce::MemoryBlock block;
        state.loadFileAsData (block);
        return PresetState::Content::of (PresetState::fromBlock (block));
    }

    juce::File folder;
};

/** Pixels in a rectangle whose blue clearly outweighs their red: the gain change fill. */
int bluishPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getBlue() > c.getRed() + 40)
                ++count;
    return count;
}
} // namespace

TEST_F (RenderWithPresets, PresetByNameOrFileStartsTheRenderFromIt)
{
    juce::String output;
    ASSERT_EQ (run ({ "--preset", "Parallel Crush", "--save-state", file ("crush.state").getFullPathName() }, output), 0) << output;
    const auto expected = PresetState::Content::of (factoryPresetState (*findFactoryPreset (Edition::Stereo, "Parallel Crush"), Edition::Stereo));
    EXPECT_TRUE (savedContent (file ("crush.state")).matches (expected));

    // A saved state is a preset file; --set applies on top of it.
    ASSERT_EQ (run ({ "--preset", file ("crush.state").getFullPathName(), "--set", "mix=30", "--save-state",
                      file ("again.state").getFullPathName() }, output), 0) << output;
    EXPECT_NEAR (savedContent (file ("again.state")).values.at ("mix"), 30.0, 1e-3);
    EXPECT_NEAR (savedContent (file ("again.state")).values.at ("attack"), 5.0, 1e-3);

    file ("broken.morvanepreset").replaceWithText ("not a state");
    EXPECT_EQ (run ({ "--preset", file ("broken.morvanepreset").getFullPathName(), "--save-state", file ("x.state").getFullPathName() }, output), 1);
    EXPECT_TRUE (output.contains ("broken.morvanepreset")) << output;
    EXPECT_FALSE (file ("x.state").exists());

    EXPECT_EQ (run ({ "--preset", "No Such Preset", "--save-state", file ("x.state").getFullPathName() }, output), 1);
    EXPECT_TRUE (output.contains ("--list-presets")) << output;

    ASSERT_EQ (run ({ "--list-presets", "--edition", "mc" }, output), 0);
    for (const auto& preset : factoryPresets (Edition::MultiChannel))
        EXPECT_TRUE (output.contains (preset.name)) << preset.name;
}

TEST_F (RenderWithPresets, PlotShowsTheGainChangeOfTheRender)
{
    const auto plotOf = [this] (const char* preset)
    {
        juce::String output;
        const auto plot = file (juce::String (preset) + ".png");
        EXPECT_EQ (run ({ "--preset", preset, "--plot", plot.getFullPathName(), file ("demo.wav").getFullPathName(),
                          file ("out.wav").getFullPathName() }, output), 0) << output;
        return juce::ImageFileFormat::loadFrom (plot);
    };

    const auto compressed = plotOf ("Drum Bus Punch");
    ASSERT_TRUE (compressed.isValid());
    EXPECT_EQ (compressed.getBounds(), juce::Rectangle<int> (RenderPlot::width, RenderPlot::height));

    // The gain panel lies under the level panel, left of the curves; its top is the 0 dB line.
    const juce::Rectangle<int> gainPanel { 60, 450, 600, 180 };
    EXPECT_GT (bluishPixels (compressed, gainPanel), 1000);
    EXPECT_EQ (bluishPixels (plotOf ("Init"), gainPanel), 0) << "the identity curve changes no gain";
}

TEST (RenderPlotAxes, GainAxisReachesTheDeepestChangeAndTheCurvePanelIsNumbered)
{
    // Half the render at -50 dB of gain change, half at a gate's -60 dB: both must show as drawn.
    TalvoraAudioProcessor processor;
    RenderPlot plot;
    for (int i = 0; i < 200; ++i)
        plot.addBlock (-20.0f, -70.0f, i < 100 ? -50.0f : -60.0f, -30.0f);
    const auto image = plot.draw (processor, 0.01);

    const auto column = [&image] (int x) { return bluishPixels (image, { x, 440, 1, 202 }); };
    EXPECT_LT (column (150) + 10, column (550)) << "-60 dB lies deeper than -50 dB";

    // Numbers under the transfer-curve panel, on its x-axis.
    int bright = 0;
    for (int y = 646; y < 664; ++y)
        for (int x = 782; x < 1376; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.45f)
                ++bright;
    EXPECT_GT (bright, 100);
}

TEST_F (RenderWithPresets, ListedPresetsNameTheirRealFilesWhateverTheirNames)
{
    TalvoraAudioProcessor processor;
    processor.getPresets().setUserFolder (folder);
    for (const auto* name : { "Drums #2", "a:b*c", "back\\slash" })
    {
        const auto preset = folder.getChildFile (juce::String (name) + PresetManager::fileExtension);
        ASSERT_TRUE (preset.replaceWithText ("x"));
        EXPECT_TRUE (RenderPresets::describe (processor.getPresets()).contains ("(" + preset.getFullPathName() + ")")) << name;
    }
}

TEST_F (RenderWithPresets, AnArgumentThatIsNotUtf8IsRefusedInOneLine)
{
    // The bytes go to the renderer untouched, as a shell passes a mistyped or foreign file name;
    // an overlong form makes the toolkit's strings overflow if it ever becomes one.
    const auto command = juce::String (MORVANE_RENDER) + " --preset \"$(printf 'a\\340\\210\\223\\340\\210\\223')\" 2>&1";
    auto* pipe = popen (command.toRawUTF8(), "r");
    ASSERT_NE (pipe, nullptr);
    std::string output;
    for (char buffer[256]; fgets (buffer, sizeof (buffer), pipe) != nullptr;)
        output += buffer;
    const auto status = pclose (pipe);

    EXPECT_EQ (WEXITSTATUS (status), 1) << output;
    EXPECT_EQ (output, "morvane-render: argument 2 is not valid UTF-8\n");
}
