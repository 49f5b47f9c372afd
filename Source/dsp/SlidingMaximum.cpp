#include "SlidingMaximum.h"

#include <algorithm>

void SlidingMaximum::prepare (int maxWindow)
{
    capacity = static_cast<size_t> (std::max (maxWindow, 1));
    groups.assign (capacity, 0.0f);
    suffixes.assign (capacity, 0.0f);
    restart (1);
}

void SlidingMaximum::restart (int samplesPerGroup) noexcept
{
    groupSize = std::max (samplesPerGroup, 1);
    inGroup = 0;
    running = 0.0f;
    prefix = 0.0f;
    position = 0;
    std::fill (suffixes.begin(), suffixes.end(), 0.0f);
}

void SlidingMaximum::resize (size_t window) noexcept
{
    // A new window starts a new run; until it closes, the whole last window counts, which may
    // hold a level longer than the new window would, never shorter.
    const auto held = std::max ({ prefix, running, suffixes[std::min (position, runLength - 1)] });
    runLength = window;
    position = 0;
    prefix = 0.0f;
    std::fill (suffixes.begin(), suffixes.begin() + static_cast<long> (runLength), held);
}

void SlidingMaximum::closeGroup() noexcept
{
    groups[position] = running;
    prefix = std::max (prefix, running);
    running = 0.0f;
    inGroup = 0;

    if (++position < runLength)
        return;

    // The run is complete: its suffixes serve the next run's windows.
    auto highest = 0.0f;
    for (auto r = runLength; r-- > 0;)
        suffixes[r] = highest = std::max (highest, groups[r]);

    position = 0;
    prefix = 0.0f;
}

void SlidingMaximum::process (float* levels, size_t numSamples, int window) noexcept
{
    const auto wanted = static_cast<size_t> (std::clamp (window, 1, static_cast<int> (capacity)));
    if (wanted != runLength)
        resize (wanted);

    for (size_t i = 0; i < numSamples; ++i)
    {
        running = std::max (running, levels[i]);
        levels[i] = std::max ({ running, prefix, suffixes[position] });

        if (++inGroup == groupSize)
            closeGroup();
    }
}
