#pragma once

#include "processor/PluginProcessor.h"

/**
    What a render did, block by block, drawn as a picture: input and output level over time
    with the gain change below them, and the transfer curves used with the levels the
    detector reached on them. Software graphics only, so it needs no display.
*/
class RenderPlot
{
public:
    /** One host block: peaks of the main channels before and after processing, the gain change
        of largest magnitude and the loudest detector level, all in dB. */
    void addBlock (float inputPeakDb, float outputPeakDb, float gainDb, float detectedDb);

    /** The picture for a render at the given block duration, with the processor's curves. */
    juce::Image draw (const TalvoraAudioProcessor& processor, double secondsPerBlock) const;

    /** Draws the picture as a PNG file into `stream`. */
    bool write (juce::OutputStream& stream, const TalvoraAudioProcessor& processor, double secondsPerBlock) const;

    size_t size() const noexcept { return blocks.size(); }

    /** The peak of a block's main channels in dB (-200 for silence). */
    static float peakDb (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);

    /** The level graph's title, which names what the red trace is: the output, or what a listen
        mode puts out in its place. */
    static juce::String levelsTitle (const TalvoraAudioProcessor& processor);

    static constexpr int width = 1400;
    static constexpr int height = 700;

private:
    struct Block
    {
        float inputDb, outputDb, gainDb, detectedDb;
    };

    void drawLevels (juce::Graphics& g, juce::Rectangle<float> area, double secondsPerBlock, const juce::String& title) const;
    void drawGain (juce::Graphics& g, juce::Rectangle<float> area, double secondsPerBlock) const;
    void drawCurves (juce::Graphics& g, juce::Rectangle<float> area, const TalvoraAudioProcessor& processor) const;

    std::vector<Block> blocks;
};
