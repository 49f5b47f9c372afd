/*
 * Runs the processor under load from other threads, then checks CurveHandover on its own. In the
 * stress test, one thread sets random parameter values and another publishes curves for each mode
 * and saves the state. Meanwhile the test thread reads curve snapshots and processes 3000 blocks,
 * and a shared flag stops both helpers. The handover test shows that a published curve stays alive
 * while acquired and that superseded curves nobody holds are freed.
 */
#include "ProcessorHarness.h"

#include "dsp/CurveHandover.h"
#include "state/ParameterIds.h"

#include <functional>
#include <thread>

namespace id = ParameterIds;

// Other threads automate parameters, publish curves and save the state while blocks run; the
// output and every published curve stay finite. CI also runs it under ThreadSanitizer.
TEST (Concurrency, AutomationCurveEditsAndSavesWhileBlocksRun)
{
    ProcessorHarness h (Edition::Stereo, juce::AudioChannelSet::stereo());
    h.set (id::asymMode, 1.0f);
    h.prepare (48000.0, 64);

    std::atomic<bool> done { false };
    const auto untilDone = [&done] (std::function<void (int)> step)
    {
        // step is copied into the thread while done is shared; the counter passed to step grows by
        // one each pass.
        return std::thread ([&done, step] { for (int i = 0; ! done; ++i) step (i); });
    };

    // A fixed seed gives the same value sequence on every run; mutable lets nextFloat advance the
    // copy the lambda holds.
    std::thread automation = untilDone ([&, random = juce::Random (7)] (int) mutable
    {
        for (auto* parameterId : { id::attack, id::release, id::lowCut, id::rmsTime, id::oversampling, id::rmsBlend,
                                   id::outGain, id::mix, id::scTrim })
            h->getParameters().getParameter (parameterId)->setValueNotifyingHost (random.nextFloat());
    });

    std::thread editor = untilDone ([&] (int i)
    {
        const auto knee = -10.0f - static_cast<float> (i % 50);
        // The knee sweeps from -10 to -59, and the mode argument cycles through casts of 0, 1 and
        // 2.
        h->updateCurve (static_cast<CurveMode> (i % 3), { { -180.0f, -180.0f }, { knee, knee }, { 0.0f, knee * 0.5f } }, { 0, 0 });

        juce::MemoryBlock state;
        h->getStateInformation (state);
    });

    const auto signal = [] (int channel, int64_t i) { return 0.8f * std::sin (0.01f * static_cast<float> (i + 13 * channel)); };
    auto finite = true;

    // 3000 blocks of 64 are 192000 samples, 4 s at 48 kHz.
    for (int blockIndex = 0; blockIndex < 3000; ++blockIndex)
    {
        // finite accumulates with &&, so once a value is not finite the later checks are skipped.
        for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
            finite = finite && std::isfinite (h->getCurveSnapshot (mode)->evaluate (-30.0f));

        const auto out = h.block (signal, 64);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 64; ++i)
                finite = finite && std::isfinite (out.getSample (channel, i));
    }

    // The helpers stop only after the last block, so they run over the whole loop.
    done = true;
    automation.join();
    editor.join();
    EXPECT_TRUE (finite);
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
    // This reference points to the curve that acquire holds; it must stay valid until release.
    const auto& inUse = handover.acquire (CurveMode::Mid);

    for (int i = 0; i < 5; ++i)
        handover.publish (CurveMode::Mid, make (-90.0f + static_cast<float> (i)));

    // The five newer curves replace one another, and each superseded one that is not acquired is
    // freed.
    EXPECT_EQ (handover.numRetained(), 1u) << "only the curve the block holds is kept";
    EXPECT_FLOAT_EQ (inUse.evaluate (-100.0f), -100.0f);

    handover.release (CurveMode::Mid);
    // The last publish used y = -90 + 4 = -86 at x = -100, so acquire now gives the newest curve.
    EXPECT_FLOAT_EQ (handover.acquire (CurveMode::Mid).evaluate (-100.0f), -86.0f);
    handover.release (CurveMode::Mid);

    handover.publish (CurveMode::Mid, make (-50.0f));
    // With nothing acquired, the released curve is freed on the next publish.
    EXPECT_EQ (handover.numRetained(), 0u);
}
