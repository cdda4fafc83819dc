// A restore never sets the shop back: a backup exported, then a day of work
// (a sale, a layaway plan, a wallet top-up), then the backup restored. The
// later sale keeps its stock movement, the later plan and the wallet stay,
// and the restore says how many newer records it kept. Stored lists are
// merged entry by entry, never replaced, and a backup of another business of
// the vault keeps out of the signed-in business's lists.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "records/CatalogueRecords.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Plans.h"
#include "records/Products.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"
#include "services/backup/BackupFormat.h"
#include "services/backup/VaultBackup.h"
#include "vault/BusinessScope.h"
#include "vault/VaultCore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QtTest>

#include <functional>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

QDateTime at(int hour)
{
    return QDateTime(QDate(2026, 12, 28), QTime(hour, 0), Qt::UTC);
}

InventoryItem bulb(const QString &tenant)
{
    InventoryItem item;
    item.id = QStringLiteral("led-bulb");
    item.tenant_id = tenant;
    item.name = QStringLiteral("LED Bulb 9W");
    item.unit_price = 150;
    item.stock_qty = 100;
    item.track_inventory = true;
    return item;
}

// A layaway plan for one bulb with a deposit; its id.
QString layaway(VaultDatabase &vault, const QString &customer)
{
    LayawayPlan plan;
    plan.customer_name = customer;
    DocumentLineItem line;
    line.item_id = QStringLiteral("led-bulb");
    line.name = QStringLiteral("LED Bulb 9W");
    line.qty = 1;
    line.unit_price = 150;
    line.tax_rate = 0;
    plan.items = {line};
    plan.total_amount = 150;
    if (!vault.createLayawayPlan(vault.currentTenantId(), plan, QStringLiteral("Cash"), QString(), 50)) return {};
    return plan.id;
}

QStringList planIds(VaultDatabase &vault, const QString &tenant)
{
    QStringList ids;
    for (const LayawayPlan &p : vault.loadLayawayPlans(tenant))
        ids << p.id;
    ids.sort();
    return ids;
}

double stockOf(VaultDatabase &vault)
{
    for (const InventoryItem &item : vault.listInventoryItems(vault.currentTenantId(), false))
        if (item.id == QLatin1String("led-bulb")) return item.stock_qty;
    return -1;
}

// The backup restored as the program's restore does it (beside the till:
// the rows written on a worker while this thread waits in its event loop),
// or through the one call that waits for it.
backup::RestoreOutcome restored(VaultDatabase &vault, const QByteArray &bytes, bool besideTheTill)
{
    if (!besideTheTill) return backup::importBackup(vault, bytes, QString());
    backup::RestoreOutcome outcome;
    auto opened = std::make_shared<backup::OpenedBackup>();
    if (!backup::openBackup(vault, bytes, QString(), opened.get(), &outcome.error)) return outcome;
    QEventLoop loop;
    const bool started = backup::restoreLater(vault, opened, std::make_shared<backup::RestoreProgress>(),
                                              [&](const backup::RestoreOutcome &ended) {
                                                  outcome = ended;
                                                  loop.quit();
                                              });
    if (!started) {
        outcome.error = QStringLiteral("the restore did not start");
        return outcome;
    }
    loop.exec();
    return outcome;
}

QByteArray exported(VaultDatabase &vault)
{
    QByteArray bytes;
    QString error;
    if (!backup::exportBackup(vault, QString(), &bytes, &error)) qWarning().noquote() << error;
    return bytes;
}

// The vault's folder as a power cut would leave it while the vault is open:
// its files copied as they stand, the numbering record not settled.
bool copyAsIfCut(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to)) return false;
    for (const QString &name : QDir(from).entryList(QDir::Files)) {
        if (name == QLatin1String(kVaultLockFileName)) continue;
        if (!QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name))) return false;
    }
    return true;
}

QString nextReceiptAfterCut(FreshVault<VaultDatabase> &shop, const QString &copy)
{
    if (!copyAsIfCut(shop.folder(), copy)) return QStringLiteral("copy failed");
    VaultDatabase cut;
    QString error;
    if (!cut.open(copy, &error)) return error;
    cut.setFixedNow(at(13));
    return cut.nextDocumentNumber(cut.currentTenantId(), QStringLiteral("receipt"));
}

} // namespace

