#pragma once

#include "Biquad.h"
#include "Vec2d.h"

#include <juce_dsp/juce_dsp.h>

/**
    Removes DC from every output channel after asymmetric processing, which can shift the
    waveform's mean: a 20 Hz second-order Butterworth high-pass per channel at the host rate.

    It runs in double precision: with its poles this close to 1, a float filter's rounding
    comes out amplified as low-frequency noise of up to about -70 dBFS. Channels are filtered
    two to an SSE2 register, two registers in one loop so that their recursions overlap.
*/
class DcBlocker
{
public:
    static constexpr double cutoffHz = 20.0;

    /** Designs the filter and sizes it for a channel count, states cleared. Allocates. */
    void prepare (double sampleRate, int numChannels);

    /** Filters the block's channels (at most the prepared count) in place. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    void reset() noexcept;

private:
    template <size_t numPairs, bool lastPairFull>
    void processPairs (const juce::dsp::AudioBlock<float>& block, size_t firstPair) noexcept;

    Biquad<Vec2d>::Coefficients coefficients {};
    std::vector<Biquad<Vec2d>> filters; // channels two by two; an odd count leaves the last second lane unused
    size_t numChannels = 0;
};
