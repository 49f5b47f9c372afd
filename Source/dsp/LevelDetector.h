#pragma once

#include "BlockSettings.h"
#include "ChannelRouting.h"
#include "DetectorFilters.h"
#include "RmsState.h"

/**
    Turns the detector source into the values that drive the envelopes: per working sample
    two lane values and the signed lanes (stage 1), or a Mid and a Side value (stage 2).
    Applies the trim, the low cut, the peak/RMS blend and the channel link, and folds any
    layout to a left and a right lane through the channel routing.
*/
class LevelDetector
{
public:
    /** Where a block's detector input comes from. */
    struct Source
    {
        const float* const* channels = nullptr;
        int numChannels = 0;
        bool external = false; // an external sidechain: its first two channels are the lanes
    };

    /** Per-block state the detector works with. */
    struct Context
    {
        const BlockSettings* settings = nullptr;
        DetectorFilters::Bank* filters = nullptr;
        RmsState* rms = nullptr;
        float rmsCoeff = 0.0f;
        bool lowCutActive = false;
    };

    /** Stage-1 outputs, one float per working sample each. */
    struct Lanes
    {
        float* xL;
        float* xR;
        float* signedL;
        float* signedR;
    };

    /** Sizes the working storage for a routing and channel counts. Allocates. */
    void prepare (const ChannelRouting& routing, int numMainInputs, int numSidechainChannels);

    /** Stage 1 over n working samples. */
    void detectLanes (const Context& context, const Source& source, size_t numSamples, const Lanes& out) noexcept;

    /**
        Stage 2 over n working samples. `lanes` is the stage-1 result (internal detection) or
        the sidechain source (external), read without the per-channel low cut.
    */
    void detectMidSide (const Context& context, const Source& lanes, size_t numSamples, float* xMid, float* xSide) noexcept;

private:
    struct Extra
    {
        int channel;
        float weight;
    };

    void collectExtras (const BlockSettings& settings, int numSourceChannels, float weight) noexcept;
    void conditionChannel (const Context& context, const float* source, Biquad<float>& filter, float& meanSquare,
                           bool wantPeak, size_t numSamples, float* out) noexcept;
    void sumLanes (const Context& context, bool external, size_t numChannels, size_t numSamples, const Lanes& out) noexcept;

    std::vector<int> leftMembers;
    std::vector<int> rightMembers;
    std::vector<int> centreChannels;
    std::vector<int> lfeChannels;
    std::vector<Extra> extras;
    std::vector<float> conditioned; // chunkSize samples per detector channel
    std::vector<float> peaks;       // per sample of a chunk: the loudest channel's detector value
    int numMainInputs = 0;
};
