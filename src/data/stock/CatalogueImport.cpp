// The catalogue import of a file's batches, on a worker with a writing
// connection of its own (Catalogue::importInventoryStream).
#include "data/stock/Catalogue.h"

#include "data/stock/CatalogueImportJob.h"
#include "data/stock/CategoryNames.h"
#include "data/stock/ImportKeys.h"
#include "data/stock/ImportMemory.h"
#include "data/stock/ImportRow.h"
#include "data/tables/DataTables.h"
#include "vault/OutboxRows.h"
#include "vault/StockMoves.h"
#include "vault/TableAccess.h"
#include "vault/TriggerlessWrites.h"
#include "vault/TriggersAside.h"
#include "vault/WorkerMemory.h"
#include "vault/WriteConnection.h"
#include "vault/WriteScope.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

namespace solvanta {

namespace {

// The import's own page cache, in KiB (see run()).
constexpr qint64 kImportCacheKiB = 160 * 1024;
constexpr qint64 kImportCacheBytes = kImportCacheKiB * 1024;
// A batch of rows, the products it touches as read and as changed, and
// what the write keeps while it binds them; with SQLite's page cache.
constexpr qint64 kBatchBytes = qint64(kCatalogueImportBatch) * 12 * 1024 + kImportCacheBytes;

// The ids of the products one import adds, each after the one before: time
// first, then a random start counted up (a version 7 UUID, its random part
// made monotonic). Random ids put each new product, and its stock move, at a
// place of their own in the id indexes; these go in at the end of one run.
class AddedIds {
public:
    AddedIds()
        : m_ms(quint64(QDateTime::currentMSecsSinceEpoch()) & kMsMask),
          m_a(QRandomGenerator::system()->generate() & kAMask),
          m_b(QRandomGenerator::system()->generate64() & kBMask)
    {
    }
    QString next()
    {
        if (++m_b > kBMask) {
            m_b = 0;
            if (++m_a > kAMask) {
                m_a = 0;
                m_ms = (m_ms + 1) & kMsMask;
            }
        }
        const quint64 hi = (m_ms << 16) | (quint64(7) << 12) | m_a;
        const quint64 lo = (quint64(2) << 62) | m_b;
        const QByteArray h = QByteArray::number(hi, 16).rightJustified(16, '0');
        const QByteArray l = QByteArray::number(lo, 16).rightJustified(16, '0');
        return QString::fromLatin1(h.left(8) + '-' + h.mid(8, 4) + '-' + h.mid(12, 4) + '-' + l.left(4) + '-' +
                                   l.mid(4));
    }

private:
    static constexpr quint64 kMsMask = (quint64(1) << 48) - 1;
    static constexpr quint64 kAMask = (quint64(1) << 12) - 1;
    static constexpr quint64 kBMask = (quint64(1) << 62) - 1;
    quint64 m_ms, m_a, m_b;
};

// A product one batch touches.
struct Touched {
    InventoryItem product;
    InventoryItem was; // as stored before this batch; empty for one it adds
    bool stored = false;
    bool storedBefore = false; // stored before the import
    quint64 key = 0;           // its place among the import's keys, when stored before
};

// The batches the file's reader hands the writer, read while the one before
// is written: at most `kAhead` wait, so what is held stays a few batches.
class BatchHandOver {
public:
    // The reader's side: false once the writer wants no more.
    bool put(std::vector<CatalogueImportRow> &batch)
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_stopped || m_waiting.size() < kAhead; });
        if (m_stopped) return false;
        m_waiting.push_back(std::move(batch));
        batch.clear();
        m_ready.notify_one();
        return true;
    }
    void readerDone()
    {
        std::lock_guard lock(m_mutex);
        m_readerDone = true;
        m_ready.notify_one();
    }
    // The writer's side: the next batch, or nothing once the reader is done.
    std::optional<std::vector<CatalogueImportRow>> take()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_readerDone || !m_waiting.empty(); });
        if (m_waiting.empty()) return std::nullopt;
        std::vector<CatalogueImportRow> batch = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_room.notify_one();
        return batch;
    }
    // The writer stops: the reader's next hand-over says no more.
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_waiting.clear();
        m_room.notify_all();
    }

