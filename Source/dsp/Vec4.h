#pragma once

#include "IsaVariant.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// SSE2 is the x86-64 baseline; elsewhere (e.g. ARM) a plain four-float struct gives the same
// results. MORVANE_PORTABLE_VEC4 selects the plain struct on x86 too, to test it there.
#if (defined(__SSE2__) || defined(_M_X64)) && ! defined(MORVANE_PORTABLE_VEC4)
    #define MORVANE_VEC4_SSE2 1
    #include <emmintrin.h>
    #if defined(__FMA__) || defined(__SSE4_1__)
        #include <immintrin.h>
    #endif
#else
    #define MORVANE_VEC4_SSE2 0
    #include <cmath>
#endif

MORVANE_ISA_BEGIN

namespace FastMath::Bits
{
/** The bits of sqrt 0.5, as a float: where a logarithm's centred mantissa starts. */
inline constexpr std::int32_t centreBits = 0x3f3504f3;

/** The fraction bits of a float. */
inline constexpr std::int32_t fractionBits = 0x007fffff;
} // namespace FastMath::Bits

/**
    Four floats in one SSE register (a plain array without SSE2), for the independent per-sample chains of the engine
    (two followers of two envelopes, four half-wave gains). A build computes the same results on
    every machine; only mulAdd differs between builds, fused where the translation unit is
    compiled for FMA (the followers' passes, IsaVariant.h). Comparisons return lane masks (all
    bits set or clear) for select().
*/
#if MORVANE_VEC4_SSE2

struct Vec4
{
    __m128 v;

    static Vec4 broadcast (float x) noexcept
    {
#if defined(__GNUC__) && ! defined(__clang__) && ! defined(__AVX__)
        // GCC builds a known float in four lanes from a scalar load and a shuffle, again at every
        // use inside a loop that has no register to keep it in; as integer lanes it is one load of
        // a whole vector. The empty asm keeps GCC from seeing that these lanes are floats again.
        if (__builtin_constant_p (x))
        {
            std::int32_t bits;
            std::memcpy (&bits, &x, sizeof (bits));
            auto lanes = _mm_set1_epi32 (bits);
            asm ("" : "+x"(lanes));
            return { _mm_castsi128_ps (lanes) };
        }
#endif
        return { _mm_set1_ps (x) };
    }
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

    /** Lanes 0 and 1 swapped, and 2 and 3. */
    Vec4 swapPairs() const noexcept { return { _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 3, 0, 1)) }; }

    /** Lanes 0 and 1 swapped with 2 and 3. */
    Vec4 swapHalves() const noexcept { return { _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 0, 3, 2)) }; }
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
inline Vec4 operator^ (Vec4 a, Vec4 b) noexcept { return { _mm_xor_ps (a.v, b.v) }; }

/**
    a * b + c: one instruction and one rounding where the build has FMA, a product and a sum
    (two roundings) elsewhere. Only ever written out, never left to the compiler's contraction,
    so each build's results are the ones its tests hold.
*/
inline Vec4 mulAdd (Vec4 a, Vec4 b, Vec4 c) noexcept
{
#if defined(__FMA__)
    return { _mm_fmadd_ps (a.v, b.v, c.v) };
#else
    return { _mm_add_ps (_mm_mul_ps (a.v, b.v), c.v) };
#endif
}

/** max (a, b) as std::max (b, a) for numbers: b when a is not greater. */
inline Vec4 max (Vec4 a, Vec4 b) noexcept { return { _mm_max_ps (a.v, b.v) }; }

/**
    max (a, b) for positive numbers (no NaN), whose bits order as integers do: the integer
    maximum takes one cycle where the build has SSE4.1, the float one four.
*/
inline Vec4 maxOfPositive (Vec4 a, Vec4 b) noexcept
{
#if defined(__SSE4_1__)
    return { _mm_castsi128_ps (_mm_max_epi32 (_mm_castps_si128 (a.v), _mm_castps_si128 (b.v))) };
#else
    return max (a, b);
#endif
}
inline Vec4 min (Vec4 a, Vec4 b) noexcept { return { _mm_min_ps (a.v, b.v) }; }

/** Lanes of `whenOn` where the mask is on, of `whenOff` elsewhere. */
inline Vec4 select (Vec4 mask, Vec4 whenOn, Vec4 whenOff) noexcept
{
    return { _mm_or_ps (_mm_and_ps (mask.v, whenOn.v), _mm_andnot_ps (mask.v, whenOff.v)) };
}

/** The lanes of a mask that `off` does not have. */
inline Vec4 andNot (Vec4 off, Vec4 mask) noexcept { return { _mm_andnot_ps (off.v, mask.v) }; }

