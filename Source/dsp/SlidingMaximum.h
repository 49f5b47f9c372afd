#pragma once

#include <cstddef>
#include <vector>

/**
    Holds a lane of detector levels at the highest level of the lookahead window, so that the
    followers see a peak as soon as it enters the delay and keep seeing it until it leaves.

    The window is counted in host samples: the working samples of one host sample (the
    oversampling factor) form a group. The groups run in runs of `window`, as van Herk and
    Gil-Werman do: the window's maximum is the highest of a suffix of the last run, kept from
    one backward pass when that run closed, and the prefix of the current run. A sample costs
    a few comparisons and no branch that depends on the levels, whatever the window. The oldest
    group in the window counts whole, so a peak is held for less than one host sample longer
    than exact; never shorter.
*/
class SlidingMaximum
{
public:
    /** Sizes the runs for windows of up to maxWindow host samples. Allocates. */
    void prepare (int maxWindow);

    /** Forgets every level, for groups of `samplesPerGroup` working samples from now on. */
    void restart (int samplesPerGroup) noexcept;

    /**
        levels[i] ← the highest level of the window that ends with it: the current host sample
        so far and the `window` host samples before it (1 up to the prepared maximum).
    */
    void process (float* levels, size_t numSamples, int window) noexcept;

private:
    void closeGroup() noexcept;
    void resize (size_t window) noexcept;

    std::vector<float> groups;   // the maxima of the current run's groups
    std::vector<float> suffixes; // suffixes[r]: the highest of the last run's groups from r on
    size_t capacity = 1;
    size_t runLength = 1; // the window, in groups
    size_t position = 0;  // groups of the current run closed

    int groupSize = 1;
    int inGroup = 0;         // working samples of the current group seen
    float running = 0.0f;    // the current group's highest level so far
    float prefix = 0.0f;     // the highest level of the current run's closed groups
};