private:
    static constexpr std::size_t kAhead = 2;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<std::vector<CatalogueImportRow>> m_waiting;
    bool m_readerDone = false;
    bool m_stopped = false;
};

// A batch's rows as the table stores them (InventoryTable::readyRow) and
// their sealed outbox payloads, made on threads of their own a run of rows
// at a time (as many as one statement writes), in order, while the writer
// writes the runs made already. Once it is let go, the threads stop at the
// end of the run they are making.
class PreparedRuns {
public:
    PreparedRuns(const VaultCore &core, std::vector<InventoryItem> &items)
        : ready(items.size()), sealed(items.size()), m_core(core), m_items(items),
          m_runs((items.size() + kRunRows - 1) / kRunRows), m_made(m_runs, 0)
    {
        const std::size_t threads = std::min(kThreads, m_runs);
        for (std::size_t t = 0; t < threads; ++t)
            m_threads.push_back(std::async(std::launch::async, [this] { make(); }));
    }
    ~PreparedRuns()
    {
        m_stop.store(true);
        for (std::future<void> &f : m_threads) f.wait();
    }
    PreparedRuns(const PreparedRuns &) = delete;
    PreparedRuns &operator=(const PreparedRuns &) = delete;

    std::size_t runs() const { return m_runs; }
    // The rows of run `run` (from, to), once they are made.
    std::pair<std::size_t, std::size_t> waitFor(std::size_t run)
    {
        std::unique_lock lock(m_mutex);
        m_madeOne.wait(lock, [&] { return m_made[run] != 0 || m_thrown; });
        // A thread that ran out of memory: thrown here, as the write's own would be.
        if (m_made[run] == 0) std::rethrow_exception(m_thrown);
        return {run * kRunRows, std::min(ready.size(), (run + 1) * kRunRows)};
    }

    std::vector<InventoryTable::ReadyRow> ready;
    std::vector<QByteArray> sealed; // empty where the payload could not be sealed

private:
    void make()
    {
        try {
            makeRuns();
        } catch (...) {
            m_stop.store(true);
            std::lock_guard lock(m_mutex);
            if (!m_thrown) m_thrown = std::current_exception();
            m_madeOne.notify_all();
        }
    }
    void makeRuns()
    {
        for (std::size_t run = m_next.fetch_add(1); run < m_runs && !m_stop.load(); run = m_next.fetch_add(1)) {
            const std::size_t to = std::min(ready.size(), (run + 1) * kRunRows);
            for (std::size_t i = run * kRunRows; i < to; ++i) {
                ready[i] = InventoryTable::readyRow(std::move(m_items[i]));
                if (!ready[i].refusal.isEmpty()) continue;
                const InventoryItem &row = ready[i].row;
                bool ok = false;
                QByteArray stored = TableAccess::sealedOutboxPayloadBytes(
                    m_core, row.id, row.id, InventoryTable::outboxPayloadUtf8(row), &ok);
                if (ok) sealed[i] = std::move(stored);
            }
            std::lock_guard lock(m_mutex);
            m_made[run] = 1;
            m_madeOne.notify_all();
        }
    }

    static constexpr std::size_t kThreads = 3;
    static constexpr std::size_t kRunRows = std::size_t(InventoryTable::kRowsPerStatement);
    const VaultCore &m_core;
    std::vector<InventoryItem> &m_items;
    const std::size_t m_runs;
    std::vector<char> m_made; // by run, under m_mutex
    std::exception_ptr m_thrown; // under m_mutex
    std::atomic<std::size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_madeOne;
    std::vector<std::future<void>> m_threads; // last: they end before the rest goes
};

class StreamWriter {
public:
    StreamWriter(VaultCore &core, DataTables &tables, CatalogueImportJob &job)
        : m_core(core), m_tables(tables), m_job(job)
    {
    }

