// What the cloud sync writes into the vault: the rows a pull brings back,
// with the pull's cursor, in one transaction (on a worker thread of its own
// for the sync engine); the flush the cloud can ask for; the metadata the cloud
// returns for a pushed document; and the confirmations of pushed outbox rows.
#pragma once

#include "data/store/DataContext.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace solvanta {

class AccessRoles;
struct FxRate;
class Attendance;
class ChartOfAccounts;
class ExpenseBills;
class InventoryCategories;
class Journals;
class Payroll;
class StaffDirectory;
class StaffTasks;
class Suppliers;
class VaultCore;

inline constexpr char kSyncCursorKeyPrefix[] = "last_sync_at:";
// The resync a restore asks for, by business: the next table and the last
// id of it queued for the cloud.
inline constexpr char kResyncKeyPrefix[] = "sync_resync:";

// What one applied pull did.
struct SyncPullOutcome {
    int applied = 0;   // rows written
    int kept = 0;      // rows not taken because the desk has unsent changes of them
    int skipped = 0;   // rows refused (a rule broken, another business's id, no id)
    QStringList notes; // one line per refused row, for the log
};

struct PagePlace;
struct PulledPage;
struct PulledSource;
struct PulledReadAhead;
struct TableStamp;
class ShapedJsonObject;
class WriteScope;

class SyncApply {
public:
    // A pull page with at least this many products is a large one: every
    // page the sync engine hands in is read and written on a worker thread,
    // and from this size the reading ahead of its products is what keeps the
    // write short.
    static constexpr int kProductsReadAside = 1000;

    // What the caller of applyPulledChangesLater() learns once its page is
    // written, or refused (then nothing of it was written).
    using PullDone = std::function<void(bool applied, const SyncPullOutcome &outcome, const QString &error)>;

    SyncApply(const DataContext &ctx, AccessRoles &roles, StaffDirectory &staff, Attendance &attendance,
              StaffTasks &tasks, Payroll &payroll, ChartOfAccounts &chart, Suppliers &suppliers,
              ExpenseBills &expenses, Journals &journals, InventoryCategories &categories);
    // Stops a page still being read and waits for its worker; no `done` runs.
    ~SyncApply();
    SyncApply(const SyncApply &) = delete;
    SyncApply &operator=(const SyncApply &) = delete;

    // The applier of the vault's facade, null when there is none: how the
    // sync engine, which holds the vault, hands a page in for later.
    static SyncApply *of(const VaultCore &vault);

    // Writes the rows of a pull reply into `tenantId` and stores `cursor` as
    // its "last_sync_at:" value, all in one transaction with one change
    // notice. Every row is stored under `tenantId`; a row whose id another
    // business of this vault holds, or that breaks a rule of its table, is
    // skipped (and noted); a row with unsent local changes keeps the local
    // version; a key the row leaves out keeps the stored value. False (and
    // nothing written, the cursor kept) when the vault could not store it.
    // Pages handed to applyPulledChangesLater() and not yet written are
    // written first, in their order.
    bool applyPulledChanges(const QString &tenantId, const QJsonObject &reply, const QString &cursor,
                            SyncPullOutcome *outcome = nullptr, QString *error = nullptr);

    // The same, on a worker thread: the page's products are read first
    // through a read connection of its own (the pulled keys laid over the
    // stored rows there), then the page is written through a writing
    // connection of the worker's own in short transactions, each a few
    // milliseconds long, so a write of this thread (a sale) waits for one of
    // them at most. Every row goes in whole in one of them and the cursor
    // with the last: a page cut short leaves each row as it was or as pulled
    // and its cursor where it was, and `done` tells it was not applied (the
    // next pull writes it again). This thread hears of the change (the
    // vault's notices, `done`) once the whole page has landed. A product
    // written on this vault while its page was read, or between two of its
    // transactions, is read again when it is written (one with unsent
    // changes keeps them). Pages are written in the order they were handed
    // in; `done` runs on this thread once the page is written or refused,
    // never from within this call.
    void applyPulledChangesLater(const QString &tenantId, const QJsonObject &reply, const QString &cursor,
                                 PullDone done);
    // The same for a page held as its bytes (a large answer of the cloud):
    // it is never held parsed. Its products are parsed and made ready on a
    // thread beside the writer, a few statements' rows ahead of it; each of
    // the page's transactions looks up what is stored under their ids, makes
    // again over the stored row any that is stored, writes them and lets
    // them go: what the page holds beside its bytes is a few statements'
    // rows.
    void applyPulledChangesLater(const QString &tenantId, std::shared_ptr<const ShapedJsonObject> page,
                                 const QString &cursor, PullDone done);
    // Whether a page handed to applyPulledChangesLater() is still to be written.
    bool hasPagesWaiting() const { return !m_pages.empty(); }
    // How long one of a page's transactions beside the till writes before it
    // commits (each takes some rows at least, whatever this is). Tests
    // shorten it.
    void setBatchWritingMs(qint64 milliseconds) { m_batchWritingMs = milliseconds; }

