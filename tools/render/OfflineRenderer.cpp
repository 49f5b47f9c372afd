#include "OfflineRenderer.h"

#include "processor/ParameterIds.h"
#include "processor/ParameterTable.h"
#include "processor/StateCodec.h"

namespace
{
const ParameterSpec* findSpec (Edition edition, const juce::String& id)
{
    for (const auto& spec : parameterTable())
        if (id == spec.id && (edition == Edition::Stereo || ! spec.stereoEditionOnly))
            return &spec;
    return nullptr;
}

std::pair<float, float> rangeOf (const ParameterSpec& spec)
{
    switch (spec.kind)
    {
        case ParameterSpec::Kind::Bool: return { 0.0f, 1.0f };
        case ParameterSpec::Kind::Choice: return { 0.0f, static_cast<float> (spec.choices.size() - 1) };
        case ParameterSpec::Kind::Float: break;
    }
    return { spec.minimum, spec.maximum };
}

/** A value given as a number, a choice's text or on/off. */
std::optional<float> valueOf (const ParameterSpec& spec, const juce::String& text)
{
    for (size_t i = 0; i < spec.choices.size(); ++i)
        if (text.equalsIgnoreCase (spec.choices[i]))
            return static_cast<float> (i);

    if (spec.kind == ParameterSpec::Kind::Bool)
    {
        if (text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("true"))
            return 1.0f;
        if (text.equalsIgnoreCase ("off") || text.equalsIgnoreCase ("false"))
            return 0.0f;
    }

    char* end = nullptr;
    const auto value = std::strtof (text.toRawUTF8(), &end);
    if (text.isEmpty() || end == nullptr || *end != '\0' || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

/** Bits to write: the input's depth when the output format has it, else the nearest it offers. */
int bitDepthFor (juce::AudioFormat& format, int inputBits)
{
    const auto depths = format.getPossibleBitDepths();
    if (depths.contains (inputBits))
        return inputBits;
    if (depths.contains (24))
        return 24;
    return depths.isEmpty() ? 16 : depths.getLast();
}

/** The feed slots that carry a gain change for the current settings. */
std::vector<std::pair<juce::String, FeedSlot>> activeLanes (TalvoraAudioProcessor& processor, int numChannels)
{
    std::vector<std::pair<juce::String, FeedSlot>> lanes;
    const auto asym = processor.getParameters().getRawParameterValue (ParameterIds::asymMode)->load() > 0.5f;
    const auto twoLanes = numChannels >= 2;

    if (asym)
    {
        lanes.push_back ({ "left +", FeedSlot::PosL });
        lanes.push_back ({ "left -", FeedSlot::NegL });
        if (twoLanes)
        {
            lanes.push_back ({ "right +", FeedSlot::PosR });
            lanes.push_back ({ "right -", FeedSlot::NegR });
        }
    }
    else
    {
        lanes.push_back ({ "left", FeedSlot::L });
        if (twoLanes)
            lanes.push_back ({ "right", FeedSlot::R });
    }

    if (processor.getCurveSnapshot (CurveMode::Mid)->points.size() >= 3
        || processor.getCurveSnapshot (CurveMode::Side)->points.size() >= 3)
    {
        lanes.push_back ({ "mid", FeedSlot::Mid });
        lanes.push_back ({ "side", FeedSlot::Side });
    }

    return lanes;
}

juce::String fileError (const juce::String& what, const juce::File& file)
{
    return what + " '" + file.getFullPathName() + "'";
}
} // namespace

OfflineRenderer::OfflineRenderer (const RenderOptions& renderOptions)
    : options (renderOptions),
      processor (renderOptions.edition)
{
    formats.registerBasicFormats();
}

juce::AudioChannelSet OfflineRenderer::layoutFor (Edition edition, int numChannels)
{
    if (edition == Edition::Stereo)
        return juce::AudioChannelSet::canonicalChannelSet (numChannels);

    switch (numChannels)
    {
        case 3: return juce::AudioChannelSet::createLCR();
        case 4: return juce::AudioChannelSet::quadraphonic();
        case 5: return juce::AudioChannelSet::create5point0();
        case 6: return juce::AudioChannelSet::create5point1();
        case 7: return juce::AudioChannelSet::create7point0();
        case 8: return juce::AudioChannelSet::create7point1();
        case 10: return juce::AudioChannelSet::create7point1point2();
        case 12: return juce::AudioChannelSet::create7point1point4();
        default: return juce::AudioChannelSet::discreteChannels (numChannels);
    }
}

juce::String OfflineRenderer::describeParameters (Edition edition)
{
    juce::String text;
    for (const auto& spec : parametersOf (edition))
    {
        const auto [low, high] = rangeOf (spec);
        text << juce::String (spec.id).paddedRight (' ', 14) << juce::String (spec.name).paddedRight (' ', 22)
             << juce::String (low) << " .. " << juce::String (high) << "  default " << juce::String (spec.defaultValue);

        if (! spec.choices.empty())
        {
            juce::StringArray names;
            for (auto* choice : spec.choices)
                names.add (choice);
            text << "  (" << names.joinIntoString (", ") << ")";
        }
        text << "\n";
    }
    return text;
}

juce::Result OfflineRenderer::configure()
{
    if (options.stateToLoad != juce::File())
        if (const auto loaded = loadState(); loaded.failed())
            return loaded;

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
    if (! options.stateToLoad.loadFileAsData (bytes))
        return juce::Result::fail (fileError ("cannot read state file", options.stateToLoad));

    const auto xml = StateCodec::decodeStateBlock (bytes.getData(), static_cast<int> (bytes.getSize()));
    if (xml == nullptr || ! xml->hasTagName ("PARAMETERS"))
        return juce::Result::fail (fileError ("not a Morvane state file", options.stateToLoad));

    processor.setStateInformation (bytes.getData(), static_cast<int> (bytes.getSize()));
    return juce::Result::ok();
}

juce::Result OfflineRenderer::applySetting (const ParameterSetting& setting)
{
    const auto* spec = findSpec (processor.getEdition(), setting.id);
    auto* parameter = processor.getParameters().getParameter (setting.id);

    if (spec == nullptr || parameter == nullptr)
        return juce::Result::fail ("unknown parameter ID '" + setting.id + "' for this edition (see --list-parameters)");

    const auto value = valueOf (*spec, setting.value);
    const auto [low, high] = rangeOf (*spec);

    if (! value)
        return juce::Result::fail ("'" + setting.value + "' is not a value for " + setting.id);

    if (*value < low || *value > high)
        return juce::Result::fail ("value " + setting.value + " is outside the range of " + setting.id + " ("
                                   + juce::String (low) + " .. " + juce::String (high) + ")");

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (*value));
    return juce::Result::ok();
}

juce::Result OfflineRenderer::saveState (const juce::File& file)
{
    juce::MemoryBlock bytes;
    processor.getStateInformation (bytes);

    juce::TemporaryFile temp (file);
    if (! temp.getFile().replaceWithData (bytes.getData(), bytes.getSize()) || ! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail (fileError ("cannot write state file", file));

    return juce::Result::ok();
}

juce::Result OfflineRenderer::setLayout (int numChannels, int numSidechainChannels)
{
    const auto edition = processor.getEdition();
    const auto accepted = edition == Edition::Stereo ? (numChannels == 1 || numChannels == 2)
                                                     : (numChannels >= 3 && numChannels <= 32);
    if (! accepted)
        return juce::Result::fail ("the " + editionName (edition) + " edition takes "
                                   + (edition == Edition::Stereo ? "1 or 2" : "3 to 32") + " channels, the input has "
                                   + juce::String (numChannels) + " (use --edition "
                                   + (edition == Edition::Stereo ? "mc" : "stereo") + ")");

    if (numSidechainChannels > 2)
        return juce::Result::fail ("the sidechain must have 1 or 2 channels, it has " + juce::String (numSidechainChannels));

    const auto set = layoutFor (edition, numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    if (edition == Edition::Stereo)
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (numSidechainChannels));
    layout.outputBuses.add (set);

    if (! processor.setBusesLayout (layout))
        return juce::Result::fail ("the processor refuses a layout of " + juce::String (numChannels) + " channels");

    return juce::Result::ok();
}

juce::Result OfflineRenderer::render (RenderSummary& summary, const std::function<void (double)>& progress)
{
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));
    if (reader == nullptr)
        return juce::Result::fail (fileError (options.input.existsAsFile() ? "cannot read audio from" : "no such input file",
                                              options.input));

