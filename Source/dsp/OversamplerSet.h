#pragma once

#include "OversamplingMode.h"
#include "PolyphaseOversampler.h"

/**
    The 2x, 4x and 8x oversamplers of one bus: half-band polyphase IIR stages at maximum
    quality. Mode 0 (1x) has none. Only one mode runs at a time, so all take their buffers from
    one workspace.
*/
class OversamplerSet
{
public:
    using Oversampler = PolyphaseOversampler;

    /**
        Replaces the oversamplers, each for host blocks of up to maxWorkingSamples working samples
        (a quarter of them for 4x); none for a bus without channels. Allocates.
    */
    void create (int numChannels, int maxWorkingSamples);

    /** The oversampler of a mode, or nullptr for 1x or when none exists. */
    Oversampler* forMode (int mode) noexcept;

    /** Clears the filter states of every oversampler. */
    void reset() noexcept;


    /**
        The mode's latency in whole host samples, the nearest to the exact one (4.95 reports 5,
        not 4), so that a host aligning other tracks is off by half a sample at most. 0 for 1x
        or without oversamplers.
    */
    int latencyFor (int mode) const noexcept { return static_cast<int> (std::lround (exactLatencyFor (mode))); }

    /** The mode's latency in host samples with its fraction. */
    float exactLatencyFor (int mode) const noexcept;

private:
    std::array<std::unique_ptr<Oversampler>, OversamplingMode::count - 1> oversamplers;
    std::vector<float> workspace;
};
