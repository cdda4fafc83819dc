// The till's money path at reference-shop scale: posting a sale (cash, and on
// credit to a known customer) beside its two floors, the vault floor (the
// sale's own rows written again through the vault's connection, triggers and
// all) and the bare floor (a transaction of the same shape straight on SQLite,
// no triggers), with their ratios as counters of the cases that run them side
// by side; the document list, a customer invoice's balance,
// the expected drawer cash, finding a customer by phone, the next number and
// the catalogue read that follows a sale.
#include "data/tables/CatalogueSnapshot.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/ReportFigures.h"
#include "RatioReporter.h"
#include "ReferenceShop.h"
#include "vault/ChangeStamps.h"
#include "vault/FieldCrypto.h"
#include "vault/GatheredLogWrites.h"
#include "vault/LogFolder.h"
#include "vault/TableAccess.h"
#include "vault/WriteScope.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QUrl>
#include <QCoreApplication>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;

// How SQLite's own settings differ from the vault's, the bare floor's.
constexpr char kBareDiffers[] =
    "secure_delete OFF (vault ON), wal_autocheckpoint 1000 (vault 256), foreign_keys OFF (vault ON), "
    "SQLite's own file layer (vault: a commit's log writes gathered into one)";
// The bare floor's database is set up as the vault is, and written through
// the vault's file layer: what is left between it and the vault floor is the
// vault's own rows and triggers.
constexpr char kVaultSettings[] =
    "PRAGMA secure_delete = ON; PRAGMA wal_autocheckpoint = 256; PRAGMA foreign_keys = ON;";
constexpr char kBareFloorDiffers[] =
    "no triggers (vault: running totals, number marks, business checks, change stamps), "
    "so none of the rows they write per sale";

std::vector<CartLine> fiveLines(int seed)
{
    std::vector<CartLine> cart;
    for (int k = 0; k < 5; ++k) {
        CartLine l;
        l.item = g_shop->products[std::size_t((seed * 5 + k) % int(g_shop->products.size()))];
        l.qty = 1;
        cart.push_back(l);
    }
    return cart;
}

// The customer a credit sale of this seed names: the sales go round the
// shop's sample of customers.
const Customer &creditedCustomer(int seed)
{
    return g_shop->customers[std::size_t(seed % int(g_shop->customers.size()))];
}

// The catalogue copy the till's grid holds, as a running till has it: taken
// again (untimed) after each sale of the sale-only cases, so every sale
// meets a current copy that a reader still holds and updates it
// copy-on-write. (The cases beside a floor cannot keep it current: the
// floors write the same products past the copy's owner, and reading the
// whole catalogue again between the two would leave the sale's caches cold.)
std::shared_ptr<const CatalogueSnapshot> g_tillCopy;
void tillReadsTheCatalogue()
{
    g_tillCopy = g_shop->vault->catalogueSnapshot(g_shop->tenant);
}

void BM_PostTillSale_Cash5Lines(benchmark::State &state)
{
    int seed = 0;
    for (auto _ : state) {
        FinancialDocument doc;
        doc.tenant_id = g_shop->tenant;
        doc.payment_method = QStringLiteral("Cash");
        if (!g_shop->vault->postTillSale(doc, fiveLines(seed++))) state.SkipWithError("sale failed");
        state.PauseTiming();
        tillReadsTheCatalogue();
        state.ResumeTiming();
    }
}

void BM_PostTillSale_CreditKnownCustomer(benchmark::State &state)
{
    int seed = 0;
    for (auto _ : state) {
        const Customer &c = creditedCustomer(seed);
        FinancialDocument doc;
        doc.tenant_id = g_shop->tenant;
        doc.payment_method = QStringLiteral("Credit");
        doc.customer_phone = c.phone;
        doc.metadata = QStringLiteral("{\"customer_id\":\"%1\",\"amount_paid\":100}").arg(c.id);
        if (!g_shop->vault->postTillSale(doc, fiveLines(seed++))) state.SkipWithError("sale failed");
    }
}

// The rows one real sale of a shape wrote, read back once: the document with
// every column (its sealed ones opened), the outbox rows with their payloads
// opened, in the order written. A floor writes the same rows again.
struct SaleRows {
    QString templateId;
    std::vector<QByteArray> columns;    // the documents table's, as the sale's row has them
    std::vector<sqlite3_value *> plain; // by column; null where the column is sealed
    std::vector<QString> sealedText;    // by column; the clear text of a sealed column
    struct Outbox {
        QString entityType, entityId, operation, payload;
        bool ofDocument = false, ofItem = false, ofCustomer = false;
    };
    std::vector<Outbox> outbox;
    QString customerId; // a credit sale's customer, whose points it moved
    ~SaleRows()
    {
        for (sqlite3_value *v : plain)
            sqlite3_value_free(v);
    }
};

