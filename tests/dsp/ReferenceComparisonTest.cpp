/*
 * Runs DynamicsEngine and reference::Engine side by side on identical input and settings, block by
 * block for 0.3 s. It records the worst deviation over all main-channel samples and requires it to
 * stay within the tolerance. Each case's feature bits choose the settings and curves. Every case
 * is run once per build of the engine's instruction set, and a build the CPU lacks is skipped.
 */
#include "reference/ReferenceEngine.h"

#include <gtest/gtest.h>

// The engine against the plain scalar reference: same input, same settings, every output
// sample within a fixed tolerance, over a table of layouts, modes, block sizes and signals.
namespace
{
using Block = juce::dsp::AudioBlock<float>;

constexpr double sampleRate = 48000.0;
constexpr float tolerance = 1.0e-5f; // of full scale

enum Feature : unsigned
{
    Asym = 1u << 0,
    MidSide = 1u << 1,
    Link = 1u << 2,
    Rms = 1u << 3,
    LowCut = 1u << 4,
    MidToSide = 1u << 5,
    Sidechain = 1u << 6,
    GateCurve = 1u << 7,
    DiagonalCurve = 1u << 8, // the default Stereo curve
    // This is the only bit that changes settings during a run; the others are read once in
    // settingsFor and makeCurves.
    SwitchDomains = 1u << 9, // attack and release domains take turns through all four pairs, block by block
};

enum class Signal
{
    Noise,
    Sines,
    Bursts,
    Silence
};

struct Case
{
    const char* name;
    juce::AudioChannelSet layout;
    int mode;
    int blockSize;
    Signal signal;
    unsigned features;
    // These are the case's fixed domains; SwitchDomains overrides them per block.
    EnvDomain attackDomain = EnvDomain::Linear;
    EnvDomain releaseDomain = EnvDomain::Db;
};

float sample (Signal signal, int channel, int64_t i, juce::Random& random)
{
    const auto t = static_cast<float> (i) / static_cast<float> (sampleRate);
    const auto twoPi = juce::MathConstants<float>::twoPi;

    switch (signal)
    {
        case Signal::Noise: return 0.9f * (2.0f * random.nextFloat() - 1.0f) * (i % 9000 < 4500 ? 1.0f : 0.05f);
        case Signal::Sines: return 0.7f * std::sin (twoPi * (60.0f + 170.0f * static_cast<float> (channel)) * t)
                                 + 0.2f * std::sin (twoPi * 3100.0f * t);
        case Signal::Bursts:
        {
            // 30 ms on, 50 ms off, louder and quieter bursts in turn, and an offset on one half-wave.
            const auto period = i % 3840;
            const auto level = (i / 3840) % 2 == 0 ? 0.8f : 0.05f;
            const auto tone = std::sin (twoPi * (440.0f + 50.0f * static_cast<float> (channel)) * t);
            return period < 1440 ? level * (tone > 0.0f ? tone : 0.4f * tone) : 0.0f;
        }
        case Signal::Silence: break;
    }

    return 0.0f;
}

// The storage's splines are filled in place, and then the stereo, mid and side curves are
// returned. Without MidSide, mid and side both get the identity line from −120 dB to 0 dB.
CurveSet makeCurves (unsigned features, std::array<MonotoneSpline, 4>& storage)
{
    auto& [stereo, mid, side, identity] = storage;
    identity.setControlPoints ({ { -120.0f, -120.0f }, { 0.0f, 0.0f } }, { 0 });

    if ((features & DiagonalCurve) != 0)
        stereo = identity;
    else if ((features & GateCurve) != 0)
        stereo.setControlPoints ({ { -180.0f, -180.0f }, { -50.0f, -180.0f }, { -40.0f, -40.0f }, { 0.0f, -6.0f } },
                                 { 1, 0, 0 });
    else
        stereo.setControlPoints ({ { -180.0f, -180.0f }, { -40.0f, -40.0f }, { -20.0f, -26.0f }, { 0.0f, -14.0f } },
                                 { 0, 1, 0 });

    mid.setControlPoints ({ { -180.0f, -180.0f }, { -60.0f, -48.0f }, { -30.0f, -30.0f }, { 0.0f, -15.0f } }, { 0, 0, 0 });
    side.setControlPoints ({ { -180.0f, -180.0f }, { -40.0f, -40.0f }, { -10.0f, -20.0f }, { 0.0f, -22.0f } }, { 0, 0, 1 });

    if ((features & MidSide) == 0)
        return { stereo, identity, identity };

    return { stereo, mid, side };
}

// RMS is never fully off: without the Rms feature, the blend is 0.1 at 1 ms; with it, the blend is
// 0.5 at 10 ms. Link is 0.5 or 0.
BlockSettings settingsFor (const Case& c)
{
    BlockSettings s;
    s.mix = 0.9f;
    s.release2Mix = 0.3f;
    s.attackDomain = c.attackDomain;
    s.releaseDomain = c.releaseDomain;
    s.asym = (c.features & Asym) != 0;
    s.link = (c.features & Link) != 0 ? 0.5f : 0.0f;
    s.rmsBlendAmount = (c.features & Rms) != 0 ? 0.5f : 0.1f;
    s.rmsTimeMs = (c.features & Rms) != 0 ? 10.0f : 1.0f;
    s.midToSide = (c.features & MidToSide) != 0;
    s.externalSidechain = (c.features & Sidechain) != 0;
    s.useLfe = true;
    s.outLin = 0.8f;
    s.trimLin = 1.5f;
    s.oversamplingMode = c.mode;
    return s;
}

// Every case runs with each build of the followers' passes that the CPU runs.
class ReferenceComparison : public ::testing::TestWithParam<std::tuple<Case, InstructionSet>>
{
};
} // namespace

