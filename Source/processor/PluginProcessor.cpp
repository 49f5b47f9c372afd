#include "PluginProcessor.h"

#include "ParameterIds.h"
#include "ParameterTable.h"
#include "StateCodec.h"

namespace
{
// The parameters whose changes the processor turns into cached values and rebuilds.
constexpr std::array listenedParameters {
    ParameterIds::rmsTime, ParameterIds::rmsBlend, ParameterIds::attack, ParameterIds::release,
    ParameterIds::release2, ParameterIds::mix, ParameterIds::release2Mix, ParameterIds::outGain,
    ParameterIds::chLink, ParameterIds::lowCut, ParameterIds::scTrim, ParameterIds::oversampling,
    ParameterIds::centerToSC, ParameterIds::lfeToSC,
};

// Formats with fixed ports (LV2) and the Standalone have no host that negotiates a layout,
// so the multichannel edition offers them a 5.1 default that its own layout rule accepts.
juce::AudioChannelSet multichannelDefaultSet()
{
    const auto format = juce::PluginHostType::getPluginLoadedAs();
    const auto fixedLayout = format == juce::AudioProcessor::wrapperType_LV2
                          || format == juce::AudioProcessor::wrapperType_Standalone;
    return fixedLayout ? juce::AudioChannelSet::create5point1() : juce::AudioChannelSet::stereo();
}
} // namespace