bool readSaleRows(BenchVault &v, const FinancialDocument &posted, qint64 outboxBefore, SaleRows *out)
{
    sqlite3 *db = v.connection();
    out->templateId = posted.id;
    const QString docContext = QStringLiteral("doc:") + posted.id;
    SqlStatement row(db, "SELECT * FROM documents WHERE id = ?;");
    row.bind(1, posted.id);
    if (!row.next()) return false;
    for (int c = 0; c < sqlite3_column_count(row.handle()); ++c) {
        const QByteArray name(sqlite3_column_name(row.handle(), c));
        out->columns.push_back(name);
        const bool sealed = name.endsWith("_enc");
        out->plain.push_back(sealed ? nullptr : sqlite3_value_dup(sqlite3_column_value(row.handle(), c)));
        out->sealedText.push_back(sealed ? v.decryptField(row.text(c), docContext) : QString());
    }
    SqlStatement queued(db, "SELECT entity_type, entity_id, local_uuid, operation, payload_enc FROM sync_outbox "
                            "WHERE id > ? ORDER BY id;");
    queued.bind(1, outboxBefore);
    while (queued.next()) {
        SaleRows::Outbox o;
        o.entityType = queued.text(0);
        o.entityId = queued.text(1);
        o.operation = queued.text(3);
        o.payload = v.decryptField(queued.text(4), QStringLiteral("outbox:") + queued.text(2));
        o.ofDocument = o.entityType == QLatin1String("document");
        o.ofItem = o.entityType == QLatin1String("inventory_item");
        o.ofCustomer = o.entityType == QLatin1String("customer");
        if (o.ofCustomer) out->customerId = o.entityId;
        out->outbox.push_back(std::move(o));
    }
    return !out->outbox.empty();
}

// The vault's rows a connection writes while one of these listens, by table:
// every insert, update and delete of a table with row ids, a trigger's included
// (the running totals and the number marks, kept without row ids, are written
// by the documents' own triggers, which the floor fires as the sale does).
class RowsWritten {
public:
    explicit RowsWritten(sqlite3 *db) : m_db(db) { sqlite3_update_hook(db, &RowsWritten::noted, this); }
    ~RowsWritten() { stop(); }
    RowsWritten(const RowsWritten &) = delete;
    RowsWritten &operator=(const RowsWritten &) = delete;
    void stop()
    {
        if (m_db) sqlite3_update_hook(m_db, nullptr, nullptr);
        m_db = nullptr;
    }
    QByteArray describe() const
    {
        QByteArray text;
        for (const auto &[table, rows] : perTable)
            text += (text.isEmpty() ? "" : ", ") + QByteArray::number(rows) + " " + QByteArray(table.c_str());
        return text.isEmpty() ? QByteArray("no rows") : text;
    }
    std::map<std::string, int> perTable;

private:
    static void noted(void *self, int, const char *database, const char *table, sqlite3_int64)
    {
        // The connection's temporary tables (the logs some readers keep) are not the vault's rows.
        if (qstrcmp(database, "main") == 0) ++static_cast<RowsWritten *>(self)->perTable[table];
    }
    sqlite3 *m_db;
};

// The vault floor of a sale: the rows a sale of the shape writes, and only
// those, in one write scope on the vault's own connection with its pragmas
// (journal WAL, synchronous FULL, secure_delete ON, foreign keys ON, the
// automatic checkpoint at 256 pages) and its triggers (the running totals,
// the issued numbers, the business checks, the change stamps): what the
// vault itself costs a sale, which the sale cannot write for less. Five stock
// updates by the statement a sale uses, the document with every column a
// sale writes, the outbox rows with payloads of the sale's own size sealed
// under their rows, the cart draft dropped; on credit the points of the
// customer that the sale of the same seed credits (creditedCustomer()), and
// the document's columns as that sale writes them for that customer: its
// link to the customer and the keys of the customer's accounts, which place
// the row in the indexes by customer. The rows are copied from one real sale
// for each customer the credit sales go round (one sale for cash), their text
// made before the loop, every statement prepared once: nothing is read,
// looked up or built as JSON that a sale needs and this does not.
class VaultFloor {
public:
    explicit VaultFloor(bool onCredit) : m_onCredit(onCredit) {}

