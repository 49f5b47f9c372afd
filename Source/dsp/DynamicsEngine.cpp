/*
 * Runs the per-block dynamics processing. process picks up any pending table updates, turns
 * non-finite samples into silence and records the host-rate input for lookahead. It then splits
 * the block where a requested oversampling switch takes effect, and cuts each span into slices
 * that fit maxWorkingSlice at the working rate. Each slice is upsampled, and a detector source is
 * chosen from the main or sidechain input. Stage 1 (a symmetric or half-wave follower pair) is run
 * and, when a Mid/Side curve is in use, stage 2; then the slice is downsampled. Envelope states,
 * scratch rows, the lookahead delays and lastWorkingMode persist between calls. prepare sizes
 * everything and finishPreparation loads the tables, both before process.
 */
#include "DynamicsEngine.h"

#include "NonFiniteGuard.h"

namespace
{
using Block = juce::dsp::AudioBlock<float>;

// The number of rows, each scratchCapacity floats long, that scratchFor carves from one
// allocation; it must cover every array scratchFor hands out.
constexpr size_t numScratchArrays = 10;

// With lookahead the attack completes within the window: its time constant is at most this
// fraction of the lookahead, which leaves under 0.1 dB of a step from the floor (84 dB × e^-7).
constexpr double attackTimesPerLookahead = 7.0;

// Sends one follower's level to the feed as a linear value and its gain in dB, with the gain
// clamped so it never reads below LevelMath::cutDb.
void publishSlot (AnalysisFeed& feed, FeedSlot slot, float levelDb, float gainDb) noexcept
{
    feed.setEnvLevel (slot, LevelMath::dbToLinCut (levelDb));
    feed.setGainDb (slot, std::max (gainDb, LevelMath::cutDb));
}

/** Publishes the feed samples of a pass of two envelopes; the second only when it is stepped. */
struct PairFeed
{
    // The feed is held by reference, so a PairFeed must not outlive the process call that builds
    // it on the stack.
    AnalysisFeed& feed;
    FeedSlot slots[2];
    bool both;

    // Used as a plain function pointer with the PairFeed passed back as context. The second slot
    // reads index 2 of the feed arrays, not index 1.
    static void publish (void* context, const FollowerPasses::Feed& values) noexcept
    {
        const auto& self = *static_cast<const PairFeed*> (context);
        publishSlot (self.feed, self.slots[0], values.levelsDb[0], values.gainsDb[0]);
        if (self.both)
            publishSlot (self.feed, self.slots[1], values.levelsDb[2], values.gainsDb[2]);
    }
};

/** Publishes the feed samples of the four half-wave envelopes: positive left/right, negative left/right. */
struct HalfWaveFeed
{
    AnalysisFeed& feed;
    // False for a single input; publish then shows only the left lanes' levels.
    bool twoLanes;

    // Lanes 0 to 3 map in order to PosL, PosR, NegL and NegR, so an odd lane is a right lane.
    static void publish (void* context, const FollowerPasses::Feed& values) noexcept
    {
        constexpr std::array<FeedSlot, 4> slots { FeedSlot::PosL, FeedSlot::PosR, FeedSlot::NegL, FeedSlot::NegR };
        const auto& self = *static_cast<const HalfWaveFeed*> (context);

        for (size_t lane = 0; lane < 4; ++lane)
        {
            // One input has no right lane to show, only the left gain that both sides take.
            if (self.twoLanes || lane % 2 == 0)
                publishSlot (self.feed, slots[lane], values.levelsDb[lane], values.gainsDb[lane]);
            else
                self.feed.setGainDb (slots[lane], std::max (values.gainsDb[lane], LevelMath::cutDb));
        }
    }
};

/** y[i] *= positive[i] where y[i] >= 0, else negative[i]; four samples at a time, without branches. */
void scaleByHalfWave (float* y, const float* positive, const float* negative, size_t numSamples) noexcept
{
    // A sample of exactly zero counts as positive, because the select uses x >= 0.
    const auto zero = Vec4::broadcast (0.0f);

    // The loop steps by four and passes the count left from i, so the last group can be short: for
    // 6 samples it runs at i = 0 with n = 6 and at i = 4 with n = 2.
    for (size_t i = 0; i < numSamples; i += 4)
    {
        const auto n = numSamples - i;
        const auto x = loadPartial (y + i, n);
        storePartial (x * select (x >= zero, loadPartial (positive + i, n), loadPartial (negative + i, n)), y + i, n);
    }
}

/** A follower resting at a level, as if it had followed it for long. */
DualEnvelope restingAt (float level) noexcept
{
    // Silence or a negative level rests at floorLin rather than at zero, so the dB value stays
    // finite and at or above floorDb.
    const auto lin = std::max (level, LevelMath::floorLin);
    const auto db = std::max (LevelMath::linToDb (lin), LevelMath::floorDb);
    return { lin, db, 0, lin, db, 0 };
}

bool inUse (const MonotoneSpline& curve) noexcept
{
    // A curve with fewer than three points counts as not in use. runStages uses this to decide
    // whether stage 2 runs, and runStage2 uses it to decide whether a lane gets a curve.
    return curve.points.size() >= 3;
}

/** Samples [start, start + length) of a block; a block without samples (no sidechain) stays as it is. */
Block part (const Block& block, size_t start, size_t length) noexcept
{
    // A missing sidechain has zero samples, so asking it for a sub-block at an offset would point
    // past its end.
    return block.getNumSamples() > 0 ? block.getSubBlock (start, length) : block;
}
} // namespace

