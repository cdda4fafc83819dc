// Every benchmark runs with the heap set as the program sets it first thing
// in main(), before the benchmark's own main() allocates anything of note.
#include "vault/ProcessHeap.h"

namespace {
[[maybe_unused]] const bool kHeapAsInTheProgram = solvanta::fixHeapThresholds();
} // namespace
