/*
 * Compiles the kernel for AVX-512 on 256-bit vectors, eight lanes wide, on x86 only.
 */
#include "KernelSet.h"

#if QUILLON_BLOCKS_X86
QUILLON_KERNEL_SET(avx512, makeAvx512Lanes, 8, QUILLON_TARGET_AVX512)
#endif
