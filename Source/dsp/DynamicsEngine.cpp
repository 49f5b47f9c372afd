#include "DynamicsEngine.h"

#include "NonFiniteGuard.h"

namespace
{
using Block = juce::dsp::AudioBlock<float>;

// The feed is written at working samples whose index is a multiple of this.
constexpr size_t feedInterval = 32;

constexpr size_t numScratchArrays = 12;

bool isFeedSample (size_t i) noexcept
{
    return i % feedInterval == 0;
}

void publish (AnalysisFeed& feed, FeedSlot slot, const DualEnvelope& envelope, float release2Mix, float gainDb) noexcept
{
    feed.setEnvLevel (slot, LevelMath::dbToLinCut (envelope.levelDb (release2Mix)));
    feed.setGainDb (slot, std::max (gainDb, LevelMath::cutDb));
}

/** The dry/wet blend of a gain, times the output factor. */
float wetFactor (float gain, float mix, float outFactor) noexcept
{
    return (mix * gain + (1.0f - mix)) * outFactor;
}

// The followers read their inputs in chunks of this many working samples, prepared ahead.
constexpr size_t followChunk = 64;

Vec4 loadUpTo (const float* p, size_t count) noexcept
{
    if (count >= 4)
        return Vec4::load (p);

    alignas (16) float padded[4] {};
    std::copy_n (p, count, padded);
    return Vec4::load (padded);
}

/**
    The detector values of the two envelopes of an EnvelopePair for a chunk, lifted to the
    floor, in dB where needed, and with the signed lanes that choose the half-waves, all in
    the pair's lane order. Preparing them four samples at a time takes the logarithm of the
    input off the followers' sample-by-sample path.
*/
struct PairInputs
{
    alignas (16) std::array<float, 4 * followChunk> lin;
    alignas (16) std::array<float, 4 * followChunk> db;
    alignas (16) std::array<float, 4 * followChunk> sign;

    void fill (const float* first, const float* second, size_t numSamples, bool needDb) noexcept
    {
        for (size_t i = 0; i < numSamples; i += 4)
        {
            const auto a = FollowerInput::from (loadUpTo (first + i, numSamples - i), needDb);
            const auto b = FollowerInput::from (loadUpTo (second + i, numSamples - i), needDb);
            storeDoubledPairs (a.lin, b.lin, lin.data() + 4 * i);
            storeDoubledPairs (a.db, b.db, db.data() + 4 * i);
        }
    }

    void fillSigns (const float* first, const float* second, size_t numSamples) noexcept
    {
        for (size_t i = 0; i < numSamples; i += 4)
            storeDoubledPairs (loadUpTo (first + i, numSamples - i), loadUpTo (second + i, numSamples - i), sign.data() + 4 * i);
    }

    FollowerInput input (size_t i) const noexcept { return { Vec4::load (lin.data() + 4 * i), Vec4::load (db.data() + 4 * i) }; }
    Vec4 signs (size_t i) const noexcept { return Vec4::load (sign.data() + 4 * i); }
};

bool inUse (const MonotoneSpline& curve) noexcept
{
    return curve.points.size() >= 3;
}
} // namespace

void DynamicsEngine::prepare (double rate, int maxBlockSize, const juce::AudioChannelSet& mainLayout,
                              int numMainInputs, int numSidechain)
{
    sampleRate.store (rate, std::memory_order_relaxed);
    numMainChannels = mainLayout.size();
    numSidechainChannels = std::max (numSidechain, 0);
    const auto numInputs = std::max (numMainInputs, 0);

    envSym = {};
    envPos = {};
    envNeg = {};
    envMidSide = {};

    channelRouting.build (mainLayout);
    filters.prepare (numInputs, numSidechainChannels);
    detector.prepare (channelRouting, numInputs, numSidechainChannels);

    for (auto& rms : rmsStates)
        rms.prepare (std::max (numInputs, numSidechainChannels));

    mainOversamplers.create (numMainChannels, maxBlockSize);
    scOversamplers.create (numSidechainChannels, maxBlockSize);
    oversamplerResetPending.store (false);
    dcBlocker.prepare (rate, numMainChannels);

    // Room for the largest working block, so that oversampled blocks need no allocation.
    const auto maxWorkingSamples = static_cast<size_t> (std::max (maxBlockSize, 1)
                                                        * OversamplingMode::factor (OversamplingMode::count - 1));
    scratchCapacity = 0;
    scratchFor (maxWorkingSamples);

    const auto maxChannels = static_cast<size_t> (std::max ({ numMainChannels, numInputs, numSidechainChannels }));
    sourcePointers.assign (maxChannels, nullptr);
    workingPointers.assign (maxChannels, nullptr);
    ramps.prepare (maxWorkingSamples, maxChannels);
}

