/*
 * Tests the factory presets of both editions through the processor. It checks the program list and
 * its names, that loading a program sets every parameter except listen and all three curves, that
 * no two presets hold the same content, and that each drawn curve stays close to the line its
 * shape intends. Through an audio harness, it also checks that steady levels and limiter peaks
 * come out where the presets intend. Several tests scramble the state or load a preset first, so a
 * value left over from an earlier step would show.
 */
#include "presets/FactoryPresets.h"
#include "presets/PresetState.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorHarness.h"
#include "state/ParameterIds.h"
#include "state/ParameterTable.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
constexpr Edition editions[] = { Edition::Stereo, Edition::MultiChannel };
constexpr CurveMode modes[] = { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side };

// Converts the normalised value back into the parameter's own range so it compares with a preset's
// values. The id must exist.
float realValue (TalvoraAudioProcessor& processor, const char* id)
{
    auto* p = processor.getParameters().getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}

// Moves every parameter and curve away from anything a preset sets, so a load that leaves
// something behind shows.
void scramble (TalvoraAudioProcessor& processor)
{
    // The cast selects AudioProcessor's getParameters, the flat list of every parameter, rather
    // than the derived class's own getParameters.
    for (auto* p : static_cast<juce::AudioProcessor&> (processor).getParameters())
        p->setValueNotifyingHost (0.77f);

    for (auto mode : modes)
        processor.updateCurve (mode, { { -150.0f, -170.0f }, { -70.0f, -30.0f }, { -35.0f, -60.0f }, { 0.0f, -2.0f } }, { 0, 1, 0 });
}

} // namespace

TEST (FactoryPresets, EachEditionHasADozenDistinctlyNamedPresetsStartingWithTheFreshState)
{
    for (auto edition : editions)
    {
        TalvoraAudioProcessor processor (edition);
        ASSERT_GE (processor.getNumPrograms(), 12);

        juce::StringArray names;
        for (int i = 0; i < processor.getNumPrograms(); ++i)
            names.addIfNotAlreadyThere (processor.getProgramName (i));
        // addIfNotAlreadyThere drops repeats, so equal sizes mean no name appears twice.
        EXPECT_EQ (names.size(), processor.getNumPrograms());

        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getPresets().getCurrentName(), "Init");
        EXPECT_FALSE (processor.getPresets().isEdited()) << "a fresh instance is the first program";
        // A name asked for one past the last program comes back empty rather than failing.
        EXPECT_EQ (processor.getProgramName (processor.getNumPrograms()), "");
    }
}

TEST (FactoryPresets, EveryProgramSetsEveryParameterAndAllThreeCurves)
{
    for (auto edition : editions)
    {
        TalvoraAudioProcessor processor (edition);
        const auto& presets = factoryPresets (edition);

        for (int i = 0; i < processor.getNumPrograms(); ++i)
        {
            // Program i is taken to be entry i of the factory list, so the test relies on the two
            // orders matching.
            const auto& preset = presets[static_cast<size_t> (i)];
            scramble (processor);
            processor.setCurrentProgram (i);
            // Runs the message loop so any work the program change posts finishes before the
            // checks.
            test::runMessageLoop();

            EXPECT_EQ (processor.getCurrentProgram(), i);
            EXPECT_FALSE (processor.getPresets().isEdited()) << preset.name;

            // A preset leaves the listen mode as it is: monitoring is not part of a setting.
            for (const auto& spec : parametersOf (edition))
            {
                if (juce::StringRef (spec.id) != juce::StringRef (ParameterIds::listen))
                {
                    // The tolerance of 1e-3 is in the parameter's own units, not normalised ones.
                    EXPECT_NEAR (realValue (processor, spec.id), preset.valueOf (spec), 1e-3f) << preset.name << " " << spec.id;
                }
            }

            for (auto mode : modes)
            {
                const auto snapshot = processor.getCurveSnapshot (mode);
                EXPECT_EQ (snapshot->points, preset.curve (mode).points()) << preset.name;
                EXPECT_EQ (snapshot->segLinear, preset.curve (mode).flags()) << preset.name;
            }
        }
    }
}

