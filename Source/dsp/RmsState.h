#pragma once

#include "Vec4.h"

#include <vector>

/**
    Mean-square accumulators of the RMS detector, four to a Vec4 so that they step together:
    the left and right lane and then the detector channels, in that order four by four, and
    Mid and Side (lanes 0 and 1 of `midSide`).
*/
struct RmsState
{
    std::vector<Vec4> lanesAndChannels;
    Vec4 midSide {};

    /** Sizes for a channel count and clears everything. Allocates. */
    void prepare (int numChannels)
    {
        lanesAndChannels.assign (static_cast<size_t> (std::max (numChannels, 0) + 2 + 3) / 4, Vec4 {});
        midSide = Vec4 {};
    }
};
