#include "data/documents/DocumentRestore.h"

#include "data/VaultDatabase.h"
#include "data/facade/WriteGuards.h"
#include "data/tables/DocumentsTable.h"
#include "vault/VaultCore.h"
#include "vault/WriteScope.h"

namespace solvanta {

DocumentRestore::DocumentRestore(VaultDatabase &vault)
    : m_vault(vault), m_table(std::make_unique<DocumentsTable>(vault))
{
}

DocumentRestore::~DocumentRestore() = default;

bool DocumentRestore::write(WriteScope &scope, const FinancialDocument &doc, bool enqueue, QString *error)
{
    if (m_allowed < 0) {
        // The right as every document write asks it of the vault's gate (the
        // rights held for the restore, or those of an operator acted for),
        // asked through a write that names no document and so changes nothing.
        QString why;
        FinancialDocument none;
        m_allowed = m_vault.convertQuoteToInvoice(doc.tenant_id, VaultCore::newUuid(), &none, &why) ||
                    why != QString::fromUtf8(guards::documents.message);
    }
    if (!m_allowed) {
        if (error) *error = QString::fromUtf8(guards::documents.message);
        return false;
    }
    return m_table->write(scope, doc, DocumentsTable::Write::Upsert, enqueue ? QStringLiteral("upsert") : QString(),
                          error);
}

} // namespace solvanta
