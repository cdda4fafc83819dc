// The .bkp export and restore of a mid-sized shop (2,000 products, 1,000
// customers, 6,000 documents: the reference shop takes long to build here),
// each beside its floor: the same rows read with bare prepared statements and
// the field crypto, the same JSON through zlib at level 9 and one AES-256-GCM
// seal; for the restore, the open and inflate and parse, then the rows written
// in one transaction by bare statements. And the till during a quiet
// (scheduled, Z-report, exit) backup: the longest a sale waits while the
// backup seals and writes on its worker, beside how long the GUI thread was
// held reading the business first.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "services/backup/BackupFormat.h"
#include "services/backup/SafeFolderBackup.h"
#include "services/backup/VaultBackup.h"
#include "vault/FieldCrypto.h"
#include "vault/SqlHelpers.h"
#include "vault/WriteScope.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace solvanta;

namespace {

// Points at a local of main, set before the benchmarks run. It takes two dereferences to reach the
// database: one for the pointer, one for the FreshVault around it.
test::FreshVault<VaultDatabase> *g_shop = nullptr;
// Made once in main from the freshly seeded shop, so every restore pass reads the same bytes.
QByteArray g_backup;

// Fills the shop with rows whose ids and links follow from the loop index, so each run starts from
// the same business.
void seed(VaultDatabase &vault)
{
    const QString tenant = vault.currentTenantId();
    // One scope spans all 9,000 saves, and they are kept by the commit at the end; a save added
    // after that commit would fall outside it.
    WriteScope scope(vault);
    for (int i = 0; i < 2000; ++i) {
        InventoryItem item;
        item.id = QStringLiteral("item-%1").arg(i);
        item.tenant_id = tenant;
        item.name = QStringLiteral("Product %1").arg(i);
        item.sku = QStringLiteral("SKU-%1").arg(i);
        item.unit_price = 100 + i;
        item.stock_qty = 50;
        vault.saveInventoryItem(item, false);
    }
    for (int i = 0; i < 1000; ++i) {
        Customer c;
        c.id = QStringLiteral("cust-%1").arg(i);
        c.tenant_id = tenant;
        c.name = QStringLiteral("Customer %1").arg(i);
        // Adding the index to 10000000 keeps every number ten digits long and unique: customer 5
        // gets 0710000005.
        c.phone = QStringLiteral("07%1").arg(10000000 + i);
        vault.saveCustomer(c, false);
    }
    for (int i = 0; i < 6000; ++i) {
        FinancialDocument d;
        d.id = QStringLiteral("doc-%1").arg(i);
        d.tenant_id = tenant;
        d.doc_type = QStringLiteral("receipt");
        d.doc_number = QStringLiteral("RCP-%1").arg(i);
        d.status = QStringLiteral("paid");
        // The remainders spread the receipts evenly, six to a customer and three to a product:
        // receipt 3500 goes to Customer 500 and sells item-1500.
        d.customer_name = QStringLiteral("Customer %1").arg(i % 1000);
        DocumentLineItem line;
        line.item_id = QStringLiteral("item-%1").arg(i % 2000);
        line.name = QStringLiteral("Product %1").arg(i % 2000);
        line.qty = 2;
        line.unit_price = 150;
        d.line_items.append(line);
        // Must agree with the line above: 2 at 150 makes 300.
        d.grand_total = 300;
        vault.saveDocument(d, false);
    }
    scope.commit();
}

// Every row of a table as JSON, opened where a column is sealed.
QJsonArray bareRows(VaultDatabase &vault, const char *table, const QString &tenant)
{
    QJsonArray rows;
    // A table name cannot be bound as a parameter, so it is put into the text; the names come from
    // the fixed list in BM_ExportFloor. The tenant is bound.
    SqlStatement q(vault.connection(),
                   QStringLiteral("SELECT * FROM %1 WHERE tenant_id = ?;").arg(QLatin1String(table)));
    q.bind(1, tenant);
    const int columns = sqlite3_column_count(q.handle());
    while (q.next()) {
        QJsonObject row;
        for (int c = 0; c < columns; ++c) {
            const QString name = QString::fromUtf8(sqlite3_column_name(q.handle(), c));
            // Every column is read as text, so numbers also reach the JSON as strings.
            QString text = q.text(c);
            if (text.startsWith(QLatin1String(kEncryptedFieldPrefix)))
                text = vault.decryptField(text, QByteArray(table) + ':' + q.text(0).toUtf8());
            row.insert(name, text);
        }
        rows.append(row);
    }
    return rows;
}

// The buffer is created inside the loop, so each pass builds its backup from nothing.
void BM_Export(benchmark::State &state)
{
    for (auto _ : state) {
        QByteArray out;
        backup::exportBackup(**g_shop, QString(), &out);
        benchmark::DoNotOptimize(out);
    }
}

void BM_ExportFloor(benchmark::State &state)
{
    VaultDatabase &vault = **g_shop;
    const QString tenant = vault.currentTenantId();
    for (auto _ : state) {
        // The rows are read straight from the vault's own connection, so its mutex is held for the
        // whole pass, through the compression and sealing too.
        QMutexLocker lock(&vault.mutex());
        QJsonObject root;
        for (const char *table :
             {"inventory_categories", "inventory_items", "documents", "customers", "roles", "staff_members",
              "ledger_accounts", "vendors", "expenses_bills", "journal_entries"})
            root.insert(QLatin1String(table), bareRows(vault, table, tenant));
        // Compression has to come before sealing, because ciphertext leaves zlib nothing to
        // shrink.
        const QByteArray sealed = vault.encryptWithVaultKey(
            qCompress(QJsonDocument(root).toJson(QJsonDocument::Compact), 9), QByteArray("SDBKP01"));
        benchmark::DoNotOptimize(sealed);
    }
}

// Restores into the shop the backup was taken from, so the rows meet their own ids already in
// place rather than an empty vault.
void BM_Restore(benchmark::State &state)
{
    for (auto _ : state) {
        const backup::RestoreOutcome outcome = backup::importBackup(**g_shop, g_backup, QString());
        benchmark::DoNotOptimize(outcome.restored);
    }
}

void BM_RestoreFloor(benchmark::State &state)
{
    VaultDatabase &vault = **g_shop;
    for (auto _ : state) {
        QByteArray json;
        backup::openDocument(g_backup, QString(), vault, &json, nullptr);
        const QJsonObject root = QJsonDocument::fromJson(json).object();
        WriteScope scope(vault);
        // Prepared once and run again for each customer, so the cost of parsing the SQL is paid
        // once a pass.
        SqlStatement q(scope.connection(), "UPDATE customers SET name_enc = ? WHERE id = ?;");
        for (const QJsonValue &v : root.value(QStringLiteral("customers")).toArray()) {
            const QJsonObject c = v.toObject();
            q.bind(1, vault.encryptField(c.value(QStringLiteral("name")).toString(), "customer:name"));
            q.bind(2, c.value(QStringLiteral("id")).toString());
            q.exec();
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            q.reset();
        }
        scope.fail(); // measured, not kept
        benchmark::DoNotOptimize(root);
    }
}

// The last argument of backupToSafeFolder receives the backup's remaining work as a function. The
// lambda given here runs that work on a thread and rings sales on the calling one until it is
// done.
void BM_SaleDuringQuietBackup(benchmark::State &state)
{
    VaultDatabase &vault = **g_shop;
    const QString tenant = vault.currentTenantId();
    QTemporaryDir folder;
    // Points the backup at the temporary folder, so it has to be written before the first pass.
    vault.writeSecureValue(QLatin1String(backup::kSafeDirKey), folder.path());
    CartLine line;
    line.item = vault.listInventoryItems(tenant, false).front();
    line.qty = 1;
    double worstSaleMs = 0;
    double heldMs = 0;
    int sales = 0;
    for (auto _ : state) {
        QElapsedTimer held;
        held.start();
        backup::backupToSafeFolder(vault, QStringLiteral("bench"), nullptr, nullptr,
                                   [&](const std::function<void()> &work) {
                                       // The timer started just before the call, so on entry here
                                       // it shows how long the calling thread was kept before the
                                       // work was handed over. The longest pass is reported.
                                       heldMs = std::max(heldMs, held.nsecsElapsed() / 1e6);
                                       // Written by the worker and read by the loop below, so it
                                       // must be atomic; a plain bool would be a data race.
                                       std::atomic_bool done{false};
                                       std::thread worker([&] {
                                           work();
                                           done = true;
                                       });
                                       // Sales follow one another without a pause. One that begins
                                       // before the work ends is counted even if it finishes after
                                       // it.
                                       while (!done) {
                                           QElapsedTimer sale;
                                           sale.start();
                                           FinancialDocument doc;
                                           doc.tenant_id = tenant;
                                           doc.payment_method = QStringLiteral("Cash");
                                           if (!vault.postTillSale(doc, {line})) state.SkipWithError("sale failed");
                                           worstSaleMs = std::max(worstSaleMs, sale.nsecsElapsed() / 1e6);
                                           ++sales;
                                       }
                                       // The worker uses locals of this lambda, and destroying a
                                       // thread that is still joinable ends the program, so it is
                                       // joined before returning.
                                       worker.join();
                                   });
    }
    state.counters["worst_sale_ms"] = worstSaleMs;
    state.counters["gui_held_reading_ms"] = heldMs;
    state.counters["sales_during"] = sales;
}

// A sale every 100 ms, as a busy till rings them up, while the export reads
// and seals the business on its worker: the longest a sale took, beside the
// same sale with no export running.
void BM_SaleEvery100msDuringExport(benchmark::State &state)
{
    VaultDatabase &vault = **g_shop;
    const QString tenant = vault.currentTenantId();
    CartLine line;
    line.item = vault.listInventoryItems(tenant, false).front();
    line.qty = 1;
    // Shared by the quiet and the busy measurement, so both time the same work; returns
    // milliseconds, 2,500,000 ns giving 2.5.
    const auto sale = [&] {
        QElapsedTimer t;
        t.start();
        FinancialDocument doc;
        doc.tenant_id = tenant;
        doc.payment_method = QStringLiteral("Cash");
        if (!vault.postTillSale(doc, {line})) state.SkipWithError("sale failed");
        return t.nsecsElapsed() / 1e6;
    };
    double quietMs = 0;
    // Run before any export starts. The longest of the five is kept, so a worst case is set
    // against a worst case.
    for (int i = 0; i < 5; ++i)
        quietMs = std::max(quietMs, sale());
    double worstMs = 0;
    double exportMs = 0;
    int sales = 0;
    for (auto _ : state) {
        std::atomic_bool done{false};
        QElapsedTimer whole;
        whole.start();
        std::thread worker([&] {
            QByteArray out;
            backup::exportBackup(vault, QString(), &out);
            benchmark::DoNotOptimize(out);
            done = true;
        });
        while (!done) {
            worstMs = std::max(worstMs, sale());
            ++sales;
            // The pause starts when a sale ends, so sales begin 100 ms plus one sale's time apart.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        worker.join();
        // Read after the loop has noticed the end, so it can include the last sale and its pause:
        // an export ending 10 ms into the pause reads about 90 ms longer. Each pass overwrites it,
        // so the last one is reported.
        exportMs = whole.nsecsElapsed() / 1e6;
    }
    state.counters["worst_sale_ms"] = worstMs;
    state.counters["quiet_sale_ms"] = quietMs;
    state.counters["export_ms"] = exportMs;
    state.counters["sales_during"] = sales;
}

// Benchmarks run in the order they are registered, by default. The ones that add sales come last,
// so the exports and restores above them work on the seeded number of documents.
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RestoreFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaleDuringQuietBackup)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaleEvery100msDuringExport)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    test::FreshVault<VaultDatabase> shop;
    if (!shop.open().isEmpty()) return 1;
    seed(*shop);
    g_shop = &shop;
    // Has to follow the seeding and come before the benchmarks: the restores need it even when a
    // filter leaves the export cases out.
    backup::exportBackup(*shop, QString(), &g_backup);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