    std::unique_ptr<juce::AudioFormatReader> sidechainReader;
    if (options.sidechain != juce::File())
    {
        if (options.edition != Edition::Stereo)
            return juce::Result::fail ("only the stereo edition has a sidechain input");

        sidechainReader.reset (formats.createReaderFor (options.sidechain));
        if (sidechainReader == nullptr)
            return juce::Result::fail (fileError ("cannot read sidechain audio from", options.sidechain));
    }

    auto* format = formats.findFormatForFileExtension (options.output.getFileExtension());
    if (format == nullptr || ! format->canDoStereo())
        return juce::Result::fail ("unknown output format '" + options.output.getFileExtension()
                                   + "': use .wav, .aif, .aiff or .flac");

    const auto numChannels = static_cast<int> (reader->numChannels);
    const auto numSidechain = sidechainReader != nullptr ? static_cast<int> (sidechainReader->numChannels) : 0;
    if (const auto layout = setLayout (numChannels, numSidechain); layout.failed())
        return layout;

    const auto sampleRate = reader->sampleRate;
    const auto blockSize = options.blockSize;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::TemporaryFile temp (options.output);
    auto stream = temp.getFile().createOutputStream();
    if (stream == nullptr)
        return juce::Result::fail (fileError ("cannot write", options.output));

