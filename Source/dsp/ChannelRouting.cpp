/*
 * Works out, for one channel layout, each channel's role and its left/right pairs. Named layouts
 * map speaker types to roles through fixed lists and find pairs by looking up each partner pair of
 * a fixed table; discrete layouts go by channel order instead. build() takes each channel's role,
 * collects the centre and LFE channels in order, then takes the pairs, replacing whatever an
 * earlier build left.
 */
#include "ChannelRouting.h"

namespace
{
using Type = juce::AudioChannelSet::ChannelType;

// Left/right partners in the order the pairs are formed.
constexpr std::pair<Type, Type> pairTypes[] {
    { Type::left, Type::right },
    { Type::leftSurround, Type::rightSurround },
    { Type::leftSurroundRear, Type::rightSurroundRear },
    { Type::leftSurroundSide, Type::rightSurroundSide },
    { Type::topFrontLeft, Type::topFrontRight },
    { Type::topRearLeft, Type::topRearRight },
    { Type::topSideLeft, Type::topSideRight },
    { Type::wideLeft, Type::wideRight },
    { Type::bottomFrontLeft, Type::bottomFrontRight },
    { Type::bottomRearLeft, Type::bottomRearRight },
    { Type::leftCentre, Type::rightCentre },
    { Type::bottomSideLeft, Type::bottomSideRight },
    { Type::proximityLeft, Type::proximityRight },
};
} // namespace

// Tests the lists in turn and returns Other for any type in none of them.
ChanRole ChannelRouting::roleOf (Type type) noexcept
{
    const auto isOneOf = [type] (std::initializer_list<Type> types)
    { return std::find (types.begin(), types.end(), type) != types.end(); };

    if (isOneOf ({ Type::left, Type::leftSurround, Type::leftCentre, Type::leftSurroundSide, Type::topFrontLeft,
                   Type::topRearLeft, Type::leftSurroundRear, Type::wideLeft, Type::topSideLeft, Type::bottomFrontLeft,
                   Type::proximityLeft, Type::bottomSideLeft, Type::bottomRearLeft }))
        return ChanRole::Left;

    if (isOneOf ({ Type::right, Type::rightSurround, Type::rightCentre, Type::rightSurroundSide, Type::topFrontRight,
                   Type::topRearRight, Type::rightSurroundRear, Type::wideRight, Type::topSideRight,
                   Type::bottomFrontRight, Type::proximityRight, Type::bottomSideRight, Type::bottomRearRight }))
        return ChanRole::Right;

    if (isOneOf ({ Type::centre, Type::centreSurround, Type::topFrontCentre, Type::topRearCentre,
                   Type::bottomFrontCentre, Type::bottomRearCentre }))
        return ChanRole::Centre;

    if (isOneOf ({ Type::LFE, Type::LFE2 }))
        return ChanRole::Lfe;

    return ChanRole::Other;
}

ChanRole ChannelRouting::roleOf (const juce::AudioChannelSet& layout, int channel) noexcept
{
    if (! layout.isDiscreteLayout())
        return roleOf (layout.getTypeOfChannel (channel));

    // Discrete layouts go by position: with five channels, 1 and 3 are Right, 0 and 2 Left, and 4,
    // having no partner, is Centre.
    if (channel % 2 == 1)
        return ChanRole::Right;

    return channel + 1 < layout.size() ? ChanRole::Left : ChanRole::Centre;
}

std::vector<StereoPair> ChannelRouting::pairsOf (const juce::AudioChannelSet& layout)
{
    std::vector<StereoPair> result;

    if (layout.isDiscreteLayout())
    {
        // Steps by two and stops before an odd last channel, so five channels give (0,1) and
        // (2,3), leaving channel 4 unpaired as roleOf's Centre.
        for (int left = 0; left + 1 < layout.size(); left += 2)
            result.push_back ({ left, left + 1 });
        return result;
    }

    // Pairs come in the table's order, not channel order, and only when the layout holds both
    // partners; a lone left or right type keeps its role but joins no pair.
    for (const auto& [leftType, rightType] : pairTypes)
    {
        const auto left = layout.getChannelIndexForType (leftType);
        const auto right = layout.getChannelIndexForType (rightType);

        if (left >= 0 && right >= 0)
            result.push_back ({ left, right });
    }

    return result;
}

void ChannelRouting::build (const juce::AudioChannelSet& layout)
{
    // Both lists are cleared first so that a rebuild keeps nothing of the previous layout.
    chanRoles.clear();
    centreLfeChannels.clear();

    for (int channel = 0; channel < layout.size(); ++channel)
    {
        const auto role = roleOf (layout, channel);
        chanRoles.push_back (role);

        if (role == ChanRole::Centre || role == ChanRole::Lfe)
            centreLfeChannels.push_back (channel);
    }

    stereoPairs = pairsOf (layout);
}
