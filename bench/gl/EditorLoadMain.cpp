// What an open editor costs the whole process, the way a user runs it: the editor in a window,
// and (unless --no-audio) the processor fed a level-varying signal at real-time pace on its own
// thread, as a host's audio callback would. Prints the process's CPU time over the measured
// span as a share of one core, all threads counted (the software renderer's included), and
// the share of each kind of thread. Needs a display: tools/measure-editor-cpu.sh runs it.

#include "editor/PluginEditor.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>

#include <unistd.h>

namespace
{
struct Options
{
    Edition edition = Edition::Stereo;
    bool audio = true;
    juce::String preset;
    int warmupMs = 3000;
    int measureMs = 10000;
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

bool parseArguments (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const auto hasValue = i + 1 < argc;

        if (arg == "--multichannel")
            options.edition = Edition::MultiChannel;
        else if (arg == "--no-audio")
            options.audio = false;
        else if (arg == "--preset" && hasValue)
            options.preset = argv[++i];
        else if (arg == "--warmup" && hasValue)
            options.warmupMs = juce::jmax (0, juce::String (argv[++i]).getIntValue());
        else if (arg == "--seconds" && hasValue)
            options.measureMs = juce::jmax (1, juce::String (argv[++i]).getIntValue()) * 1000;
        else
            return false;
    }

    return true;
}

/** CPU time (user + system, in clock ticks) of each thread of this process, by thread name. */
std::map<std::string, long> cpuTicksByThread()
{
    std::map<std::string, long> ticks;

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream stat (task.getChildFile ("stat").getFullPathName().toStdString());
        std::string line;
        std::getline (stat, line);

        // The name sits in parentheses and may hold spaces; the fields after it are plain.
        const auto open = line.find ('('), close = line.rfind (')');
        if (open == std::string::npos || close == std::string::npos)
            continue;

        auto name = line.substr (open + 1, close - open - 1);
        if (name.rfind ("llvmpipe", 0) == 0)
            name = "llvmpipe workers";

        std::istringstream rest (line.substr (close + 2));
        std::string field;
        long utime = 0, stime = 0;

        for (int index = 3; rest >> field; ++index)
        {
            if (index == 14)
                utime = std::stol (field);
            else if (index == 15)
            {
                stime = std::stol (field);
                break;
            }
        }

        ticks[name] += utime + stime;
    }

    return ticks;
}

/** Feeds the processor blocks at real-time pace: a tone whose level swings like a mix does. */
class AudioPacer
{
public:
    explicit AudioPacer (TalvoraAudioProcessor& processorToRun) : processor (processorToRun) {}

    ~AudioPacer()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    void start()
    {
        running = true;
        thread = std::thread ([this] { run(); });
    }

private:
    void run()
    {
        juce::Thread::setCurrentThreadName ("audio");
        juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), blockSize);
        juce::MidiBuffer midi;
        auto next = std::chrono::steady_clock::now();
        const auto period = std::chrono::microseconds (static_cast<long> (1.0e6 * blockSize / sampleRate));
        long sample = 0;

        while (running)
        {
            for (int i = 0; i < blockSize; ++i, ++sample)
            {
                const auto t = static_cast<double> (sample) / sampleRate;
                // A 4 Hz beat of decaying bursts over a slower swell, between about -50 and 0 dBFS.
                const auto beat = std::exp (-12.0 * std::fmod (t, 0.25));
                const auto swell = 0.5 + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.3 * t);
                const auto value = static_cast<float> ((0.003 + 0.9 * beat * swell) * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));

                for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                    buffer.setSample (channel, i, channel % 2 == 0 ? value : 0.7f * value);
            }

            processor.processBlock (buffer, midi);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    TalvoraAudioProcessor& processor;
    std::atomic<bool> running { false };
    std::thread thread;
};

class LoadSession : private juce::Timer
{
public:
    explicit LoadSession (Options optionsToUse) : options (optionsToUse), processor (options.edition, TalvoraAudioProcessorEditor::create), pacer (processor) {}

