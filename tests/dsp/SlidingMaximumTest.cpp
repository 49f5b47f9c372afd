#include "dsp/SlidingMaximum.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

TEST (SlidingMaximum, EqualsTheHighestLevelOfTheWindowInBlocksOfAnyLength)
{
    // The window is `window` host samples and the current one, each `factor` working samples; the
    // oldest host sample counts whole. Levels fall mostly, as after a peak, which fills the queue.
    for (const auto factor : { 1, 2, 8 })
        for (const auto window : { 1, 3, 40 })
        {
            SlidingMaximum held;
            held.prepare (64);
            held.restart (factor);
            juce::Random random (window * 10 + factor);

            std::vector<float> levels (3000);
            auto level = 1.0f;
            for (auto& x : levels)
                x = level = random.nextInt (50) == 0 ? random.nextFloat() : level * 0.99f;

            auto out = levels;
            for (size_t start = 0; start < out.size();)
            {
                const auto n = std::min (out.size() - start, static_cast<size_t> (1 + random.nextInt (300)));
                held.process (out.data() + start, n, window);
                start += n;
            }

            for (size_t i = 0; i < levels.size(); ++i)
            {
                const auto group = i / static_cast<size_t> (factor);
                const auto first = group >= static_cast<size_t> (window) ? (group - static_cast<size_t> (window)) * static_cast<size_t> (factor) : 0;
                const auto expected = *std::max_element (levels.begin() + static_cast<long> (first), levels.begin() + static_cast<long> (i) + 1);
                ASSERT_EQ (out[i], expected) << "factor " << factor << ", window " << window << ", sample " << i;
            }
        }
}
