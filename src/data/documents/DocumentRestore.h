// Documents put back as a backup holds them, in the restore's own write
// scope and as the documents' owner writes a document (its sealed columns,
// links, cost of goods and payment references, an outbox row when asked),
// but nothing besides: the backup's products already count what its
// invoices took off the shelf, and it carries its own suppliers, so a
// restored document moves no stock and adds no supplier.
//
// Each document is made ready (parsed values, seals, digests, line costs,
// outbox payload) on any thread, as many at once as the caller likes, and
// written on the thread holding the scope, in the order it chooses, raw
// and one after another: the documents' per-row triggers are set aside
// meanwhile and their work done by the writer.
#pragma once

#include "data/tables/DocumentsTable.h"
#include "records/Documents.h"

#include <QString>

#include <memory>

namespace solvanta {

class RunningTotalsAsWritten;
class VaultDatabase;
class WriteScope;

class DocumentRestore {
public:
    using Ready = DocumentsTable::PreparedDocument;

    explicit DocumentRestore(VaultDatabase &vault);
    ~DocumentRestore();
    DocumentRestore(const DocumentRestore &) = delete;
    DocumentRestore &operator=(const DocumentRestore &) = delete;

    // Reads, in the scope, what the lines of the business's documents are
    // costed from: every product is written before the first document, and
    // none changes while they are. Before the first prepare(); false when
    // the products could not be read.
    bool readCosts(const QString &tenantId);
    // The document made ready to be upserted by its id, queued for the
    // cloud when `enqueue`; on any thread, once readCosts() has run.
    Ready prepare(const FinancialDocument &doc, bool enqueue) const;
    // The documents are written as a stream (DocumentsTable::Stream) in
    // the restore's scope, for the signed-in business: begin() before the
    // first write(), finish() after the last. A write needs Full Access
    // on documents, as saving one does (checked at the first: a restore is
    // one operator's act). False with the reason in *error; the caller's scope
    // then rolls back.
    // `totals` (begun) keeps the business's running totals meanwhile.
    bool begin(WriteScope &scope, const QString &tenantId, RunningTotalsAsWritten &totals, QString *error);
    // Writes a document made ready; *stamp is the change stamp it was given.
    bool write(const Ready &ready, qint64 *stamp, QString *error);
    bool finish(QString *error);

private:
    VaultDatabase &m_vault;
    std::unique_ptr<DocumentsTable> m_table;
    DocumentsTable::ProductCosts m_costs;
    std::unique_ptr<DocumentsTable::Stream> m_stream;
    int m_allowed = -1; // not checked yet
    QString m_refusal;
};

} // namespace solvanta