    // Posts the sales it copies and prepares its statements: false with the
    // reason in *why when a sale, a read or a statement failed, or the floor
    // would not write the rows the sale writes.
    bool prepare(QByteArray *why)
    {
        BenchVault &v = *g_shop->vault;
        m_shapes = m_onCredit ? g_shop->customers.size() : 1;
        RowsWritten saleRows(v.connection());
        for (std::size_t k = 0; k < m_shapes; ++k) {
            qint64 outboxBefore = 0;
            {
                QMutexLocker lock(&v.mutex());
                SqlStatement mark(v.connection(), "SELECT COALESCE(MAX(id), 0) FROM sync_outbox;");
                if (mark.next()) outboxBefore = mark.int64(0);
            }
            const Customer &customer = creditedCustomer(int(k));
            FinancialDocument posted;
            posted.tenant_id = g_shop->tenant;
            posted.payment_method = m_onCredit ? QStringLiteral("Credit") : QStringLiteral("Cash");
            if (m_onCredit) {
                posted.customer_phone = customer.phone;
                posted.metadata = QStringLiteral("{\"customer_id\":\"%1\",\"amount_paid\":100}").arg(customer.id);
            }
            if (!v.postTillSale(posted, fiveLines(900 + int(k)))) {
                *why = "a sale to copy failed";
                return false;
            }
            // Every sale of the shape writes as many rows: the first one's are counted.
            saleRows.stop();
            QMutexLocker lock(&v.mutex());
            auto rows = std::make_unique<SaleRows>();
            if (!readSaleRows(v, posted, outboxBefore, rows.get()) ||
                (m_onCredit && rows->customerId != customer.id)) {
                *why = "the sale's rows could not be read";
                return false;
            }
            m_rowsOf.push_back(std::move(rows));
        }
        QMutexLocker lock(&v.mutex());
        const std::vector<QByteArray> &columns = m_rowsOf.front()->columns;
        sqlite3 *db = v.connection();
        QByteArray names, marks;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            names += (c ? "," : "") + columns[c];
            // The row's change stamp is the vault's next, as a sale's is.
            marks += (c ? "," : "") + (columns[c] == "change_stamp" ? QByteArray("(" SOLVANTA_NEW_STAMP_SQL ")")
                                                                     : "?" + QByteArray::number(c + 1));
        }
        m_insert = std::make_unique<SqlStatement>(
            db, QString::fromUtf8("INSERT INTO documents(" + names + ") VALUES(" + marks + ");"));
        // Stamped as the vault's own writes stamp a changed row.
        m_stock = std::make_unique<SqlStatement>(
            db, "UPDATE inventory_items SET stock_qty = MAX(0, MAX(0, stock_qty) + ?), updated_at = ?, "
                "change_stamp = " SOLVANTA_NEW_STAMP_SQL " WHERE id = ? AND tenant_id = ? RETURNING stock_qty;");
        m_points = std::make_unique<SqlStatement>(
            db, "UPDATE customers SET loyalty_points = MAX(0, loyalty_points + ?), "
                "change_stamp = " SOLVANTA_NEW_STAMP_SQL " WHERE id = ? AND tenant_id = ? RETURNING loyalty_points;");
        m_outbox = std::make_unique<SqlStatement>(db, kOutboxInsertSql);
        m_dropDraft = std::make_unique<SqlStatement>(db, "DELETE FROM secure_kv WHERE k = ?;");
        if (!m_insert->isValid() || !m_stock->isValid() || !m_points->isValid() || !m_outbox->isValid() ||
            !m_dropDraft->isValid()) {
            *why = "a floor statement did not prepare";
            return false;
        }
        // The cash and credit floors number in the one series, from where it
        // stands when the first of them is made.
        if (s_sequence < 0) s_sequence = v.issuedNumberMark(g_shop->tenant, QStringLiteral("FLOOR"));
        // The floor is honest only while it writes as many rows of each table
        // as the sale does, the triggers' rows included: checked once, untimed.
        RowsWritten floorRows(db);
        if (!writeOnce(901)) {
            *why = "the floor's write failed: " + m_why;
            return false;
        }
        if (floorRows.perTable != saleRows.perTable) {
            *why = "the floor writes " + floorRows.describe() + " where the sale writes " + saleRows.describe();
            return false;
        }
        return true;
    }

    // One sale's rows, written again: false when a write failed (SQLite's
    // reason in sqlite3_errmsg of the vault's connection).
    bool writeOnce(int seed)
    {
        BenchVault &v = *g_shop->vault;
        QMutexLocker lock(&v.mutex());
        SqlStatement &stock = *m_stock, &points = *m_points, &insert = *m_insert, &outbox = *m_outbox;
        const std::vector<CartLine> cart = fiveLines(seed);
        const SaleRows &rows = *m_rowsOf[std::size_t(seed) % m_shapes];
        WriteScope scope(v);
        const QString id = VaultCore::newUuid();
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        bool ok = scope.began();
        if (!ok) m_why = "the write scope did not begin";
        for (const CartLine &l : cart) {
            stock.reset();
            stock.bind(1, -l.qty).bind(2, now).bind(3, l.item.id).bind(4, g_shop->tenant);
            if (ok && !stock.next()) {
                ok = false;
                m_why = "a stock update failed: " + stock.errorText().toUtf8();
            }
            stock.reset(); // a statement still stepping keeps the commit out
        }
        // The customer the sale of this seed credits: the sales go round the
        // shop's customers, so the floor reads and writes the same pages.
        const QString customerId = m_onCredit ? creditedCustomer(seed).id : QString();
        if (m_onCredit) {
            points.reset();
            points.bind(1, 5).bind(2, customerId).bind(3, g_shop->tenant);
            if (ok && !points.next()) {
                ok = false;
                m_why = "the points update failed: " + points.errorText().toUtf8();
            }
            points.reset();
        }
        insert.reset();
        const QString context = QStringLiteral("doc:") + id;
        for (std::size_t c = 0; c < rows.columns.size(); ++c) {
            const int at = int(c) + 1;
            const QByteArray &name = rows.columns[c];
            if (name == "change_stamp") continue;
            if (name == "id" || name == "local_uuid")
                insert.bind(at, id);
            else if (name == "doc_number")
                // Numbered in its own series, one above the last, as a sale is:
                // the numbering index grows at its end and the number record
                // is raised a block at a time.
                insert.bind(at, QStringLiteral("FLOOR-202601-%1").arg(++s_sequence, 4, 10, QLatin1Char('0')));
            else if (name == "created_at" || name == "updated_at")
                insert.bind(at, now);
            else if (!rows.plain[c])
                insert.bind(at, v.encryptField(rows.sealedText[c], context));
            else
                sqlite3_bind_value(insert.handle(), at, rows.plain[c]);
        }
        if (ok && !insert.exec()) {
            ok = false;
            m_why = "the document's insert failed: " + insert.errorText().toUtf8();
        }
        std::size_t line = 0;
        for (const SaleRows::Outbox &o : rows.outbox) {
            const QString entity = o.ofDocument                        ? id
                                   : o.ofItem && line < cart.size() ? cart[line++].item.id
                                   : o.ofCustomer                   ? customerId
                                                                    : o.entityId;
            outbox.reset();
            outbox.bind(1, g_shop->tenant).bind(2, o.entityType).bind(3, entity).bind(4, entity);
            outbox.bind(5, o.operation).bind(6, v.encryptField(o.payload, QStringLiteral("outbox:") + entity));
            outbox.bind(7, now);
            if (ok && !outbox.exec()) {
                ok = false;
                m_why = "an outbox insert failed: " + outbox.errorText().toUtf8();
            }
        }
        m_dropDraft->reset();
        m_dropDraft->bind(1, QStringLiteral("pos_cart_draft"));
        if (ok && !m_dropDraft->exec()) {
            ok = false;
            m_why = "the draft's delete failed: " + m_dropDraft->errorText().toUtf8();
        }
        if (ok && !scope.commit()) {
            ok = false;
            m_why = "the commit failed: " + QByteArray(sqlite3_errmsg(v.connection()));
        }
        return ok;
    }

    // Why the last write failed.
    const QByteArray &failure() const { return m_why; }