void DynamicsEngine::finishPreparation()
{
    times = timeTable.loadBlocking();
    seenTimeVersion = timeTable.version();
    lowCut = lowCutTable.loadBlocking();
    seenLowCutVersion = lowCutTable.version();
    filters.apply (lowCut);
}

void DynamicsEngine::clearOversampledLowCutStates()
{
    lowCutTable.modify ([] (LowCutDesign& design) { ++design.bankClears; });
}

DualEnvelope DynamicsEngine::envelopeFor (FeedSlot slot) const noexcept
{
    switch (slot)
    {
        case FeedSlot::L: return envSym.get (0);
        case FeedSlot::R: return envSym.get (1);
        case FeedSlot::PosL: return envPos.get (0);
        case FeedSlot::PosR: return envPos.get (1);
        case FeedSlot::NegL: return envNeg.get (0);
        case FeedSlot::NegR: return envNeg.get (1);
        case FeedSlot::Mid: return envMidSide.get (0);
        case FeedSlot::Side: break;
    }

    return envMidSide.get (1);
}

void DynamicsEngine::takeUpdates() noexcept
{
    // The curves may have changed since the last block.
    for (auto& gainTracker : gainTrackers)
        gainTracker.forget();

    if (oversamplerResetPending.exchange (false))
        mainOversamplers.reset();

    timeTable.readIfChanged (times, seenTimeVersion);

    if (lowCutTable.readIfChanged (lowCut, seenLowCutVersion))
        filters.apply (lowCut);
}

DynamicsEngine::Scratch DynamicsEngine::scratchFor (size_t numSamples)
{
    if (numSamples > scratchCapacity)
    {
        scratchCapacity = numSamples;
        scratchMemory.assign (scratchCapacity * numScratchArrays, 0.0f);
    }

    auto* next = scratchMemory.data();
    auto take = [&next, this]
    {
        auto* array = next;
        next += scratchCapacity;
        return array;
    };

    Scratch s {};
    s.xL = take();
    s.xR = take();
    s.signedL = take();
    s.signedR = take();
    for (auto*& factor : s.factor)
        factor = take();
    s.midFactor = take();
    s.sideFactor = take();
    s.xMid = take();
    s.xSide = take();
    return s;
}

int DynamicsEngine::rampLengthFor (int mode) const noexcept
{
    const auto workingRate = sampleRate.load (std::memory_order_relaxed) * OversamplingMode::factor (mode);
    return static_cast<int> (std::lround (AutomationRamps::rampSeconds * workingRate));
}

LevelDetector::Source DynamicsEngine::detectorInput (const LevelDetector::Source& source, size_t numSamples) noexcept
{
    return ramps.trimRamping() ? ramps.trimmed (source, numSamples) : source;
}

DynamicsEngine::Coefficients DynamicsEngine::coefficientsFor (int mode, const BlockSettings& settings) const noexcept
{
    const auto m = static_cast<size_t> (mode);
    Coefficients c { times.attack[m], times.release[m], times.release2[m], times.rms[m] };

    // Linear-domain releases run three times as fast as dB-domain ones of the same setting.
    if (settings.releaseDomain == EnvDomain::Linear)
    {
        c.release = c.release * c.release * c.release;
        c.release2 = c.release2 * c.release2 * c.release2;
    }

    return c;
}