TEST_P (ReferenceComparison, OutputStaysWithinToleranceOfTheScalarReference)
{
    const auto& [c, instructionSet] = GetParam();
    if (! InstructionSets::supported (instructionSet))
        GTEST_SKIP() << "this CPU or build has no FMA and AVX2";

    const auto numChannels = c.layout.size();
    const auto numSidechain = (c.features & Sidechain) != 0 ? 2 : 0;
    auto settings = settingsFor (c);
    // lowCutHz is 80 Hz with the LowCut feature and 9 Hz without, so the low cut is always in the
    // path.
    const TimeConstants times { 3.0f, 120.0f, 25.0f, settings.rmsTimeMs };
    const auto lowCutHz = (c.features & LowCut) != 0 ? 80.0f : 9.0f;

    DynamicsEngine engine;
    engine.useInstructionSet (instructionSet);
    // The engine is prepared in this order: instruction set, prepare, coefficients, low cut, then
    // finishPreparation. The reference takes the same rate, block size, layout, times and low cut
    // in its constructor.
    engine.prepare (sampleRate, c.blockSize, c.layout, numChannels, numSidechain);
    engine.rebuildTimeCoefficients ([&] { return times; });
    engine.rebuildLowCut ([&] { return lowCutHz; });
    engine.finishPreparation();
    reference::Engine expected (sampleRate, c.blockSize, c.layout, numChannels, numSidechain, times, lowCutHz);

    std::array<MonotoneSpline, 4> storage;
    const auto curves = makeCurves (c.features, storage);
    AnalysisFeed feed;

    juce::Random random (7);
    juce::AudioBuffer<float> fast (numChannels + numSidechain, c.blockSize);
    juce::AudioBuffer<float> slow (numChannels + numSidechain, c.blockSize);
    // 0.3 s is 14400 samples. The loop always processes whole blocks, so the last block can run
    // past this total.
    const auto total = static_cast<int64_t> (0.3 * sampleRate);
    auto worst = 0.0f;

    for (int64_t start = 0; start < total; start += c.blockSize)
    {
        for (int channel = 0; channel < fast.getNumChannels(); ++channel)
            for (int i = 0; i < c.blockSize; ++i)
                fast.setSample (channel, i, sample (c.signal, channel, start + i, random));
        slow.makeCopyOf (fast, true);

        // Main channels come first and sidechain channels after them. With no sidechain, the
        // second block has zero channels.
        const auto split = [&] (juce::AudioBuffer<float>& b)
        {
            const Block all (b);
            return std::pair { all.getSubsetChannelBlock (0, static_cast<size_t> (numChannels)),
                               all.getSubsetChannelBlock (static_cast<size_t> (numChannels), static_cast<size_t> (numSidechain)) };
        };
        const auto [fastMain, fastSidechain] = split (fast);
        const auto [slowMain, slowSidechain] = split (slow);

        if ((c.features & SwitchDomains) != 0)
        {
            // Four blocks in turn give the pairs (Linear, Db), (Db, Db), (Linear, Linear) and (Db,
            // Linear), for attack and release.
            const auto turn = start / c.blockSize;
            settings.attackDomain = turn % 2 == 0 ? EnvDomain::Linear : EnvDomain::Db;
            settings.releaseDomain = (turn / 2) % 2 == 0 ? EnvDomain::Db : EnvDomain::Linear;
        }

        engine.process (fastMain, numChannels, fastSidechain, settings, curves, feed);
        expected.process (slowMain, numChannels, slowSidechain, settings, curves);

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < c.blockSize; ++i)
            {
                // Absolute within full scale; above it, where upward curves can take a sample, relative.
                const auto expectedSample = slow.getSample (channel, i);
                const auto deviation = std::abs (fast.getSample (channel, i) - expectedSample);
                // At or below full scale the deviation counts as is. Above it, the deviation is
                // relative: an expected 2.0 that is off by 1e-5 counts as 5e-6.
                worst = std::max (worst, deviation / std::max (1.0f, std::abs (expectedSample)));
            }
    }

    EXPECT_LE (worst, tolerance);
}

