#pragma once

#include "Vec4.h"

#include <juce_dsp/juce_dsp.h>

/**
    2x, 4x or 8x oversampling with the framework's half-band polyphase IIR stages at maximum
    quality: the same filter design, the same per-sample arithmetic and the same latency as
    juce::dsp::Oversampling<float> (filterHalfBandPolyphaseIIR, maximum quality, no integer
    latency), but faster. Each cascade step runs four allpass chains at once: a pair of
    channels, each with its direct and its delayed path, in the lanes of a Vec4.
*/
class PolyphaseOversampler
{
public:
    /** Designs the filters for 2^numStages times oversampling of numChannels channels. Allocates. */
    PolyphaseOversampler (size_t numChannels, size_t numStages);

    /**
        Floats of buffers that blocks of up to maxSamples host samples need. Oversamplers that
        never run at once (one bus's modes) can share them: they hold nothing from one block to the next.
    */
    static size_t workspaceSize (size_t numChannels, size_t numStages, size_t maxSamples) noexcept;

    /**
        Takes its buffers for blocks of up to maxSamples host samples from `workspace` (at least
        workspaceSize() floats, which the caller keeps) and clears every state.
    */
    void initProcessing (size_t maxSamples, float* workspace) noexcept;

    /** The same with buffers of its own. Allocates. */
    void initProcessing (size_t maxSamples);

    void reset() noexcept;

    /** Upsamples a block (at most the prepared channels and samples); the result lives in this object. */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;

    /** Downsamples the last upsampled block, processed in place, into `output`. */
    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept;

    /** Delay of the up and down filters together in host samples, with its fraction. */
    float getLatencyInSamples() const noexcept { return latency; }

private:
    /** One cascade of first-order allpass sections per path, the direct path in lanes 0 and 1, the delayed one in 2 and 3. */
    struct Cascade
    {
        std::vector<Vec4> alphas;
        Vec4 lastSectionLanes;    // all lanes, or only the direct path's when it has one section more
        std::vector<Vec4> states; // alphas.size() per channel pair

        void design (const juce::dsp::FilterDesign<float>::IIRPolyphaseAllpassStructure& structure, size_t channelPairs);
        void snapStatesToZero() noexcept;

        /** Calls perSample (i, filter) for each sample of a channel pair, where filter (x) steps the cascade. */
        template <typename PerSample>
        void run (size_t pair, size_t numSamples, PerSample&& perSample) noexcept;

        /** run() with the states in registers. */
        template <size_t numSections, typename PerSample>
        void runShort (Vec4* pairStates, size_t numSamples, PerSample& perSample) const noexcept;
    };

    struct Stage
    {
        Cascade up;
        Cascade down;
        std::vector<Vec4> downDelays; // per channel pair: the delayed path's last output, in lanes 0 and 1
        std::vector<float*> rows;     // the upsampled rows, in the workspace
    };

    void upsamplePair (Stage& stage, size_t pair, const float* a, const float* b, size_t numSamples) noexcept;
    void downsamplePair (Stage& stage, size_t pair, float* outA, float* outB, size_t numSamples) noexcept;

    size_t numChannels;
    size_t numPairs;
    std::vector<Stage> stages;
    std::vector<float> ownWorkspace;
    const float* silence = nullptr; // the missing partner of an odd channel count reads this
    float* discard = nullptr;       // and writes this
    float latency = 0.0f;
};