bool DynamicsEngine::process (const Block& hostMain, int numMainInputs, const Block& hostSidechain,
                              const BlockSettings& settings, const CurveSet& curves, AnalysisFeed& feed) noexcept
{
    takeUpdates();

    if (settings.externalSidechain && hostSidechain.getNumChannels() == 0)
    {
        feed.clearEnvLevels();
        return false;
    }

    // Channels beyond the prepared layout (a host that skipped preparation) pass untouched.
    const auto main = hostMain.getSubsetChannelBlock (
        0, std::min (hostMain.getNumChannels(), static_cast<size_t> (numMainChannels)));
    const auto sidechain = hostSidechain.getSubsetChannelBlock (
        0, std::min (hostSidechain.getNumChannels(), static_cast<size_t> (numSidechainChannels)));
    const auto numInputs = std::min (numMainInputs, static_cast<int> (main.getNumChannels()));

    // NaN or infinite input samples become silence before they can reach any filter state.
    NonFiniteGuard::replaceNonFinite (main);
    NonFiniteGuard::replaceNonFinite (sidechain);

    const auto numSamples = static_cast<int> (main.getNumSamples());
    const auto grown = mainOversamplers.growTo (numSamples);
    if (hostSidechain.getNumChannels() > 0)
        scOversamplers.growTo (numSamples);

    const auto requestedMode = OversamplingMode::clamp (settings.oversamplingMode);
    auto* oversampler = mainOversamplers.forMode (requestedMode);
    const auto upsampled = oversampler != nullptr && numSamples > 0;
    const auto mode = upsampled ? requestedMode : 0;

    const auto working = upsampled ? oversampler->processSamplesUp (main) : main;
    const auto numWorking = working.getNumSamples();

    // The detector listens to the sidechain when "Ext" is selected and the sidechain was prepared.
    auto sourceBlock = working;
    auto external = false;

    if (settings.externalSidechain && sidechain.getNumChannels() > 0)
    {
        external = true;
        sourceBlock = sidechain;

        if (upsampled)
        {
            auto* scOversampler = scOversamplers.forMode (mode);
            sourceBlock = scOversampler != nullptr ? scOversampler->processSamplesUp (sidechain) : working;
        }
    }

    LevelDetector::Source source;
    source.external = external;
    source.numChannels = external ? static_cast<int> (std::min (sourceBlock.getNumChannels(), sidechain.getNumChannels()))
                                  : numInputs;
    for (size_t j = 0; j < static_cast<size_t> (source.numChannels); ++j)
        sourcePointers[j] = sourceBlock.getChannelPointer (j);
    source.channels = sourcePointers.data();

    if (numWorking > 0 && numInputs > 0)
    {
        const auto running = ramps.advance (settings, numWorking, rampLengthFor (mode));
        const auto coefficients = coefficientsFor (mode, running);
        const LevelDetector::Context context { &running, &filters.forMode (mode), &rmsStates[static_cast<size_t> (mode)],
                                               coefficients.rms, lowCut.isActive() };
        const auto msActive = inUse (curves.mid) || inUse (curves.side);
        const auto scratch = scratchFor (numWorking);

        runStage1 (working, numInputs, source, context, coefficients, curves, msActive, scratch, feed);

        if (msActive)
            runStage2 (working, numInputs, source, context, coefficients, curves, scratch, feed);
    }

    if (upsampled)
    {
        auto output = main;
        oversampler->processSamplesDown (output);
    }

    if (settings.asym)
        dcBlocker.process (main);

    // Only absurd input levels times a large gain can overflow; start the filters afresh then.
    if (NonFiniteGuard::replaceNonFinite (main))
        resetAfterOverflow();

    return grown;
}

void DynamicsEngine::resetAfterOverflow() noexcept
{
    mainOversamplers.reset();
    scOversamplers.reset();
    dcBlocker.reset();
}

void DynamicsEngine::runStage1 (const Block& working, int numInputs, const LevelDetector::Source& source,
                                const LevelDetector::Context& context, const Coefficients& c, const CurveSet& curves,
                                bool msActive, const Scratch& scratch, AnalysisFeed& feed) noexcept
{
    const auto numSamples = working.getNumSamples();
    const auto& settings = *context.settings;
    const auto twoLanes = numInputs >= 2;
    const auto outFactor = msActive ? 1.0f : settings.outLin;

    detector.detectLanes (context, detectorInput (source, numSamples), numSamples,
                          { scratch.xL, scratch.xR, scratch.signedL, scratch.signedR });

    if (settings.asym)
        followAsymmetric (numSamples, twoLanes, c, settings, curves.stereo, outFactor, scratch, feed);
    else
        followSymmetric (numSamples, twoLanes, c, settings, curves.stereo, outFactor, scratch, feed);

    if (ramps.gainsRamping())
        for (size_t k = 0; k < (settings.asym ? 4u : 2u); ++k)
            ramps.applyWetAndOutput (scratch.factor[k], numSamples, ! msActive);

    applyStage1 (working, numInputs, settings.asym, twoLanes, scratch);
}

