// The reference shop every benchmark measures against: 20,000 products (a
// tenth with variants, some with serials and recipes), 5,000 customers and
// 200,000 documents over the last twelve months. It is written once through a
// bulk path (one transaction, prepared statements, the same encrypted fields
// as the program writes) and kept in the build folder; later runs reuse it.
#pragma once

#include "data/VaultDatabase.h"
#include "vault/VaultKeyFile.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include <unistd.h>

namespace solvanta::bench {

inline constexpr int kProducts = 20000;
inline constexpr int kCustomers = 5000;
inline constexpr int kDefaultDocuments = 200000;

// How many documents the shop holds: 200,000 unless SOLVANTA_BENCH_DOCUMENTS
// names another count (e.g. 400000 to see a list's cost grow with the file);
// each count is kept in a folder of its own.
inline int referenceDocumentCount()
{
    static const int count = [] {
        bool ok = false;
        const int wanted = qEnvironmentVariableIntValue("SOLVANTA_BENCH_DOCUMENTS", &ok);
        return ok && wanted >= 1000 ? wanted : kDefaultDocuments;
    }();
    return count;
}

// The vault with the core's raw helpers in reach, for the bulk writer and the
// floor case.
class BenchVault : public VaultDatabase {
public:
    using VaultCore::connection;
    using VaultCore::decryptField;
    using VaultCore::encryptField;
    using VaultCore::issuedNumberMark;
    using VaultCore::mutex;
};

// A folder removed with everything in it when its owner goes (moved, it
// goes with the new owner).
class ScratchFolder {
public:
    ScratchFolder() = default;
    explicit ScratchFolder(QString path) : m_path(std::move(path)) {}
    ScratchFolder(ScratchFolder &&other) noexcept : m_path(std::exchange(other.m_path, QString())) {}
    ScratchFolder &operator=(ScratchFolder &&other) noexcept
    {
        if (this != &other) {
            remove();
            m_path = std::exchange(other.m_path, QString());
        }
        return *this;
    }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    ~ScratchFolder() { remove(); }
    const QString &path() const { return m_path; }

private:
    void remove()
    {
        if (!m_path.isEmpty()) QDir(m_path).removeRecursively();
        m_path.clear();
    }
    QString m_path;
};

struct ReferenceShop {
    // Declared first, so it goes last: a working copy's folder is removed
    // once its vault has closed.
    ScratchFolder workingCopy;
    std::unique_ptr<BenchVault> vault;
    QString tenant;
    std::vector<InventoryItem> products; // tracked, without variants, for the sales
    std::vector<Customer> customers;     // id and phone
    QString sampleInvoiceId;
};

// The seed-th of a run of cash sales of one unit each of five products, each
// sale taking the next five of the shop's products.
inline bool postFiveProductCashSale(ReferenceShop &shop, int seed, FinancialDocument &doc)
{
    std::vector<CartLine> cart;
    for (int k = 0; k < 5; ++k) {
        CartLine l;
        l.item = shop.products[std::size_t((seed * 5 + k) % int(shop.products.size()))];
        l.qty = 1;
        cart.push_back(l);
    }
    doc = FinancialDocument();
    doc.tenant_id = shop.tenant;
    doc.payment_method = QStringLiteral("Cash");
    return shop.vault->postTillSale(doc, cart);
}

inline QString productId(int i) { return QStringLiteral("prod-%1").arg(i, 5, 10, QLatin1Char('0')); }
inline QString customerId(int i) { return QStringLiteral("cust-%1").arg(i, 4, 10, QLatin1Char('0')); }
inline QString customerPhone(int i) { return QStringLiteral("07%1").arg(10000000 + i * 13, 8, 10, QLatin1Char('0')); }

// The M-Pesa transaction code of the i-th document (ten letters and digits).
inline QString mpesaCode(int i)
{
    return QStringLiteral("SB%1K").arg(i, 7, 36, QLatin1Char('0')).toUpper();
}

inline bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

inline void generate(BenchVault &v, const QString &tenant)
{
    QMutexLocker lock(&v.mutex());
    sqlite3 *db = v.connection();
    QRandomGenerator rng(42);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    exec(db, "BEGIN IMMEDIATE;");

    SqlStatement item(db, "INSERT INTO inventory_items(id, tenant_id, sku, barcode, name, unit, stock_qty, "
                          "unit_price, cost_price, tax_rate, is_taxable, track_inventory, variants_json, "
                          "track_serials, warranty_months, bom_json, updated_at) "
                          "VALUES(?, ?, ?, ?, ?, 'pcs', ?, ?, ?, 16, 1, 1, ?, ?, ?, ?, ?);");
    for (int i = 0; i < kProducts; ++i) {
        QJsonArray variants;
        if (i % 10 == 0) {
            for (int k = 0; k < 3; ++k)
                variants.append(QJsonObject{{"id", QStringLiteral("v%1").arg(k)}, {"name", QStringLiteral("Size %1").arg(k)},
                                            {"sku", QString()}, {"barcode", QString()}, {"unit_price", 100.0 + k},
                                            {"wholesale_price", 0.0}, {"wholesale_min_qty", 0.0}, {"cost_price", 60.0},
                                            {"stock_qty", 1000.0}});
        }
        QJsonArray bom;
        if (i % 50 == 1)
            bom.append(QJsonObject{{"component_item_id", productId(i + 1)}, {"component_name", "Part"},
                                   {"qty_per_unit", 0.5}});
        item.reset();
        item.bind(1, productId(i)).bind(2, tenant).bind(3, QStringLiteral("SKU-%1").arg(i));
        item.bind(4, QStringLiteral("6001%1").arg(i, 8, 10, QLatin1Char('0')));
        item.bind(5, QStringLiteral("Product %1").arg(i)).bind(6, variants.isEmpty() ? 100000.0 : 3000.0);
        item.bind(7, 50.0 + i % 500).bind(8, 30.0 + i % 300);
        item.bind(9, QString::fromUtf8(QJsonDocument(variants).toJson(QJsonDocument::Compact)));
        item.bind(10, i % 100 == 7 ? 1 : 0).bind(11, i % 100 == 7 ? 12 : 0);
        item.bind(12, QString::fromUtf8(QJsonDocument(bom).toJson(QJsonDocument::Compact))).bind(13, stamp);
        item.exec();
    }

    SqlStatement cust(db, "INSERT INTO customers(id, tenant_id, name_enc, phone_enc, email_enc, tax_id_enc, "
                          "bank_account_enc, loyalty_points) VALUES(?, ?, ?, ?, ?, ?, ?, ?);");
    for (int i = 0; i < kCustomers; ++i) {
        const QString id = customerId(i);
        const QString ctx = QStringLiteral("cust:") + id;
        cust.reset();
        cust.bind(1, id).bind(2, tenant).bind(3, v.encryptField(QStringLiteral("Customer %1").arg(i), ctx));
        cust.bind(4, v.encryptField(customerPhone(i), ctx));
        cust.bind(5, v.encryptField(QStringLiteral("c%1@example.com").arg(i), ctx));
        cust.bind(6, QString()).bind(7, QString()).bind(8, int(rng.bounded(500)));
        cust.exec();
    }

    SqlStatement doc(db, "INSERT INTO documents(id, tenant_id, doc_type, doc_number, status, currency, subtotal, "
                         "tax_total, discount_amt, grand_total, customer_name_enc, customer_phone_enc, "
                         "customer_email_enc, payment_method, notes_enc, line_items_enc, created_at, updated_at, "
                         "is_synced, local_uuid, metadata_enc, amount_paid) "
                         "VALUES(?, ?, ?, ?, ?, 'KES', ?, ?, 0, ?, ?, ?, '', ?, '', ?, ?, ?, 1, ?, ?, ?);");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qint64 rcpSeq = 0, invSeq = 0;
    const int kDocuments = referenceDocumentCount();
    for (int i = 0; i < kDocuments; ++i) {
        // Oldest first, spread evenly over twelve months.
        const QDateTime at = now.addSecs(-qint64(365.0 * 86400.0 * (kDocuments - i) / kDocuments));
        const bool invoice = i % 7 == 0;
        const QString id = QStringLiteral("doc-%1").arg(i, 6, 10, QLatin1Char('0'));
        const QString ctx = QStringLiteral("doc:") + id;
        const int c = int(rng.bounded(kCustomers));
        const double net = 100.0 + rng.bounded(5000);
        QJsonArray lines;
        for (int k = 0; k < 3; ++k)
            lines.append(QJsonObject{{"item_id", productId(int(rng.bounded(kProducts)))}, {"name", "Product"},
                                     {"qty", 1.0}, {"unit_price", net / 3}, {"tax_rate", 16.0}});
        const QString number = invoice ? QStringLiteral("INV-%1-%2").arg(at.toString("yyyyMM")).arg(++invSeq, 4, 10, QLatin1Char('0'))
                                       : QStringLiteral("RCP-%1-%2").arg(at.toString("yyyyMM")).arg(++rcpSeq, 4, 10, QLatin1Char('0'));
        // A till sale names its customer's account, as the till writes it; one
        // receipt in twenty was made before the customer had one and carries
        // only the name and phone.
        QJsonObject meta = invoice ? QJsonObject{{"customer_id", customerId(c)}, {"amount_paid", net / 2}}
                                   : QJsonObject{{"points_earned", int(net / 100)}};
        if (!invoice && i % 20 != 1) meta.insert("customer_id", customerId(c));
        const bool mpesa = !invoice && i % 3 == 0;
        const bool split = !invoice && i % 3 == 1 && i % 10 == 1;
        if (mpesa) meta.insert("payment_reference", mpesaCode(i));
        if (split)
            meta.insert("split_tenders",
                        QJsonArray{QJsonObject{{"method", "Cash"}, {"amount", net * 0.5}},
                                   QJsonObject{{"method", "M-Pesa"}, {"reference", mpesaCode(i)}, {"amount", net * 0.66}}});
        doc.reset();
        doc.bind(1, id).bind(2, tenant).bind(3, invoice ? "invoice" : "receipt").bind(4, number);
        doc.bind(5, invoice ? "partial" : "paid").bind(6, net).bind(7, net * 0.16).bind(8, net * 1.16);
        doc.bind(9, v.encryptField(QStringLiteral("Customer %1").arg(c), ctx));
        doc.bind(10, v.encryptField(customerPhone(c), ctx));
        doc.bind(11, invoice ? "Credit" : (mpesa ? "M-Pesa" : (split ? "Split" : "Cash")));
        doc.bind(12, v.encryptField(QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact)), ctx));
        doc.bind(13, at.toString(Qt::ISODateWithMs)).bind(14, at.toString(Qt::ISODateWithMs)).bind(15, id);
        doc.bind(16, v.encryptField(QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact)), ctx));
        doc.bind(17, invoice ? net / 2 : 0.0); // the metadata's amount paid, as the documents' owner keeps it
        doc.exec();
    }
    exec(db, "COMMIT;");
}

