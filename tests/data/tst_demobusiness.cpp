// The demonstration business: what it holds, the demo session, one
// transaction (all or nothing), no sync rows, hashed PINs, a second seeding
// that adds nothing, and a demo vault that the figures read.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/staff/StaffPinHash.h"
#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/BusinessFigures.h"
#include "records/CatalogueRecords.h"
#include "records/CustomerMessages.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/StaffRecords.h"
#include "records/access/StaffRole.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

using Vault = FreshVault<VaultDatabase>;

// Wednesday 18 March 2026, noon in Nairobi.
const QDateTime kNow = QDateTime(QDate(2026, 3, 18), QTime(9, 0, 0), Qt::UTC);
// The seeding files its records under this fixed tenant id, so the tests can ask for them without
// first reading which tenant is current.
const QString kDemo = QString::fromLatin1(kDemoTenantId);

// Row counts of every table the demo writes, and of the outbox.
QStringList tableCounts(const QString &path)
{
    // The rows are counted from the file at this path, for every tenant and not just the demo's.
    // Table names are spliced into the SQL because SQLite cannot bind an identifier; they come
    // only from the literals in this loop.
    SqliteProbe probe(path);
    QStringList counts;
    for (const char *table :
         {"inventory_categories", "inventory_items", "customers", "positions", "staff_members", "roles",
          "departments", "ledger_accounts", "fx_rates", "documents", "customer_feedback", "vendors",
          "expenses_bills", "journal_entries", "sync_outbox", "secure_kv"})
        counts << QStringLiteral("%1=%2")
                      .arg(QLatin1String(table))
                      .arg(probe.count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))));
    // Each entry reads like "customers=2", so two lists compare in one step and a mismatch names
    // the table that changed. The table order is fixed by the loop, which keeps lists from
    // different moments comparable.
    return counts;
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so each one
// starts from an unseeded vault and no test may rely on what another has written.
class TestDemoBusiness : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void demoSession_data();
    void demoSession();
    void catalogueAndPeople();
    void papersOfTheWeek();
    void staffPinsAreHashedDemoPins();
    void nothingQueuedForSync();
    void secondSeedingAddsNothing();
    void failedStepLeavesNoDemo();
    void figuresReadTheDemo();

private:
    VaultDatabase *vault() { return m_fresh->get(); }
    // A failed check in here returns from this helper only, and the calling test carries on with
    // its own checks. The role decides whose session the seeding opens, not which records it
    // writes.
    void seed(const QString &role = QStringLiteral("owner"))
    {
        QString error;
        QVERIFY2(vault()->seedDemoBusiness(role, &error), qPrintable(error));
    }
    // Owns the vault of the running test. Pointers from vault() are good only until cleanup()
    // resets this.
    std::unique_ptr<Vault> m_fresh;
};

void TestDemoBusiness::initTestCase()
{
    // A cheaper PIN hash keeps the seeding quick; the form is the same.
    QVERIFY(setStaffPinHashCost({10, 8, 1}));
    // The expected dates and day totals assume local time at UTC+3, where kNow is noon. tzset()
    // makes the C library take up the changed variable, and both come before the first vault is
    // made.
    qputenv("TZ", "Africa/Nairobi");
    tzset();
}

void TestDemoBusiness::init()
{
    m_fresh = std::make_unique<Vault>();
    // open() returns a text, and an empty one means success.
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // The clock must stand still before anything is seeded: the demo's papers are dated back from
    // it, and the tests compare those dates and the day's and month's totals with fixed values.
    vault()->setFixedNow(kNow);
}

void TestDemoBusiness::cleanup()
{
    m_fresh.reset();
}

// The last row covers the fallback. An unlisted role such as "auditor" gets the owner's display
// name but keeps its own word elsewhere: the user id is "demo-auditor" and the token ends in
// "-auditor".
void TestDemoBusiness::demoSession_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("name");
    QTest::addRow("cashier") << "cashier"
                             << "Demo Cashier (Cashier)";
    QTest::addRow("manager") << "manager"
                             << "Demo Manager (Manager)";
    QTest::addRow("owner") << "owner"
                           << "Demo Owner (Owner)";
    QTest::addRow("any other role") << "auditor"
                                    << "Demo Owner (Owner)";
}

