/*
 * Implements the reference Engine's per-block pipeline. Each block is cleared of non-finite input
 * and optionally upsampled, for both main and sidechain. A detector then turns the channel levels
 * into per-lane detector values. Those values drive dual-release envelope followers through the
 * gain curve, which yields per-sample gain factors applied in place before downsampling. Stage 1
 * always runs with the stereo curve, one follower per lane or one per polarity; stage 2 runs only
 * when the mid or side curve has at least three points, and it detects from the stage-1 output.
 * detectLanes, stage1, detectMidSide and stage2 must run in that order, because each reads scratch
 * buffers the one before it filled, and process sizes those buffers first.
 */
#include "ReferenceEngine.h"

#include "dsp/NonFiniteGuard.h"

namespace reference
{
namespace
{
using Block = juce::dsp::AudioBlock<float>;

// The constants of linToDb and dbToLin are reciprocals, so dbToLin inverts linToDb.
float linToDb (float x) { return 8.68588963806503655f * std::log (x); }
float dbToLin (float db) { return std::exp (db * 0.115129254649702284f); }
// At -100 dB or below the gain is exactly zero rather than a tiny positive value.
float dbToLinCut (float db) { return db > -100.0f ? dbToLin (db) : 0.0f; }

// Reads the curve at x. Outside the first and last points it holds the end value, and an empty
// curve gives 0. Inside, the segment is cubic Hermite from the point tangents, or a straight line
// when segLinear flags it.
float evaluate (const MonotoneSpline& curve, float x)
{
    const auto& points = curve.points;

    if (points.empty())
        return 0.0f;
    if (x <= points.front().first)
        return points.front().second;
    if (x >= points.back().first)
        return points.back().second;

    // The search skips the first and last points, so i always lands in 1..size-1. With points at x
    // 0, 10, 20 and x = 15, the search falls through to index 2, giving the segment from 10 to 20
    // and t = 0.5. At x = 10 it stops at index 1, giving t = 1 on the first segment.
    const auto closing = std::lower_bound (points.begin() + 1, points.end() - 1, x,
                                           [] (const auto& p, float value) { return p.first < value; });
    const auto i = static_cast<size_t> (closing - points.begin());
    const auto [x0, y0] = points[i - 1];
    const auto [x1, y1] = points[i];
    const auto h = x1 - x0;

    // Two points with the same x form a zero-width segment, and it returns the right value instead
    // of dividing by zero.
    if (! (h > 0.0f))
        return y1;

    const auto t = (x - x0) / h;

    // A segLinear shorter than the point list leaves the later segments cubic.
    if (i - 1 < curve.segLinear.size() && curve.segLinear[i - 1] != 0)
        return y0 + t * (y1 - y0);

    // Hermite basis at t = 0.5: h00 = h01 = 0.5, h10 = 0.125 and h11 = -0.125. The tangent terms
    // are scaled by h so slopes are per x unit; tangents needs one entry per point.
    const auto t2 = t * t;
    const auto t3 = t * t2;
    const auto h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
    const auto h10 = t3 - 2.0f * t2 + t;
    const auto h01 = 3.0f * t2 - 2.0f * t3;
    const auto h11 = t3 - t2;
    return h00 * y0 + h10 * h * curve.tangents[i - 1] + h01 * y1 + h11 * h * curve.tangents[i];
}

struct Gain
{
    float lin = 1.0f;
    float db = 0.0f;
};

// Blends the two release followers in dB. For example, r2 = 0.25 with db1 = -20 and db2 = -28
// gives -22.
float levelDb (const Envelope& e, float r2) { return (1.0f - r2) * e.db1 + r2 * e.db2; }

// Gain is the curve's output minus its input, in dB. A level of -20 dB mapped to -25 gives -5 dB,
// about 0.562 linear.
Gain computeGain (const MonotoneSpline& curve, const Envelope& e, float r2)
{
    const auto level = levelDb (e, r2);
    const auto db = evaluate (curve, level) - level;
    // Changes under 1e-5 dB give exact unity, so a flat stretch of the curve leaves samples
    // untouched.
    if (std::abs (db) < 1.0e-5f)
        return {};
    return { dbToLinCut (db), db };
}

// Picks attack (true) or release for the next step, with hysteresis. Inside a band of 1e-4 of the
// current level, and never narrower than 1e-7, the previous phase holds. At lin = 1, an input of
// 1.00005 keeps the old phase and 1.0002 switches to attack.
bool nextPhase (float x, float lin, bool rising)
{
    const auto band = std::max (1.0e-4f * lin, 1.0e-7f);
    if (x > lin + band)
        return true;
    if (x < lin - band)
        return false;
    return rising;
}

// One-pole step toward the input, done in dB or in linear terms. Both representations are updated
// together and clamped at the floors, so the other domain can read either one. A coeff of 0 jumps
// straight to the input.
void advance (float& lin, float& db, float coeff, EnvDomain domain, float x, float xDb)
{
    if (domain == EnvDomain::Db)
    {
        db = std::max (coeff * db + (1.0f - coeff) * xDb, LevelMath::floorDb);
        lin = std::max (dbToLin (db), LevelMath::floorLin);
    }
    else
    {
        lin = std::max (coeff * lin + (1.0f - coeff) * x, LevelMath::floorLin);
        db = std::max (linToDb (lin), LevelMath::floorDb);
    }
}

template <typename Coeffs>
void step (Envelope& e, float x, const Coeffs& c, const BlockSettings& s)
{
    // Inputs at or below the floor, and NaN because the comparison fails, become the floor; large
    // inputs are capped at the ceiling.
    x = x > LevelMath::floorLin ? std::min (x, LevelMath::ceilingLin) : LevelMath::floorLin;
    e.rising1 = nextPhase (x, e.lin1, e.rising1);
    e.rising2 = nextPhase (x, e.lin2, e.rising2);
    const auto c1 = e.rising1 ? c.attack : c.release;
    const auto d1 = e.rising1 ? s.attackDomain : s.releaseDomain;
    // Both followers share the attack coefficient; only the release differs, release against
    // release2.
    const auto c2 = e.rising2 ? c.attack : c.release2;
    const auto d2 = e.rising2 ? s.attackDomain : s.releaseDomain;
    // The logarithm is taken only when some follower in use works in dB.
    const auto xDb = (d1 == EnvDomain::Db || d2 == EnvDomain::Db) ? std::max (linToDb (x), LevelMath::floorDb) : 0.0f;
    advance (e.lin1, e.db1, c1, d1, x, xDb);
    advance (e.lin2, e.db2, c2, d2, x, xDb);
}

struct Blend
{
    bool active;
    float coeff;
    float amount;

