#pragma once

#include "ChunkLevels.h"
#include "GainComputer.h"

/**
    The stage factors of a chunk from its curve levels: each gain's dry/wet blend times the
    output factor, written in whole groups of four samples (the destinations have room for
    the rounding up). Only what changed is looked up: two envelopes (symmetric, Mid/Side) put
    two samples to a register, and in asymmetric mode only the stepped half-wave envelopes'
    gains are looked up while the others carry their factors.
*/
namespace ChunkFactors
{
/** The dry/wet blend of four gains, times the output factor. */
inline Vec4 wet (Vec4 gains, float mix, float outFactor) noexcept
{
    return (Vec4::broadcast (mix) * gains + Vec4::broadcast (1.0f - mix)) * Vec4::broadcast (outFactor);
}

/**
    Two envelopes whose levels hold [first, first, second, second] per sample. Two samples go to
    a register; the first envelope's factors go to `first`, the second's to `second`.
*/
void pairs (CurveGains& gains, const ChunkLevels& levels, std::size_t numSamples, float mix, float outFactor,
            float* first, float* second) noexcept;

/** Four lanes whose levels hold one sample of all four per register. Returns the last sample's factors. */
Vec4 quads (CurveGains& gains, const ChunkLevels& levels, std::size_t numSamples, float mix, float outFactor,
            float* const* out) noexcept;

/**
    Four half-wave lanes of which every sample stepped exactly one envelope per side: only the
    stepped envelopes' gains are looked up, two samples to a register, and each other envelope
    keeps the factor of its last step. `stepped` holds the stepped levels [left, left, right,
    right], `sides` the half-wave lanes that stepped, `carried` the factors before the chunk.
    Returns the last sample's factors.
*/
Vec4 carried (CurveGains& gains, const ChunkLevels& stepped, const ChunkLevels& sides, std::size_t numSamples,
              float mix, float outFactor, Vec4 carried, float* const* out) noexcept;
} // namespace ChunkFactors
