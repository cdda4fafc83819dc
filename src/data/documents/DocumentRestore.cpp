#include "data/documents/DocumentRestore.h"

#include "data/VaultDatabase.h"
#include "data/tables/DocumentsTable.h"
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
        m_allowed = m_vault.mayWriteDocuments(&m_refusal);
    }
    if (!m_allowed) {
        if (error) *error = m_refusal;
        return false;
    }
    return m_table->write(scope, doc, DocumentsTable::Write::Upsert, enqueue ? QStringLiteral("upsert") : QString(),
                          error);
}

} // namespace solvanta
