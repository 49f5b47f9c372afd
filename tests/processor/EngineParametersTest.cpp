/*
 * Checks that a value set on a host parameter reaches the engine, both raw and scaled, through
 * EngineParameters, and that a new processor starts from its defaults. Each test builds a
 * TalvoraAudioProcessor for both editions. It wraps the processor's parameters in EngineParameters
 * and reads the values back through its accessors: timeConstants(), lowCutHz() and
 * blockSettings(). Edits go through setParameter. It sets a normalised value and notifies the
 * host, so the value travels the same path as a host automation edit.
 */
#include "processor/EngineParameters.h"
#include "processor/PluginProcessor.h"
#include "state/ParameterIds.h"

#include <gtest/gtest.h>

namespace id = ParameterIds;

namespace
{
// Converts the real-world value with the parameter's own range before setting it, so skewed ranges
// are tested as the host sends them. An unknown id fails the fatal assertion, which returns from
// this helper only, and the test goes on.
void setParameter (TalvoraAudioProcessor& processor, const char* parameterId, float value)
{
    auto* p = processor.getParameters().getParameter (parameterId);
    ASSERT_NE (p, nullptr) << parameterId;
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// One row of the reach table: the parameter id, the value set in its own units, the value the
// engine should read, and the accessor that reads it.
struct ReachCase
{
    const char* id;
    float value;
    float expected;
    std::function<float (const EngineParameters&)> read;
};

// Turns a bool into a float so that switches fit the float comparison in the loop.
float flag (bool b)
{
    return b ? 1.0f : 0.0f;
}

// Turns the enum into a float for the same comparison; the expected side is built the same way, so
// only equality matters.
float domain (EnvDomain d)
{
    return static_cast<float> (d);
}

const std::vector<ReachCase>& reachCases()
{
    using P = const EngineParameters&;
    // Expected values are already converted to engine units: a 40 % mix becomes 0.4, -6 dB of
    // output gain becomes 10^(-6/20) ≈ 0.501187, and +12 dB of trim becomes ≈ 3.981072. rmsTime
    // appears twice because both timeConstants() and blockSettings() carry it.
    static const std::vector<ReachCase> cases {
        { id::attack, 12.0f, 12.0f, [] (P p) { return p.timeConstants().attackMs; } },
        { id::release, 300.0f, 300.0f, [] (P p) { return p.timeConstants().releaseMs; } },
        { id::release2, 80.0f, 80.0f, [] (P p) { return p.timeConstants().release2Ms; } },
        { id::rmsTime, 7.0f, 7.0f, [] (P p) { return p.timeConstants().rmsTimeMs; } },
        { id::lowCut, 120.0f, 120.0f, [] (P p) { return p.lowCutHz(); } },
        { id::asymMode, 1.0f, 1.0f, [] (P p) { return flag (p.blockSettings().asym); } },
        { id::release2Mix, 30.0f, 0.3f, [] (P p) { return p.blockSettings().release2Mix; } },
        { id::mix, 40.0f, 0.4f, [] (P p) { return p.blockSettings().mix; } },
        { id::outGain, -6.0f, 0.501187f, [] (P p) { return p.blockSettings().outLin; } },
        { id::chLink, 100.0f, 1.0f, [] (P p) { return p.blockSettings().link; } },
        { id::midToSide, 1.0f, 1.0f, [] (P p) { return flag (p.blockSettings().midToSide); } },
        { id::scTrim, 12.0f, 3.981072f, [] (P p) { return p.blockSettings().trimLin; } },
        { id::attackDomain, 1.0f, domain (EnvDomain::Db), [] (P p) { return domain (p.blockSettings().attackDomain); } },
        { id::releaseDomain, 0.0f, domain (EnvDomain::Linear), [] (P p) { return domain (p.blockSettings().releaseDomain); } },
        { id::rmsBlend, 55.0f, 0.55f, [] (P p) { return p.blockSettings().rmsBlendAmount; } },
        { id::rmsTime, 9.0f, 9.0f, [] (P p) { return p.blockSettings().rmsTimeMs; } },
        { id::oversampling, 3.0f, 3.0f, [] (P p) { return static_cast<float> (p.blockSettings().oversamplingMode); } },
        { id::centerToSC, 0.0f, 0.0f, [] (P p) { return flag (p.blockSettings().useCentre); } },
        { id::lfeToSC, 1.0f, 1.0f, [] (P p) { return flag (p.blockSettings().useLfe); } },
        { id::scSource, 1.0f, 1.0f, [] (P p) { return flag (p.blockSettings().externalSidechain); } },
    };
    return cases;
}
} // namespace

TEST (EngineParameters, EveryHostEditReachesTheEngineScaledAsItReadsIt)
{
    for (const auto edition : { Edition::Stereo, Edition::MultiChannel })
    {
        TalvoraAudioProcessor processor (edition);
        // Built once, before any edit, so each later read has to see the value set afterwards.
        const EngineParameters parameters (processor.getParameters());

        for (const auto& c : reachCases())
        {
            // A parameter this edition does not have is skipped, so one table serves both
            // editions.
            if (processor.getParameters().getParameter (c.id) == nullptr)
                continue;

            // The tolerance below scales with the expected value: for release at 300 ms it allows
            // 3e-4.
            setParameter (processor, c.id, c.value);
            // Skewed ranges come back from the host's normalised value within float rounding.
            EXPECT_NEAR (c.read (parameters), c.expected, 1.0e-6f * std::max (1.0f, c.expected)) << c.id;
        }
    }
}

// With no edits, blockSettings() must give the parameter table's defaults in both editions,
// including an internal sidechain.
TEST (EngineParameters, FreshInstanceReadsTheTableDefaultsAndTheMissingSidechainAsInternal)
{
    for (const auto edition : { Edition::Stereo, Edition::MultiChannel })
    {
        TalvoraAudioProcessor processor (edition);
        const auto s = EngineParameters (processor.getParameters()).blockSettings();

        EXPECT_FLOAT_EQ (s.mix, 0.8f);
        EXPECT_FLOAT_EQ (s.release2Mix, 0.1f);
        EXPECT_FLOAT_EQ (s.outLin, 1.0f);
        EXPECT_FLOAT_EQ (s.trimLin, 1.0f);
        EXPECT_EQ (s.attackDomain, EnvDomain::Linear);
        EXPECT_EQ (s.releaseDomain, EnvDomain::Db);
        EXPECT_TRUE (s.useCentre);
        EXPECT_FALSE (s.useLfe);
        EXPECT_FALSE (s.externalSidechain);
        EXPECT_FLOAT_EQ (s.rmsBlendAmount, 0.1f);
        EXPECT_FLOAT_EQ (s.rmsTimeMs, 1.0f);
        EXPECT_EQ (s.oversamplingMode, 0);
    }
}
