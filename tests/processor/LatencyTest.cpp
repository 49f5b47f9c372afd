#include "ProcessorHarness.h"

#include "processor/ParameterIds.h"

namespace
{
/**
    The delay of an impulse through the processor at its default (identity) settings: the centre
    of its response, which is the delay of the low frequencies that carry most of a mix.
*/
double measuredImpulseDelay (ProcessorHarness& h, int blockSize)
{
    const auto impulse = [] (int, int64_t i) { return i == 0 ? 0.5f : 0.0f; };
    auto moment = 0.0;
    auto sum = 0.0;
    int64_t index = 0;

    for (int b = 0; b < 16; ++b)
    {
        const auto out = h.block (impulse, blockSize);

        for (int i = 0; i < blockSize; ++i, ++index)
        {
            moment += static_cast<double> (index) * out.getSample (0, i);
            sum += out.getSample (0, i);
        }
    }

    return moment / sum;
}
} // namespace

TEST (Latency, ReportedToTheHostIsTheMeasuredDelayRoundedToTheNearestSample)
{
    // Here the delays are about 3.14, 4.43 and 4.95 samples at 2x, 4x and 8x: truncated, 8x said 4.
    for (const auto mode : { 0, 1, 2, 3 })
    {
        ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
        h.set (ParameterIds::oversampling, static_cast<float> (mode));
        h.prepare (48000.0, 256);

        const auto delay = measuredImpulseDelay (h, 256);
        EXPECT_EQ (h->getLatencySamples(), std::lround (delay)) << "mode " << mode << ", measured " << delay;
    }
}