    void start()
    {
        processor.prepareToPlay (sampleRate, blockSize);

        // A preset whose curve works on the signal makes the meter and the cursors move too.
        if (options.preset.isNotEmpty())
            if (const auto loaded = processor.getPresets().loadPreset (options.preset); loaded.failed())
                std::cerr << loaded.getErrorMessage() << "\n";

        editor.reset (processor.createEditorIfNeeded());

        window = std::make_unique<juce::DocumentWindow> (processor.getName(), juce::Colours::black, 0);
        window->setUsingNativeTitleBar (true);
        window->setContentNonOwned (editor.get(), true);
        window->setTopLeftPosition (60, 60);
        window->setVisible (true);

        if (options.audio)
            pacer.start();

        startTimer (juce::jmax (1, options.warmupMs));
    }

    ~LoadSession() override
    {
        stopTimer();
        if (window != nullptr)
            window->clearContentComponent();
        window.reset();
        if (editor != nullptr)
            processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

private:
    void timerCallback() override
    {
        if (! measuring)
        {
            measuring = true;
            startTicks = cpuTicksByThread();
            startFrames = frameStats();
            startTime = std::chrono::steady_clock::now();
            startTimer (options.measureMs);
            return;
        }

        stopTimer();
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - startTime).count();
        report (cpuTicksByThread(), frameStats(), seconds);
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    EditorGLRenderer::FrameStats frameStats() const
    {
        return dynamic_cast<const TalvoraAudioProcessorEditor&> (*editor).getGLRenderer().getFrameStats();
    }

    void report (const std::map<std::string, long>& endTicks, const EditorGLRenderer::FrameStats& end, double seconds) const
    {
        const auto ticksPerSecond = static_cast<double> (sysconf (_SC_CLK_TCK));
        const auto percentOf = [&] (long ticks) { return 100.0 * static_cast<double> (ticks) / ticksPerSecond / seconds; };
        long total = 0;

        std::cout << (options.edition == Edition::Stereo ? "Morvane" : "MorvaneMC") << ", "
                  << (options.audio ? "audio playing" : "no audio") << ", " << juce::String (seconds, 1) << " s\n";

        for (const auto& [name, ticks] : endTicks)
        {
            const auto it = startTicks.find (name);
            const auto used = ticks - (it == startTicks.end() ? 0 : it->second);
            total += used;

            if (used > 0)
                std::cout << "  " << name << ": " << juce::String (percentOf (used), 1) << " %\n";
        }

        // Frames that redraw the curve area (its history) and the others, which move only the
        // meter, the cursors or a control; the CPU time per frame is known on a software rasteriser.
        const auto curveAreaFrames = end.curveAreaFrames - startFrames.curveAreaFrames;
        const auto otherFrames = end.frames - startFrames.frames - curveAreaFrames;
        const auto curveAreaMs = end.curveAreaCpuMs - startFrames.curveAreaCpuMs;
        const auto otherMs = end.cpuMs - startFrames.cpuMs - curveAreaMs;
        const auto perFrame = [] (double ms, juce::uint32 count) { return juce::String (count > 0 ? ms / count : 0.0, 2); };

        std::cout << "frames: " << juce::String ((curveAreaFrames + otherFrames) / seconds, 1) << " a second ("
                  << juce::String (curveAreaFrames / seconds, 1) << " with the curve area, " << perFrame (curveAreaMs, curveAreaFrames)
                  << " ms CPU each; " << juce::String (otherFrames / seconds, 1) << " others, " << perFrame (otherMs, otherFrames) << " ms)\n"
                  << "process: " << juce::String (percentOf (total), 1) << " % of a core\n";
    }

    Options options;
    TalvoraAudioProcessor processor;
    AudioPacer pacer;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    bool measuring = false;
    std::map<std::string, long> startTicks;
    EditorGLRenderer::FrameStats startFrames;
    std::chrono::steady_clock::time_point startTime;
};
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parseArguments (argc, argv, options))
    {
        std::cerr << "usage: morvane_editor_load [--multichannel] [--no-audio] [--preset NAME] [--warmup ms] [--seconds s]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    LoadSession session (options);
    session.start();
    juce::MessageManager::getInstance()->runDispatchLoop();
    return 0;
}
