// Costs of the editor's animated parts: one OpenGL frame on the render thread, rasterisation
// included, and the message-thread work behind it (history push, meter tick and labels, curve
// hand-over). Needs a display: tools/with-display.sh build/bench/morvane_gl_bench

#include "editor/PluginEditor.h"
#include "state/ParameterIds.h"
#include "ui/IOSPicker.h"

#include <benchmark/benchmark.h>

namespace juce
{
// JUCE's own message-queue step, to let the window come up before measuring.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using namespace juce::gl;

namespace
{
TalvoraAudioProcessor* processor = nullptr;
TalvoraAudioProcessorEditor* editor = nullptr;

const CurvePoints kneeCurve { { -180.0f, -180.0f }, { -40.0f, -40.0f }, { 0.0f, -20.0f } };

template <typename ComponentType>
ComponentType& child (const char* componentID)
{
    return *dynamic_cast<ComponentType*> (editor->findChildWithID (componentID));
}

void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

/** A frame with a full history, the band and every cursor of the shown curve. */
void prepareScene (int curve, bool asymmetric)
{
    auto* asym = processor->getParameters().getParameter (ParameterIds::asymMode);
    asym->setValueNotifyingHost (asymmetric ? 1.0f : 0.0f);
    child<IOSPicker> ("curveModePicker").setSelectedIndex (curve, true);

    auto& feed = const_cast<AnalysisFeed&> (processor->getAnalysisFeed());

    for (int slot = 0; slot < AnalysisFeed::numSlots; ++slot)
    {
        feed.setEnvLevel (static_cast<FeedSlot> (slot), 0.1f);
        feed.setGainDb (static_cast<FeedSlot> (slot), -6.0f);
    }

    for (auto mode : { CurveMode::Stereo, CurveMode::Mid, CurveMode::Side })
        processor->updateCurve (mode, kneeCurve, { 1, 1 });

    editor->poll();

    for (int i = 0; i < LevelHistory::historyLength; ++i)
        editor->pushHistorySample();

    child<GainChangeMeter> ("gainMeter").sampleFeed();
    editor->getGLRenderer().publishFrame();
}

/** Render thread: spoils the mark a frame leaves in the window's buffer, so that the next
    frame draws the whole window, as after the buffer was lost. */
void spoilMark()
{
    const auto width = juce::roundToInt (editor->getWidth() * juce::OpenGLContext::getContextAttachedTo (*editor)->getRenderingScale());
    glEnable (GL_SCISSOR_TEST);
    glScissor (width - 1, 0, 1, 1);
    glClearColor (0.5f, 0.25f, 0.75f, 1.0f);
    glClear (GL_COLOR_BUFFER_BIT);
    glDisable (GL_SCISSOR_TEST);
}

/** Times the editor's frames on the render thread, rasterisation included; the hand-over to
    that thread is not counted. Whole frames draw everything; the others follow a meter and
    cursors that move a little between frames, as music moves them, and redraw only that. */
void renderFrames (benchmark::State& state, int curve, bool asymmetric, bool whole)
{
    prepareScene (curve, asymmetric);
    auto* context = juce::OpenGLContext::getContextAttachedTo (*editor);
    auto& feed = const_cast<AnalysisFeed&> (processor->getAnalysisFeed());
    auto& meter = child<GainChangeMeter> ("gainMeter");
    auto step = 0;

    for (auto _ : state)
    {
        if (! whole)
        {
            const auto offsetDb = (step++ % 2 == 0) ? 0.0f : 0.7f;

            for (int slot = 0; slot < AnalysisFeed::numSlots; ++slot)
            {
                feed.setEnvLevel (static_cast<FeedSlot> (slot), 0.1f * std::pow (10.0f, offsetDb / 20.0f));
                feed.setGainDb (static_cast<FeedSlot> (slot), -6.0f + offsetDb);
            }

            meter.sampleFeed();
            editor->getGLRenderer().publishFrame();
        }

        double seconds = 0.0;
        context->executeOnGLThread ([&seconds, whole] (juce::OpenGLContext&)
        {
            if (whole)
                spoilMark();

            const auto start = juce::Time::getHighResolutionTicks();
            editor->renderOpenGL();
            glFinish();
            seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        }, true);
        state.SetIterationTime (seconds);
    }
}

void frameStereo (benchmark::State& state) { renderFrames (state, 0, false, true); }
void frameStereoAsymmetric (benchmark::State& state) { renderFrames (state, 0, true, true); }
void frameMid (benchmark::State& state) { renderFrames (state, 1, false, true); }
void frameMeterAndCursors (benchmark::State& state) { renderFrames (state, 0, false, false); }

void historyPush (benchmark::State& state)
{
    for (auto _ : state)
        editor->pushHistorySample();
}

void meterFeedSample (benchmark::State& state)
{
    auto& meter = child<GainChangeMeter> ("gainMeter");

    for (auto _ : state)
        meter.sampleFeed();
}

void meterPaint (benchmark::State& state)
{
    auto& meter = child<GainChangeMeter> ("gainMeter");
    juce::Image image (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        meter.paint (g);
    }
}

void curveHandOver (benchmark::State& state)
{
    DisplayedCurve curve;

    for (auto _ : state)
        curve.setCurve (kneeCurve, { 1, 1 }, -180.0f);
}
} // namespace

BENCHMARK (frameStereo)->UseManualTime()->MeasureProcessCPUTime()->Unit (benchmark::kMillisecond);
BENCHMARK (frameStereoAsymmetric)->UseManualTime()->MeasureProcessCPUTime()->Unit (benchmark::kMillisecond);
BENCHMARK (frameMid)->UseManualTime()->MeasureProcessCPUTime()->Unit (benchmark::kMillisecond);
BENCHMARK (frameMeterAndCursors)->UseManualTime()->MeasureProcessCPUTime()->Unit (benchmark::kMillisecond);
BENCHMARK (historyPush);
BENCHMARK (meterFeedSample);
BENCHMARK (meterPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (curveHandOver)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;

    TalvoraAudioProcessor plugin (Edition::Stereo, TalvoraAudioProcessorEditor::create);
    std::unique_ptr<TalvoraAudioProcessorEditor> window (dynamic_cast<TalvoraAudioProcessorEditor*> (plugin.createEditor()));
    processor = &plugin;
    editor = window.get();

    window->addToDesktop (0);
    window->setVisible (true);
    runMessageLoopFor (1500);

    prepareScene (0, false);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
