// A record deleted by its key reports success only when the business held a
// row under that key: a key of another business, or one already gone, deletes
// nothing and says so.
#pragma once

#include "vault/WriteScope.h"

#include <QString>

#include <sqlite3.h>

namespace solvanta {

template <class Table>
bool deleteExistingRow(const Table &table, WriteScope &scope, const QString &tenantId, const QString &key)
{
    return table.deleteRow(scope, tenantId, key) && sqlite3_changes(scope.connection()) > 0;
}

} // namespace solvanta
