#include "services/backup/DocumentBatches.h"

#include "data/VaultDatabase.h"
#include "data/tables/DocumentFilter.h"
#include "data/tables/DocumentsTable.h"
#include "records/Documents.h"
#include "services/BoundedHandOff.h"
#include "vault/ReadConnection.h"
#include "vault/SqlHelpers.h"

#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <sqlite3.h>

namespace solvanta::backup {

namespace {

using Table = RecordTable<FinancialDocument>;
constexpr std::size_t kColumns = std::size_t(Table::columnCount());

// How a column is read. The kinds follow the table's own reader: a sealed
// text, number or list is opened from its stored text; a plain text or list
// is read as text; a number as SQLite's double, a whole number or a flag as
// SQLite's int.
enum class Read { Sealed, Text, Real, Whole, Flag, List };

template <class C> constexpr Read readOf(const C &c)
{
    using M = typename C::Member;
    constexpr bool openable =
        std::is_same_v<M, QString> || std::is_same_v<M, double> || detail::RecordListTraits<M>::value;
    if (openable && c.isSealed) return Read::Sealed;
    if constexpr (std::is_same_v<M, QString>) return Read::Text;
    else if constexpr (std::is_same_v<M, double>) return Read::Real;
    else if constexpr (std::is_same_v<M, int>) return Read::Whole;
    else if constexpr (std::is_same_v<M, bool>) return Read::Flag;
    else return Read::List;
}

const std::array<Read, kColumns> kReads = std::apply(
    [](const auto &...c) { return std::array<Read, kColumns>{readOf(c)...}; }, tableColumnsOf<FinancialDocument>);

// The documents' walk: every document of the business, newest first, as
// the documents' own reader orders them.
QString walkSql(const DocumentFilter &filter)
{
    return Table::selectSql() + filter.where + QStringLiteral(" ORDER BY created_at DESC");
}

} // namespace

void StoredDocumentBatch::clear()
{
    m_bytes.clear();
    m_cells.clear();
    m_rows = 0;
}

void StoredDocumentBatch::appendRow(sqlite3_stmt *stmt)
{
    for (std::size_t col = 0; col < kColumns; ++col) {
        Cell cell;
        const int at = int(col);
        switch (kReads[col]) {
        case Read::Sealed:
        case Read::Text:
        case Read::List:
            if (const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, at))) {
                const int size = sqlite3_column_bytes(stmt, at);
                cell.at = qint64(m_bytes.size());
                cell.size = size;
                m_bytes.append(text, std::size_t(size));
            }
            break;
        case Read::Real:
            cell.real = sqlite3_column_double(stmt, at);
            break;
        case Read::Whole:
        case Read::Flag:
            cell.at = sqlite3_column_int(stmt, at);
            break;
        }
        m_cells.push_back(cell);
    }
    ++m_rows;
}

void StoredDocumentBatch::readInto(const VaultDatabase &vault, std::size_t i, FinancialDocument &row,
                                   std::vector<QByteArray> &seals) const
{
    row = FinancialDocument{};
    seals.assign(kColumns, QByteArray());
    const Cell *cells = m_cells.data() + i * kColumns;
    const auto textOf = [this](const Cell &cell) {
        return cell.size < 0 ? QString() : QString::fromUtf8(m_bytes.data() + cell.at, qsizetype(cell.size));
    };
    std::size_t col = 0;
    std::apply(
        [&](const auto &...c) {
            (
                [&] {
                    using M = typename std::decay_t<decltype(c)>::Member;
                    const Cell &cell = cells[col];
                    M &out = row.*(c.member);
                    switch (kReads[col++]) {
                    case Read::Sealed:
                        // Opened below, from the stored text read in place.
                        if (cell.size >= 0)
                            seals[col - 1] = QByteArray::fromRawData(m_bytes.data() + cell.at, qsizetype(cell.size));
                        return;
                    case Read::Real:
                        if constexpr (std::is_same_v<M, double>) out = cell.real;
                        return;
                    case Read::Whole:
                        if constexpr (std::is_same_v<M, int>) out = int(cell.at);
                        return;
                    case Read::Flag:
                        if constexpr (std::is_same_v<M, bool>) out = cell.at != 0;
                        return;
                    case Read::Text:
                    case Read::List:
                        if constexpr (std::is_same_v<M, QString> || detail::RecordListTraits<M>::value)
                            detail::takeColumnText(textOf(cell), out);
                        return;
                    }
                }(),
                ...);
        },
        tableColumnsOf<FinancialDocument>);
    vault.openDocumentSeals(row, seals);
}

