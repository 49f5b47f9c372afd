// morvane-lv2-run: a minimal LV2 host for the tests. It loads a plug-in bundle through the
// plug-in's C interface only (no framework hosting code), restores a saved state through the
// state extension, and runs an audio file through it block by block. The parameters' control
// ports stay at their defaults, as a host holds them for a session saved before they existed;
// CHANGE sets one of them from the block that holds sample N on, as a host's automation does.
//
//   morvane-lv2-run BUNDLE URI STATE_FILE INPUT OUTPUT BLOCK_SIZE [SYMBOL=VALUE@N]
//
// Prints the latency the plug-in reports. The output is float WAV, not latency-compensated.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <iostream>
#include <map>
#include <regex>

namespace
{
// Prints the message to standard error with the tool's name and returns 1, so a caller can end run
// with a failing exit status by writing return fail (...).
int fail (const juce::String& message)
{
    std::cerr << "morvane-lv2-run: " << message << std::endl;
    return 1;
}

/** URIs to numbers, as a host's urid:map does. */
struct UridMap
{
    // Each URI gets the next number in the order it is first asked for, starting at 1 so that 0,
    // which LV2 keeps for "no URID", is never handed out. The first URI maps to 1 and the second
    // to 2, and a repeated URI gets its earlier number back.
    std::map<std::string, LV2_URID> ids;
    // The feature's handle is this object, so the static map can reach ids. The struct must stay
    // at this address while the plug-in holds the feature.
    LV2_URID_Map feature { this, &UridMap::map };

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridMap*> (handle)->ids;
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        const auto id = static_cast<LV2_URID> (ids.size() + 1);
        ids.emplace (uri, id);
        return id;
    }

    // Lets the host side map a URI directly, with the same numbering the plug-in sees.
    LV2_URID operator() (const char* uri) { return map (this, uri); }
};

struct PortInfo
{
    uint32_t index;
    // Zero when the port's block has no lv2:default.
    float defaultValue;
};

/** Port symbols to indices and defaults, read from the bundle's description. */
std::map<juce::String, PortInfo> readPorts (const juce::File& bundle)
{
    std::map<juce::String, PortInfo> ports;
    // Ports are found in dsp.ttl by pattern matching rather than by a Turtle parser.
    const auto text = bundle.getChildFile ("dsp.ttl").loadFileAsString().toStdString();
    const std::regex index (R"(lv2:index\s+(\d+))");
    const std::regex symbol (R"re(lv2:symbol\s+"(\w+)")re");
    // Takes digits, signs, dots and exponent letters, so "lv2:default -12.5e-1" gives -1.25
    // through stof.
    const std::regex defaultValue (R"(lv2:default\s+([-+.\deE]+))");

    // Each port is one bracketed block holding its index and its symbol.
    for (const auto& block : juce::StringArray::fromTokens (juce::String (text), "[]", ""))
    {
        std::smatch i, s, d;
        const auto b = block.toStdString();
        // Splitting on both brackets yields the text between them. A block that lacks an index or
        // a symbol is skipped, and a later block with the same symbol replaces an earlier one.
        if (std::regex_search (b, i, index) && std::regex_search (b, s, symbol))
            ports[juce::String (s[1].str())] = { static_cast<uint32_t> (std::stoul (i[1].str())),
                                                 std::regex_search (b, d, defaultValue) ? std::stof (d[1].str()) : 0.0f };
    }
    return ports;
}

juce::String binaryName (const juce::File& bundle)
{
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    // Returns the bundle-relative path between "lv2:binary <" and the next ">". JUCE's calls give
    // an empty string when the marker is absent.
    return manifest.fromFirstOccurrenceOf ("lv2:binary <", false, false).upToFirstOccurrenceOf (">", false, false);
}

struct StateSource
{
    LV2_URID key;
    LV2_URID stringType;
    std::string text;

    // The plug-in calls this during restore for each key it wants. Only the one key is answered,
    // with the text as a null-terminated string atom, so size counts the terminator: 12 characters
    // give size 13. Any other key gets nullptr, which marks that value as absent.
    static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& self = *static_cast<StateSource*> (handle);
        if (key != self.key)
            return nullptr;
        *size = self.text.size() + 1;
        *type = self.stringType;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return self.text.c_str();
    }
};

/** An atom port buffer: an empty sequence for input, room for the plug-in's output. */
struct AtomBuffer
{
    // 4096 64-bit words give 32768 bytes, aligned to 8 bytes as atom headers need.
    std::vector<uint64_t> storage = std::vector<uint64_t> (4096);

    LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (storage.data()); }

    void makeEmptySequence (LV2_URID sequenceType)
    {
        // An empty sequence is only the header plus its body of unit and pad, so the atom's size
        // is the body's size with no events after it.
        sequence()->atom = { sizeof (LV2_Atom_Sequence_Body), sequenceType };
        sequence()->body = { 0, 0 };
    }

    void makeRoom (LV2_URID chunkType)
    {
        // An output atom port is offered as a Chunk whose size is the room after the header: 32768
        // − 8 = 32760 bytes. The plug-in overwrites this header, so it is reset before every
        // block.
        sequence()->atom = { static_cast<uint32_t> (storage.size() * sizeof (uint64_t) - sizeof (LV2_Atom)), chunkType };
    }
};

int run (const juce::StringArray& args)
{
    if (args.size() != 6 && args.size() != 7)
        return fail ("usage: morvane-lv2-run BUNDLE URI STATE_FILE INPUT OUTPUT BLOCK_SIZE [SYMBOL=VALUE@N]");

    // With six arguments args[6] is out of range, and juce::StringArray answers that with an empty
    // string, so changedSymbol stays empty and nothing changes. "gain=-6@48000" gives symbol
    // "gain", value -6 and sample 48000.
    const auto change = args[6];
    const auto changedSymbol = change.upToFirstOccurrenceOf ("=", false, false);
    const auto changedValue = change.fromFirstOccurrenceOf ("=", false, false).upToFirstOccurrenceOf ("@", false, false).getFloatValue();
    const auto changeAt = change.fromFirstOccurrenceOf ("@", false, false).getLargeIntValue();

    const juce::File bundle (args[0]);
    const auto uri = args[1];
    // Sets the length of every buffer and the value given as both the maximum and the minimum
    // block length.
    const auto blockSize = args[5].getIntValue();

    juce::MemoryBlock stateBytes;
    if (! juce::File (args[2]).loadFileAsData (stateBytes))
        return fail ("cannot read the state file");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (args[3])));
    if (reader == nullptr)
        return fail ("cannot read the input");

    // RTLD_NOW resolves every symbol when the library loads, so a missing one fails here rather
    // than in the middle of a run.
    auto* library = dlopen (bundle.getChildFile (binaryName (bundle)).getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return fail (juce::String ("cannot load the plug-in: ") + juce::String (dlerror()));

    const auto entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor"));
    const LV2_Descriptor* descriptor = nullptr;
    // Asks for descriptors by index until one has the requested URI or the function returns null.
    // If the library has no lv2_descriptor, descriptor stays null and the check below fails.
    for (uint32_t i = 0; entry != nullptr && (descriptor = entry (i)) != nullptr; ++i)
        if (uri == descriptor->URI)
            break;
    if (descriptor == nullptr)
        return fail ("no plug-in with that URI in the bundle");

    UridMap map;
    int32_t maxBlock = blockSize;
    // Both options point at the same int, so the minimum and maximum block lengths both equal
    // BLOCK_SIZE. The keys and types are mapped through map, and the all-zero entry ends the list.
    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &map.feature };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // The array is null-terminated as LV2 requires. It is passed to restore as well, so the
    // plug-in can map URIs there.
    const LV2_Feature* features[] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

    const auto bundlePath = bundle.getFullPathName() + "/";
    auto* instance = descriptor->instantiate (descriptor, reader->sampleRate, bundlePath.toRawUTF8(), features);
    if (instance == nullptr)
        return fail ("the plug-in refused to instantiate");

    const auto* state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    // The state is offered as one string property: its key is the plug-in URI plus ":StateString",
    // and its value is the whole state file in base64.
    StateSource source { map ((uri + ":StateString").toRawUTF8()), map (LV2_ATOM__String),
                         stateBytes.toBase64Encoding().toStdString() };
    // Restore runs before any port is connected and before activate.
    if (state == nullptr || state->restore (instance, &StateSource::retrieve, &source, 0, features) != LV2_STATE_SUCCESS)
        return fail ("the plug-in did not restore the state");

    // Connect every port: audio by number, the control atoms, the designated controls and the
    // parameters' control ports.
    const auto ports = readPorts (bundle);
    const auto numChannels = static_cast<int> (reader->numChannels);
    juce::AudioBuffer<float> input (numChannels, blockSize), output (numChannels, blockSize), silence (1, blockSize);
    std::vector<std::unique_ptr<juce::AudioBuffer<float>>> unusedOutputs;
    AtomBuffer atomIn, atomOut;
    // The plug-in writes latency; freeWheeling and enabled stay at 1 for the whole run.
    float latency = 0.0f, freeWheeling = 1.0f, enabled = 1.0f;
    // Every other symbol gets a float here, set to its port's default. std::map nodes never move,
    // so the pointer given to connect_port stays valid, and a later write to controls[symbol] is
    // what the plug-in reads on its next run.
    std::map<juce::String, float> controls;
    silence.clear();

    for (const auto& [symbol, port] : ports)
    {
        const auto index = port.index;
        // The channel is the number after the last underscore, less one: "audio_in_2" gives 1.
        // Inputs past the file's channels read the shared silent buffer, and each output past them
        // writes into a scratch buffer of its own.
        const auto channel = symbol.fromLastOccurrenceOf ("_", false, false).getIntValue() - 1;

        if (symbol.startsWith ("audio_in_"))
            descriptor->connect_port (instance, index, channel < numChannels ? input.getWritePointer (channel) : silence.getWritePointer (0));
        else if (symbol.startsWith ("audio_out_"))
        {
            if (channel >= numChannels)
                unusedOutputs.push_back (std::make_unique<juce::AudioBuffer<float>> (1, blockSize));
            descriptor->connect_port (instance, index, channel < numChannels ? output.getWritePointer (channel)
                                                                             : unusedOutputs.back()->getWritePointer (0));
        }
        else if (symbol == "in")
            descriptor->connect_port (instance, index, atomIn.sequence());
        else if (symbol == "out")
            descriptor->connect_port (instance, index, atomOut.sequence());
        else if (symbol == "latency")
            descriptor->connect_port (instance, index, &latency);
        else if (symbol == "freeWheeling")
            descriptor->connect_port (instance, index, &freeWheeling);
        else if (symbol == "enabled")
            descriptor->connect_port (instance, index, &enabled);
        else
            descriptor->connect_port (instance, index, &(controls[symbol] = port.defaultValue));
    }

    // CHANGE must name a port that landed in controls, not an audio, atom or designated port.
    if (changedSymbol.isNotEmpty() && controls.count (changedSymbol) == 0)
        return fail ("no control port " + changedSymbol);

    juce::WavAudioFormat wav;
    juce::File outFile (args[4]);
    // The old file is deleted first because JUCE's file stream appends to an existing file.
    outFile.deleteFile();
    auto stream = outFile.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), reader->sampleRate, static_cast<unsigned int> (numChannels), 32, {}, 0));
    if (writer == nullptr)
        return fail ("cannot write the output");
    // The writer owns the stream once it exists; if creating the writer fails, the unique_ptr
    // still deletes the stream.
    stream.release();

    if (descriptor->activate != nullptr)
        descriptor->activate (instance);

    for (juce::int64 position = 0; position < reader->lengthInSamples; position += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 run as 512, then 488.
        const auto count = static_cast<int> (std::min<juce::int64> (blockSize, reader->lengthInSamples - position));
        // Clearing leaves zeros past count in a short final block.
        input.clear();
        reader->read (input.getArrayOfWritePointers(), numChannels, position, count);
        // Both atom buffers are reset before every run, since the plug-in rewrote the output
        // header during the previous one.
        atomIn.makeEmptySequence (map (LV2_ATOM__Sequence));
        atomOut.makeRoom (map (LV2_ATOM__Chunk));
        // The new value applies from the block that holds sample changeAt and stays for every
        // block after. With blocks of 512 and changeAt 1000, the block at 0 ends at 512 and keeps
        // the default, while the block at 512 ends at 1024 and takes the new value.
        if (changedSymbol.isNotEmpty() && position + count > changeAt)
            controls[changedSymbol] = changedValue;
        descriptor->run (instance, static_cast<uint32_t> (count));
        // Only the count samples produced are written, so the output is as long as the input.
        writer->writeFromAudioSampleBuffer (output, 0, count);
    }

    if (descriptor->deactivate != nullptr)
        descriptor->deactivate (instance);
    descriptor->cleanup (instance);
    writer.reset();

    // Prints what the plug-in put in its latency port during its last run, truncated to whole
    // samples.
    std::cout << "latency " << static_cast<int> (latency) << std::endl;
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    // argv[0] is skipped, so args[0] is BUNDLE.
    return run (args);
}