class TestRestoreKeeps : public QObject {
    Q_OBJECT

private slots:
    // A shop's backup restored over it, as the program does it and through
    // the one call: the stock it writes again is explained by the books, none
    // of it a stock difference, and every account reads as before.
    void restoredStockIsNoStockDifference_data()
    {
        QTest::addColumn<bool>("besideTheTill");
        QTest::addRow("beside the till") << true;
        QTest::addRow("in one call") << false;
    }
    void restoredStockIsNoStockDifference()
    {
        QFETCH(bool, besideTheTill);
        FreshVault<VaultDatabase> shop;
        QVERIFY2(shop.open().isEmpty(), qPrintable(shop.lastError));
        const QString tenant = shop->currentTenantId();
        shop->setFixedNow(at(9));
        InventoryItem stocked = bulb(tenant);
        stocked.cost_price = 90;
        QString error;
        QVERIFY2(shop->saveInventoryItem(stocked, false, &error), qPrintable(error));
        QCOMPARE(shop->stockDifferenceValue(tenant), 0.0);
        const auto balances = [](VaultDatabase &vault) {
            QMap<QString, double> byCode;
            for (const LedgerAccount &a : vault.computeAccountBalances(vault.currentTenantId()))
                if (qAbs(a.balance) > 0.004) byCode.insert(a.code, a.balance);
            return byCode;
        };
        const QMap<QString, double> before = balances(*shop);
        QCOMPARE(before.value(QStringLiteral("1200")), 9000.0);
        const QByteArray bytes = exported(*shop);
        QVERIFY(!bytes.isEmpty());

        const backup::RestoreOutcome outcome = restored(*shop, bytes, besideTheTill);
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QCOMPARE(stockOf(*shop), 100.0);
        QCOMPARE(shop->stockDifferenceValue(tenant), 0.0);
        QCOMPARE(balances(*shop), before);
    }

    void laterWorkStandsAfterARestore()
    {
        FreshVault<VaultDatabase> shop;
        QVERIFY2(shop.open().isEmpty(), qPrintable(shop.lastError));
        const QString tenant = shop->currentTenantId();
        shop->setFixedNow(at(9));
        QString error;
        QVERIFY2(shop->saveInventoryItem(bulb(tenant), false, &error), qPrintable(error));
        Customer amina;
        amina.id = QStringLiteral("cust-amina");
        amina.tenant_id = tenant;
        amina.name = QStringLiteral("Amina Otieno");
        amina.phone = QStringLiteral("0722000111");
        QVERIFY2(shop->saveCustomer(amina, false, &error), qPrintable(error));
        QVERIFY2(shop->topUpCustomerWallet(tenant, amina.id, QStringLiteral("Cash"), QString(), nullptr, 500, &error),
                 qPrintable(error));
        const QString firstPlan = layaway(*shop, QStringLiteral("Baraka Mwangi"));
        QVERIFY(!firstPlan.isEmpty());
        const double stockAtBackup = stockOf(*shop);

        shop->setFixedNow(at(10));
        const QByteArray bytes = exported(*shop);
        QVERIFY(!bytes.isEmpty());

        // The day goes on: a sale of one bulb, a second plan, a top-up of 700.
        shop->setFixedNow(at(11));
        FinancialDocument sale;
        sale.tenant_id = tenant;
        sale.payment_method = QStringLiteral("Cash");
        CartLine line;
        line.item = bulb(tenant);
        line.qty = 1;
        QVERIFY2(shop->postTillSale(sale, {line}, &error), qPrintable(error));
        const QString secondPlan = layaway(*shop, QStringLiteral("Chebet Kiprop"));
        QVERIFY(!secondPlan.isEmpty());
        QVERIFY2(shop->topUpCustomerWallet(tenant, amina.id, QStringLiteral("Cash"), QString(), nullptr, 700, &error),
                 qPrintable(error));
        // The sale and the second plan each took one bulb off the shelf.
        const double stockAfterSale = stockOf(*shop);
        QCOMPARE(stockAfterSale, stockAtBackup - 2);
        const size_t documents = shop->listDocuments(tenant, QString()).size();
        const QStringList plans = planIds(*shop, tenant);
        QCOMPARE(plans.size(), 2);
        QCOMPARE(shop->customerWalletBalance(tenant, amina.id), 1200.0);

        shop->setFixedNow(at(12));
        const backup::RestoreOutcome outcome = backup::importBackup(*shop, bytes, QString());
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        // The bulb changed after the backup (its sale): kept, and said so.
        QVERIFY2(outcome.kept >= 1, qPrintable(QString::number(outcome.kept)));
        QVERIFY2(backup::keptSentence(outcome).contains(QStringLiteral("changed in this vault after the backup")),
                 qPrintable(backup::keptSentence(outcome)));

        // Stock agrees with the documents: the later sale still moved it.
        QCOMPARE(stockOf(*shop), stockAfterSale);
        FinancialDocument found;
        QVERIFY(shop->findDocumentByNumber(tenant, sale.doc_number, &found));
        QCOMPARE(shop->listDocuments(tenant, QString()).size(), documents);
        // Nothing of the lists went: both plans, the whole wallet.
        QCOMPARE(planIds(*shop, tenant), plans);
        QCOMPARE(shop->customerWalletBalance(tenant, amina.id), 1200.0);

        // A second restore of the same file changes nothing either.
        const backup::RestoreOutcome again = backup::importBackup(*shop, bytes, QString());
        QCOMPARE(again.restored, outcome.restored);
        QCOMPARE(stockOf(*shop), stockAfterSale);
        QCOMPARE(planIds(*shop, tenant), plans);
    }