void TestDemoBusiness::demoSession()
{
    QFETCH(QString, role);
    QFETCH(QString, name);
    // Both values are set beforehand so that the checks for empty ones further down prove the
    // seeding clears them; on a fresh vault they could pass without that.
    vault()->setActiveRoleOverride(QStringLiteral("cashier"));
    vault()->setActiveOperatorStaffId(QStringLiteral("someone"));
    // The spies start after the two setters, so only signals sent during the seeding are counted.
    QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
    QSignalSpy permissions(vault(), &VaultDatabase::permissionsChanged);
    seed(role);

    QCOMPARE(vault()->currentTenantId(), kDemo);
    const TenantProfile business = vault()->loadTenantProfile();
    QCOMPARE(business.name, QStringLiteral("Demo Trading Company"));
    QVERIFY(business.is_demo);
    QCOMPARE(business.base_currency, QStringLiteral("KES"));
    QCOMPARE(business.timezone, QStringLiteral("Africa/Nairobi"));
    const UserProfile user = vault()->loadUserProfile();
    QCOMPARE(user.id, QStringLiteral("demo-") + role);
    QCOMPARE(user.name, name);
    QCOMPARE(user.role, role);
    QCOMPARE(user.tenant_id, kDemo);
    QCOMPARE(user.branch_name, QStringLiteral("Nairobi CBD Flagship"));
    // The wildcard is expected for every role in the table, the cashier included.
    QCOMPARE(user.permissions, QStringList{QStringLiteral("*")});
    QVERIFY(user.email.startsWith(role + QLatin1Char('@')));
    QCOMPARE(vault()->authToken(), QStringLiteral("offline-demo-session-") + role);
    QCOMPARE(vault()->activeRoleOverride(), QString());
    QCOMPARE(vault()->activeOperatorStaffId(), QString());
    QVERIFY(!changed.isEmpty());
    QVERIFY(!permissions.isEmpty());
}

void TestDemoBusiness::catalogueAndPeople()
{
    seed();
    QStringList categories;
    for (const InventoryCategory &c : vault()->listInventoryCategories(kDemo))
        categories << c.name + QLatin1Char(' ') + c.color;
    // This list is compared unsorted, so the order in which the vault returns categories is part
    // of the check. The loop over the items relies on the same order when it picks a category by
    // its index.
    QCOMPARE(categories, QStringList({"Beverages & Groceries #10B981", "Electronics & POS Hardware #4F46E5",
                                      "Office Supplies #F59E0B"}));
    const std::vector<InventoryCategory> cats = vault()->listInventoryCategories(kDemo);
    const std::vector<InventoryItem> items = vault()->listInventoryItems(kDemo, false);
    QCOMPARE(int(items.size()), 7);
    for (const InventoryItem &item : items) {
        // The first letter of the SKU gives the category's index: B is 0, E is 1, anything else is
        // 2. ELC-102 therefore belongs to cats[1], the electronics.
        const int expected = item.sku.startsWith('B') ? 0 : item.sku.startsWith('E') ? 1 : 2;
        QCOMPARE(item.category_id, cats[std::size_t(expected)].id);
        QCOMPARE(item.tax_rate, 16.0);
        QCOMPARE(item.currency, QStringLiteral("KES"));
        if (item.sku == QLatin1String("ELC-102")) {
            QCOMPARE(item.name, QStringLiteral("80mm Thermal Receipt Printer"));
            QCOMPARE(item.barcode, QStringLiteral("616110002002"));
            // A stock of 4 against a threshold of 5 puts the printer among the low-stock items
            // that figuresReadTheDemo() expects.
            QCOMPARE(item.stock_qty, 4.0);
            QCOMPARE(item.low_stock_threshold, 5.0);
            QCOMPARE(item.unit_price, 14800.0);
            QCOMPARE(item.cost_price, 9800.0);
        }
    }
    QStringList customers;
    for (const Customer &c : vault()->listCustomers(kDemo))
        customers << c.name + QLatin1Char('/') + c.lpo_no;
    // Sorted here, so the order in which the vault lists customers does not matter to this check.
    customers.sort();
    QCOMPARE(customers, QStringList({"Kilimani Bistro Ltd/LPO-8841", "Westlands Tech Hub/LPO-9012"}));

    QStringList positions;
    for (const StaffPosition &p : vault()->listStaffPositions(kDemo))
        positions << p.name;
    positions.sort();
    QCOMPARE(positions, QStringList({"Senior Cashier", "Store Manager"}));

    QCOMPARE(int(vault()->listFxRates(QStringLiteral("KES")).size()), 5);
    // Ten shillings giving 286 means a seeded rate of 28.6, used in the direction from KES to UGX.
    QCOMPARE(vault()->convertCurrency(QStringLiteral("KES"), QStringLiteral("UGX"), 10), 286.0);

    QStringList vendors;
    // Remembered from the vendor loop so that the rent bill below can be checked to point at this
    // very vendor's id, not merely at a similar name.
    QString landlordId;
    for (const Vendor &v : vault()->listVendors(kDemo)) {
        vendors << v.name + QLatin1Char('/') + v.default_expense_code;
        if (v.name == QLatin1String("CBD Commercial Properties")) landlordId = v.id;
    }
    // The landlord the rent is paid to is a supplier too.
    QCOMPARE(vendors, QStringList({"CBD Commercial Properties/6000", "Highland Roasters & Packaging Ltd/5000",
                                   "Kenya Power & Fiber Utilities/6100"}));

    QStringList bills;
    for (const ExpenseBill &b : vault()->listExpenseBills(kDemo, QString())) {
        bills
            << QStringLiteral("%1 %2 %3 %4").arg(b.ref_number, b.status, b.expense_date).arg(b.total_amount);
        if (b.ref_number == QLatin1String("EXP-DEMO-001")) QCOMPARE(b.vendor_id, landlordId);
        // Thirty days after the bill's own date of 14 March.
        if (b.ref_number == QLatin1String("BILL-DEMO-101"))
            QCOMPARE(b.due_date, QStringLiteral("2026-04-13"));
    }
    bills.sort();
    QCOMPARE(bills, QStringList({"BILL-DEMO-101 unpaid 2026-03-14 20880",
                                 "EXP-DEMO-001 paid 2026-03-13 17400", "EXP-DEMO-002 paid 2026-03-16 4640"}));

    const std::vector<CustomerFeedback> messages = vault()->listCustomerFeedback(kDemo);
    QCOMPARE(int(messages.size()), 1);
    QCOMPARE(messages.front().sentiment, QStringLiteral("positive"));
    QVERIFY(messages.front().customer_id.isEmpty());
}