    void run()
    {
        const QString busy = QStringLiteral("The vault is busy; nothing was imported.");
        // The rows go in on a connection where no trigger runs, the writer
        // doing the triggers' work a statement's rows at a time (each
        // product's stamp, its stock move, the businesses checked once):
        // starting the triggers' programs for each row and each outbox row
        // cost as much as writing them. Should it not open (a trigger whose
        // work that writer does not do), the import writes with the triggers.
        std::optional<WriteConnection> opened(std::in_place, m_core, WriteConnection::Triggers::Off);
        if (!opened->isOpen() && m_core.isOpen()) {
            qWarning().noquote() << "Imported products written with the triggers:" << opened->errorText();
            opened.emplace(m_core);
        }
        WriteConnection &writer = *opened;
        if (!writer.isOpen()) {
            m_job.error = m_core.isOpen() ? busy : QStringLiteral("The vault is not open.");
            return;
        }
        // One transaction of a million rows walks the table's indexes at
        // every row (the products' codes and names, and the ids of the
        // stored products it changes, in the file's order, not the index's):
        // a page cache that holds them keeps their pages at hand instead of
        // spilling them into the log and reading them back. Its memory goes
        // with the connection, before the catalogue's copy is read again.
        const QByteArray cache = "PRAGMA cache_size = -" + QByteArray::number(kImportCacheKiB) + ';';
        sqlite3_exec(writer.handle(), cache.constData(), nullptr, nullptr, nullptr);
        // Its commit leaves the log as it is: folding hundreds of megabytes
        // into the file there would hold the window's reads meanwhile. The
        // vault folds it beside the till once the import has ended.
        sqlite3_wal_autocheckpoint(writer.handle(), 0);
        writer.takeTurn();
        // The till's copy of the catalogue takes the rows written in place
        // after the commit, when there are fewer than it holds.
        InventoryTable::CopyInPlace inPlace(m_tables.inventory, writer, m_job.tenantId,
                                            std::size_t(std::max<qint64>(0, m_job.total.load())));
        std::optional<ReadConnection::OnThisThread> writingThere(std::in_place, writer);
        WriteScope scope(m_core);
        if (!scope.began(&m_job.error, busy)) return;
        m_tenant = m_job.tenantId;
        m_now = m_core.nowIso();
        // Matched inside the transaction, from the rows as they are stored
        // now: a product no sale or edit can change until the import ends.
        if (!readStoredKeys(scope)) return;
        m_categories.emplace(m_tables.categories.list(m_tenant), m_tenant);
        IndexesAside aside(scope.connection());
        if (!setIndexesAside(scope, aside)) return;

        // The file is read on a thread of its own, a batch or two ahead of
        // the writer, so parsing the next rows does not wait on the write.
        QString problem;
        bool failed = false;
        bool whole = false;
        bool readerOutOfMemory = false;
        BatchHandOver handOver;
        std::thread reader([&] {
            try {
                whole = m_job.rows(
                    [&](std::vector<CatalogueImportRow> &batch) {
                        memoryWorkerTakes(MemoryWorker::ImportReader);
                        return handOver.put(batch);
                    },
                    &problem);
            } catch (const std::bad_alloc &) {
                readerOutOfMemory = true;
            }
            handOver.readerDone();
        });
        struct JoinReader {
            std::thread &reader;
            BatchHandOver &handOver;
            ~JoinReader()
            {
                handOver.stop();
                if (reader.joinable()) reader.join();
            }
        } joinReader{reader, handOver};
        SealedOutboxRows outbox(m_core, writer.handle(), QStringLiteral("inventory_item"), QStringLiteral("upsert"));
        m_outbox = &outbox;
        while (std::optional<std::vector<CatalogueImportRow>> batch = handOver.take()) {
            if (m_job.stop.load()) break;
            if (!writeBatch(scope, *batch)) {
                failed = true;
                break;
            }
            m_job.done.fetch_add(qint64(batch->size()));
        }
        handOver.stop();
        reader.join();
        if (readerOutOfMemory) throw std::bad_alloc();
        if (failed) return;
        if (m_job.stop.load()) {
            m_job.cancelled = true;
            m_job.error = QString::fromUtf8(kCatalogueImportCancelled);
            return;
        }
        if (!whole) {
            m_job.error = problem.isEmpty() ? QStringLiteral("The file could not be read whole; nothing was imported.")
                                            : problem;
            return;
        }
        m_result.updated = int(m_changed);
        m_result.unchanged = int(m_met - m_changed);
        // The keys go before the commit: the catalogue is taken in (or read
        // again) after it.
        m_keys.reset();
        // The indexes set aside are made once the keys have gone (what
        // SQLite sorts them with is held instead), and before anything is
        // told of the import: should one not be made, nothing was.
        if (QString why; !aside.putBack(&why)) {
            m_job.error = QStringLiteral("The import could not be saved (%1); nothing was changed.").arg(why);
            return;
        }
        if (m_result.added + m_result.updated > 0 || m_categoriesWritten > 0) {
            scope.dataChanged();
            scope.committed(QStringLiteral("Products imported"));
        }
        if (m_job.holdNotices) m_job.notices = scope.takeNotices();
        inPlace.beforeCommit();
        if (!scope.commit(&m_job.error, QStringLiteral("The import could not be saved; nothing was changed.")))
            return;
        m_job.result = m_result;
        m_job.imported = true;
        writingThere.reset();
        inPlace.landed();
    }

private:
    // An import of at least as many rows as a table it writes holds already
    // (a catalogue into a new or small shop) fills that table's indexes
    // after its rows, sorting each once, instead of finding every row's
    // place in each as it goes in: the products', their stock moves' and
    // the outbox's. All inside the import's transaction: no reader ever
    // sees a table without them, and a rollback puts them back.
    bool setIndexesAside(WriteScope &scope, IndexesAside &aside)
    {
        const qint64 rows = m_job.total.load();
        if (rows < kIndexesAsideFrom) return true;
        for (const char *table : {"inventory_items", "stock_moves", "sync_outbox"}) {
            qint64 held = 0;
            {
                SqlStatement q(scope.connection(), QStringLiteral("SELECT count(*) FROM main.%1;").arg(QLatin1String(table)));
                if (q.step() != SQLITE_ROW) {
                    m_job.error = QStringLiteral("The catalogue could not be read; nothing was imported.");
                    return false;
                }
                held = q.int64(0);
            }
            if (held > rows) continue;
            if (QString why; !aside.setAside(table, &why)) {
                m_job.error = QStringLiteral("The import could not begin (%1); nothing was imported.").arg(why);
                return false;
            }
        }
        return true;
    }