    // A restore holds the till from the moment it is begun, before its
    // recovery snapshot and its reading of the file: a sale begun then is
    // refused with the restore's words before anything is taken, not paid
    // and refused when the restore reaches the writer. Ended, the till sells.
    void aRestoreHoldsTheTillFromItsFirstMoment()
    {
        FreshVault<VaultDatabase> shop;
        QVERIFY2(shop.open().isEmpty(), qPrintable(shop.lastError));
        const QString tenant = shop->currentTenantId();
        QString error;
        QVERIFY2(shop->saveInventoryItem(bulb(tenant), false, &error), qPrintable(error));
        const QByteArray bytes = exported(*shop);
        QVERIFY(!bytes.isEmpty());
        auto opened = std::make_shared<backup::OpenedBackup>();
        QVERIFY2(backup::openBackup(*shop, bytes, QString(), opened.get(), &error), qPrintable(error));
        const auto sellOne = [&](QString *why) {
            FinancialDocument sale;
            sale.tenant_id = tenant;
            sale.payment_method = QStringLiteral("Cash");
            CartLine line;
            line.item = bulb(tenant);
            line.qty = 1;
            return shop->postTillSale(sale, {line}, why);
        };

        bool ended = false;
        backup::RestoreOutcome outcome;
        QVERIFY(backup::restoreLater(*shop, opened, std::make_shared<backup::RestoreProgress>(),
                                     [&](const backup::RestoreOutcome &done) {
                                         outcome = done;
                                         ended = true;
                                     }));
        // Straight after it began, before its worker has done anything.
        QVERIFY(shop->restoreUnderWay());
        QString refusal;
        QVERIFY(!sellOne(&refusal));
        QCOMPARE(refusal, QString::fromUtf8(VaultCore::kRestoreUnderWay));
        QVERIFY(QTest::qWaitFor([&] { return ended; }, 120000));
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        QVERIFY(!shop->restoreUnderWay());
        QCOMPARE(stockOf(*shop), 100.0);
        QVERIFY(shop->listDocuments(tenant, QStringLiteral("receipt")).empty());
        // Ended, the till sells again.
        QVERIFY2(sellOne(&error), qPrintable(error));
        QCOMPARE(stockOf(*shop), 99.0);
    }

    // Cut off without a clean close, a vault goes on from the last receipt it
    // committed; once a backup was restored into it, the numbers reserved
    // before the restore are held instead, so none that may have been
    // printed comes back.
    void aRestoreHoldsTheNumbersThroughAPowerCut()
    {
        FreshVault<VaultDatabase> shop;
        QVERIFY2(shop.open().isEmpty(), qPrintable(shop.lastError));
        const QString tenant = shop->currentTenantId();
        shop->setFixedNow(at(9));
        QString error;
        QVERIFY2(shop->saveInventoryItem(bulb(tenant), false, &error), qPrintable(error));
        const auto sell = [&] {
            FinancialDocument sale;
            sale.tenant_id = tenant;
            sale.payment_method = QStringLiteral("Cash");
            CartLine line;
            line.item = bulb(tenant);
            line.qty = 1;
            return shop->postTillSale(sale, {line}, &error) ? sale.doc_number : error;
        };
        QCOMPARE(sell(), QStringLiteral("RCP-202612-0001"));
        const QByteArray bytes = exported(*shop);
        QCOMPARE(sell(), QStringLiteral("RCP-202612-0002"));
        QCOMPARE(sell(), QStringLiteral("RCP-202612-0003"));
        QTemporaryDir cuts;
        QCOMPARE(nextReceiptAfterCut(shop, cuts.filePath(QStringLiteral("before"))), QStringLiteral("RCP-202612-0004"));

        QVERIFY2(backup::importBackup(*shop, bytes, QString()).restored > 0, "the restore failed");
        const QString held = nextReceiptAfterCut(shop, cuts.filePath(QStringLiteral("after")));
        QVERIFY2(held.section(QLatin1Char('-'), -1).toInt() > 4, qPrintable(held));
        // This vault itself, still open, goes on without a gap.
        QCOMPARE(sell(), QStringLiteral("RCP-202612-0004"));
    }

