/*
 * Runs a processor over an audio file offline for the command-line renderer. configure applies
 * settings in this order, each overriding the last: a saved state, a preset, single parameter
 * settings, then curves. render opens the input and an optional sidechain, sets the bus layout and
 * prepares the processor. It then opens the output through an OutputFile and hands the work to
 * processBlocks, which strips the latency, writes each block and tallies levels and gains. The
 * output is committed only when every step succeeds; the renderer keeps a reference to the
 * options, so they must outlive it.
 */
#include "OfflineRenderer.h"

#include "RenderPresets.h"

#include "AudioInput.h"
#include "ChannelLayouts.h"
#include "OutputFile.h"
#include "ParameterText.h"
#include "RenderInterrupt.h"
#include "RenderTally.h"

#include "state/ParameterIds.h"
#include "state/RegularFile.h"
#include "state/StateCodec.h"

namespace
{
/** Bits to write: the input's depth when the output format has it, else the nearest it offers. */
int bitDepthFor (juce::AudioFormat& format, int inputBits)
{
    // Example: a 32-bit input written to a format offering {8, 16, 24} gets 24.
    const auto depths = format.getPossibleBitDepths();
    if (depths.contains (inputBits))
        return inputBits;
    if (depths.contains (24))
        return 24;
    // An empty list gives 16; otherwise the last depth the format lists is used.
    return depths.isEmpty() ? 16 : depths.getLast();
}

juce::String fileError (const juce::String& what, const juce::File& file)
{
    return what + " '" + file.getFullPathName() + "'";
}

/** An integrated loudness as meters show it; programme too quiet for the gates has none. */
juce::String lufsText (double lufs)
{
    // Integrated loudness is -inf when no block passed the gates, and that case is shown as text
    // rather than a number.
    return std::isfinite (lufs) ? juce::String (lufs, 1) + " LUFS" : juce::String ("below the gate");
}
} // namespace

/** The audio files a render reads. */
struct OfflineRenderer::Inputs
{
    AudioInput main;
    // Opened only when a --sidechain file is given; otherwise it stays closed.
    AudioInput key;

    // Zero when no sidechain was opened; processBlocks then reads no key audio, and setLayout gets
    // a 0-channel key.
    int numKeyChannels() const { return key.isOpen() ? key.numChannels() : 0; }
};

OfflineRenderer::OfflineRenderer (const RenderOptions& renderOptions)
    : options (renderOptions),
      processor (renderOptions.edition)
{
    // Registered once here, so every format lookup in render and openInputs sees the basic
    // formats.
    formats.registerBasicFormats();
}

juce::AudioChannelSet OfflineRenderer::layoutFor (Edition edition, int numChannels)
{
    return ChannelLayouts::defaultFor (edition, numChannels);
}

juce::Result OfflineRenderer::configure()
{
    // A default-constructed File means no state file was asked for.
    if (options.stateToLoad != juce::File())
        if (const auto loaded = loadState(); loaded.failed())
            return loaded;

    if (options.preset.isNotEmpty())
        if (const auto loaded = RenderPresets::load (processor.getPresets(), options.preset); loaded.failed())
            return loaded;

    // Settings are applied after the state and the preset, so a --set value wins over both; the
    // first failing setting stops the rest.
    for (const auto& setting : options.settings)
        if (const auto applied = applySetting (setting); applied.failed())
            return applied;

    for (const auto& curve : options.curves)
        processor.updateCurve (curve.mode, curve.points,
                               curve.flags.value_or (SegmentFlags (curve.points.size() - 1, 0)));

    return juce::Result::ok();
}

