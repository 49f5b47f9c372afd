/*
 * Oversamples by a cascade of 2x stages, each a half-band lowpass split into two allpass paths,
 * and handles two channels at once in a Vec4: lanes 0 and 1 run the pair's direct path, lanes 2
 * and 3 its delayed path. initProcessing lays the stages' rows out in a workspace and must come
 * before any processing. processSamplesUp fills every stage's rows and returns the last stage's.
 * processSamplesDown reads those same rows back through the stages to its output, so the caller's
 * work at the high rate must stay in the returned block.
 */
#include "PolyphaseOversampler.h"

namespace
{
using Design = juce::dsp::FilterDesign<float>;

// The framework's maximum-quality design per stage n: transition widths and stopband levels.
float transitionUp (size_t n) noexcept { return 0.10f * (n == 0 ? 0.5f : 1.0f); }
float transitionDown (size_t n) noexcept { return 0.12f * (n == 0 ? 0.5f : 1.0f); }
// Example: the upsampler's stage 0 gets a 0.05 transition and -90 dB, its stage 2 gets 0.10 and
// -70 dB; the downsampler's stage 0 gets 0.06 and -75 dB.
float stopbandUpDb (size_t n) noexcept { return -90.0f + 10.0f * static_cast<float> (n); }
float stopbandDownDb (size_t n) noexcept { return -75.0f + 10.0f * static_cast<float> (n); }

// Lanes 0 and 1, the direct path's, as a mask: the lanes of the last section when the direct path
// has one more section than the delayed one.
const Vec4 directLanes = Vec4::fromBits (0x3);

/** The framework clears allpass states this close to 0 after each block, so that they never turn denormal. */
Vec4 snappedToZero (Vec4 x) noexcept
{
    const auto threshold = 1.0e-8f;
    // Each comparison sets a lane's bits only where it holds, so and-ing keeps values beyond ±1e-8
    // and zeroes the rest, NaN too, as both comparisons fail for it.
    return x & ((x < Vec4::broadcast (-threshold)) | (x > Vec4::broadcast (threshold)));
}
} // namespace

void PolyphaseOversampler::Cascade::design (const Design::IIRPolyphaseAllpassStructure& structure, size_t channelPairs)
{
    // The sections in the framework's order: the direct path's, then the delayed path's after its pure delay.
    std::vector<float> sections;
    for (int i = 0; i < structure.directPath.size(); ++i)
        sections.push_back (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        sections.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);

    // The direct path is taken to hold the larger half: 5 sections give 3 direct and 2 delayed, 4
    // give 2 and 2.
    const auto numDelayed = sections.size() / 2;
    const auto numDirect = sections.size() - numDelayed;

    alphas.clear();
    for (size_t k = 0; k < numDirect; ++k)
    {
        // A direct section with no delayed partner gets alpha 0 in lanes 2 and 3, and
        // lastSectionLanes then keeps those lanes out of it.
        const auto delayed = k < numDelayed ? sections[numDirect + k] : 0.0f;
        alphas.push_back (Vec4::of (sections[k], sections[k], delayed, delayed));
    }

    // An allpass with alpha 0 outputs the previous input, so running the delayed lanes through it
    // would add a sample of delay.
    lastSectionLanes = numDirect > numDelayed ? directLanes : Vec4::mask (true);
    // Each pair's states sit together, alphas.size() of them, in the order run() indexes them.
    states.assign (channelPairs * alphas.size(), Vec4 {});
}

namespace
{
/** One sample through `count` allpass sections; the last one reaches only `lastLanes`. */
Vec4 throughSections (const Vec4* alphas, Vec4* states, size_t count, Vec4 lastLanes, Vec4 x) noexcept
{
    for (size_t k = 0; k < count; ++k)
    {
        // A first-order allpass in transposed form: y = a x + s, then the state becomes x - a y.
        const auto out = alphas[k] * x + states[k];
        states[k] = x - alphas[k] * out;
        // Every section but the last passes all lanes on; the last one's output is taken only
        // where lastLanes is set, and the other lanes keep their input.
        x = k + 1 < count ? out : select (lastLanes, out, x);
    }
    return x;
}
} // namespace