TEST (FactoryPresets, NoTwoProgramsSoundTheSame)
{
    for (auto edition : editions)
    {
        const auto& presets = factoryPresets (edition);
        // Each unordered pair is compared once, with b starting after a: for 12 presets that is 12
        // × 11 / 2 = 66 comparisons.
        for (size_t a = 0; a < presets.size(); ++a)
            for (size_t b = a + 1; b < presets.size(); ++b)
                EXPECT_FALSE (PresetState::Content::of (factoryPresetState (presets[a], edition))
                                  .matches (PresetState::Content::of (factoryPresetState (presets[b], edition))))
                    << presets[a].name << " and " << presets[b].name;
    }
}

// A curve drawn for "R:1 above T" must follow that line: no boost below the threshold, no bow
// above the line a soft knee rounds off, and never falling as the level rises. Checked over the
// levels the detector reports (its floor is -84 dB) on the curves the processor publishes.
TEST (FactoryPresets, CurvesStayOnTheLinesTheyAreDrawnFor)
{
    for (auto edition : editions)
    {
        TalvoraAudioProcessor processor (edition);
        const auto& presets = factoryPresets (edition);

        for (int i = 0; i < processor.getNumPrograms(); ++i)
        {
            const auto& preset = presets[static_cast<size_t> (i)];
            ASSERT_TRUE (processor.getPresets().loadPreset (preset.name).wasOk());

            for (auto mode : modes)
            {
                const auto& shape = preset.curve (mode);
                const auto curve = processor.getCurveSnapshot (mode);
                // The curve may sag below the intended line by a quarter of the knee width, so a 6
                // dB knee allows 1.5 dB, plus a small float epsilon.
                const auto allowedBelow = shape.kneeDb * 0.25f + 1e-3f;
                auto previous = curve->evaluate (-84.0f);

                // Steps of 0.05 dB from -84 to 0 give about 1681 samples per curve; float
                // accumulation may stop just short of 0.
                for (auto x = -84.0f; x <= 0.0f; x += 0.05f)
                {
                    const auto y = curve->evaluate (x);
                    const auto intended = shape.intendedDb (x);
                    ASSERT_LE (y, intended + 1e-3f) << preset.name << " mode " << static_cast<int> (mode) << " at " << x;
                    ASSERT_GE (y, intended - allowedBelow) << preset.name << " mode " << static_cast<int> (mode) << " at " << x;
                    // Allows a fall of at most 1e-4 dB between neighbours, to absorb rounding.
                    ASSERT_GE (y, previous - 1e-4f) << preset.name << " falls at " << x;
                    previous = y;
                }
            }
        }
    }
}

// The curves act on the sound: a steady level settles at the gain the intended line gives.
// Fully linked lanes read 0.8 of the level, 1.94 dB below it.
TEST (FactoryPresets, SteadyLevelSettlesOnTheIntendedLine)
{
    // Each case pairs a preset name with the steady input level in dB that is fed through it.
    const std::pair<const char*, float> cases[] = {
        { "Drum Bus Punch", -6.0f }, { "Bus Glue", -3.0f }, { "Downward Expander", -60.0f },
        { "Upward Lift", -50.0f },
    };

    for (const auto& [name, inputDb] : cases)
    {
        ProcessorHarness host (Edition::Stereo, juce::AudioChannelSet::stereo());
        ASSERT_TRUE (host->getPresets().loadPreset (name).wasOk());
        host.prepare (48000.0, 512);

        const auto level = juce::Decibels::decibelsToGain (inputDb);
        // Three seconds of a constant level at 48 kHz in 512-sample blocks. The last sample of the
        // returned block is then taken as the settled output.
        const auto out = host.run ([level] (int, int64_t) { return level; }, 3.0, 512);

        const auto link = host->getParameters().getRawParameterValue (ParameterIds::chLink)->load() * 0.01f;
        // With chLink at 50, for instance, the factor is 0.9 and the offset about -0.92 dB; at
        // zero link, the detected level is the input itself.
        const auto detectedDb = inputDb + juce::Decibels::gainToDecibels (1.0f - 0.2f * link);
        const auto* preset = findFactoryPreset (Edition::Stereo, name);
        ASSERT_NE (preset, nullptr) << name;
        // The expected gain is the intended output level minus the detected level, both taken from
        // the stereo shape.
        const auto expectedGainDb = preset->stereo.intendedDb (detectedDb) - detectedDb;
        // Measures the gain as the ratio of channel 0's last output sample to the input level.
        const auto gainDb = juce::Decibels::gainToDecibels (out.getSample (0, 511) / level);
        EXPECT_NEAR (gainDb, expectedGainDb, 0.1f) << name;
    }
}

