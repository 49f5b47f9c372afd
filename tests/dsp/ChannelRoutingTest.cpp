/*
 * Tests ChannelRouting, which groups the channels of a JUCE layout into stereo pairs and gives
 * each channel a role from its type. pairsOf is checked on surround layouts. build is checked for
 * its pairs, its roles, and its list of centre and LFE channel indices. Discrete layouts pair by
 * position, and layouts without left-right partners form no pairs.
 */
#include "dsp/ChannelRouting.h"

#include <gtest/gtest.h>

using Set = juce::AudioChannelSet;

TEST (ChannelRouting, SurroundLayoutsPairInTheFixedOrder)
{
    const auto surround = ChannelRouting::pairsOf (Set::create5point1());
    // Surround indices are looked up from the layout, not written as numbers, so the test follows
    // JUCE's channel ordering.
    const auto ls = Set::create5point1().getChannelIndexForType (Set::leftSurround);
    const auto rs = Set::create5point1().getChannelIndexForType (Set::rightSurround);
    // The front pair comes first, then the surround pair.
    EXPECT_EQ (surround, (std::vector<StereoPair> { { 0, 1 }, { ls, rs } }));

    const auto immersive = Set::create7point1point4();
    const auto index = [&immersive] (Set::ChannelType type) { return immersive.getChannelIndexForType (type); };
    // For 7.1.4 the pairs are front, rear surround, side surround, top front and top rear, in that
    // order. Centre and LFE stay unpaired.
    EXPECT_EQ (ChannelRouting::pairsOf (immersive),
               (std::vector<StereoPair> { { index (Set::left), index (Set::right) },
                                          { index (Set::leftSurroundRear), index (Set::rightSurroundRear) },
                                          { index (Set::leftSurroundSide), index (Set::rightSurroundSide) },
                                          { index (Set::topFrontLeft), index (Set::topFrontRight) },
                                          { index (Set::topRearLeft), index (Set::topRearRight) } }));
}

TEST (ChannelRouting, RolesFollowTheChannelTypes)
{
    ChannelRouting routing;
    routing.build (Set::create7point1point4());
    const auto& roles = routing.roles();
    ASSERT_EQ (roles.size(), 12u);
    // In this layout index 2 is the centre and index 3 the LFE, and centreAndLfe lists both in
    // index order.
    EXPECT_EQ (roles[2], ChanRole::Centre);
    EXPECT_EQ (roles[3], ChanRole::Lfe);
    EXPECT_EQ (routing.centreAndLfe(), (std::vector<int> { 2, 3 }));

    // Types that name no speaker side, such as top middle, ambisonic and discrete, fall to Other.
    // LFE2 counts as LFE, bottomRearCentre as centre, and proximityRight as right.
    EXPECT_EQ (ChannelRouting::roleOf (Set::topMiddle), ChanRole::Other);
    EXPECT_EQ (ChannelRouting::roleOf (Set::ambisonicACN1), ChanRole::Other);
    EXPECT_EQ (ChannelRouting::roleOf (Set::discreteChannel0), ChanRole::Other);
    EXPECT_EQ (ChannelRouting::roleOf (Set::LFE2), ChanRole::Lfe);
    EXPECT_EQ (ChannelRouting::roleOf (Set::bottomRearCentre), ChanRole::Centre);
    EXPECT_EQ (ChannelRouting::roleOf (Set::proximityRight), ChanRole::Right);
}

// Discrete channels name no speaker: they pair by order, and an odd last one is a centre.
TEST (ChannelRouting, DiscreteChannelsPairByOrderWithAnOddLastAsCentre)
{
    using R = ChanRole;
    ChannelRouting routing;
    routing.build (Set::discreteChannels (5));
    // Five discrete channels form pairs 0-1 and 2-3. Channel 4 is left over and becomes a centre.
    EXPECT_EQ (routing.pairs(), (std::vector<StereoPair> { { 0, 1 }, { 2, 3 } }));
    EXPECT_EQ (routing.roles(), (std::vector<ChanRole> { R::Left, R::Right, R::Left, R::Right, R::Centre }));
    EXPECT_EQ (routing.centreAndLfe(), (std::vector<int> { 4 }));

    // Thirty-two is even, so 16 pairs use every channel and none is left as a centre.
    routing.build (Set::discreteChannels (32));
    EXPECT_EQ (routing.pairs().size(), 16u);
    EXPECT_EQ (routing.pairs().back(), (StereoPair { 30, 31 }));
    EXPECT_TRUE (routing.centreAndLfe().empty());
}

TEST (ChannelRouting, LayoutsWithoutPartnersFormNoPairs)
{
    ChannelRouting routing;
    routing.build (Set::ambisonic (1));
    EXPECT_TRUE (routing.pairs().empty());
    EXPECT_TRUE (routing.centreAndLfe().empty());
    EXPECT_FALSE (routing.anyChannelTakesGain());

    // A left channel alone is a left-role channel without a pair.
    Set lonely;
    // leftSurround has a left role, but with no rightSurround in the layout it has nothing to pair
    // with.
    lonely.addChannel (Set::centre);
    lonely.addChannel (Set::leftSurround);
    routing.build (lonely);
    EXPECT_TRUE (routing.pairs().empty());
    EXPECT_EQ (routing.roles(), (std::vector<ChanRole> { ChanRole::Centre, ChanRole::Left }));

    // Mono's single channel counts as a centre.
    routing.build (Set::mono());
    EXPECT_EQ (routing.centreAndLfe(), (std::vector<int> { 0 }));
}
