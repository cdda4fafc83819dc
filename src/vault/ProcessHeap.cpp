#include "vault/ProcessHeap.h"

#include <cstdlib> // names the C library (__GLIBC__) before it is asked which it is

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace solvanta {

bool fixHeapThresholds()
{
#if defined(__GLIBC__)
    constexpr int kOwnMappingFrom = 4 * 1024 * 1024;
    constexpr int kKeptFreeAtTop = 32 * 1024 * 1024;
    const bool mapping = mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom) == 1;
    const bool trimming = mallopt(M_TRIM_THRESHOLD, kKeptFreeAtTop) == 1;
    return mapping && trimming;
#else
    return false;
#endif
}

void handBackFreeHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace solvanta
