#include "data/documents/DocumentRestore.h"

#include "data/VaultDatabase.h"
#include "data/tables/DocumentsTable.h"
#include "vault/SqlHelpers.h"
#include "vault/WriteScope.h"

#include <QHash>

#include <sqlite3.h>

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
    if (!m_held) {
        std::unordered_set<std::size_t> held;
        SqlStatement ids(scope.connection(),
                         "SELECT id FROM documents UNION SELECT doc_id FROM document_payment_refs;");
        int step = SQLITE_ROW;
        while ((step = ids.step()) == SQLITE_ROW)
            held.insert(qHash(ids.text(0)));
        if (step != SQLITE_DONE) {
            if (error) *error = QStringLiteral("The vault's documents could not be read.");
            return false;
        }
        m_held = std::move(held);
    }
    const bool fresh = !doc.id.isEmpty() && m_held->insert(qHash(doc.id)).second;
    return m_table->write(scope, doc, fresh ? DocumentsTable::Write::InsertOnly : DocumentsTable::Write::Upsert,
                          enqueue ? QStringLiteral("upsert") : QString(), error);
}

} // namespace solvanta
