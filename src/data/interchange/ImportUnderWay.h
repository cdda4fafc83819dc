// What an import written beside the till shares with the window watching
// it: how far it has come, a stop the window may set, and how it ended.
#pragma once

#include <QString>

#include <atomic>

namespace solvanta {

struct ImportUnderWay {
    std::atomic<qint64> total{0}; // rows or records the import holds
    std::atomic<qint64> done{0};  // written so far
    std::atomic_bool stop{false}; // the operator cancelled: everything rolls back

    // The outcome, once the import has ended.
    bool imported = false;
    bool cancelled = false;
    QString error;
};

// What a cancelled import says.
inline constexpr char kImportCancelled[] = "The import was cancelled; nothing was imported.";

} // namespace solvanta
