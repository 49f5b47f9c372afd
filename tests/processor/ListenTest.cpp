/*
 * Tests the Listen switch, which has three settings: Off (normal), Sidechain (play the detector's
 * input) and Delta (play what the curve removes). Each test builds a stereo or multichannel
 * processor through processorWith or ProcessorHarness, feeds it the deterministic programme
 * signal, and compares output samples. The tests check that Normal plus Delta equals the
 * flat-curve output, and that Delta is silent on flat curves. They also check that Sidechain
 * applies trim, low cut and the external key, that switching modes does not click, and that Listen
 * is never saved or restored as on.
 */
#include "ProcessorHarness.h"

#include "state/ParameterIds.h"
#include "state/StateCodec.h"

namespace id = ParameterIds;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
// Values of the listen choice parameter, set as plain numbers through the harness.
constexpr float listenOff = 0.0f, listenSidechain = 1.0f, listenDelta = 2.0f;

// Unity below -40 dB; above that, 40 dB of input rises only 10 dB, so 0 dB in comes out at -30 dB.
const CurvePoints squash { { -180.0f, -180.0f }, { -40.0f, -40.0f }, { 0.0f, -30.0f } };

/** Tones and noise on both channels, loud enough to be squashed by 10 to 20 dB. */
float programme (int channel, int64_t i)
{
    const auto t = static_cast<double> (i) / rate;
    // Integer hash of the sample index and the channel, taken modulo 20001 and mapped to [-1, 1].
    // It is recomputed from the index, so the same index always gives the same noise, and tests
    // can rebuild the expected input.
    const auto noise = static_cast<float> (static_cast<uint32_t> (i * 2654435761u + static_cast<uint32_t> (channel) * 40503u) % 20001u) / 10000.0f - 1.0f;
    return static_cast<float> (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * (220.0 + 110.0 * channel) * t)
                               * (0.6 + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 3.0 * t)))
         + 0.15f * noise;
}

// One processor setting for the Delta test: mix in percent, output gain in dB, lookahead in ms,
// oversampling mode, and whether the side curve is also squashed.
struct Setting
{
    float mix;
    float outGainDb;
    float lookaheadMs;
    int oversampling;
    bool midSideStage;
};

// The curves are set before the parameters and before prepare. With flatCurves set, the default
// curves stay in place; these serve as the reference output.
std::unique_ptr<ProcessorHarness> processorWith (const Setting& s, float listen, bool flatCurves = false)
{
    auto h = std::make_unique<ProcessorHarness> (Edition::Stereo, juce::AudioChannelSet::stereo());
    if (! flatCurves)
    {
        (*h)->updateCurveStereo (squash, { 0, 0 });
        if (s.midSideStage)
            (*h)->updateCurveSide (squash, { 0, 1 });
    }
    h->set (id::attack, 2.0f);
    h->set (id::release, 60.0f);
    h->set (id::mix, s.mix);
    h->set (id::outGain, s.outGainDb);
    h->set (id::lookahead, s.lookaheadMs);
    h->set (id::oversampling, static_cast<float> (s.oversampling));
    h->set (id::listen, listen);
    h->prepare (rate, blockSize);
    return h;
}

std::string describe (const Setting& s)
{
    return "mix " + std::to_string (s.mix) + ", gain " + std::to_string (s.outGainDb) + " dB, lookahead "
         + std::to_string (s.lookaheadMs) + " ms, mode " + std::to_string (s.oversampling) + (s.midSideStage ? ", M/S" : "");
}

// Takes the processor's saved state and decodes it with StateCodec into XML, as the tests then
// read it.
std::unique_ptr<juce::XmlElement> savedXml (TalvoraAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return StateCodec::decodeStateBlock (block.getData(), static_cast<int> (block.getSize()));
}

// The reverse path: it encodes a ValueTree as a binary XML block and hands it to
// setStateInformation, the way a host restores a session.
void restore (TalvoraAudioProcessor& processor, const juce::ValueTree& state)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*state.createXml(), block);
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}
} // namespace

