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

    static ChanRole roleOf (juce::AudioChannelSet::ChannelType type) noexcept;
    static std::vector<StereoPair> pairsOf (const juce::AudioChannelSet& layout);

private:
    std::vector<ChanRole> chanRoles;
    std::vector<StereoPair> stereoPairs;
    std::vector<int> centreLfeChannels;
};