void TestDemoBusiness::papersOfTheWeek()
{
    seed();
    // Keyed by number, so two papers sharing a number would collapse into one and the count of 13
    // would fail. A number that is not there yields an empty document, whose fields then fail
    // their comparisons.
    QHash<QString, FinancialDocument> byNumber;
    for (const FinancialDocument &d : vault()->listDocuments(kDemo, QString()))
        byNumber.insert(d.doc_number, d);
    QCOMPARE(byNumber.size(), 13);
    const FinancialDocument first = byNumber.value(QStringLiteral("RCP-DEMO-001"));
    // Six days before the fixed clock; RCP-DEMO-007 falls on the day itself. Together the two pin
    // both ends of the week.
    QCOMPARE(first.created_at, QStringLiteral("2026-03-12T09:00:00Z"));
    QCOMPARE(first.customer_name, QStringLiteral("Walk-in Customer"));
    QCOMPARE(first.payment_method, QStringLiteral("M-Pesa"));
    QVERIFY(first.is_synced);
    const FinancialDocument last = byNumber.value(QStringLiteral("RCP-DEMO-007"));
    QCOMPARE(last.created_at, QStringLiteral("2026-03-18T09:00:00Z"));
    const FinancialDocument six = byNumber.value(QStringLiteral("RCP-DEMO-006"));
    QCOMPARE(six.customer_name, QStringLiteral("Kilimani Bistro Ltd"));
    QCOMPARE(six.payment_method, QStringLiteral("Cash"));
    // Nine units at 1,250 make 11,250; 16 % of that is 1,800, and the two add up to 13,050.
    QCOMPARE(six.subtotal, 11250.0);
    QCOMPARE(six.tax_total, 1800.0);
    QCOMPARE(six.grand_total, 13050.0);
    QCOMPARE(six.line_items.size(), 1);
    QCOMPARE(six.line_items.front().qty, 9.0);
    QCOMPARE(six.local_uuid, six.id);

    const FinancialDocument invoice = byNumber.value(QStringLiteral("INV-DEMO-1001"));
    QCOMPARE(invoice.status, QStringLiteral("sent"));
    // Two printers at 14,800 are 29,600, and 16 % tax brings that to 34,336. figuresReadTheDemo()
    // meets the same amount again as today's sale on account and as the balance outstanding.
    QCOMPARE(invoice.grand_total, 34336.0);
    // The invoice's stamp is the clock's moment with milliseconds, whereas the receipts' stamps
    // above carry none, so the two forms are not interchangeable in these comparisons.
    QCOMPARE(invoice.created_at, kNow.toString(Qt::ISODateWithMs));
    // Priced at the coffee's cost of 820, not its selling price: 25 units are 20,500, or 23,780
    // with tax.
    QCOMPARE(byNumber.value(QStringLiteral("LPO-DEMO-0001")).grand_total, 25 * 820 * 1.16);
    QCOMPARE(byNumber.value(QStringLiteral("QUO-DEMO-0001")).created_at,
             QStringLiteral("2026-03-17T09:00:00Z"));
    QCOMPARE(byNumber.value(QStringLiteral("DLV-DEMO-0001")).line_items.front().item_id,
             invoice.line_items.front().item_id);

    // The statements: the books as they stood before them (worked out by hand).
    const FinancialDocument trial = byNumber.value(QStringLiteral("TB-DEMO-0001"));
    QCOMPARE(trial.doc_type, QStringLiteral("financial_statement"));
    // With the cost of what the week sold on the debit side: 38 coffees at
    // 820 and the two invoiced printers at 9,800 (50,760).
    QCOMPARE(trial.grand_total, 324806.0 + 50760.0);
    QCOMPARE(trial.subtotal, 324806.0 + 50760.0);
    QVERIFY(trial.line_items.isEmpty());
    // Compared as parsed objects, so spacing in the stored text makes no difference, while an
    // extra key would fail.
    QCOMPARE(QJsonDocument::fromJson(trial.metadata.toUtf8()).object(),
             QJsonObject({{"statement_kind", "trial_balance"}}));
    const FinancialDocument sheet = byNumber.value(QStringLiteral("SD-DEMO-0001"));
    QCOMPARE(sheet.grand_total, 270406.0);
    QCOMPARE(sheet.customer_name, QStringLiteral("Balance Sheet (Statement of Financial Position)"));
    // The middle dot takes two bytes in UTF-8, so this literal needs fromUtf8(); read as Latin-1
    // it would become two characters.
    QCOMPARE(trial.customer_name, QString::fromUtf8("Trial Balance (Balanced \u00b7 Debits = Credits)"));
}

