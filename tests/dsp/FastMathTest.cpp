#include "IsaProbes.h"
#include "dsp/LevelMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
float fromBits (std::uint32_t bits)
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

struct WorstCase
{
    double error = 0.0;
    float at = 0.0f;
};

/** Checks four inputs at a time (fast (in, out) on four lanes) and keeps the worst error. */
template <typename Fast, typename Exact, typename Error>
struct Checker
{
    Fast fast;
    Exact exact;
    Error error;
    WorstCase worst {};
    alignas (16) float in[4] {};
    size_t count = 0;

    void add (float x)
    {
        in[count++] = x;
        if (count == 4)
            flush();
    }

    void flush()
    {
        for (auto k = count; k < 4; ++k)
            in[k] = in[0];
        count = 0;

        float out[4];
        fast (in, out);

        for (size_t k = 0; k < 4; ++k)
        {
            const auto e = error (static_cast<double> (out[k]), exact (static_cast<double> (in[k])));
            if (! (e <= worst.error)) // NaN counts as the worst
                worst = { std::isnan (e) ? HUGE_VAL : e, in[k] };
        }
    }
};

/**
    The largest error of `fast` against `exact` (in double) over the floats from `low` to `high`:
    every `stride`-th float in between (an odd stride reaches every part of every binade and
    both mantissa parities), both ends, and the float on either side of each power of two.
    `error` weighs the difference with the exact value.
*/
template <typename Fast, typename Exact, typename Error>
WorstCase worstOver (float low, float high, std::uint32_t stride, Fast fast, Exact exact, Error error)
{
    Checker<Fast, Exact, Error> checker { fast, exact, error };

    // Bit patterns are ordered like the values for positive floats, and reversed for negative ones.
    const auto orderedKey = [] (float x) -> std::int64_t
    {
        const auto bits = static_cast<std::int64_t> (bitsOf (std::fabs (x)));
        return x < 0.0f ? -bits : bits;
    };
    const auto fromKey = [] (std::int64_t key)
    { return key < 0 ? -fromBits (static_cast<std::uint32_t> (-key)) : fromBits (static_cast<std::uint32_t> (key)); };

    for (auto key = orderedKey (low); key <= orderedKey (high); key += stride)
        checker.add (fromKey (key));
    checker.add (high);

    for (auto e = -126; e <= 127; ++e)
        for (const auto sign : { 1.0f, -1.0f })
        {
            const auto power = sign * std::ldexp (1.0f, e);
            for (const auto x : { std::nextafter (power, 0.0f), power, std::nextafter (power, sign * 1.0e30f) })
                if (x >= low && x <= high)
                    checker.add (x);
        }

    checker.flush();
    return checker.worst;
}

class FastMathBuild : public ::testing::TestWithParam<InstructionSet>
{
};

double relative (double fast, double exact) { return std::fabs (fast - exact) / std::fabs (exact); }

/** Relative where the value is large, absolute near 0 (a log around 1). */
double relativeOrAbsolute (double fast, double exact, double absoluteBelow)
{
    const auto difference = std::fabs (fast - exact);
    return std::fabs (exact) < absoluteBelow ? difference / absoluteBelow : difference / std::fabs (exact);
}
} // namespace

// The bounds that FastMath states, over the inputs the engine gives each conversion: the follower
// inputs and levels (the -84 dB floor up to the +200 dB ceiling), and the curve gains down to the
// -100 dB cut and up to what a curve can add. Every step of the followers and every gain depends on them.
// Each build of the core (the FMA one fuses their multiply-adds) keeps the bounds.
TEST_P (FastMathBuild, ExpAndLogKeepTheirErrorBoundsOverEveryInputTheEngineFeeds)
{
    const auto* probes = IsaProbes::of (GetParam());
    if (probes == nullptr)
        GTEST_SKIP() << "this CPU or build has no FMA and AVX2";

    // Every 2003rd float over the stated ranges, every 307th over the engine's own.
    constexpr std::uint32_t stride = 2003, fineStride = 307;

    // exp over its whole stated range, which holds every dB value the engine converts.
    const auto exp = worstOver (
        -87.3f, 88.3f, stride, probes->exp,
        [] (double x) { return std::exp (x); }, relative);
    EXPECT_LT (exp.error, 2.5e-7) << "at " << exp.at;

    // log over every positive normal float; relative, and absolute below 1e-7 around 1.
    const auto log = worstOver (
        std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), stride,
        probes->log, [] (double x) { return std::log (x); },
        [] (double fast, double exact) { return relativeOrAbsolute (fast, exact, 0.5); });
    EXPECT_LT (log.error, 2.0e-7) << "at " << log.at;

    // The dB conversions on the engine's own ranges. Their scaling by 20 / ln 10 rounds once
    // more, which grows with the value: the bounds scale with the dB value beyond 20 dB.
    const auto dbScale = [] (double db) { return std::max (1.0, std::fabs (db) / 20.0); };
    const auto toDb = worstOver (
        LevelMath::floorLin, LevelMath::ceilingLin, fineStride, probes->linToDb,
        [] (double x) { return 20.0 * std::log10 (x); },
        [&] (double fast, double exact) { return std::fabs (fast - exact) / (20.0 * dbScale (exact)); });
    EXPECT_LT (toDb.error, 2.0e-7) << "at " << toDb.at;

    const auto fromDb = worstOver (
        LevelMath::cutDb, 20.0f * std::log10 (LevelMath::ceilingLin), fineStride,
        probes->dbToLin, [] (double db) { return std::pow (10.0, db / 20.0); },
        [&] (double fast, double exact) { return relative (fast, exact) / dbScale (20.0 * std::log10 (exact)); });
    EXPECT_LT (fromDb.error, 3.0e-7) << "at " << fromDb.at << " dB";
}

// The followers' conversions take no floor of their own (EnvelopePair::toDb, toLinear): every linear
// value from the floor up must convert to -84 dB or more, and every dB value from -84 dB down to
// the linear floor or less. Every float within 1 % or 1 dB of each floor; beyond, the bounds above
// keep the conversions far from crossing it.
TEST_P (FastMathBuild, ConversionsStayOnTheirSideOfTheFollowersFloors)
{
    const auto* probes = IsaProbes::of (GetParam());
    if (probes == nullptr)
        GTEST_SKIP() << "this CPU or build has no FMA and AVX2";

    const auto each = [] (float from, float to, auto&& convert, auto&& check)
    {
        float in[4], out[4];
        auto x = from;
        while ((from < to) ? x < to : x > to)
        {
            for (auto& value : in)
                value = x, x = std::nextafter (x, to);
            convert (in, out);
            for (size_t k = 0; k < 4; ++k)
                check (in[k], out[k]);
        }
    };

    each (LevelMath::floorLin, LevelMath::floorLin * 1.01f, probes->linToDb,
          [] (float x, float db) { ASSERT_GE (db, LevelMath::floorDb) << "at " << x; });
    each (LevelMath::floorDb, LevelMath::floorDb - 1.0f, probes->dbToLin,
          [] (float db, float x) { ASSERT_LE (x, LevelMath::floorLin) << "at " << db << " dB"; });
}

INSTANTIATE_TEST_SUITE_P (Builds, FastMathBuild, ::testing::Values (InstructionSet::baseline, InstructionSet::fma),
                          [] (const auto& build) { return std::string (IsaProbes::nameOf (build.param)); });