private:
    bool m_onCredit;
    std::size_t m_shapes = 1;
    std::vector<std::unique_ptr<SaleRows>> m_rowsOf; // by seed, modulo their count
    std::unique_ptr<SqlStatement> m_insert, m_stock, m_points, m_outbox, m_dropDraft;
    static inline qint64 s_sequence = -1;
    QByteArray m_why;
};

// A raw prepared statement of the bare floor, finalized when it goes.
struct BareStatement {
    BareStatement(sqlite3 *db, const char *sql) { sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr); }
    ~BareStatement() { sqlite3_finalize(stmt); }
    BareStatement(const BareStatement &) = delete;
    BareStatement &operator=(const BareStatement &) = delete;
    void text(int at, const QByteArray &utf8) const
    {
        sqlite3_bind_text(stmt, at, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    }
    // Steps to its end and rewinds: false unless it ran to SQLITE_DONE.
    bool run() const
    {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE;
    }
    sqlite3_stmt *stmt = nullptr;
};

// The bare floor of a sale: a transaction of the same shape straight on
// SQLite, in a database of its own, and nothing of the program: five stock
// reads and updates, one document row and six outbox rows, with payloads the
// size of the sealed ones, each statement a raw prepared one. Its tables are
// the vault's own definitions of the three, with their indexes, filled with
// the shop's own rows (its 20,000 products and 200,000 documents), so its
// writes land in indexes as deep as the sale's. The payloads are random text
// made before the loop (a few dozen sets, taken in turn): the loop pays for
// the rows, not for making up their bytes. With the vault's settings
// (kVaultSettings) and its file layer, what is left between the vault floor
// and this one is the vault's triggers and the rows they write; without them
// (kBareDiffers) what the settings themselves cost shows beside it. The
// database is made once, on first use, and kept for the run, as the shop's
// copy is: every repetition writes on from where the last one left it.
class BareFloor {
public:
    explicit BareFloor(bool withVaultSettings)
        : m_vaultSettings(withVaultSettings),
          m_folder(QStringLiteral(SOLVANTA_BENCH_DATA "/bare-transaction") +
                   (withVaultSettings ? QStringLiteral("-vault-settings") : QString()))
    {
    }
    ~BareFloor()
    {
        m_statements.clear();
        sqlite3_close_v2(m_db);
        QDir(m_folder).removeRecursively();
    }
    BareFloor(const BareFloor &) = delete;
    BareFloor &operator=(const BareFloor &) = delete;

