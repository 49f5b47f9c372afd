/*
 * The audio processor for both editions. It picks the bus layouts for the edition, hands state
 * saving and loading to the plug-in state, and runs each block through loudness matching, level
 * metering and the engine. The parameters that need rebuilds are listened to. The callback
 * rebuilds coefficients at once, or, for lookahead and oversampling, sets latencyDirty, which
 * processBlock consumes to report the new latency. engineParameters and presets both take the
 * state object.
 */
#include "PluginProcessor.h"

#include "../state/ParameterIds.h"

namespace
{
// The parameters whose changes rebuild something; every other value is read once per block.
constexpr std::array listenedParameters {
    ParameterIds::attack, ParameterIds::release, ParameterIds::release2,
    ParameterIds::rmsTime, ParameterIds::lowCut, ParameterIds::oversampling, ParameterIds::lookahead,
};

// Makes the build fail if an edition could have more channels than the meter feed holds.
static_assert (maxEditionChannels <= LevelMeterFeed::maxChannels, "every main channel gets a level meter");
} // namespace

TalvoraAudioProcessor::BusesProperties TalvoraAudioProcessor::busesFor (Edition edition)
{
    if (edition == Edition::MultiChannel)
    {
        // Hosts that negotiate set the track's layout; those that do not (LV2's fixed ports, the
        // Standalone, and VST3 hosts that only switch the default's channels on and off) get 5.1,
        // a layout the edition's own rule accepts.
        const auto set = juce::AudioChannelSet::create5point1();
        // Main input and output only, both on by default; this edition has no sidechain bus.
        return BusesProperties().withInput ("Input", set, true).withOutput ("Output", set, true);
    }

    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

TalvoraAudioProcessor::TalvoraAudioProcessor (Edition editionToBuild, EditorFactory editorFactory)
    : juce::AudioProcessor (busesFor (editionToBuild)),
      edition (editionToBuild),
      makeEditor (editorFactory),
      state (*this, edition),
      engineParameters (state.getParameters()),
      presets (state, edition, this)
{
    // Each listener added here is removed in the destructor with the same list.
    for (auto* id : listenedParameters)
        state.getParameters().addParameterListener (id, this);
}

TalvoraAudioProcessor::~TalvoraAudioProcessor()
{
    for (auto* id : listenedParameters)
        state.getParameters().removeParameterListener (id, this);
}

const juce::String TalvoraAudioProcessor::getName() const
{
    return editionName (edition);
}

bool TalvoraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A missing bus counts as an empty set. A layout with neither input nor output then has 0
    // channels and is refused by both editions.
    const auto in = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.inputBuses.getReference (0);
    const auto out = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.outputBuses.getReference (0);

    if (in != out)
        return false;

    const auto channels = out.size();

    // The multichannel edition takes 3 up to maxEditionChannels channels and no second input bus.
    if (edition == Edition::MultiChannel)
        return channels >= 3 && channels <= maxEditionChannels && layouts.inputBuses.size() < 2;

    if (channels < 1 || channels > 2)
        return false;

    // A sidechain bus, when present, may have at most two channels.
    return layouts.inputBuses.size() < 2 || layouts.inputBuses.getReference (1).size() <= 2;
}

void TalvoraAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // The rebuilds read the new value through engineParameters: the tree stores it before it calls listeners.
    if (parameterID == ParameterIds::lowCut)
    {
        // A low-cut change rebuilds the coefficients and also clears the oversampled filter
        // states.
        rebuildLowCutCoeffsAllModes();
        rebuildDetectorFilterBanks();
    }
    else if (parameterID == ParameterIds::lookahead)
    {
        // Latency is not set here; processBlock reports it once it sees the flag.
        latencyDirty = true;
    }
    else if (parameterID == ParameterIds::oversampling)
    {
        // The engine fades across the switch itself.
        latencyDirty = true;
    }
    else
    {
        // attack, release, release2 and rmsTime, the other IDs listened to.
        rebuildTimeCoeffsAllModes();
    }
}

void TalvoraAudioProcessor::rebuildTimeCoeffsAllModes()
{
    engine.rebuildTimeCoefficients ([this] { return engineParameters.timeConstants(); });
}

void TalvoraAudioProcessor::rebuildLowCutCoeffsAllModes()
{
    engine.rebuildLowCut ([this] { return engineParameters.lowCutHz(); });
}

void TalvoraAudioProcessor::rebuildDetectorFilterBanks()
{
    engine.clearOversampledLowCutStates();
}

void TalvoraAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto numInputs = getMainBusNumInputChannels();
    // The sidechain channel count is 0 when the host offers no second input bus.
    const auto numSidechain = getBusCount (true) >= 2 ? getChannelCountOfBus (true, 1) : 0;
    const auto layout = getBusCount (false) > 0 ? getChannelLayoutOfBus (false, 0) : juce::AudioChannelSet();

    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock, layout, numInputs, numSidechain);
    loudnessMatch.prepare (sampleRate, layout);
    levelMeterFeed.prepare (sampleRate);
    // The match offset starts from 0 dB after each prepare.
    matchOffsetDb.store (0.0f, std::memory_order_relaxed);

    rebuildTimeCoeffsAllModes();
    rebuildLowCutCoeffsAllModes();
    rebuildDetectorFilterBanks();
    engine.finishPreparation();
    // Forces the first block after preparing to report the latency.
    latencyDirty = true;
}

juce::dsp::AudioBlock<float> TalvoraAudioProcessor::sidechainBlock (juce::AudioBuffer<float>& buffer) const noexcept
{
    if (getBusCount (true) < 2)
        return {};

    const auto first = getChannelIndexInProcessBlockBuffer (true, 1, 0);
    // Clipped to the channels the buffer really holds, which may be fewer than the bus declares.
    const auto count = std::min (getChannelCountOfBus (true, 1), buffer.getNumChannels() - first);

    // No channels left gives an empty block, which the engine receives as no sidechain.
    if (count <= 0)
        return {};

    return juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (static_cast<size_t> (first),
                                                                         static_cast<size_t> (count));
}

void TalvoraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Taken before the settings are read, so that a change arriving meanwhile is reported next block.
    const auto reportLatency = latencyDirty.exchange (false);
    // The settings are read once, so the whole block uses one consistent set of values.
    const auto settings = engineParameters.blockSettings (state.getAutoMakeupDb());

    if (reportLatency)
    {
        // The latency comes from this block's oversampling and lookahead settings.
        setLatencySamples (engine.latencyFor (settings.oversamplingMode, settings.lookaheadMs));
        updateHostDisplay (ChangeDetails().withLatencyChanged (true));
    }

    // The main channels are capped by the buffer, so a buffer with fewer channels than the bus is
    // never overrun.
    const auto numMain = std::min (getMainBusNumOutputChannels(), buffer.getNumChannels());
    const auto main = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, static_cast<size_t> (numMain));

    auto& audioCurves = state.getAudioCurves();
    // The version is read before the curves are acquired and travels with them in the CurveSet.
    const auto curveVersion = audioCurves.version();
    const CurveSet blockCurves { audioCurves.acquire (CurveMode::Stereo), audioCurves.acquire (CurveMode::Mid),
                                 audioCurves.acquire (CurveMode::Side), curveVersion };

    // Matching compares settings by ear; monitoring a listen mode is not a setting.
    const auto match = matching.load (std::memory_order_relaxed) && settings.listen == ListenMode::Off;
    // Input is measured before the engine changes the buffer; matching is off while a listen mode
    // is active.
    loudnessMatch.measureInput (buffer, buffer.getNumSamples(), match);
    levelMeterFeed.measureInput (buffer, numMain, buffer.getNumSamples());

    // feed passes along with the block, its buffer and its curves.
    engine.process (main, getMainBusNumInputChannels(), sidechainBlock (buffer), settings, blockCurves, feed);

    loudnessMatch.matchOutput (buffer, numMain, buffer.getNumSamples());
    // The offset is published each block for readers on other threads.
    matchOffsetDb.store (loudnessMatch.offsetDb(), std::memory_order_relaxed);
    levelMeterFeed.measureOutputAndPublish (buffer, numMain, buffer.getNumSamples());

    // Each curve acquired above is released here, after the engine and the meters are done with
    // the block.
    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
        audioCurves.release (mode);
}

void TalvoraAudioProcessor::updateCurveStereo (const CurvePoints& points, const SegmentFlags& flags)
{
    updateCurve (CurveMode::Stereo, points, flags);
}

void TalvoraAudioProcessor::updateCurveMid (const CurvePoints& points, const SegmentFlags& flags)
{
    updateCurve (CurveMode::Mid, points, flags);
}

void TalvoraAudioProcessor::updateCurveSide (const CurvePoints& points, const SegmentFlags& flags)
{
    updateCurve (CurveMode::Side, points, flags);
}

// Neither throws: a host that does not catch an exception goes down with the whole session.
void TalvoraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    state.write (destData);
}

void TalvoraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    state.read (data, sizeInBytes);
}

juce::AudioProcessorEditor* TalvoraAudioProcessor::createEditor()
{
    // Without an editor factory, there is no editor.
    return makeEditor != nullptr ? makeEditor (*this) : nullptr;
}
