// Running out of memory on a worker thread. A worker that runs out (a
// container's allocation throwing std::bad_alloc) lets its write scope roll
// back, lets go of what it held and reports it as a refusal on the window's
// thread; nothing a worker does may end the program for want of memory.
#pragma once

#include <functional>

class QObject;
class QString;

namespace solvanta {

class VaultCore;

// The workers that hold memory in proportion to the catalogue or the file.
enum class MemoryWorker {
    ReadAhead,    // a reading of a table ahead of its first use (the catalogue's copy)
    ImportReader, // the reader of an imported catalogue file
    PullWriter,   // the writer of a pulled page
    Restore,      // the restore of a backup
};

// Where a worker of `kind` takes memory for what it holds (a row read, a
// batch handed over, a part written): throws std::bad_alloc when a test asked
// this point to fail, as an allocation there would when memory runs out.
void memoryWorkerTakes(MemoryWorker kind);

// From any thread: a worker of `core` ran out of memory, rolled back and let
// go of what it held; `text` (one sentence, "… needs more memory than this
// computer has free; …") says what was kept. Its listeners hear of it on the
// vault's own thread.
void tellOutOfMemory(VaultCore &core, const QString &text);
// `listener` hears every such text of `core` while `context` lives (the window).
void listenForOutOfMemory(VaultCore &core, QObject *context,
                          std::function<void(const QString &text)> listener);

// For tests: the `nth` pass of a worker of `kind` through memoryWorkerTakes()
// from now fails (1: the next one); 0 takes the fault back.
void failMemoryWorkerForTests(MemoryWorker kind, int nth = 1);

} // namespace solvanta
