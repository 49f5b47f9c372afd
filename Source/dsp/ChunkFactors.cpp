/*
 * Turns a chunk's curve levels into per-sample stage factors. Each variant looks its gains up in
 * CurveGains, blends them with the mix and scales them by the output factor through wet(), then
 * writes whole groups of four samples. The destinations must therefore hold numSamples rounded up
 * to four.
 */
#include "ChunkFactors.h"

namespace
{
// Each row holds the four lanes of one sample; after the transpose each row holds one lane over
// four samples, so out[lane] gets samples j to j+3.
void storeColumns (std::array<Vec4, 4> rows, float* const* out, std::size_t j) noexcept
{
    transpose (rows[0], rows[1], rows[2], rows[3]);
    for (std::size_t lane = 0; lane < 4; ++lane)
        rows[lane].store (out[lane] + j);
}
} // namespace

namespace ChunkFactors
{
void pairs (CurveGains& gains, const ChunkLevels& levels, std::size_t numSamples, float mix, float outFactor,
            float* first, float* second) noexcept
{
    for (std::size_t j = 0; j < numSamples; j += 4)
    {
        // Two level registers feed one lookup, so each call serves two samples of both envelopes.
        const auto early = wet (gains.at (evens (levels[j], levels[j + 1])).lin, mix, outFactor);
        const auto late = wet (gains.at (evens (levels[j + 2], levels[j + 3])).lin, mix, outFactor);
        evens (early, late).store (first + j);
        odds (early, late).store (second + j);
    }
}

Vec4 quads (CurveGains& gains, const ChunkLevels& levels, std::size_t numSamples, float mix, float outFactor,
            float* const* out) noexcept
{
    Vec4 last {};

    for (std::size_t j = 0; j < numSamples; j += 4)
    {
        std::array<Vec4, 4> factors;
        for (std::size_t k = 0; k < 4; ++k)
            factors[k] = wet (gains.at (levels[j + k]).lin, mix, outFactor);

        // Keeps the last real sample, not the padding: with numSamples 6, the group at j 4 takes
        // index min(1, 3) = 1, which is sample 5.
        last = factors[std::min (numSamples - 1 - j, std::size_t { 3 })];
        storeColumns (factors, out, j);
    }

    return last;
}

Vec4 carried (CurveGains& gains, const ChunkLevels& stepped, const ChunkLevels& sides, std::size_t numSamples,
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