    // What a stored list holds after a restore, entry by entry by id: the
    // vault's entries all stay (its own changes too), the backup's missing
    // ones come back; a map takes the keys it lacks.
    void storedListsMergeEntryByEntry_data()
    {
        QTest::addColumn<QString>("vault");
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QString>("merged");
        QTest::addColumn<int>("kept");
        QTest::addRow("an entry the vault lost comes back")
            << R"([{"id":"a","n":1}])" << R"([{"id":"a","n":1},{"id":"b","n":2}])"
            << R"([{"id":"a","n":1},{"id":"b","n":2}])" << 0;
        QTest::addRow("the vault's changed entry stands")
            << R"([{"id":"a","n":5}])" << R"([{"id":"a","n":1}])" << R"([{"id":"a","n":5}])" << 1;
        QTest::addRow("an entry made after the backup stays")
            << R"([{"id":"a","n":1},{"id":"c","n":3}])" << R"([{"id":"a","n":1}])"
            << R"([{"id":"a","n":1},{"id":"c","n":3}])" << 0;
        QTest::addRow("entries without an id: the missing one is added")
            << R"([{"n":1}])" << R"([{"n":1},{"n":2}])" << R"([{"n":1},{"n":2}])" << 0;
        QTest::addRow("a map takes the keys it lacks")
            << R"({"x":1})" << R"({"x":2,"y":3})" << R"({"x":1,"y":3})" << 1;
        QTest::addRow("an empty list takes the backup's")
            << "" << R"([{"id":"a","n":1}])" << R"([{"id":"a","n":1}])" << 0;
    }
    void storedListsMergeEntryByEntry()
    {
        QFETCH(QString, vault);
        QFETCH(QString, backup);
        QFETCH(QString, merged);
        QFETCH(int, kept);
        FreshVault<VaultDatabase> shop;
        QVERIFY2(shop.open().isEmpty(), qPrintable(shop.lastError));
        const QString key = QStringLiteral("layaway_plans_") + shop->currentTenantId();
        if (!vault.isEmpty()) QVERIFY(shop->writeSecureValue(key, vault));
        const QJsonObject root{{QStringLiteral("layaway_plans_raw"), backup}};
        const backup::RestoreOutcome outcome = backup::importBackup(
            *shop, backup::sealDocument(QJsonDocument(root).toJson(QJsonDocument::Compact), QString(), *shop),
            QString());
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QCOMPARE(outcome.kept, kept);
        QCOMPARE(QJsonDocument::fromJson(shop->readSecureValue(key).toUtf8()),
                 QJsonDocument::fromJson(merged.toUtf8()));
    }