namespace
{
using Set = juce::AudioChannelSet;
// The MidToSide, Sidechain and curve bits are left out, so cases built from this set use the
// non-gate stereo curve.
constexpr auto everything = Asym | MidSide | Link | Rms | LowCut;
constexpr auto lin = EnvDomain::Linear;
constexpr auto db = EnvDomain::Db;

// The mode field is the oversampling mode, from 0 to 3. Block sizes run from 1 to 8192, and the
// silence cases test that the engine and reference agree on zero input.
const Case cases[] {
    { "StereoDefaults", Set::stereo(), 0, 512, Signal::Noise, DiagonalCurve },
    { "StereoEverything", Set::stereo(), 0, 512, Signal::Noise, everything },
    { "StereoEverythingDbDb", Set::stereo(), 0, 37, Signal::Bursts, everything, db, db },
    { "StereoLinLin2x", Set::stereo(), 1, 512, Signal::Sines, Rms | LowCut, lin, lin },
    { "StereoDbLinAsym4x", Set::stereo(), 2, 37, Signal::Bursts, Asym | Link, db, lin },
    { "StereoEverything8x", Set::stereo(), 3, 512, Signal::Noise, everything },
    { "StereoMidToSideGate", Set::stereo(), 0, 1, Signal::Bursts, MidSide | MidToSide | GateCurve },
    { "StereoSidechain8x", Set::stereo(), 3, 37, Signal::Sines, Sidechain | MidSide | Rms | LowCut },
    { "StereoSilenceLongBlocks", Set::stereo(), 2, 8192, Signal::Silence, everything },
    { "StereoLongBlocks", Set::stereo(), 0, 8192, Signal::Bursts, Asym | Rms },
    { "StereoDomainsChangeEveryBlock", Set::stereo(), 0, 37, Signal::Bursts, Asym | MidSide | SwitchDomains },
    { "Mono", Set::mono(), 0, 512, Signal::Noise, Rms | LowCut | DiagonalCurve },
    { "MonoAsym2x", Set::mono(), 1, 37, Signal::Bursts, Asym | MidSide },
    { "LcrAsym2x", Set::createLCR(), 1, 37, Signal::Bursts, Asym | Rms | LowCut },
    { "Surround51", Set::create5point1(), 0, 512, Signal::Sines, everything },
    { "Surround51Gate8x", Set::create5point1(), 3, 37, Signal::Bursts, Rms | Link | GateCurve, db, db },
    { "Immersive714", Set::create7point1point4(), 0, 512, Signal::Noise, everything },
    { "Immersive714Silence4x", Set::create7point1point4(), 2, 1, Signal::Silence, MidSide | Rms },
};

// The suffixes match IsaProbes::nameOf, so test names read the same in both suites.
std::string nameOf (const ::testing::TestParamInfo<std::tuple<Case, InstructionSet>>& info)
{
    return std::string (std::get<0> (info.param).name) + (std::get<1> (info.param) == InstructionSet::fma ? "Fma" : "Baseline");
}
} // namespace

// Every case is crossed with both builds; the fma half skips on CPUs or builds without it.
INSTANTIATE_TEST_SUITE_P (Cases, ReferenceComparison,
                          ::testing::Combine (::testing::ValuesIn (cases),
                                              ::testing::Values (InstructionSet::baseline, InstructionSet::fma)),
                          nameOf);