    // Clears what a pull brings back (products and categories, the staff
    // tables, the books) and the pull cursor of `tenantId`, so that the next
    // pull fills them again. Refused (false, nothing cleared) while the
    // business has unsent outbox rows. Documents, customers, serials and Z
    // reports stay.
    bool flushPulledTables(const QString &tenantId, QString *error = nullptr);

    // Adds the cloud's metadata of a pushed document to what the document
    // holds: keys the document already has keep their values.
    bool mergeDocumentMetadata(const QString &tenantId, const QString &key,
                               const QJsonObject &serverMetadata);

    // Caches exchange rates from the cloud in one transaction and one change
    // notice; an existing pair gets the new rate and time.
    bool saveFxRates(const std::vector<FxRate> &rates);

    // Marks these outbox rows synced in one transaction.
    bool markOutboxRowsSynced(const std::vector<qint64> &rowIds);

    // The resync after a restore (SyncResync.cpp). A restore queues none of
    // its rows for the cloud but marks its business, in its own scope: every
    // row of the business then goes up again, as it stands, a page at each
    // push. queueResyncPage() queues up to `rows` outbox rows of the marked
    // business in one transaction (none when it is not marked) and moves the
    // mark on past them, or removes it with the last page.
    static bool markResync(WriteScope &scope, const QString &tenantId);
    bool resyncPending(const QString &tenantId);
    bool queueResyncPage(const QString &tenantId, int rows, int *queued = nullptr, QString *error = nullptr);

private:
    // Writes what is left of one page from `place` in `scope`: all of it
    // when `budgetMs` is below 0, else until that many milliseconds have
    // gone (Paused, and `place` tells where it stopped). Written: the page's
    // last row and its cursor are in the scope. The products come from
    // `productsRead` where it holds. The scope's connection writes the
    // products alone (`lane` Products), all but the products (Others) or
    // everything (All); the transaction pauses where a step of another lane
    // has rows to write.
    enum class PageStep { Written, Paused, Failed };
    enum class Lane { All, Products, Others };
    PageStep writePage(WriteScope &scope, const QString &tenant, const PulledSource &page, const QString &cursor,
                       const PulledReadAhead &productsRead, PagePlace &place, qint64 budgetMs, QString *error,
                       Lane lane = Lane::All);
    // On the worker: the page written through a connection of its own.
    void writePageAside(PulledPage &page);
    // With the vault's write turn held, before each of the page's
    // transactions: what the worker read of the products that still holds,
    // and the products' stamp on the vault's own connection in *before
    // (false when the vault was closed meanwhile).
    bool readAheadHolds(PulledPage *page, PulledReadAhead *productsRead, bool first, TableStamp *before,
                        QString *error);
    // Starts reading the first waiting page on a worker, unless one is being read.
    void readNextPage();
    // Reads the products of `page`, on the worker.
    void readPage(PulledPage &page);
    // The front page's reading is done: it is written and its caller told.
    enum class Waiting { ForTheWorker, HandedOver };
    void finishFrontPage(Waiting waiting);
    // Writes every waiting page now, in order (waiting for a reading under way).
    void writeWaitingPages();

    VaultCore &m_core;
    DataTables &m_tables;
    AccessRoles &m_roles;
    StaffDirectory &m_staff;
    Attendance &m_attendance;
    StaffTasks &m_tasks;
    Payroll &m_payroll;
    ChartOfAccounts &m_chart;
    Suppliers &m_suppliers;
    ExpenseBills &m_expenses;
    Journals &m_journals;
    InventoryCategories &m_categories;

    std::deque<std::shared_ptr<PulledPage>> m_pages; // handed in, not yet written; the front one is read first
    std::thread m_reading;                           // the worker reading the front page
    std::vector<std::thread> m_endedReaders;         // workers that handed their page over, ending
    bool m_readingStarted = false;                   // the front page's reading has begun
    std::atomic_bool m_stopReading{false};
    // How long one transaction of a page written beside the till writes
    // before it commits and lets a sale waiting for the vault in: with the
    // commit, a sale waits some 20 ms at most.
    std::atomic<qint64> m_batchWritingMs{10};
};

} // namespace solvanta