template <typename PerSample>
void PolyphaseOversampler::Cascade::run (size_t pair, size_t numSamples, PerSample&& perSample) noexcept
{
    auto* pairStates = states.data() + pair * alphas.size();

    // Cascades of up to four sections run on fixed-size copies of their alphas and states, written
    // back after the block; longer ones update the stored states in place. Both give the same
    // samples.
    switch (alphas.size())
    {
        case 1: runShort<1> (pairStates, numSamples, perSample); return;
        case 2: runShort<2> (pairStates, numSamples, perSample); return;
        case 3: runShort<3> (pairStates, numSamples, perSample); return;
        case 4: runShort<4> (pairStates, numSamples, perSample); return;
        default: break;
    }

    const auto filter = [this, pairStates] (Vec4 x)
    { return throughSections (alphas.data(), pairStates, alphas.size(), lastSectionLanes, x); };

    for (size_t i = 0; i < numSamples; ++i)
        perSample (i, filter);
}

template <size_t numSections, typename PerSample>
void PolyphaseOversampler::Cascade::runShort (Vec4* pairStates, size_t numSamples, PerSample& perSample) const noexcept
{
    std::array<Vec4, numSections> a;
    std::array<Vec4, numSections> s;
    std::copy_n (alphas.begin(), numSections, a.begin());
    std::copy_n (pairStates, numSections, s.begin());
    const auto lastLanes = lastSectionLanes;

    const auto filter = [&a, &s, lastLanes] (Vec4 x) { return throughSections (a.data(), s.data(), numSections, lastLanes, x); };

    for (size_t i = 0; i < numSamples; ++i)
        perSample (i, filter);

    // Without this write-back the next block would start from the states this one started from.
    std::copy_n (s.begin(), numSections, pairStates);
}

void PolyphaseOversampler::Cascade::snapStatesToZero() noexcept
{
    for (auto& state : states)
        state = snappedToZero (state);
}

// numPairs rounds up: 3 channels give 2 pairs, and the second pair's missing channel is read from
// silence and written to discard.
PolyphaseOversampler::PolyphaseOversampler (size_t channels, size_t numStages)
    : numChannels (channels), numPairs ((channels + 1) / 2), stages (numStages)
{
    for (size_t n = 0; n < stages.size(); ++n)
    {
        stages[n].up.design (Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionUp (n), stopbandUpDb (n)),
                             numPairs);
        stages[n].down.design (
            Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionDown (n), stopbandDownDb (n)), numPairs);
        stages[n].downDelays.assign (numPairs, Vec4 {});
    }

    // The framework measures the filters' phase delay; one channel is enough to ask it.
    latency = juce::dsp::Oversampling<float> (1, numStages, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                              true, false)
                  .getLatencyInSamples();
}

// Example: 2 channels, 3 stages and 64 samples give rows of 128, 256 and 512 per channel, 1792
// floats, plus two rows of 512, for 2816 in all.
size_t PolyphaseOversampler::workspaceSize (size_t numChannels, size_t numStages, size_t maxSamples) noexcept
{
    // Each stage's rows, then a silent and a discarded row of the last stage's length.
    size_t total = 0;
    auto rowLength = maxSamples;
    for (size_t stage = 0; stage < numStages; ++stage)
    {
        rowLength *= 2;
        total += numChannels * rowLength;
    }
    return total + 2 * rowLength;
}

// Carves the rows out of the workspace in stage order without allocating; the workspace must hold
// workspaceSize() floats for the same channels, stages and maxSamples.
void PolyphaseOversampler::initProcessing (size_t maxSamples, float* workspace) noexcept
{
    auto rowLength = maxSamples;
    auto* next = workspace;

    for (auto& stage : stages)
    {
        rowLength *= 2;
        stage.rows.clear();
        for (size_t channel = 0; channel < numChannels; ++channel, next += rowLength)
            stage.rows.push_back (next);
    }

    // Only silence is zeroed: nothing writes to it afterwards, while discard only receives outputs
    // that nothing reads.
    std::fill_n (next, rowLength, 0.0f);
    silence = next;
    discard = next + rowLength;
    reset();
}

void PolyphaseOversampler::initProcessing (size_t maxSamples)
{
    ownWorkspace.assign (workspaceSize (numChannels, stages.size(), maxSamples), 0.0f);
    initProcessing (maxSamples, ownWorkspace.data());
}

void PolyphaseOversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        std::fill (stage.up.states.begin(), stage.up.states.end(), Vec4 {});
        std::fill (stage.down.states.begin(), stage.down.states.end(), Vec4 {});
        std::fill (stage.downDelays.begin(), stage.downDelays.end(), Vec4 {});
    }
}