    // Turns a detector sample into a level. When inactive it is the plain magnitude, and
    // meanSquare is left as it was. Otherwise a one-pole mean square is updated and its root is
    // mixed with the magnitude by amount.
    float operator() (float& meanSquare, float value) const
    {
        const auto magnitude = std::abs (value);
        if (! active)
            return magnitude;
        meanSquare = coeff * meanSquare + (1.0f - coeff) * value * value;
        // The 1e-20 offset makes silence read as 1e-10 rather than exactly 0.
        return amount * std::sqrt (meanSquare + 1.0e-20f) + (1.0f - amount) * magnitude;
    }
};

// Mixes the gain with unity, then applies the output level. Gain 0.5 with mix 0.5 and out 1 gives
// 0.75.
float wetFactor (float gain, float mix, float out) { return (mix * gain + (1.0f - mix)) * out; }

// A curve with fewer than three points counts as off.
bool inUse (const MonotoneSpline& curve) { return curve.points.size() >= 3; }
} // namespace

Engine::Engine (double sampleRate, int maxBlockSize, const juce::AudioChannelSet& mainLayout, int numMainInputs,
                int numSidechain, const TimeConstants& timeConstants, float lowCutHz)
    : numMainChannels (mainLayout.size()), numSidechainChannels (numSidechain)
{
    routing.build (mainLayout);
    times = TimeCoefficients::compute (sampleRate, timeConstants);
    lowCut.design (sampleRate, lowCutHz);

    for (size_t mode = 0; mode < filters.size(); ++mode)
    {
        // The placeholder high-pass only provides a biquad coefficient object; its raw values are
        // overwritten at once with this mode's low-cut design. Every filter of the bank below
        // shares that one object.
        filterCoefficients[mode] = juce::dsp::IIR::Coefficients<double>::makeHighPass (44100.0, 1.0);
        std::copy (lowCut.coefficients[mode].begin(), lowCut.coefficients[mode].end(),
                   filterCoefficients[mode]->getRawCoefficients());
        auto& bank = filters[mode];
        for (int j = 0; j < numMainInputs; ++j)
            bank.main.emplace_back (filterCoefficients[mode]);
        for (int j = 0; j < numSidechain; ++j)
            bank.sidechain.emplace_back (filterCoefficients[mode]);
        bank.mid = Filter (filterCoefficients[mode]);
        bank.side = Filter (filterCoefficients[mode]);
        // Sized for whichever of the main and sidechain buses is wider, since one RMS state per
        // mode serves both.
        rmsStates[mode].channels.assign (static_cast<size_t> (std::max (numMainInputs, numSidechain)), 0.0f);
    }

    // A pair enters the lane sums only when both of its channels are real inputs.
    for (const auto& pair : routing.pairs())
    {
        if (pair.left < numMainInputs && pair.right < numMainInputs)
        {
            leftMembers.push_back (pair.left);
            rightMembers.push_back (pair.right);
        }
    }

    for (auto channel : routing.centreAndLfe())
        if (channel < numMainInputs)
            (routing.roles()[static_cast<size_t> (channel)] == ChanRole::Lfe ? lfeChannels : centreChannels).push_back (channel);

    mainOversamplers.create (numMainChannels, maxBlockSize);
    scOversamplers.create (numSidechain, maxBlockSize);
    // The DC blocker is a second-order high-pass with Q = sqrt(2)/2, one per main channel.
    const auto dcDesign = juce::dsp::IIR::Coefficients<double>::makeHighPass (sampleRate, DcBlocker::cutoffHz,
                                                                             juce::MathConstants<double>::sqrt2 * 0.5);
    for (int channel = 0; channel < numMainChannels; ++channel)
        dcFilters.emplace_back (dcDesign);
    // Kept at least one entry long, so the scratch row exists even with no inputs.
    conditioned.assign (static_cast<size_t> (std::max ({ numMainInputs, numSidechain, 1 })), 0.0f);
    pointers.assign (static_cast<size_t> (std::max ({ numMainChannels, numMainInputs, numSidechain })), nullptr);
}

// Merges the centre and LFE lists by comparing their heads, so ascending inputs yield ascending
// channel order. Each channel is kept only if its switch is on and it lies within the source
// channels, and all get the same weight.
void Engine::collectExtras (const BlockSettings& s, int numSourceChannels, float weight)
{
    extras.clear();
    auto centre = centreChannels.begin();
    auto lfe = lfeChannels.begin();

    while (centre != centreChannels.end() || lfe != lfeChannels.end())
    {
        const auto takeCentre = lfe == lfeChannels.end() || (centre != centreChannels.end() && *centre < *lfe);
        const auto channel = takeCentre ? *centre++ : *lfe++;
        if ((takeCentre ? s.useCentre : s.useLfe) && channel < numSourceChannels)
            extras.emplace_back (channel, weight);
    }
}

void Engine::detectLanes (const BlockSettings& s, const Coefficients& c, int mode, const float* const* channels,
                          int numSourceChannels, bool external, size_t n)
{
    // Each oversampling mode keeps its own filter bank and RMS state, so changing mode never
    // carries one rate's filter state into another.
    auto& bank = external ? filters[static_cast<size_t> (mode)].sidechain : filters[static_cast<size_t> (mode)].main;
    auto& rms = rmsStates[static_cast<size_t> (mode)];
    // Channel count is bounded by every array it indexes: the source, the filter bank, the RMS
    // state and the conditioned row.
    const auto numChannels = static_cast<size_t> (std::min ({ numSourceChannels, static_cast<int> (bank.size()),
                                                              static_cast<int> (rms.channels.size()),
                                                              static_cast<int> (conditioned.size()) }));
    if (! external)
        collectExtras (s, static_cast<int> (numChannels), 0.707f);

    const Blend blend { s.rmsActive(), c.rms, s.rmsBlendAmount };

    for (size_t i = 0; i < n; ++i)
    {
        auto peakAll = 0.0f;

        for (size_t j = 0; j < numChannels; ++j)
        {
            // Per channel: trim, guard, optional low cut. The conditioned value is stored for the
            // lane sums, and the loudest blended channel is tracked as peakAll.
            auto v = NonFiniteGuard::detectorSample (s.trimLin * channels[j][i]);
            if (lowCut.isActive())
                v = static_cast<float> (bank[j].processSample (v));
            conditioned[j] = v;
            peakAll = std::max (peakAll, blend (rms.channels[j], v));
        }

        auto left = 0.0f;
        auto right = 0.0f;

        if (external)
        {
            // A mono sidechain feeds the same value to both lanes.
            left = numChannels > 0 ? conditioned[0] : 0.0f;
            right = numChannels > 1 ? conditioned[1] : left;
        }
        else
        {
            for (size_t k = 0; k < leftMembers.size(); ++k)
            {
                left += conditioned[static_cast<size_t> (leftMembers[k])];
                right += conditioned[static_cast<size_t> (rightMembers[k])];
            }
            // Centre and LFE go into both lanes; at 0.707 each adds about -3 dB.
            for (const auto& [channel, weight] : extras)
            {
                const auto v = weight * conditioned[static_cast<size_t> (channel)];
                left += v;
                right += v;
            }
        }

        // link blends a shared level, 0.8 of the loudest channel, with each lane's own level. At
        // link 1 both lanes read 0.8 * peakAll; at 0 they are independent.
        const auto linked = 0.8f * peakAll * s.link;
        xL[i] = linked + (1.0f - s.link) * blend (rms.left, left);
        xR[i] = linked + (1.0f - s.link) * blend (rms.right, right);
        // The signed sums keep the polarity that stage1 uses to choose the positive or negative
        // follower.
        signedL[i] = left;
        signedR[i] = right;
    }
}

void Engine::detectMidSide (const BlockSettings& s, const Coefficients& c, int mode, const float* const* channels,
                            int numChannels, bool external, size_t n)
{
    auto& bank = filters[static_cast<size_t> (mode)];
    auto& rms = rmsStates[static_cast<size_t> (mode)];
    const Blend blend { s.rmsActive(), c.rms, s.rmsBlendAmount };

    if (! external)
        collectExtras (s, numChannels, 0.5f);

    // Unlike detectLanes, raw channel samples are summed first; trim, guard and low cut then act
    // on the sums.
    for (size_t i = 0; i < n; ++i)
    {
        auto left = 0.0f;
        auto right = 0.0f;

        if (external)
        {
            left = numChannels > 0 ? channels[0][i] : 0.0f;
            right = numChannels > 1 ? channels[1][i] : left;
        }
        else
        {
            for (size_t k = 0; k < leftMembers.size(); ++k)
            {
                left += channels[leftMembers[k]][i];
                right += channels[rightMembers[k]][i];
            }
            for (const auto& [channel, weight] : extras)
            {
                const auto v = weight * channels[channel][i];
                left += v;
                right += v;
            }
        }

        left = NonFiniteGuard::detectorSample (s.trimLin * left);
        right = NonFiniteGuard::detectorSample (s.trimLin * right);
        auto mid = 0.5f * (left + right);
        // With midToSide set, the side detector reads the mid signal.
        auto sideIn = s.midToSide ? mid : 0.5f * (left - right);

        if (lowCut.isActive())
        {
            mid = static_cast<float> (bank.mid.processSample (mid));
            sideIn = static_cast<float> (bank.side.processSample (sideIn));
        }

        xMid[i] = blend (rms.mid, mid);
        xSide[i] = blend (rms.side, sideIn);
    }
}

void Engine::stage1 (const Block& working, int numInputs, const BlockSettings& s, const Coefficients& c,
                     const MonotoneSpline& curve, bool msActive)
{
    const auto n = working.getNumSamples();
    const auto twoLanes = numInputs >= 2;
    // When stage2 follows, it applies the output level itself, so stage1 uses unity here.
    const auto out = msActive ? 1.0f : s.outLin;
    const auto r2 = s.release2Mix;

    for (size_t i = 0; i < n; ++i)
    {
        // Symmetric mode keeps one follower per lane. With a single lane, the right factor is
        // unity gain scaled only by mix and out.
        if (! s.asym)
        {
            step (envSym[0], xL[i], c, s);
            const auto left = computeGain (curve, envSym[0], r2);
            auto right = Gain {};
            if (twoLanes)
            {
                step (envSym[1], xR[i], c, s);
                right = computeGain (curve, envSym[1], r2);
            }
            factor[0][i] = wetFactor (left.lin, s.mix, out);
            factor[1][i] = wetFactor (right.lin, s.mix, out);
            continue;
        }

        // Asymmetric mode keeps separate followers for positive and negative samples; a zero
        // sample advances both.
        const float lanes[2] { signedL[i], signedR[i] };
        const float xs[2] { xL[i], xR[i] };
        for (size_t lane = 0; lane < (twoLanes ? 2u : 1u); ++lane)
        {
            if (lanes[lane] >= 0.0f)
                step (envPos[lane], xs[lane], c, s);
            if (lanes[lane] <= 0.0f)
                step (envNeg[lane], xs[lane], c, s);
        }

        // With one lane, r = 0 makes the right-lane factors copies of the left.
        const auto r = twoLanes ? 1u : 0u;
        factor[0][i] = wetFactor (computeGain (curve, envPos[0], r2).lin, s.mix, out);
        factor[1][i] = wetFactor (computeGain (curve, envPos[r], r2).lin, s.mix, out);
        factor[2][i] = wetFactor (computeGain (curve, envNeg[0], r2).lin, s.mix, out);
        factor[3][i] = wetFactor (computeGain (curve, envNeg[r], r2).lin, s.mix, out);
    }

    for (const auto& pair : routing.pairs())
    {
        if (pair.left >= numInputs || pair.right >= numInputs)
            continue;
        auto* a = working.getChannelPointer (static_cast<size_t> (pair.left));
        auto* b = working.getChannelPointer (static_cast<size_t> (pair.right));
        for (size_t i = 0; i < n; ++i)
        {
            // Factors 0 and 1 serve positive samples of the left and right lanes, 2 and 3 negative
            // ones, and the choice follows each output sample's own sign.
            a[i] *= s.asym && a[i] < 0.0f ? factor[2][i] : factor[0][i];
            b[i] *= s.asym && b[i] < 0.0f ? factor[3][i] : factor[1][i];
        }
    }

    for (auto channel : routing.centreAndLfe())
    {
        if (channel >= numInputs)
            continue;
        auto* y = working.getChannelPointer (static_cast<size_t> (channel));
        for (size_t i = 0; i < n; ++i)
        {
            const auto negative = s.asym && y[i] < 0.0f;
            const auto fl = negative ? factor[2][i] : factor[0][i];
            const auto fr = negative ? factor[3][i] : factor[1][i];
            // Centre and LFE take the average of the two lanes; factors 0.5 and 0.7 give 0.6.
            y[i] *= twoLanes ? 0.5f * (fl + fr) : fl;
        }
    }
}

void Engine::stage2 (const Block& working, int numInputs, const BlockSettings& s, const Coefficients& c,
                     const CurveSet& curves)
{
    const auto n = working.getNumSamples();
    const auto r2 = s.release2Mix;

    for (size_t i = 0; i < n; ++i)
    {
        // Both followers step on every sample even when their curve is off, so their state stays
        // current if the curve is switched on.
        step (envMid, xMid[i], c, s);
        step (envSide, xSide[i], c, s);
        const auto mid = inUse (curves.mid) ? computeGain (curves.mid, envMid, r2) : Gain {};
        const auto side = inUse (curves.side) ? computeGain (curves.side, envSide, r2) : Gain {};
        midFactor[i] = wetFactor (mid.lin, s.mix, 1.0f);
        sideFactor[i] = wetFactor (side.lin, s.mix, 1.0f);
    }

    for (const auto& pair : routing.pairs())
    {
        if (pair.left >= numInputs || pair.right >= numInputs)
            continue;
        auto* a = working.getChannelPointer (static_cast<size_t> (pair.left));
        auto* b = working.getChannelPointer (static_cast<size_t> (pair.right));
        for (size_t i = 0; i < n; ++i)
        {
            // Splits each pair into mid and side, scales each, and rebuilds the pair. a = 1, b =
            // 0.5 with sideFactor 0 gives 0.75 on both channels, times outLin.
            const auto mid = midFactor[i] * 0.5f * (a[i] + b[i]);
            const auto side = sideFactor[i] * 0.5f * (a[i] - b[i]);
            a[i] = s.outLin * (mid + side);
            b[i] = s.outLin * (mid - side);
        }
    }

    for (auto channel : routing.centreAndLfe())
    {
        if (channel >= numInputs)
            continue;
        auto* y = working.getChannelPointer (static_cast<size_t> (channel));
        // Centre and LFE have no side part, so only the mid factor applies.
        for (size_t i = 0; i < n; ++i)
            y[i] = s.outLin * midFactor[i] * y[i];
    }
}

void Engine::Oversamplers::create (int numChannels, int maxBlockSize)
{
    // byMode[i] uses factor exponent i + 1, giving 2x, 4x, 8x. With no channels nothing is created
    // and every entry stays null.
    blockSize = std::max (maxBlockSize, 1);
    for (size_t i = 0; i < byMode.size() && numChannels > 0; ++i)
    {
        byMode[i] = std::make_unique<juce::dsp::Oversampling<float>> (
            static_cast<size_t> (numChannels), i + 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        byMode[i]->initProcessing (static_cast<size_t> (blockSize));
    }
}

// Only grows, and re-prepares every oversampler for the longer block. A bus with no oversamplers
// is left alone.
void Engine::Oversamplers::growTo (int numSamples)
{
    if (numSamples <= blockSize || byMode[0] == nullptr)
        return;

    blockSize = numSamples;
    for (auto& oversampler : byMode)
        oversampler->initProcessing (static_cast<size_t> (numSamples));
}

juce::dsp::Oversampling<float>* Engine::Oversamplers::forMode (int mode) const
{
    mode = OversamplingMode::clamp (mode);
    // Mode 0 means no oversampling; mode k maps to byMode[k - 1], which is null on a bus without
    // channels.
    return mode == 0 ? nullptr : byMode[static_cast<size_t> (mode - 1)].get();
}

void Engine::Oversamplers::reset()
{
    for (auto& oversampler : byMode)
        if (oversampler != nullptr)
            oversampler->reset();
}

void Engine::removeDc (const Block& main)
{
    for (size_t channel = 0; channel < std::min (main.getNumChannels(), dcFilters.size()); ++channel)
    {
        auto* samples = main.getChannelPointer (channel);
        for (size_t i = 0; i < main.getNumSamples(); ++i)
            samples[i] = static_cast<float> (dcFilters[channel].processSample (samples[i]));
    }
}

bool Engine::replaceNonFinite (const Block& block)
{
    bool replaced = false;
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getChannelPointer (channel);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            if (! std::isfinite (samples[i]))
            {
                samples[i] = 0.0f;
                replaced = true;
            }
        }
    }
    return replaced;
}

