#pragma once

#include <array>
#include <atomic>
#include <cstddef>

/** Index into the analysis feed: one slot per envelope the pipeline can run. */
enum class FeedSlot
{
    L = 0,
    R = 1,
    PosL = 2,
    PosR = 3,
    NegL = 4,
    NegR = 5,
    Mid = 6,
    Side = 7
};

/**
    Levels and gain changes that the audio thread publishes for the editor. One writer
    (the audio thread), any number of readers; every value is a relaxed atomic float, so
    values of different slots may come from different moments.
*/
class AnalysisFeed
{
public:
    static constexpr int numSlots = 8;

    /** Linear level of a slot's envelope: 10^(dB/20), or 0 at -100 dB and below. */
    float envLevel (FeedSlot slot) const noexcept { return envLevels[index (slot)].load (std::memory_order_relaxed); }

    /** Gain change of a slot in dB, at least -100. */
    float gainDb (FeedSlot slot) const noexcept { return gainsDb[index (slot)].load (std::memory_order_relaxed); }

    void setEnvLevel (FeedSlot slot, float linear) noexcept { envLevels[index (slot)].store (linear, std::memory_order_relaxed); }
    void setGainDb (FeedSlot slot, float db) noexcept { gainsDb[index (slot)].store (db, std::memory_order_relaxed); }

    void clearEnvLevels() noexcept { clear (envLevels); }
    void clearGains() noexcept { clear (gainsDb); }

private:
    static constexpr std::size_t index (FeedSlot slot) noexcept { return static_cast<std::size_t> (slot); }

    static void clear (std::array<std::atomic<float>, numSlots>& values) noexcept
    {
        for (auto& value : values)
            value.store (0.0f, std::memory_order_relaxed);
    }

    std::array<std::atomic<float>, numSlots> envLevels {};
    std::array<std::atomic<float>, numSlots> gainsDb {};
};
