#pragma once

/** The instruction sets the engine's hot code is built for (IsaVariant.h). */
enum class InstructionSet
{
    baseline, // SSE2 on x86-64, plain C++ elsewhere
    fma       // FMA and AVX2 (x86-64 with GCC or clang)
};

namespace InstructionSets
{
/** True when this build has code for the set and the CPU (and the OS) can run it. */
bool supported (InstructionSet set) noexcept;

/** The fastest supported set. */
InstructionSet fastest() noexcept;
} // namespace InstructionSets