/** The lanes' square roots, correctly rounded as std::sqrt. */
inline Vec4 sqrt (Vec4 a) noexcept { return { _mm_sqrt_ps (a.v) }; }

/** The mask of the lanes that hold NaN or an infinity (all exponent bits set). */
inline Vec4 nonFinite (Vec4 a) noexcept
{
    const auto exponentBits = _mm_set1_epi32 (0x7f800000);
    return { _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_and_si128 (_mm_castps_si128 (a.v), exponentBits), exponentBits)) };
}

/** |a|, by clearing the sign bits. */
inline Vec4 abs (Vec4 a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }

/** Lanes 0 and 2 of a, then lanes 0 and 2 of b. */
inline Vec4 evens (Vec4 a, Vec4 b) noexcept { return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (2, 0, 2, 0)) }; }

/** Lanes 1 and 3 of a, then lanes 1 and 3 of b. */
inline Vec4 odds (Vec4 a, Vec4 b) noexcept { return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 1, 3, 1)) }; }

/** Lane 0 twice, then lane 2 twice. */
inline Vec4 evensDoubled (Vec4 a) noexcept { return { _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (2, 2, 0, 0)) }; }

/** Lanes 0 and 1, twice. */
inline Vec4 lowHalfTwice (Vec4 a) noexcept { return { _mm_movelh_ps (a.v, a.v) }; }

/** Lanes 2 and 3, twice. */
inline Vec4 highHalfTwice (Vec4 a) noexcept { return { _mm_movehl_ps (a.v, a.v) }; }

/** Rows become columns: lane j of register i moves to lane i of register j. */
inline void transpose (Vec4& a, Vec4& b, Vec4& c, Vec4& d) noexcept { _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v); }

/** Stores four frames of two values, each twice: [a0, a0, b0, b0], [a1, a1, b1, b1], ... */
inline void storeDoubledPairs (Vec4 a, Vec4 b, float* out) noexcept
{
    const auto aLow = _mm_unpacklo_ps (a.v, a.v);
    const auto bLow = _mm_unpacklo_ps (b.v, b.v);
    const auto aHigh = _mm_unpackhi_ps (a.v, a.v);
    const auto bHigh = _mm_unpackhi_ps (b.v, b.v);
    _mm_storeu_ps (out, _mm_movelh_ps (aLow, bLow));
    _mm_storeu_ps (out + 4, _mm_movehl_ps (bLow, aLow));
    _mm_storeu_ps (out + 8, _mm_movelh_ps (aHigh, bHigh));
    _mm_storeu_ps (out + 12, _mm_movehl_ps (bHigh, aHigh));
}

namespace FastMath::Bits
{
/** 2^n for the integer n that `shifted` = n + 1.5 * 2^23 holds in its low mantissa bits. */
inline Vec4 powerOfShifted (Vec4 shifted) noexcept
{
    // Shifting out the high bits leaves n + 127 in the exponent field.
    return { _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (_mm_castps_si128 (shifted.v), _mm_set1_epi32 (127)), 23)) };
}

/** x = m 2^e for positive normal x: returns m in [sqrt 0.5, sqrt 2) and sets e. */
inline Vec4 centredMantissa (Vec4 x, Vec4& exponent) noexcept
{
    // Taking the bits of sqrt 0.5 away borrows from the exponent exactly when m would be below
    // it; putting them back on the fraction leaves m. Integer steps only, no compare.
    const auto offset = _mm_set1_epi32 (centreBits);
    const auto shifted = _mm_sub_epi32 (_mm_castps_si128 (x.v), offset);
    exponent = { _mm_cvtepi32_ps (_mm_srai_epi32 (shifted, 23)) };
    return { _mm_castsi128_ps (_mm_add_epi32 (_mm_and_si128 (shifted, _mm_set1_epi32 (fractionBits)), offset)) };
}
} // namespace FastMath::Bits

#else

struct Vec4
{
    float v[4];