    // Business A's backup restored while B is signed in: A's rows and lists
    // are left alone and B's own plan stays the only one B has.
    void anotherBusinessBackupKeepsOutOfThisOnesLists()
    {
        FreshVault<VaultDatabase> shop;
        QVERIFY2(shop.open().isEmpty(), qPrintable(shop.lastError));
        const QString first = shop->currentTenantId();
        shop->setFixedNow(at(9));
        QString error;
        QVERIFY2(shop->saveInventoryItem(bulb(first), false, &error), qPrintable(error));
        QVERIFY(!layaway(*shop, QStringLiteral("Baraka Mwangi")).isEmpty());
        const QStringList firstPlans = planIds(*shop, first);
        shop->setFixedNow(at(10));
        const QByteArray bytes = exported(*shop);

        QVERIFY(shop->writeSecureValue(QStringLiteral("tenant_config"), QStringLiteral("{\"id\":\"shop-two\"}")));
        QCOMPARE(shop->currentTenantId(), QStringLiteral("shop-two"));
        LayawayPlan plan;
        plan.customer_name = QStringLiteral("Chebet Kiprop");
        plan.total_amount = 300;
        DocumentLineItem line;
        line.name = QStringLiteral("Deposit order");
        line.qty = 1;
        line.unit_price = 300;
        line.tax_rate = 0;
        plan.items = {line};
        QVERIFY(shop->createLayawayPlan(QStringLiteral("shop-two"), plan, QStringLiteral("Cash"), QString(), 100));
        const QStringList secondPlans = planIds(*shop, QStringLiteral("shop-two"));
        QCOMPARE(secondPlans.size(), 1);

        const backup::RestoreOutcome outcome = backup::importBackup(*shop, bytes, QString());
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QVERIFY2(outcome.leftAlone.contains(QStringLiteral("the stored lists of another business of this vault")),
                 qPrintable(outcome.leftAlone.join(QLatin1Char(';'))));
        QCOMPARE(planIds(*shop, QStringLiteral("shop-two")), secondPlans);
        // Read as the first business, which the vault still holds.
        const AnotherBusiness firstBusiness(*shop, first);
        QCOMPARE(planIds(*shop, first), firstPlans);
    }

