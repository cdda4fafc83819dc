// The till's money path at reference-shop scale: posting a sale (cash, and on
// credit to a known customer) beside a floor that writes the same rows with
// bare prepared statements, the document list, a customer invoice's balance,
// the expected drawer cash, finding a customer by phone, the next number and
// the catalogue read that follows a sale.
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "ReferenceShop.h"
#include "vault/ChangeStamps.h"
#include "vault/GatheredLogWrites.h"
#include "vault/TableAccess.h"
#include "vault/WriteScope.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QCoreApplication>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;

// How the bare transaction's database is set up unlike the vault's.
constexpr char kBareDiffers[] =
    "secure_delete OFF (vault ON), wal_autocheckpoint 1000 (vault 256), foreign_keys OFF (vault ON), "
    "SQLite's own file layer (vault: a commit's log writes gathered into one), "
    "no triggers (vault: running totals, number marks, business checks)";
// The same transaction on a database set up as the vault is, and written
// through the vault's file layer: what is left between it and the floor is
// the vault's own rows and triggers.
constexpr char kVaultSettings[] =
    "PRAGMA secure_delete = ON; PRAGMA wal_autocheckpoint = 256; PRAGMA foreign_keys = ON;";
constexpr char kBareWithSettingsDiffers[] =
    "the vault's pragmas and file layer; no triggers (vault: running totals, number marks, business checks), "
    "so none of the four running-total rows they write per sale";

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

