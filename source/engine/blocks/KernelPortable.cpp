#include "KernelSet.h"

// SSE2 on x86-64, whatever vectors the compiler has elsewhere.
QUILLON_KERNEL_SET(generic, makePortableLanes, 4, )