// Normal plus Delta is the unity-curve output: at 1x the input times the output gain, delayed by
// the lookahead; oversampled, the flat-curve output with the oversampling round trip.
TEST (Listen, DeltaIsWhatTheCurveTakesAwaySoNormalPlusDeltaIsTheFlatOutput)
{
    // Covers dry, wet and mixed settings, positive and negative gains, lookahead with and without
    // the M/S stage, and all four oversampling modes.
    const Setting settings[] { { 100.0f, 0.0f, 0.0f, 0, false }, { 80.0f, -7.5f, 0.0f, 0, false },
                               { 0.0f, 6.0f, 0.0f, 0, false },   { 35.0f, 3.0f, 5.0f, 0, true },
                               { 100.0f, 0.0f, 2.5f, 1, false }, { 60.0f, -4.0f, 0.0f, 2, true },
                               { 90.0f, 12.0f, 20.0f, 3, false } };

    for (const auto& s : settings)
    {
        auto normal = processorWith (s, listenOff);
        auto delta = processorWith (s, listenDelta);
        auto flat = processorWith (s, listenOff, true);
        // The delay the dry path should show at 1x, in samples, for this lookahead.
        const auto latency = static_cast<int64_t> ((*normal)->getEngine().lookaheadSamples (s.lookaheadMs, 0));
        const auto outLin = juce::Decibels::decibelsToGain (s.outGainDb);
        auto worst = 0.0f, deltaPeak = 0.0f;

        for (int b = 0; b < 150; ++b)
        {
            const auto start = static_cast<int64_t> (b) * blockSize;
            const auto n = normal->block (programme, blockSize);
            const auto d = delta->block (programme, blockSize);
            const auto f = flat->block (programme, blockSize);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto index = start + i - latency;
                    // At 1x the expected value is the input delayed by the lookahead and scaled by
                    // the output gain, and it is zero before the first delayed sample. When
                    // oversampled, the filters' round trip changes the signal, so the flat-curve
                    // processor run in step gives the reference instead.
                    const auto expected = s.oversampling == 0 ? (index >= 0 ? outLin * programme (c, index) : 0.0f) : f.getSample (c, i);
                    worst = std::max (worst, std::abs (n.getSample (c, i) + d.getSample (c, i) - expected));
                    deltaPeak = std::max (deltaPeak, std::abs (d.getSample (c, i)));
                }
        }

        EXPECT_LT (worst, 1e-4f) << describe (s);
        // With mix at 0 the output is all dry, so Delta is not required to carry anything.
        if (s.mix > 0.0f)
        {
            EXPECT_GT (deltaPeak, 0.05f) << describe (s) << ": the curve takes something away";
        }
    }
}

TEST (Listen, DeltaIsSilentWhenTheCurvesAreFlat)
{
    for (const auto mode : { 0, 3 })
    {
        // With default curves, Delta must stay under 1e-5 even with gain, lookahead and the
        // highest oversampling mode.
        auto delta = processorWith ({ 70.0f, 6.0f, 4.0f, mode, false }, listenDelta, true);
        const auto out = delta->run (programme, 0.5, blockSize);
        EXPECT_LT (out.getMagnitude (0, blockSize), 1e-5f) << "mode " << mode;
    }
}

// Sidechain plays the detector's input after trim and low cut: each lane on its side, the external
// key when "Ext" is chosen, and on a mono bus the centre's share of the lanes.
TEST (Listen, SidechainPlaysTheTrimmedAndLowCutDetectorInput)
{
    struct Case
    {
        const char* name;
        juce::AudioChannelSet main;
        int sidechainChannels;
        float trimDb;
        float lowCutHz;
        double hz;
        float expectedGain; // output level over the level of the signal the detector listens to
        float tolerance = 0.02f;
    };

    // The expected gains follow from the trim in dB: 10^(6/20) ≈ 1.9953 and 10^(-12/20) ≈ 0.2512.
    // A 60 Hz tone under a 1 kHz low cut must vanish, while an 8 kHz tone passes at about unity.
    // On a mono bus the centre's share of a lane is 0.707.
    const Case cases[] { { "stereo, +6 dB trim", juce::AudioChannelSet::stereo(), 0, 6.0f, 9.0f, 1000.0, 1.9953f },
                         { "stereo, -12 dB trim", juce::AudioChannelSet::stereo(), 0, -12.0f, 9.0f, 1000.0, 0.2512f },
                         { "low cut at 1 kHz, 60 Hz tone", juce::AudioChannelSet::stereo(), 0, 0.0f, 1000.0f, 60.0, 0.0f },
                         { "low cut at 1 kHz, 8 kHz tone", juce::AudioChannelSet::stereo(), 0, 0.0f, 1000.0f, 8000.0, 1.0f, 0.1f },
                         { "external key", juce::AudioChannelSet::stereo(), 2, 6.0f, 9.0f, 1000.0, 1.9953f },
                         { "mono bus", juce::AudioChannelSet::mono(), 0, 0.0f, 9.0f, 1000.0, 0.707f } };

    for (const auto& c : cases)
    {
        ProcessorHarness h (Edition::Stereo, c.main, c.sidechainChannels);
        h->updateCurveStereo (squash, { 0, 0 });
        h.set (id::scTrim, c.trimDb);
        h.set (id::lowCut, c.lowCutHz);
        h.set (id::listen, listenSidechain);
        if (c.sidechainChannels > 0)
            h.set (id::scSource, 1.0f);
        h.prepare (rate, blockSize);

        // Main channels carry a 150 Hz tone, the key (when there is one) the tested tone at another level per side.
        const auto numMain = c.main.size();
        const auto key = [&c] (int channel, int64_t i)
        { return (channel == 0 ? 0.3f : 0.15f) * static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * c.hz * static_cast<double> (i) / rate)); };
        // With no sidechain bus, the main channels carry the tested tone themselves. With an
        // external key, the main channels carry an unrelated tone, so hearing the tested tone
        // proves the key is what is played.
        const auto signal = [&] (int channel, int64_t i)
        {
            if (c.sidechainChannels == 0)
                return key (channel, i);
            return channel < numMain ? 0.5f * static_cast<float> (std::sin (0.0196 * static_cast<double> (i))) : key (channel - numMain, i);
        };

        const auto out = h.run (signal, 0.5, 4096);
        for (int channel = 0; channel < numMain; ++channel)
        {
            // On a mono bus the only channel is channel 0, so its reference level is 0.3.
            const auto keyLevel = channel == 0 || numMain == 1 ? 0.3f : 0.15f;
            EXPECT_NEAR (out.getMagnitude (channel, 0, 4096) / keyLevel, c.expectedGain, c.tolerance) << c.name << ", channel " << channel;
        }
    }
}

