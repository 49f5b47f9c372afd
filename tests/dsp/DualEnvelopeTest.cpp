/*
 * Tests the engine's envelope followers, its time coefficients and its gain computer. The
 * parameterised tests run once per InstructionSet build through IsaProbes and skip builds the CPU
 * or binary lacks. They check the floor, attack, release, the phase band, overflow, the equality
 * of eager and lazy stepping, and the bit-exact equality of chunked and one-by-one input
 * preparation. The plain tests check TimeCoefficients' tables for every oversampling mode and
 * CurveGains' per-lane gains against the splines they read.
 */
#include "IsaProbes.h"
#include "dsp/DualEnvelope.h"
#include "dsp/GainComputer.h"
#include "dsp/TimeCoefficients.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
constexpr auto lin = EnvDomain::Linear;
constexpr auto db = EnvDomain::Db;

// The followers' tests run with each build of the core that the CPU runs.
class DualEnvelopeBuild : public ::testing::TestWithParam<InstructionSet>
{
protected:
    void SetUp() override
    {
        // IsaProbes::of returns null for a build that is not available here, and the test is then
        // skipped.
        probes = IsaProbes::of (GetParam());
        if (probes == nullptr)
            GTEST_SKIP() << "this CPU or build has no FMA and AVX2";
    }

    /** One step of one envelope, as the engine steps it in the first lanes of a pair. */
    void updateEnvFollowerSplitToDb (DualEnvelope& env, float x, float atk, float rel, float rel2, EnvDomain a,
                                     EnvDomain r) const
    {
        EnvelopePair pair;
        pair.set (0, env);
        auto state = pair.state();
        const float lanes[] { x, x, x, x };
        // All four lanes carry x. The settings are attack, both releases and both domains, then
        // lazy stepping, then lane mask 0x3, so only the first envelope's two lanes are stepped.
        probes->step (state, lanes, { atk, rel, rel2, a, r, false, 0x3 }, 0.0f, nullptr, true);
        // Envelope 0 is read back into env, so repeated calls carry the state forward.
        env = EnvelopePair::from (state).get (0);
    }

    void stepTimes (DualEnvelope& env, float x, int n, float atk, float rel, float rel2, EnvDomain a, EnvDomain r) const
    {
        for (int i = 0; i < n; ++i)
            updateEnvFollowerSplitToDb (env, x, atk, rel, rel2, a, r);
    }

    const IsaProbes* probes = nullptr;
};

struct Gain
{
    float lin;
    float db;
};

// The same curve sits on all four lanes and the level is broadcast to them. Lane 0 of the linear
// and dB gains is returned.
Gain computeGain (const MonotoneSpline& curve, float levelDb)
{
    CurveGains gains ({ &curve, &curve, &curve, &curve });
    const auto g = gains.at (Vec4::broadcast (levelDb));
    return { g.lin.lane<0>(), g.db.lane<0>() };
}
} // namespace