juce::Result OfflineRenderer::loadState()
{
    juce::MemoryBlock bytes;
    // Reads at most StateCodec::maxStateBytes; the reader's message is appended after the word
    // "it".
    if (const auto read = RegularFile::read (options.stateToLoad, StateCodec::maxStateBytes, bytes); read.failed())
        return juce::Result::fail (fileError ("cannot read state file", options.stateToLoad) + ": it " + read.getErrorMessage());

    const auto xml = StateCodec::decodeStateBlock (bytes.getData(), static_cast<int> (bytes.getSize()));
    // The bytes are decoded and the root tag checked before setStateInformation sees them, so a
    // file that is not a state block fails here with a message.
    if (xml == nullptr || ! xml->hasTagName ("PARAMETERS"))
        return juce::Result::fail (fileError ("not a Morvane state file", options.stateToLoad));

    // The processor gets the raw bytes, not the decoded XML.
    processor.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
    return juce::Result::ok();
}

juce::Result OfflineRenderer::applySetting (const ParameterSetting& setting)
{
    // spec supplies this edition's text grammar and units, and parameter is the processor's own
    // object; an ID missing from either one is rejected.
    const auto* spec = ParameterText::find (processor.getEdition(), setting.id);
    auto* parameter = processor.getParameters().getParameter (setting.id);

    if (spec == nullptr || parameter == nullptr)
        return juce::Result::fail ("unknown parameter ID '" + setting.id + "' for this edition (see --list-parameters)");

    float value = 0.0f;
    if (const auto parsed = ParameterText::parse (*spec, setting.value, value); parsed.failed())
        return parsed;

    // The parsed value is in the parameter's own units and is mapped to the normalised 0..1 range
    // before it is set.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    return juce::Result::ok();
}

float OfflineRenderer::parameterValue (const char* id)
{
    const auto* value = processor.getParameters().getRawParameterValue (id);
    // Returns the raw, unnormalised value; an ID the processor lacks reads as 0, so an absent
    // lookahead or listen parameter adds no monitoring line.
    return value != nullptr ? value->load() : 0.0f;
}

juce::Result OfflineRenderer::saveState()
{
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);

    OutputFile file (options.stateToSave, options.filesBesideSavedState());
    auto error = juce::Result::ok();
    auto stream = file.open (error);
    if (stream == nullptr)
        return error;

    const auto written = stream->write (bytes.getData(), bytes.getSize());
    // The flush comes before the status check, so a failure while writing buffered bytes is
    // caught.
    stream->flush();
    if (! written || stream->getStatus().failed())
        return juce::Result::fail (fileError ("cannot write state file", options.stateToSave));

    // The stream is closed before commit.
    stream.reset();
    return file.commit();
}

juce::Result OfflineRenderer::openInputs (Inputs& inputs, RenderSummary& summary)
{
    if (const auto opened = inputs.main.open (formats, options.input, "input"); opened.failed())
        return opened;

    const auto* scSource = ParameterText::find (processor.getEdition(), ParameterIds::scSource);
    // A value above 0.5 means Ext; an edition without the parameter never listens to a key.
    const auto listensToKey = scSource != nullptr && parameterValue (ParameterIds::scSource) > 0.5f;

    // Without a sidechain file, the render fails only when scSource asks for one.
    if (options.sidechain == juce::File())
        return listensToKey ? juce::Result::fail ("scSource is Ext, which listens to a sidechain: give one with --sidechain FILE "
                                                  "(or --set scSource=Int)")
                            : juce::Result::ok();

    if (scSource == nullptr)
        return juce::Result::fail ("only the stereo edition has a sidechain input");

    if (const auto opened = inputs.key.open (formats, options.sidechain, "sidechain"); opened.failed())
        return opened;

    const auto inputRate = inputs.main.sampleRate();
    const auto keyRate = inputs.key.sampleRate();
    // Nothing is resampled: the key is read sample for sample beside the input, so the two rates
    // must match.
    if (! juce::approximatelyEqual (inputRate, keyRate))
        return juce::Result::fail ("the sidechain runs at " + juce::String (keyRate) + " Hz and the input at "
                                   + juce::String (inputRate) + " Hz: convert the sidechain to the input's rate first");

    // The key is still opened and read into each block; only the processor disregards it.
    if (! listensToKey)
        summary.warnings.add ("the sidechain is ignored while scSource is Int: add --set scSource=Ext to use it");

    return juce::Result::ok();
}

