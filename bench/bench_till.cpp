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

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QCoreApplication>

#include <map>

using namespace solvanta;
using namespace solvanta::bench;

namespace {

ReferenceShop *g_shop = nullptr;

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
        const Customer &c = g_shop->customers[std::size_t(seed % int(g_shop->customers.size()))];
        FinancialDocument doc;
        doc.tenant_id = g_shop->tenant;
        doc.payment_method = QStringLiteral("Credit");
        doc.customer_phone = c.phone;
        doc.metadata = QStringLiteral("{\"customer_id\":\"%1\",\"amount_paid\":100}").arg(c.id);
        if (!g_shop->vault->postTillSale(doc, fiveLines(seed++))) state.SkipWithError("sale failed");
    }
}

// The same rows as a cash sale (the document with its six encrypted fields,
// five stock updates with their encrypted outbox rows, the document's outbox
// row, the draft delete) through bare prepared statements in one write scope,
// with the same durable writes: the document carries the next number of its
// own series, so the number record is raised a block at a time as for a sale.
void BM_PostTillSale_Floor(benchmark::State &state)
{
    BenchVault &v = *g_shop->vault;
    QMutexLocker lock(&v.mutex());
    sqlite3 *db = v.connection();
    qint64 sequence = v.issuedNumberMark(g_shop->tenant, QStringLiteral("FLOOR"));
    // Prepared once, as the program's own hot path does.
    SqlStatement read(db,
                      "SELECT stock_qty, variants_json FROM inventory_items WHERE id = ? AND tenant_id = ?;");
    SqlStatement write(db, "UPDATE inventory_items SET stock_qty = ?, variants_json = ?, updated_at = ? "
                           "WHERE id = ? AND tenant_id = ?;");
    SqlStatement insert(db,
                        "INSERT INTO documents(id, tenant_id, doc_type, doc_number, status, currency, "
                        "subtotal, tax_total, discount_amt, grand_total, customer_name_enc, "
                        "customer_phone_enc, customer_email_enc, payment_method, notes_enc, line_items_enc, "
                        "created_at, updated_at, is_synced, local_uuid, metadata_enc) "
                        "VALUES(?, ?, 'receipt', ?, 'paid', 'KES', 500, 80, 0, 580, ?, ?, ?, 'Cash', ?, ?, "
                        "?, ?, 0, ?, ?);");
    SqlStatement dropDraft(db, "DELETE FROM secure_kv WHERE k = 'pos_cart_draft';");
    int seed = 0;
    for (auto _ : state) {
        const std::vector<CartLine> cart = fiveLines(seed++);
        WriteScope scope(v);
        const QString id = VaultCore::newUuid();
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        QJsonArray lines;
        for (const CartLine &l : cart) {
            read.reset();
            read.bind(1, l.item.id).bind(2, g_shop->tenant);
            double stock = 0;
            QString variants;
            if (read.next()) {
                stock = read.real(0);
                variants = read.text(1);
            }
            write.reset();
            write.bind(1, stock - l.qty).bind(2, variants).bind(3, now).bind(4, l.item.id).bind(5, g_shop->tenant);
            write.exec();
            scope.enqueueOutbox(g_shop->tenant, QStringLiteral("inventory_item"), l.item.id, l.item.id,
                                QStringLiteral("upsert"),
                                VaultDatabase::soldProductPayload(l.item, stock - l.qty, {}));
            DocumentLineItem dl;
            dl.item_id = l.item.id;
            dl.name = l.item.name;
            dl.qty = l.qty;
            dl.unit_price = l.item.unit_price;
            lines.append(DocumentLineItem::toJson(dl));
        }
        const QString ctx = QStringLiteral("doc:") + id;
        insert.reset();
        // Numbered in its own series, one above the last, as a sale is: the
        // numbering index grows at its end and the number record is raised a
        // block at a time (a number made from the id put the floor's rows at
        // random places in two indexes and raised the record only by chance).
        insert.bind(1, id).bind(2, g_shop->tenant);
        insert.bind(3, QStringLiteral("FLOOR-202601-%1").arg(++sequence, 4, 10, QLatin1Char('0')));
        insert.bind(4, v.encryptField(QString(), ctx)).bind(5, v.encryptField(QString(), ctx));
        insert.bind(6, v.encryptField(QString(), ctx)).bind(7, v.encryptField(QString(), ctx));
        insert.bind(8, v.encryptField(QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact)), ctx));
        insert.bind(9, now).bind(10, now).bind(11, id);
        insert.bind(12, v.encryptField(QStringLiteral("{\"points_earned\":5}"), ctx));
        insert.exec();
        scope.enqueueOutbox(g_shop->tenant, QStringLiteral("document"), id, id, QStringLiteral("create"),
                            QJsonObject{{"doc_number", id}, {"line_items", lines}});
        dropDraft.reset();
        dropDraft.exec();
        scope.commit();
    }
}

// The floor of the floor: a transaction of the same shape straight on SQLite,
// in a database of its own with the same tables, WAL and synchronous FULL,
// and nothing of the program: one document row, five stock updates and six
// outbox rows, with payloads the size of the sealed ones.
void BM_BareSqliteTransaction(benchmark::State &state)
{
    const QString folder = QStringLiteral(SOLVANTA_BENCH_DATA "/bare-transaction");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(folder + QStringLiteral("/bare.db")).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the bare database");
        sqlite3_close_v2(db);
        return;
    }
    exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;");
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

// The read cases first, on the reference shop as generated; the posting cases
// then add their sales, which main() removes again at the end of the run.
BENCHMARK(BM_ListDocuments)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CustomerInvoiceBalance)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExpectedDrawerCash)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCustomerByPhoneOrName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NextDocumentNumber)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PostTillSale_Cash5Lines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PostTillSale_CreditKnownCustomer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PostTillSale_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSqliteTransaction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CatalogueReadAfterSale)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CatalogueListAfterSale)->Unit(benchmark::kMillisecond)->Iterations(20);

// Prints every case as usual and remembers the times for the ratio. Colours
// only on a terminal: a log or a pipe gets plain text.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ReferenceShop shop = openReferenceShop();
    g_shop = &shop;
    // Warm the customer lookup the till keeps, as a running till has it.
    shop.vault->findCustomer(shop.tenant, shop.customers.front().phone, QString());
    const QString runStart = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double floor = reporter.times["BM_PostTillSale_Floor"];
    if (floor > 0) {
        for (const char *name : {"BM_PostTillSale_Cash5Lines", "BM_PostTillSale_CreditKnownCustomer"}) {
            const auto it = reporter.times.find(name);
            if (it != reporter.times.end())
                std::printf("%s / floor = %.2f\n", name, it->second / floor);
        }
        const double bare = reporter.times["BM_BareSqliteTransaction"];
        if (bare > 0) std::printf("BM_PostTillSale_Floor / bare SQLite = %.2f\n", floor / bare);
    }
    {
        // Keep the cached shop at reference scale for the next run.
        QMutexLocker lock(&shop.vault->mutex());
        SqlStatement docs(shop.vault->connection(), "DELETE FROM documents WHERE tenant_id = ? AND created_at >= ?;");
        docs.bind(1, shop.tenant).bind(2, runStart);
        docs.exec();
        SqlStatement outbox(shop.vault->connection(), "DELETE FROM sync_outbox WHERE created_at >= ?;");
        outbox.bind(1, runStart);
        outbox.exec();
    }
    benchmark::Shutdown();
    g_shop = nullptr;
    shop.vault->close();
    return 0;
}
