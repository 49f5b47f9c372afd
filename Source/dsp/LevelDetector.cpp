#include "LevelDetector.h"

#include "NonFiniteGuard.h"

namespace
{
// Share of the loudest channel that the channel link hands to both lanes.
constexpr float linkedShare = 0.8f;

// Centre and LFE channels reach both lanes with this weight in stage 1, and in stage 2.
constexpr float extraWeightLanes = 0.707f;
constexpr float extraWeightMidSide = 0.5f;

// Keeps the RMS square root away from 0.
constexpr float rmsEpsilon = 1.0e-20f;

// Stage 1 conditions the channels one at a time over chunks of this many samples, so that
// each channel's filter and RMS loops run unbroken while the chunk stays in the cache.
constexpr size_t chunkSize = 64;

struct RmsBlend
{
    bool active;
    float coeff;
    float amount;

    float operator() (float& meanSquare, float value) const noexcept
    {
        const auto magnitude = std::abs (value);
        if (! active)
            return magnitude;

        advance (meanSquare, value);
        return amount * std::sqrt (meanSquare + rmsEpsilon) + (1.0f - amount) * magnitude;
    }

    void advance (float& meanSquare, float value) const noexcept
    {
        meanSquare = coeff * meanSquare + (1.0f - coeff) * value * value;
    }
};

RmsBlend rmsBlendFor (const LevelDetector::Context& context) noexcept
{
    return { context.settings->rmsActive(), context.rmsCoeff, context.settings->rmsBlendAmount };
}
} // namespace

void LevelDetector::prepare (const ChannelRouting& routing, int numMainInputChannels, int numSidechainChannels)
{
    numMainInputs = numMainInputChannels;
    leftMembers.clear();
    rightMembers.clear();
    centreChannels.clear();
    lfeChannels.clear();

    for (const auto& pair : routing.pairs())
    {
        if (pair.left < numMainInputs && pair.right < numMainInputs)
        {
            leftMembers.push_back (pair.left);
            rightMembers.push_back (pair.right);
        }
    }

    for (auto channel : routing.centreAndLfe())
    {
        if (channel < numMainInputs)
        {
            if (routing.roles()[static_cast<size_t> (channel)] == ChanRole::Lfe)
                lfeChannels.push_back (channel);
            else
                centreChannels.push_back (channel);
        }
    }

    extras.clear();
    extras.reserve (centreChannels.size() + lfeChannels.size());
    conditioned.assign (static_cast<size_t> (std::max ({ numMainInputs, numSidechainChannels, 1 })) * chunkSize, 0.0f);
    peaks.assign (chunkSize, 0.0f);
}

void LevelDetector::collectExtras (const BlockSettings& settings, int numSourceChannels, float weight) noexcept
{
    extras.clear();

    // Channel order, as a layout lists its centre and LFE channels.
    auto centre = centreChannels.begin();
    auto lfe = lfeChannels.begin();

    while (centre != centreChannels.end() || lfe != lfeChannels.end())
    {
        const auto takeCentre = lfe == lfeChannels.end() || (centre != centreChannels.end() && *centre < *lfe);
        const auto channel = takeCentre ? *centre++ : *lfe++;
        const auto enabled = takeCentre ? settings.useCentre : settings.useLfe;

        if (enabled && channel < numSourceChannels)
            extras.push_back ({ channel, weight });
    }
}

void LevelDetector::detectLanes (const Context& context, const Source& source, size_t numSamples,
                                 const Lanes& out) noexcept
{
    const auto& settings = *context.settings;
    auto& filterBank = source.external ? context.filters->sidechain : context.filters->main;
    auto& meanSquares = context.rms->channels;

    const auto numChannels = static_cast<size_t> (
        std::min ({ source.numChannels, static_cast<int> (filterBank.size()), static_cast<int> (meanSquares.size()),
                    static_cast<int> (conditioned.size() / chunkSize) }));

    if (! source.external)
        collectExtras (settings, static_cast<int> (numChannels), extraWeightLanes);

    // Without link the loudest channel's value is multiplied by 0, so it is not needed.
    const auto wantPeak = settings.link != 0.0f;

    for (size_t start = 0; start < numSamples; start += chunkSize)
    {
        const auto n = std::min (chunkSize, numSamples - start);
        std::fill_n (peaks.begin(), n, 0.0f);

        for (size_t j = 0; j < numChannels; ++j)
            conditionChannel (context, source.channels[j] + start, filterBank[j], meanSquares[j], wantPeak, n,
                              conditioned.data() + j * chunkSize);

        sumLanes (context, source.external, numChannels, n,
                  { out.xL + start, out.xR + start, out.signedL + start, out.signedR + start });
    }
}

