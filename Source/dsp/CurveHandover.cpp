#include "CurveHandover.h"

#include <algorithm>

void CurveHandover::publish (CurveMode mode, Snapshot snapshot)
{
    const std::scoped_lock lock (writerLock);
    auto& modeSlot = slot (mode);

    if (modeSlot.owner != nullptr)
        modeSlot.retired.push_back (std::move (modeSlot.owner));

    modeSlot.owner = std::move (snapshot);
    modeSlot.current.store (modeSlot.owner.get(), std::memory_order_seq_cst);
    publications.fetch_add (1, std::memory_order_release);

    // A retired curve may go once the reader does not mark it: the reader marks before it
    // re-checks `current`, so it can no longer come to mark one that is not current.
    const auto* marked = modeSlot.hazard.load (std::memory_order_seq_cst);
    auto& retired = modeSlot.retired;
    retired.erase (std::remove_if (retired.begin(), retired.end(), [marked] (const Snapshot& old) { return old.get() != marked; }),
                   retired.end());
}

const MonotoneSpline& CurveHandover::acquire (CurveMode mode) noexcept
{
    auto& modeSlot = slot (mode);
    auto* curve = modeSlot.current.load (std::memory_order_seq_cst);

    for (;;)
    {
        modeSlot.hazard.store (curve, std::memory_order_seq_cst);
        auto* latest = modeSlot.current.load (std::memory_order_seq_cst);

        if (latest == curve)
            return *curve;

        curve = latest;
    }
}

void CurveHandover::release (CurveMode mode) noexcept
{
    slot (mode).hazard.store (nullptr, std::memory_order_seq_cst);
}

size_t CurveHandover::numRetained() const
{
    const std::scoped_lock lock (writerLock);
    size_t total = 0;
    for (const auto& modeSlot : slots)
        total += modeSlot.retired.size();
    return total;
}