TEST (Listen, SwitchingModesWhilePlayingNeverClicks)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    h->updateCurveStereo (squash, { 0, 0 });
    h.prepare (rate, blockSize);

    const auto tone = [] (int, int64_t i) { return 0.5f * static_cast<float> (std::sin (0.02 * static_cast<double> (i))); };
    const auto settled = h.run (tone, 0.5, blockSize);
    // Starts from the last sample of a settled run, so the first switch is also checked against a
    // real neighbouring sample.
    auto previous = settled.getSample (0, blockSize - 1), largest = 0.0f;
    // Each mode follows every other at least once, and each runs 20 blocks. The largest step
    // between neighbouring samples of channel 0 is tracked across all switches.
    for (const auto mode : { listenOff, listenDelta, listenSidechain, listenOff, listenSidechain, listenDelta, listenOff })
    {
        h.set (id::listen, mode);
        for (int b = 0; b < 20; ++b)
        {
            const auto out = h.block (tone, blockSize);
            for (int i = 0; i < blockSize; ++i)
            {
                largest = std::max (largest, std::abs (out.getSample (0, i) - previous));
                previous = out.getSample (0, i);
            }
        }
    }

    // The tone itself moves by at most 0.5 * 0.02 = 0.01 per sample.
    EXPECT_LT (largest, 0.015f);
}

TEST (Listen, IsNeverSavedOnAndNeverRestoredOn)
{
    for (const auto mode : { listenSidechain, listenDelta })
    {
        ProcessorHarness h (Edition::MultiChannel, juce::AudioChannelSet::create5point1());
        h.set (id::listen, mode);
        const auto xml = savedXml (*h);
        auto saved = juce::ValueTree::fromXml (*xml);
        // The saved PARAM entry for listen reads 0 whatever mode is live.
        EXPECT_EQ (static_cast<float> (saved.getChildWithProperty ("id", id::listen).getProperty ("value")), 0.0f);
        EXPECT_EQ (h->getParameters().getRawParameterValue (id::listen)->load(), mode) << "saving leaves the switch alone";
    }

    // Hand-made or damaged states that carry it on: restored as Off whatever was set before.
    const std::vector<std::vector<juce::var>> stored { { 2 }, { 1 }, { 1.7 }, { "Delta" }, { 0, 2 }, { 2, 0 }, { 1, 2, 1 } };
    for (const auto& values : stored)
    {
        ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
        auto state = juce::ValueTree::fromXml (*savedXml (*h));
        // The clean entry is removed first, so each case controls exactly which listen entries the
        // state carries, including repeated ones and a string value.
        state.removeChild (state.getChildWithProperty ("id", id::listen), nullptr);
        for (const auto& value : values)
            state.appendChild ({ "PARAM", { { "id", id::listen }, { "value", value } } }, nullptr);

        // Listen is switched on before restoring, so a restore that left the parameter alone would
        // fail the check.
        h.set (id::listen, listenSidechain);
        restore (*h, state);
        EXPECT_EQ (h->getParameters().getRawParameterValue (id::listen)->load(), 0.0f) << values.size() << " elements";
    }
}