void BM_PostTillSale_Cash5Lines(benchmark::State &state)
{
    int seed = 0;
    for (auto _ : state) {
        FinancialDocument doc;
        doc.tenant_id = g_shop->tenant;
        doc.payment_method = QStringLiteral("Cash");
        if (!g_shop->vault->postTillSale(doc, fiveLines(seed++))) state.SkipWithError("sale failed");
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

// The floor of a sale: the rows a sale of the shape writes, and only those,
// in one write scope on the vault's own connection with its pragmas
// (journal WAL, synchronous FULL, secure_delete ON, foreign keys ON, the
// automatic checkpoint at 256 pages) and its triggers (the running totals,
// the issued numbers, the business checks). Five stock updates by the
// statement a sale uses, the document with every column a sale writes, the
// outbox rows with payloads of the sale's own size sealed under their rows, the
// cart draft dropped; on credit the points of the customer that the sale of
// the same seed credits (creditedCustomer()), and the document's columns as
// that sale writes them for that customer: its link to the customer and the
// keys of the customer's accounts, which place the row in the indexes by
// customer. The rows are copied from one real sale for each customer the
// credit sales go round (one sale for cash), their text made before the loop,
// every statement prepared once: nothing is read, looked up or built as JSON
// that a sale needs and this does not.
void floorOfSale(benchmark::State &state, bool onCredit)
{
    BenchVault &v = *g_shop->vault;
    const std::size_t shapes = onCredit ? g_shop->customers.size() : 1;
    std::vector<std::unique_ptr<SaleRows>> rowsOf; // by seed, modulo their count
    RowsWritten saleRows(v.connection());
    for (std::size_t k = 0; k < shapes; ++k) {
        qint64 outboxBefore = 0;
        {
            QMutexLocker lock(&v.mutex());
            SqlStatement mark(v.connection(), "SELECT COALESCE(MAX(id), 0) FROM sync_outbox;");
            if (mark.next()) outboxBefore = mark.int64(0);
        }
        const Customer &customer = creditedCustomer(int(k));
        FinancialDocument posted;
        posted.tenant_id = g_shop->tenant;
        posted.payment_method = onCredit ? QStringLiteral("Credit") : QStringLiteral("Cash");
        if (onCredit) {
            posted.customer_phone = customer.phone;
            posted.metadata = QStringLiteral("{\"customer_id\":\"%1\",\"amount_paid\":100}").arg(customer.id);
        }
        if (!v.postTillSale(posted, fiveLines(900 + int(k)))) {
            state.SkipWithError("a sale to copy failed");
            return;
        }
        // Every sale of the shape writes as many rows: the first one's are counted.
        saleRows.stop();
        QMutexLocker lock(&v.mutex());
        auto rows = std::make_unique<SaleRows>();
        if (!readSaleRows(v, posted, outboxBefore, rows.get()) || (onCredit && rows->customerId != customer.id)) {
            state.SkipWithError("the sale's rows could not be read");
            return;
        }
        rowsOf.push_back(std::move(rows));
    }
    QMutexLocker lock(&v.mutex());
    const std::vector<QByteArray> &columns = rowsOf.front()->columns;
    sqlite3 *db = v.connection();
    QByteArray names, marks;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        names += (c ? "," : "") + columns[c];
        // The row's change stamp is the vault's next, as a sale's is.
        marks += (c ? "," : "") + (columns[c] == "change_stamp" ? QByteArray("(" SOLVANTA_NEW_STAMP_SQL ")")
                                                                 : "?" + QByteArray::number(c + 1));
    }
    SqlStatement insert(db, QString::fromUtf8("INSERT INTO documents(" + names + ") VALUES(" + marks + ");"));
    // Stamped as the vault's own writes stamp a changed row.
    SqlStatement stock(db, "UPDATE inventory_items SET stock_qty = MAX(0, MAX(0, stock_qty) + ?), updated_at = ?, "
                           "change_stamp = " SOLVANTA_NEW_STAMP_SQL " WHERE id = ? AND tenant_id = ? RETURNING stock_qty;");
    SqlStatement points(db, "UPDATE customers SET loyalty_points = MAX(0, loyalty_points + ?), "
                            "change_stamp = " SOLVANTA_NEW_STAMP_SQL " WHERE id = ? AND tenant_id = ? RETURNING loyalty_points;");
    SqlStatement outbox(db, kOutboxInsertSql);
    SqlStatement dropDraft(db, "DELETE FROM secure_kv WHERE k = ?;");
    if (!insert.isValid() || !stock.isValid() || !points.isValid() || !outbox.isValid() || !dropDraft.isValid()) {
        state.SkipWithError("a floor statement did not prepare");
        return;
    }
    qint64 sequence = v.issuedNumberMark(g_shop->tenant, QStringLiteral("FLOOR"));
    // One sale's rows, written again: false (with SQLite's reason) when a write failed.
    const auto writeOnce = [&](int seed) {
        const std::vector<CartLine> cart = fiveLines(seed);
        const SaleRows &rows = *rowsOf[std::size_t(seed) % shapes];
        WriteScope scope(v);
        const QString id = VaultCore::newUuid();
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        bool ok = scope.began();
        for (const CartLine &l : cart) {
            stock.reset();
            stock.bind(1, -l.qty).bind(2, now).bind(3, l.item.id).bind(4, g_shop->tenant);
            ok = ok && stock.next();
            stock.reset(); // a statement still stepping keeps the commit out
        }
        // The customer the sale of this seed credits: the sales go round the
        // shop's customers, so the floor reads and writes the same pages.
        const QString customerId = onCredit ? creditedCustomer(seed).id : QString();
        if (onCredit) {
            points.reset();
            points.bind(1, 5).bind(2, customerId).bind(3, g_shop->tenant);
            ok = ok && points.next();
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
                insert.bind(at, QStringLiteral("FLOOR-202601-%1").arg(++sequence, 4, 10, QLatin1Char('0')));
            else if (name == "created_at" || name == "updated_at")
                insert.bind(at, now);
            else if (!rows.plain[c])
                insert.bind(at, v.encryptField(rows.sealedText[c], context));
            else
                sqlite3_bind_value(insert.handle(), at, rows.plain[c]);
        }
        ok = ok && insert.exec();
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
            ok = ok && outbox.exec();
        }
        dropDraft.reset();
        dropDraft.bind(1, QStringLiteral("pos_cart_draft"));
        return ok && dropDraft.exec() && scope.commit();
    };
    // The floor is honest only while it writes as many rows of each table
    // as the sale does, the triggers' rows included: checked once, untimed.
    {
        RowsWritten floorRows(db);
        if (!writeOnce(901)) {
            state.SkipWithError("the floor's write failed");
            return;
        }
        if (floorRows.perTable != saleRows.perTable) {
            const QByteArray why = "the floor writes " + floorRows.describe() + " where the sale writes " +
                                   saleRows.describe();
            state.SkipWithError(why.constData());
            return;
        }
    }
    int seed = 0;
    for (auto _ : state) {
        if (!writeOnce(seed++)) {
            const QByteArray why = "the floor's write failed: " + QByteArray(sqlite3_errmsg(db));
            state.SkipWithError(why.constData());
            break;
        }
    }
}

void BM_PostTillSale_Floor(benchmark::State &state)
{
    floorOfSale(state, false);
}

void BM_PostTillSale_CreditFloor(benchmark::State &state)
{
    floorOfSale(state, true);
}