    // Makes the database once; false with the reason in *why.
    bool prepare(QByteArray *why)
    {
        if (m_db) return true;
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
        if (sqlite3_open_v2(QFile::encodeName(m_folder + QStringLiteral("/bare.db")).constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                            m_vaultSettings ? gatheredLogWritesVfs() : nullptr) != SQLITE_OK) {
            *why = "cannot open the bare database";
            return false;
        }
        if (!exec(m_db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;") ||
            (m_vaultSettings && !exec(m_db, kVaultSettings))) {
            *why = "the bare database's settings could not be made";
            return false;
        }
        const QString shopFile = g_shop->vault->databasePath();
        {
            // The vault's own definitions of the three tables and their indexes.
            BenchVault &v = *g_shop->vault;
            QMutexLocker lock(&v.mutex());
            SqlStatement schema(v.connection(),
                                "SELECT sql FROM sqlite_master WHERE tbl_name IN ('documents', 'inventory_items', "
                                "'sync_outbox') AND type IN ('table', 'index') AND sql IS NOT NULL ORDER BY type DESC;");
            while (schema.next())
                if (!exec(m_db, schema.text(0).toUtf8().constData())) {
                    *why = "the bare schema could not be made: " + QByteArray(sqlite3_errmsg(m_db));
                    return false;
                }
        }
        // The shop's rows of the three, read from its file (only read).
        const QByteArray attach = "ATTACH '" + QUrl::fromLocalFile(shopFile).toString(QUrl::FullyEncoded).toUtf8() +
                                  "?mode=ro' AS shop;";
        if (!exec(m_db, attach.constData()) || !exec(m_db, "BEGIN;")) {
            *why = "the shop could not be read: " + QByteArray(sqlite3_errmsg(m_db));
            return false;
        }
        for (const char *table : {"inventory_items", "documents", "sync_outbox"}) {
            QByteArray columns;
            {
                BareStatement info(m_db, QByteArray("PRAGMA main.table_info(") + table + ");");
                while (sqlite3_step(info.stmt) == SQLITE_ROW)
                    columns += (columns.isEmpty() ? "" : ",") +
                               QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(info.stmt, 1)));
            }
            const QByteArray copy = "INSERT INTO main." + QByteArray(table) + "(" + columns + ") SELECT " + columns +
                                    " FROM shop." + table + " ORDER BY rowid;";
            if (!exec(m_db, copy.constData())) {
                *why = "the shop's " + QByteArray(table) + " could not be copied: " + sqlite3_errmsg(m_db);
                return false;
            }
        }
        if (!exec(m_db, "COMMIT;") || !exec(m_db, "DETACH shop;") || !exec(m_db, "PRAGMA wal_checkpoint(TRUNCATE);")) {
            *why = "the bare database could not be filled: " + QByteArray(sqlite3_errmsg(m_db));
            return false;
        }
        m_tenant = g_shop->tenant.toUtf8();
        for (const InventoryItem &item : g_shop->products) m_items.push_back(item.id.toUtf8());
        // Sealed texts are base64 with a nonce and a tag: random text of that size.
        QRandomGenerator random(151);
        const auto sealed = [&random](int bytes) {
            QByteArray raw(bytes, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
            return QByteArray(kEncryptedFieldPrefix) + raw.toBase64();
        };
        m_empty = sealed(28);
        for (int k = 0; k < kPayloadSets; ++k) {
            Payloads p;
            for (QByteArray &item : p.items) item = sealed(420);
            p.lines = sealed(900);
            p.meta = sealed(40);
            p.document = sealed(1400);
            m_payloads.push_back(std::move(p));
        }
        m_read = add("SELECT stock_qty, variants_json FROM inventory_items WHERE id = ?1 AND tenant_id = ?2;");
        m_write = add("UPDATE inventory_items SET stock_qty = ?1, variants_json = ?2, updated_at = ?3 "
                      "WHERE id = ?4 AND tenant_id = ?5;");
        m_insert = add("INSERT INTO documents(id, tenant_id, doc_type, doc_number, status, currency, "
                       "subtotal, tax_total, discount_amt, grand_total, customer_name_enc, "
                       "customer_phone_enc, customer_email_enc, payment_method, notes_enc, "
                       "line_items_enc, created_at, updated_at, is_synced, local_uuid, metadata_enc) "
                       "VALUES(?1, ?2, 'receipt', ?3, 'paid', 'KES', 500, 80, 0, 580, ?4, ?5, ?6, 'Cash', "
                       "?7, ?8, ?9, ?10, 0, ?11, ?12);");
        m_outbox = add("INSERT INTO sync_outbox(tenant_id, entity_type, entity_id, local_uuid, "
                       "operation, payload_enc, created_at) VALUES(?1, ?2, ?3, ?4, 'upsert', ?5, ?6);");
        m_begin = add("BEGIN IMMEDIATE;");
        m_commit = add("COMMIT;");
        for (const auto &s : m_statements)
            if (!s->stmt) {
                *why = "a bare statement did not prepare: " + QByteArray(sqlite3_errmsg(m_db));
                return false;
            }
        return true;
    }

    // One sale's shape of rows in one transaction: false when a write failed.
    bool writeOnce()
    {
        static const QByteArray inventoryItem("inventory_item"), document("document");
        const Payloads &p = m_payloads[std::size_t(m_sequence % kPayloadSets)];
        const QByteArray id = VaultCore::newUuid().toUtf8();
        const QByteArray now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8();
        bool ok = m_begin->run();
        for (int k = 0; k < 5; ++k) {
            const QByteArray &item = m_items[std::size_t((m_sequence * 5 + k) % qint64(m_items.size()))];
            m_read->text(1, item);
            m_read->text(2, m_tenant);
            double stock = 0;
            QByteArray variants;
            if (sqlite3_step(m_read->stmt) == SQLITE_ROW) {
                stock = sqlite3_column_double(m_read->stmt, 0);
                variants = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(m_read->stmt, 1)),
                                      sqlite3_column_bytes(m_read->stmt, 1));
            } else {
                ok = false;
            }
            sqlite3_reset(m_read->stmt);
            sqlite3_bind_double(m_write->stmt, 1, stock - 1);
            m_write->text(2, variants);
            m_write->text(3, now);
            m_write->text(4, item);
            m_write->text(5, m_tenant);
            ok = ok && m_write->run() && sqlite3_changes(m_db) == 1;
            m_outbox->text(1, m_tenant);
            m_outbox->text(2, inventoryItem);
            m_outbox->text(3, item);
            m_outbox->text(4, item);
            m_outbox->text(5, p.items[k]);
            m_outbox->text(6, now);
            ok = ok && m_outbox->run();
        }
        const QByteArray number = "BARE-202601-" + QByteArray::number(++m_sequence).rightJustified(4, '0');
        m_insert->text(1, id);
        m_insert->text(2, m_tenant);
        m_insert->text(3, number);
        for (int at : {4, 5, 6, 7}) m_insert->text(at, m_empty);
        m_insert->text(8, p.lines);
        m_insert->text(9, now);
        m_insert->text(10, now);
        m_insert->text(11, id);
        m_insert->text(12, p.meta);
        ok = ok && m_insert->run();
        m_outbox->text(1, m_tenant);
        m_outbox->text(2, document);
        m_outbox->text(3, id);
        m_outbox->text(4, id);
        m_outbox->text(5, p.document);
        m_outbox->text(6, now);
        ok = ok && m_outbox->run();
        if (ok) return m_commit->run();
        exec(m_db, "ROLLBACK;");
        return false;
    }

    sqlite3 *connection() const { return m_db; }

