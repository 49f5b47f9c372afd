#pragma once

#include <juce_dsp/juce_dsp.h>

/**
    Switches the oversampling mode while playing without a click. The output fades out in the old
    mode, the mode changes between two samples, and the output fades back in in the new mode, each
    over fadeSeconds with a raised-cosine shape, so that neither the oversamplers' fresh states nor
    the step in latency are heard. The first block after preparation or a host's reset takes its
    mode at once.
*/
class ModeSwitchFade
{
public:
    static constexpr double fadeSeconds = 0.005;

    /** Where a block switches: the samples it runs in the old mode, and whether the mode changes after them. */
    struct Split
    {
        size_t before;
        bool switches;
    };

    void prepare (double hostRate) noexcept;

    /** The next block takes its mode at once. */
    void restart() noexcept { primed = false; }

    /** Starts a block of n host samples in which `wanted` is the mode asked for. */
    Split begin (int wanted, size_t numSamples) noexcept;

    /** The mode the audio runs in now. */
    int running() const noexcept { return runningMode; }

    /** Changes the running mode at the split; the fade in starts there. */
    void switchTo (int mode) noexcept { runningMode = mode; }

    /** Applies this block's fades to its host samples; nothing while no switch is under way. */
    void apply (const juce::dsp::AudioBlock<float>& block) noexcept;

private:
    enum class Phase
    {
        steady,
        fadingOut,
        fadingIn
    };

    float gainAt (size_t position) const noexcept;

    Phase phase = Phase::steady;
    size_t position = 0; // samples of the current fade done
    size_t length = 1;
    int runningMode = 0;
    bool primed = false;
};
