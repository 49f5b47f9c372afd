#include "ProcessorHarness.h"

#include "state/ParameterIds.h"

TEST (Latency, ReportedToTheHostIsTheMeasuredDelayRoundedToTheNearestSample)
{
    // Here the delays are about 3.14, 4.43 and 4.95 samples at 2x, 4x and 8x: truncated, 8x said 4.
    for (const auto mode : { 0, 1, 2, 3 })
    {
        ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
        h.set (ParameterIds::oversampling, static_cast<float> (mode));
        h.prepare (48000.0, 256);

        const auto delay = measuredImpulseDelay (h, 256, 16);
        EXPECT_EQ (h->getLatencySamples(), std::lround (delay)) << "mode " << mode << ", measured " << delay;
    }
}
