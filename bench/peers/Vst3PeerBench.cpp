// morvane-vst3-peer-bench: runs VST3 plug-ins side by side through JUCE's hosting, taking turns
// block by block as morvane-peer-bench does for LV2, and weighs one instance of each. tools/bench-peers.sh
// runs it; the plug-ins are loaded from their bundles, so the build depends on none of them.
//
//   morvane-vst3-peer-bench SECONDS SIGNAL BUNDLE [BUNDLE...]
//
// 48 kHz, 512-sample blocks, a stereo main bus (other buses off), SIGNAL (noise, music or tones, see
// bench/BenchSignals.h) on both channels, every parameter at its default. Prints per plug-in its
// name, times real time on one core, the MiB of heap one instance takes (allocated by creating it
// and preparing it to play, glibc's mallinfo2 before and after, measured on a second instance so
// that the module's own load is left out) and its main input channels.

#include "../BenchSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

/** Bytes in use on the heap, mapped chunks included. */
double heapBytes()
{
    const auto info = mallinfo2();
    return static_cast<double> (info.uordblks + info.hblkhd);
}

struct Loaded
{
    juce::String name;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    double bytes = 0.0;
};

std::unique_ptr<juce::AudioPluginInstance> createPrepared (juce::VST3PluginFormat& format,
                                                           const juce::PluginDescription& type)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (type, sampleRate, blockSize, error);
    if (instance == nullptr)
        return nullptr;

    // A stereo main bus where the plug-in takes one; its own default layout otherwise.
    auto layout = instance->getBusesLayout();
    for (auto* buses : { &layout.inputBuses, &layout.outputBuses })
        for (int bus = 0; bus < buses->size(); ++bus)
            buses->getReference (bus) = bus == 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    instance->setBusesLayout (layout);

    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

Loaded load (juce::VST3PluginFormat& format, const juce::String& bundle)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, juce::File (bundle).getFullPathName());
    if (types.isEmpty())
        return {};

    // The first instance loads the module; the second one's bytes are the instance's own.
    auto first = createPrepared (format, *types[0]);
    const auto before = heapBytes();
    auto second = createPrepared (format, *types[0]);
    const auto bytes = heapBytes() - before;
    first.reset();

    return { types[0]->name, std::move (second), bytes };
}

/** One block of the signal from sample `start`; returns the CPU seconds it took. */
double runBlock (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& buffer, BenchSignals::Signal signal,
                 long start)
{
    buffer.clear();
    for (int channel = 0; channel < std::min (buffer.getNumChannels(), 2); ++channel)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (channel, i, BenchSignals::sample (signal, channel, start + i));

    juce::MidiBuffer midi;
    const auto begin = threadSeconds();
    instance.processBlock (buffer, midi);
    return threadSeconds() - begin;
}

/** Seconds of audio per CPU second of each plug-in, taking turns within every block (each block starts with the next). */
std::vector<double> runInTurns (std::vector<Loaded>& plugins, double seconds, BenchSignals::Signal signal)
{
    const auto numBlocks = static_cast<long> (seconds * sampleRate / blockSize);
    std::vector<double> busy (plugins.size(), 0.0);
    std::vector<juce::AudioBuffer<float>> buffers;
    for (auto& plugin : plugins)
        buffers.emplace_back (std::max (plugin.instance->getTotalNumInputChannels(),
                                        plugin.instance->getTotalNumOutputChannels()),
                              blockSize);

    for (long b = -numBlocks / 10; b < numBlocks; ++b) // the first tenth warms up, untimed
    {
        const auto start = (b + numBlocks) * blockSize;
        for (size_t k = 0; k < plugins.size(); ++k)
        {
            const auto which = (static_cast<size_t> (b + numBlocks) + k) % plugins.size();
            const auto taken = runBlock (*plugins[which].instance, buffers[which], signal, start);
            if (b >= 0)
                busy[which] += taken;
        }
    }

    std::vector<double> realtime;
    for (const auto cpu : busy)
        realtime.push_back (static_cast<double> (numBlocks * blockSize) / sampleRate / cpu);
    return realtime;
}
} // namespace

int main (int argc, char** argv)
{
    auto signal = BenchSignals::Signal::Noise;
    if (argc < 4 || ! BenchSignals::fromName (argv[2], signal))
    {
        std::fprintf (stderr, "usage: morvane-vst3-peer-bench SECONDS noise|music|tones BUNDLE [BUNDLE...]\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    std::vector<Loaded> plugins;
    auto failed = 0;

    for (int a = 3; a < argc; ++a)
    {
        auto plugin = load (format, argv[a]);
        if (plugin.instance == nullptr)
        {
            std::fprintf (stderr, "morvane-vst3-peer-bench: cannot run %s\n", argv[a]);
            ++failed;
            continue;
        }
        plugins.push_back (std::move (plugin));
    }

    const auto realtime = runInTurns (plugins, std::atof (argv[1]), signal);
    for (size_t k = 0; k < plugins.size(); ++k)
        std::printf ("%s %.1f %.3f %d\n", plugins[k].name.replaceCharacter (' ', '_').toRawUTF8(), realtime[k],
                     plugins[k].bytes / (1024.0 * 1024.0), plugins[k].instance->getMainBusNumInputChannels());

    for (auto& plugin : plugins)
        plugin.instance->releaseResources();
    return failed == 0 ? 0 : 1;
}