juce::dsp::AudioBlock<float> PolyphaseOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept
{
    // Input channels past numChannels are ignored; the returned block has only the channels given.
    const auto numInputChannels = std::min (input.getNumChannels(), numChannels);
    auto numSamples = input.getNumSamples();

    // The first stage upsamples the block's channels, the others every channel of the stage before.
    for (size_t pair = 0; pair < (numInputChannels + 1) / 2; ++pair)
        upsamplePair (stages.front(), pair, input.getChannelPointer (2 * pair),
                      2 * pair + 1 < numInputChannels ? input.getChannelPointer (2 * pair + 1) : silence, numSamples);

    for (size_t s = 1; s < stages.size(); ++s)
    {
        // Each stage doubles what the next one reads: 64 host samples give rows of 128, then 256,
        // then 512, and the block returned holds 512.
        numSamples *= 2;
        const auto& rows = stages[s - 1].rows;
        for (size_t pair = 0; pair < numPairs; ++pair)
            upsamplePair (stages[s], pair, rows[2 * pair], 2 * pair + 1 < numChannels ? rows[2 * pair + 1] : silence,
                          numSamples);
    }

    for (auto& stage : stages)
        stage.up.snapStatesToZero();

    return { stages.back().rows.data(), numInputChannels, 2 * numSamples };
}

void PolyphaseOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept
{
    const auto numOutputChannels = std::min (output.getNumChannels(), numChannels);
    // Outputs of the last stage's downsampling: 64 host samples at 8x give 256, halved per stage
    // to 128 and then 64 into the output.
    auto numSamples = output.getNumSamples() << (stages.size() - 1);

    for (size_t s = stages.size() - 1; s > 0; --s)
    {
        auto& rows = stages[s - 1].rows;
        for (size_t pair = 0; pair < numPairs; ++pair)
            downsamplePair (stages[s], pair, rows[2 * pair], 2 * pair + 1 < numChannels ? rows[2 * pair + 1] : discard,
                            numSamples);
        numSamples /= 2;
    }

    for (size_t pair = 0; pair < (numOutputChannels + 1) / 2; ++pair)
        downsamplePair (stages.front(), pair, output.getChannelPointer (2 * pair),
                        2 * pair + 1 < numOutputChannels ? output.getChannelPointer (2 * pair + 1) : discard,
                        numSamples);

    for (auto& stage : stages)
        stage.down.snapStatesToZero();
}

void PolyphaseOversampler::upsamplePair (Stage& stage, size_t pair, const float* a, const float* b,
                                         size_t numSamples) noexcept
{
    auto* outA = stage.rows[2 * pair];
    // Rows hold two samples per input sample; a pair's missing second channel goes to discard.
    auto* outB = 2 * pair + 1 < numChannels ? stage.rows[2 * pair + 1] : discard;

    stage.up.run (pair, numSamples,
                  [&] (size_t i, const auto& filter)
                  {
                      // Lanes: a direct, b direct, a delayed, b delayed; the paths give the even and the odd output sample.
                      alignas (16) float y[4];
                      filter (Vec4::of (a[i], b[i], a[i], b[i])).store (y);
                      outA[2 * i] = y[0];
                      outA[2 * i + 1] = y[2];
                      outB[2 * i] = y[1];
                      outB[2 * i + 1] = y[3];
                  });
}

void PolyphaseOversampler::downsamplePair (Stage& stage, size_t pair, float* outA, float* outB,
                                           size_t numSamples) noexcept
{
    const auto* a = stage.rows[2 * pair];
    const auto* b = 2 * pair + 1 < numChannels ? stage.rows[2 * pair + 1] : silence;
    auto delay = stage.downDelays[pair];
    const auto half = Vec4::broadcast (0.5f);

    stage.down.run (pair, numSamples,
                    [&] (size_t i, const auto& filter)
                    {
                        // The even samples go through the direct path, the odd ones through the delayed path, one sample later.
                        const Vec4 y = filter (Vec4::of (a[2 * i], b[2 * i], a[2 * i + 1], b[2 * i + 1]));
                        // Lanes 0 and 1 average the direct path's output with the delayed path's
                        // output from one sample before; lanes 2 and 3 are not used.
                        const Vec4 out = (delay + y) * half;
                        // Moves lanes 2 and 3, the delayed path, into lanes 0 and 1 for the next
                        // sample's sum.
                        delay = y.swapHalves();
                        outA[i] = out.lane<0>();
                        outB[i] = out.lane<1>();
                    });

    // Stored back so that the next block continues the same one-sample delay.
    stage.downDelays[pair] = delay;
}