juce::Result OfflineRenderer::setLayout (int numChannels, int numSidechainChannels, RenderSummary& summary)
{
    const auto edition = processor.getEdition();
    // Stereo takes 1 or 2 channels and the multichannel edition takes 3 up to maxEditionChannels.
    // When the other edition would take the count, the error suggests it: a 6-channel input in the
    // stereo edition adds "(use --edition mc)".
    const auto takes = [] (Edition e, int n) { return e == Edition::Stereo ? (n == 1 || n == 2) : (n >= 3 && n <= maxEditionChannels); };
    const auto other = edition == Edition::Stereo ? Edition::MultiChannel : Edition::Stereo;
    if (! takes (edition, numChannels))
        return juce::Result::fail ("the " + editionName (edition) + " edition takes "
                                   + (edition == Edition::Stereo ? "1 or 2" : "3 to " + juce::String (maxEditionChannels))
                                   + " channels, the input has " + juce::String (numChannels)
                                   + (takes (other, numChannels) ? juce::String (" (use --edition ") + (other == Edition::Stereo ? "stereo" : "mc") + ")"
                                                                 : juce::String()));

    // 0 channels passes, because it means no sidechain file was given.
    if (numSidechainChannels > 2)
        return juce::Result::fail ("the sidechain must have 1 or 2 channels, it has " + juce::String (numSidechainChannels));

    // A named layout wins over the count's default; --layout 7.1 on a 6-channel input fails just
    // below, because 7.1 has 8 channels.
    const auto set = options.layoutName.isNotEmpty() ? *ChannelLayouts::named (options.layoutName)
                                                     : layoutFor (edition, numChannels);
    if (set.size() != numChannels)
        return juce::Result::fail ("the layout " + options.layoutName + " has " + juce::String (set.size())
                                   + " channels, the input has " + juce::String (numChannels));

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    // Only the stereo edition gets a second input bus, which carries the sidechain; the output bus
    // mirrors the main input.
    if (edition == Edition::Stereo)
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numSidechainChannels));
    layout.outputBuses.add (set);

    if (! processor.setBusesLayout (layout))
        return juce::Result::fail ("the processor refuses a layout of " + juce::String (numChannels) + " channels");

    // The stereo edition reports the toolkit's own description; the multichannel edition reports
    // the table's name, or "discrete".
    summary.layout = edition == Edition::Stereo ? set.getDescription() : ChannelLayouts::nameOf (set);

    return juce::Result::ok();
}

