// Documents put back as a backup holds them, in the restore's own write
// scope and as the documents' owner writes a document (its sealed columns,
// links, cost of goods and payment references, an outbox row when asked),
// but nothing besides: the backup's products already count what its
// invoices took off the shelf, and it carries its own suppliers, so a
// restored document moves no stock and adds no supplier.
#pragma once

#include "records/Documents.h"

#include <QString>

#include <memory>

namespace solvanta {

class DocumentsTable;
class VaultDatabase;
class WriteScope;

class DocumentRestore {
public:
    explicit DocumentRestore(VaultDatabase &vault);
    ~DocumentRestore();
    DocumentRestore(const DocumentRestore &) = delete;
    DocumentRestore &operator=(const DocumentRestore &) = delete;

    // Upserts the document by its id. Needs Full Access on documents, as
    // saving one does (checked once: a restore is one operator's act).
    // False with the reason in *error; the caller's scope then rolls back.
    bool write(WriteScope &scope, const FinancialDocument &doc, bool enqueue, QString *error);

private:
    VaultDatabase &m_vault;
    std::unique_ptr<DocumentsTable> m_table;
    int m_allowed = -1; // not checked yet
    QString m_refusal;
};

} // namespace solvanta
