// Document numbers, the saving of documents and the later stamping of their
// metadata (the till's customer link, the cloud's acknowledgement, the fiscal
// signature).
#pragma once

#include "data/accounts/DocumentParties.h"
#include "data/ports/DocumentPort.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/Documents.h"

#include <QDate>

namespace solvanta {

class Documents : public DocumentPort {
public:
    explicit Documents(const DataContext &ctx);
    // "INV", "RCP", "QUO", … by document kind; "INV" for every other kind.
    static QString documentNumberPrefix(const QString &docType);

    // PREFIX-yyyyMM-NNNN: NNNN is one more than the highest sequence the
    // tenant already used with the same prefix (kinds sharing "INV" share the
    // series), so a deleted document or a shared prefix never repeats a number.
    // The month only dates the number (the clock's today unless a date is
    // given). Reads only.
    QString nextDocumentNumber(const QString &tenantId, const QString &docType);
    QString nextDocumentNumber(const QString &tenantId, const QString &docType,
                               const QDate &localDate) override;

    // Upserts the row by id in one scope (with its outbox entry when asked);
    // the supplier a purchase order names is found or added in the register
    // (queued for sync exactly when the order is). The row is stored as it
    // comes: its customer link is the caller's.
    // A number already used by another document of the tenant is refused.
    // Emits dataChanged and vaultCommitted ("Saved " + number).
    bool saveDocument(const FinancialDocument &doc, bool enqueue, QString *error = nullptr);

    // Replaces the whole metadata of the current tenant's document found by
    // local uuid or id, and marks it synced. No signal, no outbox entry.
    bool updateDocumentMetadata(const QString &key, const QString &metadataJson);
    // Adds (or replaces) the given keys in the metadata of the current
    // tenant's document found by local uuid or id, read and written in one
    // scope; the other keys stay as stored. Emits dataChanged; no outbox entry.
    bool mergeDocumentMetadata(const QString &key, const QJsonObject &additions, QString *error = nullptr);

    // The one lookup of the tenant's customers by phone and name that every
    // writer of a sales document links its customer through.
    DocumentParties &parties() { return m_parties; }

private:
    VaultCore &m_core;
    DataTables &m_tables;
    DocumentParties m_parties;
};

} // namespace solvanta