// The floor of the floor: a transaction of the same shape straight on SQLite,
// in a database of its own with the same tables, WAL and synchronous FULL,
// and nothing of the program: one document row, five stock updates and six
// outbox rows, with payloads the size of the sealed ones. Its settings differ
// from the vault's (kBareDiffers): secure_delete OFF (the vault overwrites
// freed content), SQLite's automatic checkpoint at 1000 pages (the vault's at
// 256, so its commits copy the log into the file four times as often),
// foreign keys OFF, SQLite's own file layer (the vault's gathers what a
// commit writes to the log into one write), and none of the vault's
// triggers. With the vault's settings (kVaultSettings) and file layer only
// the triggers and the rows they write differ.
void bareTransaction(benchmark::State &state, bool withVaultSettings)
{
    const QString folder = QStringLiteral(SOLVANTA_BENCH_DATA "/bare-transaction") +
                           (withVaultSettings ? QStringLiteral("-vault-settings") : QString());
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(folder + QStringLiteral("/bare.db")).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        withVaultSettings ? gatheredLogWritesVfs() : nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the bare database");
        sqlite3_close_v2(db);
        return;
    }
    exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;");
    if (withVaultSettings && !exec(db, kVaultSettings)) {
        state.SkipWithError("the vault's settings could not be made");
        sqlite3_close_v2(db);
        return;
    }
    {
        // The vault's own definitions of the three tables and their indexes.
        BenchVault &v = *g_shop->vault;
        QMutexLocker lock(&v.mutex());
        SqlStatement schema(v.connection(),
                            "SELECT sql FROM sqlite_master WHERE tbl_name IN ('documents', 'inventory_items', "
                            "'sync_outbox') AND type IN ('table', 'index') AND sql IS NOT NULL ORDER BY type DESC;");
        while (schema.next()) exec(db, schema.text(0).toUtf8().constData());
    }
    exec(db, "BEGIN;");
    {
        SqlStatement item(db, "INSERT INTO inventory_items(id, tenant_id, name, stock_qty, variants_json, "
                              "updated_at) VALUES(?, 't', ?, 100000, '[]', '2026-01-01');");
        for (int i = 0; i < kProducts; ++i) {
            item.reset();
            item.bind(1, productId(i)).bind(2, QStringLiteral("Product %1").arg(i));
            item.exec();
        }
    }
    exec(db, "COMMIT;");
    {
        SqlStatement read(db, "SELECT stock_qty, variants_json FROM inventory_items WHERE id = ? AND tenant_id = 't';");
        SqlStatement write(db, "UPDATE inventory_items SET stock_qty = ?, variants_json = ?, updated_at = ? "
                               "WHERE id = ? AND tenant_id = 't';");
        SqlStatement insert(db, "INSERT INTO documents(id, tenant_id, doc_type, doc_number, status, currency, "
                                "subtotal, tax_total, discount_amt, grand_total, customer_name_enc, "
                                "customer_phone_enc, customer_email_enc, payment_method, notes_enc, "
                                "line_items_enc, created_at, updated_at, is_synced, local_uuid, metadata_enc) "
                                "VALUES(?, 't', 'receipt', ?, 'paid', 'KES', 500, 80, 0, 580, ?, ?, ?, 'Cash', "
                                "?, ?, ?, ?, 0, ?, ?);");
        SqlStatement outbox(db, "INSERT INTO sync_outbox(tenant_id, entity_type, entity_id, local_uuid, "
                                "operation, payload_enc, created_at) VALUES('t', ?, ?, ?, 'upsert', ?, ?);");
        // Sealed texts are base64 with a nonce and a tag: random text of that size.
        const auto sealed = [](int bytes) {
            QByteArray raw(bytes, Qt::Uninitialized);
            for (char &c : raw) c = char(QRandomGenerator::global()->bounded(256));
            return QStringLiteral("ENC1:") + QString::fromLatin1(raw.toBase64());
        };
        const QString empty = sealed(28);
        qint64 sequence = 0;
        for (auto _ : state) {
            const QString id = VaultCore::newUuid();
            const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
            exec(db, "BEGIN IMMEDIATE;");
            for (int k = 0; k < 5; ++k) {
                const QString item = productId(int((sequence * 5 + k) % kProducts));
                read.reset();
                read.bind(1, item);
                double stock = 0;
                QString variants;
                if (read.next()) {
                    stock = read.real(0);
                    variants = read.text(1);
                }
                write.reset();
                write.bind(1, stock - 1).bind(2, variants).bind(3, now).bind(4, item);
                write.exec();
                outbox.reset();
                outbox.bind(1, QStringLiteral("inventory_item")).bind(2, item).bind(3, item);
                outbox.bind(4, sealed(420)).bind(5, now);
                outbox.exec();
            }
            insert.reset();
            insert.bind(1, id).bind(2, QStringLiteral("RCP-202601-%1").arg(++sequence, 4, 10, QLatin1Char('0')));
            insert.bind(3, empty).bind(4, empty).bind(5, empty).bind(6, empty).bind(7, sealed(900));
            insert.bind(8, now).bind(9, now).bind(10, id).bind(11, sealed(40));
            insert.exec();
            outbox.reset();
            outbox.bind(1, QStringLiteral("document")).bind(2, id).bind(3, id).bind(4, sealed(1400)).bind(5, now);
            outbox.exec();
            if (!exec(db, "COMMIT;")) state.SkipWithError("bare commit failed");
        }
    }
    sqlite3_close_v2(db);
    QDir(folder).removeRecursively();
}