void DynamicsEngine::prepare (double rate, int maxBlockSize, const juce::AudioChannelSet& mainLayout,
                              int numMainInputs, int numSidechain)
{
    // Stored atomically because lookaheadSamples and rampLengthFor read it with relaxed loads from
    // const methods.
    sampleRate.store (rate, std::memory_order_relaxed);
    numMainChannels = mainLayout.size();
    numSidechainChannels = std::max (numSidechain, 0);
    const auto numInputs = std::max (numMainInputs, 0);

    // All four follower states restart from a default pair, so no level from an earlier session
    // carries over.
    envSym = envPos = envNeg = envMidSide = EnvelopePair {}.state();
    // A requested instruction set is used only when it is present and supported; otherwise the
    // fastest available set is used.
    followerPasses = &FollowerPasses::forSet (requestedSet.has_value() && InstructionSets::supported (*requestedSet)
                                                  ? *requestedSet
                                                  : InstructionSets::fastest());

    channelRouting.build (mainLayout);
    filters.prepare (numInputs, numSidechainChannels);
    detector.prepare (channelRouting, numInputs, numSidechainChannels);

    for (auto& rms : rmsStates)
        rms.prepare (std::max (numInputs, numSidechainChannels));

    mainOversamplers.create (numMainChannels, maxWorkingSlice);
    scOversamplers.create (numSidechainChannels, maxWorkingSlice);
    dcBlocker.prepare (rate, numMainChannels);

    // Room for a slice at any oversampling, so that no block needs allocation.
    constexpr auto maxWorkingSamples = static_cast<size_t> (maxWorkingSlice);
    // Zeroing the capacity makes scratchFor allocate afresh for this preparation's largest slice,
    // even if an earlier one was larger.
    scratchCapacity = 0;
    scratchFor (maxWorkingSamples);

    const auto maxChannels = static_cast<size_t> (std::max ({ numMainChannels, numInputs, numSidechainChannels }));
    // detectorSource and runStage2 index these pointer arrays by channel, so they are sized for
    // the widest of the three channel counts.
    sourcePointers.assign (maxChannels, nullptr);
    workingPointers.assign (maxChannels, nullptr);
    ramps.prepare (maxWorkingSamples, maxChannels);
    glide.restart();
    restartPending.store (false);

    // The longest lookahead at the highest working rate, so that no setting allocates later.
    const auto maxFactor = OversamplingMode::factor (OversamplingMode::count - 1);
    // The delay is sized for the longest lookahead at the highest oversampling factor, in working
    // samples, and rounded up.
    const auto maxDelay = static_cast<int> (std::ceil (LookaheadDelay::maxMs * 0.001 * rate * maxFactor));
    lookahead.prepare (numMainChannels, maxDelay);
    const auto maxHostDelay = static_cast<int> (std::ceil (LookaheadDelay::maxMs * 0.001 * rate));
    // The history must hold a whole host block plus the longest host-rate lookahead; switchMode
    // replays up to that delay and 64 warm-up samples, and the extra 128 covers that margin.
    inputHistory.prepare (numMainChannels, std::max (maxBlockSize, 1) + maxHostDelay + 128);
    // Holds host samples for replay in switchMode. Its length times the highest factor equals
    // maxWorkingSlice, so an upsampled chunk never exceeds one working slice.
    primeBuffer.setSize (numMainChannels, maxWorkingSlice / maxFactor);
    modeSwitch.prepare (rate);
    laneDelay.prepare (2, maxDelay);
    for (auto& held : heldLevels)
        held.prepare (maxHostDelay);
    listen.prepare (numMainChannels, maxWorkingSamples);
    dryBuffer.setSize (numMainChannels, static_cast<int> (maxWorkingSamples));
    // -1 matches no mode, so the first runStages call always restarts the working-rate delays.
    lastWorkingMode = -1;
}

int DynamicsEngine::lookaheadSamples (float lookaheadMs, int mode) const noexcept
{
    // Whole host samples, so that the latency a host compensates holds no fraction of one.
    const auto ms = std::isfinite (lookaheadMs) ? std::clamp (lookaheadMs, 0.0f, LookaheadDelay::maxMs) : 0.0f;
    // Example: at 48000 Hz, 5 ms gives 240 host samples; in a mode whose factor is 4 the result is
    // 960 working samples.
    const auto hostSamples = static_cast<int> (std::lround (ms * 0.001 * sampleRate.load (std::memory_order_relaxed)));
    return hostSamples * OversamplingMode::factor (mode);
}

float DynamicsEngine::exactLatencyFor (int mode, float lookaheadMs) const noexcept
{
    // This divides back to host samples. The result is a whole number because lookaheadSamples
    // multiplied by the same factor: 960 / 4 gives 240 on top of the oversampler's own latency.
    const auto lookaheadHostSamples = static_cast<float> (lookaheadSamples (lookaheadMs, mode))
                                    / static_cast<float> (OversamplingMode::factor (mode));
    return mainOversamplers.exactLatencyFor (mode) + lookaheadHostSamples;
}