juce::Result OfflineRenderer::render (RenderSummary& summary, const std::function<void (double)>& progress)
{
    Inputs inputs;
    if (const auto opened = openInputs (inputs, summary); opened.failed())
        return opened;

    auto* format = formats.findFormatForFileExtension (options.output.getFileExtension());
    // Formats that cannot do stereo are rejected too.
    if (format == nullptr || ! format->canDoStereo())
        return juce::Result::fail ("unknown output format '" + options.output.getFileExtension()
                                   + "': use .wav, .aif, .aiff or .flac");

    const auto numChannels = inputs.main.numChannels();
    // The layout is set before prepareToPlay, so the processor is prepared for the buses it will
    // run with.
    if (const auto layout = setLayout (numChannels, inputs.numKeyChannels(), summary); layout.failed())
        return layout;

    const auto sampleRate = inputs.main.sampleRate();
    // Both calls use the options' block size, which processBlocks also uses for every block.
    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize);

    // Opened only after the inputs and the layout have passed, so those failures leave no output
    // file.
    OutputFile output (options.output, options.filesBesideOutput());
    auto error = juce::Result::ok();
    auto stream = output.open (error);
    if (stream == nullptr)
        return error;

    // The layout is written where the format can hold it (WAV's channel mask), else only the count.
    const auto bits = bitDepthFor (*format, inputs.main.bitsPerSample());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, processor.getChannelLayoutOfBus (false, 0), bits, {}, 0));
    if (writer == nullptr)
        writer.reset (format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), bits, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail ("the " + format->getFormatName() + " format cannot hold " + juce::String (numChannels)
                                   + " channels at " + juce::String (sampleRate) + " Hz");
    stream.release(); // the writer owns it now

    if (const auto processed = processBlocks (inputs, *writer, summary, progress); processed.failed())
        return processed;

    for (const auto* input : { &inputs.main, &inputs.key })
        if (input->warning().isNotEmpty())
            summary.warnings.add (input->warning());

    // Float outputs can hold samples beyond full scale, so the clip warning is only for integer
    // depths.
    if (! writer->isFloatingPoint() && summary.clippedSamples > 0)
        summary.warnings.add ("the " + juce::String (bits) + "-bit output clips: peak "
                              + juce::String (juce::Decibels::gainToDecibels (summary.outputPeak), 2) + " dBFS, "
                              + juce::String (summary.clippedSamples) + " samples clipped (lower outGain, or write "
                              "32-bit float WAV from a 32-bit input)");

    writer.reset(); // finishes the file's header
    // Commit happens only here, so every earlier return leaves the output uncommitted.
    return output.commit();
}

