#pragma once

#include "Vec4.h"

// Eight floats in one AVX register, in the build for CPUs with FMA and AVX2 only (IsaVariant.h):
// where both lanes of a pair are prepared alike, one logarithm serves four samples of each. Lane
// by lane the same operations as Vec4 in that build, so the same bits.
#if MORVANE_VEC4_SSE2 && defined(__AVX2__) && defined(__FMA__)
    #define MORVANE_HAS_VEC8 1

MORVANE_ISA_BEGIN
struct Vec8
{
    __m256 v;

    static Vec8 broadcast (float x) noexcept { return { _mm256_set1_ps (x) }; }

    /** `low` in lanes 0 to 3, `high` in lanes 4 to 7. */
    static Vec8 of (Vec4 low, Vec4 high) noexcept { return { _mm256_set_m128 (high.v, low.v) }; }

    Vec4 low() const noexcept { return { _mm256_castps256_ps128 (v) }; }
    Vec4 high() const noexcept { return { _mm256_extractf128_ps (v, 1) }; }
};

inline Vec8 operator- (Vec8 a, Vec8 b) noexcept { return { _mm256_sub_ps (a.v, b.v) }; }
inline Vec8 operator* (Vec8 a, Vec8 b) noexcept { return { _mm256_mul_ps (a.v, b.v) }; }
inline Vec8 operator> (Vec8 a, Vec8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_GT_OQ) }; }
inline Vec8 mulAdd (Vec8 a, Vec8 b, Vec8 c) noexcept { return { _mm256_fmadd_ps (a.v, b.v, c.v) }; }
inline Vec8 max (Vec8 a, Vec8 b) noexcept { return { _mm256_max_ps (a.v, b.v) }; }
inline Vec8 min (Vec8 a, Vec8 b) noexcept { return { _mm256_min_ps (a.v, b.v) }; }
inline Vec8 select (Vec8 mask, Vec8 whenOn, Vec8 whenOff) noexcept { return { _mm256_blendv_ps (whenOff.v, whenOn.v, mask.v) }; }

namespace FastMath::Bits
{
/** Vec4's centredMantissa() in eight lanes. */
inline Vec8 centredMantissa (Vec8 x, Vec8& exponent) noexcept
{
    const auto offset = _mm256_set1_epi32 (centreBits);
    const auto shifted = _mm256_sub_epi32 (_mm256_castps_si256 (x.v), offset);
    exponent = { _mm256_cvtepi32_ps (_mm256_srai_epi32 (shifted, 23)) };
    return { _mm256_castsi256_ps (_mm256_add_epi32 (_mm256_and_si256 (shifted, _mm256_set1_epi32 (fractionBits)), offset)) };
}
} // namespace FastMath::Bits
MORVANE_ISA_END
#else
    #define MORVANE_HAS_VEC8 0
#endif