    bool readStoredKeys(WriteScope &scope)
    {
        // The keys are made for every stored product as well as for the
        // file's, so a large shop's are counted before any is made: running
        // out while they are made cannot always be caught.
        SqlStatement count(scope.connection(), "SELECT count(*) FROM inventory_items WHERE tenant_id = ? AND "
                                               "CAST(is_active AS INTEGER) <> 0;");
        count.bind(1, m_tenant);
        const qint64 stored = count.next() ? count.int64(0) : 0;
        const qint64 total = m_job.total.load();
        const qint64 needed = ImportKeys::bytesFor(total + stored) + kBatchBytes;
        if (const qint64 left = memoryLeft(); stored > 0 && left >= 0 && needed > left) {
            m_job.error = fileOutOfMemoryRefusal(m_job.fileName, total, needed, left);
            return false;
        }
        // By name, as the catalogue lists them: of two products with one
        // code (or name) the first is met.
        SqlStatement q(scope.connection(),
                       "SELECT id, sku, name FROM inventory_items WHERE tenant_id = ? AND "
                       "CAST(is_active AS INTEGER) <> 0 ORDER BY name ASC;");
        q.bind(1, m_tenant);
        m_keys.emplace();
        m_keys->reserve(std::size_t(std::max<qint64>(0, total + stored)));
        int rc = SQLITE_OK;
        while ((rc = q.step()) == SQLITE_ROW)
            m_keys->addStored(q.text(0), q.text(1).trimmed().toLower(), q.text(2).trimmed().toLower());
        if (rc != SQLITE_DONE) {
            m_job.error = QStringLiteral("The catalogue could not be read; nothing was imported.");
            return false;
        }
        return true;
    }

