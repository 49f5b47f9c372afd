#include "ProcessorHarness.h"

#include "state/ParameterIds.h"

namespace id = ParameterIds;

namespace
{
constexpr float toneAmplitude = 0.5f; // -6 dBFS
constexpr double toneHz = 440.0;
constexpr double changeAt = 0.3;  // seconds: the compressor has settled
constexpr double listenFor = 0.2; // seconds after the change

/** Sections of an 8th-order Butterworth high-pass in double: 440 Hz comes out 135 dB down. */
class SteepHighPass
{
public:
    SteepHighPass (double cornerHz, double sampleRate)
    {
        const auto k = std::tan (juce::MathConstants<double>::pi * cornerHz / sampleRate);
        for (const auto q : { 0.50979558, 0.60134489, 0.89997622, 2.56291545 })
        {
            const auto norm = 1.0 / (1.0 + k / q + k * k);
            sections.push_back ({ norm, -2.0 * norm, norm, 2.0 * (k * k - 1.0) * norm, (1.0 - k / q + k * k) * norm });
        }
    }

    double process (double x)
    {
        for (auto& s : sections)
        {
            const auto y = s.b0 * x + s.z1;
            s.z1 = s.b1 * x - s.a1 * y + s.z2;
            s.z2 = s.b2 * x - s.a2 * y;
            x = y;
        }
        return x;
    }

private:
    struct Section
    {
        double b0, b1, b2, a1, a2;
        double z1 = 0.0, z2 = 0.0;
    };
    std::vector<Section> sections;
};

/** One kind of change made while the tone plays. `prepare` sets the instance up, `change` changes it. */
struct ChangeCase
{
    const char* name;
    std::function<void (ProcessorHarness&)> prepare;
    std::function<void (ProcessorHarness&)> change;
};

juce::MemoryBlock stateOf (ProcessorHarness& h)
{
    juce::MemoryBlock block;
    h->getStateInformation (block);
    return block;
}

void compressTheTone (ProcessorHarness& h)
{
    h->updateCurveStereo (kneeCurve(), { 0, 0 });
    h.set (id::mix, 100.0f);
    h.set (id::attack, 5.0f);
}

int blockSizeFor (double sampleRate)
{
    return static_cast<int> (sampleRate / 375.0); // 128 at 48 kHz
}

/** The block in which the change comes. */
int changeBlockFor (double sampleRate)
{
    return static_cast<int> (changeAt * sampleRate) / blockSizeFor (sampleRate);
}

/** The left channel of the tone through an instance, changed unless `changed` is false. */
std::vector<float> render (const ChangeCase& c, double sampleRate, bool changed)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    compressTheTone (h);
    if (c.prepare)
        c.prepare (h);

    const auto blockSize = blockSizeFor (sampleRate);
    h.prepare (sampleRate, blockSize);

    // The tone is at its crest where the change comes, so that a step in the gain is heard in full.
    const auto changeBlock = changeBlockFor (sampleRate);
    const auto crest = static_cast<double> (changeBlock * blockSize);
    const auto tone = [sampleRate, crest] (int, int64_t i)
    {
        const auto t = (static_cast<double> (i) - crest) / sampleRate;
        return toneAmplitude * static_cast<float> (std::cos (2.0 * juce::MathConstants<double>::pi * toneHz * t));
    };

    std::vector<float> left;
    const auto numBlocks = static_cast<int> ((changeAt + listenFor) * sampleRate) / blockSize;

    for (int b = 0; b < numBlocks; ++b)
    {
        if (changed && b == changeBlock)
            c.change (h);

        const auto out = h.block (tone, blockSize);
        left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + blockSize);
    }

    return left;
}

/** The highest level above 3 kHz, in dBFS, that the change adds to the unchanged render. */
float clickDb (const ChangeCase& c, double sampleRate)
{
    const auto changed = render (c, sampleRate, true);
    const auto unchanged = render (c, sampleRate, false);
    SteepHighPass highPass (3000.0, sampleRate);
    const auto changeSample = static_cast<size_t> (changeBlockFor (sampleRate) * blockSizeFor (sampleRate));
    auto peak = 0.0;

    // Until the change both renders are the same; only what the change adds counts.
    for (size_t i = changeSample; i < changed.size(); ++i)
        peak = std::max (peak, std::abs (highPass.process (static_cast<double> (changed[i]) - unchanged[i])));

    return static_cast<float> (juce::Decibels::gainToDecibels (peak, -200.0));
}

