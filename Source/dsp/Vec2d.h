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

#else

struct Vec2d
{
    double v[2];

    static Vec2d of (float a, float b) noexcept { return { { a, b } }; }
    static Vec2d broadcast (double x) noexcept { return { { x, x } }; }

    void storeNarrowed (float* a, float* b) const noexcept
    {
        *a = static_cast<float> (v[0]);
        *b = static_cast<float> (v[1]);
    }
};

inline Vec2d operator+ (Vec2d a, Vec2d b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1] } }; }
inline Vec2d operator- (Vec2d a, Vec2d b) noexcept { return { { a.v[0] - b.v[0], a.v[1] - b.v[1] } }; }
inline Vec2d operator* (Vec2d a, Vec2d b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1] } }; }

#endif