    // Backup, then a change the same moment (the clock pinned to the very
    // microsecond of the export) or a second later, then the restore: the
    // change stands, and the stock agrees with the documents the vault kept.
    void changesMadeAsTheBackupIsTakenStand_data()
    {
        // Changes the shop after the backup; checks it still shows afterwards.
        using Change = std::function<void(VaultDatabase &)>;
        QTest::addColumn<int>("laterMs");
        QTest::addColumn<bool>("besideTheTill");
        QTest::addColumn<Change>("change");
        QTest::addColumn<Change>("stands");
        const QList<std::tuple<const char *, Change, Change>> changes{
            {"a sale",
             [](VaultDatabase &v) {
                 FinancialDocument sale;
                 sale.tenant_id = v.currentTenantId();
                 sale.payment_method = QStringLiteral("Cash");
                 CartLine line;
                 line.item = bulb(v.currentTenantId());
                 line.qty = 1;
                 QString error;
                 QVERIFY2(v.postTillSale(sale, {line}, &error), qPrintable(error));
             },
             [](VaultDatabase &v) {
                 QCOMPARE(v.listDocuments(v.currentTenantId(), QStringLiteral("receipt")).size(), size_t(1));
                 QCOMPARE(stockOf(v), 99.0);
             }},
            {"a customer's phone",
             [](VaultDatabase &v) {
                 Customer c = v.listCustomers(v.currentTenantId()).front();
                 c.phone = QStringLiteral("0733999888");
                 QVERIFY(v.saveCustomer(c, false));
             },
             [](VaultDatabase &v) {
                 QCOMPARE(v.listCustomers(v.currentTenantId()).front().phone, QStringLiteral("0733999888"));
             }},
            {"a category's name",
             [](VaultDatabase &v) {
                 InventoryCategory c = v.listInventoryCategories(v.currentTenantId()).front();
                 c.name = QStringLiteral("Bulbs & Tubes");
                 QVERIFY(v.saveInventoryCategory(c, false));
             },
             [](VaultDatabase &v) {
                 QCOMPARE(v.listInventoryCategories(v.currentTenantId()).front().name,
                          QStringLiteral("Bulbs & Tubes"));
             }},
            {"a staff member's role",
             [](VaultDatabase &v) {
                 StaffMember m = v.listStaffMembers(v.currentTenantId()).front();
                 m.role_name = QStringLiteral("Supervisor");
                 QVERIFY(v.saveStaffMember(m, false));
             },
             [](VaultDatabase &v) {
                 QCOMPARE(v.listStaffMembers(v.currentTenantId()).front().role_name,
                          QStringLiteral("Supervisor"));
             }},
            {"a shift clocked in",
             [](VaultDatabase &v) {
                 QVERIFY(!v.clockInShift(QStringLiteral("staff-wanjiru"), QStringLiteral("Wanjiru"), -1)
                              .id.isEmpty());
             },
             [](VaultDatabase &v) {
                 // The new shift beside the one the backup holds, both open.
                 int open = 0;
                 for (const AttendanceRecord &r : v.listAttendances(v.currentTenantId()))
                     if (r.id != QLatin1String("shift-1") && r.check_out.isEmpty()) ++open;
                 QCOMPARE(open, 1);
             }},
            {"a shift clocked out",
             [](VaultDatabase &v) { QVERIFY(v.clockOutShift(QStringLiteral("shift-1"))); },
             [](VaultDatabase &v) {
                 for (const AttendanceRecord &r : v.listAttendances(v.currentTenantId()))
                     if (r.id == QLatin1String("shift-1")) QVERIFY(!r.check_out.isEmpty());
             }},
        };
        for (const auto &[name, change, stands] : changes) {
            for (const bool beside : {false, true}) {
                const char *way = beside ? "beside the till" : "waited for";
                QTest::addRow("%s, the same moment, %s", name, way) << 0 << beside << change << stands;
                QTest::addRow("%s, a second later, %s", name, way) << 1000 << beside << change << stands;
            }
        }
    }
    void changesMadeAsTheBackupIsTakenStand()
    {
        using Change = std::function<void(VaultDatabase &)>;
        QFETCH(int, laterMs);
        QFETCH(bool, besideTheTill);
        QFETCH(Change, change);
        QFETCH(Change, stands);
        FreshVault<VaultDatabase> shop;
        QVERIFY2(shop.open().isEmpty(), qPrintable(shop.lastError));
        const QString tenant = shop->currentTenantId();
        shop->setFixedNow(at(9));
        QString error;
        InventoryCategory lamps;
        lamps.id = QStringLiteral("cat-lamps");
        lamps.tenant_id = tenant;
        lamps.name = QStringLiteral("Lamps");
        QVERIFY2(shop->saveInventoryCategory(lamps, false, &error), qPrintable(error));
        InventoryItem item = bulb(tenant);
        item.category_id = lamps.id;
        QVERIFY2(shop->saveInventoryItem(item, false, &error), qPrintable(error));
        Customer amina;
        amina.id = QStringLiteral("cust-amina");
        amina.tenant_id = tenant;
        amina.name = QStringLiteral("Amina Otieno");
        amina.phone = QStringLiteral("0722000111");
        QVERIFY2(shop->saveCustomer(amina, false, &error), qPrintable(error));
        StaffMember wanjiru;
        wanjiru.id = QStringLiteral("staff-wanjiru");
        wanjiru.tenant_id = tenant;
        wanjiru.name = QStringLiteral("Wanjiru");
        wanjiru.role_name = QStringLiteral("Cashier");
        QVERIFY2(shop->saveStaffMember(wanjiru, false, &error), qPrintable(error));
        // The last write before the backup, in the backup's own moment.
        shop->setFixedNow(at(10));
        AttendanceRecord shift;
        shift.id = QStringLiteral("shift-1");
        shift.tenant_id = tenant;
        shift.staff_member_id = wanjiru.id;
        shift.staff_name = wanjiru.name;
        shift.check_in = shop->nowIso();
        QVERIFY(shop->saveAttendance(shift, false));
        const QByteArray bytes = exported(*shop);
        QVERIFY(!bytes.isEmpty());
        shop->setFixedNow(at(10).addMSecs(laterMs));
        change(*shop);
        if (QTest::currentTestFailed()) return;

        const backup::RestoreOutcome outcome = restored(*shop, bytes, besideTheTill);
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QVERIFY(outcome.restored > 0);
        stands(*shop);
        // What the shelf holds is what the documents the vault kept leave of the first hundred.
        double sold = 0;
        for (const FinancialDocument &d : shop->listDocuments(tenant, QStringLiteral("receipt")))
            for (const DocumentLineItem &l : d.line_items)
                sold += l.qty;
        QCOMPARE(stockOf(*shop), 100 - sold);
    }

