// Protects the vault when the process is stopped from outside or dies.
//
// A termination request (SIGINT, SIGTERM, SIGHUP) is only noted by its handler:
// one byte into a pipe. The event loop reads it, appends the log line and ends
// the program cleanly, as the Quit command does: the callback closes the window
// and quits the event loop, and the program closes its vault on the way out,
// so a shutdown or a logout leaves no gap in the document numbers. Doing this
// from the event loop means it never re-enters a vault operation that the
// signal interrupted. A request that comes while the program is already ending
// ends the process by that signal.
//
// A fatal signal (SIGABRT, SIGSEGV) cannot wait for the event loop: the thread
// that took it may be the one that runs it. Its handler appends the log line
// with open/write/close only and re-raises at once, leaving the write-ahead log
// for the next open to replay.
#pragma once

#include <QString>

#include <functional>

namespace solvanta {

inline constexpr char kCrashGuardLogName[] = "crash_guard.log";
inline constexpr char kCrashGuardTerminationMessage[] =
    "Graceful termination signal received; checkpointing WAL...";
inline constexpr char kCrashGuardFatalMessage[] =
    "Fatal signal intercepted by CrashGuard; WAL journal preserved for atomic recovery.";

// Needs a QCoreApplication on this thread (the pipe is read by the event loop).
// `endCleanly` starts the program's normal end (it returns; the event loop then
// ends). A second call replaces the log folder and the callback. False when the
// pipe or the handlers could not be set up; the process then runs unguarded.
bool installCrashGuard(const QString &dataFolder, std::function<void()> endCleanly);

// Appends one line to the guard's log (created 0600). Uses only open, write and
// close, so a signal handler may call it. Nothing happens before the guard is
// installed or when the file cannot be opened.
void appendCrashGuardLog(const char *message);

} // namespace solvanta
