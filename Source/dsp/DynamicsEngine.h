#pragma once

// How a block flows through the engine
//
// A block. process() takes the host input (non-finite samples silenced, kept at the host rate for
// a switch of oversampling), then runs each span of one oversampling mode (processSpan) in slices
// of at most maxWorkingSlice working samples (processSlice): upsample, the detector's source (the working block or the upsampled sidechain), the stages with the
// lookahead and listen modes (runStages), downsample. finishOutput() ends the block: the fade of
// a switch of mode, the DC blocker, and the guard against overflow.
//
// Lanes. Any layout folds to two detector lanes, left and right (LevelDetector). Every envelope
// is two followers (DualEnvelope), and two envelopes step together in one Vec4 (EnvelopePair):
// left and right in symmetric mode, Mid and Side in stage 2, and in asymmetric mode the half-wave
// envelope that each lane's sign picks (HalfWaveFollowers). LaneOrder.h names the four orders in
// which lanes hold followers, levels and gains, and which order each CurveGains reads.
//
// Chunks. The detector works through the block in chunks of 64 working samples, the followers in
// chunks of followChunk (ChunkInputs, ChunkLevels), so that each pass's data stays in the cache.
//
// Passes, per stage:
//   1. detector, over the block: trim, low cut, RMS blend and link, four samples or channels at
//      a time, into one lane value per sample (Scratch);
//   2. followers, per follower chunk: one step per sample, the only sequential chain; it stores
//      the curve levels and nothing more;
//   3. gains, per follower chunk (ChunkFactors): curve look-ups, dry/wet and output factor, four
//      lanes at a time and off that chain;
//   4. apply, over the block: the factors on the channels (stage 1), or the Mid/Side
//      re-encoding (stage 2).
// Passes 2 and 3 are FollowerPasses, built for the SSE2 baseline and again for CPUs with FMA and
// AVX2, whose fused multiply-adds shorten the chain; prepare() picks the build (IsaVariant.h).
// Stage 2 runs the same passes on the stage-1 result. Oversampling wraps both stages; the DC
// blocker follows in asymmetric mode.

#include "AnalysisFeed.h"
#include "AutomationRamps.h"
#include "BlockSettings.h"
#include "ChannelRouting.h"
#include "DcBlocker.h"
#include "DetectorFilters.h"
#include "FollowerPasses.h"
#include "GainGlide.h"
#include "InputHistory.h"
#include "GainComputer.h"
#include "LevelDetector.h"
#include "ListenMonitor.h"
#include "LookaheadDelay.h"
#include "LowCutDesign.h"
#include "ModeSwitchFade.h"
#include "OversamplerSet.h"
#include "RmsState.h"
#include "SeqLockedValue.h"
#include "SlidingMaximum.h"
#include "TimeCoefficients.h"

#include <optional>

/** The three transfer curves a block is processed with. */
struct CurveSet
{
    const MonotoneSpline& stereo;
    const MonotoneSpline& mid;
    const MonotoneSpline& side;
    std::uint32_t version = 0; // CurveHandover::version() when they were taken
};

/**
    Everything the audio thread does to a block: optional oversampling, stage 1 (detector,
    envelopes and the Stereo curve on the left/right lanes), stage 2 (the Mid and Side
    curves on the mid/side decomposition of the stage-1 result), downsampling, DC removal
    in asymmetric mode, and the analysis feed. Changes of the wet share, the output gain and
    the trim between blocks ramp over about 20 ms (AutomationRamps).

    Threads: prepare() while no block runs; process() on the audio thread; the rebuild and
    reset requests from any thread at any time. Those requests only hand values over
    (sequence-locked copies and flags) that the audio thread takes at the start of a block,
    so it never waits, allocates for them or reads a half-written set.
*/
class DynamicsEngine
{
public:
    /**
        Sizes and clears every state for a layout: the main bus (roles and pairs from its
        channel set), its input channel count and the sidechain's (0 without one).
    */
    void prepare (double sampleRate, int maxBlockSize, const juce::AudioChannelSet& mainLayout, int numMainInputs,
                  int numSidechainChannels);

    /** Takes the coefficient sets rebuilt during preparation, so the first block starts with them. */
    void finishPreparation();