void TestDemoBusiness::staffPinsAreHashedDemoPins()
{
    seed();
    // A staff row holds only the id of its role, so the roles are indexed first to compare by
    // slug.
    QHash<QString, QString> slugById;
    for (const StaffRole &r : vault()->listRoles(kDemo))
        slugById.insert(r.id, r.slug);
    const std::vector<StaffMember> staff = vault()->listStaffMembers(kDemo);
    QCOMPARE(int(staff.size()), 2);
    for (const StaffMember &m : staff) {
        const bool manager = m.name == QLatin1String("Demo Manager");
        QCOMPARE(m.employee_id, QLatin1String(manager ? "EMP-0001" : "EMP-0002"));
        QCOMPARE(slugById.value(m.role_id), QLatin1String(manager ? "manager" : "cashier"));
        QCOMPARE(m.salary, manager ? 85000.0 : 48000.0);
        QCOMPARE(m.card_version, 1);
        // The PINs are asked of the vault and not written out here, so the test holds whatever
        // they are, as long as they are four characters long.
        const QString pin = manager ? vault()->demoManagerPin() : vault()->demoCashierPin();
        QCOMPARE(pin.size(), 4);
        QVERIFY(m.login_pin_hash != pin);
        QVERIFY2(!staffPinHashIsOutdated(m.login_pin_hash), "hashed like any staff PIN today");
        QVERIFY(VaultDatabase::verifyStaffPin(pin, m.login_pin_hash));
        // Each hash must also refuse the other person's PIN, which requires the two demo PINs to
        // differ.
        QVERIFY(!VaultDatabase::verifyStaffPin(
            manager ? vault()->demoCashierPin() : vault()->demoManagerPin(), m.login_pin_hash));
    }
}

void TestDemoBusiness::nothingQueuedForSync()
{
    seed();
    // pendingOutboxCount() is asked about the demo tenant only; the direct count after it takes in
    // every row of the outbox, whatever its tenant or state.
    QCOMPARE(vault()->pendingOutboxCount(kDemo), 0);
    SqliteProbe probe(vault()->databasePath());
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM sync_outbox")), 0);
}