    static Vec4 broadcast (float x) noexcept { return { { x, x, x, x } }; }
    static Vec4 of (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    static Vec4 load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    static Vec4 mask (bool on) noexcept { return fromBits (on ? 15 : 0); }

    /** The mask whose lane i is on where bit i is set; the inverse of bits(). */
    static Vec4 fromBits (int b) noexcept
    {
        return fromWords ([b] (int i) { return ((b >> i) & 1) != 0 ? ~std::uint32_t { 0 } : std::uint32_t { 0 }; });
    }

    void store (float* p) const noexcept { std::memcpy (p, v, sizeof (v)); }

    template <int i>
    float lane() const noexcept
    {
        return v[i];
    }

    /** Bit i is set when lane i of a mask is on (its sign bit, as SSE takes it). */
    int bits() const noexcept
    {
        auto b = 0;
        for (auto i = 0; i < 4; ++i)
            b |= static_cast<int> (word (i) >> 31) << i;
        return b;
    }

    /** Lanes 0 and 1 swapped, and 2 and 3. */
    Vec4 swapPairs() const noexcept { return of (v[1], v[0], v[3], v[2]); }

    /** Lanes 0 and 1 swapped with 2 and 3. */
    Vec4 swapHalves() const noexcept { return of (v[2], v[3], v[0], v[1]); }

    std::uint32_t word (int i) const noexcept
    {
        std::uint32_t w;
        std::memcpy (&w, &v[i], sizeof (w));
        return w;
    }

    template <typename WordOfLane>
    static Vec4 fromWords (WordOfLane wordOf) noexcept
    {
        Vec4 r;
        for (auto i = 0; i < 4; ++i)
        {
            const std::uint32_t w = wordOf (i);
            std::memcpy (&r.v[i], &w, sizeof (w));
        }
        return r;
    }

    template <typename Op>
    static Vec4 eachLane (Vec4 a, Vec4 b, Op op) noexcept
    {
        return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
    }

    template <typename Compare>
    static Vec4 compare (Vec4 a, Vec4 b, Compare holds) noexcept
    {
        return fromWords ([&] (int i) { return holds (a.v[i], b.v[i]) ? ~std::uint32_t { 0 } : std::uint32_t { 0 }; });
    }

    template <typename Op>
    static Vec4 eachWord (Vec4 a, Vec4 b, Op op) noexcept
    {
        return fromWords ([&] (int i) { return op (a.word (i), b.word (i)); });
    }
};

inline Vec4 operator+ (Vec4 a, Vec4 b) noexcept { return Vec4::eachLane (a, b, [] (float x, float y) { return x + y; }); }
inline Vec4 operator- (Vec4 a, Vec4 b) noexcept { return Vec4::eachLane (a, b, [] (float x, float y) { return x - y; }); }
inline Vec4 operator* (Vec4 a, Vec4 b) noexcept { return Vec4::eachLane (a, b, [] (float x, float y) { return x * y; }); }
inline Vec4 operator/ (Vec4 a, Vec4 b) noexcept { return Vec4::eachLane (a, b, [] (float x, float y) { return x / y; }); }
inline Vec4 operator> (Vec4 a, Vec4 b) noexcept { return Vec4::compare (a, b, [] (float x, float y) { return x > y; }); }
inline Vec4 operator< (Vec4 a, Vec4 b) noexcept { return Vec4::compare (a, b, [] (float x, float y) { return x < y; }); }
inline Vec4 operator>= (Vec4 a, Vec4 b) noexcept { return Vec4::compare (a, b, [] (float x, float y) { return x >= y; }); }
inline Vec4 operator<= (Vec4 a, Vec4 b) noexcept { return Vec4::compare (a, b, [] (float x, float y) { return x <= y; }); }
inline Vec4 operator& (Vec4 a, Vec4 b) noexcept { return Vec4::eachWord (a, b, [] (std::uint32_t x, std::uint32_t y) { return x & y; }); }
inline Vec4 operator| (Vec4 a, Vec4 b) noexcept { return Vec4::eachWord (a, b, [] (std::uint32_t x, std::uint32_t y) { return x | y; }); }
inline Vec4 operator^ (Vec4 a, Vec4 b) noexcept { return Vec4::eachWord (a, b, [] (std::uint32_t x, std::uint32_t y) { return x ^ y; }); }

/** a * b + c, as a product and a sum: the results of the SSE2 build. */
inline Vec4 mulAdd (Vec4 a, Vec4 b, Vec4 c) noexcept { return a * b + c; }

/** max (a, b) as std::max (b, a) for numbers: b when a is not greater. */
inline Vec4 max (Vec4 a, Vec4 b) noexcept { return Vec4::eachLane (a, b, [] (float x, float y) { return x > y ? x : y; }); }
inline Vec4 maxOfPositive (Vec4 a, Vec4 b) noexcept { return max (a, b); }
inline Vec4 min (Vec4 a, Vec4 b) noexcept { return Vec4::eachLane (a, b, [] (float x, float y) { return x < y ? x : y; }); }

/** The lanes of a mask that `off` does not have. */
inline Vec4 andNot (Vec4 off, Vec4 mask) noexcept { return Vec4::eachWord (off, mask, [] (std::uint32_t x, std::uint32_t y) { return ~x & y; }); }

/** Lanes of `whenOn` where the mask is on, of `whenOff` elsewhere. */
inline Vec4 select (Vec4 mask, Vec4 whenOn, Vec4 whenOff) noexcept { return (mask & whenOn) | andNot (mask, whenOff); }

inline Vec4 sqrt (Vec4 a) noexcept { return { { std::sqrt (a.v[0]), std::sqrt (a.v[1]), std::sqrt (a.v[2]), std::sqrt (a.v[3]) } }; }

inline Vec4 nonFinite (Vec4 a) noexcept
{
    return Vec4::fromWords ([&a] (int i) { return (a.word (i) & 0x7f800000u) == 0x7f800000u ? ~std::uint32_t { 0 } : std::uint32_t { 0 }; });
}

/** |a|, by clearing the sign bits. */
inline Vec4 abs (Vec4 a) noexcept { return andNot (Vec4::broadcast (-0.0f), a); }

/** Lanes 0 and 2 of a, then lanes 0 and 2 of b. */
inline Vec4 evens (Vec4 a, Vec4 b) noexcept { return Vec4::of (a.v[0], a.v[2], b.v[0], b.v[2]); }

/** Lanes 1 and 3 of a, then lanes 1 and 3 of b. */
inline Vec4 odds (Vec4 a, Vec4 b) noexcept { return Vec4::of (a.v[1], a.v[3], b.v[1], b.v[3]); }

/** Lane 0 twice, then lane 2 twice. */
inline Vec4 evensDoubled (Vec4 a) noexcept { return Vec4::of (a.v[0], a.v[0], a.v[2], a.v[2]); }

/** Lanes 0 and 1, twice. */
inline Vec4 lowHalfTwice (Vec4 a) noexcept { return Vec4::of (a.v[0], a.v[1], a.v[0], a.v[1]); }

/** Lanes 2 and 3, twice. */
inline Vec4 highHalfTwice (Vec4 a) noexcept { return Vec4::of (a.v[2], a.v[3], a.v[2], a.v[3]); }

/** Rows become columns: lane j of register i moves to lane i of register j. */
inline void transpose (Vec4& a, Vec4& b, Vec4& c, Vec4& d) noexcept
{
    const Vec4 rows[4] { a, b, c, d };
    const auto column = [&rows] (int j) { return Vec4::of (rows[0].v[j], rows[1].v[j], rows[2].v[j], rows[3].v[j]); };
    a = column (0), b = column (1), c = column (2), d = column (3);
}

/** Stores four frames of two values, each twice: [a0, a0, b0, b0], [a1, a1, b1, b1], ... */
inline void storeDoubledPairs (Vec4 a, Vec4 b, float* out) noexcept
{
    for (auto i = 0; i < 4; ++i)
        Vec4::of (a.v[i], a.v[i], b.v[i], b.v[i]).store (out + 4 * i);
}

namespace FastMath::Bits
{
/** 2^n for the integer n that `shifted` = n + 1.5 * 2^23 holds in its low mantissa bits. */
inline Vec4 powerOfShifted (Vec4 shifted) noexcept
{
    // Shifting out the high bits leaves n + 127 in the exponent field.
    return Vec4::fromWords ([&shifted] (int i) { return (shifted.word (i) + 127u) << 23; });
}

/** x = m 2^e for positive normal x: returns m in [sqrt 0.5, sqrt 2) and sets e. */
inline Vec4 centredMantissa (Vec4 x, Vec4& exponent) noexcept
{
    constexpr auto centre = static_cast<std::uint32_t> (centreBits);
    for (auto i = 0; i < 4; ++i)
    {
        // The exponent field of the difference, less one where it borrowed: a floor division.
        const auto shifted = static_cast<std::int64_t> (x.word (i)) - centreBits;
        exponent.v[i] = static_cast<float> ((shifted - (shifted & fractionBits)) / (1 << 23));
    }
    return Vec4::fromWords ([&x] (int i) { return ((x.word (i) - centre) & static_cast<std::uint32_t> (fractionBits)) + centre; });
}
} // namespace FastMath::Bits

#endif

/** The first `count` floats at p (all four when count >= 4), the lanes past them 0; reads nothing beyond. */
inline Vec4 loadPartial (const float* p, size_t count) noexcept
{
    if (count >= 4)
        return Vec4::load (p);

    float padded[4] {};
    std::copy_n (p, count, padded);
    return Vec4::load (padded);
}

/** Stores the first `count` lanes at p (all four when count >= 4); writes nothing beyond. */
inline void storePartial (Vec4 a, float* p, size_t count) noexcept
{
    if (count >= 4)
    {
        a.store (p);
        return;
    }

    float lanes[4];
    a.store (lanes);
    std::copy_n (lanes, count, p);
}
MORVANE_ISA_END
