// The heap's thresholds and heaps, set once for the whole process at its start.
#pragma once

namespace solvanta {

// Fixes when the C library maps a block on its own (from 4 MB) and when a
// heap gives back what it holds free at its top (above 32 MB). Left to
// themselves, both rise each time a block that was mapped on its own is
// freed: after a backup's buffers of some 27 MB, every thread's heap would
// keep up to twice that free for good instead of handing it back. And how
// many heaps the threads share: four.
// False where the allocator takes no such setting (a sanitizer's).
bool fixHeapThresholds();

// Hands back to the system what every thread's heap holds free, after a large
// one-off piece of work whose memory was freed (on its worker or on the
// window's thread). A heap keeps what it freed below its top, and a worker's
// heap keeps it after the worker has ended.
void handBackFreeHeap();

} // namespace solvanta