// The file that marks a finished shop, named after the generator's version:
// a shop made by an older generator is made again.
inline constexpr char kReferenceShopMarker[] = "/complete-3";

// The folder of the cached reference shop (one per document count).
inline QString referenceShopFolder()
{
    const int documents = referenceDocumentCount();
    return QStringLiteral(SOLVANTA_BENCH_DATA "/reference-shop") +
           (documents == kDefaultDocuments ? QString() : QStringLiteral("-%1").arg(documents));
}

// The shop's lists the cases draw on, read from its open vault; then waits
// for the full check the open started in the background.
inline void readShopSamples(ReferenceShop &shop)
{
    const int documents = referenceDocumentCount();
    for (const InventoryItem &item : shop.vault->listInventoryItems(shop.tenant, true)) {
        if (item.variants.isEmpty() && item.bom.isEmpty() && !item.track_serials && shop.products.size() < 500)
            shop.products.push_back(item);
    }
    for (int i = 0; i < kCustomers; i += 97) {
        Customer c;
        c.id = customerId(i);
        c.phone = customerPhone(i);
        shop.customers.push_back(c);
    }
    // Every seventh document is an invoice; this one is among the newest.
    shop.sampleInvoiceId = QStringLiteral("doc-%1").arg((documents - 4000) / 7 * 7, 6, 10, QLatin1Char('0'));
    // The cases measure a program past its first seconds: the full check the
    // open started in the background has finished.
    shop.vault->waitForBackgroundCheck();
}