    bool writeBatch(WriteScope &scope, const std::vector<CatalogueImportRow> &rows)
    {
        namespace F = ImportItemField;
        // Which product each row meets: first the ones stored already (read
        // below in one statement), then the ones this batch adds.
        std::vector<Touched> touched;
        QHash<QString, std::size_t> placeOf;
        std::vector<std::size_t> target(rows.size(), kSkipped);
        QStringList toRead;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const CatalogueImportRow &row = rows[r];
            const QString sku = row.item.sku.trimmed();
            const QString name = row.item.name.trimmed();
            std::optional<ImportKeys::Found> match;
            if ((row.fields & F::Sku) && !sku.isEmpty())
                match = m_keys->bySku(sku.toLower());
            else if (!name.isEmpty())
                match = m_keys->byName(name.toLower());
            if (match) {
                auto at = placeOf.constFind(match->id);
                if (at == placeOf.constEnd()) {
                    at = placeOf.insert(match->id, touched.size());
                    Touched t;
                    t.stored = true;
                    t.storedBefore = !match->added;
                    t.key = match->product;
                    t.product.id = match->id;
                    touched.push_back(std::move(t));
                    toRead << match->id;
                }
                target[r] = *at;
                continue;
            }
            if (name.isEmpty()) {
                ++m_result.skipped;
                continue;
            }
            Touched t;
            t.product.id = m_addedIds.next();
            t.product.tenant_id = m_tenant;
            t.product.currency = m_job.currency;
            m_keys->addAdded(t.product.id, sku.toLower(), name.toLower());
            placeOf.insert(t.product.id, touched.size());
            target[r] = touched.size();
            touched.push_back(std::move(t));
            ++m_result.added;
        }
        // As this transaction sees them: an earlier batch's writes included.
        std::vector<InventoryItem> read = m_tables.inventory.readByIds(m_tenant, toRead);
        if (qsizetype(read.size()) != toRead.size()) {
            m_job.error = QStringLiteral("The catalogue could not be read; nothing was imported.");
            return false;
        }
        for (InventoryItem &item : read) {
            Touched &t = touched[placeOf.value(item.id)];
            t.was = item;
            t.product = std::move(item);
        }
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (target[r] != kSkipped) applyImportRow(touched[target[r]].product, rows[r], *m_categories);

        // Categories first: a product names only one that is stored.
        const std::vector<InventoryCategory> &made = m_categories->made();
        if (m_categoriesWritten < made.size()) {
            // Few, and stamped by their own triggers.
            const triggerless::TriggersRun stamped(scope.connection(), "inventory_categories");
            for (; m_categoriesWritten < made.size(); ++m_categoriesWritten)
                if (!m_tables.categories.upsert(scope, made[m_categoriesWritten], true, &m_job.error)) return false;
        }

