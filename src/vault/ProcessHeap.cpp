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
    // The window's thread and a few workers at a time: left to itself the
    // library gives up to eight heaps a core, and what each one freed stays
    // resident apart from the others (measured: 6-9 MB more with every page
    // of the reference shop opened, no slower reading of its documents).
    constexpr int kHeaps = 4;
    const bool mapping = mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom) == 1;
    const bool trimming = mallopt(M_TRIM_THRESHOLD, kKeptFreeAtTop) == 1;
    const bool heaps = mallopt(M_ARENA_MAX, kHeaps) == 1;
    return mapping && trimming && heaps;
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