private:
    static constexpr int kPayloadSets = 64;
    struct Payloads {
        QByteArray items[5];
        QByteArray lines, meta, document;
    };
    const BareStatement *add(const char *sql)
    {
        m_statements.push_back(std::make_unique<BareStatement>(m_db, sql));
        return m_statements.back().get();
    }

    bool m_vaultSettings;
    QString m_folder;
    sqlite3 *m_db = nullptr;
    std::vector<std::unique_ptr<BareStatement>> m_statements;
    const BareStatement *m_read = nullptr, *m_write = nullptr, *m_insert = nullptr, *m_outbox = nullptr,
                        *m_begin = nullptr, *m_commit = nullptr;
    QByteArray m_tenant, m_empty;
    std::vector<QByteArray> m_items;
    std::vector<Payloads> m_payloads;
    qint64 m_sequence = 0;
};

// The floors, made on first use and kept for the run (its repetitions
// included); gone before the shop closes.
struct Floors {
    std::unique_ptr<VaultFloor> cash, credit;
    std::unique_ptr<BareFloor> bare, bareWithSettings;
};
Floors *g_floors = nullptr;

VaultFloor *vaultFloor(benchmark::State &state, bool onCredit)
{
    std::unique_ptr<VaultFloor> &floor = onCredit ? g_floors->credit : g_floors->cash;
    if (!floor) {
        auto made = std::make_unique<VaultFloor>(onCredit);
        QByteArray why;
        if (!made->prepare(&why)) {
            state.SkipWithError(why.constData());
            return nullptr;
        }
        floor = std::move(made);
    }
    return floor.get();
}

BareFloor *bareFloor(benchmark::State &state, bool withVaultSettings)
{
    std::unique_ptr<BareFloor> &floor = withVaultSettings ? g_floors->bareWithSettings : g_floors->bare;
    if (!floor) {
        auto made = std::make_unique<BareFloor>(withVaultSettings);
        QByteArray why;
        if (!made->prepare(&why)) {
            state.SkipWithError(why.constData());
            return nullptr;
        }
        floor = std::move(made);
    }
    return floor.get();
}

void vaultFloorCase(benchmark::State &state, bool onCredit)
{
    VaultFloor *floor = vaultFloor(state, onCredit);
    if (!floor) return;
    int seed = 0;
    for (auto _ : state) {
        if (!floor->writeOnce(seed++)) {
            const QByteArray why = "the floor's write failed: " + floor->failure();
            state.SkipWithError(why.constData());
            break;
        }
    }
}

void BM_PostTillSale_VaultFloor(benchmark::State &state)
{
    vaultFloorCase(state, false);
}

void BM_PostTillSale_CreditVaultFloor(benchmark::State &state)
{
    vaultFloorCase(state, true);
}

void bareFloorCase(benchmark::State &state, bool withVaultSettings)
{
    BareFloor *floor = bareFloor(state, withVaultSettings);
    if (!floor) return;
    for (auto _ : state) {
        if (!floor->writeOnce()) {
            const QByteArray why = "the bare write failed: " + QByteArray(sqlite3_errmsg(floor->connection()));
            state.SkipWithError(why.constData());
            break;
        }
    }
}

// The bare floor with the vault's settings and file layer: the one the vault
// floor is measured against.
void BM_PostTillSale_BareFloor(benchmark::State &state)
{
    bareFloorCase(state, true);
}

// The same on SQLite's own settings and file layer: what the vault's settings cost.
void BM_BareSqliteTransaction(benchmark::State &state)
{
    bareFloorCase(state, false);
}

// A span's wall and CPU time in seconds. CPU time is the process's, so work
// a write hands to another thread is counted too; the calling thread's own
// is kept beside it, which tells that work (the log's fold, whose thread
// runs beside whichever span follows the commit that asked for it) from
// the span's own.
struct Spent {
    double real = 0, cpu = 0, threadCpu = 0;
};

inline double secondsOf(const timespec &from, const timespec &to)
{
    return double(to.tv_sec - from.tv_sec) + double(to.tv_nsec - from.tv_nsec) / 1e9;
}

template <typename Work>
bool timed(Spent &into, Work &&work)
{
    timespec cpu0{}, cpu1{}, own0{}, own1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &own0);
    const auto wall0 = std::chrono::steady_clock::now();
    const bool ok = work();
    const auto wall1 = std::chrono::steady_clock::now();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &own1);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
    into.real += std::chrono::duration<double>(wall1 - wall0).count();
    into.cpu += secondsOf(cpu0, cpu1);
    into.threadCpu += secondsOf(own0, own1);
    return ok;
}

// The pages the vault's connection has written to the log since it opened.
qint64 pagesWrittenToTheLog()
{
    int written = 0, highest = 0;
    sqlite3_db_status(g_shop->vault->connection(), SQLITE_DBSTATUS_CACHE_WRITE, &written, &highest, 0);
    return written;
}