    // The layout is written where the format can hold it (WAV's channel mask), else only the count.
    const auto bits = bitDepthFor (*format, static_cast<int> (reader->bitsPerSample));
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, processor.getChannelLayoutOfBus (false, 0), bits, {}, 0));
    if (writer == nullptr)
        writer.reset (format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (numChannels), bits, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail ("the " + format->getFormatName() + " format cannot hold " + juce::String (numChannels)
                                   + " channels at " + juce::String (sampleRate) + " Hz");
    stream.release(); // the writer owns it now

    const auto length = reader->lengthInSamples;
    const auto lanes = activeLanes (processor, numChannels);
    std::vector<double> sums (lanes.size(), 0.0);
    std::vector<float> peaks (lanes.size(), 0.0f);
    int64_t numBlocks = 0;

    juce::AudioBuffer<float> buffer (std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()),
                                     blockSize);
    juce::MidiBuffer midi;
    int64_t toSkip = -1; // known after the first block reports the latency
    int64_t written = 0;

    for (int64_t position = 0; written < length; position += blockSize)
    {
        buffer.clear();
        const auto available = static_cast<int> (juce::jlimit<int64_t> (0, blockSize, length - position));
        reader->read (buffer.getArrayOfWritePointers(), numChannels, position, available);
        if (sidechainReader != nullptr)
            sidechainReader->read (buffer.getArrayOfWritePointers() + numChannels, numSidechain, position, available);

        processor.processBlock (buffer, midi);

        if (toSkip < 0)
        {
            // Offline, as for a host, the nearest whole sample aligns best.
            summary.latencySamples = processor.getLatencySamples();
            summary.exactLatency = processor.getEngine().exactLatencyFor (processor.getOversamplingMode());
            toSkip = options.compensateLatency ? std::lround (summary.exactLatency) : 0;
        }

        const auto skipped = static_cast<int> (std::min<int64_t> (toSkip, blockSize));
        toSkip -= skipped;
        const auto count = static_cast<int> (std::min<int64_t> (blockSize - skipped, length - written));

        if (count > 0 && ! writer->writeFromAudioSampleBuffer (buffer, skipped, count))
            return juce::Result::fail (fileError ("cannot write", options.output));

        written += std::max (count, 0);
        ++numBlocks;

        for (size_t k = 0; k < lanes.size(); ++k)
        {
            const auto db = processor.getAnalysisFeed().gainDb (lanes[k].second);
            sums[k] += db;
            if (std::abs (db) > std::abs (peaks[k]))
                peaks[k] = db;
        }

        if (progress)
            progress (static_cast<double> (written) / static_cast<double> (std::max<int64_t> (length, 1)));
    }

    writer.reset(); // finishes the file's header

    summary.compensated = options.compensateLatency;
    summary.numSamples = length;
    summary.sampleRate = sampleRate;
    summary.seconds = static_cast<double> (length) / sampleRate;
    summary.numChannels = numChannels;
    for (size_t k = 0; k < lanes.size(); ++k)
        summary.lanes.push_back ({ lanes[k].first, peaks[k],
                                   static_cast<float> (sums[k] / static_cast<double> (std::max<int64_t> (numBlocks, 1))) });

    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail (fileError ("cannot write", options.output));

    return juce::Result::ok();
}

juce::String RenderSummary::toString() const
{
    juce::String text;
    text << "length   " << juce::String (seconds, 3) << " s (" << numSamples << " samples at " << sampleRate << " Hz, "
         << numChannels << " channels)\n";
    text << "latency  " << latencySamples << " samples reported to hosts (" << juce::String (exactLatency, 2)
         << " exact), " << (compensated ? "compensated" : "not compensated") << "\n";
    text << "gain change per lane (peak / mean dB):\n";
    for (const auto& lane : lanes)
        text << "  " << lane.name.paddedRight (' ', 8) << juce::String (lane.peakDb, 2).paddedLeft (' ', 8) << " / "
             << juce::String (lane.meanDb, 2) << "\n";
    return text;
}
