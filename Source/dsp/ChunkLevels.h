#pragma once

#include "ChunkInputs.h"

MORVANE_ISA_BEGIN

/**
    Curve levels (or any four values) of a chunk, one register per working sample. The
    followers' pass only steps and stores them, so that their dependent chains run back to
    back; the gains are then looked up four at a time, free of those chains.
*/
struct ChunkLevels
{
    alignas (16) std::array<float, 4 * followChunk> values;

    void set (std::size_t j, Vec4 levels) noexcept { levels.store (values.data() + 4 * j); }
    Vec4 operator[] (std::size_t j) const noexcept { return Vec4::load (values.data() + 4 * j); }

    /** Repeats the last sample's values up to a whole group of four samples. */
    void padToGroup (std::size_t numSamples) noexcept
    {
        for (auto j = numSamples; j % 4 != 0; ++j)
            set (j, (*this)[numSamples - 1]);
    }
};
MORVANE_ISA_END
