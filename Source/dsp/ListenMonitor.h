#pragma once

#include "ChannelRouting.h"
#include "ListenMode.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

/**
    Turns the processed working block into what the listen mode plays.

    Sidechain plays the detector's lanes the way their gains reach the channels: the left lane
    on the left channel of every pair, the right lane on the right one, their mean on the centre
    and LFE channels (the left lane alone with one input). Delta plays the output at unity curve
    gain minus the processed output. Channels the curves never act on are silent in both.

    A change of mode dips the output out and back in over a fade, so that switching never clicks.
*/
class ListenMonitor
{
public:
    using Block = juce::dsp::AudioBlock<float>;

    /** What the monitor plays from, besides the processed block; all at the working rate. */
    struct Inputs
    {
        Block dry;                // the input, aligned with the processed block (Delta)
        const float* flatFactors; // per-sample unity-curve factors (the output gain), or null for flatFactor
        float flatFactor;
        const float* laneL; // the detector's lanes after trim and low cut (Sidechain)
        const float* laneR;
    };

    /** Sizes the storage for a layout and blocks of up to n working samples. Allocates. */
    void prepare (int numMainChannels, size_t maxWorkingSamples);

    /** Takes the mode wanted for the next block. False while the output is the processed signal alone. */
    bool begin (ListenMode mode) noexcept;

    bool wantsDry() const noexcept { return current == ListenMode::Delta || target == ListenMode::Delta; }
    bool wantsLanes() const noexcept { return current == ListenMode::Sidechain || target == ListenMode::Sidechain; }

    /** Working storage of n samples for the unity-curve factors; grows past the prepared size. */
    float* flatFactorStorage (size_t numSamples);

    /** Working storage of two lanes of n samples; grows past the prepared size. */
    Block laneStorage (size_t numSamples);

    /** Replaces the processed block (the channels of the routing) with the listen signal. */
    void render (const Block& working, const ChannelRouting& routing, int numInputs, const Inputs& inputs,
                 size_t fadeSamples) noexcept;

private:
    enum class Source : std::uint8_t
    {
        Untouched,
        LeftLane,
        RightLane,
        MeanOfLanes
    };

    void mapChannels (const ChannelRouting& routing, int numInputs, size_t numChannels) noexcept;
    void renderSegment (const Block& working, const Inputs& inputs, ListenMode mode, size_t start, size_t length,
                        float gainStart, float gainStep, bool twoLanes) noexcept;

    ListenMode current = ListenMode::Off;
    ListenMode target = ListenMode::Off;
    enum class Phase
    {
        Steady,
        FadingOut,
        FadingIn
    } phase = Phase::Steady;
    size_t fadePos = 0;
    bool fresh = true;

    std::vector<Source> sources;
    std::vector<float> flat;
    juce::AudioBuffer<float> lanes;
};