void DynamicsEngine::finishPreparation()
{
    // Blocking loads, so this call belongs outside the audio callback. Recording the versions
    // means takeUpdates reacts only to later changes.
    times = timeTable.loadBlocking();
    seenTimeVersion = timeTable.version();
    lowCut = lowCutTable.loadBlocking();
    seenLowCutVersion = lowCutTable.version();
    filters.apply (lowCut);
}

void DynamicsEngine::clearOversampledLowCutStates()
{
    // The request travels as a new table version. takeUpdates picks it up on the audio thread and
    // re-applies the design to the filters.
    lowCutTable.modify ([] (LowCutDesign& design) { ++design.bankClears; });
}

DualEnvelope DynamicsEngine::envelopeFor (FeedSlot slot) const noexcept
{
    switch (slot)
    {
        case FeedSlot::L: return EnvelopePair::from (envSym).get (0);
        case FeedSlot::R: return EnvelopePair::from (envSym).get (1);
        case FeedSlot::PosL: return EnvelopePair::from (envPos).get (0);
        case FeedSlot::PosR: return EnvelopePair::from (envPos).get (1);
        case FeedSlot::NegL: return EnvelopePair::from (envNeg).get (0);
        case FeedSlot::NegR: return EnvelopePair::from (envNeg).get (1);
        case FeedSlot::Mid: return EnvelopePair::from (envMidSide).get (0);
        // Side leaves the switch and falls through to the final return, so every path returns a
        // value.
        case FeedSlot::Side: break;
    }

    return EnvelopePair::from (envMidSide).get (1);
}

bool DynamicsEngine::takeCurveChange (const CurveSet& curves, bool asym) noexcept
{
    // The half-wave followers take up from the symmetric ones' level, and back.
    if (asym != seenAsym)
    {
        // Turning the half-wave mode on seeds both halves from the symmetric state. Turning it off
        // takes the positive half's state, so the followers do not restart from rest.
        if (asym)
            envPos = envNeg = envSym;
        else
            envSym = envPos;
    }

    const std::array<const MonotoneSpline*, 3> used { &curves.stereo, &curves.mid, &curves.side };
    // The curves count as changed on a new version, on a different curve object address, or on a
    // toggle of asym. The result starts a gain glide in runStages.
    const auto changed = curves.version != seenCurveVersion || used != seenCurves || asym != seenAsym;
    seenCurveVersion = curves.version;
    seenCurves = used;
    seenAsym = asym;
    return changed;
}

void DynamicsEngine::takeUpdates() noexcept
{
    // exchange clears the flag in the same step that reads it, so one restart request is handled
    // once.
    if (restartPending.exchange (false))
    {
        ramps.reset();
        glide.restart();
        modeSwitch.restart();
    }

    timeTable.readIfChanged (times, seenTimeVersion);

    // The filters are re-applied only when the low-cut table's version moved, not on every block.
    if (lowCutTable.readIfChanged (lowCut, seenLowCutVersion))
        filters.apply (lowCut);
}

DynamicsEngine::Scratch DynamicsEngine::scratchFor (size_t numSamples)
{
    // The gain passes write whole groups of four samples.
    const auto needed = (numSamples + 3) / 4 * 4;

    // Capacity only grows, so a later shorter block reuses the same memory. assign zero-fills the
    // whole area when it does grow.
    if (needed > scratchCapacity)
    {
        scratchCapacity = needed;
        scratchMemory.assign (scratchCapacity * numScratchArrays, 0.0f);
    }

    auto* next = scratchMemory.data();
    // Each call advances by one row, so the rows are contiguous and never overlap.
    auto take = [&next, this]
    {
        auto* array = next;
        next += scratchCapacity;
        return array;
    };

    Scratch scratch {};
    scratch.xL = take();
    scratch.xR = take();
    scratch.signedL = take();
    scratch.signedR = take();
    for (auto*& factor : scratch.factor)
        factor = take();
    scratch.midFactor = take();
    scratch.sideFactor = take();
    // Stage 2's detector values take the rows of stage 1's, which its followers are done with by then.
    scratch.xMid = scratch.xL;
    scratch.xSide = scratch.xR;
    return scratch;
}

int DynamicsEngine::rampLengthFor (int mode) const noexcept
{
    const auto workingRate = sampleRate.load (std::memory_order_relaxed) * OversamplingMode::factor (mode);
    // A ramp spans a fixed time, so its length in samples scales with the oversampling factor.
    return static_cast<int> (std::lround (AutomationRamps::rampSeconds * workingRate));
}

LevelDetector::Source DynamicsEngine::detectorInput (const LevelDetector::Source& source, size_t numSamples) noexcept
{
    // While the trim ramps, the detector hears ramps' trimmed copy of the source; otherwise it
    // hears the source as it is.
    return ramps.trimRamping() ? ramps.trimmed (source, numSamples) : source;
}

