#pragma once

#include "RenderOptions.h"
#include "RenderPlot.h"

#include "processor/PluginProcessor.h"

/** What a render reports at its end. */
struct RenderSummary
{
    struct Lane
    {
        juce::String name;
        float peakDb = 0.0f; // the gain change of largest magnitude
        float meanDb = 0.0f;
    };

    double seconds = 0.0;
    int64_t numSamples = 0;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::String layout;
    juce::String oversampling;
    juce::StringArray monitoring; // the lookahead and the listen mode, each only when not at its default
    int latencySamples = 0;
    float exactLatency = 0.0f;
    bool compensated = true;
    std::vector<Lane> lanes;
    float outputPeak = 0.0f;
    int64_t clippedSamples = 0; // samples beyond full scale in an integer output
    double inputLufs = 0.0, outputLufs = 0.0;         // integrated, gated; -inf when nothing passed the gates
    double inputTruePeak = 0.0, outputTruePeak = 0.0; // linear

    /** Things the user should know that did not stop the render, one line each. */
    juce::StringArray warnings;

    juce::String toString() const;
};

/**
    Configures a processor from the command-line options and runs it over an audio file,
    writing the result through a temporary file so that a failed render leaves nothing.
*/
class OfflineRenderer
{
public:
    explicit OfflineRenderer (const RenderOptions& options);

    /** Applies the state, parameters and curves. */
    juce::Result configure();

    /** Writes the processor's state to the options' --save-state file. */
    juce::Result saveState();

    /** Renders input to output; `progress` gets 0..1. Stops early when RenderInterrupt asks. */
    juce::Result render (RenderSummary& summary, const std::function<void (double)>& progress);

    /** The channel layout used for a channel count in an edition when none is named. */
    static juce::AudioChannelSet layoutFor (Edition edition, int numChannels);

    /** Records every rendered block into `plot` (kept by the caller). */
    void recordInto (RenderPlot& plot) noexcept { plotToFill = &plot; }

    const TalvoraAudioProcessor& getProcessor() const noexcept { return processor; }

private:
    struct Inputs;

    juce::Result loadState();
    juce::Result applySetting (const ParameterSetting& setting);
    juce::Result openInputs (Inputs& inputs, RenderSummary& summary);
    juce::Result setLayout (int numChannels, int numSidechainChannels, RenderSummary& summary);
    juce::Result processBlocks (Inputs& inputs, juce::AudioFormatWriter& writer, RenderSummary& summary,
                                const std::function<void (double)>& progress);
    float parameterValue (const char* id);

    const RenderOptions& options;
    juce::AudioFormatManager formats;
    TalvoraAudioProcessor processor;
    RenderPlot* plotToFill = nullptr;
};