void TestDemoBusiness::secondSeedingAddsNothing()
{
    seed(QStringLiteral("owner"));
    const QStringList first = tableCounts(vault()->databasePath());
    QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
    QSignalSpy permissions(vault(), &VaultDatabase::permissionsChanged);
    // Another role on purpose: the session's name and token must change while every table keeps
    // its row count, secure_kv included, so session values are replaced and not added.
    seed(QStringLiteral("cashier"));
    QCOMPARE(tableCounts(vault()->databasePath()), first);
    QCOMPARE(vault()->loadUserProfile().name, QStringLiteral("Demo Cashier (Cashier)"));
    QCOMPARE(vault()->authToken(), QStringLiteral("offline-demo-session-cashier"));
    QVERIFY(!changed.isEmpty());
    QVERIFY(!permissions.isEmpty());
}

void TestDemoBusiness::failedStepLeavesNoDemo()
{
    const QString tenantBefore = vault()->currentTenantId();
    const QStringList before = tableCounts(vault()->databasePath());
    {
        SqliteProbe probe(vault()->databasePath());
        // ABORT undoes only the refused statement and leaves an open SQLite transaction standing.
        // The rows written by earlier steps vanish only if the seeding itself rolls back, which is
        // what the later comparison of counts shows.
        QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse_bills BEFORE INSERT ON expenses_bills "
                                          "BEGIN SELECT RAISE(ABORT, 'disk full'); END;")));
    }
    QString error;
    QVERIFY(!vault()->seedDemoBusiness(QStringLiteral("owner"), &error));
    // The message has to name the paper that was refused, here the first bill the seeding tries to
    // insert.
    QVERIFY2(error.contains(QStringLiteral("EXP-DEMO-001")), qPrintable(error));
    // The session must not move either: the earlier tenant stays current and no token is stored.
    QCOMPARE(vault()->currentTenantId(), tenantBefore);
    QVERIFY(vault()->authToken().isEmpty());
    QCOMPARE(tableCounts(vault()->databasePath()), before);
    QVERIFY(vault()->listInventoryItems(kDemo, false).empty());
}

void TestDemoBusiness::figuresReadTheDemo()
{
    seed();
    const DashboardSnapshot s = vault()->dashboardSnapshot(kDemo);
    // Receipt 7 (4 x 1250 + 16 %) and the invoice sent to the tech hub
    // today, a sale on account as the books post it.
    QCOMPARE(s.today_revenue, 5800.0 + 34336.0);
    // The receipts all fall between 12 and 18 March, so the month holds the whole week: 38 coffees
    // at 1,250 are 47,500, or 55,100 with tax, plus the invoice.
    QCOMPARE(s.month_revenue, 55100.0 + 34336.0);
    QCOMPARE(s.month_invoice_count, 1);
    QCOMPARE(s.outstanding_amount, 34336.0);
    // The snapshot lists eight papers although the demo holds thirteen.
    QCOMPARE(int(s.recent_documents.size()), 8);
    QStringList low;
    for (const InventoryItem &item : s.low_stock_items)
        low << item.sku;
    QCOMPARE(low, QStringList({"ELC-102", "BEV-003", "OFF-201"}));

    double debits = 0, credits = 0;
    QHash<QString, double> balance;
    for (const LedgerAccount &a : vault()->computeAccountBalances(kDemo)) {
        balance.insert(a.code, a.balance);
        // Each balance counts on its account's normal side: assets, cost of goods and expenses as
        // debits, all other types as credits. The books balance when the two sums meet.
        const bool debitNormal = a.account_type == QLatin1String("Asset") ||
                                 a.account_type == QLatin1String("COGS") ||
                                 a.account_type == QLatin1String("Expense");
        (debitNormal ? debits : credits) += a.balance;
    }
    // The sums are built from doubles, so a tiny tolerance stands in for exact equality.
    QVERIFY(qAbs(debits - credits) < 1e-6);
    QCOMPARE(balance.value("1200"), 203010.0);
    QCOMPARE(balance.value("1020"), 20010.0);
    // Sales before tax: 47,500 for the coffees and 29,600 for the two invoiced printers.
    QCOMPARE(balance.value("4000"), 77100.0);

    const std::vector<StaffSalesRank> ranks = vault()->rankStaffSales(kDemo);
    // All the demo's counted sales fall under one name, so the ranking has a single entry.
    QCOMPARE(int(ranks.size()), 1);
    QCOMPARE(ranks.front().staff_name, QStringLiteral("Counter / Store Cashier"));
    QCOMPARE(ranks.front().sales_count, 8);
}

// Runs on a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDemoBusiness)
#include "tst_demobusiness.moc"
