/*
 * Keeps each curve's recent detector levels in eight rings of atomic floats, written backwards
 * from a head index so that age counts forward from it. push turns the feed levels that apply to
 * the curve into dB, writes one slot per ring, decides whether the picture changed and only then
 * publishes the new head. sampleAt and copyRing read relative to that head. clearRings fills
 * everything with the floor and bumps the picture version; it runs on construction and when the
 * asymmetric mode flips.
 */
#include "LevelHistory.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
} // namespace

LevelHistory::LevelHistory (CurveMode curveMode) : mode (curveMode)
{
    clearRings();
}

float LevelHistory::levelToDb (float linear) noexcept
{
    // NaN, zero and negative levels fail the test and give the floor. Example: 0.5 gives about -6
    // dB, and 1e-7 gives -140, floored to -120.
    return linear > 0.0f ? std::max (20.0f * std::log10 (linear), minDbFloor) : minDbFloor;
}

void LevelHistory::clearRings() noexcept
{
    for (auto& ring : rings)
        for (auto& value : ring)
            value.store (minDbFloor, relaxed);

    head.store (0, std::memory_order_release);
    lastPushed.fill (minDbFloor);
    // A cleared history counts as uniform, so pushing floor values into it leaves the picture
    // version alone.
    unchangedPushes = historyLength;
    ++pictureVersion;
}

void LevelHistory::push (const AnalysisFeed& feed, int channelCount, bool asymmetric)
{
    // Clearing on a mode switch keeps half-wave and full-wave levels from sharing one picture.
    if (asymmetric != recordedAsymmetric.load (relaxed))
    {
        clearRings();
        recordedAsymmetric.store (asymmetric, relaxed);
    }

    const auto stereo = mode == CurveMode::Stereo;
    const auto level = [&feed] (FeedSlot slot, bool recorded) { return recorded ? levelToDb (feed.envLevel (slot)) : minDbFloor; };

    std::array<float, numRings> values;
    // Only Stereo curves record L/R, or the half-waves in the asymmetric mode; Mid and Side curves
    // record only their own slot.
    values[ringL] = level (FeedSlot::L, stereo && ! asymmetric && channelCount >= 1);
    values[ringR] = level (FeedSlot::R, stereo && ! asymmetric && channelCount >= 2);
    values[ringPosL] = level (FeedSlot::PosL, stereo && asymmetric && channelCount >= 1);
    values[ringNegL] = level (FeedSlot::NegL, stereo && asymmetric && channelCount >= 1);
    values[ringPosR] = level (FeedSlot::PosR, stereo && asymmetric && channelCount >= 2);
    values[ringNegR] = level (FeedSlot::NegR, stereo && asymmetric && channelCount >= 2);
    values[ringMid] = level (FeedSlot::Mid, mode == CurveMode::Mid);
    values[ringSide] = level (FeedSlot::Side, mode == CurveMode::Side);

    // Written backwards, so increasing indices from head go back in time.
    const auto newHead = (head.load (relaxed) + historyLength - 1) % historyLength;

    for (size_t ring = 0; ring < rings.size(); ++ring)
        rings[ring][static_cast<size_t> (newHead)].store (values[ring], relaxed);

    // Scrolling a history that holds one value throughout by that same value shows nothing new.
    unchangedPushes = values == lastPushed ? std::min (unchangedPushes + 1, historyLength) : 0;
    lastPushed = values;

    // After historyLength identical pushes, every slot holds that value and scrolling is
    // invisible. A changed channel count still bumps the version, because it changes the colours.
    if (unchangedPushes < historyLength || channelCount != recordedChannels.load (relaxed))
        ++pictureVersion;

    recordedChannels.store (channelCount, relaxed);
    head.store (newHead, std::memory_order_release); // publishes the slot stored above
}

float LevelHistory::sampleAt (int ring, int age) const noexcept
{
    // Age 0 is the head. Ages wrap modulo historyLength, so age 240 reads the same slot as age 0.
    const auto index = (head.load (std::memory_order_acquire) + age) % historyLength;
    return rings[static_cast<size_t> (ring)][static_cast<size_t> (index)].load (relaxed);
}

void LevelHistory::copyRing (int ring, Ring& newestFirst) const noexcept
{
    const auto& values = rings[static_cast<size_t> (ring)];
    const auto start = static_cast<size_t> (head.load (std::memory_order_acquire));

    // The head is loaded once, so the whole copy uses one origin.
    for (size_t age = 0; age < newestFirst.size(); ++age)
        newestFirst[age] = values[(start + age) % values.size()].load (relaxed);
}