        // The batch's rows as the table stores them, written many to a
        // statement, each with its outbox row.
        std::vector<InventoryItem> toWrite;
        toWrite.reserve(touched.size());
        for (Touched &t : touched) {
            if (t.storedBefore && m_keys->met(t.key)) ++m_met;
            if (t.stored) {
                // A product the file gives nothing new is not written again:
                // importing our own export into the shop it came from
                // changes nothing, not even the products' times.
                InventoryItem same = t.product;
                InventoryTable::rollUpVariants(same);
                same.updated_at = t.was.updated_at;
                if (same == t.was) continue;
                if (t.storedBefore && m_keys->changed(t.key)) ++m_changed;
            }
            t.product.updated_at = m_now;
            toWrite.push_back(std::move(t.product));
        }
        touched.clear();
        // Each row's stored form and its sealed outbox payload take as long
        // as writing it: made on a few threads beside this one, a run of
        // rows at a time in the file's order, while this one writes the
        // runs made before (it waits only for the first, and for any run
        // not made by the time it gets there).
        PreparedRuns prepared(m_core, toWrite);
        for (std::size_t run = 0; run < prepared.runs(); ++run) {
            const std::pair<std::size_t, std::size_t> rows = prepared.waitFor(run);
            if (!writeRun(scope, prepared, rows.first, rows.second)) return false;
        }
        return true;
    }

    // The rows from `from` up to `to` of a batch made ready: each with its
    // outbox row.
    bool writeRun(WriteScope &scope, PreparedRuns &prepared, std::size_t from, std::size_t to)
    {
        std::vector<InventoryTable::ReadyRow *> rowsToWrite;
        rowsToWrite.reserve(to - from);
        for (std::size_t i = from; i < to; ++i) {
            InventoryTable::ReadyRow &r = prepared.ready[i];
            if (!r.refusal.isEmpty()) {
                m_job.error = r.refusal;
                return false;
            }
            rowsToWrite.push_back(&r);
        }
        if (!m_tables.inventory.upsertReady(scope, rowsToWrite, stockmoves::typedCount(), [this](std::size_t, const QString &why) {
                m_job.error = why;
                return false;
            }))
            return false;
        std::vector<SealedOutboxRows::Row> queued;
        queued.reserve(to - from);
        for (std::size_t i = from; i < to; ++i) {
            const InventoryItem &row = prepared.ready[i].row;
            if (prepared.sealed[i].isEmpty()) {
                m_job.error = QStringLiteral("%1 could not be queued for sync.").arg(row.name);
                return false;
            }
            queued.push_back({&row.tenant_id, &row.id, &row.id, &prepared.sealed[i]});
        }
        if (QString why; !m_outbox->write(queued, &why)) {
            m_job.error = QStringLiteral("The products could not be queued for sync: %1").arg(why);
            return false;
        }
        return true;
    }

    static constexpr std::size_t kSkipped = std::size_t(-1);
    // The fewest rows an import sets indexes aside for: below, the rows
    // find their places quickly.
    static constexpr qint64 kIndexesAsideFrom = 5000;

    VaultCore &m_core;
    DataTables &m_tables;
    CatalogueImportJob &m_job;
    SealedOutboxRows *m_outbox = nullptr; // the writer's own, many rows to a statement
    QString m_tenant;
    QString m_now;
    std::optional<CategoryNames> m_categories;
    AddedIds m_addedIds;
    std::size_t m_categoriesWritten = 0;
    // The codes and names rows meet a product by, the stored ones' and those
    // the file adds.
    std::optional<ImportKeys> m_keys;
    qint64 m_met = 0;     // products stored before the import that the file meets
    qint64 m_changed = 0; // of those, the ones it changes
    CatalogueImportResult m_result;
};

} // namespace

void Catalogue::importInventoryStream(CatalogueImportJob &job)
{
    job.imported = false;
    job.cancelled = false;
    job.error.clear();
    job.done = 0;
    job.result = {};
    job.notices = {};
    // Told before a row is written: running out part way cannot always be
    // caught (a container's own code may end the program instead). What it
    // takes follows the batch and the file's keys, not the rows held.
    const qint64 total = job.total.load();
    const qint64 needed = ImportKeys::bytesFor(total) + kBatchBytes;
    const qint64 left = memoryLeft();
    if (left >= 0 && needed > left) {
        job.error = fileOutOfMemoryRefusal(job.fileName, total, needed, left);
        return;
    }
    try {
        StreamWriter(m_core, m_tables, job).run();
    } catch (const std::bad_alloc &) {
        // Thrown through the write scope, which rolled everything back: the
        // import is refused, and the program goes on.
        job.imported = false;
        job.error = fileOutOfMemoryRefusal(job.fileName, total, needed, memoryLeft());
    }
    // What the reader held of the file goes now, before the catalogue's
    // copy is read again.
    job.rows = nullptr;
}

} // namespace solvanta
