#pragma once

#include "engine/LaneState.h"

#include <memory>

// The block kernel, once per instruction set it is compiled for. Each set has a translation unit of its
// own and instantiates the kernel with a type of its own namespace, so that no code built for one set
// can be picked by the linker for another; only the passes are compiled for the set, everything else in
// the kernel runs rarely and stays portable.

#if defined(__x86_64__) || defined(__i386__)
#define QUILLON_BLOCKS_X86 1
#define QUILLON_TARGET_AVX2 [[gnu::target("avx2")]]
// AVX-512 on 256-bit vectors: its 32 registers and mask registers help, while 512-bit vectors would slow
// the clock for the rest of the strip more than they gain in the bands.
#define QUILLON_TARGET_AVX512 [[gnu::target("avx2,avx512f,avx512vl,avx512dq")]]
#else
#define QUILLON_BLOCKS_X86 0
#endif

namespace vardoskquillon
{

// Lanes for `channels` engines (1 or 2), empty until their first block.
std::unique_ptr<LaneState> makePortableLanes(int channels);
#if QUILLON_BLOCKS_X86
std::unique_ptr<LaneState> makeAvx2Lanes(int channels);
std::unique_ptr<LaneState> makeAvx512Lanes(int channels);
#endif

} // namespace vardoskquillon