DynamicsEngine::Coefficients DynamicsEngine::coefficientsFor (int mode, const BlockSettings& settings,
                                                             int lookaheadSamples) const noexcept
{
    const auto m = static_cast<size_t> (mode);
    // Per-mode coefficients from the time table, because the per-sample coefficient depends on the
    // working rate.
    Coefficients coefficients { times.attack[m], times.release[m], times.release2[m], times.rms[m] };

    if (lookaheadSamples > 0)
    {
        // Example: with 480 working samples of lookahead, exp(-7/480) ≈ 0.9855, a time constant of
        // about 69 samples. A slower attack is capped to that; a faster one is kept by std::min.
        const auto completing = std::exp (-attackTimesPerLookahead / static_cast<double> (lookaheadSamples));
        coefficients.attack = std::min (coefficients.attack, static_cast<float> (completing));
    }

    // Linear-domain releases run three times as fast as dB-domain ones of the same setting.
    if (settings.releaseDomain == EnvDomain::Linear)
    {
        // Cubing a per-sample coefficient equals applying it three times: 0.999 becomes about
        // 0.997, which cuts a 1000-sample time constant to about 333.
        coefficients.release = coefficients.release * coefficients.release * coefficients.release;
        coefficients.release2 = coefficients.release2 * coefficients.release2 * coefficients.release2;
    }

    return coefficients;
}

void DynamicsEngine::process (const Block& hostMain, int numMainInputs, const Block& hostSidechain,
                              const BlockSettings& settings, const CurveSet& curves, AnalysisFeed& feed) noexcept
{
    takeUpdates();

    // With the external sidechain selected but none connected, the block returns untouched and the
    // feed shows no levels.
    if (settings.externalSidechain && hostSidechain.getNumChannels() == 0)
    {
        feed.clearEnvLevels();
        return;
    }

    // Channels beyond the prepared layout (a host that skipped preparation) pass untouched.
    const auto main = hostMain.getSubsetChannelBlock (
        0, std::min (hostMain.getNumChannels(), static_cast<size_t> (numMainChannels)));
    const auto sidechain = hostSidechain.getSubsetChannelBlock (
        0, std::min (hostSidechain.getNumChannels(), static_cast<size_t> (numSidechainChannels)));
    // Inputs beyond the channels actually passed are not processed.
    const auto numInputs = std::min (numMainInputs, static_cast<int> (main.getNumChannels()));

    // NaN or infinite input samples become silence before they can reach any filter state.
    NonFiniteGuard::replaceNonFinite (main);
    NonFiniteGuard::replaceNonFinite (sidechain);
    // Recorded after the non-finite scrub and before any gain, so switchMode replays the cleaned
    // input.
    recordInput (main, settings.lookaheadMs);

    // A switch of oversampling fades out in the old mode and back in in the new one.
    const auto wantedMode = OversamplingMode::clamp (settings.oversamplingMode);
    // split.before counts the samples that still run in the old mode; the fade over the switch is
    // applied later, by modeSwitch.apply in finishOutput.
    const auto split = modeSwitch.begin (wantedMode, main.getNumSamples());
    if (split.before > 0)
        processSpan (part (main, 0, split.before), part (sidechain, 0, split.before), numInputs, settings, curves, feed);

    const auto rest = main.getNumSamples() - split.before;
    // switchMode runs between the two spans, so the second span starts with the new mode's
    // oversamplers and delays.
    if (split.switches)
        switchMode (wantedMode, rest, settings.lookaheadMs);

    if (rest > 0)
    {
        processSpan (part (main, split.before, rest), part (sidechain, split.before, rest), numInputs, settings, curves,
                     feed);
    }

    // This runs on the whole block after both spans, so the fade, the DC blocker and the overflow
    // check see the final samples.
    finishOutput (main, settings.asym);
}

void DynamicsEngine::recordInput (const Block& main, float lookaheadMs) noexcept
{
    // The input the lookahead delays, kept at the host rate for a switch of oversampling.
    if (lookaheadSamples (lookaheadMs, 0) > 0)
        inputHistory.record (main);
    else
        inputHistory.forget();
}

void DynamicsEngine::finishOutput (const Block& main, bool asym) noexcept
{
    modeSwitch.apply (main);

    // The DC blocker runs only in the half-wave mode, where positive and negative samples take
    // different gains and so can shift the signal's mean.
    if (asym)
        dcBlocker.process (main);

    // Only absurd input levels times a large gain can overflow; start the filters afresh then.
    if (NonFiniteGuard::replaceNonFinite (main))
        resetAfterOverflow();
}

