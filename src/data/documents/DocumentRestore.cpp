/*
 * Writes backed-up documents through one table stream, after making each one ready separately. The
 * calls run in order: costs are read, documents are prepared against them, then the stream is
 * begun, written to and finished. The permission answer and the costs are kept in the object
 * between calls.
 */
#include "data/documents/DocumentRestore.h"

#include "data/VaultDatabase.h"
#include "vault/WriteScope.h"

namespace solvanta {

DocumentRestore::DocumentRestore(VaultDatabase &vault)
    : m_vault(vault), m_table(std::make_unique<DocumentsTable>(vault))
{
}

DocumentRestore::~DocumentRestore() = default;

bool DocumentRestore::readCosts(const QString &tenantId)
{
    return m_table->costProducts(tenantId, &m_costs);
}

DocumentRestore::Ready DocumentRestore::prepare(const FinancialDocument &doc, bool enqueue) const
{
    // Only reads the costs, which is why they must be complete before the first call.
    Ready ready = m_table->prepare(doc, enqueue ? QStringLiteral("upsert") : QString(),
                                   DocumentsTable::Payload::Standard, &m_costs);
    DocumentsTable::readyToStream(ready);
    return ready;
}

bool DocumentRestore::begin(WriteScope &scope, const QString &tenantId, RunningTotalsAsWritten &totals,
                            QString *error)
{
    m_stream = std::make_unique<DocumentsTable::Stream>(*m_table, scope, tenantId, totals);
    return m_stream->begin(error);
}

bool DocumentRestore::write(const Ready &ready, qint64 *stamp, QString *error)
{
    // Asked once; the answer and its refusal text then serve every later write of this object.
    if (m_allowed < 0) m_allowed = m_vault.mayWriteDocuments(&m_refusal);
    if (!m_allowed) {
        if (error) *error = m_refusal;
        return false;
    }
    return m_stream && m_stream->write(ready, stamp, error);
}

bool DocumentRestore::finish(QString *error)
{
    // Finishing with no stream open counts as success.
    if (!m_stream) return true;
    const bool done = m_stream->finish(error);
    m_stream.reset();
    return done;
}

} // namespace solvanta
