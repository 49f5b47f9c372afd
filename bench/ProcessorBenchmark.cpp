/*
 * Google Benchmark cases that time the processor's processBlock across channel layouts,
 * oversampling modes, parameter settings, test signals, monitoring modes and curve changes. Each
 * case passes its arguments to runBlocks. runBlocks builds a processor for the layout, applies
 * settings before prepareToPlay, generates a looped source once, then copies one block per
 * iteration and processes it. It reports throughput counters at the end. The BENCHMARK
 * registrations at the bottom pick which argument combinations run.
 */
#include "BenchSignals.h"
#include "processor/PluginProcessor.h"
#include "state/ParameterIds.h"

#include <benchmark/benchmark.h>

#include <type_traits>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

enum class Layout
{
    Stereo,
    Surround51,
    Immersive714,
    Mono,
    Immersive916,
    Discrete32
};

struct Setup
{
    Edition edition;
    juce::AudioChannelSet set;
};

// Mono and Stereo run on the Stereo edition and every other layout on MultiChannel; an unlisted
// value falls through to stereo.
Setup setupFor (Layout layout)
{
    switch (layout)
    {
        case Layout::Surround51: return { Edition::MultiChannel, juce::AudioChannelSet::create5point1() };
        case Layout::Immersive714: return { Edition::MultiChannel, juce::AudioChannelSet::create7point1point4() };
        case Layout::Immersive916: return { Edition::MultiChannel, juce::AudioChannelSet::create9point1point6() };
        case Layout::Discrete32: return { Edition::MultiChannel, juce::AudioChannelSet::discreteChannels (32) };
        case Layout::Mono: return { Edition::Stereo, juce::AudioChannelSet::mono() };
        case Layout::Stereo: break;
    }
    return { Edition::Stereo, juce::AudioChannelSet::stereo() };
}

