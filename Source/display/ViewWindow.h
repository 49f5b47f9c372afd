#pragma once

#include <atomic>

/**
    A renderer's copy of a curve editor's dB view window. Written on the message thread,
    read once per frame on the render thread, so both bounds are relaxed atomics.
*/
class ViewWindow
{
public:
    static constexpr float floorDb = -84.0f;
    static constexpr float ceilingDb = 0.0f;
    static constexpr float minimumSpanDb = 0.001f;

    /** Stores the bounds clamped to [-84, 0], the upper at least minimumSpanDb above the lower. */
    void set (float minDb, float maxDb) noexcept;

    float minDb() const noexcept { return lower.load (std::memory_order_relaxed); }
    float maxDb() const noexcept { return upper.load (std::memory_order_relaxed); }

private:
    std::atomic<float> lower { floorDb };
    std::atomic<float> upper { ceilingDb };
};