void LevelDetector::conditionChannel (const Context& context, const float* source, Biquad<float>& filter, float& meanSquare,
                                      bool wantPeak, size_t numSamples, float* out) noexcept
{
    const auto trim = context.settings->trimLin;

    if (context.lowCutActive)
    {
        const auto coefficients = context.filters->coefficients;
        auto state = filter;
        for (size_t i = 0; i < numSamples; ++i)
            out[i] = state.process (NonFiniteGuard::detectorSample (trim * source[i]), coefficients);
        filter = state;
    }
    else
    {
        for (size_t i = 0; i < numSamples; ++i)
            out[i] = NonFiniteGuard::detectorSample (trim * source[i]);
    }

    const auto blend = rmsBlendFor (context);
    auto ms = meanSquare;

    if (wantPeak)
    {
        for (size_t i = 0; i < numSamples; ++i)
            peaks[i] = std::max (peaks[i], blend (ms, out[i]));
    }
    else if (blend.active)
    {
        for (size_t i = 0; i < numSamples; ++i)
            blend.advance (ms, out[i]);
    }

    meanSquare = ms;
}

void LevelDetector::sumLanes (const Context& context, bool external, size_t numChannels, size_t numSamples,
                              const Lanes& out) noexcept
{
    const auto blend = rmsBlendFor (context);
    const auto link = context.settings->link;
    auto& rms = *context.rms;
    const auto channel = [this] (size_t j) { return conditioned.data() + j * chunkSize; };

    for (size_t i = 0; i < numSamples; ++i)
    {
        auto left = 0.0f;
        auto right = 0.0f;

        if (external)
        {
            left = numChannels > 0 ? channel (0)[i] : 0.0f;
            right = numChannels > 1 ? channel (1)[i] : left;
        }
        else
        {
            for (size_t k = 0; k < leftMembers.size(); ++k)
            {
                left += channel (static_cast<size_t> (leftMembers[k]))[i];
                right += channel (static_cast<size_t> (rightMembers[k]))[i];
            }

            for (const auto& extra : extras)
            {
                const auto c = extra.weight * channel (static_cast<size_t> (extra.channel))[i];
                left += c;
                right += c;
            }
        }

        const auto linked = linkedShare * peaks[i] * link;
        out.xL[i] = linked + (1.0f - link) * blend (rms.left, left);
        out.xR[i] = linked + (1.0f - link) * blend (rms.right, right);
        out.signedL[i] = left;
        out.signedR[i] = right;
    }
}

void LevelDetector::detectMidSide (const Context& context, const Source& lanes, size_t numSamples, float* xMid,
                                   float* xSide) noexcept
{
    const auto& settings = *context.settings;
    auto& bank = *context.filters;
    auto& rms = *context.rms;
    const auto blend = rmsBlendFor (context);
    const auto trim = settings.trimLin;

    if (! lanes.external)
        collectExtras (settings, lanes.numChannels, extraWeightMidSide);

    for (size_t i = 0; i < numSamples; ++i)
    {
        auto left = 0.0f;
        auto right = 0.0f;

        if (lanes.external)
        {
            left = lanes.numChannels > 0 ? lanes.channels[0][i] : 0.0f;
            right = lanes.numChannels > 1 ? lanes.channels[1][i] : left;
        }
        else
        {
            for (size_t k = 0; k < leftMembers.size(); ++k)
            {
                left += lanes.channels[leftMembers[k]][i];
                right += lanes.channels[rightMembers[k]][i];
            }

            for (const auto& extra : extras)
            {
                const auto c = extra.weight * lanes.channels[extra.channel][i];
                left += c;
                right += c;
            }
        }

        left = NonFiniteGuard::detectorSample (trim * left);
        right = NonFiniteGuard::detectorSample (trim * right);

        auto mid = 0.5f * (left + right);
        auto sideIn = settings.midToSide ? mid : 0.5f * (left - right);

        if (context.lowCutActive)
        {
            mid = bank.mid.process (mid, bank.coefficients);
            sideIn = bank.side.process (sideIn, bank.coefficients);
        }

        xMid[i] = blend (rms.mid, mid);
        xSide[i] = blend (rms.side, sideIn);
    }
}
