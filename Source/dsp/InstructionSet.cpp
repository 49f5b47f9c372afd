#include "FollowerPasses.h"

namespace FollowerPasses
{
extern const Table baselineBuild;
#if defined(MORVANE_FMA_VARIANT)
extern const Table fmaBuild;
#endif

const Table& forSet (InstructionSet set) noexcept
{
#if defined(MORVANE_FMA_VARIANT)
    if (set == InstructionSet::fma)
        return fmaBuild;
#endif
    (void) set;
    return baselineBuild;
}
} // namespace FollowerPasses

namespace InstructionSets
{
bool supported (InstructionSet set) noexcept
{
    if (set == InstructionSet::baseline)
        return true;

#if defined(MORVANE_FMA_VARIANT)
    // Also asks whether the OS saves the AVX registers; the answer is cached by the runtime.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("fma") && __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

InstructionSet fastest() noexcept
{
    return supported (InstructionSet::fma) ? InstructionSet::fma : InstructionSet::baseline;
}
} // namespace InstructionSets