namespace {

// A batch, the text made of it beside it; both kept with their room and
// filled again once the text is written.
struct Batch {
    StoredDocumentBatch rows;
    QByteArray text;
    bool made = false;            // under TextThreads' lock
    std::exception_ptr thrown;    // what making the text threw, thrown again on the reading thread
};

// The threads that make the batches' text, started once for the walk: each
// takes the next batch sent and marks it made. Neither side allocates
// anything per batch for the other to free. A task object made on the
// reading thread and let go of on a text thread puts the reading thread's
// memory into the text thread's reuse; from then on the strings that thread
// grows there take the reading thread's heap lock at every step (an export
// of the reference shop waited on it 200,000 times and more, its text
// threads off their cores for about a third of the walk).
class TextThreads {
public:
    TextThreads(int threads, std::size_t waiting, std::function<void(Batch &)> make)
        : m_sent(waiting), m_make(std::move(make))
    {
        m_threads.reserve(std::size_t(threads));
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { run(); });
    }
    ~TextThreads()
    {
        m_sent.close();
        for (std::thread &t : m_threads)
            t.join();
    }
    TextThreads(const TextThreads &) = delete;
    TextThreads &operator=(const TextThreads &) = delete;

    void send(Batch *batch)
    {
        {
            const std::lock_guard lock(m_mutex);
            batch->made = false;
            batch->thrown = nullptr;
        }
        m_sent.put(std::move(batch));
    }
    // Returns once `batch` is made; what making it threw is thrown here.
    void waitFor(Batch *batch)
    {
        std::unique_lock lock(m_mutex);
        m_madeOne.wait(lock, [batch] { return batch->made; });
        if (batch->thrown) std::rethrow_exception(std::exchange(batch->thrown, nullptr));
    }

private:
    void run()
    {
        Batch *batch = nullptr;
        while (m_sent.take(&batch)) {
            std::exception_ptr thrown;
            try {
                m_make(*batch);
            } catch (...) {
                thrown = std::current_exception();
            }
            {
                const std::lock_guard lock(m_mutex);
                batch->thrown = std::move(thrown);
                batch->made = true;
            }
            m_madeOne.notify_all();
        }
    }

    BoundedHandOff<Batch *> m_sent;
    std::function<void(Batch &)> m_make;
    std::mutex m_mutex;
    std::condition_variable m_madeOne;
    // Last: started once everything they use is in place.
    std::vector<std::thread> m_threads;
};

} // namespace

bool writeDocumentTexts(const VaultDatabase &vault, ReadConnection &reader, const QString &tenantId,
                        std::initializer_list<const char *> dropped, std::initializer_list<KeyRename> renamed,
                        const DocumentBatchShape &shape, const std::function<bool(const QByteArray &)> &write,
                        const std::function<bool(qsizetype)> &goOn)
{
    const int threads = std::max(1, shape.threads);
    const std::size_t batchesAhead = std::size_t(threads) * 2;
    // Declared before the threads, so that they outlive whatever still runs
    // there should this thread leave early (an exception while reading).
    std::vector<std::unique_ptr<Batch>> kept;
    std::vector<Batch *> spare;
    std::deque<Batch *> sent; // in the order read
    TextThreads makers(threads, batchesAhead, [&vault, dropped, renamed](Batch &batch) {
        // Made, filled and let go of here, on the text thread.
        FinancialDocument row;
        std::vector<QByteArray> seals;
        // The text is made in a buffer of this thread's own, kept with its
        // room from batch to batch: grown here, it never moves memory
        // another thread allocated (a move copies under the allocator's lock
        // of the thread that allocated it, while that thread waits).
        thread_local QByteArray made;
        made.resize(0);
        for (std::size_t i = 0; i < batch.rows.rows(); ++i) {
            batch.rows.readInto(vault, i, row, seals);
            if (i > 0) made.append(',');
            rowtext::appendRecord(made, row, dropped, renamed);
        }
        // Copied into the batch's own, which seldom grows once the first
        // batches have been through.
        batch.text.resize(made.size());
        std::memcpy(batch.text.data(), made.constData(), std::size_t(made.size()));
    });
    bool ok = true;
    bool first = true;
    const auto writeOldest = [&] {
        Batch *done = sent.front();
        sent.pop_front();
        makers.waitFor(done);
        if (ok && !done->text.isEmpty()) {
            ok = (first || write(QByteArrayLiteral(","))) && write(done->text);
            first = false;
        }
        spare.push_back(done);
    };
    const auto takeBatch = [&] {
        if (spare.empty()) {
            kept.push_back(std::make_unique<Batch>());
            spare.push_back(kept.back().get());
        }
        Batch *batch = spare.back();
        spare.pop_back();
        batch->rows.clear();
        return batch;
    };
    Batch *filling = takeBatch();
    const auto send = [&] {
        sent.push_back(filling);
        makers.send(filling);
        while (ok && sent.size() > batchesAhead)
            writeOldest();
        filling = takeBatch();
    };

    if (reader.core() != &vault || !reader.inTransaction()) return false;
    const DocumentFilter filter = documentFilter(tenantId, DocumentQuery{});
    SqlStatement q(reader.handle(), walkSql(filter));
    for (int i = 0; i < filter.values.size(); ++i)
        q.bind(i + 1, filter.values.at(i));
    bool going = true;
    qsizetype count = 0;
    while (ok && going && q.next()) {
        filling->rows.appendRow(q.handle());
        if (filling->rows.rows() >= shape.rows || filling->rows.bytes() >= shape.bytes) send();
        going = goOn(++count);
    }
    if (ok && going && filling->rows.rows() > 0) send();
    while (!sent.empty())
        writeOldest();
    return ok && going;
}

} // namespace solvanta::backup
