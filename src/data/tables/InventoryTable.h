// The owner of `inventory_items`: the only code that writes a product row.
// Stock moves go through one relative update, moveStock, with the variant
// rule; the catalogue reads come from a snapshot that a write updates row by
// row instead of dropping.
#pragma once

#include "data/tables/TableVersions.h"
#include "data/tables/CatalogueSnapshot.h"
#include "data/tables/RecordTable.h"
#include "records/Products.h"
#include "vault/StockMoves.h"

#include <QHash>
#include <QJsonArray>
#include <QMutex>
#include <QJsonObject>

#include <atomic>
#include <functional>

#include <memory>
#include <deque>
#include <vector>

namespace solvanta {

// clang-format off
SOLVANTA_TABLE_COLUMNS(InventoryItem, "inventory_items", "item:",
    plain(&InventoryItem::id),
    plain(&InventoryItem::tenant_id).keptOnUpdate(),
    plain(&InventoryItem::category_id),
    plain(&InventoryItem::sku),
    plain(&InventoryItem::barcode),
    plain(&InventoryItem::name),
    plain(&InventoryItem::unit),
    plain(&InventoryItem::stock_qty),
    plain(&InventoryItem::low_stock_threshold).nonNegative(),
    plain(&InventoryItem::unit_price).nonNegative(),
    plain(&InventoryItem::wholesale_price).nonNegative(),
    plain(&InventoryItem::wholesale_min_qty).nonNegative(),
    plain(&InventoryItem::cost_price).nonNegative(),
    plain(&InventoryItem::currency),
    plain(&InventoryItem::tax_rate).percent(),
    plain(&InventoryItem::is_taxable),
    plain(&InventoryItem::track_inventory),
    plain(&InventoryItem::is_active),
    plain(&InventoryItem::image_data),
    plain(&InventoryItem::batch_number),
    plain(&InventoryItem::expiry_date),
    plain(&InventoryItem::variants).named("variants_json"),
    plain(&InventoryItem::track_serials),
    plain(&InventoryItem::warranty_months),
    plain(&InventoryItem::bom).named("bom_json"),
    plain(&InventoryItem::updated_at))
// clang-format on

// A worker's pulled page on its way into the kept catalogue (InventoryTable.cpp).
struct ForeignMerge;
class ReadConnection;

class InventoryTable : public RecordTable<InventoryItem> {
public:
    explicit InventoryTable(VaultCore &core, TableVersions &versions);
    ~InventoryTable(); // stops a reading ahead and waits for its thread
    // The owner of `core`'s products, for a worker that writes them beside
    // the till through a connection of its own (a restore); null when the
    // vault has none.
    static InventoryTable *of(const VaultCore &core);

    // --- reads (take the vault lock themselves) ---
    // The tenant's products as a shared snapshot, rebuilt only when another
    // connection or a write outside this owner changed the table.
    std::shared_ptr<const CatalogueSnapshot> snapshot(const QString &tenantId);
    // Starts reading the tenant's products for the snapshot on a thread of
    // its own, through a read connection begun after the table's stamp was
    // taken. The next rebuild of the snapshot takes that reading (waiting
    // for it if need be) when the stamp is still the same, and reads afresh
    // otherwise. False, and nothing started, when the kept copy is current,
    // a reading is under way, a write is open or no reader opens.
    // `whenRead` (which must not use the vault) is called on that thread
    // once the reading has ended.
    bool readAhead(const QString &tenantId, std::function<void()> whenRead);
    // For a worker about to write many products beside the till: a reading
    // ahead that has ended and was not taken would not be once the worker
    // has written (the table's stamp moves on), so it is let go of rather
    // than held beside the worker's own memory. True when there was one (the
    // caller reads ahead again should the worker write nothing).
    bool letGoOfReadAhead();
    // Products with these ids, read now (inside a scope: as the scope sees them).
    std::vector<InventoryItem> readByIds(const QString &tenantId, const QStringList &ids);
    bool readById(const QString &tenantId, const QString &id, InventoryItem *out);
    // Every product of the tenant by name, read now and kept nowhere: for a
    // reader on a connection of its own, which must not touch the snapshot.
    std::vector<InventoryItem> readAll(const QString &tenantId) const;
    // Id of the first product (by name) whose name equals one of these,
    // ignoring letter case (key: the lower-cased name).
    QHash<QString, QString> idsByName(const QString &tenantId, const QStringList &names);
    // Ids of the products held under `id` or named `name` (trimmed,
    // letter case ignored as QString::compare ignores it), in name order, as
    // the open scope sees them (outside one: as committed). Answered from the
    // kept copy's name index and the open scope's own writes; the names are
    // read from the table only when something else changed it.
    QStringList idsByIdOrName(const QString &tenantId, const QString &id, const QString &name);

