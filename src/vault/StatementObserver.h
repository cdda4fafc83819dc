// For tests that count what is read: while an observer is set, each statement
// run on a connection opened after it was set is handed to it (its SQL text)
// as the statement starts, on the thread that runs it. An empty observer ends
// it; connections opened without one are never traced. An observer that holds
// its thread up holds up no other thread's statements.
#pragma once

#include <functional>

struct sqlite3;

namespace solvanta {

using StatementObserver = std::function<void(const char *sql)>;
void setStatementObserverForTests(StatementObserver observer);
// Whoever opens a connection calls this on it.
void traceStatementsWhenObserved(sqlite3 *db);

} // namespace solvanta
