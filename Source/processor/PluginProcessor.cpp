#include "PluginProcessor.h"

#include "ParameterIds.h"
#include "ParameterTable.h"
#include "StateCodec.h"

namespace
{
// The parameters whose changes rebuild something; every other value is read once per block.
constexpr std::array listenedParameters {
    ParameterIds::attack, ParameterIds::release, ParameterIds::release2,
    ParameterIds::rmsTime, ParameterIds::lowCut, ParameterIds::oversampling, ParameterIds::lookahead,
};
} // namespace

TalvoraAudioProcessor::BusesProperties TalvoraAudioProcessor::busesFor (Edition edition)
{
    if (edition == Edition::MultiChannel)
    {
        // Hosts that negotiate set the track's layout; those that do not (LV2's fixed ports, the
        // Standalone, and VST3 hosts that only switch the default's channels on and off) get 5.1,
        // a layout the edition's own rule accepts.
        const auto set = juce::AudioChannelSet::create5point1();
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
      parameters (std::make_unique<juce::AudioProcessorValueTreeState> (*this, nullptr, "PARAMETERS",
                                                                        createParameterLayout (edition))),
      engineParameters (*parameters),
      presets (*this, *parameters, edition)
{
    for (auto* id : listenedParameters)
        parameters->addParameterListener (id, this);

    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
        audioCurves.publish (mode, curves.load (mode));

    presets.wrapLoad = [this] (const std::function<void()>& load) { changeSetting (load); };
}

TalvoraAudioProcessor::~TalvoraAudioProcessor()
{
    for (auto* id : listenedParameters)
        parameters->removeParameterListener (id, this);
}

const juce::String TalvoraAudioProcessor::getName() const
{
    return editionName (edition);
}

bool TalvoraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.inputBuses.getReference (0);
    const auto out = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.outputBuses.getReference (0);

    if (in != out)
        return false;

    const auto channels = out.size();

    if (edition == Edition::MultiChannel)
        return channels >= 3 && channels <= maxEditionChannels && layouts.inputBuses.size() < 2;

    if (channels < 1 || channels > 2)
        return false;

    return layouts.inputBuses.size() < 2 || layouts.inputBuses.getReference (1).size() <= 2;
}

void TalvoraAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // The rebuilds read the new value through engineParameters: the tree stores it before it calls listeners.
    if (parameterID == ParameterIds::lowCut)
    {
        rebuildLowCutCoeffsAllModes();
        rebuildDetectorFilterBanks();
    }
    else if (parameterID == ParameterIds::lookahead)
    {
        latencyDirty = true;
    }
    else if (parameterID == ParameterIds::oversampling)
    {
        // The audio thread resets the oversamplers at its next block rather than under a running one.
        engine.requestOversamplerReset();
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
    const auto numSidechain = getBusCount (true) >= 2 ? getChannelCountOfBus (true, 1) : 0;
    const auto layout = getBusCount (false) > 0 ? getChannelLayoutOfBus (false, 0) : juce::AudioChannelSet();

    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock, layout, numInputs, numSidechain);

    rebuildTimeCoeffsAllModes();
    rebuildLowCutCoeffsAllModes();
    rebuildDetectorFilterBanks();
    engine.finishPreparation();
    latencyDirty = true;
}

juce::dsp::AudioBlock<float> TalvoraAudioProcessor::sidechainBlock (juce::AudioBuffer<float>& buffer) const noexcept
{
    if (getBusCount (true) < 2)
        return {};

    const auto first = getChannelIndexInProcessBlockBuffer (true, 1, 0);
    const auto count = std::min (getChannelCountOfBus (true, 1), buffer.getNumChannels() - first);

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
    const auto settings = engineParameters.blockSettings();

    if (reportLatency)
    {
        setLatencySamples (engine.latencyFor (settings.oversamplingMode, settings.lookaheadMs));
        updateHostDisplay (ChangeDetails().withLatencyChanged (true));
    }

    const auto numMain = std::min (getMainBusNumOutputChannels(), buffer.getNumChannels());
    const auto main = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, static_cast<size_t> (numMain));

    const CurveSet blockCurves { audioCurves.acquire (CurveMode::Stereo), audioCurves.acquire (CurveMode::Mid),
                                 audioCurves.acquire (CurveMode::Side) };

    if (engine.process (main, getMainBusNumInputChannels(), sidechainBlock (buffer), settings, blockCurves, feed))
        latencyDirty = true;

    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
        audioCurves.release (mode);
}

