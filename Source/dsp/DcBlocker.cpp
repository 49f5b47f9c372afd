/*
 * Designs one high-pass and copies its coefficients into both lanes, then keeps one
 * double-precision state per two channels. process() filters four channels per call and passes the
 * rest to a one- or two-pair call whose last pair may hold only one real channel. Each call copies
 * its states in, filters sample by sample and writes them back.
 */
#include "DcBlocker.h"

void DcBlocker::prepare (double sampleRate, int channels)
{
    const auto design = juce::dsp::IIR::Coefficients<double>::makeHighPass (sampleRate, cutoffHz,
                                                                           juce::MathConstants<double>::sqrt2 * 0.5);
    for (size_t i = 0; i < coefficients.size(); ++i)
        coefficients[i] = Vec2d::broadcast (design->getRawCoefficients()[i]);

    // A negative count becomes zero; five channels need three pair states.
    numChannels = static_cast<size_t> (std::max (channels, 0));
    filters.assign ((numChannels + 1) / 2, {});
}

void DcBlocker::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto count = std::min (block.getNumChannels(), numChannels);
    size_t pair = 0;

    for (; 2 * pair + 4 <= count; pair += 2)
        processPairs<2, true> (block, pair);

    // With seven channels, one four-channel call covers 0 to 3, and the remaining 3 take a
    // two-pair call whose second pair holds channel 6 only.
    switch (count - 2 * pair)
    {
        case 1: processPairs<1, false> (block, pair); break;
        case 2: processPairs<1, true> (block, pair); break;
        case 3: processPairs<2, false> (block, pair); break;
        default: break;
    }
}

template <size_t numPairs, bool lastPairFull>
void DcBlocker::processPairs (const juce::dsp::AudioBlock<float>& block, size_t firstPair) noexcept
{
    std::array<Biquad<Vec2d>, numPairs> states;
    std::array<float*, 2 * numPairs> samples {};
    float unused = 0.0f;

    for (size_t p = 0; p < numPairs; ++p)
        states[p] = filters[firstPair + p];

    // Without a full last pair, the final pointer stays null and is never read, since that lane
    // writes to `unused`.
    for (size_t k = 0; k < samples.size() - (lastPairFull ? 0 : 1); ++k)
        samples[k] = block.getChannelPointer (2 * firstPair + k);

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        for (size_t p = 0; p < numPairs; ++p)
        {
            // The unused lane of an odd channel count filters silence.
            const auto full = lastPairFull || p + 1 < numPairs;
            auto* a = samples[2 * p] + i;
            auto* b = full ? samples[2 * p + 1] + i : &unused;
            states[p].process (Vec2d::of (*a, full ? *b : 0.0f), coefficients).storeNarrowed (a, b);
        }
    }

    // Writing the states back carries each recursion into the next block.
    std::copy (states.begin(), states.end(), filters.begin() + static_cast<std::ptrdiff_t> (firstPair));
}

void DcBlocker::reset() noexcept
{
    for (auto& filter : filters)
        filter.reset();
}
