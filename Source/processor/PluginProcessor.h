#pragma once

#include "../dsp/AnalysisFeed.h"
#include "../dsp/CurveHandover.h"
#include "../dsp/DynamicsEngine.h"
#include "Edition.h"
#include "EditorScale.h"
#include "PublishedCurves.h"

#include <juce_audio_processors/juce_audio_processors.h>

/**
    The plug-in: buses and layouts of its edition, the parameter tree, the three
    published transfer curves, the saved state and the audio processing.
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
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return makeEditor != nullptr; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Turns a parameter change into cached values and coefficient rebuilds; any thread. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    Edition getEdition() const noexcept { return edition; }
    juce::AudioProcessorValueTreeState& getParameters() noexcept { return *parameters; }

    void updateCurveStereo (const CurvePoints& points, const SegmentFlags& flags);
    void updateCurveMid (const CurvePoints& points, const SegmentFlags& flags);
    void updateCurveSide (const CurvePoints& points, const SegmentFlags& flags);
    void updateCurve (CurveMode mode, const CurvePoints& points, const SegmentFlags& flags);

    /** The published curve of a mode; the reference keeps it alive. Never empty. */
    PublishedCurves::Snapshot getCurveSnapshot (CurveMode mode) const noexcept { return curves.load (mode); }

    const AnalysisFeed& getAnalysisFeed() const noexcept { return feed; }

    /** The editor's size as a factor of its design size; saved with the state. Any thread. */
    float getEditorScale() const noexcept { return editorScale.load (std::memory_order_relaxed); }
    void setEditorScale (float scale) noexcept;

    /** Values kept by parameterChanged, exposed for the tests. */
    int getOversamplingMode() const noexcept { return oversamplingMode.load (std::memory_order_relaxed); }
    float getRmsBlendAmount() const noexcept { return rmsBlendAmount.load (std::memory_order_relaxed); }
    bool isLatencyReportPending() const noexcept { return latencyDirty.load(); }

    static BusesProperties busesFor (Edition edition);

    /** The processing core, for tests that look at its state. */
    const DynamicsEngine& getEngine() const noexcept { return engine; }

private:
    void rebuildTimeCoeffsAllModes();
    void rebuildLowCutCoeffsAllModes();
    void rebuildDetectorFilterBanks();

    void fetchValuePointers();
    BlockSettings readBlockSettings() const noexcept;
    juce::dsp::AudioBlock<float> sidechainBlock (juce::AudioBuffer<float>& buffer) const noexcept;

    const Edition edition;
    const EditorFactory makeEditor;
    std::unique_ptr<juce::AudioProcessorValueTreeState> parameters;

    PublishedCurves curves;
    CurveHandover audioCurves;
    std::mutex curveWriteLock; // keeps the two curve publications in the same order
    AnalysisFeed feed;

    std::atomic<float> attackMs { 25.0f };
    std::atomic<float> releaseMs { 250.0f };
    std::atomic<float> release2Ms { 50.0f };
    std::atomic<float> lowCutHz { 9.0f };
    std::atomic<float> rmsTimeMs { 0.0f };
    std::atomic<float> rmsBlendAmount { 0.0f };
    std::atomic<int> oversamplingMode { 0 };
    std::atomic<bool> latencyDirty { true };
    std::atomic<float> editorScale { EditorScale::standard };

    // Live parameter values, read once per block. The last three are looked up by ID in
    // the table but fetched once here; scSource is null in the multichannel edition.
    struct ValuePointers
    {
        std::atomic<float>* mix = nullptr;
        std::atomic<float>* release2Mix = nullptr;
        std::atomic<float>* outGain = nullptr;
        std::atomic<float>* chLink = nullptr;
        std::atomic<float>* scTrim = nullptr;
        std::atomic<float>* attackDomain = nullptr;
        std::atomic<float>* releaseDomain = nullptr;
        std::atomic<float>* centerToSC = nullptr;
        std::atomic<float>* lfeToSC = nullptr;
        std::atomic<float>* asymMode = nullptr;
        std::atomic<float>* midToSide = nullptr;
        std::atomic<float>* scSource = nullptr;
    } values;

    DynamicsEngine engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TalvoraAudioProcessor)
};