    // --- writes, in the caller's scope ---
    // The row as given (after the variant roll-up, applied to `item`) and,
    // when asked, its outbox row with the product's full payload. An id that
    // belongs to another business is refused. `why`: the reason of the stock
    // move the write makes when it changes the stock or the cost (a product
    // created with stock is opening stock unless the reason says otherwise).
    bool upsert(WriteScope &scope, InventoryItem &item, bool enqueue, QString *error,
                const stockmoves::Reason &why);

    // A product made ready to write ahead of the writing, on any thread: the
    // row as upsert() stores it (variants rolled up, an empty `updated_at`
    // taking the time of the write) with its columns' bound form and its
    // search text for the kept copy; or, in `refusal`, why upsert() would
    // refuse it (then nothing is to be bound).
    struct ReadyRow {
        InventoryItem row;
        BoundRow bound;
        FoldedText searchText;
        QString refusal;
    };
    static ReadyRow readyRow(InventoryItem item);
    // The most rows one statement of upsertReady() writes.
    static constexpr int kRowsPerStatement = 256;
    // Writes ready rows (none of them refused) in the caller's scope, many
    // to a statement, and keeps the catalogue copy in step with them in one
    // pass. A row the table refuses is left out alone: `refused` hears of it
    // at once, with the error upsert() would give, and says whether to go on.
    // False when it said no; the caller then rolls back. The rows' `row`
    // and `searchText` go to the copy (the search text moved).
    bool upsertReady(WriteScope &scope, const std::vector<ReadyRow *> &rows, const stockmoves::Reason &why,
                     const std::function<bool(std::size_t row, const QString &error)> &refused);

    enum class VariantRule {
        // Stock of a product with variants lives on its variants: a move must
        // name one of them (stock corrections, receipts, transfers).
        Required,
        // Goods already gone over the counter: only a product that tracks
        // stock moves; a move naming a variant moves it (an unknown one moves
        // none) and the product's stock becomes the sum of its variants; a
        // move naming none moves the product's own.
        AsSold,
    };
    enum class Move { Moved, NotFound, NotTracked, NeedsVariant, UnknownVariant, Failed };
    // What a move left stored.
    struct StockLevel {
        double stock_qty = 0;
        QList<ProductVariant> variants;
        QString updated_at;
    };
    // Moves the stored stock of one product (or one of its variants) by
    // `delta`, relative to what is stored now; stock never goes below 0 (the
    // stock move records what was taken). `why`: the move's reason.
    Move moveStock(WriteScope &scope, const QString &tenantId, const QString &itemId,
                   const QString &variantId, double delta, VariantRule rule, const stockmoves::Reason &why,
                   StockLevel *level = nullptr);
    bool queueOutbox(WriteScope &scope, const InventoryItem &item, const QString &operation,
                     const QJsonObject &payload);
private:
    struct PendingRows;
    friend struct ForeignMerge;

public:
    // The products a worker writes through a writing connection of its own
    // (a pulled page), collected while one of these lives on its thread, so
    // that the copy kept for this vault's own connection takes them in once
    // the worker's transaction has committed, rather than reading every
    // product again: at hundreds of thousands of products a pull written in
    // many short transactions would otherwise have the next read after each
    // of them (the till's, after a sale) read the whole catalogue.
    class CopyInStep {
    public:
        // `pageRows`: how many products the page brings, when known, so the
        // rows it hands over are kept without moving those handed over before.
        explicit CopyInStep(InventoryTable &table, std::size_t pageRows = 0);
        ~CopyInStep();
        CopyInStep(const CopyInStep &) = delete;
        CopyInStep &operator=(const CopyInStep &) = delete;
        // With the vault lock held and the write turn still taken since the
        // worker's transaction committed: `before` and `after` are the
        // table's stamps on the vault's own connection just before the
        // transaction began and just after it committed. The kept copy takes
        // the rows in when it was current at `before`, and is dropped
        // otherwise; the collection starts again, empty.
        void handOver(const TableStamp &before, const TableStamp &after);
        // With the vault lock held, once the worker's page has ended (landed
        // or cut short): the rows the page handed over are to go into the
        // copy. Returned, the merge the worker then runs without the lock
        // (mergeAside()); null, the copy takes them in at its next read.
        // Until then the copy's readers (the till's list, a scan) see the
        // products as they were before the page, their own changes in; a read
        // that must be exact (a lookup inside a write) takes them in at once,
        // or reads the table while the merge runs.
        std::shared_ptr<ForeignMerge> pageEnded();

