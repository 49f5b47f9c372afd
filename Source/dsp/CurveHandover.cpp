#include "CurveHandover.h"

#include <algorithm>

void CurveHandover::publish (CurveMode mode, Snapshot snapshot)
{
    const std::scoped_lock lock (writerLock);
    auto& s = slot (mode);

    if (s.owner != nullptr)
        s.retired.push_back (std::move (s.owner));

    s.owner = std::move (snapshot);
    s.current.store (s.owner.get(), std::memory_order_seq_cst);
    publications.fetch_add (1, std::memory_order_release);

    // A retired curve may go once the reader does not mark it: the reader marks before it
    // re-checks `current`, so it can no longer come to mark one that is not current.
    const auto* marked = s.hazard.load (std::memory_order_seq_cst);
    s.retired.erase (std::remove_if (s.retired.begin(), s.retired.end(),
                                     [marked] (const Snapshot& old) { return old.get() != marked; }),
                     s.retired.end());
}

const MonotoneSpline& CurveHandover::acquire (CurveMode mode) noexcept
{
    auto& s = slot (mode);
    auto* curve = s.current.load (std::memory_order_seq_cst);

    for (;;)
    {
        s.hazard.store (curve, std::memory_order_seq_cst);
        auto* latest = s.current.load (std::memory_order_seq_cst);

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
    for (const auto& s : slots)
        total += s.retired.size();
    return total;
}