// `value` is in parameter units (Hz, ms, mode number) and is converted to the 0..1 range the
// parameter takes; `id` must name an existing parameter.
void set (TalvoraAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.getParameters().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** RMS blend, low cut, link, asymmetric mode, and Mid and Side curves of three points. */
void switchEverythingOn (TalvoraAudioProcessor& processor)
{
    namespace id = ParameterIds;
    set (processor, id::rmsBlend, 50.0f);
    set (processor, id::rmsTime, 10.0f);
    set (processor, id::lowCut, 80.0f);
    set (processor, id::chLink, 50.0f);
    set (processor, id::asymMode, 1.0f);
    // The second list has one entry fewer than the points: three points take two entries, and the
    // four-point Side curve takes three.
    processor.updateCurveStereo ({ { -180.0f, -180.0f }, { -24.0f, -24.0f }, { 0.0f, -12.0f } }, { 0, 0 });
    processor.updateCurveMid ({ { -180.0f, -180.0f }, { -30.0f, -30.0f }, { 0.0f, -15.0f } }, { 0, 0 });
    processor.updateCurveSide ({ { -180.0f, -180.0f }, { -40.0f, -40.0f }, { -10.0f, -20.0f }, { 0.0f, -22.0f } },
                               { 0, 0, 1 });
}

/**
    Runs blocks of a signal through a processor that `configure` sets up before preparation;
    `betweenBlocks` runs before each block, outside the timing.
*/
template <typename Configure, typename BetweenBlocks = void (*) (TalvoraAudioProcessor&)>
void runBlocks (benchmark::State& state, Layout layoutChoice, int oversampling, BenchSignals::Signal signal,
                Configure&& configure, BetweenBlocks&& betweenBlocks = [] (TalvoraAudioProcessor&) {})
{
    const auto setup = setupFor (layoutChoice);
    TalvoraAudioProcessor processor (setup.edition);

    // The Stereo edition's layout has a second input bus, left disabled here; MultiChannel layouts
    // have one input bus only.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (setup.set);
    if (setup.edition == Edition::Stereo)
        layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (setup.set);
    processor.setBusesLayout (layout);

    // Oversampling and the configured settings are applied before prepareToPlay, so preparation
    // already sees them.
    set (processor, ParameterIds::oversampling, static_cast<float> (oversampling));
    configure (processor);

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // Two seconds of the signal (four swells of the noise, one bar of the music), looped.
    const auto numChannels = setup.set.size();
    // 512 × 188 = 96,256 samples, about 2.005 s at 48 kHz; being a whole number of blocks, the
    // loop never reads past the end.
    juce::AudioBuffer<float> source (numChannels, blockSize * 188);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (c, i, BenchSignals::sample (signal, c, i));
    state.SetLabel (BenchSignals::nameOf (signal));

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    int offset = 0;

    for (auto _ : state)
    {
        // The default callback is the plain function-pointer type, so cases that pass nothing skip
        // PauseTiming/ResumeTiming and their overhead entirely.
        if constexpr (! std::is_same_v<std::decay_t<BetweenBlocks>, void (*) (TalvoraAudioProcessor&)>)
        {
            state.PauseTiming();
            betweenBlocks (processor);
            state.ResumeTiming();
        }

        for (int c = 0; c < numChannels; ++c)
            buffer.copyFrom (c, 0, source, c, offset, blockSize);
        // Wraps after the 188th block: for example offset 95,744 + 512 = 96,256 becomes 0.
        offset = (offset + blockSize) % source.getNumSamples();

        processor.processBlock (buffer, midi);
        // Marks the output as used so the compiler cannot drop the processing.
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // kIsRate divides by the measured time. For example, 1,000 iterations in 0.1 s give 512,000
    // frames: 5.12 M frames/s and 106.7 × real time. With kInvert, 0.1 / (512,000 × 1e-9) gives
    // about 195 ns per frame.
    const auto frames = static_cast<double> (state.iterations()) * blockSize;
    state.counters["frames_per_s"] = benchmark::Counter (frames, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter (frames / sampleRate, benchmark::Counter::kIsRate);
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Arguments: layout, oversampling mode, everything on (0/1), signal (BenchSignals::Signal). */
void processBlock (benchmark::State& state)
{
    // The signal is argument 3 and the on/off flag argument 2, matching the ArgNames order below.
    runBlocks (state, static_cast<Layout> (state.range (0)), static_cast<int> (state.range (1)),
               static_cast<BenchSignals::Signal> (state.range (3)), [&state] (TalvoraAudioProcessor& processor)
               {
                   if (state.range (2) != 0)
                       switchEverythingOn (processor);
               });
}

/** How the cost grows with channels and oversampling, defaults on the noise. Arguments: layout, oversampling mode. */
void scaling (benchmark::State& state)
{
    // Defaults only, so the cost measured here comes from channel count and oversampling alone.
    runBlocks (state, static_cast<Layout> (state.range (0)), static_cast<int> (state.range (1)), BenchSignals::Signal::Noise,
               [] (TalvoraAudioProcessor&) {});
}

enum class Monitoring
{
    Off,
    Lookahead5ms,
    ListenSidechain,
    ListenDelta
};

/**
    The cost of the lookahead and of the listen modes, on a stereo instance with a three-point
    curve. Arguments: oversampling mode, Monitoring, signal (BenchSignals::Signal).
*/
void processMonitoring (benchmark::State& state)
{
    // Every mode, Off included, gets the same three-point curve, so only lookahead or listen
    // differs between runs.
    const auto monitoring = static_cast<Monitoring> (state.range (1));
    runBlocks (state, Layout::Stereo, static_cast<int> (state.range (0)), static_cast<BenchSignals::Signal> (state.range (2)),
               [monitoring] (TalvoraAudioProcessor& processor)
               {
                   processor.updateCurveStereo ({ { -180.0f, -180.0f }, { -24.0f, -24.0f }, { 0.0f, -12.0f } }, { 0, 0 });
                   if (monitoring == Monitoring::Lookahead5ms)
                       set (processor, ParameterIds::lookahead, 5.0f);
                   if (monitoring == Monitoring::ListenSidechain || monitoring == Monitoring::ListenDelta)
                       set (processor, ParameterIds::listen, monitoring == Monitoring::ListenSidechain ? 1.0f : 2.0f);
               });
}
/**
    The cost of gliding across curve changes: a stereo instance whose Stereo curve changes before
    every block, so that a glide always runs, against the same instance with the curve left alone.
    Arguments: oversampling mode, curve changes (0/1), signal (BenchSignals::Signal).
*/
void processCurveChanges (benchmark::State& state)
{
    const auto changing = state.range (1) != 0;
    auto flip = false;
    // The two curves differ in the middle point and the top point's output, so each swap is a real
    // change.
    const CurvePoints curves[] { { { -180.0f, -180.0f }, { -24.0f, -24.0f }, { 0.0f, -12.0f } },
                                 { { -180.0f, -180.0f }, { -30.0f, -30.0f }, { 0.0f, -16.0f } } };

    // This callback captures, so its type is not the default function pointer, and timing pauses
    // even when `changing` is 0. Both cases thus carry the same pause overhead.
    runBlocks (
        state, Layout::Stereo, static_cast<int> (state.range (0)), static_cast<BenchSignals::Signal> (state.range (2)),
        [&curves] (TalvoraAudioProcessor& processor) { processor.updateCurveStereo (curves[0], { 0, 0 }); },
        [&] (TalvoraAudioProcessor& processor)
        {
            if (! changing)
                return;
            // Configure starts on curves[0], so the first block gets curves[1] and every later
            // block alternates.
            flip = ! flip;
            processor.updateCurveStereo (curves[flip ? 1 : 0], { 0, 0 });
        });
}
} // namespace

// The two ArgsProduct calls add up: stereo runs 4 × 2 × 3 = 24 cases, and 5.1 and 7.1.4 run 2 × 1
// × 2 × 3 = 12, without oversampling.
BENCHMARK (processBlock)
    ->ArgNames ({ "layout", "oversampling", "everything", "signal" })
    ->ArgsProduct ({ { static_cast<int> (Layout::Stereo) }, { 0, 1, 2, 3 }, { 0, 1 }, { 0, 1, 2 } })
    ->ArgsProduct ({ { static_cast<int> (Layout::Surround51), static_cast<int> (Layout::Immersive714) }, { 0 }, { 0, 1 }, { 0, 1, 2 } })
    ->Unit (benchmark::kMicrosecond);

// 6 layouts × 4 oversampling modes = 24 cases.
BENCHMARK (scaling)
    ->ArgNames ({ "layout", "oversampling" })
    ->ArgsProduct ({ { static_cast<int> (Layout::Mono), static_cast<int> (Layout::Stereo), static_cast<int> (Layout::Surround51),
                       static_cast<int> (Layout::Immersive714), static_cast<int> (Layout::Immersive916),
                       static_cast<int> (Layout::Discrete32) },
                     { 0, 1, 2, 3 } })
    ->Unit (benchmark::kMicrosecond);

// 2 × 4 × 3 = 24 cases, oversampling mode 0 or 3 only.
BENCHMARK (processMonitoring)
    ->ArgNames ({ "oversampling", "monitoring", "signal" })
    ->ArgsProduct ({ { 0, 3 }, { 0, 1, 2, 3 }, { 0, 1, 2 } })
    ->Unit (benchmark::kMicrosecond);

// Noise only: 2 oversampling modes × changing or not = 4 cases.
BENCHMARK (processCurveChanges)
    ->ArgNames ({ "oversampling", "changing", "signal" })
    ->ArgsProduct ({ { 0, 3 }, { 0, 1 }, { 0 } })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
