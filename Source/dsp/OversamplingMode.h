#pragma once

#include <algorithm>

/** The oversampling modes: 0 = 1x, 1 = 2x, 2 = 4x, 3 = 8x. */
namespace OversamplingMode
{
inline constexpr int count = 4;

inline constexpr int clamp (int mode) noexcept { return std::clamp (mode, 0, count - 1); }

/** Working samples per host sample in a mode. */
inline constexpr int factor (int mode) noexcept { return 1 << clamp (mode); }
} // namespace OversamplingMode