void DynamicsEngine::switchMode (int mode, size_t samplesAfterSwitch, float lookaheadMs) noexcept
{
    // A switch back to the mode already running does nothing, so its oversampler state is kept.
    if (mode == modeSwitch.running())
        return;

    modeSwitch.switchTo (mode);

    // The new mode's oversamplers last ran at an earlier switch, if ever.
    for (auto* set : { &mainOversamplers, &scOversamplers })
        if (auto* oversampler = set->forMode (mode))
            oversampler->reset();

    auto* oversampler = mainOversamplers.forMode (mode);
    // A mode without a main oversampler runs at the host rate, as mode 0.
    const auto effectiveMode = oversampler != nullptr ? mode : 0;
    const auto factor = OversamplingMode::factor (effectiveMode);
    // The lookahead in host samples: 960 working samples at factor 4 give 240.
    const auto hostDelay = static_cast<size_t> (lookaheadSamples (lookaheadMs, effectiveMode) / factor);
    constexpr size_t warmUp = 64; // host samples the new oversampler settles in before the delayed ones
    // Example: 240 host samples of delay plus 64 of warm-up ask for 304; if the history holds
    // fewer than 240, the delay restarts empty.
    const auto past = std::min (hostDelay + warmUp, inputHistory.available (samplesAfterSwitch));

    restartWorkingRate (effectiveMode);
    if (hostDelay == 0 || past < hostDelay)
        return;

    // The delayed audio again, at the new working rate: the oversampler runs through the input
    // before the switch, which also leaves it in the state the next sample continues from.
    const auto chunkLength = static_cast<size_t> (std::max (primeBuffer.getNumSamples(), 1));
    // Chunks of at most primeBuffer's length, so each upsampled chunk fits the lookahead's
    // working-rate capacity.
    for (size_t done = 0; done < past; done += chunkLength)
    {
        const auto n = std::min (chunkLength, past - done);
        const auto chunk = juce::dsp::AudioBlock<float> (primeBuffer).getSubBlock (0, n);
        // The offset falls by each chunk's length, so the chunks are read in order from oldest to
        // newest.
        inputHistory.read (samplesAfterSwitch + past - done, chunk);
        lookahead.append (oversampler != nullptr ? oversampler->processSamplesUp (chunk) : chunk);
    }

    // Resumes with exactly the lookahead length in working samples; the warm-up samples before it
    // only settle the oversampler.
    lookahead.resumeAt (static_cast<int> (hostDelay) * factor);
}

void DynamicsEngine::restartWorkingRate (int mode) noexcept
{
    lookahead.restart();
    laneDelay.restart();
    for (auto& held : heldLevels)
        held.restart (OversamplingMode::factor (mode));
    // Recording the mode stops runStages from restarting these delays again for the same mode.
    lastWorkingMode = mode;
}

void DynamicsEngine::processSpan (const Block& main, const Block& sidechain, int numInputs,
                                  const BlockSettings& settings, const CurveSet& curves, AnalysisFeed& feed) noexcept
{
    const auto requestedMode = modeSwitch.running();
    // This falls back to mode 0, as switchMode does, when the running mode has no main
    // oversampler.
    const auto mode = mainOversamplers.forMode (requestedMode) != nullptr ? requestedMode : 0;
    const auto numSamples = main.getNumSamples();
    // Example: if maxWorkingSlice were 2048, factor 4 would allow slices of 512 host samples.
    const auto sliceLength = static_cast<size_t> (maxWorkingSlice / OversamplingMode::factor (mode));

    for (size_t start = 0; start < numSamples; start += sliceLength)
    {
        const auto length = std::min (sliceLength, numSamples - start);
        processSlice (part (main, start, length), part (sidechain, start, length), numInputs, mode, settings, curves,
                      feed);
    }
}

void DynamicsEngine::processSlice (const Block& main, const Block& sidechain, int numInputs, int mode,
                                   const BlockSettings& settings, const CurveSet& curves, AnalysisFeed& feed) noexcept
{
    auto* oversampler = mainOversamplers.forMode (mode);
    // Without an oversampler the working block is main itself, so the stages write straight into
    // the host buffer.
    const auto working = oversampler != nullptr ? oversampler->processSamplesUp (main) : main;
    const auto source = detectorSource (working, sidechain, mode, numInputs, settings.externalSidechain);

    // With no main inputs, the slice only passes through the oversampler.
    if (numInputs > 0)
        runStages (working, numInputs, mode, source, settings, curves, feed);

    if (oversampler != nullptr)
    {
        // A copy of the view lets processSamplesDown write into main's samples through a non-const
        // block.
        auto output = main;
        oversampler->processSamplesDown (output);
    }
}

LevelDetector::Source DynamicsEngine::detectorSource (const Block& working, const Block& sidechain, int mode,
                                                      int numInputs, bool externalSidechain) noexcept
{
    // The detector listens to the sidechain when "Ext" is selected and the sidechain was prepared.
    auto sourceBlock = working;
    auto external = false;

    if (externalSidechain && sidechain.getNumChannels() > 0)
    {
        external = true;
        sourceBlock = sidechain;

        if (mode != 0)
        {
            auto* scOversampler = scOversamplers.forMode (mode);
            // In an oversampled mode the sidechain is upsampled too, so it matches the working
            // rate. Without a sidechain oversampler for the mode, the working block is used
            // instead.
            sourceBlock = scOversampler != nullptr ? scOversampler->processSamplesUp (sidechain) : working;
        }
    }

    LevelDetector::Source source;
    source.external = external;
    // External channels are capped at the sidechain's count so the pointer array is never overrun.
    source.numChannels = external ? static_cast<int> (std::min (sourceBlock.getNumChannels(), sidechain.getNumChannels()))
                                  : numInputs;
    for (size_t j = 0; j < static_cast<size_t> (source.numChannels); ++j)
        sourcePointers[j] = sourceBlock.getChannelPointer (j);
    source.channels = sourcePointers.data();
    return source;
}

