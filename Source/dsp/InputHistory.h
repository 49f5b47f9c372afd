#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

/**
    The latest host-rate input of every main channel, so that a new oversampling mode can rebuild
    the lookahead's delayed audio at its own rate instead of starting from silence.
*/
class InputHistory
{
public:
    using Block = juce::dsp::AudioBlock<float>;

    /** Keeps at least `numSamples` samples of each channel. Allocates. */
    void prepare (int numChannels, int numSamples)
    {
        channels = static_cast<size_t> (std::max (numChannels, 0));
        size = static_cast<size_t> (juce::nextPowerOfTwo (std::max (numSamples, 1)));
        ring.assign (channels * size, 0.0f);
        forget();
    }

    void forget() noexcept { recorded = 0; }

    void record (const Block& block) noexcept
    {
        const auto n = block.getNumSamples();
        for (size_t c = 0; c < std::min (channels, block.getNumChannels()); ++c)
        {
            const auto* in = block.getChannelPointer (c);
            for (size_t i = 0; i < n; ++i)
                ring[c * size + ((end + i) & (size - 1))] = in[i];
        }

        end = (end + n) & (size - 1);
        recorded = std::min (recorded + n, size);
    }

    /** How many samples before the last `skip` recorded ones are there to read. */
    size_t available (size_t skip) const noexcept { return recorded > skip ? recorded - skip : 0; }

    /** Copies the samples from `back` to `back - n` samples before the end into out (n = its length). */
    void read (size_t back, const Block& out) const noexcept
    {
        const auto first = end - back;
        for (size_t c = 0; c < std::min (channels, out.getNumChannels()); ++c)
            for (size_t i = 0; i < out.getNumSamples(); ++i)
                out.getChannelPointer (c)[i] = ring[c * size + ((first + i) & (size - 1))];
    }

private:
    std::vector<float> ring;
    size_t channels = 0;
    size_t size = 1;
    size_t end = 0; // where the next sample goes
    size_t recorded = 0;
};
