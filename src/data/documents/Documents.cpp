/*
 * Gives documents their numbers, saves them and replaces their metadata, leaving the SQL side to
 * the tables in m_tables. A save runs in one write scope: stock is settled first, then the order's
 * supplier is linked, then the row is written, and a step that fails returns before the commit.
 * Metadata updates take a shorter path that touches neither stock nor suppliers.
 */
#include "data/documents/Documents.h"
#include "data/accounts/VendorLinks.h"

#include "data/documents/InvoiceStock.h"
#include "data/tables/DataTables.h"

namespace solvanta {

Documents::Documents(const DataContext &ctx) : m_core(ctx.core), m_tables(ctx.tables), m_parties(ctx) {}

QString Documents::documentNumberPrefix(const QString &docType)
{
    return DocumentsTable::numberPrefix(docType);
}

QString Documents::nextDocumentNumber(const QString &tenantId, const QString &docType)
{
    return nextDocumentNumber(tenantId, docType, m_core.today());
}

QString Documents::nextDocumentNumber(const QString &tenantId, const QString &docType, const QDate &localDate)
{
    return m_tables.documents.nextNumber(tenantId, docType, localDate);
}

QJsonObject DocumentPort::documentOutboxPayload(const FinancialDocument &doc)
{
    return DocumentsTable::outboxPayload(doc);
}

bool Documents::saveDocument(const FinancialDocument &doc, bool enqueue, QString *error)
{
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the document was not saved."))) return false;
    // An invoice issued takes its goods off the shelf; one voided puts them back.
    FinancialDocument row = doc;
    FinancialDocument stored;
    // The row found counts as the earlier state only when its id is the saved document's own;
    // otherwise stock is settled as for a new document.
    const bool known = !row.id.isEmpty() && m_tables.documents.find(row.tenant_id, row.id, &stored) &&
                       stored.id == row.id;
    // Has to come before the write: it compares the lines with the stored ones and may change the
    // stock mark in row's metadata, which is why row is a copy of doc.
    if (!settleInvoiceStock(scope, m_tables, m_core.today(), row, known ? &stored : nullptr, error)) return false;
    if (!linkOrderSupplier(m_core, m_tables, scope, row, enqueue, error)) return false;
    if (!m_tables.documents.write(scope, row, DocumentsTable::Write::Upsert,
                                  enqueue ? QStringLiteral("upsert") : QString(), error))
        return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved ") + doc.doc_number);
    return scope.commit(error, QStringLiteral("The document could not be saved."));
}

bool Documents::updateDocumentMetadata(const QString &key, const QString &metadataJson)
{
    // Only the current tenant's documents: a key from another business (or
    // another business's cloud reply) never touches this one's rows.
    const QString tenantId = m_core.currentTenantId();
    WriteScope scope(m_core);
    if (!scope.began()) return false;
    const QString id = m_tables.documents.idForKey(tenantId, key);
    if (id.isEmpty() || !m_tables.documents.writeMetadata(scope, tenantId, id, metadataJson, true))
        return false;
    return scope.commit();
}

} // namespace solvanta
