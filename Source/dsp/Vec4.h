#pragma once

#if ! (defined(__SSE2__) || defined(_M_X64))
    #error "Vec4 is written for SSE2 (x86-64); other CPUs need their own variant of this header"
#endif

#include <emmintrin.h>

/**
    Four floats in one SSE register, for the independent per-sample chains of the engine
    (two followers of two envelopes, four half-wave gains). SSE2 is the x86-64 baseline, so
    every machine computes the same results and no dispatch is needed. Comparisons return
    lane masks (all bits set or clear) for select().
*/
struct Vec4
{
    __m128 v;

    static Vec4 broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
    static Vec4 of (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
    static Vec4 load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
    static Vec4 mask (bool on) noexcept { return { _mm_castsi128_ps (_mm_set1_epi32 (on ? -1 : 0)) }; }

    /** The mask whose lane i is on where bit i is set; the inverse of bits(). */
    static Vec4 fromBits (int b) noexcept
    {
        return { _mm_castsi128_ps (_mm_setr_epi32 (-(b & 1), -((b >> 1) & 1), -((b >> 2) & 1), -((b >> 3) & 1))) };
    }

    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }

    template <int i>
    float lane() const noexcept
    {
        return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (i, i, i, i)));
    }

    /** Bit i is set when lane i of a mask is on. */
    int bits() const noexcept { return _mm_movemask_ps (v); }
};

inline Vec4 operator+ (Vec4 a, Vec4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
inline Vec4 operator- (Vec4 a, Vec4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
inline Vec4 operator* (Vec4 a, Vec4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
inline Vec4 operator/ (Vec4 a, Vec4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
inline Vec4 operator> (Vec4 a, Vec4 b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }
inline Vec4 operator< (Vec4 a, Vec4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
inline Vec4 operator>= (Vec4 a, Vec4 b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }
inline Vec4 operator<= (Vec4 a, Vec4 b) noexcept { return { _mm_cmple_ps (a.v, b.v) }; }
inline Vec4 operator& (Vec4 a, Vec4 b) noexcept { return { _mm_and_ps (a.v, b.v) }; }
inline Vec4 operator| (Vec4 a, Vec4 b) noexcept { return { _mm_or_ps (a.v, b.v) }; }

/** max (a, b) as std::max (b, a) for numbers: b when a is not greater. */
inline Vec4 max (Vec4 a, Vec4 b) noexcept { return { _mm_max_ps (a.v, b.v) }; }
inline Vec4 min (Vec4 a, Vec4 b) noexcept { return { _mm_min_ps (a.v, b.v) }; }

/** Lanes of `whenOn` where the mask is on, of `whenOff` elsewhere. */
inline Vec4 select (Vec4 mask, Vec4 whenOn, Vec4 whenOff) noexcept
{
    return { _mm_or_ps (_mm_and_ps (mask.v, whenOn.v), _mm_andnot_ps (mask.v, whenOff.v)) };
}

/** The lanes of a mask that `off` does not have. */
inline Vec4 andNot (Vec4 off, Vec4 mask) noexcept { return { _mm_andnot_ps (off.v, mask.v) }; }

/**
    Exponential and logarithm with a bounded error, in place of libm in the inner loops.
    exp: relative error below 2e-7 for x in [-87.3, 88.3] (the follower and gain values stay
    within [-12, 24]: the -100 dB cut below, +200 dB above). log: relative error
    below 2e-7, and absolute below 1e-7 around 1, for positive normal x (levels are lifted to
    a floor before they get here, so zero, denormals and NaN never do).
*/
namespace FastMath
{
inline Vec4 exp (Vec4 x) noexcept
{
    const auto c = [] (float value) { return Vec4::broadcast (value); };

    // x = n ln 2 + r with |r| <= ln 2 / 2; ln 2 in two parts, so that n ln 2 adds no rounding.
    const auto n = _mm_cvtps_epi32 ((x * c (1.44269504088896f)).v); // nearest integer
    const Vec4 nf { _mm_cvtepi32_ps (n) };
    const auto r = (x - nf * c (0.693145751953125f)) - nf * c (1.42860682030941723e-6f);

    // Taylor series of e^r to the seventh power, in Estrin's form for a short dependency chain.
    const auto r2 = r * r;
    const auto r4 = r2 * r2;
    const auto p01 = c (1.0f) + r;
    const auto p23 = c (0.5f) + r * c (1.0f / 6.0f);
    const auto p45 = c (1.0f / 24.0f) + r * c (1.0f / 120.0f);
    const auto p67 = c (1.0f / 720.0f) + r * c (1.0f / 5040.0f);
    const auto p = (p01 + r2 * p23) + r4 * (p45 + r2 * p67);

    const auto scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23));
    return p * Vec4 { scale };
}

inline Vec4 log (Vec4 x) noexcept
{
    const auto bits = _mm_castps_si128 (x.v);
    const auto exponent = _mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (127));
    Vec4 m { _mm_castsi128_ps (_mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)),
                                             _mm_set1_epi32 (0x3f800000))) }; // mantissa in [1, 2)

    // Mantissa in [sqrt 0.5, sqrt 2), so that the series below converges fast.
    const auto high = m > Vec4::broadcast (1.41421356f);
    m = select (high, m * Vec4::broadcast (0.5f), m);
    const auto e = Vec4 { _mm_cvtepi32_ps (exponent) } + (high & Vec4::broadcast (1.0f));

    // ln m = 2 atanh (s), s = (m - 1) / (m + 1), |s| < 0.172.
    const auto one = Vec4::broadcast (1.0f);
    const auto s = (m - one) / (m + one);
    const auto s2 = s * s;
    const auto s4 = s2 * s2;
    const auto c = [] (float value) { return Vec4::broadcast (value); };
    const auto series = (c (2.0f) + s2 * c (2.0f / 3.0f)) + s4 * (c (0.4f) + s2 * c (2.0f / 7.0f) + s4 * c (2.0f / 9.0f));

    // e ln 2 in two parts, so that the exponent adds no rounding of its own.
    return e * c (0.693145751953125f) + (s * series + e * c (1.42860682030941723e-6f));
}
} // namespace FastMath
