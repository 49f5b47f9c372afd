#pragma once

#include "../dsp/AnalysisFeed.h"
#include "../dsp/DynamicsEngine.h"
#include "../dsp/LevelMeterFeed.h"
#include "../dsp/LoudnessMatch.h"
#include "../presets/PresetManager.h"
#include "../state/CompareSlots.h"
#include "../state/Edition.h"
#include "../state/PluginState.h"
#include "EngineParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The plug-in: buses and layouts of its edition, its state (the parameter tree, the three
    published transfer curves, what a session saves), its presets and the audio processing.
*/
class TalvoraAudioProcessor : public juce::AudioProcessor,
                              public juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Makes the window for a processor. The plug-in entry supplies it, so the processor needs no editor code. */
    using EditorFactory = juce::AudioProcessorEditor* (*) (TalvoraAudioProcessor&);

    explicit TalvoraAudioProcessor (Edition editionToBuild = Edition::Stereo, EditorFactory editorFactory = nullptr);
    ~TalvoraAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void reset() override { engine.restart(); }
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return makeEditor != nullptr; }

    // Programs are the factory presets.
    int getNumPrograms() override { return presets.getNumPrograms(); }
    int getCurrentProgram() override { return presets.getCurrentProgram(); }
    void setCurrentProgram (int index) override { presets.setCurrentProgram (index); }
    const juce::String getProgramName (int index) override { return presets.getProgramName (index); }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Rebuilds what depends on the times, the low cut or the oversampling mode; any thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    Edition getEdition() const noexcept { return edition; }
    juce::AudioProcessorValueTreeState& getParameters() noexcept { return state.getParameters(); }
    PluginState& getState() noexcept { return state; }
    PresetManager& getPresets() noexcept { return presets; }
    const PresetManager& getPresets() const noexcept { return presets; }

    void updateCurveStereo (const CurvePoints& points, const SegmentFlags& flags);
    void updateCurveMid (const CurvePoints& points, const SegmentFlags& flags);
    void updateCurveSide (const CurvePoints& points, const SegmentFlags& flags);
    void updateCurve (CurveMode mode, const CurvePoints& points, const SegmentFlags& flags) { state.updateCurve (mode, points, flags); }

    /** See PluginState::replaceCurve. */
    PublishedCurves::Snapshot replaceCurve (CurveMode mode, const PublishedCurves::Snapshot& expected,
                                            const CurvePoints& points, const SegmentFlags& flags)
    {
        return state.replaceCurve (mode, expected, points, flags);
    }

    /** The published curve of a mode; the reference keeps it alive. Never empty. */
    PublishedCurves::Snapshot getCurveSnapshot (CurveMode mode) const noexcept { return state.getCurveSnapshot (mode); }

    const AnalysisFeed& getAnalysisFeed() const noexcept { return feed; }

    /** The main channels' levels in and out, for the editor's level meters (their one reader). */
    LevelMeterFeed& getLevelMeterFeed() noexcept { return levelMeterFeed; }

    /** Counts the states a host restored through setStateInformation; an open editor compares it
        to see one. The plug-in's own changes (see PluginState::changeSetting) do not count. */
    std::uint32_t getStateRestoreCount() const noexcept { return state.getRestoreCount(); }

    CompareSlots& getCompareSlots() noexcept { return compareSlots; }

    /** The editor's size as a factor of its design size; saved with the state. Any thread. */
    float getEditorScale() const noexcept { return state.getEditorScale(); }
    void setEditorScale (float scale) noexcept { state.setEditorScale (scale); }

    /** The oversampling mode the next block runs in (0 = 1x … 3 = 8x). */
    int getOversamplingMode() const noexcept { return engineParameters.oversamplingMode(); }
    bool isLatencyReportPending() const noexcept { return latencyDirty.load(); }

    static BusesProperties busesFor (Edition edition);

    /** The processing core, for tests that look at its state. */
    const DynamicsEngine& getEngine() const noexcept { return engine; }

    /** Match: a listening aid that brings the output to the input's short-term loudness, so that
        A/B and bypass comparisons are heard at equal loudness. Not a parameter, never saved. Any thread. */
    void setMatching (bool shouldMatch) noexcept { matching.store (shouldMatch, std::memory_order_relaxed); }
    bool isMatching() const noexcept { return matching.load (std::memory_order_relaxed); }

    /** The gain Match applied at the end of the last block, in dB; any thread. */
    float getMatchOffsetDb() const noexcept { return matchOffsetDb.load (std::memory_order_relaxed); }

private:
    void rebuildTimeCoeffsAllModes();
    void rebuildLowCutCoeffsAllModes();
    void rebuildDetectorFilterBanks();

    juce::dsp::AudioBlock<float> sidechainBlock (juce::AudioBuffer<float>& buffer) const noexcept;

    const Edition edition;
    const EditorFactory makeEditor;
    PluginState state;
    const EngineParameters engineParameters;
    PresetManager presets;
    CompareSlots compareSlots { state };
    AnalysisFeed feed;
    LevelMeterFeed levelMeterFeed;

    std::atomic<bool> latencyDirty { true };

    DynamicsEngine engine;

    LoudnessMatch loudnessMatch;
    std::atomic<bool> matching { false };
    std::atomic<float> matchOffsetDb { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvoraAudioProcessor)
};
