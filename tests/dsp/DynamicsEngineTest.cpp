#include "dsp/DynamicsEngine.h"

#include <gtest/gtest.h>

// The engine on its own, as a host-less user of the DSP core would drive it.
TEST (DynamicsEngine, RunsTheKneeExampleWithoutAProcessor)
{
    DynamicsEngine engine;
    engine.prepare (48000.0, 256, juce::AudioChannelSet::stereo(), 2, 0);
    engine.rebuildTimeCoefficients ([] { return TimeConstants { 25.0f, 250.0f, 50.0f, 0.0f }; });
    engine.rebuildLowCut ([] { return 9.0f; });
    engine.finishPreparation();

    MonotoneSpline knee, identity;
    knee.setControlPoints ({ { -180.0f, -180.0f }, { -20.0f, -20.0f }, { 0.0f, -10.0f } }, { 0, 0 });
    identity.setControlPoints ({ { -120.0f, -120.0f }, { 0.0f, 0.0f } }, { 0 });
    const CurveSet curves { knee, identity, identity };

    BlockSettings settings;
    settings.mix = 1.0f;
    AnalysisFeed feed;
    juce::AudioBuffer<float> buffer (2, 256);

    for (int block = 0; block < 300; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, 256);

        engine.process (juce::dsp::AudioBlock<float> (buffer), 2, {}, settings, curves, feed);
    }

    EXPECT_NEAR (buffer.getSample (0, 255), 0.2273f, 2.0e-4f);
    EXPECT_NEAR (buffer.getSample (1, 255), 0.2273f, 2.0e-4f);
    EXPECT_NEAR (feed.gainDb (FeedSlot::L), -6.85f, 0.01f);
    EXPECT_EQ (engine.latencyFor (0), 0);
    EXPECT_GT (engine.latencyFor (3), 0);
}
