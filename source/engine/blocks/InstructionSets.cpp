/*
 * Detects which block instruction sets this processor supports and keeps the one that block paths
 * are prepared with. At load time it starts with the widest set the machine runs.
 * useBlockInstructionSet refuses a set the machine lacks and leaves the current choice unchanged.
 * The choice is a relaxed atomic, so a change reaches only paths prepared after it.
 */
#include "Kernels.h"
#include "engine/Engine.h"

#include <atomic>

// Which instruction sets the machine runs, and the one block paths use.

namespace vardoskquillon
{
namespace
{
bool machineRuns(InstructionSet set)
{
    switch (set)
    {
        case InstructionSet::portable:
            return true;
#if QUILLON_BLOCKS_X86
        case InstructionSet::avx2:
            // __builtin_cpu_supports reads data that __builtin_cpu_init fills in. The choice is
            // made during static initialization, which may run before that data is otherwise set
            // up.
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") != 0;
        case InstructionSet::avx512:
            __builtin_cpu_init();
            // The AVX-512 kernel is compiled with avx2 as well as these three extensions, so all
            // four must be present.
            return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("avx512f") != 0 &&
                   __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512dq") != 0;
#else
        case InstructionSet::avx2:
        case InstructionSet::avx512:
            return false;
#endif
    }
    return false;
}

InstructionSet bestInstructionSet()
{
    // Widest first: a machine with AVX-512 gets avx512, one with only AVX2 gets avx2, and any
    // other gets portable.
    for (auto set : {InstructionSet::avx512, InstructionSet::avx2})
        if (machineRuns(set))
            return set;
    return InstructionSet::portable;
}

// Chosen once at load time; block paths read it when they are prepared.
std::atomic<InstructionSet> instructionSet{bestInstructionSet()};
} // namespace

bool blockProcessingRunsOn(InstructionSet set)
{
    return machineRuns(set);
}

bool useBlockInstructionSet(InstructionSet set)
{
    if (!machineRuns(set))
        return false;
    instructionSet.store(set, std::memory_order_relaxed);
    return true;
}

InstructionSet blockInstructionSet()
{
    return instructionSet.load(std::memory_order_relaxed);
}

} // namespace vardoskquillon
