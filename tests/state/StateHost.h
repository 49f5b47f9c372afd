/*
 * Puts PluginState, PresetManager and CompareSlots behind a juce::AudioProcessor so tests can
 * reach them the way a host does. Host state calls go to state.write and state.read, and program
 * calls go to presets. The getters hand out each part, plus shortcuts for curves and the editor
 * scale. Members are built in declaration order, state first, and both presets and compareSlots
 * are given state when they are constructed.
 */
#pragma once

#include "presets/PresetManager.h"
#include "state/CompareSlots.h"
#include "state/PluginState.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The plug-in's state, presets and A/B over an AudioProcessor that processes nothing, wired as
    the plug-in wires them: a host's state calls and programs reach them as they reach the plug-in.
    State tests build on it without the DSP core or the processor.
*/
class StateHost : public juce::AudioProcessor
{
public:
    /* Fixed stereo input and output buses. The edition is passed to both state and presets, so the
       parameters and presets match. */
    explicit StateHost (Edition editionToBuild = Edition::Stereo)
        : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                 .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          state (*this, editionToBuild),
          presets (state, editionToBuild, this)
    {
    }

    const juce::String getName() const override { return "StateHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    /* The using-declaration keeps the double-precision processBlock overload visible, which the
       float override would otherwise hide. */
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    /* Program calls are forwarded to the preset manager; renaming a program is ignored. */
    int getNumPrograms() override { return presets.getNumPrograms(); }
    int getCurrentProgram() override { return presets.getCurrentProgram(); }
    void setCurrentProgram (int index) override { presets.setCurrentProgram (index); }
    const juce::String getProgramName (int index) override { return presets.getProgramName (index); }
    void changeProgramName (int, const juce::String&) override {}

    /* Saving and restoring go straight through PluginState, as the tests' host-restore checks
       require. */
    void getStateInformation (juce::MemoryBlock& destData) override { state.write (destData); }
    void setStateInformation (const void* data, int sizeInBytes) override { state.read (data, sizeInBytes); }

    juce::AudioProcessorValueTreeState& getParameters() noexcept { return state.getParameters(); }
    PluginState& getState() noexcept { return state; }
    PresetManager& getPresets() noexcept { return presets; }
    CompareSlots& getCompareSlots() noexcept { return compareSlots; }

    void updateCurve (CurveMode mode, const CurvePoints& points, const SegmentFlags& flags) { state.updateCurve (mode, points, flags); }
    PublishedCurves::Snapshot getCurveSnapshot (CurveMode mode) const noexcept { return state.getCurveSnapshot (mode); }
    float getEditorScale() const noexcept { return state.getEditorScale(); }
    void setEditorScale (float scale) noexcept { state.setEditorScale (scale); }

private:
    /* Declaration order sets construction order. state must stay above presets and compareSlots,
       because both take it when they are built. */
    PluginState state;
    PresetManager presets;
    CompareSlots compareSlots { state };
};
