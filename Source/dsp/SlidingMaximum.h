#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/**
    Holds a lane of detector levels at the highest level of the lookahead window, so that the
    followers see a peak as soon as it enters the delay and keep seeing it until it leaves.

    The window is counted in host samples: the working samples of one host sample (the
    oversampling factor) form a group, and a monotonic queue keeps the maxima of the groups
    that may still be the highest. A sample costs O(1) on average, whatever the window. The
    oldest group in the window counts whole, so a peak is held for less than one host sample
    longer than exact; never shorter.
*/
class SlidingMaximum
{
public:
    /** Sizes the queue for windows of up to maxWindow host samples. Allocates. */
    void prepare (int maxWindow);

    /** Forgets every level, for groups of `samplesPerGroup` working samples from now on. */
    void restart (int samplesPerGroup) noexcept;

    /**
        levels[i] ← the highest level of the window that ends with it: the current host sample
        so far and the `window` host samples before it (at most the prepared maximum).
    */
    void process (float* levels, size_t numSamples, int window) noexcept;

private:
    struct Entry
    {
        float level;
        std::uint32_t group;
    };

    void closeGroup (std::uint32_t window) noexcept;

    std::vector<Entry> queue; // a ring: head is the oldest, and highest, entry
    size_t mask = 0;
    size_t head = 0;
    size_t tail = 0;

    std::uint32_t group = 0; // the current group's number
    int groupSize = 1;
    int position = 0;        // working samples of the current group seen
    float running = 0.0f;    // the current group's highest level so far
    float oldest = 0.0f;     // the highest level of the closed groups in the window
};