void DynamicsEngine::followSymmetric (size_t numSamples, bool twoLanes, const Coefficients& c, const BlockSettings& s,
                                      const MonotoneSpline& curve, float outFactor, const Scratch& scratch,
                                      AnalysisFeed& feed) noexcept
{
    const auto r2 = s.release2Mix;
    const auto weights = EnvelopePair::mixWeights (r2);
    const FollowerCoefficients k (c.attack, c.release, c.release2, s.attackDomain, s.releaseDomain);
    const auto active = Vec4::fromBits (twoLanes ? 0xf : 0x3);
    PairInputs inputs;

    for (size_t start = 0; start < numSamples; start += followChunk)
    {
        const auto n = std::min (followChunk, numSamples - start);
        inputs.fill (scratch.xL + start, scratch.xR + start, n, k.anyInDb);

        for (size_t j = 0; j < n; ++j)
        {
            envSym.step (inputs.input (j), active, k);
            const auto levels = envSym.levelsDb (weights);
            const auto left = tracker (FeedSlot::L).gainAt (curve, levels.lane<0>());
            const auto right = twoLanes ? tracker (FeedSlot::R).gainAt (curve, levels.lane<2>()) : CurveGain {};

            const auto i = start + j;
            scratch.factor[0][i] = wetFactor (left.lin, s.mix, outFactor);
            scratch.factor[1][i] = wetFactor (right.lin, s.mix, outFactor);

            if (isFeedSample (i))
            {
                publish (feed, FeedSlot::L, envSym.get (0), r2, left.db);
                if (twoLanes)
                    publish (feed, FeedSlot::R, envSym.get (1), r2, right.db);
            }
        }
    }
}