    /** Recomputes the follower and RMS coefficients of all modes from `readTimes()`. Any thread but the audio thread. */
    template <typename ReadTimes>
    void rebuildTimeCoefficients (ReadTimes&& readTimes)
    {
        timeTable.modify ([&] (TimeCoefficients& table)
                          { table = TimeCoefficients::compute (sampleRate.load (std::memory_order_relaxed), readTimes()); });
    }

    /** Redesigns the detector low cut of all modes for `readHz()`. Any thread but the audio thread. */
    template <typename ReadHz>
    void rebuildLowCut (ReadHz&& readHz)
    {
        lowCutTable.modify ([&] (LowCutDesign& design)
                            { design.design (sampleRate.load (std::memory_order_relaxed), readHz()); });
    }

    /** Clears the oversampled modes' low-cut states at the next block. Any thread. */
    void clearOversampledLowCutStates();

    /** The next block takes every setting and curve at once, without gliding to it (a host's reset). Any thread. */
    void restart() noexcept { restartPending.store (true); }

    /**
        The most working samples the stages take at once: a host block runs in slices of this
        many working samples, so that every working buffer is sized for one slice, whatever the
        host's block size and the oversampling. A multiple of the detector's and followers' chunks.
    */
    static constexpr int maxWorkingSlice = 1024;

    /**
        Processes a block in place, of any length. `main` holds the main bus channels (input =
        output), `sidechain` the sidechain bus channels (none without one).
    */
    void process (const juce::dsp::AudioBlock<float>& main, int numMainInputs,
                  const juce::dsp::AudioBlock<float>& sidechain, const BlockSettings& settings,
                  const CurveSet& curves, AnalysisFeed& feed) noexcept;

    /**
        Latency in host samples of a mode's main oversampler plus a lookahead, with its fraction,
        for offline alignment.
    */
    float exactLatencyFor (int mode, float lookaheadMs = 0.0f) const noexcept;

    /** The same rounded once to the nearest sample, as reported to hosts (0 for 1x without lookahead). */
    int latencyFor (int mode, float lookaheadMs = 0.0f) const noexcept
    {
        return static_cast<int> (std::lround (exactLatencyFor (mode, lookaheadMs)));
    }

    /** A lookahead in working samples of a mode: whole samples, at most LookaheadDelay::maxMs. */
    int lookaheadSamples (float lookaheadMs, int mode) const noexcept;

    /** The envelope behind a feed slot. */
    DualEnvelope envelopeFor (FeedSlot slot) const noexcept;

    /**
        Runs the followers' passes built for `set` from the next prepare() on, where the CPU runs
        it (tests compare the builds); by default prepare() takes the fastest.
    */
    void useInstructionSet (InstructionSet set) noexcept { requestedSet = set; }

private:
    struct Scratch
    {
        float* xL;
        float* xR;
        float* signedL;
        float* signedR;
        float* factor[4]; // stage 1: left/right, or positive left/right and negative left/right
        float* midFactor;
        float* sideFactor;
        float* xMid;
        float* xSide;
    };

    struct Coefficients
    {
        float attack;
        float release;
        float release2;
        float rms;
    };

    void takeUpdates() noexcept;
    void recordInput (const juce::dsp::AudioBlock<float>& main, float lookaheadMs) noexcept;
    void processSpan (const juce::dsp::AudioBlock<float>& main, const juce::dsp::AudioBlock<float>& sidechain,
                      int numInputs, const BlockSettings& settings, const CurveSet& curves, AnalysisFeed& feed) noexcept;
    void processSlice (const juce::dsp::AudioBlock<float>& main, const juce::dsp::AudioBlock<float>& sidechain,
                       int numInputs, int mode, const BlockSettings& settings, const CurveSet& curves,
                       AnalysisFeed& feed) noexcept;
    LevelDetector::Source detectorSource (const juce::dsp::AudioBlock<float>& working,
                                          const juce::dsp::AudioBlock<float>& sidechain, int mode, int numInputs,
                                          bool externalSidechain) noexcept;
    void runStages (const juce::dsp::AudioBlock<float>& working, int numInputs, int mode,
                    const LevelDetector::Source& source, const BlockSettings& settings, const CurveSet& curves,
                    AnalysisFeed& feed) noexcept;
    juce::dsp::AudioBlock<float> dryInput (const juce::dsp::AudioBlock<float>& working, bool delaying) noexcept;
    void finishOutput (const juce::dsp::AudioBlock<float>& main, bool asym) noexcept;
    void switchMode (int mode, size_t samplesAfterSwitch, float lookaheadMs) noexcept;
    void restartWorkingRate (int mode) noexcept;
    bool takeCurveChange (const CurveSet& curves, bool asym) noexcept;
    Scratch scratchFor (size_t numSamples);
    int rampLengthFor (int mode) const noexcept;
    LevelDetector::Source detectorInput (const LevelDetector::Source& source, size_t numSamples) noexcept;
    Coefficients coefficientsFor (int mode, const BlockSettings& settings, int lookaheadSamples) const noexcept;
    void holdPeaks (size_t firstLane, float* levelsA, float* levelsB, size_t numSamples) noexcept;

