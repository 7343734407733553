/*
 * Gives each instruction set its own kernel. QUILLON_KERNEL_SET is expanded once in that set's
 * translation unit. It defines a Set type that holds the lane width and a run that forwards to the
 * kernel's run under the set's target attributes. It also defines the named factory, which returns
 * makeLanes for that Set. makeLanes builds a one-channel kernel for a count of 1 and a two-channel
 * kernel for any other count.
 */
#pragma once

#include "BandsPass.h"
#include "BlockKernel.h"
#include "MixPass.h"
#include "OutputPass.h"

#include <memory>

// What each instruction set's translation unit instantiates: the kernel with the set's own type.

namespace vardoskquillon
{

// Templated on Set, so each translation unit that expands QUILLON_KERNEL_SET instantiates
// BlockKernel types named by a Set from its own namespace. The linker therefore never merges
// kernel code compiled for one set with another set's code.
template <class Set>
std::unique_ptr<LaneState> makeLanes(int channels)
{
    // Callers are meant to pass 1 or 2; any other count, 0 or 3 included, falls through to the
    // two-channel kernel.
    if (channels == 1)
        return std::make_unique<BlockKernel<1, Set>>();
    return std::make_unique<BlockKernel<2, Set>>();
}

} // namespace vardoskquillon

// An instruction set's type, in a namespace of its own, and its function making lanes: the passes are
// compiled with the attributes given last.
#define QUILLON_KERNEL_SET(setNamespace, makeSetLanes, laneWidth, ...)                                       \
    namespace vardoskquillon                                                                                 \
    {                                                                                                        \
    namespace setNamespace                                                                                   \
    {                                                                                                        \
    struct Set                                                                                               \
    {                                                                                                        \
        static constexpr int width = laneWidth;                                                              \
                                                                                                             \
        template <class Kernel>                                                                              \
        __VA_ARGS__ static void run(Kernel& kernel, const float* const* inputs, float* const* outputs,       \
                                    int frames)                                                              \
        {                                                                                                    \
            kernel.run(inputs, outputs, frames);                                                             \
        }                                                                                                    \
    };                                                                                                       \
    }                                                                                                        \
                                                                                                             \
    std::unique_ptr<LaneState> makeSetLanes(int channels)                                                    \
    {                                                                                                        \
        return makeLanes<setNamespace::Set>(channels);                                                       \
    }                                                                                                        \
    }
