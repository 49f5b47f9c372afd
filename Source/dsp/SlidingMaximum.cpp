#include "SlidingMaximum.h"

#include <juce_core/juce_core.h>

#include <algorithm>

void SlidingMaximum::prepare (int maxWindow)
{
    // A closed group for every host sample of the window, and the one just closed.
    queue.assign (static_cast<size_t> (juce::nextPowerOfTwo (std::max (maxWindow, 0) + 2)), Entry {});
    mask = queue.size() - 1;
    restart (1);
}

void SlidingMaximum::restart (int samplesPerGroup) noexcept
{
    head = tail = 0;
    group = 0;
    groupSize = std::max (samplesPerGroup, 1);
    position = 0;
    running = 0.0f;
    oldest = 0.0f;
}

void SlidingMaximum::closeGroup (std::uint32_t window) noexcept
{
    // Lower levels before a higher one can never be the highest again.
    while (tail != head && queue[(tail - 1) & mask].level <= running)
        --tail;

    queue[tail & mask] = { running, group };
    ++tail;
    ++group;
    position = 0;
    running = 0.0f;

    while (head != tail && group - queue[head & mask].group > window)
        ++head;

    oldest = head != tail ? queue[head & mask].level : 0.0f;
}

void SlidingMaximum::process (float* levels, size_t numSamples, int window) noexcept
{
    const auto reach = static_cast<std::uint32_t> (std::clamp (window, 0, static_cast<int> (mask) - 1));

    for (size_t i = 0; i < numSamples; ++i)
    {
        running = std::max (running, levels[i]);
        levels[i] = std::max (running, oldest);

        if (++position == groupSize)
            closeGroup (reach);
    }
}