void DynamicsEngine::runStages (const Block& working, int numInputs, int mode, const LevelDetector::Source& source,
                                const BlockSettings& settings, const CurveSet& curves, AnalysisFeed& feed) noexcept
{
    const auto numWorking = working.getNumSamples();

    // A new working rate leaves the delayed history at the old one.
    if (mode != lastWorkingMode)
        restartWorkingRate (mode);

    // The detector hears the working block as it is; the gains then act on its delayed copy.
    const auto delaying = lookahead.begin (lookaheadSamples (settings.lookaheadMs, mode), rampLengthFor (mode));
    const auto factor = OversamplingMode::factor (mode);
    // Rounds up to whole host samples: a reach of 961 working samples at factor 4 holds 241.
    heldWindow = delaying ? (lookahead.reach() + factor - 1) / factor : 0;

    // Ramped settings for this block; they, rather than settings, feed the followers and the
    // coefficients.
    const auto running = ramps.advance (settings, numWorking, rampLengthFor (mode));
    glide.begin (takeCurveChange (curves, running.asym), rampLengthFor (mode));
    // The attack cap uses the held window in working samples, so it completes within the lookahead
    // the peaks are held for.
    const auto coefficients = coefficientsFor (mode, running, heldWindow * factor);
    // Each stage sets its own output factor.
    const FollowerPasses::Settings followers { coefficients.attack,
                                               coefficients.release,
                                               coefficients.release2,
                                               running.attackDomain,
                                               running.releaseDomain,
                                               running.release2Mix,
                                               running.mix,
                                               1.0f };
    const LevelDetector::Context context { &running, &filters.forMode (mode), &rmsStates[static_cast<size_t> (mode)],
                                           coefficients.rms, lowCut.isActive() };
    const auto msActive = inUse (curves.mid) || inUse (curves.side) || glide.holdsStage2();
    const auto scratch = scratchFor (numWorking);
    const auto listening = listen.begin (settings.listen);
    // Taken before stage 1 so that dry holds the input before any gain, delayed when lookahead is
    // on.
    const auto dry = dryInput (working, delaying);

    runStage1 (working, numInputs, source, context, followers, curves, msActive, scratch, feed);

    if (msActive)
        runStage2 (working, numInputs, source, context, followers, curves, scratch, feed);
    else
        for (auto lane : { GainGlide::mid, GainGlide::side })
            glide.rest (lane, 1.0f);

    // With lookahead the stages' gains act on the delayed input rather than on what the detector heard.
    if (delaying)
    {
        // The stages already scaled the undelayed working block while the detectors read it; that
        // result is discarded and their gain rows are reapplied to the delayed input.
        working.copyFrom (dry);
        applyStage1 (working, numInputs, running.asym, numInputs >= 2, scratch);
        if (msActive)
            applyStage2 (working, numInputs, running.outLin, scratch);
    }

    if (listening)
        renderListen (working, dry, numInputs, mode, settings.lookaheadMs, running, scratch);
    else
        laneDelay.forget();

    // A layout whose channels all pass untouched (e.g. ambisonics) shows no gain change.
    if (! channelRouting.anyChannelTakesGain())
        feed.clearGains();
}

juce::dsp::AudioBlock<float> DynamicsEngine::dryInput (const Block& working, bool delaying) noexcept
{
    // Returns an empty block when neither the lookahead nor the listen monitor needs the input.
    if (! delaying && ! listen.wantsDry())
        return {};

    const auto dry = Block (dryBuffer).getSubsetChannelBlock (0, working.getNumChannels()).getSubBlock (0, working.getNumSamples());
    if (delaying)
        lookahead.process (working, dry);
    else
        dry.copyFrom (working);
    return dry;
}

void DynamicsEngine::renderListen (const Block& working, const Block& dry, int numInputs, int mode, float lookaheadMs,
                                   const BlockSettings& running, const Scratch& scratch) noexcept
{
    const auto numSamples = working.getNumSamples();
    ListenMonitor::Inputs inputs { dry, nullptr, running.outLin, scratch.signedL, scratch.signedR };

    // While the wet share or the output gain ramps, the unity-curve output follows the ramped output gain.
    if (listen.wantsDry() && ramps.gainsRamping())
    {
        auto* flat = listen.flatFactorStorage (numSamples);
        // Unity factors run through the same wet and output ramps, giving the gain a flat curve
        // would apply.
        std::fill (flat, flat + numSamples, 1.0f);
        ramps.applyWetAndOutput (flat, numSamples, true);
        inputs.flatFactors = flat;
    }

    if (listen.wantsLanes())
    {
        // The signed detector lanes are delayed like the audio so they line up with what is heard;
        // without lookahead they are passed undelayed.
        if (laneDelay.begin (lookaheadSamples (lookaheadMs, mode), rampLengthFor (mode)))
        {
            float* lanes[] { scratch.signedL, scratch.signedR };
            const auto delayed = listen.laneStorage (numSamples);
            laneDelay.process (Block (lanes, 2, numSamples), delayed);
            inputs.laneL = delayed.getChannelPointer (0);
            inputs.laneR = delayed.getChannelPointer (1);
        }
    }
    else
    {
        laneDelay.forget();
    }

    // The listen monitor's crossfade length is half a ramp at the working rate.
    listen.render (working, channelRouting, numInputs, inputs, static_cast<size_t> (rampLengthFor (mode) / 2));
}

