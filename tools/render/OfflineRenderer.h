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
    int latencySamples = 0;
    float exactLatency = 0.0f;
    bool compensated = true;
    std::vector<Lane> lanes;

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

    /** Writes the processor's state to a file. */
    juce::Result saveState (const juce::File& file);

    /** Renders input to output; `progress` gets 0..1. */
    juce::Result render (RenderSummary& summary, const std::function<void (double)>& progress);

    /** The channel layout used for a channel count in an edition. */
    static juce::AudioChannelSet layoutFor (Edition edition, int numChannels);

    /** Records every rendered block into `plot` (kept by the caller). */
    void recordInto (RenderPlot& plot) noexcept { plotToFill = &plot; }

    const TalvoraAudioProcessor& getProcessor() const noexcept { return processor; }

    /** Every parameter of an edition with its range, one per line. */
    static juce::String describeParameters (Edition edition);

private:
    juce::Result loadState();
    juce::Result applySetting (const ParameterSetting& setting);
    juce::Result setLayout (int numChannels, int numSidechainChannels);

    const RenderOptions& options;
    juce::AudioFormatManager formats;
    TalvoraAudioProcessor processor;
    RenderPlot* plotToFill = nullptr;
};
