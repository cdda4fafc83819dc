// What another domain may ask of the documents register beyond the documents
// table owner: the next number of a kind, and a document's outbox payload.
// Documents implements it.
#pragma once

#include "records/Documents.h"

#include <QDate>
#include <QJsonObject>
#include <QString>

namespace solvanta {

class DocumentPort {
public:
    virtual ~DocumentPort() = default;
    // PREFIX-yyyyMM-NNNN, one above the highest sequence the tenant used with
    // the prefix; the month is the clock's today unless a date is given.
    virtual QString nextDocumentNumber(const QString &tenantId, const QString &docType) = 0;
    virtual QString nextDocumentNumber(const QString &tenantId, const QString &docType,
                                       const QDate &localDate) = 0;

    // The 13-key outbox payload of a document.
    static QJsonObject documentOutboxPayload(const FinancialDocument &doc);
};

} // namespace solvanta