/** Restores the state of an instance that differs from the playing one by `edit`. */
std::function<void (ProcessorHarness&)> restoreWith (std::function<void (ProcessorHarness&)> edit)
{
    return [edit] (ProcessorHarness& h)
    {
        ProcessorHarness other (Edition::Stereo, juce::AudioChannelSet::stereo());
        compressTheTone (other);
        edit (other);
        const auto state = stateOf (other);
        h->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    };
}

std::function<void (ProcessorHarness&)> loadProgram (const juce::String& name)
{
    return [name] (ProcessorHarness& h)
    {
        for (int i = 0; i < h->getNumPrograms(); ++i)
            if (h->getProgramName (i) == name)
                return h->setCurrentProgram (i);
        FAIL() << "no program " << name;
    };
}

std::vector<ChangeCase> everyKindOfChange()
{
    const CurvePoints unity { { -180.0f, -180.0f }, { 0.0f, 0.0f } };
    const CurvePoints steep { { -180.0f, -180.0f }, { -30.0f, -30.0f }, { 0.0f, -24.0f } };

    return {
        { "Out Gain step", nullptr, [] (ProcessorHarness& h) { h.set (id::outGain, -6.0f); } },
        { "restore that changes only the curve", nullptr,
          restoreWith ([unity] (ProcessorHarness& other) { other->updateCurveStereo (unity, {}); }) },
        { "restore that brings a Mid curve in", nullptr,
          restoreWith ([steep] (ProcessorHarness& other) { other->updateCurveMid (steep, { 0, 0 }); }) },
        { "restore that takes the Mid curve out",
          [steep] (ProcessorHarness& h) { h->updateCurveMid (steep, { 0, 0 }); },
          restoreWith ([] (ProcessorHarness&) {}) },
        { "program change", nullptr, loadProgram ("Drum Bus Punch") },
        { "program change with oversampling", nullptr, loadProgram ("Peak Limiter") },
        { "A/B switch",
          [unity] (ProcessorHarness& h)
          {
              h->getCompareSlots().copyToOther();
              h->getCompareSlots().switchSlot();
              h->updateCurveStereo (unity, {});
              h->getCompareSlots().switchSlot();
          },
          [] (ProcessorHarness& h) { h->getCompareSlots().switchSlot(); } },
        { "half-wave mode on", nullptr, [] (ProcessorHarness& h) { h.set (id::asymMode, 1.0f); } },
        { "oversampling 1x to 4x", nullptr, [] (ProcessorHarness& h) { h.set (id::oversampling, 2.0f); } },
        { "oversampling 8x to 2x with lookahead",
          [] (ProcessorHarness& h)
          {
              h.set (id::oversampling, 3.0f);
              h.set (id::lookahead, 10.0f);
          },
          [] (ProcessorHarness& h) { h.set (id::oversampling, 1.0f); } },
        { "lookahead on", nullptr, [] (ProcessorHarness& h) { h.set (id::lookahead, 5.0f); } },
    };
}
} // namespace

TEST (ChangeWhilePlaying, NoKindOfChangeClicks)
{
    // Each change glides or fades as the Out Gain does: at most -60 dBFS above 3 kHz, where a curve
    // that stepped within one sample left -27 dBFS and a reset oversampler -24.
    for (const auto sampleRate : { 44100.0, 96000.0 })
        for (const auto& c : everyKindOfChange())
            EXPECT_LE (clickDb (c, sampleRate), -60.0f) << c.name << " at " << sampleRate << " Hz";
}

TEST (ChangeWhilePlaying, AfterAHostsResetARestoreTakesEffectAtOnce)
{
    // A host stops, resets and restores a session: the render starts exact, with no glide from
    // the curve that played before. Here the new curve is flat, so the first block is the input.
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    compressTheTone (h);
    h.prepare (48000.0, 256);
    const auto tone = [] (int, int64_t i) { return toneAmplitude * static_cast<float> (std::sin (0.05 * static_cast<double> (i))); };
    h.run (tone, 0.2, 256);

    h->reset();
    restoreWith ([] (ProcessorHarness& other) { other->updateCurveStereo ({ { -180.0f, -180.0f }, { 0.0f, 0.0f } }, {}); }) (h);

    juce::AudioBuffer<float> buffer (2, 256);
    h.fill (buffer, tone);
    const auto input = buffer;
    h.process (buffer);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i)) << "sample " << i;
}