    private:
        friend class InventoryTable;
        InventoryTable &m_table;
        std::shared_ptr<PendingRows> m_rows;
        CopyInStep *m_outer = nullptr;
        std::size_t m_pageRows = 0;
    };

    // On the worker, without the vault lock: the page's rows written into a
    // new copy of the catalogue beside the till, which then takes the lock
    // for as long as it takes to lay the vault's own changes made meanwhile
    // (a sale's few rows) over it and put it in place. Dropped, and the copy
    // read afresh, when anything else replaced the copy meanwhile.
    void mergeAside(const std::shared_ptr<ForeignMerge> &merge);

    // The products a worker's one long transaction writes through a writing
    // connection of its own (a catalogue import, a backup restore), noted by
    // id while one of these lives on its thread: once the transaction has
    // committed, the copy kept for this vault's own connection reads back
    // only those rows, a batch at a time, and takes them in place, rather
    // than the whole catalogue being read again beside it. Rows are noted
    // while they are fewer than the copy holds, or than the worker said it
    // would write when that is at most three times as many: past that,
    // reading the copy again costs less than holding them, and it is read
    // as before.
    class CopyInPlace {
    public:
        // With the worker's write turn taken, before its transaction begins
        // and before it reads through `writer` on this thread. `rows`: the
        // most products the worker will write, when known (0: not known).
        CopyInPlace(InventoryTable &table, ReadConnection &writer, const QString &tenantId, std::size_t rows = 0);
        ~CopyInPlace(); // lets go of the vault lock should beforeCommit() have taken it
        CopyInPlace(const CopyInPlace &) = delete;
        CopyInPlace &operator=(const CopyInPlace &) = delete;
        // Inside the transaction, reading through `writer`, just before the
        // commit: when the rows noted are every row change the transaction
        // made to the table, the vault lock is taken and held until
        // landed(), so no read of the vault's own connection finds the table
        // moved in between and reads all of it again.
        void beforeCommit();
        // Once the transaction has committed, the turn still taken and no
        // longer reading through `writer`: the rows noted, read back on
        // `writer` a batch at a time, go into the copy (beside the till; the
        // window's thread only waits to put it in place). True: the copy is
        // current. False: nothing was taken in place, and the copy is read
        // again as before.
        bool landed();

