#pragma once

#include "DualEnvelope.h"

#include <array>
#include <cstddef>

MORVANE_ISA_BEGIN

/** The followers work through a block in chunks of this many working samples. */
inline constexpr std::size_t followChunk = 64;

/**
    The detector values of the two envelopes of an EnvelopePair for a chunk, lifted to the
    floor, in dB where needed, and with the signed lanes that choose the half-waves, all in
    the pair's lane order. Preparing them four samples at a time takes the logarithm of the
    input off the followers' sample-by-sample path.
*/
struct ChunkInputs
{
    alignas (16) std::array<float, 4 * followChunk> lin;
    alignas (16) std::array<float, 4 * followChunk> db;
    alignas (16) std::array<float, 4 * followChunk> sign;

    void fill (const float* first, const float* second, std::size_t numSamples, bool needDb) noexcept
    {
        std::size_t i = 0;
#if MORVANE_HAS_VEC8
        // Both lanes in one register: one logarithm for four samples of each.
        for (; i + 4 <= numSamples; i += 4)
        {
            const auto both = FollowerInput::lifted (Vec8::of (Vec4::load (first + i), Vec4::load (second + i)));
            const auto bothDb = needDb ? FollowerInput::dbOf (both) : both;
            storeDoubledPairs (both.low(), both.high(), lin.data() + 4 * i);
            storeDoubledPairs (bothDb.low(), bothDb.high(), db.data() + 4 * i);
        }
#endif
        for (; i < numSamples; i += 4)
        {
            const auto a = FollowerInput::from (loadPartial (first + i, numSamples - i), needDb);
            const auto b = FollowerInput::from (loadPartial (second + i, numSamples - i), needDb);
            storeDoubledPairs (a.lin, b.lin, lin.data() + 4 * i);
            storeDoubledPairs (a.db, b.db, db.data() + 4 * i);
        }
    }

    void fillSigns (const float* first, const float* second, std::size_t numSamples) noexcept
    {
        for (std::size_t i = 0; i < numSamples; i += 4)
            storeDoubledPairs (loadPartial (first + i, numSamples - i), loadPartial (second + i, numSamples - i),
                               sign.data() + 4 * i);
    }

    FollowerInput input (std::size_t i) const noexcept { return { Vec4::load (lin.data() + 4 * i), Vec4::load (db.data() + 4 * i) }; }
    Vec4 signs (std::size_t i) const noexcept { return Vec4::load (sign.data() + 4 * i); }
};
MORVANE_ISA_END
