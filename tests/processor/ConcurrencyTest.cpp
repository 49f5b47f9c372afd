#include "ProcessorHarness.h"

#include "dsp/CurveHandover.h"
#include "state/ParameterIds.h"

#include <thread>

namespace id = ParameterIds;

TEST (Concurrency, ParameterChangesAndCurveEditsWhileBlocksRun)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    h.set (id::asymMode, 1.0f);
    h.prepare (48000.0, 64);

    std::atomic<bool> done { false };
    std::thread editor (
        [&]
        {
            juce::Random random (7);
            auto& tree = h->getParameters();

            while (! done)
            {
                for (auto* parameterId : { id::attack, id::release, id::lowCut, id::rmsTime, id::oversampling, id::rmsBlend,
                                         id::outGain, id::mix, id::scTrim })
                    tree.getParameter (parameterId)->setValueNotifyingHost (random.nextFloat());

                const auto knee = -10.0f - 50.0f * random.nextFloat();
                h->updateCurve (static_cast<CurveMode> (random.nextInt (3)),
                                { { -180.0f, -180.0f }, { knee, knee }, { 0.0f, knee * 0.5f } }, { 0, 0 });
            }
        });

    const auto signal = [] (int channel, int64_t i) { return 0.8f * std::sin (0.01f * static_cast<float> (i + 13 * channel)); };

    for (int blockIndex = 0; blockIndex < 3000; ++blockIndex)
    {
        const auto out = h.block (signal, 64);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 64; ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (channel, i)));
    }

    done = true;
    editor.join();
}

TEST (CurveHandover, KeepsTheCurveABlockUsesAliveAndFreesTheRest)
{
    CurveHandover handover;
    auto make = [] (float y)
    {
        auto curve = std::make_shared<MonotoneSpline>();
        curve->setControlPoints ({ { -100.0f, y }, { 0.0f, 0.0f } }, { 0 });
        return curve;
    };

    handover.publish (CurveMode::Mid, make (-100.0f));
    const auto& inUse = handover.acquire (CurveMode::Mid);

    for (int i = 0; i < 5; ++i)
        handover.publish (CurveMode::Mid, make (-90.0f + static_cast<float> (i)));

    EXPECT_EQ (handover.numRetained(), 1u) << "only the curve the block holds is kept";
    EXPECT_FLOAT_EQ (inUse.evaluate (-100.0f), -100.0f);

    handover.release (CurveMode::Mid);
    EXPECT_FLOAT_EQ (handover.acquire (CurveMode::Mid).evaluate (-100.0f), -86.0f);
    handover.release (CurveMode::Mid);

    handover.publish (CurveMode::Mid, make (-50.0f));
    EXPECT_EQ (handover.numRetained(), 0u);
}