TalvoraAudioProcessor::BusesProperties TalvoraAudioProcessor::busesFor (Edition edition)
{
    if (edition == Edition::MultiChannel)
    {
        const auto set = multichannelDefaultSet();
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
      makeEditor (editorFactory)
{
    parameters = std::make_unique<juce::AudioProcessorValueTreeState> (*this, nullptr, "PARAMETERS",
                                                                       createParameterLayout (edition));

    fetchValuePointers();

    for (auto* id : listenedParameters)
        parameters->addParameterListener (id, this);

    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
        audioCurves.publish (mode, curves.load (mode));
}

void TalvoraAudioProcessor::fetchValuePointers()
{
    namespace id = ParameterIds;
    auto& tree = *parameters;

    values.mix = tree.getRawParameterValue (id::mix);
    values.release2Mix = tree.getRawParameterValue (id::release2Mix);
    values.outGain = tree.getRawParameterValue (id::outGain);
    values.chLink = tree.getRawParameterValue (id::chLink);
    values.scTrim = tree.getRawParameterValue (id::scTrim);
    values.attackDomain = tree.getRawParameterValue (id::attackDomain);
    values.releaseDomain = tree.getRawParameterValue (id::releaseDomain);
    values.centerToSC = tree.getRawParameterValue (id::centerToSC);
    values.lfeToSC = tree.getRawParameterValue (id::lfeToSC);
    values.asymMode = tree.getRawParameterValue (id::asymMode);
    values.midToSide = tree.getRawParameterValue (id::midToSide);
    values.scSource = tree.getRawParameterValue (id::scSource);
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
        return channels >= 3 && channels <= 32 && layouts.inputBuses.size() < 2;

    if (channels < 1 || channels > 2)
        return false;

    return layouts.inputBuses.size() < 2 || layouts.inputBuses.getReference (1).size() <= 2;
}

void TalvoraAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    constexpr auto relaxed = std::memory_order_relaxed;

    if (parameterID == ParameterIds::attack)
    {
        attackMs.store (newValue, relaxed);
        rebuildTimeCoeffsAllModes();
    }
    else if (parameterID == ParameterIds::release)
    {
        releaseMs.store (newValue, relaxed);
        rebuildTimeCoeffsAllModes();
    }
    else if (parameterID == ParameterIds::release2)
    {
        release2Ms.store (newValue, relaxed);
        rebuildTimeCoeffsAllModes();
    }
    else if (parameterID == ParameterIds::lowCut)
    {
        lowCutHz.store (newValue, relaxed);
        rebuildLowCutCoeffsAllModes();
        rebuildDetectorFilterBanks();
    }
    else if (parameterID == ParameterIds::rmsTime)
    {
        rmsTimeMs.store (newValue, relaxed);
        rebuildTimeCoeffsAllModes();
    }
    else if (parameterID == ParameterIds::rmsBlend)
    {
        rmsBlendAmount.store (juce::jlimit (0.0f, 1.0f, newValue * 0.01f), relaxed);
    }
    else if (parameterID == ParameterIds::oversampling)
    {
        oversamplingMode.store (static_cast<int> (juce::jlimit (0L, 3L, std::lround (newValue))), relaxed);
        // The audio thread resets the oversamplers at its next block rather than under a running one.
        engine.requestOversamplerReset();
        latencyDirty = true;
    }
}

void TalvoraAudioProcessor::rebuildTimeCoeffsAllModes()
{
    engine.rebuildTimeCoefficients (
        [this]
        {
            constexpr auto relaxed = std::memory_order_relaxed;
            return TimeConstants { attackMs.load (relaxed), releaseMs.load (relaxed), release2Ms.load (relaxed),
                                   rmsTimeMs.load (relaxed) };
        });
}

void TalvoraAudioProcessor::rebuildLowCutCoeffsAllModes()
{
    engine.rebuildLowCut ([this] { return lowCutHz.load (std::memory_order_relaxed); });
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

    for (auto* id : { ParameterIds::attack, ParameterIds::release, ParameterIds::release2, ParameterIds::rmsTime,
                      ParameterIds::rmsBlend })
        parameterChanged (id, parameters->getRawParameterValue (id)->load());

    rebuildLowCutCoeffsAllModes();
    rebuildDetectorFilterBanks();
    engine.finishPreparation();
    latencyDirty = true;
}

BlockSettings TalvoraAudioProcessor::readBlockSettings() const noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    const auto read = [] (const std::atomic<float>* value, float whenMissing)
    { return value != nullptr ? value->load (relaxed) : whenMissing; };

    BlockSettings s;
    s.mix = read (values.mix, 80.0f) * 0.01f;
    s.release2Mix = read (values.release2Mix, 10.0f) * 0.01f;
    s.link = read (values.chLink, 0.0f) * 0.01f;
    s.outLin = LevelMath::gainFromDb (read (values.outGain, 0.0f));
    s.trimLin = LevelMath::gainFromDb (read (values.scTrim, 0.0f));
    s.attackDomain = static_cast<int> (read (values.attackDomain, 0.0f)) == 1 ? EnvDomain::Db : EnvDomain::Linear;
    s.releaseDomain = static_cast<int> (read (values.releaseDomain, 1.0f)) == 1 ? EnvDomain::Db : EnvDomain::Linear;
    s.asym = read (values.asymMode, 0.0f) > 0.5f;
    s.midToSide = read (values.midToSide, 0.0f) > 0.5f;
    s.useCentre = read (values.centerToSC, 1.0f) > 0.5f;
    s.useLfe = read (values.lfeToSC, 0.0f) > 0.5f;
    s.externalSidechain = read (values.scSource, 0.0f) > 0.5f;
    s.rmsBlendAmount = rmsBlendAmount.load (relaxed);
    s.rmsTimeMs = rmsTimeMs.load (relaxed);
    s.oversamplingMode = oversamplingMode.load (relaxed);
    return s;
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

    if (latencyDirty.exchange (false))
    {
        setLatencySamples (engine.latencyFor (oversamplingMode.load (std::memory_order_relaxed)));
        updateHostDisplay();
    }

    const auto numMain = std::min (getMainBusNumOutputChannels(), buffer.getNumChannels());
    const auto main = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, static_cast<size_t> (numMain));

    const CurveSet blockCurves { audioCurves.acquire (CurveMode::Stereo), audioCurves.acquire (CurveMode::Mid),
                                 audioCurves.acquire (CurveMode::Side) };

    if (engine.process (main, getMainBusNumInputChannels(), sidechainBlock (buffer), readBlockSettings(), blockCurves, feed))
        latencyDirty = true;

    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
        audioCurves.release (mode);
}

void TalvoraAudioProcessor::updateCurve (CurveMode mode, const CurvePoints& points, const SegmentFlags& flags)
{
    const std::scoped_lock lock (curveWriteLock);
    curves.publish (mode, points, flags);
    audioCurves.publish (mode, curves.load (mode));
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

void TalvoraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters->copyState();
    state.setProperty (EditorScale::stateAttribute, getEditorScale(), nullptr);
    StateCodec::removeCurveElements (state);

    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
        state.appendChild (StateCodec::makeSplineTree (mode, *curves.load (mode)), nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TalvoraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = StateCodec::decodeStateBlock (data, sizeInBytes);
    if (xml == nullptr)
        return;

    const auto state = juce::ValueTree::fromXml (*xml);
    if (! state.isValid())
        return;

    parameters->replaceState (state);
    editorScale.store (EditorScale::fromState (state), std::memory_order_relaxed);

    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
    {
        CurvePoints points;
        SegmentFlags flags;
        const auto element = StateCodec::findLastCurveElement (state, mode);

        if (StateCodec::readSplineTree (element, points, flags) && StateCodec::isUsableCurve (points))
            updateCurve (mode, points, flags);
    }
}

juce::AudioProcessorEditor* TalvoraAudioProcessor::createEditor()
{
    return makeEditor != nullptr ? makeEditor (*this) : nullptr;
}
