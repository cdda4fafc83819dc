// The backup's documents, read as their columns' bytes a batch at a time and
// made text on threads beside the reading one.
//
// The reading thread copies each row's columns, as SQLite hands them over,
// into one flat buffer per batch and allocates nothing else per row; the
// buffers are kept and filled again batch after batch. The text threads make
// the records from those bytes (the plain columns as the table's own reader
// takes them, the sealed ones opened with the vault's key) and write them as
// compact text. So every record, every opened field and every piece of text
// is made and let go of on the same thread: none of them frees what another
// allocated, and none waits on the allocator's locks for it.
#pragma once

#include "services/backup/RowText.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace solvanta {
class ReadConnection;
class VaultDatabase;
struct FinancialDocument;
} // namespace solvanta

namespace solvanta::backup {

// One batch of document rows as their columns' bytes: the texts one after
// another in one buffer, each column's place, size and number beside them.
class StoredDocumentBatch {
public:
    // Emptied for the next batch; the room stays.
    void clear();
    // The row at the statement's current step, read as the documents' table
    // reads it: text of the text, list and sealed columns, numbers as
    // numbers. Columns 0 on, in the table's order.
    void appendRow(sqlite3_stmt *stmt);
    std::size_t rows() const { return m_rows; }
    // The column bytes held.
    std::size_t bytes() const { return m_bytes.size(); }
    // Row `i` as the documents' reader gives it, its sealed columns opened.
    void readInto(const VaultDatabase &vault, std::size_t i, FinancialDocument &row,
                  std::vector<QByteArray> &seals) const;

private:
    struct Cell {
        // Text: where in m_bytes it starts; a whole number: its value.
        qint64 at = 0;
        // Text: its bytes, -1 for NULL.
        qint64 size = -1;
        double real = 0;
    };
    std::string m_bytes;
    std::vector<Cell> m_cells;
    std::size_t m_rows = 0;
};

// How the walk cuts and keeps its batches.
struct DocumentBatchShape {
    // A batch is sent once it holds this many rows or this many bytes of
    // columns, whichever comes first; a row larger than that goes alone.
    std::size_t rows = 256;
    std::size_t bytes = 1024 * 1024;
    // Threads that make the text; batches waiting ahead, twice as many.
    int threads = 1;
};

// The documents of `tenantId` in the transaction `reader` holds, newest
// first, as the records' compact text with `dropped` and `renamed` keys,
// joined with commas, handed to `write` in order (a piece per batch).
// `goOn` is asked after every row with the rows read so far. False when a
// write or `goOn` said stop; a read that fails counts as a failed step on
// this thread (failedSqlStepsOnThisThread()).
bool writeDocumentTexts(const VaultDatabase &vault, ReadConnection &reader, const QString &tenantId,
                        std::initializer_list<const char *> dropped, std::initializer_list<KeyRename> renamed,
                        const DocumentBatchShape &shape, const std::function<bool(const QByteArray &)> &write,
                        const std::function<bool(qsizetype)> &goOn);

} // namespace solvanta::backup
