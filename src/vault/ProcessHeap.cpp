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
    // Eight rather than four: a restore or a large import runs a writer and
    // three preparing threads beside the window's, and with four heaps the
    // writer waited on a heap another thread held (the reference shop's
    // restore 19.6-20.2 s against 13.8-13.9 s with eight, a 1 M import 35-38 s
    // against 31 s; every page opened within 2 MB of four).
    constexpr int kHeaps = 8;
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