    // A backup of another device, whose clock runs a day fast, restored here:
    // a row is taken from it only when that device changed it since the two
    // copies last agreed (the device took this vault's backup, or this vault
    // took one of the device's), by the vaults' change counters, whatever
    // either clock said. An edit made here after the device's backup, of a
    // row the device left alone, stays; one the device made comes in, and
    // once in, a later edit here stands against the same file restored
    // again.
    void aBackupOfAFastDeviceMergesByWhatChanged_data()
    {
        QTest::addColumn<bool>("editedThere");
        QTest::addColumn<bool>("editedHere");
        QTest::addColumn<double>("price");   // the product's price after the restore
        QTest::addColumn<QString>("phone");  // the customer's phone after it
        QTest::addColumn<int>("kept");       // rows the restore said it kept
        QTest::newRow("edited here after the device's backup") << false << true << 180.0 << "0733000222" << 2;
        QTest::newRow("edited on the device since they agreed") << true << false << 210.0 << "0744000333" << 0;
        QTest::newRow("edited on both sides: the device's change since they agreed")
            << true << true << 210.0 << "0744000333" << 0;
        QTest::newRow("edited on neither side") << false << false << 150.0 << "0722000111" << 0;
    }
    void aBackupOfAFastDeviceMergesByWhatChanged()
    {
        QFETCH(bool, editedThere);
        QFETCH(bool, editedHere);
        QFETCH(double, price);
        QFETCH(QString, phone);
        QFETCH(int, kept);
        QString error;
        FreshVault<VaultDatabase> shop, device;
        QVERIFY2(shop.open().isEmpty(), qPrintable(shop.lastError));
        QVERIFY2(device.open().isEmpty(), qPrintable(device.lastError));
        const QString tenant = shop->currentTenantId();
        shop->setFixedNow(at(9));
        QVERIFY2(shop->saveInventoryItem(bulb(tenant), false, &error), qPrintable(error));
        Customer amina;
        amina.id = QStringLiteral("cust-amina");
        amina.tenant_id = tenant;
        amina.name = QStringLiteral("Amina Otieno");
        amina.phone = QStringLiteral("0722000111");
        QVERIFY2(shop->saveCustomer(amina, false, &error), qPrintable(error));
        // Between two vaults a backup is sealed with a password.
        const QString password = QStringLiteral("two tills, one shop");
        const auto sealed = [&password](VaultDatabase &vault) {
            QByteArray bytes;
            QString why;
            if (!backup::exportBackup(vault, password, &bytes, &why)) qWarning().noquote() << why;
            return bytes;
        };
        shop->setFixedNow(at(10));
        const QByteArray fromShop = sealed(*shop);
        QVERIFY(!fromShop.isEmpty());

        // The device takes the shop's backup at ten (its clock says ten the
        // next day), maybe changes the bulb and Amina, and is backed up at
        // half past eleven.
        device->setFixedNow(at(10).addDays(1));
        backup::RestoreOutcome there = backup::importBackup(*device, fromShop, password);
        QVERIFY2(there.restored > 0, qPrintable(there.error));
        const QString deviceTenant = device->currentTenantId();
        if (editedThere) {
            device->setFixedNow(at(11).addDays(1));
            InventoryItem item = bulb(deviceTenant);
            item.unit_price = 210;
            QVERIFY2(device->saveInventoryItem(item, false, &error), qPrintable(error));
            Customer c = amina;
            c.tenant_id = deviceTenant;
            c.phone = QStringLiteral("0744000333");
            QVERIFY2(device->saveCustomer(c, false, &error), qPrintable(error));
        }
        device->setFixedNow(at(11).addDays(1).addSecs(1800));
        const QByteArray fromDevice = sealed(*device);
        QVERIFY(!fromDevice.isEmpty());

        // Here, at noon: after the device's backup, by any true clock.
        shop->setFixedNow(at(12));
        const auto editHere = [&](double newPrice, const QString &newPhone) {
            InventoryItem item = bulb(tenant);
            item.unit_price = newPrice;
            QVERIFY2(shop->saveInventoryItem(item, false, &error), qPrintable(error));
            Customer c = amina;
            c.phone = newPhone;
            QVERIFY2(shop->saveCustomer(c, false, &error), qPrintable(error));
        };
        if (editedHere) editHere(180, QStringLiteral("0733000222"));
        shop->setFixedNow(at(13));
        const backup::RestoreOutcome outcome = backup::importBackup(*shop, fromDevice, password);
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        const auto priceHere = [&] {
            for (const InventoryItem &item : shop->listInventoryItems(tenant, false))
                if (item.id == QLatin1String("led-bulb")) return item.unit_price;
            return -1.0;
        };
        const auto phoneHere = [&] {
            for (const Customer &c : shop->listCustomers(tenant))
                if (c.id == amina.id) return c.phone;
            return QString();
        };
        QCOMPARE(priceHere(), price);
        QCOMPARE(phoneHere(), phone);
        QCOMPARE(outcome.kept, kept);

        // Later here, an edit; the same file again changes nothing of it.
        shop->setFixedNow(at(14));
        editHere(190, QStringLiteral("0755000444"));
        const backup::RestoreOutcome again = backup::importBackup(*shop, fromDevice, password);
        QVERIFY2(again.restored > 0, qPrintable(again.error));
        QCOMPARE(priceHere(), 190.0);
        QCOMPARE(phoneHere(), QStringLiteral("0755000444"));
    }

