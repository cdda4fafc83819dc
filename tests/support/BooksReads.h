// The reads behind the accounting page's first refresh: the whole list of
// bills and the opening of every journal entry, counted by the thread they run
// on. Set setStatementObserverForTests(countBooksReads) before the vault opens
// (only connections opened after it are observed).
#pragma once

#include "ReadsByThread.h"

namespace solvanta::test {

inline std::atomic_int g_billListsHere{0}, g_billListsElsewhere{0};
inline std::atomic_int g_journalOpensHere{0}, g_journalOpensElsewhere{0};

inline void countBooksReads(const char *sql)
{
    countByThread(sql, "WHERE tenant_id = ? ORDER BY expense_date DESC", g_billListsHere, g_billListsElsewhere);
    countByThread(sql, "lines_enc FROM journal_entries WHERE tenant_id = ?1;", g_journalOpensHere,
                  g_journalOpensElsewhere);
}

inline void forgetBooksReads()
{
    g_billListsHere = 0;
    g_billListsElsewhere = 0;
    g_journalOpensHere = 0;
    g_journalOpensElsewhere = 0;
}

} // namespace solvanta::test
