#include "LevelMeterFeed.h"

#include "Vec4.h"

#include <cmath>
#include <limits>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

void addTo (std::atomic<float>& peak, std::atomic<double>& squares, const LevelMeterFeed::ChannelLevel& level) noexcept
{
    // Only the audio thread writes a set while it is named, so a load and a store add up.
    peak.store (std::max (peak.load (relaxed), level.peak), relaxed);
    squares.store (squares.load (relaxed) + level.sumOfSquares, relaxed);
}

LevelMeterFeed::ChannelLevel measureFinite (const float* samples, int numSamples) noexcept
{
    LevelMeterFeed::ChannelLevel finite;
    for (int i = 0; i < numSamples; ++i)
    {
        if (std::isfinite (samples[i]))
        {
            finite.peak = std::max (finite.peak, std::abs (samples[i]));
            finite.sumOfSquares += static_cast<double> (samples[i]) * samples[i];
        }
    }

    finite.sumOfSquares = std::min (finite.sumOfSquares, static_cast<double> (std::numeric_limits<float>::max()));
    return finite;
}
} // namespace

LevelMeterFeed::ChannelLevel LevelMeterFeed::measure (const float* samples, int numSamples) noexcept
{
    // Sixteen lanes, four registers of peaks and four of sums: one running sum or maximum would wait for the
    // last one at every sample. A sample that is not a number leaves a lane's peak as it was.
    constexpr int registers = 4;
    constexpr int lanes = 4 * registers;
    std::array<Vec4, registers> peaks, sums;
    peaks.fill (Vec4::broadcast (0.0f));
    sums.fill (Vec4::broadcast (0.0f));
    int i = 0;

    for (; i + lanes <= numSamples; i += lanes)
    {
        for (size_t r = 0; r < registers; ++r)
        {
            const auto x = Vec4::load (samples + i + 4 * static_cast<int> (r));
            peaks[r] = max (abs (x), peaks[r]);
            sums[r] = mulAdd (x, x, sums[r]);
        }
    }

    std::array<float, 4> peak4 {}, sum4 {};
    max (max (peaks[0], peaks[1]), max (peaks[2], peaks[3])).store (peak4.data());
    ((sums[0] + sums[1]) + (sums[2] + sums[3])).store (sum4.data());

    for (; i < numSamples; ++i)
    {
        peak4[0] = std::max (peak4[0], std::abs (samples[i]));
        sum4[0] += samples[i] * samples[i];
    }

    const auto peak = *std::max_element (peak4.begin(), peak4.end());
    const auto sum = (sum4[0] + sum4[1]) + (sum4[2] + sum4[3]);

    if (std::isfinite (sum))
        return { peak, static_cast<double> (sum) };

    // A sample that is not a number, or one so large that its square is not: measured again
    // without them, which costs only when it happens.
    return measureFinite (samples, numSamples);
}

int LevelMeterFeed::channelsOf (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    return juce::jlimit (0, std::min (maxChannels, buffer.getNumChannels()), numChannels);
}

void LevelMeterFeed::measureInput (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    blockChannels = channelsOf (buffer, numChannels);

    for (int ch = 0; ch < blockChannels; ++ch)
        blockInput[static_cast<size_t> (ch)] = measure (buffer.getReadPointer (ch), numSamples);
}

void LevelMeterFeed::measureOutputAndPublish (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const auto name = named.load (std::memory_order_acquire);
    auto& set = sets[name & 1u];
    const auto count = std::min (blockChannels, channelsOf (buffer, numChannels));

    for (size_t ch = 0; ch < static_cast<size_t> (count); ++ch)
    {
        addTo (set.inPeak[ch], set.inSquares[ch], blockInput[ch]);
        addTo (set.outPeak[ch], set.outSquares[ch], measure (buffer.getReadPointer (static_cast<int> (ch)), numSamples));
    }

    set.numSamples.store (set.numSamples.load (relaxed) + std::max (numSamples, 0), relaxed);
    channels.store (count, relaxed);
    lastUsed.store (name, std::memory_order_release);
}

bool LevelMeterFeed::take (Totals& totals) noexcept
{
    // Once a block has used the set named last, none will use the other one again until it is named.
    const auto name = named.load (relaxed);
    if (lastUsed.load (std::memory_order_acquire) != name)
        return false;

    auto& set = sets[(name + 1u) & 1u];
    totals.numChannels = channels.load (relaxed);
    totals.sampleRate = rate.load (relaxed);
    totals.numSamples = set.numSamples.exchange (0, relaxed);

    for (size_t ch = 0; ch < static_cast<size_t> (maxChannels); ++ch)
    {
        totals.in[ch] = { set.inPeak[ch].exchange (0.0f, relaxed), set.inSquares[ch].exchange (0.0, relaxed) };
        totals.out[ch] = { set.outPeak[ch].exchange (0.0f, relaxed), set.outSquares[ch].exchange (0.0, relaxed) };
    }

    named.store (name + 1u, std::memory_order_release);
    return true;
}