    private:
        friend class InventoryTable;
        InventoryTable &m_table;
        ReadConnection &m_writer;
        QString m_tenantId;
        CopyInPlace *m_outer = nullptr;
        bool m_on = false;          // noting, and every row noted so far
        std::size_t m_limit = 0;    // the most ids noted: the rows of the copy
        std::vector<QString> m_ids; // in the order written
        qint64 m_noted = 0;         // row changes noted
        TableStamp m_before;        // the copy's, on the vault's own connection
        TableStamp m_start;         // the worker's own count of the table's row changes
        QRecursiveMutex *m_locked = nullptr;
    };

    // The "upsert" outbox row of a sold product with soldPayloadUtf8().
    bool queueSoldOutbox(WriteScope &scope, const InventoryItem &sold);
    // Leaves the tenant's products of a deleted category uncategorised.
    bool clearCategory(WriteScope &scope, const QString &tenantId, const QString &categoryId);

    // Rolls a product with variants up from them: stock, lowest price.
    static void rollUpVariants(InventoryItem &item);
    // The 23-member outbox payload of a product.
    static QJsonObject outboxPayload(const InventoryItem &item);
    // Its compact text as UTF-8, written directly (the same bytes as through
    // QJsonDocument), as an import seals it for each of its rows.
    static QByteArray outboxPayloadUtf8(const InventoryItem &item);
    // The 18-key outbox payload of a sold product.
    static QJsonObject soldPayload(const InventoryItem &item);
    // Its compact text as UTF-8, written directly (the same bytes as through
    // QJsonDocument) and sealed as it is.
    static QByteArray soldPayloadUtf8(const InventoryItem &item);
    static QString variantStockRefusal(const InventoryItem &item);
    static QString missingVariantRefusal(const InventoryItem &item, const QString &variantId);

private:
    // One row written in a scope: the whole row, or only its stock.
    struct StockChange {
        QString id;
        QString tenantId;
        bool full = false;
        CatalogueItem row; // when full
        FoldedText searchText; // of `row` when made ahead; empty: made when applied
        double stock = 0;
        QList<ProductVariant> variants;
        bool variantsChanged = false;
        QString updatedAt;
        void mergeLater(const StockChange &later);
    };
    // A row's product form as upsert() stores it, from `item` after its
    // variant roll-up (applied to `item`).
    static InventoryItem storedForm(InventoryItem &item);

