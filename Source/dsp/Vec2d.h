#pragma once

#include "Vec4.h"

/**
    Two doubles in one SSE2 register (a plain pair without SSE2, with the same results), for
    two independent double-precision chains stepped together. Only what the filters need.
*/
#if MORVANE_VEC4_SSE2

struct Vec2d
{
    __m128d v;

    /** Two floats, widened. */
    static Vec2d of (float a, float b) noexcept { return { _mm_cvtps_pd (_mm_setr_ps (a, b, 0.0f, 0.0f)) }; }
    static Vec2d broadcast (double x) noexcept { return { _mm_set1_pd (x) }; }

    /** Lanes 0 and 1, or 2 and 3, of four floats, widened. */
    static Vec2d load (const double* p) noexcept { return { _mm_loadu_pd (p) }; }
    static Vec2d lowHalf (Vec4 x) noexcept { return { _mm_cvtps_pd (x.v) }; }
    static Vec2d highHalf (Vec4 x) noexcept { return { _mm_cvtps_pd (_mm_movehl_ps (x.v, x.v)) }; }

    void store (double* p) const noexcept { _mm_storeu_pd (p, v); }

    /** Both lanes narrowed to float and stored, the first at a, the second at b. */
    void storeNarrowed (float* a, float* b) const noexcept
    {
        const auto narrowed = _mm_cvtpd_ps (v);
        _mm_store_ss (a, narrowed);
        _mm_store_ss (b, _mm_shuffle_ps (narrowed, narrowed, _MM_SHUFFLE (1, 1, 1, 1)));
    }
};

inline Vec2d operator+ (Vec2d a, Vec2d b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
inline Vec2d operator- (Vec2d a, Vec2d b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
inline Vec2d operator* (Vec2d a, Vec2d b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }

/** Two pairs narrowed to float: low's lanes become 0 and 1, high's 2 and 3. */
inline Vec4 narrowed (Vec2d low, Vec2d high) noexcept { return { _mm_movelh_ps (_mm_cvtpd_ps (low.v), _mm_cvtpd_ps (high.v)) }; }

/** One pair narrowed to lanes 0 and 1; lanes 2 and 3 are 0. */
inline Vec4 narrowed (Vec2d low) noexcept { return { _mm_cvtpd_ps (low.v) }; }

#else

struct Vec2d
{
    double v[2];

    static Vec2d of (float a, float b) noexcept { return { { a, b } }; }
    static Vec2d broadcast (double x) noexcept { return { { x, x } }; }
    static Vec2d load (const double* p) noexcept { return { { p[0], p[1] } }; }
    static Vec2d lowHalf (Vec4 x) noexcept { return { { x.v[0], x.v[1] } }; }
    static Vec2d highHalf (Vec4 x) noexcept { return { { x.v[2], x.v[3] } }; }

    void store (double* p) const noexcept
    {
        p[0] = v[0];
        p[1] = v[1];
    }

    void storeNarrowed (float* a, float* b) const noexcept
    {
        *a = static_cast<float> (v[0]);
        *b = static_cast<float> (v[1]);
    }
};

inline Vec2d operator+ (Vec2d a, Vec2d b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1] } }; }
inline Vec2d operator- (Vec2d a, Vec2d b) noexcept { return { { a.v[0] - b.v[0], a.v[1] - b.v[1] } }; }
inline Vec2d operator* (Vec2d a, Vec2d b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1] } }; }

inline Vec4 narrowed (Vec2d low, Vec2d high) noexcept
{
    return Vec4::of (static_cast<float> (low.v[0]), static_cast<float> (low.v[1]), static_cast<float> (high.v[0]),
                     static_cast<float> (high.v[1]));
}

inline Vec4 narrowed (Vec2d low) noexcept { return Vec4::of (static_cast<float> (low.v[0]), static_cast<float> (low.v[1]), 0.0f, 0.0f); }

#endif