    void runStage1 (const juce::dsp::AudioBlock<float>& working, int numInputs, const LevelDetector::Source& source,
                    const LevelDetector::Context& context, const FollowerPasses::Settings& followers,
                    const CurveSet& curves, bool msActive, const Scratch& scratch, AnalysisFeed& feed) noexcept;
    void runStage2 (const juce::dsp::AudioBlock<float>& working, int numInputs, const LevelDetector::Source& source,
                    const LevelDetector::Context& context, const FollowerPasses::Settings& followers,
                    const CurveSet& curves, const Scratch& scratch, AnalysisFeed& feed) noexcept;


    void applyStage1 (const juce::dsp::AudioBlock<float>& working, int numInputs, bool asym, bool twoLanes,
                      const Scratch& scratch) noexcept;
    void applyStage2 (const juce::dsp::AudioBlock<float>& working, int numInputs, float outLin,
                      const Scratch& scratch) noexcept;

    void resetAfterOverflow() noexcept;

    void renderListen (const juce::dsp::AudioBlock<float>& working, const juce::dsp::AudioBlock<float>& dry,
                       int numInputs, int mode, float lookaheadMs, const BlockSettings& running,
                       const Scratch& scratch) noexcept;

    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<bool> restartPending { false };

    SeqLockedValue<TimeCoefficients> timeTable;
    SeqLockedValue<LowCutDesign> lowCutTable;
    TimeCoefficients times;
    LowCutDesign lowCut;
    std::uint32_t seenTimeVersion = 0;
    std::uint32_t seenLowCutVersion = 0;

    ChannelRouting channelRouting;
    LevelDetector detector;
    DetectorFilters filters;
    std::array<RmsState, OversamplingMode::count> rmsStates;

    // Left and right lane in each pair, Mid and Side in the last.
    EnvelopePairState envSym;
    EnvelopePairState envPos;
    EnvelopePairState envNeg;
    EnvelopePairState envMidSide;

    const FollowerPasses::Table* followerPasses = &FollowerPasses::forSet (InstructionSet::baseline);
    std::optional<InstructionSet> requestedSet;

    OversamplerSet mainOversamplers;
    OversamplerSet scOversamplers;
    DcBlocker dcBlocker;
    AutomationRamps ramps;

    // Curve changes glide; the curves and half-wave mode of the last block tell them.
    GainGlide glide;
    std::uint32_t seenCurveVersion = 0;
    std::array<const MonotoneSpline*, 3> seenCurves {};
    bool seenAsym = false;

    // The audio's delay against the detector, the same for the detector's lanes when they are listened to.
    LookaheadDelay lookahead;
    LookaheadDelay laneDelay;
    ListenMonitor listen;
    juce::AudioBuffer<float> dryBuffer; // the working input before the gains, delayed by the lookahead
    int lastWorkingMode = -1;
    ModeSwitchFade modeSwitch;
    InputHistory inputHistory;
    juce::AudioBuffer<float> primeBuffer; // host-rate input replayed through a new mode's oversampler

    // The levels the followers see, held over the lookahead: left, right, Mid, Side.
    std::array<SlidingMaximum, 4> heldLevels;
    int heldWindow = 0; // host samples; 0 without lookahead

    int numMainChannels = 0;
    int numSidechainChannels = 0;

    std::vector<float> scratchMemory;
    size_t scratchCapacity = 0;
    std::vector<const float*> sourcePointers;
    std::vector<const float*> workingPointers;
};