// The orders the sale (0), its vault floor (1) and the bare floor (2) take
// in turn, one order an iteration. The sale and its vault floor write the
// same products in an iteration: the first of the two reads their pages into
// the vault's cache and the processor's, and the second finds them there
// (measured: the one going first took 1.1-1.3 times the CPU of the one after
// it). So each goes first in as many iterations as the other; with the bare
// floor beside them, every order of the three comes once in six (a plain
// turn of three put the sale first in two iterations of three).
constexpr int kOrdersOfThree[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
constexpr int kOrdersOfTwo[2][2] = {{0, 1}, {1, 0}};

// The sale, its vault floor and (for cash) the bare floor, one of each in
// every iteration, in an order that changes from one iteration to the next
// (kOrdersOfThree): the three share the machine's load of the same moments,
// and their ratios are the case's counters (sale / vault floor and vault
// floor / bare floor, in real time, the process's CPU time and the calling
// thread's own), with each one's mean in microseconds.
//
// Each span starts on a settled vault, as a till's sale does seconds after
// the last one: a fold of the log that a commit asked for is waited for,
// untimed, before the next span. Run back to back, the fold started in
// whichever span first left the vault's write turn free, and its thread's
// time and disk flushes were counted to that span: on credit mostly the
// sale's (it reads its terms before its write begins; the vault floor
// writes at once), whose process CPU came out at 1.2-1.4 times its
// floor's with its own thread's steady at 1.23; for cash, with the bare
// floor's span beside them, as often a floor's, which made the sale look
// nearer its floor than it is. The sale and its floor write as many
// pages ("sale_pages", "vault_floor_pages": the pages each span's commit
// wrote to the log), so each asks for as many folds; "folds" counts those
// waited for.
void salesAgainstFloors(benchmark::State &state, bool onCredit)
{
    VaultFloor *vault = vaultFloor(state, onCredit);
    BareFloor *bare = onCredit ? nullptr : bareFloor(state, true);
    if (!vault || (!onCredit && !bare)) return;
    Spent sale, vaultSpent, bareSpent;
    qint64 salePages = 0, floorPages = 0;
    int seed = 5000, turn = 0;
    const auto postSale = [&] {
        const Customer &c = creditedCustomer(seed);
        FinancialDocument doc;
        doc.tenant_id = g_shop->tenant;
        doc.payment_method = onCredit ? QStringLiteral("Credit") : QStringLiteral("Cash");
        if (onCredit) {
            doc.customer_phone = c.phone;
            doc.metadata = QStringLiteral("{\"customer_id\":\"%1\",\"amount_paid\":100}").arg(c.id);
        }
        return g_shop->vault->postTillSale(doc, fiveLines(seed));
    };
    LogFolder &folder = vaultLogFolder(*g_shop->vault);
    const int foldsBefore = folder.foldsRun();
    for (auto _ : state) {
        bool ok = true;
        const int parts = bare ? 3 : 2;
        for (int k = 0; k < parts && ok; ++k) {
            folder.waitForFold();
            const qint64 pagesBefore = pagesWrittenToTheLog();
            switch (bare ? kOrdersOfThree[turn % 6][k] : kOrdersOfTwo[turn % 2][k]) {
            case 0:
                ok = timed(sale, postSale);
                salePages += pagesWrittenToTheLog() - pagesBefore;
                break;
            case 1:
                ok = timed(vaultSpent, [&] { return vault->writeOnce(seed); });
                floorPages += pagesWrittenToTheLog() - pagesBefore;
                break;
            default: ok = timed(bareSpent, [&] { return bare->writeOnce(); }); break;
            }
        }
        ++seed;
        ++turn;
        if (!ok) {
            const QByteArray why = "a sale or a floor's write failed: " + vault->failure();
            state.SkipWithError(why.constData());
            break;
        }
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["folds"] = folder.foldsRun() - foldsBefore;
    // The pages each commit writes to the log: the sale's against its floor's.
    state.counters["sale_pages"] = double(salePages) / n;
    state.counters["vault_floor_pages"] = double(floorPages) / n;
    state.counters["sale_us"] = sale.real / n * 1e6;
    state.counters["vault_floor_us"] = vaultSpent.real / n * 1e6;
    if (vaultSpent.real > 0) state.counters["sale/vault_floor"] = sale.real / vaultSpent.real;
    if (vaultSpent.cpu > 0) state.counters["sale/vault_floor_cpu"] = sale.cpu / vaultSpent.cpu;
    if (vaultSpent.threadCpu > 0) state.counters["sale/vault_floor_own_cpu"] = sale.threadCpu / vaultSpent.threadCpu;
    if (!bare) return;
    state.counters["bare_floor_us"] = bareSpent.real / n * 1e6;
    if (bareSpent.real > 0) state.counters["vault/bare_floor"] = vaultSpent.real / bareSpent.real;
    if (bareSpent.cpu > 0) state.counters["vault/bare_floor_cpu"] = vaultSpent.cpu / bareSpent.cpu;
    if (bareSpent.threadCpu > 0)
        state.counters["vault/bare_floor_own_cpu"] = vaultSpent.threadCpu / bareSpent.threadCpu;
}

void BM_SaleAgainstFloors_Cash(benchmark::State &state)
{
    salesAgainstFloors(state, false);
}

void BM_SaleAgainstFloors_Credit(benchmark::State &state)
{
    salesAgainstFloors(state, true);
}

// What a page reads on the dataChanged that follows a sale, timed alone: a
// cash sale of five lines (untimed), then the read, each repetition.
template <typename Read>
void readAfterEachSale(benchmark::State &state, int seed, Read read)
{
    read(); // a page has read it once already
    for (auto _ : state) {
        state.PauseTiming();
        FinancialDocument doc;
        doc.tenant_id = g_shop->tenant;
        doc.payment_method = QStringLiteral("Cash");
        if (!g_shop->vault->postTillSale(doc, fiveLines(seed++))) {
            state.SkipWithError("sale failed");
            break;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(read());
    }
}

// The catalogue as a page reads it.
void BM_CatalogueReadAfterSale(benchmark::State &state)
{
    readAfterEachSale(state, 1000, [] { return g_shop->vault->catalogueSnapshot(g_shop->tenant); });
}

// The same, for a reader that still wants its own copy of every product.
void BM_CatalogueListAfterSale(benchmark::State &state)
{
    readAfterEachSale(state, 2000, [] { return g_shop->vault->listInventoryItems(g_shop->tenant, true); });
}

// The trial balance as the reports page asks for it: the books follow the
// sale's journal and stock moves, never read again whole.
void BM_TrialBalanceAfterSale(benchmark::State &state)
{
    readAfterEachSale(state, 3000, [] { return g_shop->vault->computeLedgerPosition(g_shop->tenant); });
}

void BM_ListDocuments(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(g_shop->vault->listDocuments(g_shop->tenant, QString()));
}

void BM_CustomerInvoiceBalance(benchmark::State &state)
{
    for (auto _ : state) {
        FinancialDocument d;
        g_shop->vault->findDocument(g_shop->tenant, g_shop->sampleInvoiceId, &d);
        benchmark::DoNotOptimize(d.balanceDue());
    }
}

void BM_ExpectedDrawerCash(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(g_shop->vault->expectedDrawerCash(g_shop->tenant));
}

void BM_FindCustomerByPhoneOrName(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        const Customer &c = g_shop->customers[std::size_t(i++ % int(g_shop->customers.size()))];
        Customer found;
        benchmark::DoNotOptimize(g_shop->vault->findCustomer(g_shop->tenant, c.phone, QString(), &found));
    }
}

void BM_NextDocumentNumber(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_shop->vault->nextDocumentNumber(g_shop->tenant, QStringLiteral("receipt")));
}

// The read cases first, on the shop as generated; the posting cases then add
// their sales (to the run's own copy of the shop, which goes at its end).
BENCHMARK(BM_ListDocuments)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CustomerInvoiceBalance)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExpectedDrawerCash)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCustomerByPhoneOrName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NextDocumentNumber)->Unit(benchmark::kMicrosecond);
// The sales, their floors and the bare transactions are compared by their
// medians over repetitions run in a random order (main() asks for it): in the
// order written, the first of them after the shop opened paid for the file's
// first writes and the ratios moved by a tenth or more with the order alone.
constexpr int kComparedRepetitions = 9;
void compared(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMicrosecond)->Repetitions(kComparedRepetitions)->ReportAggregatesOnly(true);
}
BENCHMARK(BM_PostTillSale_Cash5Lines)->Apply(compared);
BENCHMARK(BM_PostTillSale_CreditKnownCustomer)->Apply(compared);
BENCHMARK(BM_PostTillSale_VaultFloor)->Apply(compared);
BENCHMARK(BM_PostTillSale_CreditVaultFloor)->Apply(compared);
BENCHMARK(BM_PostTillSale_BareFloor)->Apply(compared);
BENCHMARK(BM_BareSqliteTransaction)->Apply(compared);
BENCHMARK(BM_SaleAgainstFloors_Cash)->Apply(compared);
BENCHMARK(BM_SaleAgainstFloors_Credit)->Apply(compared);
BENCHMARK(BM_CatalogueReadAfterSale)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CatalogueListAfterSale)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TrialBalanceAfterSale)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Repetitions run interleaved at random unless the caller says otherwise.
    std::vector<char *> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin() + 1, args.end(), [](const char *a) {
            return std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0;
        }))
        args.push_back(interleave);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    ReferenceShop shop = openWorkingCopy(QStringLiteral("-work-till"));
    g_shop = &shop;
    // Warm the customer lookup the till keeps, as a running till has it.
    shop.vault->findCustomer(shop.tenant, shop.customers.front().phone, QString());
    tillReadsTheCatalogue();
    Floors floors;
    g_floors = &floors;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("BM_PostTillSale_Cash5Lines", "BM_PostTillSale_VaultFloor");
    reporter.printRatio("BM_PostTillSale_CreditKnownCustomer", "BM_PostTillSale_CreditVaultFloor");
    const QByteArray floorDiffers = QByteArray(" (bare floor differs: ") + kBareFloorDiffers + ")";
    reporter.printRatio("BM_PostTillSale_VaultFloor", "BM_PostTillSale_BareFloor", floorDiffers.constData());
    const QByteArray bareDiffers = QByteArray(" (SQLite's settings: ") + kBareDiffers + ")";
    reporter.printRatio("BM_PostTillSale_BareFloor", "BM_BareSqliteTransaction", bareDiffers.constData());
    // The statements on the vault's connection go before it closes.
    g_floors = nullptr;
    floors = Floors();
    g_tillCopy.reset();
    benchmark::Shutdown();
    g_shop = nullptr;
    shop.vault->close();
    return 0;
}
