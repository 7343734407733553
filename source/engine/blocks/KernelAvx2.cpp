/*
 * Compiles the kernel for AVX2, eight lanes wide, on x86 only.
 */
#include "KernelSet.h"

#if QUILLON_BLOCKS_X86
QUILLON_KERNEL_SET(avx2, makeAvx2Lanes, 8, QUILLON_TARGET_AVX2)
#endif
