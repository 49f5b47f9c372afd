#pragma once

#include "dsp/DynamicsEngine.h"

/**
    The per-sample processing in its plain scalar form: libm logarithms and exponentials,
    the framework's biquads, a binary-searched curve per look-up, one follower step at a
    time. It is the measure the fast engine is held to, so it never changes with it: it
    shares only the block plumbing (routing, coefficient design).
*/
namespace reference
{
struct Envelope
{
    float lin1 = LevelMath::floorLin;
    float db1 = LevelMath::floorDb;
    bool rising1 = false;
    float lin2 = LevelMath::floorLin;
    float db2 = LevelMath::floorDb;
    bool rising2 = false;
};

class Engine
{
public:
    Engine (double sampleRate, int maxBlockSize, const juce::AudioChannelSet& mainLayout, int numMainInputs,
            int numSidechainChannels, const TimeConstants& times, float lowCutHz);

    /** Processes a block in place, as DynamicsEngine::process does (without the analysis feed). */
    void process (const juce::dsp::AudioBlock<float>& main, int numMainInputs,
                  const juce::dsp::AudioBlock<float>& sidechain, const BlockSettings& settings, const CurveSet& curves);

private:
    using Filter = juce::dsp::IIR::Filter<double>; // the low cut and the DC blocker

    /** The framework's 2x, 4x and 8x oversamplers of one bus. */
    struct Oversamplers
    {
        std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, OversamplingMode::count - 1> byMode;
        int blockSize = 0;

        void create (int numChannels, int maxBlockSize);
        void growTo (int numSamples);
        juce::dsp::Oversampling<float>* forMode (int mode) const;
        void reset();
    };

    struct Coefficients
    {
        float attack, release, release2, rms;
    };

    struct Rms
    {
        std::vector<float> channels;
        float left = 0.0f, right = 0.0f, mid = 0.0f, side = 0.0f;
    };

    struct Filters
    {
        std::vector<Filter> main, sidechain;
        Filter mid, side;
    };

    void detectLanes (const BlockSettings& s, const Coefficients& c, int mode, const float* const* channels,
                      int numChannels, bool external, size_t n);
    void detectMidSide (const BlockSettings& s, const Coefficients& c, int mode, const float* const* channels,
                        int numChannels, bool external, size_t n);
    void collectExtras (const BlockSettings& s, int numSourceChannels, float weight);
    void stage1 (const juce::dsp::AudioBlock<float>& working, int numInputs, const BlockSettings& s,
                 const Coefficients& c, const MonotoneSpline& curve, bool msActive);
    void removeDc (const juce::dsp::AudioBlock<float>& main);
    static bool replaceNonFinite (const juce::dsp::AudioBlock<float>& block);
    void stage2 (const juce::dsp::AudioBlock<float>& working, int numInputs, const BlockSettings& s,
                 const Coefficients& c, const CurveSet& curves);

    ChannelRouting routing;
    TimeCoefficients times;
    LowCutDesign lowCut;
    std::array<juce::dsp::IIR::Coefficients<double>::Ptr, OversamplingMode::count> filterCoefficients;
    std::array<Filters, OversamplingMode::count> filters;
    std::array<Rms, OversamplingMode::count> rmsStates;
    std::array<Envelope, 2> envSym, envPos, envNeg;
    Envelope envMid, envSide;
    Oversamplers mainOversamplers, scOversamplers;
    std::vector<Filter> dcFilters;
    int numMainChannels = 0;
    int numSidechainChannels = 0;

    std::vector<int> leftMembers, rightMembers, centreChannels, lfeChannels;
    std::vector<std::pair<int, float>> extras;
    std::vector<float> conditioned, xL, xR, signedL, signedR, xMid, xSide;
    std::array<std::vector<float>, 4> factor;
    std::vector<float> midFactor, sideFactor;
    std::vector<const float*> pointers;
};
} // namespace reference
