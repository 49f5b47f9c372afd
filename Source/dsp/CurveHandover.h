#pragma once

#include "../curve/MonotoneSpline.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

/**
    Hands the published curves to the audio thread without a lock and without ever letting
    the audio thread drop the last reference to a curve.

    The audio thread marks the curve it uses (a hazard pointer) for the length of a block;
    writers keep every replaced curve alive until the audio thread no longer marks it. One
    reader only: the audio thread.
*/
class CurveHandover
{
public:
    using Snapshot = std::shared_ptr<MonotoneSpline>;

    /** Makes a snapshot the one the audio thread sees next. Not for the audio thread. */
    void publish (CurveMode mode, Snapshot snapshot);

    /** The current curve of a mode, protected until release(). Audio thread; lock-free. */
    const MonotoneSpline& acquire (CurveMode mode) noexcept;

    /** Ends the protection of a mode's acquired curve. Audio thread. */
    void release (CurveMode mode) noexcept;

    /**
        Counts the curves published so far, all modes together, so that the audio thread can tell
        a new curve from an old one at the same address. Read it before acquire().
    */
    std::uint32_t version() const noexcept { return publications.load (std::memory_order_acquire); }

    /** Replaced curves still waiting for the audio thread to let go (for tests). */
    size_t numRetained() const;

private:
    struct Slot
    {
        std::atomic<const MonotoneSpline*> current { nullptr };
        std::atomic<const MonotoneSpline*> hazard { nullptr };
        Snapshot owner;
        std::vector<Snapshot> retired;
    };

    Slot& slot (CurveMode mode) noexcept { return slots[static_cast<size_t> (mode)]; }

    std::array<Slot, 3> slots;
    std::atomic<std::uint32_t> publications { 0 };
    mutable std::mutex writerLock;
};
