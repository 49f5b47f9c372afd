// morvane-peer-bench: runs LV2 plug-ins side by side through the same minimal host, taking turns
// block by block, and prints the CPU time each takes, as times real time on one core. tools/bench-peers.sh builds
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
#include <memory>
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

/** One plug-in instance in the host, with its ports connected; the controls at their defaults. */
class Instance
{
public:
    Instance (const LilvPlugin* plugin, const Nodes& nodes)
    {
        options = {
            LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, map.map (&map, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map.map (&map, LV2_ATOM__Int), &blockLength },
            LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, map.map (&map, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), map.map (&map, LV2_ATOM__Int), &blockLength },
            LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, map.map (&map, LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), map.map (&map, LV2_ATOM__Int), &blockLength },
            LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        const LV2_Feature mapFeature { LV2_URID__map, &map.feature };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

        instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        if (instance == nullptr)
            return;

        connect (plugin, nodes);
        lilv_instance_activate (instance);
    }

    ~Instance()
    {
        if (instance == nullptr)
            return;
        lilv_instance_deactivate (instance);
        lilv_instance_free (instance);
    }

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool valid() const { return instance != nullptr; }

    /** Runs one block of the signal from sample `start`; returns the CPU seconds it took. */
    double runBlock (BenchSignals::Signal signal, long start)
    {
        for (auto& [channel, samples] : inputs)
            for (uint32_t i = 0; i < blockSize; ++i)
                samples[i] = BenchSignals::sample (signal, channel, start + static_cast<long> (i));

        for (auto& atom : atoms)
            if (reinterpret_cast<LV2_Atom*> (atom.data())->type == map.map (&map, LV2_ATOM__Chunk))
                reinterpret_cast<LV2_Atom*> (atom.data())->size = 4096 * 8 - sizeof (LV2_Atom);

        const auto begin = threadSeconds();
        lilv_instance_run (instance, blockSize);
        return threadSeconds() - begin;
    }

private:
    void connect (const LilvPlugin* plugin, const Nodes& nodes)
    {
        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        controls.assign (numPorts, 0.0f);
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
                const auto channel = isInput && lilv_port_is_a (plugin, port, nodes.audio) ? numAudioInputs++ : -1;
                // The first two audio inputs get the signal; the rest (sidechains) stay silent.
                if (channel >= 0 && channel < 2)
                    inputs.emplace_back (channel, buffers.back().data());
                lilv_instance_connect_port (instance, p, buffers.back().data());
            }
        }
    }

    UridMap map;
    int32_t blockLength = blockSize;
    std::vector<LV2_Options_Option> options;
    LilvInstance* instance = nullptr;
    std::vector<float> controls;
    std::vector<std::vector<float>> buffers; // inner buffers keep their addresses when the outer one grows
    std::vector<std::vector<uint64_t>> atoms;
    std::vector<std::pair<int, float*>> inputs;
};

/**
    Runs the instances block by block, taking turns within every block (each block starts with
    the next instance), so that a busy spell on a shared machine hits all of them alike. Returns
    each one's seconds of audio per CPU second.
*/
std::vector<double> runInTurns (std::vector<Instance*>& instances, double seconds, BenchSignals::Signal signal)
{
    const auto numBlocks = static_cast<long> (seconds * sampleRate / blockSize);
    std::vector<double> busy (instances.size(), 0.0);

    for (long b = -numBlocks / 10; b < numBlocks; ++b) // the first tenth warms up, untimed
    {
        const auto start = (b + numBlocks) * static_cast<long> (blockSize);
        for (size_t k = 0; k < instances.size(); ++k)
        {
            const auto which = (static_cast<size_t> (b + numBlocks) + k) % instances.size();
            const auto taken = instances[which]->runBlock (signal, start);
            if (b >= 0)
                busy[which] += taken;
        }
    }

    std::vector<double> realtime;
    for (const auto seconds : busy)
        realtime.push_back (static_cast<double> (numBlocks * static_cast<long> (blockSize)) / sampleRate / seconds);
    return realtime;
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

    std::vector<std::unique_ptr<Instance>> owned;
    std::vector<Instance*> instances;
    std::vector<const char*> names;

    for (int a = 3; a < argc; ++a)
    {
        auto* uri = lilv_new_uri (world, argv[a]);
        const auto* plugin = lilv_plugins_get_by_uri (plugins, uri);
        lilv_node_free (uri);
        auto instance = plugin != nullptr ? std::make_unique<Instance> (plugin, nodes) : nullptr;

        if (instance == nullptr || ! instance->valid())
        {
            std::fprintf (stderr, "morvane-peer-bench: cannot run %s\n", argv[a]);
            ++failed;
            continue;
        }

        instances.push_back (instance.get());
        owned.push_back (std::move (instance));
        names.push_back (argv[a]);
    }

    const auto realtime = runInTurns (instances, seconds, signal);
    for (size_t k = 0; k < instances.size(); ++k)
        std::printf ("%s %.1f\n", names[k], realtime[k]);

    owned.clear();
    nodes.free();
    lilv_world_free (world);
    return failed == 0 ? 0 : 1;
}
