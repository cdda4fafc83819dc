// Reads on a connection of their own: the business read through a reader is
// the business the vault's own lists show, of the moment the reader began
// (later commits stay out), and nothing can be written through it.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "data/store/BusinessRows.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "vault/IntegrityCheck.h"
#include "vault/ReadConnection.h"
#include "vault/SqlHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <sqlite3.h>

#include <thread>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// Lets whole lists be compared with one QCOMPARE, without an equality operator on the record
// types. Order counts, and a field that toJson leaves out isn't compared. T needs a static toJson
// that takes a row.
template <class T> QByteArray asJson(const std::vector<T> &rows)
{
    QJsonArray out;
    for (const T &row : rows)
        out.append(T::toJson(row));
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

// Sets no tenant and no creation time; callers add the tenant, and seed() also the time. The
// quotes and ampersand in the customer name test escaping, and 2 × total / 2 keeps the single line
// equal to the grand total.
FinancialDocument receipt(const QString &number, double total)
{
    FinancialDocument d;
    d.id = d.local_uuid = QStringLiteral("doc-") + number;
    d.doc_type = QStringLiteral("receipt");
    d.doc_number = number;
    d.status = QStringLiteral("paid");
    d.customer_name = QStringLiteral("Wanjiru \"Shop\" & Sons");
    d.notes = QStringLiteral("sealed note");
    d.grand_total = total;
    DocumentLineItem line;
    line.name = QStringLiteral("Sugar 1kg");
    line.qty = 2;
    line.unit_price = total / 2;
    d.line_items.append(line);
    return d;
}

// Fills one item, one customer, one vendor and three receipts. A failed QVERIFY returns from here
// only, so the calling test goes on with whatever was saved up to that point.
void seed(VaultDatabase &vault)
{
    const QString tenant = vault.currentTenantId();
    InventoryItem item;
    item.id = QStringLiteral("item-1");
    item.tenant_id = tenant;
    item.name = QStringLiteral("Sugar 1kg");
    item.unit_price = 180;
    item.stock_qty = 40;
    // Saved without an id on purpose: the reader test later expects the variant to have one.
    ProductVariant unnamedId;
    unnamedId.name = QStringLiteral("Brown");
    item.variants.append(unnamedId);
    QString error;
    QVERIFY2(vault.saveInventoryItem(item, false, &error), qPrintable(error));
    Customer c;
    c.id = QStringLiteral("cust-1");
    c.tenant_id = tenant;
    c.name = QStringLiteral("Baraka Traders");
    c.phone = QStringLiteral("0722000111");
    c.price_tier = QStringLiteral("distributor");
    c.discount_pct = 7.5;
    QVERIFY2(vault.saveCustomer(c, false, &error), qPrintable(error));
    Vendor v;
    v.id = QStringLiteral("vend-1");
    v.name = QStringLiteral("Mumias Supplies");
    QVERIFY2(vault.saveVendor(v, false, &error), qPrintable(error));
    for (int i = 1; i <= 3; ++i) {
        FinancialDocument d = receipt(QStringLiteral("RCP-%1").arg(i), 100.0 * i);
        d.tenant_id = tenant;
        // Gives RCP-1 to RCP-3 the dates 1 to 3 March, so the newest-first order RCP-3, RCP-2,
        // RCP-1 can be told from the order of saving.
        d.created_at = QStringLiteral("2026-03-0%1T10:00:00Z").arg(i);
        QVERIFY2(vault.saveDocument(d, false, &error), qPrintable(error));
    }
}

// The documents a reader hands over, in the order it hands them.
std::vector<FinancialDocument> documentsThrough(VaultDatabase &vault, ReadConnection &reader, const QString &tenant,
                                                bool withLines = true)
{
    std::vector<FinancialDocument> out;
    const bool read = vault.forEachDocument(
        reader, tenant,
        [&](FinancialDocument &&d) {
            out.push_back(std::move(d));
            return true;
        },
        withLines);
    // Documents arrive one by one, so a read that breaks off may already have delivered some.
    // Clearing them keeps a partial result from passing as a short list.
    if (!read) out.clear();
    return out;
}

} // namespace