void DynamicsEngine::holdPeaks (size_t firstLane, float* levelsA, float* levelsB, size_t numSamples) noexcept
{
    // A window of zero means no lookahead, so the levels pass unheld.
    if (heldWindow == 0)
        return;

    // Lanes 0 and 1 belong to stage 1 and lanes 2 and 3 to stage 2, one holder each.
    heldLevels[firstLane].process (levelsA, numSamples, heldWindow);
    heldLevels[firstLane + 1].process (levelsB, numSamples, heldWindow);
}

void DynamicsEngine::resetAfterOverflow() noexcept
{
    mainOversamplers.reset();
    scOversamplers.reset();
    // Clears filter states that a non-finite sample could have filled; the follower envelopes are
    // left as they are.
    dcBlocker.reset();
}

void DynamicsEngine::runStage1 (const Block& working, int numInputs, const LevelDetector::Source& source,
                                const LevelDetector::Context& context, const FollowerPasses::Settings& followers,
                                const CurveSet& curves, bool msActive, const Scratch& scratch, AnalysisFeed& feed) noexcept
{
    const auto numSamples = working.getNumSamples();
    const auto& settings = *context.settings;
    const auto twoLanes = numInputs >= 2;

    // Fills the absolute levels for the followers and the signed lanes that the half-wave gains
    // and the listen lanes use.
    detector.detectLanes (context, detectorInput (source, numSamples), numSamples,
                          { scratch.xL, scratch.xR, scratch.signedL, scratch.signedR });
    holdPeaks (0, scratch.xL, scratch.xR, numSamples);

    auto stage1 = followers;
    // With stage 2 off, stage 1 applies the output gain; otherwise stage 2's re-encoding does.
    stage1.outFactor = msActive ? 1.0f : settings.outLin;

    if (settings.asym)
    {
        HalfWaveFeed halfWaveFeed { feed, twoLanes };
        const FollowerPasses::HalfWaves halfWaves { envPos,
                                                    envNeg,
                                                    { scratch.xL, scratch.xR },
                                                    { scratch.signedL, scratch.signedR },
                                                    curves.stereo,
                                                    { scratch.factor[0], scratch.factor[1], scratch.factor[2], scratch.factor[3] },
                                                    twoLanes,
                                                    { &halfWaveFeed, &HalfWaveFeed::publish } };
        followerPasses->halfWaves (halfWaves, stage1, numSamples);
    }
    else
    {
        // One input has no right lane: its envelope is not stepped and its gain is unity.
        PairFeed pairFeed { feed, { FeedSlot::L, FeedSlot::R }, twoLanes };
        const FollowerPasses::Pair lanes { envSym,
                                           { scratch.xL, scratch.xR },
                                           { &curves.stereo, twoLanes ? &curves.stereo : nullptr },
                                           { scratch.factor[0], scratch.factor[1] },
                                           twoLanes,
                                           { &pairFeed, &PairFeed::publish } };
        // Writes the gain rows factor[0] and factor[1]; with one input the right row is unity.
        followerPasses->pair (lanes, stage1, numSamples);
    }

    if (ramps.gainsRamping())
        for (size_t k = 0; k < (settings.asym ? 4u : 2u); ++k)
            ramps.applyWetAndOutput (scratch.factor[k], numSamples, ! msActive);

    // Stage 1 carries the output gain while stage 2 is off.
    const auto* outputs = ramps.gainsRamping() && ! msActive ? ramps.outputs() : nullptr;
    const auto output = msActive ? 1.0f : settings.outLin;
    for (size_t k = 0; k < 4; ++k)
    {
        const auto lane = static_cast<GainGlide::Lane> (k);
        if (settings.asym || k < 2)
            glide.apply (lane, scratch.factor[k], numSamples, outputs, output);
        else
            glide.rest (lane, glide.lastWet (static_cast<GainGlide::Lane> (k - 2)));
    }

    // Applied here even with lookahead, so the detector for stage 2 hears stage 1's output.
    applyStage1 (working, numInputs, settings.asym, twoLanes, scratch);
}