juce::Result OfflineRenderer::processBlocks (Inputs& inputs, juce::AudioFormatWriter& writer, RenderSummary& summary,
                                             const std::function<void (double)>& progress)
{
    const auto blockSize = options.blockSize;
    const auto numChannels = inputs.main.numChannels();
    const auto numKeyChannels = inputs.numKeyChannels();
    RenderTally tally (processor, numChannels, inputs.main.sampleRate());

    // The buffer must fit the processor's inputs and outputs together. In the stereo edition a
    // stereo input with a stereo key needs 4 channels, and the key takes the channels after the
    // main ones.
    juce::AudioBuffer<float> buffer (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()),
                                     blockSize);
    juce::MidiBuffer midi;
    int64_t toSkip = -1; // known after the first block reports the latency
    int64_t written = 0;

    // The loop runs until `written` reaches the input length, not `position`. Once the input ends,
    // reads fill nothing, and the zeroed blocks flush the processor's delayed tail in place of the
    // samples skipped at the start.
    for (int64_t position = 0; written < inputs.main.length(); position += blockSize)
    {
        if (const auto signal = RenderInterrupt::requested(); signal != 0)
            return juce::Result::fail ("interrupted by signal " + juce::String (signal) + "; '"
                                       + options.output.getFullPathName() + "' was not written");

        // Cleared so that channels a short or past-the-end read leaves untouched hold silence.
        buffer.clear();
        const auto available = inputs.main.read (buffer.getArrayOfWritePointers(), position, blockSize);
        if (numKeyChannels > 0)
            inputs.key.read (buffer.getArrayOfWritePointers() + numChannels, position, available);

        // Measured before processBlock, which overwrites the buffer in place.
        const auto inputPeakDb = RenderPlot::peakDb (buffer, numChannels, available);
        tally.addInput (buffer, available);
        processor.processBlock (buffer, midi);

        if (toSkip < 0)
        {
            // Offline, as for a host, the nearest whole sample aligns best.
            summary.latencySamples = processor.getLatencySamples();
            summary.exactLatency = processor.getEngine().exactLatencyFor (processor.getOversamplingMode(),
                                                                          parameterValue (ParameterIds::lookahead));
            // Example: an exact latency of 64.4 samples skips 64. Without compensation nothing is
            // skipped, and the output keeps the delay.
            toSkip = options.compensateLatency ? std::lround (summary.exactLatency) : 0;
        }

        // With 64 to skip and blocks of 512, the first block writes its samples 64..511 (448 of
        // them), and later blocks skip none.
        const auto skipped = static_cast<int> (std::min<int64_t> (toSkip, blockSize));
        toSkip -= skipped;
        // Capped by what remains, so the output has exactly the input's length.
        const auto count = static_cast<int> (std::min<int64_t> (blockSize - skipped, inputs.main.length() - written));

        if (count > 0)
        {
            if (! writer.writeFromAudioSampleBuffer (buffer, skipped, count))
                return juce::Result::fail (fileError ("cannot write", options.output));
            tally.addLevels (buffer, numChannels, skipped, count);
            written += count;
        }

        // Gains are tallied for every block, the zero tail included.
        const auto reading = tally.addGains (processor.getAnalysisFeed());
        // Plotted only for blocks that read input, so the zero tail adds no entries; the output
        // peak covers the first `available` samples of the processed block.
        if (plotToFill != nullptr && available > 0)
            plotToFill->addBlock (inputPeakDb, RenderPlot::peakDb (buffer, numChannels, available), reading.gainDb, reading.detectedDb);

        if (progress)
            progress (static_cast<double> (written) / static_cast<double> (std::max<int64_t> (inputs.main.length(), 1)));
    }

    tally.report (summary);
    summary.compensated = options.compensateLatency;
    summary.numSamples = inputs.main.length();
    summary.sampleRate = inputs.main.sampleRate();
    // Timing comes from the input: 384000 samples at 48000 Hz gives 8 s.
    summary.seconds = static_cast<double> (summary.numSamples) / summary.sampleRate;
    summary.numChannels = numChannels;
    // The label is the parameter's text for its current value.
    summary.oversampling = ParameterText::labelOf (*ParameterText::find (processor.getEdition(), ParameterIds::oversampling),
                                                   parameterValue (ParameterIds::oversampling));

    // A line is added only when lookahead is above 0 or listen is above 0.5.
    if (const auto lookahead = parameterValue (ParameterIds::lookahead); lookahead > 0.0f)
        summary.monitoring.add ("lookahead " + juce::String (lookahead, 2) + " ms");
    if (const auto listen = parameterValue (ParameterIds::listen); listen > 0.5f)
        summary.monitoring.add ("listen " + ParameterText::labelOf (*ParameterText::find (processor.getEdition(), ParameterIds::listen), listen)
                                + " (monitoring, not the processed sound)");
    return juce::Result::ok();
}

juce::String RenderSummary::toString() const
{
    juce::String text;
    text << "length   " << juce::String (seconds, 3) << " s (" << numSamples << " samples at " << sampleRate << " Hz, "
         << numChannels << " channels, " << layout << ")\n";
    text << "oversampling " << oversampling << "\n";
    for (const auto& line : monitoring)
        text << line << "\n";
    // Example line: "latency  64 samples reported to hosts (64.40 exact), compensated".
    text << "latency  " << latencySamples << " samples reported to hosts (" << juce::String (exactLatency, 2)
         << " exact), " << (compensated ? "compensated" : "not compensated") << "\n";
    text << "output peak " << juce::String (juce::Decibels::gainToDecibels (outputPeak), 2) << " dBFS\n";
    text << "loudness in " << lufsText (inputLufs) << ", out " << lufsText (outputLufs) << " (integrated)\n";
    text << "true peak in " << juce::String (juce::Decibels::gainToDecibels (inputTruePeak), 2) << " dBTP, out "
         << juce::String (juce::Decibels::gainToDecibels (outputTruePeak), 2) << " dBTP\n";
    text << "gain change per lane (peak / mean dB):\n";
    for (const auto& lane : lanes)
        text << "  " << lane.name.paddedRight (' ', 8) << juce::String (lane.peakDb, 2).paddedLeft (' ', 8) << " / "
             << juce::String (lane.meanDb, 2) << "\n";
    return text;
}