    // A file from before backups named their vault and carried their rows'
    // stamps still restores, and merges as it did: by this vault's own
    // stamps, an edit made after it stays.
    void anOlderFileWithoutItsVaultsNameRestores()
    {
        FreshVault<VaultDatabase> shop;
        QVERIFY2(shop.open().isEmpty(), qPrintable(shop.lastError));
        const QString tenant = shop->currentTenantId();
        shop->setFixedNow(at(9));
        QString error;
        QVERIFY2(shop->saveInventoryItem(bulb(tenant), false, &error), qPrintable(error));
        shop->setFixedNow(at(10));
        QByteArray json;
        QVERIFY2(backup::openDocument(exported(*shop), QString(), *shop, &json, &error), qPrintable(error));
        QJsonObject root = QJsonDocument::fromJson(json).object();
        QVERIFY(root.contains(QStringLiteral("vault_id")));
        QVERIFY(root.contains(QStringLiteral("row_versions")));
        root.remove(QStringLiteral("vault_id"));
        root.remove(QStringLiteral("row_versions"));
        const QByteArray older = backup::sealDocument(QJsonDocument(root).toJson(QJsonDocument::Compact), QString(), *shop);

        shop->setFixedNow(at(11));
        InventoryItem item = bulb(tenant);
        item.unit_price = 175;
        QVERIFY2(shop->saveInventoryItem(item, false, &error), qPrintable(error));
        const backup::RestoreOutcome outcome = backup::importBackup(*shop, older, QString());
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        QVERIFY(outcome.kept >= 1);
        bool found = false;
        for (const InventoryItem &held : shop->listInventoryItems(tenant, false)) {
            if (held.id != item.id) continue;
            found = true;
            QCOMPARE(held.unit_price, 175.0);
        }
        QVERIFY(found);
    }

    void backupOfANewerFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("restored");
        QTest::newRow("this program's format") << QString::fromLatin1(backup::kFormatVersion) << true;
        QTest::newRow("an older format") << QStringLiteral("1.2") << true;
        QTest::newRow("a newer minor format") << QStringLiteral("1.4") << false;
        QTest::newRow("a newer major format") << QStringLiteral("2.0") << false;
        QTest::newRow("a newer patch of this format") << QString::fromLatin1(backup::kFormatVersion) + ".1" << false;
    }

    // A backup written by a newer program is refused whole, naming its
    // format, rather than restored in part as a plain success.
    void backupOfANewerFormat()
    {
        QFETCH(QString, format);
        QFETCH(bool, restored);
        FreshVault<VaultDatabase> shop;
        QVERIFY2(shop.open().isEmpty(), qPrintable(shop.lastError));
        const QString tenant = shop->currentTenantId();
        shop->setFixedNow(at(9));
        QString error;
        QVERIFY2(shop->saveInventoryItem(bulb(tenant), false, &error), qPrintable(error));
        shop->setFixedNow(at(10));
        QJsonObject root;
        QVERIFY2(backup::openBackup(*shop, exported(*shop), QString(), &root, &error), qPrintable(error));
        // A product only the backup holds shows whether anything went in.
        QJsonArray products = root.value(QStringLiteral("inventory")).toArray();
        QVERIFY(!products.isEmpty());
        QJsonObject torch = products.first().toObject();
        torch.insert(QStringLiteral("id"), QStringLiteral("torch"));
        torch.insert(QStringLiteral("name"), QStringLiteral("Torch"));
        products.append(torch);
        root.insert(QStringLiteral("inventory"), products);
        root.insert(QStringLiteral("version"), format);

        const backup::RestoreOutcome outcome = backup::applyBackup(*shop, root);
        bool hasTorch = false;
        for (const InventoryItem &item : shop->listInventoryItems(tenant, false))
            hasTorch = hasTorch || item.id == QLatin1String("torch");
        QCOMPARE(hasTorch, restored);
        if (restored) {
            QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
            return;
        }
        QVERIFY2(outcome.error.contains(QStringLiteral("format %1").arg(format)), qPrintable(outcome.error));
        QVERIFY2(outcome.error.contains(QStringLiteral("Nothing was restored")), qPrintable(outcome.error));
    }
};

QTEST_GUILESS_MAIN(TestRestoreKeeps)
#include "tst_restorekeeps.moc"
