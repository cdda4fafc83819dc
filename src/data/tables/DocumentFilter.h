// The WHERE clause a document query reads the documents table with, shared
// by the readers of whole documents and of the list's plain columns.
#pragma once

#include "records/DocumentQuery.h"

#include <QString>
#include <QStringList>

namespace solvanta {

// A WHERE clause ("WHERE tenant_id = ? …") and its bound values, in order.
struct DocumentFilter {
    QString where;
    QStringList values;
};

// Every member of the query but its limit and offset.
DocumentFilter documentFilter(const QString &tenantId, const DocumentQuery &q);

} // namespace solvanta
