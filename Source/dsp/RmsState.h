#pragma once

#include "Vec4.h"

#include <vector>

/**
    Mean-square accumulators of the RMS detector, four to a Vec4 so that they step together:
    the detector channels in groups of four, the left and right lanes (lanes 0 and 1 of
    `lanes`), and Mid and Side (lanes 0 and 1 of `midSide`).
*/
struct RmsState
{
    std::vector<Vec4> channels;
    Vec4 lanes {};
    Vec4 midSide {};

    /** Sizes for a channel count and clears everything. Allocates. */
    void prepare (int numChannels)
    {
        channels.assign (static_cast<size_t> (std::max (numChannels, 0) + 3) / 4, Vec4 {});
        lanes = midSide = Vec4 {};
    }
};
