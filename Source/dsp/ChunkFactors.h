#pragma once

#include "ChunkLevels.h"
#include "GainComputer.h"

MORVANE_ISA_BEGIN

/**
    The stage factors of a chunk from its curve levels: each gain's dry/wet blend times the
    output factor, written in whole groups of four samples (the destinations have room for
    the rounding up). Only what changed is looked up: two envelopes (symmetric, Mid/Side) put
    two samples to a register, and in asymmetric mode only the stepped half-wave envelopes'
    gains are looked up while the others carry their factors.
*/
namespace ChunkFactors
{
/** Stores four registers of four lanes as four columns, from sample j of each destination. */
inline void storeColumns (std::array<Vec4, 4> rows, float* const* out, std::size_t j) noexcept
{
    transpose (rows[0], rows[1], rows[2], rows[3]);
    for (std::size_t lane = 0; lane < 4; ++lane)
        rows[lane].store (out[lane] + j);
}

/** The dry/wet blend of four gains, times the output factor. */
inline Vec4 wet (Vec4 gains, float mix, float outFactor) noexcept
{
    return mulAdd (Vec4::broadcast (mix), gains, Vec4::broadcast (1.0f - mix)) * Vec4::broadcast (outFactor);
}

/**
    Two envelopes whose levels hold [first, first, second, second] per sample. Two samples go to
    a register; the first envelope's factors go to `first`, the second's to `second`.
*/
inline void pairs (CurveGains& gains, const ChunkLevels& levels, std::size_t numSamples, float mix, float outFactor,
                   float* first, float* second) noexcept
{
    for (std::size_t j = 0; j < numSamples; j += 4)
    {
        const auto early = wet (gains.at (evens (levels[j], levels[j + 1])).lin, mix, outFactor);
        const auto late = wet (gains.at (evens (levels[j + 2], levels[j + 3])).lin, mix, outFactor);
        evens (early, late).store (first + j);
        odds (early, late).store (second + j);
    }
}

/** Four lanes whose levels hold one sample of all four per register. Returns the last sample's factors. */
inline Vec4 quads (CurveGains& gains, const ChunkLevels& levels, std::size_t numSamples, float mix, float outFactor,
                   float* const* out) noexcept
{
    Vec4 last {};

    for (std::size_t j = 0; j < numSamples; j += 4)
    {
        std::array<Vec4, 4> factors;
        for (std::size_t k = 0; k < 4; ++k)
            factors[k] = wet (gains.at (levels[j + k]).lin, mix, outFactor);

        last = factors[std::min (numSamples - 1 - j, std::size_t { 3 })];
        storeColumns (factors, out, j);
    }

    return last;
}

/**
    Four half-wave lanes of which every sample stepped exactly one envelope per side: only the
    stepped envelopes' gains are looked up, two samples to a register, and each other envelope
    keeps the factor of its last step. `stepped` holds the stepped levels [left, left, right,
    right], `sides` the half-wave lanes that stepped, `carried` the factors before the chunk.
    Returns the last sample's factors.
*/
inline Vec4 carried (CurveGains& gains, const ChunkLevels& stepped, const ChunkLevels& sides, std::size_t numSamples,
                     float mix, float outFactor, Vec4 carried, float* const* out) noexcept
{
    for (std::size_t j = 0; j < numSamples; j += 4)
    {
        const auto early = wet (gains.at (evens (stepped[j], stepped[j + 1])).lin, mix, outFactor);
        const auto late = wet (gains.at (evens (stepped[j + 2], stepped[j + 3])).lin, mix, outFactor);
        std::array<Vec4, 4> factors { lowHalfTwice (early), highHalfTwice (early), lowHalfTwice (late), highHalfTwice (late) };

        for (std::size_t k = 0; k < 4; ++k)
        {
            // Padding repeats the last sample, so the carried factors end as they were there.
            carried = select (sides[j + k], factors[k], carried);
            factors[k] = carried;
        }

        storeColumns (factors, out, j);
    }

    return carried;
}
} // namespace ChunkFactors
MORVANE_ISA_END