void Engine::process (const Block& hostMain, int numMainInputs, const Block& hostSidechain, const BlockSettings& s,
                      const CurveSet& curves)
{
    // External detection without sidechain channels returns early, leaving the block exactly as
    // the host gave it.
    if (s.externalSidechain && hostSidechain.getNumChannels() == 0)
        return;

    const auto main = hostMain.getSubsetChannelBlock (0, std::min (hostMain.getNumChannels(), static_cast<size_t> (numMainChannels)));
    const auto sidechain = hostSidechain.getSubsetChannelBlock (
        0, std::min (hostSidechain.getNumChannels(), static_cast<size_t> (numSidechainChannels)));
    const auto numInputs = std::min (numMainInputs, static_cast<int> (main.getNumChannels()));

    // Non-finite input is zeroed before the filters and followers see it.
    replaceNonFinite (main);
    replaceNonFinite (sidechain);

    const auto numSamples = static_cast<int> (main.getNumSamples());
    mainOversamplers.growTo (numSamples);
    if (hostSidechain.getNumChannels() > 0)
        scOversamplers.growTo (numSamples);

    const auto requestedMode = OversamplingMode::clamp (s.oversamplingMode);
    auto* oversampler = mainOversamplers.forMode (requestedMode);
    const auto upsampled = oversampler != nullptr && numSamples > 0;
    // When no upsampling happens the mode becomes 0, so coefficients and filter banks for base
    // rate are used.
    const auto mode = upsampled ? requestedMode : 0;
    const auto working = upsampled ? oversampler->processSamplesUp (main) : main;
    const auto n = working.getNumSamples();

    auto sourceBlock = working;
    auto external = false;
    if (s.externalSidechain && sidechain.getNumChannels() > 0)
    {
        external = true;
        sourceBlock = sidechain;
        if (upsampled)
        {
            auto* scOversampler = scOversamplers.forMode (mode);
            sourceBlock = scOversampler != nullptr ? scOversampler->processSamplesUp (sidechain) : working;
        }
    }

    // With an external sidechain the detector reads at most as many channels as the sidechain bus
    // holds.
    const auto numSource = external ? static_cast<int> (std::min (sourceBlock.getNumChannels(), sidechain.getNumChannels()))
                                    : numInputs;
    for (size_t j = 0; j < static_cast<size_t> (numSource); ++j)
        pointers[j] = sourceBlock.getChannelPointer (j);

    if (n > 0 && numInputs > 0)
    {
        const auto m = static_cast<size_t> (mode);
        Coefficients c { times.attack[m], times.release[m], times.release2[m], times.rms[m] };
        if (s.releaseDomain == EnvDomain::Linear)
        {
            // Linear-domain release cubes the coefficient, so 0.9 becomes 0.729 and the release
            // falls faster per sample.
            c.release = c.release * c.release * c.release;
            c.release2 = c.release2 * c.release2 * c.release2;
        }

        // Scratch buffers grow to n and never shrink.
        for (auto* v : { &xL, &xR, &signedL, &signedR, &xMid, &xSide, &midFactor, &sideFactor, &factor[0], &factor[1],
                         &factor[2], &factor[3] })
            v->resize (std::max (v->size(), n));

        const auto msActive = inUse (curves.mid) || inUse (curves.side);
        detectLanes (s, c, mode, pointers.data(), numSource, external, n);
        stage1 (working, numInputs, s, c, curves.stereo, msActive);

        if (msActive)
        {
            // Mid/side detection on the main signal reads it after stage1's gains, so pointers are
            // moved to the working block; an external sidechain keeps its pointers.
            if (! external)
                for (size_t j = 0; j < working.getNumChannels(); ++j)
                    pointers[j] = working.getChannelPointer (j);
            detectMidSide (s, c, mode, pointers.data(), external ? numSource : numInputs, external, n);
            stage2 (working, numInputs, s, c, curves);
        }
    }

    if (upsampled)
    {
        auto output = main;
        oversampler->processSamplesDown (output);
    }

    // Only asymmetric mode gets DC removal, applied to the downsampled output.
    if (s.asym)
        removeDc (main);

    // Non-finite output is zeroed, and the oversamplers and DC filters are reset so the next block
    // starts them from rest.
    if (replaceNonFinite (main))
    {
        mainOversamplers.reset();
        scOversamplers.reset();
        for (auto& filter : dcFilters)
            filter.reset();
    }
}
} // namespace reference
