#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** What a channel of the main bus is to the pipeline. */
enum class ChanRole : std::uint8_t
{
    Left = 0,
    Right = 1,
    Centre = 2,
    Lfe = 3,
    Other = 4
};

/** Indices of the two channels of one left/right pair of the layout. */
struct StereoPair
{
    int left = 0;
    int right = 0;

    bool operator== (const StereoPair& other) const noexcept { return left == other.left && right == other.right; }
};

/**
    Folds any channel layout to two lanes: the role of every channel and the left/right
    pairs that the detector sums into the left and right lanes and the gains act on.

    A named layout pairs its channels by their types. A discrete layout (channels that name no
    speaker: any count above 16, and what some hosts hand out at every count) pairs them by
    order: 1 and 2, 3 and 4, and so on, each pair as a left and a right; an odd last channel
    is a centre.
*/
class ChannelRouting
{
public:
    /** Rebuilds everything for a layout. Allocates; not for the audio thread. */
    void build (const juce::AudioChannelSet& layout);

    const std::vector<ChanRole>& roles() const noexcept { return chanRoles; }
    const std::vector<StereoPair>& pairs() const noexcept { return stereoPairs; }

    /** Channels of centre or LFE role, in channel order. */
    const std::vector<int>& centreAndLfe() const noexcept { return centreLfeChannels; }

    /** Whether the gains act on any channel: only paired, centre and LFE channels take them. */
    bool anyChannelTakesGain() const noexcept { return ! stereoPairs.empty() || ! centreLfeChannels.empty(); }

    static ChanRole roleOf (juce::AudioChannelSet::ChannelType type) noexcept;

    /** The role of a channel of a layout: by its type, or by its place in a discrete layout. */
    static ChanRole roleOf (const juce::AudioChannelSet& layout, int channel) noexcept;
    static std::vector<StereoPair> pairsOf (const juce::AudioChannelSet& layout);

private:
    std::vector<ChanRole> chanRoles;
    std::vector<StereoPair> stereoPairs;
    std::vector<int> centreLfeChannels;
};
