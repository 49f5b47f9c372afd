// morvane-peer-bench: runs LV2 plug-ins one after another through the same minimal host and
// prints the CPU time each takes, as times real time on one core. tools/bench-peers.sh builds
// and runs it; it is not part of the main build, which does not depend on the peers.
//
//   morvane-peer-bench SECONDS SIGNAL URI [URI...]
//
// 48 kHz, 512-sample blocks, SIGNAL (noise, music or tones, see bench/BenchSignals.h) on each of
// the first two audio inputs (further inputs, such as sidechains, get silence), every control
// input at its default.

#include "../BenchSignals.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 512;

struct UridMap
{
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map feature { this, &UridMap::map };

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridMap*> (handle)->ids;
        return ids.emplace (uri, static_cast<LV2_URID> (ids.size() + 1)).first->second;
    }
};

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

struct Nodes
{
    LilvNode *audio, *control, *atom, *input;

    explicit Nodes (LilvWorld* world)
        : audio (lilv_new_uri (world, LILV_URI_AUDIO_PORT)), control (lilv_new_uri (world, LILV_URI_CONTROL_PORT)),
          atom (lilv_new_uri (world, LV2_ATOM__AtomPort)), input (lilv_new_uri (world, LILV_URI_INPUT_PORT))
    {
    }

    void free() const
    {
        for (auto* node : { audio, control, atom, input })
            lilv_node_free (node);
    }
};

/** Times one plug-in; returns seconds of audio per CPU second, or a negative value on failure. */
double run (const LilvPlugin* plugin, const Nodes& nodes, double seconds, BenchSignals::Signal signal)
{
    UridMap map;
    int32_t block = blockSize;
    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, map.map (&map, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map.map (&map, LV2_ATOM__Int), &block },
        { LV2_OPTIONS_INSTANCE, 0, map.map (&map, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), map.map (&map, LV2_ATOM__Int), &block },
        { LV2_OPTIONS_INSTANCE, 0, map.map (&map, LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), map.map (&map, LV2_ATOM__Int), &block },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &map.feature };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    auto* instance = lilv_plugin_instantiate (plugin, sampleRate, features);
    if (instance == nullptr)
        return -1.0;

    const auto numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> controls (numPorts, 0.0f);
    std::vector<std::vector<float>> buffers;
    std::vector<std::vector<uint64_t>> atoms;
    std::vector<int> inputChannel (numPorts, -1);
    std::vector<float> mins (numPorts), maxs (numPorts), defaults (numPorts);
    lilv_plugin_get_port_ranges_float (plugin, mins.data(), maxs.data(), defaults.data());
    int numAudioInputs = 0;

    for (uint32_t p = 0; p < numPorts; ++p)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, p);
        const auto isInput = lilv_port_is_a (plugin, port, nodes.input);

        if (lilv_port_is_a (plugin, port, nodes.control))
        {
            controls[p] = std::isnan (defaults[p]) ? (std::isnan (mins[p]) ? 0.0f : mins[p]) : defaults[p];
            lilv_instance_connect_port (instance, p, &controls[p]);
        }
        else if (lilv_port_is_a (plugin, port, nodes.atom))
        {
            atoms.emplace_back (4096, 0);
            auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (atoms.back().data());
            sequence->atom = isInput ? LV2_Atom { sizeof (LV2_Atom_Sequence_Body), map.map (&map, LV2_ATOM__Sequence) }
                                     : LV2_Atom { 4096 * 8 - sizeof (LV2_Atom), map.map (&map, LV2_ATOM__Chunk) };
            lilv_instance_connect_port (instance, p, sequence);
        }
        else
        {
            buffers.emplace_back (blockSize, 0.0f);
            if (isInput && lilv_port_is_a (plugin, port, nodes.audio))
                inputChannel[p] = numAudioInputs++;
            lilv_instance_connect_port (instance, p, buffers.back().data());
        }
    }

    // Input buffers in port order, to refill before each block.
    std::vector<std::pair<int, float*>> inputs;
    size_t next = 0;
    for (uint32_t p = 0; p < numPorts; ++p)
    {
        const auto* port = lilv_plugin_get_port_by_index (plugin, p);
        if (lilv_port_is_a (plugin, port, nodes.control) || lilv_port_is_a (plugin, port, nodes.atom))
            continue;
        if (inputChannel[p] >= 0 && inputChannel[p] < 2)
            inputs.emplace_back (inputChannel[p], buffers[next].data());
        ++next;
    }

    lilv_instance_activate (instance);
    const auto numBlocks = static_cast<long> (seconds * sampleRate / blockSize);
    double busy = 0.0;

    for (long b = -numBlocks / 10; b < numBlocks; ++b) // the first tenth warms up, untimed
    {
        for (auto& [channel, samples] : inputs)
            for (uint32_t i = 0; i < blockSize; ++i)
                samples[i] = BenchSignals::sample (signal, channel, (b + numBlocks) * static_cast<long> (blockSize) + i);

        for (auto& atom : atoms)
            if (reinterpret_cast<LV2_Atom*> (atom.data())->type == map.map (&map, LV2_ATOM__Chunk))
                reinterpret_cast<LV2_Atom*> (atom.data())->size = 4096 * 8 - sizeof (LV2_Atom);

        const auto start = threadSeconds();
        lilv_instance_run (instance, blockSize);
        if (b >= 0)
            busy += threadSeconds() - start;
    }

    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
    return static_cast<double> (numBlocks * blockSize) / sampleRate / busy;
}
} // namespace

int main (int argc, char** argv)
{
    auto signal = BenchSignals::Signal::Noise;
    if (argc < 4 || ! BenchSignals::fromName (argv[2], signal))
    {
        std::fprintf (stderr, "usage: morvane-peer-bench SECONDS noise|music|tones URI [URI...]\n");
        return 2;
    }

    auto* world = lilv_world_new();
    lilv_world_load_all (world);
    const Nodes nodes (world);
    const auto* plugins = lilv_world_get_all_plugins (world);
    const auto seconds = std::atof (argv[1]);
    auto failed = 0;

    for (int a = 3; a < argc; ++a)
    {
        auto* uri = lilv_new_uri (world, argv[a]);
        const auto* plugin = lilv_plugins_get_by_uri (plugins, uri);
        const auto realtime = plugin != nullptr ? run (plugin, nodes, seconds, signal) : -1.0;
        lilv_node_free (uri);

        if (realtime < 0.0)
        {
            std::fprintf (stderr, "morvane-peer-bench: cannot run %s\n", argv[a]);
            ++failed;
            continue;
        }

        std::printf ("%s %.1f\n", argv[a], realtime);
    }

    nodes.free();
    lilv_world_free (world);
    return failed == 0 ? 0 : 1;
}