void BM_BareSqliteTransaction(benchmark::State &state)
{
    bareTransaction(state, false);
}

void BM_BareSqliteTransaction_VaultSettings(benchmark::State &state)
{
    bareTransaction(state, true);
}

// The catalogue as a page reads it on the dataChanged that follows a sale.
void BM_CatalogueReadAfterSale(benchmark::State &state)
{
    g_shop->vault->catalogueSnapshot(g_shop->tenant); // a page has read it once already
    int seed = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        FinancialDocument doc;
        doc.tenant_id = g_shop->tenant;
        doc.payment_method = QStringLiteral("Cash");
        if (!g_shop->vault->postTillSale(doc, fiveLines(seed++))) state.SkipWithError("sale failed");
        state.ResumeTiming();
        benchmark::DoNotOptimize(g_shop->vault->catalogueSnapshot(g_shop->tenant));
    }
}

// The same, for a reader that still wants its own copy of every product.
void BM_CatalogueListAfterSale(benchmark::State &state)
{
    g_shop->vault->catalogueSnapshot(g_shop->tenant);
    int seed = 2000;
    for (auto _ : state) {
        state.PauseTiming();
        FinancialDocument doc;
        doc.tenant_id = g_shop->tenant;
        doc.payment_method = QStringLiteral("Cash");
        if (!g_shop->vault->postTillSale(doc, fiveLines(seed++))) state.SkipWithError("sale failed");
        state.ResumeTiming();
        benchmark::DoNotOptimize(g_shop->vault->listInventoryItems(g_shop->tenant, true));
    }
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
BENCHMARK(BM_PostTillSale_Floor)->Apply(compared);
BENCHMARK(BM_PostTillSale_CreditFloor)->Apply(compared);
BENCHMARK(BM_BareSqliteTransaction)->Apply(compared);
BENCHMARK(BM_BareSqliteTransaction_VaultSettings)->Apply(compared);
BENCHMARK(BM_CatalogueReadAfterSale)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CatalogueListAfterSale)->Unit(benchmark::kMillisecond)->Iterations(20);

// Prints every case as usual and remembers the times for the ratio. Colours
// only on a terminal: a log or a pipe gets plain text.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            // Repeated cases are compared by their medians.
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median) continue;
            // By the function alone: a repeated case is named with its repetitions.
            const std::string name = r.run_name.function_name;
            if (!median && medianOf.count(name)) continue;
            if (median) medianOf.insert(name);
            times[name] = r.GetAdjustedRealTime();
            cpuTimes[name] = r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // "a / b = real (CPU c)" when both ran.
    void printRatio(const char *a, const char *b, const char *tail = "") const
    {
        const auto ra = times.find(a), rb = times.find(b);
        if (ra == times.end() || rb == times.end() || !(rb->second > 0)) return;
        const double cb = cpuTimes.at(b);
        std::printf("%s / %s = %.2f (CPU %.2f)%s\n", a, b, ra->second / rb->second,
                    cb > 0 ? cpuTimes.at(a) / cb : 0.0, tail);
    }
    std::map<std::string, double> times, cpuTimes;
    std::set<std::string> medianOf;
};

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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("BM_PostTillSale_Cash5Lines", "BM_PostTillSale_Floor");
    reporter.printRatio("BM_PostTillSale_CreditKnownCustomer", "BM_PostTillSale_CreditFloor");
    const QByteArray bareDiffers = QByteArray(" (bare differs: ") + kBareDiffers + ")";
    reporter.printRatio("BM_PostTillSale_Floor", "BM_BareSqliteTransaction", bareDiffers.constData());
    const QByteArray settingsDiffers = QByteArray(" (bare differs: ") + kBareWithSettingsDiffers + ")";
    reporter.printRatio("BM_PostTillSale_Floor", "BM_BareSqliteTransaction_VaultSettings",
                        settingsDiffers.constData());
    benchmark::Shutdown();
    g_shop = nullptr;
    shop.vault->close();
    return 0;
}
