#pragma once

#include "Vec8.h"

MORVANE_ISA_BEGIN
/**
    Exponential and logarithm with a bounded error, in place of libm in the inner loops.
    exp: relative error below 2.5e-7 for x in [-87.3, 88.3] (the follower and gain values stay
    within [-12, 24]: the -100 dB cut below, +200 dB above). log: relative error
    below 2e-7, and absolute below 1e-7 around 1, for positive normal x (levels are lifted to
    a floor before they get here, so zero, denormals and NaN never do).
*/
namespace FastMath
{
/** log2 (e): turns an exponent of e into one of 2. */
inline constexpr float log2e = 1.44269504088896341f;

/**
    e^(a * scale). The range reduction takes the exponent of 2 from a directly (one multiply-add
    with scale log2 (e)), alongside x = a * scale, so that it need not wait for x.
*/
inline Vec4 exp (Vec4 a, float scale) noexcept
{
    const auto c = [] (float value) { return Vec4::broadcast (value); };

    // n, the integer nearest x log2 (e): adding 1.5 * 2^23 rounds it to n, which the sum's low
    // mantissa bits then hold, and taking it away again gives n as a float; two additions in
    // place of two conversions. Eager follower steps wait for all of this.
    const auto x = a * c (scale);
    const auto shift = c (12582912.0f);
    const auto shifted = mulAdd (a, c (scale * log2e), shift);
    const auto n = shifted - shift;

    // x = n ln 2 + r with |r| <= 0.36, ln 2 in two parts: r takes the first, which has few
    // enough bits that n times it adds no rounding. The second makes d = n ln2low, at most 2e-4
    // (5e-5 for the engine's values), and e^-d = 1 - d within 2e-8: a factor that joins 2^n off
    // the chain, at the price of one rounding more.
    const auto r = mulAdd (n, c (-0.693145751953125f), x);
    const auto power = Bits::powerOfShifted (shifted) * mulAdd (n, c (-1.42860682030941723e-6f), c (1.0f));

    // e^r by its minimax polynomial of degree 6 with the first two coefficients 1 (relative
    // error 4e-9 on [-0.36, 0.36]), in Estrin's form for a short dependency chain.
    const auto r2 = r * r;
    const auto r4 = r2 * r2;
    const auto p01 = c (1.0f) + r;
    const auto p23 = mulAdd (r, c (0.166664968f), c (0.499999918f));
    const auto p45 = mulAdd (r, c (0.00837149535f), c (0.041668668f));
    const auto p = mulAdd (r4, mulAdd (r2, c (0.00138088479f), p45), mulAdd (r2, p23, p01));

    return p * power;
}

/**
    scale ln x. The mantissa is centred on 1, and ln (1 + t) for t = m - 1 in
    [sqrt 0.5 - 1, sqrt 2 - 1) is t Q(t), Q a polynomial of degree 7 fitted to it (absolute
    error 4e-8) and evaluated in Estrin's form: no division and a short dependency chain, for
    the followers take one on every step. The scale folds into the coefficients. For Vec4, and
    for Vec8 where the build has it, with the same bits lane by lane.
*/
template <typename Vec>
Vec log (Vec x, float scale = 1.0f) noexcept
{
    const auto c = [scale] (float value) { return Vec::broadcast (value * scale); };

    Vec e;
    const auto t = Bits::centredMantissa (x, e) - Vec::broadcast (1.0f);
    const auto t2 = t * t;
    const auto t4 = t2 * t2;
    const auto q01 = mulAdd (t, c (-5.000069689e-01f), c (9.999998475e-01f));
    const auto q23 = mulAdd (t, c (-2.495778100e-01f), c (3.333568794e-01f));
    const auto q45 = mulAdd (t, c (-1.736315233e-01f), c (1.988536409e-01f));
    const auto q67 = mulAdd (t, c (-9.913636369e-02f), c (1.633853755e-01f));
    const auto q = mulAdd (t4, mulAdd (t2, q67, q45), mulAdd (t2, q23, q01));

    // e scale ln 2 in two parts, the first with few enough bits that e times it is exact, so that
    // the exponent adds no rounding of its own.
    const auto ln2Scaled = 0.693147180559945309 * static_cast<double> (scale);
    const auto high = static_cast<float> (static_cast<double> (static_cast<std::int64_t> (ln2Scaled * 4096.0)) / 4096.0);
    const auto low = static_cast<float> (ln2Scaled - static_cast<double> (high));
    return mulAdd (e, Vec::broadcast (high), mulAdd (t, q, e * Vec::broadcast (low)));
}
} // namespace FastMath
MORVANE_ISA_END
