#pragma once

#include "OfflineRenderer.h"

#include "dsp/LoudnessMeter.h"
#include "dsp/TruePeakMeter.h"

/**
    The gain change of every active lane, the output's peak and clipping, and the loudness and
    true peak of input and output, gathered block by block.
*/
class RenderTally
{
public:
    RenderTally (TalvoraAudioProcessor& processor, int numChannels, double sampleRate);

    /** What one block did to the active lanes: the gain change of largest magnitude and the loudest detector level, in dB. */
    struct BlockReading
    {
        float gainDb = 0.0f;
        float detectedDb = -200.0f;
    };

    /** Reads the gain changes the last block left in the analysis feed. */
    BlockReading addGains (const AnalysisFeed& feed);

    /** Measures the input samples of a block, before they are processed. */
    void addInput (const juce::AudioBuffer<float>& buffer, int count);

    /** Measures the samples of a block that go to the output. */
    void addLevels (const juce::AudioBuffer<float>& buffer, int numChannels, int start, int count);

    void report (RenderSummary& summary) const;

private:
    std::vector<std::pair<juce::String, FeedSlot>> lanes;
    std::vector<double> sums;
    std::vector<float> peaks;
    int64_t numBlocks = 0;
    float outputPeak = 0.0f;
    int64_t clippedSamples = 0;

    struct ProgrammeMeters
    {
        LoudnessMeter loudness;
        TruePeakMeter truePeak;
    };
    ProgrammeMeters input, output;
};
