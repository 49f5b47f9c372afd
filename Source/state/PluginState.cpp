#include "PluginState.h"

#include "ParameterIds.h"
#include "ParameterTable.h"
#include "StateCodec.h"
#include "StateFormat.h"

PluginState::PluginState (juce::AudioProcessor& processor, Edition edition)
    : parameters (std::make_unique<juce::AudioProcessorValueTreeState> (processor, nullptr, "PARAMETERS",
                                                                        createParameterLayout (edition)))
{
    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
        audioCurves.publish (mode, curves.load (mode));
}

PublishedCurves::Snapshot PluginState::publishCurveLocked (CurveMode mode, const CurvePoints& points,
                                                          const SegmentFlags& flags)
{
    curves.publish (mode, points, flags);
    auto published = curves.load (mode);
    audioCurves.publish (mode, published);

    if (mode == CurveMode::Stereo)
        autoMakeupDb.store (makeupReferenceDb - published->evaluate (makeupReferenceDb), std::memory_order_relaxed);
    return published;
}

void PluginState::updateCurve (CurveMode mode, const CurvePoints& points, const SegmentFlags& flags)
{
    const std::scoped_lock lock (curveWriteLock);
    publishCurveLocked (mode, points, flags);
}

PublishedCurves::Snapshot PluginState::replaceCurve (CurveMode mode, const PublishedCurves::Snapshot& expected,
                                                    const CurvePoints& points, const SegmentFlags& flags)
{
    const std::scoped_lock lock (curveWriteLock);

    if (curves.load (mode) != expected)
        return {};

    return publishCurveLocked (mode, points, flags);
}

void PluginState::setEditorScale (float scale) noexcept
{
    editorScale.store (EditorScale::sanitised (scale), std::memory_order_relaxed);
}

juce::String PluginState::getPresetName() const
{
    return parameters->state.getProperty (StateCodec::presetNameProperty).toString();
}

void PluginState::setPresetName (const juce::String& name)
{
    parameters->state.setProperty (StateCodec::presetNameProperty, name, nullptr);
}

// A host call must never see an exception: a host that does not catch it goes down with the
// whole session. A state that cannot be written is left empty; one that cannot be read changes
// only what was restored before the failure.
void PluginState::write (juce::MemoryBlock& destData)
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

void PluginState::read (const void* data, int sizeInBytes)
{
    try
    {
        const std::scoped_lock lock (restoreLock);
        const RestoreMark mark (*this);
        restoreState (data, sizeInBytes);
    }
    catch (...)
    {
    }
}

bool PluginState::loadProgram (ProgramRequest request, const std::function<void()>& load)
{
    if (request.restoresSeen % 2 != 0)
        return false;

    const std::scoped_lock lock (restoreLock);
    if (restoreMarks.load() != request.restoresSeen)
        return false;

    const juce::ScopedValueSetter<bool> loading (loadingProgram, true);
    load();
    return true;
}

void PluginState::writeState (juce::MemoryBlock& destData)
{
    auto state = parameters->copyState();
    state.setProperty (EditorScale::stateAttribute, getEditorScale(), nullptr);
    StateFormat::stamp (state);
    StateCodec::removeCurveElements (state);
    StateCodec::setParameterValue (state, ParameterIds::listen, 0.0f);

    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
        state.appendChild (StateCodec::makeSplineTree (mode, *curves.load (mode)), nullptr);

    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

void PluginState::restoreState (const void* data, int sizeInBytes)
{
    const auto xml = StateCodec::decodeStateBlock (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto state = juce::ValueTree::fromXml (*xml);
    if (! state.isValid())
        return;

    StateCodec::sanitiseParameterValues (state, *parameters);
    StateFormat::migrate (state);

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
        ++restoreCount;
}

bool PluginState::isOwnChange() const
{
    return ownChangeDepth > 0 && juce::MessageManager::existsAndIsCurrentThread();
}

void PluginState::changeSetting (const std::function<void()>& change)
{
    // Listeners and OwnChange live on the message thread; elsewhere (a host's program) the change
    // counts as a restore.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return change();

    // Only the outermost change is one the listeners hear of.
    const auto told = settingChangeDepth == 0;
    const juce::ScopedValueSetter<int> depth (settingChangeDepth, settingChangeDepth + 1);

    if (told)
        settingListeners.call ([] (SettingListener& l) { l.settingWillChange(); });

    {
        const OwnChange own (*this);
        change();
    }

    if (told)
        settingListeners.call ([] (SettingListener& l) { l.settingChanged(); });
}

void PluginState::restoreOwnState (const juce::MemoryBlock& ownState)
{
    const OwnChange own (*this, true);
    read (ownState.getData(), static_cast<int> (ownState.getSize()));
}

// Listening is monitoring: no state holds it as on, so the LV2 wrapper as this project builds it
// (cmake/MorvaneJuceClients.cmake) applies the host's port for it after a restore, and what the
// host shows is what plays.
extern "C" bool morvaneIsMonitoringParameter (const char* parameterID) noexcept
{
    return juce::String (parameterID) == ParameterIds::listen;
}