// Opens the cached reference shop, generating it first when there is none.
inline ReferenceShop openReferenceShop()
{
    ReferenceShop shop;
    const QString folder = referenceShopFolder();
    const QString marker = folder + QLatin1String(kReferenceShopMarker);
    const bool cached = QFile::exists(marker);
    if (!cached) QDir(folder).removeRecursively();
    shop.vault = std::make_unique<BenchVault>();
    QString error;
    if (!shop.vault->open(folder, &error)) {
        std::fprintf(stderr, "cannot open the reference shop: %s\n", qPrintable(error));
        std::exit(1);
    }
    shop.tenant = shop.vault->currentTenantId();
    if (!cached) {
        std::fprintf(stderr, "Building the reference shop (once)...\n");
        generate(*shop.vault, shop.tenant);
        {
            // The documents went in behind the owner's back: the next open
            // builds their payment references, links and costs of goods, as
            // for an older file.
            QMutexLocker lock(&shop.vault->mutex());
            exec(shop.vault->connection(), "DELETE FROM secure_kv WHERE k LIKE 'document_links_built_%' OR "
                                           "k LIKE 'document_costs_built_%';");
        }
        shop.vault->close();
        if (!shop.vault->open(folder, &error)) {
            std::fprintf(stderr, "cannot reopen the reference shop: %s\n", qPrintable(error));
            std::exit(1);
        }
        QFile f(marker);
        f.open(QIODevice::WriteOnly);
    }
    readShopSamples(shop);
    return shop;
}