void DynamicsEngine::followAsymmetric (size_t numSamples, bool twoLanes, const Coefficients& c, const BlockSettings& s,
                                       const MonotoneSpline& curve, float outFactor, const Scratch& scratch,
                                       AnalysisFeed& feed) noexcept
{
    const auto r2 = s.release2Mix;
    const auto weights = EnvelopePair::mixWeights (r2);
    const FollowerCoefficients k (c.attack, c.release, c.release2, s.attackDomain, s.releaseDomain);
    const auto lanes = Vec4::fromBits (twoLanes ? 0xf : 0x3);
    const auto zero = Vec4::broadcast (0.0f);
    PairInputs inputs;

    for (size_t start = 0; start < numSamples; start += followChunk)
    {
        const auto n = std::min (followChunk, numSamples - start);
        inputs.fill (scratch.xL + start, scratch.xR + start, n, k.anyInDb);
        inputs.fillSigns (scratch.signedL + start, scratch.signedR + start, n);

        for (size_t j = 0; j < n; ++j)
        {
            // The positive half-wave envelope steps on samples >= 0, the negative one on samples <= 0.
            const auto input = inputs.input (j);
            const auto sign = inputs.signs (j);
            envPos.step (input, (sign >= zero) & lanes, k);
            envNeg.step (input, (sign <= zero) & lanes, k);

            const auto posLevels = envPos.levelsDb (weights);
            const auto negLevels = envNeg.levelsDb (weights);
            const auto posL = tracker (FeedSlot::PosL).gainAt (curve, posLevels.lane<0>());
            const auto negL = tracker (FeedSlot::NegL).gainAt (curve, negLevels.lane<0>());
            const auto posR = twoLanes ? tracker (FeedSlot::PosR).gainAt (curve, posLevels.lane<2>()) : posL;
            const auto negR = twoLanes ? tracker (FeedSlot::NegR).gainAt (curve, negLevels.lane<2>()) : negL;

            const auto i = start + j;
            scratch.factor[0][i] = wetFactor (posL.lin, s.mix, outFactor);
            scratch.factor[1][i] = wetFactor (posR.lin, s.mix, outFactor);
            scratch.factor[2][i] = wetFactor (negL.lin, s.mix, outFactor);
            scratch.factor[3][i] = wetFactor (negR.lin, s.mix, outFactor);

            if (isFeedSample (i))
            {
                publish (feed, FeedSlot::PosL, envPos.get (0), r2, posL.db);
                publish (feed, FeedSlot::NegL, envNeg.get (0), r2, negL.db);

                if (twoLanes)
                {
                    publish (feed, FeedSlot::PosR, envPos.get (1), r2, posR.db);
                    publish (feed, FeedSlot::NegR, envNeg.get (1), r2, negR.db);
                }
                else
                {
                    feed.setGainDb (FeedSlot::PosR, std::max (posR.db, LevelMath::cutDb));
                    feed.setGainDb (FeedSlot::NegR, std::max (negR.db, LevelMath::cutDb));
                }
            }
        }
    }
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
        if (pair.left >= numInputs || pair.right >= numInputs)
            continue;

        auto* a = working.getChannelPointer (static_cast<size_t> (pair.left));
        auto* b = working.getChannelPointer (static_cast<size_t> (pair.right));

        if (asym)
        {
            for (size_t i = 0; i < numSamples; ++i)
            {
                a[i] *= a[i] >= 0.0f ? fL[i] : fNegL[i];
                b[i] *= b[i] >= 0.0f ? fR[i] : fNegR[i];
            }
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
                                const LevelDetector::Context& context, const Coefficients& c, const CurveSet& curves,
                                const Scratch& scratch, AnalysisFeed& feed) noexcept
{
    const auto numSamples = working.getNumSamples();
    const auto& s = *context.settings;

    LevelDetector::Source lanes = source;
    if (! source.external)
    {
        for (size_t j = 0; j < working.getNumChannels(); ++j)
            workingPointers[j] = working.getChannelPointer (j);

        lanes.channels = workingPointers.data();
        lanes.numChannels = numInputs;
    }

    detector.detectMidSide (context, detectorInput (lanes, numSamples), numSamples, scratch.xMid, scratch.xSide);

    followMidSide (numSamples, c, s, curves, scratch, feed);

    if (ramps.gainsRamping())
    {
        ramps.applyWetAndOutput (scratch.midFactor, numSamples, true);
        ramps.applyWetAndOutput (scratch.sideFactor, numSamples, true);
    }

    applyStage2 (working, numInputs, s.outLin, scratch);
}

void DynamicsEngine::followMidSide (size_t numSamples, const Coefficients& c, const BlockSettings& s,
                                    const CurveSet& curves, const Scratch& scratch, AnalysisFeed& feed) noexcept
{
    const auto r2 = s.release2Mix;
    const auto weights = EnvelopePair::mixWeights (r2);
    const FollowerCoefficients k (c.attack, c.release, c.release2, s.attackDomain, s.releaseDomain);
    const auto all = Vec4::mask (true);
    const auto midInUse = inUse (curves.mid);
    const auto sideInUse = inUse (curves.side);
    PairInputs inputs;

    for (size_t start = 0; start < numSamples; start += followChunk)
    {
        const auto n = std::min (followChunk, numSamples - start);
        inputs.fill (scratch.xMid + start, scratch.xSide + start, n, k.anyInDb);

        for (size_t j = 0; j < n; ++j)
        {
            envMidSide.step (inputs.input (j), all, k);
            const auto levels = envMidSide.levelsDb (weights);
            const auto mid = midInUse ? tracker (FeedSlot::Mid).gainAt (curves.mid, levels.lane<0>()) : CurveGain {};
            const auto side = sideInUse ? tracker (FeedSlot::Side).gainAt (curves.side, levels.lane<2>()) : CurveGain {};

            const auto i = start + j;
            scratch.midFactor[i] = wetFactor (mid.lin, s.mix, 1.0f);
            scratch.sideFactor[i] = wetFactor (side.lin, s.mix, 1.0f);

            if (isFeedSample (i))
            {
                publish (feed, FeedSlot::Mid, envMidSide.get (0), r2, mid.db);
                publish (feed, FeedSlot::Side, envMidSide.get (1), r2, side.db);
            }
        }
    }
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