    // The rows one scope wrote, and how many row changes that made. Held
    // in blocks, not one run: rows added never move those before them, and
    // a page's rows, taken from the front as they go into the copy, are let
    // go as they go rather than all at the end.
    struct PendingRows {
        std::deque<StockChange> changes;
        // Each product's place in `changes`, so a scope writing thousands of
        // rows (a sync pull) finds a row's earlier change at once.
        QHash<QString, std::size_t> placeOf;
        qint64 rowChanges = 0;
        // The table's stamp as the scope leaves it, taken inside its
        // transaction just before the commit (which changes neither).
        TableStamp atCommit;
        // One per write made in a nested scope, alive while that scope has
        // not rolled back (its commit hands the token on to the scope around it).
        std::vector<std::weak_ptr<const char>> nested;
        bool nothingRolledBack() const;
    };
    InventoryItem readItem(const SqlStatement &q) const;
    // Keeps the snapshot in step with a row this owner just wrote.
    void touchSnapshot(WriteScope &scope, const InventoryItem &row);
    void touchSnapshot(WriteScope &scope, const StockChange &change);
    // The batch of the open scope, made (and handed to its commit) on first use.
    std::shared_ptr<PendingRows> pendingBatch(WriteScope &scope);
    void applyPending(PendingRows &batch);
    // The rows a worker committed that the kept copy has not taken in yet,
    // written into it now: at the first read after their page ended, and at
    // once for a read that must be exact.
    void takeInForeignRows();
    // The batch's rows written into `snap` (and, when given, the name index),
    // taken from the batch; false when it names a row the copy never had.
    static bool applyChanges(CatalogueSnapshot &snap, PendingRows &batch,
                             QHash<QString, QStringList> *names);
    // applyChanges() in two steps, for rows that come in many batches: each
    // batch written in (new rows after the others), then the rows new or
    // renamed put in their places and the barcodes indexed once for all.
    struct Placing {
        std::vector<std::size_t> moved; // rows new or renamed
        std::size_t firstNew = 0;
        bool barcodes = false; // a barcode changed
    };
    static bool writeChanges(CatalogueSnapshot &snap, PendingRows &batch, QHash<QString, QStringList> *names,
                             Placing &placing);
    static bool placeChanges(CatalogueSnapshot &snap, Placing &placing);
    // A CopyInPlace of this thread notes the product's row change; false
    // when none is noting for this table.
    bool noteInPlace(const QString &id);
    // On the worker, without the vault lock: the rows of `ids` read back on
    // `writer` a batch at a time into a copy of the merge's base, then put
    // in place as mergeAside() puts a page's.
    bool takeInPlace(const std::shared_ptr<ForeignMerge> &merge, ReadConnection &writer, std::vector<QString> &ids);
    // The merged copy put in place of the kept one, with the vault's own
    // changes made meanwhile laid over it; false when it could not be (the
    // copy is then read again).
    bool putMergeInPlace(const std::shared_ptr<ForeignMerge> &merge, std::shared_ptr<CatalogueSnapshot> next,
                         bool merged);
    // Inside an open scope: whether the kept copy with `batch` over it is
    // exactly what the scope sees (this owner's writes are all that changed
    // the table since the copy was taken).
    bool keptCopyHolds(const QString &tenantId, const PendingRows *batch);
    std::shared_ptr<const CatalogueSnapshot> scopeSnapshot(const QString &tenantId);
    // Null when `stop` was set before the last row.
    std::shared_ptr<CatalogueSnapshot> readSnapshot(const QString &tenantId,
                                                    const std::atomic_bool *stop = nullptr) const;
    // The kept copy made current under `stamp`: the reading ahead when it
    // was taken under the same stamp, else read now.
    void rebuildSnapshot(const QString &tenantId, const TableStamp &stamp);
    struct Ahead;
    // Waits for the reading ahead and takes it (it is gone either way);
    // true when it was taken as the kept copy. `ranOutOfMemory`: the
    // reading ended for want of memory.
    bool adoptAhead(const QString &tenantId, const TableStamp &stamp, bool *ranOutOfMemory);
    // A reading of the catalogue under `stamp` ran out of memory: the copy
    // kept (or an empty one, when none is) serves as it is, not as
    // current, the table is not read whole again until it changes, and the
    // window hears of it once.
    void keepCopyShort(const QString &tenantId, const TableStamp &stamp);
    void dropSnapshot();
    void indexNames();
    QStringList scanIdsByIdOrName(const QString &tenantId, const QString &id, const QString &name);
    static void indexSnapshot(CatalogueSnapshot &snapshot);
    // A product name as a lookup key: trimmed and folded one code point at a time.
    static QString nameKey(const QString &name);

    TableVersions &m_versions;
    std::shared_ptr<CatalogueSnapshot> m_snapshot;
    TableStamp m_stamp;
    std::weak_ptr<PendingRows> m_pending; // the batch of the open scope, if any
    // Rows a worker's page committed since the copy was current, not written
    // into it yet; m_stamp is already the stamp of the copy with them in.
    std::shared_ptr<PendingRows> m_foreign;
    bool m_foreignDue = false; // the page has ended: m_foreign goes in at the next read
    // A worker's page being merged into a new copy beside the till, and the
    // vault's own changes made meanwhile, laid over it when it is put in place.
    std::shared_ptr<ForeignMerge> m_merge;
    // The kept copy's ids by nameKey(), built on the first lookup by name and
    // kept in step with the copy.
    QHash<QString, QStringList> m_byName;
    bool m_byNameBuilt = false;
    std::unique_ptr<Ahead> m_ahead; // under the vault lock
    // The stamp and business of the last reading that ran out of memory.
    TableStamp m_shortAt;
    QString m_shortTenant;
};

} // namespace solvanta