TEST_P (DualEnvelopeBuild, SilenceAtTheFloorStaysThereWithoutALogOfZero)
{
    DualEnvelope env;
    // Zero, the floor itself, negative zero and NaN are each fed in turn to one follower, which
    // must stay at the floor each time.
    for (const auto x : { 0.0f, LevelMath::floorLin, -0.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        updateEnvFollowerSplitToDb (env, x, 0.5f, 0.9f, 0.9f, db, db);
        EXPECT_FLOAT_EQ (env.lin1, LevelMath::floorLin);
        EXPECT_FLOAT_EQ (env.db1, -84.0f);
        EXPECT_FLOAT_EQ (env.db2, -84.0f);
        EXPECT_EQ (env.rising1, 0);
    }
}

TEST_P (DualEnvelopeBuild, InstantAttackTakesTheInputInOneStep)
{
    // A zero time gives coefficient 0. So does 0.049, while 0.05 gives a positive coefficient, so
    // times below that round down to an instant attack.
    const auto coeff = TimeCoefficients::followerCoefficient (48000.0f, 0.0f);
    EXPECT_EQ (coeff, 0.0f);
    EXPECT_EQ (TimeCoefficients::followerCoefficient (48000.0f, 0.049f), 0.0f);
    EXPECT_GT (TimeCoefficients::followerCoefficient (48000.0f, 0.05f), 0.0f);

    for (const auto domain : { lin, db })
    {
        DualEnvelope env;
        // With coefficient 0 the follower takes the input whole in one step in either attack
        // domain. 20 * log10 0.5 = -6.0206 dB.
        updateEnvFollowerSplitToDb (env, 0.5f, coeff, 0.99f, 0.99f, domain, db);
        EXPECT_NEAR (env.lin1, 0.5f, 1.0e-6f);
        EXPECT_NEAR (env.lin2, 0.5f, 1.0e-6f);
        EXPECT_NEAR (env.db1, -6.0206f, 1.0e-4f);
        EXPECT_EQ (env.rising1, 1);
        EXPECT_EQ (env.rising2, 1);
    }
}

TEST_P (DualEnvelopeBuild, EachFollowerReleasesWithItsOwnTime)
{
    DualEnvelope env;
    // One step at 1.0 with instant attack puts both followers at 0 dB. The 0.1 input, -20 dB, then
    // starts a release.
    stepTimes (env, 1.0f, 1, 0.0f, 0.9f, 0.5f, lin, db);
    updateEnvFollowerSplitToDb (env, 0.1f, 0.0f, 0.9f, 0.5f, lin, db);

    EXPECT_EQ (env.rising1, 0);
    // Released in the dB domain: db1 = 0.9 * 0 + 0.1 * -20 = -2, and db2 = 0.5 * 0 + 0.5 * -20 =
    // -10.
    EXPECT_NEAR (env.db1, 0.9f * 0.0f + 0.1f * -20.0f, 1.0e-4f);
    EXPECT_NEAR (env.db2, 0.5f * -20.0f, 1.0e-4f);
    EXPECT_NEAR (env.lin1, std::pow (10.0f, env.db1 / 20.0f), 1.0e-6f);

    // levelDb blends the two followers. 0 gives db1, 1 gives db2, and 0.25 gives 0.75 * -2 + 0.25
    // * -10 = -4.
    EXPECT_FLOAT_EQ (env.levelDb (0.0f), env.db1);
    EXPECT_FLOAT_EQ (env.levelDb (1.0f), env.db2);
    EXPECT_FLOAT_EQ (env.levelDb (0.25f), 0.75f * env.db1 + 0.25f * env.db2);
}

TEST_P (DualEnvelopeBuild, SmallMovesInsideTheBandKeepThePhase)
{
    DualEnvelope env;
    stepTimes (env, 0.5f, 1, 0.0f, 0.9f, 0.9f, lin, lin);
    ASSERT_EQ (env.rising1, 1);

    // The input is 0.005 % below the follower. That is inside the band, so the follower stays in
    // its attack phase.
    updateEnvFollowerSplitToDb (env, 0.5f * (1.0f - 0.5e-4f), 0.0f, 0.9f, 0.9f, lin, lin);
    EXPECT_EQ (env.rising1, 1) << "a dip of 0.005 % stays in the attack phase";

    // 0.4 lies well below 0.5, so the follower switches to release.
    updateEnvFollowerSplitToDb (env, 0.4f, 0.0f, 0.9f, 0.9f, lin, lin);
    EXPECT_EQ (env.rising1, 0);
    const auto released = env.lin1;

    updateEnvFollowerSplitToDb (env, released * (1.0f + 0.5e-4f), 0.0f, 0.9f, 0.9f, lin, lin);
    EXPECT_EQ (env.rising1, 0) << "a rise of 0.005 % stays in the release phase";
}

TEST_P (DualEnvelopeBuild, HugeInputKeepsTheFollowersFinite)
{
    DualEnvelope env;
    // Four steps of infinite input must leave the linear and dB values finite.
    stepTimes (env, std::numeric_limits<float>::infinity(), 4, 0.0f, 0.9f, 0.9f, db, db);
    EXPECT_TRUE (std::isfinite (env.lin1) && std::isfinite (env.db1) && std::isfinite (env.lin2));
}

// The passes switch between lazy and eager steps by how often followers change domain; the levels
// and the envelopes must come out exactly the same either way, for all four lanes (two envelopes)
// and for the first two (one envelope, whose resting lanes must not move).
TEST_P (DualEnvelopeBuild, EagerStepsGiveTheSameLevelsAndEnvelopesStepByStep)
{
    // A fixed seed makes every run use the same noise.
    std::mt19937 random (3);
    std::uniform_real_distribution<float> uniform (0.0f, 1.0f);

    // Mask 0xf steps both envelopes; mask 0x3 steps only the first, whose resting lanes must not
    // move.
    for (const auto activeLanes : { 0xf, 0x3 })
    {
        for (const auto& [a, r] : { std::pair { lin, db }, std::pair { db, lin }, std::pair { db, db }, std::pair { lin, lin } })
        {
            // Attack 0.6, releases 0.995 and 0.9995, both domains, lazy, and the lane mask. The
            // eager copy differs only in its eager flag.
            const IsaProbes::Step lazy { 0.6f, 0.995f, 0.9995f, a, r, false, activeLanes };
            auto eager = lazy;
            eager.eager = true;
            auto lazyPair = EnvelopePair {}.state(), eagerPair = lazyPair;

            for (int i = 0; i < 20000; ++i)
            {
                // Noise with a swell and stretches of near-silence below the -60 dB knee.
                const auto level = i % 4000 < 3000 ? 0.5f : 1.0e-4f;
                float lanes[4];
                for (auto& x : lanes)
                    x = level * uniform (random);

                float expected[4], actual[4];
                probes->step (lazyPair, lanes, lazy, 0.3f, expected, false);
                probes->step (eagerPair, lanes, eager, 0.3f, actual, false);
                for (int lane = 0; lane < 4; ++lane)
                    ASSERT_EQ (actual[lane], expected[lane]) << "step " << i << ", lane " << lane;
            }

            // One step with no input and the last argument true is made on the lazy pair only,
            // before both pairs' envelopes are read and compared field by field.
            probes->step (lazyPair, nullptr, lazy, 0.3f, nullptr, true);
            for (const auto which : { 0, 1 })
            {
                const auto e = EnvelopePair::from (lazyPair).get (which), d = EnvelopePair::from (eagerPair).get (which);
                EXPECT_EQ (d.lin1, e.lin1);
                EXPECT_EQ (d.db1, e.db1);
                EXPECT_EQ (d.lin2, e.lin2);
                EXPECT_EQ (d.db2, e.db2);
                EXPECT_EQ (d.rising1, e.rising1);
                EXPECT_EQ (d.rising2, e.rising2);
            }
        }
    }
}

// A chunk's inputs are prepared several samples and both lanes at a time (eight lanes where the
// build has AVX); each must be what FollowerInput::from gives it alone, to the bit, the partial
// group at the end included.
TEST_P (DualEnvelopeBuild, ChunkInputsAreEachSamplesOwnInput)
{
    const auto floorLin = LevelMath::floorLin;
    // The values cover NaN, both infinities, both zeros, floorLin and its neighbours on either
    // side, ceilingLin, a huge value, a subnormal and a negative. Thirteen values leave a partial
    // last group for group widths of two, four or eight.
    const std::vector<float> first { 0.5f, 0.0f, -0.0f, std::nanf (""), INFINITY, -INFINITY, floorLin, std::nextafter (floorLin, 0.0f),
                                     std::nextafter (floorLin, 1.0f), LevelMath::ceilingLin, 3.0e38f, 1.0e-40f, -0.5f };
    // The second lane reverses the first, with one entry changed, so the two lanes of a sample
    // differ.
    std::vector<float> second (first.rbegin(), first.rend());
    second[3] = 0.25f;

    const auto n = first.size();
    std::vector<float> chunkLin (4 * n), chunkDb (4 * n), ownLin (4 * n), ownDb (4 * n);
    probes->chunkInputs (first.data(), second.data(), n, chunkLin.data(), chunkDb.data());
    probes->inputsOneByOne (first.data(), second.data(), n, ownLin.data(), ownDb.data());

    for (size_t i = 0; i < 4 * n; ++i)
    {
        // memcmp compares the bits, so NaNs must match and +0 and -0 must not be taken as equal,
        // as they would be with ==.
        EXPECT_EQ (std::memcmp (&chunkLin[i], &ownLin[i], sizeof (float)), 0) << "sample " << i / 4 << ", lane " << i % 4;
        EXPECT_EQ (std::memcmp (&chunkDb[i], &ownDb[i], sizeof (float)), 0) << "sample " << i / 4 << ", lane " << i % 4;
    }
}

// Each build is named by IsaProbes::nameOf in the test names.
INSTANTIATE_TEST_SUITE_P (Builds, DualEnvelopeBuild, ::testing::Values (InstructionSet::baseline, InstructionSet::fma),
                          [] (const auto& build) { return std::string (IsaProbes::nameOf (build.param)); });

TEST (TimeCoefficients, TablesForEveryModeAndTheLinearReleaseRule)
{
    // Times of 10, 30, 0 and 5 are given for attack, release, second release and RMS. Each
    // oversampling mode doubles the rate, mode m running at 48000 * 2^m, and each coefficient is
    // exp(-1 / (rate * seconds)).
    const auto table = TimeCoefficients::compute (48000.0, { 10.0f, 30.0f, 0.0f, 5.0f });

    for (int mode = 0; mode < OversamplingMode::count; ++mode)
    {
        const auto m = static_cast<size_t> (mode);
        const auto rate = 48000.0f * static_cast<float> (1 << mode);
        EXPECT_FLOAT_EQ (table.attack[m], std::exp (-1.0f / (rate * 0.010f)));
        EXPECT_FLOAT_EQ (table.release[m], std::exp (-1.0f / (rate * 0.030f)));
        EXPECT_EQ (table.release2[m], 0.0f);
        EXPECT_FLOAT_EQ (table.rms[m], std::exp (-1.0f / (rate * 0.005f)));
    }

    // Cubing a 30 ms coefficient gives the 10 ms one: linear releases run three times as fast.
    const auto release = table.release[0];
    // exp(-1 / (r * 0.03)) cubed is exp(-3 / (r * 0.03)) = exp(-1 / (r * 0.01)), the 10 ms attack
    // coefficient.
    EXPECT_NEAR (release * release * release, table.attack[0], 1.0e-6f);

    // An RMS time of zero gives coefficient 0.
    EXPECT_EQ (TimeCoefficients::compute (48000.0, { 1.0f, 1.0f, 1.0f, 0.0f }).rms[0], 0.0f);
}

TEST (GainComputer, UnityCurveIsExactAndDeepCutsAreSilence)
{
    MonotoneSpline unity;
    // On the identity curve the gain must be exactly 1, not merely close to it.
    unity.setControlPoints ({ { -180.0f, -180.0f }, { 0.0f, 0.0f } }, { 1 });
    for (const auto level : { -84.0f, -40.0f, -6.0f })
        EXPECT_EQ (computeGain (unity, level).lin, 1.0f);

    MonotoneSpline floor;
    // At -200 dB input the curve's -300 dB output is a gain of -100 dB, which must be exactly 0.
    // At -201 dB input the gain is -99 dB, which must stay above zero.
    floor.setControlPoints ({ { -180.0f, -300.0f }, { 0.0f, -300.0f } }, { 1 });
    EXPECT_EQ (computeGain (floor, -200.0f).lin, 0.0f); // exactly -100 dB of gain
    EXPECT_EQ (computeGain (floor, -20.0f).lin, 0.0f);
    EXPECT_GT (computeGain (floor, -201.0f).lin, 0.0f);
}


TEST (GainComputer, FourLanesFollowTheirCurvesAcrossEveryPiece)
{
    const auto curve = [] (CurvePoints points, SegmentFlags flags)
    {
        MonotoneSpline spline;
        spline.setControlPoints (std::move (points), std::move (flags));
        return spline;
    };

    // Besides normal curves these include a one-point curve, an empty curve, points whose x does
    // not increase, and a spline never given points.
    const std::array<MonotoneSpline, 7> curves {
        curve ({ { -180.0f, -180.0f }, { -24.0f, -24.0f }, { 0.0f, -12.0f } }, { 0, 0 }),
        curve ({ { -60.0f, -40.0f }, { -40.0f, -40.0f }, { -10.0f, -20.0f }, { 6.0f, -18.0f } }, { 0, 1, 0 }),
        curve ({ { -180.0f, -180.0f }, { 0.0f, 0.0f } }, {}),
        curve ({ { -30.0f, -10.0f } }, {}),
        curve ({}, {}),
        curve ({ { -50.0f, -50.0f }, { -50.0f, -30.0f }, { -70.0f, -20.0f } }, {}), // x not increasing
        MonotoneSpline {},                                                          // never given points
    };

    // Sweeps up and down, jumps, and lands exactly on control points.
    std::vector<float> levels;
    // A fine sweep up in steps of 0.37 and a coarse one down in steps of 1.9, both across -200 to
    // 30 dB.
    for (auto x = -200.0f; x <= 30.0f; x += 0.37f)
        levels.push_back (x);
    for (auto x = 30.0f; x >= -200.0f; x -= 1.9f)
        levels.push_back (x);
    for (const auto& c : curves)
        for (const auto& p : c.points)
            levels.insert (levels.end(), { p.first, -84.0f, p.first, 10.0f });

    for (size_t first = 0; first < curves.size(); ++first)
    {
        // Rotating first puts every curve in each of the first three lanes in turn. The fourth
        // lane has no curve.
        const std::array<const MonotoneSpline*, 4> lanes { &curves[first], &curves[(first + 1) % curves.size()],
                                                           &curves[(first + 2) % curves.size()], nullptr };
        CurveGains gains (lanes);

        for (size_t i = 0; i < levels.size(); ++i)
        {
            // Each lane reads levels from a different index pattern, so one call sees four
            // different levels.
            const auto x = Vec4::of (levels[i], levels[(i * 7) % levels.size()], levels[levels.size() - 1 - i], levels[i]);
            alignas (16) float in[4], dbOut[4], linOut[4];
            x.store (in);
            const auto g = gains.at (x);
            g.db.store (dbOut);
            g.lin.store (linOut);

            for (size_t lane = 0; lane < 3; ++lane)
            {
                const auto expected = lanes[lane]->evaluate (in[lane]) - in[lane];
                // The expected gain is the curve's output minus its input, snapped to exactly 0
                // when within unityToleranceDb of unity.
                ASSERT_NEAR (dbOut[lane], std::abs (expected) < CurveGains::unityToleranceDb ? 0.0f : expected, 5.0e-5f)
                    << "curve " << (first + lane) % curves.size() << " at " << in[lane];
                // The linear gain must match 10^(dB/20), with a tolerance that scales with gains
                // above 1.
                ASSERT_NEAR (linOut[lane], std::pow (10.0f, dbOut[lane] / 20.0f), 4.0e-6f * std::max (1.0f, linOut[lane]));
            }

            // The lane without a curve must give unity gain exactly.
            ASSERT_EQ (linOut[3], 1.0f);
            ASSERT_EQ (dbOut[3], 0.0f);
        }
    }
}
