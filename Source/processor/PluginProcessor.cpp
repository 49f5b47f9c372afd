#include "PluginProcessor.h"

#include "../editor/PluginEditor.h"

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

TalvoraAudioProcessor::TalvoraAudioProcessor (Edition editionToBuild)
    : juce::AudioProcessor (busesFor (editionToBuild)),
      edition (editionToBuild)
{
    parameters = std::make_unique<juce::AudioProcessorValueTreeState> (*this, nullptr, "PARAMETERS",
                                                                       createParameterLayout (edition));

    for (auto* id : listenedParameters)
        parameters->addParameterListener (id, this);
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
        latencyDirty = true;
    }
}

void TalvoraAudioProcessor::rebuildTimeCoeffsAllModes() {}
void TalvoraAudioProcessor::rebuildLowCutCoeffsAllModes() {}
void TalvoraAudioProcessor::rebuildDetectorFilterBanks() {}

void TalvoraAudioProcessor::prepareToPlay (double sampleRate, int)
{
    preparedSampleRate = sampleRate;
    latencyDirty = true;
}

void TalvoraAudioProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (latencyDirty.exchange (false))
    {
        setLatencySamples (0);
        updateHostDisplay();
    }
}

void TalvoraAudioProcessor::updateCurve (CurveMode mode, const CurvePoints& points, const SegmentFlags& flags)
{
    curves.publish (mode, points, flags);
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

void TalvoraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters->copyState();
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
    return new TalvoraAudioProcessorEditor (*this);
}
