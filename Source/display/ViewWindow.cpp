/*
 * Clamps a dB view window to the allowed range and stores each bound in its own relaxed atomic.
 */
#include "ViewWindow.h"

#include <algorithm>

void ViewWindow::set (float minDb, float maxDb) noexcept
{
    const auto lo = std::clamp (minDb, floorDb, ceilingDb);
    auto hi = std::clamp (maxDb, floorDb, ceilingDb);

    if (hi - lo < minimumSpanDb)
        hi = lo + minimumSpanDb;

    lower.store (lo, std::memory_order_relaxed);
    upper.store (hi, std::memory_order_relaxed);
}
