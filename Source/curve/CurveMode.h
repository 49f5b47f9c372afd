#pragma once

#include <utility>
#include <vector>

/** Which of the processor's three transfer curves something refers to. */
enum class CurveMode
{
    Stereo = 0,
    Mid = 1,
    Side = 2
};

/** Control points of a transfer curve: (detected level, output level) in dB, x strictly increasing. */
using CurvePoints = std::vector<std::pair<float, float>>;

/** One flag per segment between neighbouring points: non-zero = straight line, 0 = monotone cubic. */
using SegmentFlags = std::vector<unsigned char>;