void DynamicsEngine::applyStage1 (const Block& working, int numInputs, bool asym, bool twoLanes,
                                  const Scratch& scratch) noexcept
{
    const auto numSamples = working.getNumSamples();
    const auto* fL = scratch.factor[0];
    const auto* fR = scratch.factor[1];
    const auto* fNegL = scratch.factor[2];
    const auto* fNegR = scratch.factor[3];

    for (const auto& pair : channelRouting.pairs())
    {
        // A pair with either channel outside the main inputs takes no gain at all.
        if (pair.left >= numInputs || pair.right >= numInputs)
            continue;

        auto* a = working.getChannelPointer (static_cast<size_t> (pair.left));
        auto* b = working.getChannelPointer (static_cast<size_t> (pair.right));

        if (asym)
        {
            scaleByHalfWave (a, fL, fNegL, numSamples);
            scaleByHalfWave (b, fR, fNegR, numSamples);
        }
        else
        {
            for (size_t i = 0; i < numSamples; ++i)
            {
                a[i] *= fL[i];
                b[i] *= fR[i];
            }
        }
    }

    // Centre and LFE channels take the mean of the two lanes' gains (the left lane's alone for one input).
    for (auto channel : channelRouting.centreAndLfe())
    {
        if (channel >= numInputs)
            continue;

        auto* y = working.getChannelPointer (static_cast<size_t> (channel));

        if (asym)
        {
            for (size_t i = 0; i < numSamples; ++i)
                y[i] *= y[i] >= 0.0f ? (twoLanes ? 0.5f * (fL[i] + fR[i]) : fL[i])
                                     : (twoLanes ? 0.5f * (fNegL[i] + fNegR[i]) : fNegL[i]);
        }
        else
        {
            for (size_t i = 0; i < numSamples; ++i)
                y[i] *= twoLanes ? 0.5f * (fL[i] + fR[i]) : fL[i];
        }
    }
}

void DynamicsEngine::runStage2 (const Block& working, int numInputs, const LevelDetector::Source& source,
                                const LevelDetector::Context& context, const FollowerPasses::Settings& followers,
                                const CurveSet& curves, const Scratch& scratch, AnalysisFeed& feed) noexcept
{
    const auto numSamples = working.getNumSamples();
    const auto& settings = *context.settings;

    LevelDetector::Source lanes = source;
    if (! source.external)
    {
        // Taken from the working block after stage 1 scaled it, so the Mid/Side detector hears the
        // stage 1 output; an external sidechain stays as its source.
        for (size_t j = 0; j < working.getNumChannels(); ++j)
            workingPointers[j] = working.getChannelPointer (j);

        lanes.channels = workingPointers.data();
        lanes.numChannels = numInputs;
    }

    detector.detectMidSide (context, detectorInput (lanes, numSamples), numSamples, scratch.xMid, scratch.xSide);
    holdPeaks (2, scratch.xMid, scratch.xSide, numSamples);

    // Stage 2 coming back while playing starts at the level, not where it stopped.
    if (glide.resumes (GainGlide::mid) && numSamples > 0)
    {
        auto pair = EnvelopePair::from (envMidSide);
        // The envelopes are reset to the first sample's level, so the returning gain starts at the
        // current level rather than the old one.
        pair.set (0, restingAt (scratch.xMid[0]));
        pair.set (1, restingAt (scratch.xSide[0]));
        envMidSide = pair.state();
    }

    // The output gain comes with the Mid/Side re-encoding (applyStage2).
    PairFeed midSideFeed { feed, { FeedSlot::Mid, FeedSlot::Side }, true };
    const FollowerPasses::Pair midSide { envMidSide,
                                         { scratch.xMid, scratch.xSide },
                                         { inUse (curves.mid) ? &curves.mid : nullptr, inUse (curves.side) ? &curves.side : nullptr },
                                         { scratch.midFactor, scratch.sideFactor },
                                         true,
                                         { &midSideFeed, &PairFeed::publish } };
    followerPasses->pair (midSide, followers, numSamples);

    if (ramps.gainsRamping())
    {
        // The output ramp is included here, since applyStage2 applies only the block's fixed
        // outLin.
        ramps.applyWetAndOutput (scratch.midFactor, numSamples, true);
        ramps.applyWetAndOutput (scratch.sideFactor, numSamples, true);
    }

    const auto* outputs = ramps.gainsRamping() ? ramps.outputs() : nullptr;
    glide.apply (GainGlide::mid, scratch.midFactor, numSamples, outputs, 1.0f);
    glide.apply (GainGlide::side, scratch.sideFactor, numSamples, outputs, 1.0f);

    applyStage2 (working, numInputs, settings.outLin, scratch);
}

void DynamicsEngine::applyStage2 (const Block& working, int numInputs, float outLin, const Scratch& scratch) noexcept
{
    const auto numSamples = working.getNumSamples();
    const auto* fMid = scratch.midFactor;
    const auto* fSide = scratch.sideFactor;

    for (const auto& pair : channelRouting.pairs())
    {
        if (pair.left >= numInputs || pair.right >= numInputs)
            continue;

        auto* a = working.getChannelPointer (static_cast<size_t> (pair.left));
        auto* b = working.getChannelPointer (static_cast<size_t> (pair.right));

        for (size_t i = 0; i < numSamples; ++i)
        {
            // With both factors at 1 the re-encoding returns a and b unchanged. With a = 1, b =
            // 0.5, fMid = 1 and fSide = 0.5: mid = 0.75, side = 0.125, a becomes 0.875 and b 0.625
            // before outLin.
            const auto mid = fMid[i] * 0.5f * (a[i] + b[i]);
            const auto side = fSide[i] * 0.5f * (a[i] - b[i]);
            a[i] = outLin * (mid + side);
            b[i] = outLin * (mid - side);
        }
    }

    for (auto channel : channelRouting.centreAndLfe())
    {
        if (channel >= numInputs)
            continue;

        auto* y = working.getChannelPointer (static_cast<size_t> (channel));

        for (size_t i = 0; i < numSamples; ++i)
            y[i] = outLin * fMid[i] * y[i];
    }
}