TEST (FactoryPresets, PeakLimiterHoldsALoudSineNearMinusOneDb)
{
    ProcessorHarness host (Edition::Stereo, juce::AudioChannelSet::stereo());
    ASSERT_TRUE (host->getPresets().loadPreset ("Peak Limiter").wasOk());
    host.prepare (48000.0, 512);

    // +6 dB gives an amplitude of about 1.995, well over full scale.
    const auto amplitude = juce::Decibels::decibelsToGain (6.0f);
    // 0.13 radians per sample is about 993 Hz at 48 kHz.
    const auto sine = [amplitude] (int, int64_t i) { return amplitude * std::sin (0.13f * static_cast<float> (i)); };
    host.run (sine, 0.5, 512);
    // The first half second is run and discarded; then the first 512 samples of the second run are
    // measured across every channel.
    const auto out = host.run (sine, 0.5, 512);

    const auto peakDb = juce::Decibels::gainToDecibels (out.getMagnitude (0, 512));
    EXPECT_LT (peakDb, -0.5f);
    EXPECT_GT (peakDb, -1.5f);
}

TEST (FactoryPresets, PeakLimiterCatchesDrumHitsAtAboutMinusOneDb)
{
    // Hits that start at full scale with a bright crack: without its lookahead the instant gain
    // step itself passed -0.4 dBFS through the 4x downsampler.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        ProcessorHarness host (Edition::Stereo, juce::AudioChannelSet::stereo());
        ASSERT_TRUE (host->getPresets().loadPreset ("Peak Limiter").wasOk());
        host.prepare (rate, 512);

        const auto hits = [rate] (int channel, int64_t i)
        {
            // age restarts every 0.125 s, giving eight hits a second. The body is an 80 Hz cosine
            // that decays with a 40 ms time constant, and the crack decays in 5 ms at half
            // amplitude, its phase offset per channel.
            const auto age = std::fmod (static_cast<double> (i) / rate, 0.125);
            const auto body = std::exp (-age / 0.04) * std::cos (2.0 * juce::MathConstants<double>::pi * 80.0 * age);
            const auto crack = 0.5 * std::exp (-age / 0.005) * std::sin (1.7 * static_cast<double> (i) + channel);
            // At the start of a hit the body is 1 and the crack adds up to 0.5, so the clamp holds
            // the input at full scale.
            return static_cast<float> (std::clamp (body + crack, -1.0, 1.0));
        };

        auto peak = 0.0f;
        // About one second of blocks, since rate / 512 truncates: 93 blocks at 48 kHz. The largest
        // magnitude of each block across all channels is kept.
        for (int b = 0; b < static_cast<int> (rate / 512); ++b)
            peak = std::max (peak, host.block (hits, 512).getMagnitude (0, 512));

        const auto peakDb = juce::Decibels::gainToDecibels (peak);
        EXPECT_LT (peakDb, -0.7f) << rate << " Hz";
        EXPECT_GT (peakDb, -1.5f) << rate << " Hz";
    }
}