PublishedCurves::Snapshot TalvoraAudioProcessor::publishCurveLocked (CurveMode mode, const CurvePoints& points,
                                                                    const SegmentFlags& flags)
{
    curves.publish (mode, points, flags);
    auto published = curves.load (mode);
    audioCurves.publish (mode, published);
    return published;
}

void TalvoraAudioProcessor::updateCurve (CurveMode mode, const CurvePoints& points, const SegmentFlags& flags)
{
    const std::scoped_lock lock (curveWriteLock);
    publishCurveLocked (mode, points, flags);
}

PublishedCurves::Snapshot TalvoraAudioProcessor::replaceCurve (CurveMode mode, const PublishedCurves::Snapshot& expected,
                                                              const CurvePoints& points, const SegmentFlags& flags)
{
    const std::scoped_lock lock (curveWriteLock);

    if (curves.load (mode) != expected)
        return {};

    return publishCurveLocked (mode, points, flags);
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

void TalvoraAudioProcessor::setEditorScale (float scale) noexcept
{
    editorScale.store (EditorScale::sanitised (scale), std::memory_order_relaxed);
}

// A host call must never see an exception: a host that does not catch it goes down with the
// whole session. A state that cannot be written is left empty; one that cannot be read changes
// only what was restored before the failure.
void TalvoraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    try
    {
        writeState (destData);
    }
    catch (...)
    {
        destData.reset();
    }
}

void TalvoraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    try
    {
        readState (data, sizeInBytes);
    }
    catch (...)
    {
    }
}

void TalvoraAudioProcessor::writeState (juce::MemoryBlock& destData)
{
    auto state = parameters->copyState();
    state.setProperty (EditorScale::stateAttribute, getEditorScale(), nullptr);
    StateCodec::removeCurveElements (state);
    StateCodec::setParameterValue (state, ParameterIds::listen, 0.0f);

    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
        state.appendChild (StateCodec::makeSplineTree (mode, *curves.load (mode)), nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TalvoraAudioProcessor::readState (const void* data, int sizeInBytes)
{
    presets.restoreExclusively ([&] { restoreState (data, sizeInBytes); });
}

void TalvoraAudioProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto xml = StateCodec::decodeStateBlock (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto state = juce::ValueTree::fromXml (*xml);
    if (! state.isValid())
        return;

    StateCodec::sanitiseParameterValues (state, *parameters);
    StateCodec::addMissingParameters (state, { ParameterIds::lookahead, ParameterIds::listen });

    // Listening is monitoring, not part of a setting: an A/B switch or an undo step leaves it,
    // while a preset or a session never turns it on.
    const auto listening = keepListening && isOwnChange() ? parameters->getRawParameterValue (ParameterIds::listen)->load() : 0.0f;
    StateCodec::setParameterValue (state, ParameterIds::listen, listening);

    parameters->replaceState (state);
    StateCodec::alignDiscreteParameters (*parameters);

    // The window size belongs to the session: the plug-in's own changes leave it.
    if (! isOwnChange())
        editorScale.store (EditorScale::fromState (state), std::memory_order_relaxed);

    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
    {
        CurvePoints points;
        SegmentFlags flags;
        const auto element = StateCodec::findLastCurveElement (state, mode);

        if (StateCodec::readSplineTree (element, points, flags) && StateCodec::isUsableCurve (points))
            updateCurve (mode, points, flags);
    }

    if (! isOwnChange())
        ++stateRestoreCount;
}

bool TalvoraAudioProcessor::isOwnChange() const
{
    return ownChangeDepth > 0 && juce::MessageManager::existsAndIsCurrentThread();
}

void TalvoraAudioProcessor::changeSetting (const std::function<void()>& change)
{
    const auto told = ! settingListeners.isEmpty();
    const auto before = told ? compareSlots.current() : CompareSlots::Setting {};

    {
        const juce::ScopedValueSetter<int> own (ownChangeDepth, ownChangeDepth + 1);
        change();
    }

    if (! told)
        return;

    if (const auto after = compareSlots.current(); after != before)
        settingListeners.call ([&] (SettingListener& l) { l.settingChanged (before, after); });
}

void TalvoraAudioProcessor::restoreOwnState (const juce::MemoryBlock& state)
{
    const juce::ScopedValueSetter<int> own (ownChangeDepth, ownChangeDepth + 1);
    const juce::ScopedValueSetter<bool> keep (keepListening, true);
    setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

juce::AudioProcessorEditor* TalvoraAudioProcessor::createEditor()
{
    return makeEditor != nullptr ? makeEditor (*this) : nullptr;
}