// The folder of a bench's own copy of the reference shop, for a bench that
// adds records of its own the other benches must not see: the reference
// shop's folder with `suffix` ("-books"). The copy is made (the reference
// shop generated first when there is none) when there is none yet, or when
// the reference shop was made again after it: its marker file `copyMarker`
// is written once the caller has added its records (markCopyComplete), and
// a reference shop's marker newer than it makes the copy again. Nothing
// holds the reference shop open while it is copied.
inline QString referenceShopCopy(const QString &suffix, const char *copyMarker)
{
    const QString source = referenceShopFolder();
    const QString folder = source + suffix;
    {
        // Makes (or checks) the reference shop, then lets go of it.
        ReferenceShop plain = openReferenceShop();
        plain.vault->close();
    }
    const QFileInfo sourceMarker(source + QLatin1String(kReferenceShopMarker));
    const QFileInfo marker(folder + QLatin1String(copyMarker));
    if (marker.exists() && marker.lastModified() >= sourceMarker.lastModified()) return folder;
    std::fprintf(stderr, "Copying the reference shop to %s (once)...\n", qPrintable(folder));
    QDir(folder).removeRecursively();
    std::error_code failed;
    std::filesystem::copy(source.toStdString(), folder.toStdString(), std::filesystem::copy_options::recursive,
                          failed);
    if (failed) {
        std::fprintf(stderr, "cannot copy the reference shop: %s\n", failed.message().c_str());
        QDir(folder).removeRecursively();
        std::exit(1);
    }
    // The copy carries the reference shop's marker, not its own yet.
    return folder;
}

// Says the copy in `folder` holds everything its bench adds.
inline void markCopyComplete(const QString &folder, const char *copyMarker)
{
    QFile f(folder + QLatin1String(copyMarker));
    f.open(QIODevice::WriteOnly);
}

// Opens a shop already made in `folder` (a copy of the reference shop).
inline ReferenceShop openShopAt(const QString &folder)
{
    ReferenceShop shop;
    shop.vault = std::make_unique<BenchVault>();
    QString error;
    if (!shop.vault->open(folder, &error)) {
        std::fprintf(stderr, "cannot open the shop in %s: %s\n", qPrintable(folder), qPrintable(error));
        std::exit(1);
    }
    shop.tenant = shop.vault->currentTenantId();
    readShopSamples(shop);
    return shop;
}

// A bench that writes into the shop (sales, settings, customers) works on a
// working copy of the reference shop: made afresh for the run, in a folder of
// its own (the reference shop's with `suffix`, "-work-till"), opened, and
// removed with everything in it when the returned shop goes. Every run so
// writes into the same shop, and the reference shop the other benches
// measure stays as it was: rows and file alike (rows written and deleted
// again would leave it grown by their pages). The vault file, its key and
// its number record are copied, not the snapshots: the copy's open takes its
// own. Whatever the copy put on the disk is written out before the cases
// start, so that it is not written back in the middle of their measurements.
inline ReferenceShop openWorkingCopy(const QString &suffix)
{
    const QString source = referenceShopFolder();
    if (!QFile::exists(source + QLatin1String(kReferenceShopMarker))) {
        // Makes the reference shop, then lets go of it.
        ReferenceShop plain = openReferenceShop();
        plain.vault->close();
    }
    const QString folder = source + suffix;
    QDir(folder).removeRecursively(); // a copy a run before left behind
    if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                    QFileDevice::ExeOwner)) {
        std::fprintf(stderr, "cannot make the folder %s\n", qPrintable(folder));
        std::exit(1);
    }
    ScratchFolder removeAtEnd(folder);
    // The log too, should the shop not have been closed cleanly.
    const QString vaultFile = QLatin1String(kVaultDatabaseFileName);
    for (const QString &name : {vaultFile, vaultFile + QStringLiteral("-wal"), QString::fromLatin1(kVaultKeyFileName),
                                QString::fromLatin1(kVaultNumbersFileName)}) {
        const QString from = source + QLatin1Char('/') + name;
        if (!QFile::exists(from)) continue;
        std::error_code failed;
        std::filesystem::copy_file(from.toStdString(), (folder + QLatin1Char('/') + name).toStdString(), failed);
        if (failed) {
            std::fprintf(stderr, "cannot copy %s of the reference shop: %s\n", qPrintable(name),
                         failed.message().c_str());
            std::exit(1);
        }
    }
    ReferenceShop shop = openShopAt(folder);
    shop.workingCopy = std::move(removeAtEnd);
    ::sync();
    return shop;
}

} // namespace solvanta::bench