// Each test builds its own vaults as locals and declares its readers after them. Locals are
// destroyed in reverse order, so a reader is gone before the vault it was made from.
class TestReadConnection : public QObject {
    Q_OBJECT

private slots:
    // What a reader brings is what the vault's own lists show (with the
    // customers' tiers), not a raw table that differs from them.
    void readsTheBusinessAsTheVaultListsIt()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seed(*fresh);
        VaultDatabase &vault = *fresh;
        const QString tenant = vault.currentTenantId();

        ReadConnection reader(vault);
        // Constructing the reader isn't enough: reads through it are refused until begin() has
        // succeeded.
        QVERIFY2(reader.begin(), qPrintable(reader.errorText()));
        BusinessRows rows;
        QVERIFY(vault.readBusinessRows(reader, tenant, &rows));

        std::vector<FinancialDocument> documents = documentsThrough(vault, reader, tenant);
        QCOMPARE(asJson(documents), asJson(vault.listDocuments(tenant, QString())));
        // Two lists that both lacked their lines would compare equal above, so one line is checked
        // by name.
        QCOMPARE(documents.at(0).line_items.at(0).name, QStringLiteral("Sugar 1kg"));
        // Without their lines: the same documents, the lines left unread.
        const std::vector<FinancialDocument> totalsOnly = documentsThrough(vault, reader, tenant, false);
        QCOMPARE(totalsOnly.size(), documents.size());
        // The full documents lose their lines here, after each slim copy is shown to have none.
        // What remains must match field by field, so skipping the lines changes nothing else.
        for (std::size_t i = 0; i < documents.size(); ++i) {
            QVERIFY(totalsOnly.at(i).line_items.isEmpty());
            documents[i].line_items.clear();
        }
        QCOMPARE(asJson(totalsOnly), asJson(documents));
        // A visit that says stop is the last.
        int visited = 0;
        // The first visit gives 1 < 2 and goes on, the second 2 < 2 and stops, leaving the third
        // receipt unvisited. The call still returns true, because stopping early is not a failed
        // read.
        QVERIFY(vault.forEachDocument(reader, tenant, [&](FinancialDocument &&) { return ++visited < 2; }));
        QCOMPARE(visited, 2);
        QCOMPARE(asJson(rows.customers), asJson(vault.listCustomers(tenant)));
        QCOMPARE(rows.customers.at(0).price_tier, QStringLiteral("distributor"));
        QCOMPARE(rows.customers.at(0).discount_pct, 7.5);
        QCOMPARE(asJson(rows.vendors), asJson(vault.listVendors(tenant)));
        QCOMPARE(asJson(rows.ledgerAccounts), asJson(vault.listLedgerAccounts(tenant, false)));
        QCOMPARE(asJson(rows.roles), asJson(vault.listRoles(tenant)));
        // Guards against two empty lists comparing equal. seed() saves no roles, so these come
        // with the new vault.
        QVERIFY(!rows.roles.empty());
        QCOMPARE(rows.inventory.size(), std::size_t(1));
        QCOMPARE(rows.inventory.at(0).name, QStringLiteral("Sugar 1kg"));
        QCOMPARE(rows.inventory.at(0).variants.size(), 1);
        // The variant was saved without an id, so it must have been given one by the time the
        // reader hands it over.
        QVERIFY(!rows.inventory.at(0).variants.at(0).id.isEmpty());
    }

    // A commit after the reader began, from another thread's connection, is
    // not in what it reads; a reader begun later sees it.
    void aCommitAfterTheReaderBeganStaysOut()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seed(*fresh);
        VaultDatabase &vault = *fresh;
        const QString tenant = vault.currentTenantId();

        ReadConnection reader(vault);
        // Fixes the moment the reader sees, so it has to come before the two writes below.
        QVERIFY(reader.begin());
        FinancialDocument later = receipt(QStringLiteral("RCP-9"), 900);
        later.tenant_id = tenant;
        QString error;
        QVERIFY2(vault.saveDocument(later, false, &error), qPrintable(error));
        // A second kind of write, a stored value rather than a document, so both ways of reading
        // are held to the same moment.
        QVERIFY(vault.writeSecureValue(QStringLiteral("layaway_plans_") + tenant, QStringLiteral("[1]")));

        // Read on a worker thread, as the backup does.
        BusinessRows rows;
        // A marker that no read would produce. It must be replaced by an empty string below, which
        // shows that a missing key counts as a successful read with an empty result.
        QString layaways = QStringLiteral("untouched");
        QStringList numbers;
        bool read = false;
        // The lambda captures by reference and reports through read, numbers and layaways. The
        // main thread looks at them only after join(), so the two don't touch them at the same
        // time.
        std::thread worker([&] {
            read = vault.readBusinessRows(reader, tenant, &rows) &&
                   vault.forEachDocument(reader, tenant, [&](FinancialDocument &&d) {
                       numbers << d.doc_number;
                       return true;
                   }) &&
                   reader.tryReadSecureValue(QStringLiteral("layaway_plans_") + tenant, &layaways);
        });
        // Must come before the first QVERIFY: a failed check returns from the test, and destroying
        // a thread that is still joinable ends the whole program.
        worker.join();
        QVERIFY(read);
        QCOMPARE(numbers, QStringList({QStringLiteral("RCP-3"), QStringLiteral("RCP-2"), QStringLiteral("RCP-1")}));
        QCOMPARE(layaways, QString());

        // Opened while the first reader is still alive. It sees the three seeded receipts plus
        // RCP-9, four in all, and the stored value.
        ReadConnection afterwards(vault);
        QVERIFY(afterwards.begin());
        QCOMPARE(documentsThrough(vault, afterwards, tenant).size(), std::size_t(4));
        QVERIFY(afterwards.tryReadSecureValue(QStringLiteral("layaway_plans_") + tenant, &layaways));
        QCOMPARE(layaways, QStringLiteral("[1]"));
        // The vault's own reads on its thread were never redirected.
        QCOMPARE(vault.listDocuments(tenant, QString()).size(), std::size_t(4));
    }

    void nothingIsWrittenThroughAReader()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        ReadConnection reader(*fresh);
        QVERIFY(reader.begin());
        QString error;
        QVERIFY(!execSql(reader.handle(), "DELETE FROM secure_kv;", &error));
        // The low byte of an extended result code is the primary code, so the mask accepts any
        // read-only variant. It shows that the delete failed for that reason and not, say, for a
        // missing table.
        QCOMPARE(sqlite3_extended_errcode(reader.handle()) & 0xff, SQLITE_READONLY);
        QVERIFY(!fresh->currentTenantId().isEmpty());
    }

    void aReaderOfAnotherVaultOrNotBegunIsRefused()
    {
        FreshVault<VaultDatabase> one;
        FreshVault<VaultDatabase> two;
        QVERIFY2(one.open().isEmpty(), qPrintable(one.lastError));
        QVERIFY2(two.open().isEmpty(), qPrintable(two.lastError));
        BusinessRows rows;
        ReadConnection notBegun(*one);
        QVERIFY(!one->readBusinessRows(notBegun, one->currentTenantId(), &rows));
        // This reader has begun, so its refusal can only come from belonging to the other vault.
        // The first one belongs to the right vault but has not begun, which keeps the two causes
        // apart.
        ReadConnection other(*two);
        QVERIFY(other.begin());
        QVERIFY(!one->readBusinessRows(other, one->currentTenantId(), &rows));
        QVERIFY(!one->readBooksRows(notBegun, one->currentTenantId(), &rows));
        const auto any = [](FinancialDocument &&) { return true; };
        QVERIFY(!one->forEachDocument(notBegun, one->currentTenantId(), any));
        QVERIFY(!one->forEachDocument(other, one->currentTenantId(), any));

        // A vault that was not opened: a reader can still be constructed on it, but reports itself
        // as not open and refuses to begin.
        VaultDatabase closed;
        ReadConnection ofClosed(closed);
        QVERIFY(!ofClosed.isOpen());
        QVERIFY(!ofClosed.begin());
    }

    // The health check reads the file beside the open vault, read-only.
    void theHealthCheckReadsBesideTheVault()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seed(*fresh);
        QString detail;
        QVERIFY2(checkVaultFileIntegrity(fresh->databasePath(), &detail), qPrintable(detail));
        QCOMPARE(detail, QStringLiteral("ok"));
        QVERIFY(!checkVaultFileIntegrity(fresh.path(QStringLiteral("missing.db")), &detail));
        // SQLite's default open creates a file that doesn't exist. The check must report the
        // missing vault without leaving an empty one behind.
        QVERIFY(!QFile::exists(fresh.path(QStringLiteral("missing.db"))));
    }
};

QTEST_GUILESS_MAIN(TestReadConnection)
#include "tst_readconnection.moc"
