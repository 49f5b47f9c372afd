#pragma once

#include <vector>

/** Mean-square accumulators of the RMS detector: one per detector channel, the two lanes, Mid and Side. */
struct RmsState
{
    std::vector<float> channels;
    float left = 0.0f;
    float right = 0.0f;
    float mid = 0.0f;
    float side = 0.0f;

    /** Sizes for a channel count and clears everything. Allocates. */
    void prepare (int numChannels)
    {
        channels.assign (static_cast<size_t> (numChannels), 0.0f);
        left = right = mid = side = 0.0f;
    }
};
