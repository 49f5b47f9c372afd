// Costs of the editor's animated parts: one OpenGL frame (on the render thread, with the
// rasterisation finished), and the message-thread work behind it (history push, meter tick,
// meter labels, curve hand-over).

#include "gl/GLTestSupport.h"
#include "gl/TestEditor.h"

#include <benchmark/benchmark.h>

using namespace juce::gl;

namespace
{
TalvoraAudioProcessor* processor = nullptr;
gltest::TestEditor* editor = nullptr;

const CurvePoints kneeCurve { { -180.0f, -180.0f }, { -40.0f, -40.0f }, { 0.0f, -20.0f } };

void setLevels (float db)
{
    auto& feed = gltest::feedOf (*processor);

    for (int slot = 0; slot < AnalysisFeed::numSlots; ++slot)
    {
        feed.setEnvLevel (static_cast<FeedSlot> (slot), gltest::linear (db));
        feed.setGainDb (static_cast<FeedSlot> (slot), -6.0f);
    }
}

/** A frame with a full history, the band and every cursor of the shown curve. */
void prepareScene (int curve, bool asymmetric)
{
    gltest::setAsymmetric (*processor, asymmetric);
    editor->showCurve (curve);
    setLevels (-20.0f);

    for (auto* curveEditor : { &editor->stereoEditor, &editor->midEditor, &editor->sideEditor })
    {
        curveEditor->fill.setCurve (kneeCurve, { 1, 1 }, -180.0f);

        for (int i = 0; i < WaveHistoryGL::historyLength; ++i)
            curveEditor->history.pushOneSample();
    }

    editor->meter.timerCallback();
}

/** Times whole frames on the render thread, rasterisation included; the hand-over to that
    thread is not counted. */
void renderFrames (benchmark::State& state, int curve, bool asymmetric)
{
    prepareScene (curve, asymmetric);

    for (auto _ : state)
    {
        double seconds = 0.0;
        editor->context.executeOnGLThread ([&seconds] (juce::OpenGLContext&)
        {
            const auto start = juce::Time::getHighResolutionTicks();
            editor->renderer.renderOpenGL();
            glFinish();
            seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        }, true);
        state.SetIterationTime (seconds);
    }

    state.SetLabel ((juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()) + " px").toStdString());
}

void frameStereo (benchmark::State& state) { renderFrames (state, 0, false); }
void frameStereoAsymmetric (benchmark::State& state) { renderFrames (state, 0, true); }
void frameMid (benchmark::State& state) { renderFrames (state, 1, false); }
void frameNoCurve (benchmark::State& state) { renderFrames (state, -1, false); }

// Message thread.
void historyPush (benchmark::State& state)
{
    for (auto _ : state)
        editor->stereoEditor.history.pushOneSample();
}

void meterTimerTick (benchmark::State& state)
{
    for (auto _ : state)
        editor->meter.timerCallback();
}

void meterPaint (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, editor->meter.getWidth(), editor->meter.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor->meter.paint (g);
    }
}

void curveHandOver (benchmark::State& state)
{
    for (auto _ : state)
        editor->stereoEditor.fill.setCurve (kneeCurve, { 1, 1 }, -180.0f);
}
} // namespace

BENCHMARK (frameStereo)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (frameStereoAsymmetric)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (frameMid)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (frameNoCurve)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (historyPush);
BENCHMARK (meterTimerTick);
BENCHMARK (meterPaint)->Unit (benchmark::kMicrosecond);
BENCHMARK (curveHandOver)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;

    TalvoraAudioProcessor plugin;
    gltest::TestEditor window (plugin);
    processor = &plugin;
    editor = &window;

    window.addToDesktop (0);
    window.setVisible (true);
    gltest::runMessageLoopFor (1000);

    prepareScene (0, false);
    benchmark::RunSpecifiedBenchmarks();

    window.context.detach();
    benchmark::Shutdown();
    return 0;
}
