// The owners of the ledger, supplier, Z report, message, category and customer
// tables: a delete keeps to one business and reports what SQLite did, a write
// that fails leaves nothing of its operation, a journal, supplier or bill
// never overwrites another business's row with the same id, and a flush or
// reset of one business goes through the owners and leaves every other
// business's rows.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/CatalogueRecords.h"
#include "records/CustomerMessages.h"
#include "records/Parties.h"
#include "records/ZReport.h"
#include "vault/BusinessScope.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

using Vault = FreshVault<VaultDatabase>;

// kMine is the business the vaults are opened for. Rows of kTheirs are written inside an
// AnotherBusiness scope or with raw SQL through the probe.
const QString kMine = QStringLiteral("t1");
const QString kTheirs = QStringLiteral("t2");

// Builds a balanced entry: the same amount is debited to 6600 and credited to 1200, 100 against
// 100 by default. The order of the lines matters, as reconciliationCommitsWhole() moves lines[1],
// the credit, to another account. The memo is read back by clearingOneBusinessLeavesTheOthers().
JournalEntry journal(const QString &tenant, const QString &id = QString(), double amount = 100.0)
{
    JournalEntry e;
    e.tenant_id = tenant;
    e.id = id;
    e.memo = QStringLiteral("Stock write-off");
    JournalLine debit;
    debit.account_code = QStringLiteral("6600");
    debit.debit = amount;
    JournalLine credit;
    credit.account_code = QStringLiteral("1200");
    credit.credit = amount;
    e.lines = {debit, credit};
    return e;
}

// An unpaid bill whose total equals its subtotal. A test that needs a paid one changes status and
// the account itself, and the notes are compared again after the clearing test.
ExpenseBill bill(const QString &tenant, const QString &id = QString())
{
    ExpenseBill b;
    b.tenant_id = tenant;
    b.id = id;
    b.record_type = QStringLiteral("bill");
    b.vendor_name = QStringLiteral("Acme");
    b.subtotal = 100;
    b.total_amount = 100;
    b.status = QStringLiteral("unpaid");
    b.notes = QStringLiteral("Net 30 from the invoice date");
    return b;
}

// The phone is the same for every vendor because the clearing test looks for exactly this number
// in the rows that stay.
Vendor vendor(const QString &tenant, const QString &id, const QString &name)
{
    Vendor v;
    v.tenant_id = tenant;
    v.id = id;
    v.name = name;
    v.phone = QStringLiteral("0712345678");
    return v;
}

// One row of every table the owners here keep, for one business.
bool seedBusiness(VaultDatabase &vault, const QString &tenant)
{
    // From here on ok carries the first failure: once it is false, each later && skips its save
    // and the function returns false.
    bool ok = vault.postJournalEntry(journal(tenant), true);
    ok = ok && vault.saveVendor(vendor(tenant, QString(), QStringLiteral("Acme")), true);
    ok = ok && vault.saveExpenseBill(bill(tenant), true);
    // The result of this call does not reach ok. The clearing test notices a missing chart by
    // requiring at least one ledger_accounts row.
    vault.ensureDefaultChartOfAccounts(tenant);
    ZReport z;
    z.tenant_id = tenant;
    z.gross_sales = 500;
    ok = ok && vault.saveZReport(z, true);
    PromotionCampaign campaign;
    campaign.tenant_id = tenant;
    campaign.title = QStringLiteral("Easter offer");
    campaign.message = QStringLiteral("10% off all week");
    ok = ok && vault.savePromotionCampaign(campaign);
    CustomerFeedback feedback;
    feedback.tenant_id = tenant;
    feedback.message = QStringLiteral("Quick service");
    ok = ok && vault.saveCustomerFeedback(feedback);
    InventoryCategory category;
    // The tenant is part of the id, giving "t1-cat" and "t2-cat", so seeding a second business
    // cannot collide with the first. The customer id below is built the same way.
    category.id = tenant + QStringLiteral("-cat");
    category.tenant_id = tenant;
    category.name = QStringLiteral("Flour");
    ok = ok && vault.saveInventoryCategory(category, true);
    Customer customer;
    customer.id = tenant + QStringLiteral("-cust");
    customer.tenant_id = tenant;
    customer.name = QStringLiteral("Wanjiku");
    ok = ok && vault.saveCustomer(customer, true);
    return ok;
}

// Each table listed here needs a row from seedBusiness(), since the clearing test fails on an
// empty one. sync_outbox is left out because that test counts it separately.
const QStringList &ownedTables()
{
    static const QStringList tables{
        QStringLiteral("journal_entries"),   QStringLiteral("vendors"),
        QStringLiteral("expenses_bills"),    QStringLiteral("ledger_accounts"),
        QStringLiteral("z_reports"),         QStringLiteral("campaigns"),
        QStringLiteral("customer_feedback"), QStringLiteral("inventory_categories"),
        QStringLiteral("customers")};
    return tables;
}

// SQL cannot bind a table name, so it is put into the text with arg(), while the tenant is bound
// as a value.
int rowsOf(SqliteProbe &probe, const QString &table, const QString &tenant)
{
    return probe.count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE tenant_id = ?;").arg(table), {tenant});
}

// Saves a record of `tenant` under the id "shared", labelled `label` (its
// number, reference or name).
using SaveShared =
    std::function<bool(VaultDatabase &, const QString &tenant, const QString &label, QString *)>;

// The label goes into entry_number, which is the labelColumn of the "journal entry" data row. The
// two must change together, or the test reads a column the save never labelled.
bool saveSharedJournal(VaultDatabase &vault, const QString &tenant, const QString &label, QString *error)
{
    JournalEntry e = journal(tenant, QStringLiteral("shared"));
    e.entry_number = label;
    return vault.postJournalEntry(e, true, error);
}

// For a supplier the label is the name itself, so the data row reads the name column.
bool saveSharedVendor(VaultDatabase &vault, const QString &tenant, const QString &label, QString *error)
{
    return vault.saveVendor(vendor(tenant, QStringLiteral("shared"), label), true, error);
}

// The vendor name stays the same for every bill, so the label goes into ref_number, where the two
// saves can be told apart.
bool saveSharedBill(VaultDatabase &vault, const QString &tenant, const QString &label, QString *error)
{
    ExpenseBill b = bill(tenant, QStringLiteral("shared"));
    b.ref_number = label;
    return vault.saveExpenseBill(b, true, error);
}

} // namespace

// Lets QVariant carry the std::function, which the "save" test column needs. The macro specialises
// a Qt template and therefore stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(SaveShared)

class TestTableOwners : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests. A slot ending in _data is not a test of its own: it
    // supplies the rows for the slot with the same name.
    void deletesReportTheirRealResult_data();
    void deletesReportTheirRealResult();
    void deleteOfMissingRowFails();
    void otherBusinessIdNeverOverwritten_data();
    void otherBusinessIdNeverOverwritten();
    void reconciliationCommitsWhole();
    void categoryDeleteCommitsWhole();
    void wipeOnClosedVault();
    void wipeLeavesSerialsAndZReports();
    void clearingOneBusinessLeavesTheOthers_data();
    void clearingOneBusinessLeavesTheOthers();
};

// The table name drives the whole test: it selects the delete method, the insert statement and the
// table that is counted and given the trigger.
void TestTableOwners::deletesReportTheirRealResult_data()
{
    QTest::addColumn<QString>("table");
    QTest::addRow("customers") << "customers";
    QTest::addRow("vendors") << "vendors";
    QTest::addRow("expenses_bills") << "expenses_bills";
    QTest::addRow("journal_entries") << "journal_entries";
}

void TestTableOwners::deletesReportTheirRealResult()
{
    QFETCH(QString, table);
    Vault fresh;
    QCOMPARE(fresh.openFor(kMine), QString());
    // Attached before the first delete, so its count adds up over the whole test: only the one
    // delete that succeeds may raise it.
    QSignalSpy dataChanges(fresh.get(), &VaultDatabase::dataChanged);
    // Journal entries are the fallthrough case, so a new data row needs its own branch here and in
    // the insert text below. Otherwise it would be tested against the journal owner.
    auto remove = [&](const QString &tenant, const QString &id) {
        if (table == "customers") return fresh->deleteCustomer(tenant, id);
        if (table == "vendors") return fresh->deleteVendor(tenant, id);
        if (table == "expenses_bills") return fresh->deleteExpenseBill(tenant, id);
        return fresh->deleteJournalEntry(tenant, id);
    };
    SqliteProbe probe(fresh->databasePath());
    QString error;
    // One row of each business, with just the columns the table requires.
    const QString insert =
        table == "customers" ? "INSERT INTO customers(id, tenant_id, name_enc) VALUES(?,?,'x');"
        : table == "vendors" ? "INSERT INTO vendors(id, tenant_id, name, updated_at) VALUES(?,?,'x','x');"
        : table == "expenses_bills" ? "INSERT INTO expenses_bills(id, tenant_id, ref_number, expense_date, "
                                      "updated_at) VALUES(?,?,'x','x','x');"
                                    : "INSERT INTO journal_entries(id, tenant_id, entry_number, entry_date, "
                                      "lines_enc, created_at) VALUES(?,?,'x','x','','x');";
    // The rows go in through the probe and not through the owners, so they queue no signal from
    // the vault. The insert's result is not looked at; the count of 2 below confirms both rows.
    probe.column(insert, {"r1", "t1"});
    probe.column(insert, {"r2", "t2"});
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(table)), 2);

    // Another business's id is not touched, and the delete says it removed nothing.
    QVERIFY(!remove(QStringLiteral("t1"), QStringLiteral("r2")));
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(table)), 2);
    QVERIFY(remove(QStringLiteral("t1"), QStringLiteral("r1")));
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(table)), 1);
    // Two deletes were tried so far and one removed a row, so one signal is right: the attempt on
    // r2 must not announce a change.
    QCOMPARE(dataChanges.count(), 1);

    // A delete that SQLite refuses is reported as a failure and changes nothing.
    QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON %1 "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                           .arg(table),
                       &error));
    QVERIFY(!remove(QStringLiteral("t2"), QStringLiteral("r2")));
    // r1 is already gone, so the one row counted is r2, still in place. The signal count also
    // stays at 1.
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(table)), 1);
    QCOMPARE(dataChanges.count(), 1);

    fresh->close();
    // With the vault closed the delete has to return false as well, not report a success it could
    // not carry out.
    QVERIFY(!remove(QStringLiteral("t2"), QStringLiteral("r2")));
}

// A delete of an id the business does not hold removed nothing, and says so.
void TestTableOwners::deleteOfMissingRowFails()
{
    Vault fresh;
    QCOMPARE(fresh.openFor(kMine), QString());
    QSignalSpy dataChanges(fresh.get(), &VaultDatabase::dataChanged);
    // No vendor was saved in this fresh vault, so the id matches nothing. The statement itself is
    // no error for SQLite, which is why the owner has to look at the number of rows removed.
    QVERIFY(!fresh->deleteVendor(QStringLiteral("t1"), QStringLiteral("nope")));
    QCOMPARE(dataChanges.count(), 0);
}

// A save under an id another business already uses is refused whole: the
// other business's row keeps what it had and nothing is queued for sync.
void TestTableOwners::otherBusinessIdNeverOverwritten_data()
{
    using Save = SaveShared;
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("labelColumn");
    // The function under test is itself test data, so one test body covers three owners.
    QTest::addColumn<Save>("save");
    // Compared as a whole string, so a change of wording in an owner has to be made here too.
    QTest::addColumn<QString>("refusal");

    // A row value must have exactly the type its column was declared with, so the plain function
    // is wrapped in Save before it is streamed in.
    QTest::addRow("journal entry") << "journal_entries"
                                   << "entry_number" << Save(saveSharedJournal)
                                   << "This journal entry belongs to another business and was not changed.";
    QTest::addRow("supplier") << "vendors"
                              << "name" << Save(saveSharedVendor)
                              << "This supplier belongs to another business and was not changed.";
    QTest::addRow("bill") << "expenses_bills"
                          << "ref_number" << Save(saveSharedBill)
                          << "This record belongs to another business and was not changed.";
}

void TestTableOwners::otherBusinessIdNeverOverwritten()
{
    using Save = SaveShared;
    QFETCH(QString, table);
    QFETCH(QString, labelColumn);
    QFETCH(Save, save);
    QFETCH(QString, refusal);
    Vault fresh;
    QCOMPARE(fresh.openFor(kMine), QString());
    QString error;
    {
        // Written as that business (a vault holds the businesses signed in to it).
        const AnotherBusiness theirs(*fresh, kTheirs);
        QVERIFY2(save(*fresh, kTheirs, QStringLiteral("THEIRS-0001"), &error), qPrintable(error));
    }
    SqliteProbe probe(fresh->databasePath());
    // Joins owner and label so that one comparison checks both. For suppliers it reads tenant_id
    // || '|' || name from vendors and gives "t2|THEIRS-0001"; a changed owner or a changed label
    // would each show.
    const QString row =
        QStringLiteral("SELECT tenant_id || '|' || %1 FROM %2 WHERE id = 'shared';").arg(labelColumn, table);
    QCOMPARE(probe.value(row), QStringLiteral("t2|THEIRS-0001"));
    // Taken after the first save, so whatever that save queued is part of the baseline and only
    // the refused save could move the number.
    const int queued = probe.count(QStringLiteral("SELECT COUNT(*) FROM sync_outbox;"));
    // Also created after the first save, whose own signal would otherwise be counted.
    QSignalSpy dataChanges(fresh.get(), &VaultDatabase::dataChanged);

    // Emptied so that the text compared below can only come from the refused save.
    error.clear();
    QVERIFY(!save(*fresh, kMine, QStringLiteral("MINE-0001"), &error));
    QCOMPARE(error, refusal);
    QCOMPARE(probe.value(row), QStringLiteral("t2|THEIRS-0001"));
    // The refused save must not get around the clash by storing the record for kMine in some other
    // row either.
    QCOMPARE(rowsOf(probe, table, kMine), 0);
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM sync_outbox;")), queued);
    QCOMPARE(dataChanges.count(), 0);

    // The business that owns the id still saves it.
    const AnotherBusiness theirs(*fresh, kTheirs);
    // The same id with a new label: the refusal depends on who owns the row, not on the id being
    // taken, so the owner's update goes from THEIRS-0001 to THEIRS-0002.
    QVERIFY2(save(*fresh, kTheirs, QStringLiteral("THEIRS-0002"), &error), qPrintable(error));
    QCOMPARE(probe.value(row), QStringLiteral("t2|THEIRS-0002"));
}

// The statement balance on the account and the cleared marks on bills and
// journals are one write: when one of them is refused, none stays.
void TestTableOwners::reconciliationCommitsWhole()
{
    Vault fresh;
    QCOMPARE(fresh.openFor(kMine), QString());
    // Creates account 1010, the row that takes the statement balance and date.
    fresh->ensureDefaultChartOfAccounts(kMine);
    // A bill paid from the bank and a journal on the bank, both dated before
    // the statement: the records a reconciliation of 1010 marks.
    ExpenseBill paid = bill(kMine, QStringLiteral("bill-1"));
    // The helper makes an unpaid bill with no paying account, so status, account and date are set
    // here to make it a payment from 1010 ahead of the 2026-12-14 statement.
    paid.status = QStringLiteral("paid");
    paid.paid_from_account_code = QStringLiteral("1010");
    paid.expense_date = QStringLiteral("2026-12-01");
    QVERIFY(fresh->saveExpenseBill(paid, false));
    JournalEntry onBank = journal(kMine, QStringLiteral("jrn-1"));
    onBank.entry_date = QStringLiteral("2026-12-01");
    // lines[1] is the credit that journal() put on 1200. Moving it to 1010 makes the entry touch
    // the bank, and it stays balanced because only the account changes.
    onBank.lines[1].account_code = QStringLiteral("1010");
    QVERIFY(fresh->postJournalEntry(onBank, false));
    SqliteProbe probe(fresh->databasePath());
    // The trigger blocks just the mark on journals. The account and bill updates are free to
    // succeed, so the test can tell whether they are undone with it.
    QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse_mark BEFORE UPDATE OF is_reconciled ON "
                                      "journal_entries BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
    QSignalSpy dataChanges(fresh.get(), &VaultDatabase::dataChanged);

    QVERIFY(!fresh->reconcileLedgerAccount(kMine, QStringLiteral("1010"), QStringLiteral("2026-12-14"),
                                           {QStringLiteral("bill-1")}, {QStringLiteral("jrn-1")}, 5000.0));
    QCOMPARE(dataChanges.count(), 0);
    // The bar separates balance and date. A REAL zero joined as text reads "0.0", and nothing
    // follows the bar, so neither 5000.0 nor 2026-12-14 has stayed on the account.
    QCOMPARE(probe.value(QStringLiteral("SELECT reconciled_balance || '|' || last_reconciled_date FROM "
                                        "ledger_accounts WHERE tenant_id = 't1' AND code = '1010';")),
             QStringLiteral("0.0|"));
    // No trigger guards this table, so a 0 here means the failure on the journal kept the bill's
    // mark out too.
    QCOMPARE(probe.value(QStringLiteral("SELECT is_reconciled FROM expenses_bills WHERE id = 'bill-1';")),
             QStringLiteral("0"));

    QVERIFY(probe.exec(QStringLiteral("DROP TRIGGER refuse_mark;")));
    // The same arguments as before: with the trigger gone the call succeeds, so nothing else in
    // the setup was causing the failure.
    QVERIFY(fresh->reconcileLedgerAccount(kMine, QStringLiteral("1010"), QStringLiteral("2026-12-14"),
                                          {QStringLiteral("bill-1")}, {QStringLiteral("jrn-1")}, 5000.0));
    QCOMPARE(probe.value(QStringLiteral("SELECT is_reconciled FROM journal_entries WHERE id = 'jrn-1';")),
             QStringLiteral("1"));
}

// Deleting a category lifts its subcategories to the top, leaves its products
// uncategorised and removes it, all at once: a refused delete keeps all three.
void TestTableOwners::categoryDeleteCommitsWhole()
{
    Vault fresh;
    QCOMPARE(fresh.openFor(kMine), QString());
    InventoryCategory parent;
    parent.id = QStringLiteral("cat-food");
    parent.tenant_id = kMine;
    parent.name = QStringLiteral("Food");
    // Copying the parent carries the tenant over; id, name and parent_id are then replaced so that
    // the child hangs under cat-food.
    InventoryCategory child = parent;
    child.id = QStringLiteral("cat-flour");
    child.name = QStringLiteral("Flour");
    child.parent_id = parent.id;
    QVERIFY(fresh->saveInventoryCategory(parent, false));
    QVERIFY(fresh->saveInventoryCategory(child, false));
    SqliteProbe probe(fresh->databasePath());
    // The product is inserted directly, with just the columns this test needs. The trigger refuses
    // only the removal of the category, leaving the changes to the subcategory and the product
    // free to run and needing to be undone.
    QVERIFY(
        probe.exec(QStringLiteral("INSERT INTO inventory_items(id, tenant_id, category_id, name, updated_at) "
                                  "VALUES('i1', 't1', 'cat-food', 'Unga 2kg', 'x');"
                                  "CREATE TRIGGER refuse_delete BEFORE DELETE ON inventory_categories "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;")));

    QVERIFY(!fresh->deleteInventoryCategory(kMine, parent.id, true));
    QCOMPARE(
        probe.value(QStringLiteral("SELECT parent_id FROM inventory_categories WHERE id = 'cat-flour';")),
        QStringLiteral("cat-food"));
    QCOMPARE(probe.value(QStringLiteral("SELECT category_id FROM inventory_items WHERE id = 'i1';")),
             QStringLiteral("cat-food"));
    // The queued deletion belongs to the same operation: if it stayed behind, other devices could
    // be told to remove a category that still exists here.
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE operation = 'delete';")), 0);

    QVERIFY(probe.exec(QStringLiteral("DROP TRIGGER refuse_delete;")));
    QVERIFY(fresh->deleteInventoryCategory(kMine, parent.id, true));
    // The one category left is cat-flour: the delete takes the parent and not its children.
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM inventory_categories;")), 1);
    // QString() compares equal to both a null and an empty text, so the check accepts either form
    // of "no parent". The product's category_id below is checked the same way.
    QCOMPARE(
        probe.value(QStringLiteral("SELECT parent_id FROM inventory_categories WHERE id = 'cat-flour';")),
        QString());
    QCOMPARE(probe.value(QStringLiteral("SELECT category_id FROM inventory_items WHERE id = 'i1';")),
             QString());
    // Exactly one deletion is queued, for the category. Lifting the subcategory and releasing the
    // product must not be queued as deletes.
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE operation = 'delete';")), 1);
}

void TestTableOwners::wipeOnClosedVault()
{
    // This vault was never opened, so there is nothing to clear and the wipe must say false, not
    // pass for a finished one.
    VaultDatabase closed;
    QVERIFY(!closed.wipeTenantTables(QStringLiteral("t1")));
}

void TestTableOwners::wipeLeavesSerialsAndZReports()
{
    Vault fresh;
    QCOMPARE(fresh.openFor(kMine), QString());
    SqliteProbe probe(fresh->databasePath());
    // A department of each business and its outbox row.
    for (const QString &tenant : {kMine, kTheirs}) {
        // arg() replaces every %1, so for t1 the department and the outbox row naming it both use
        // the id "d-t1". The two businesses get matching pairs, which makes the counts after the
        // wipe comparable.
        QVERIFY(probe.exec(
            QStringLiteral(
                "INSERT INTO departments(id, tenant_id, name) VALUES('d-%1', '%1', 'Sales');"
                "INSERT INTO sync_outbox(tenant_id, entity_type, entity_id, local_uuid, operation, "
                "payload_enc, created_at) VALUES('%1', 'department', 'd-%1', 'd-%1', 'upsert', '', "
                "'x');")
                .arg(tenant)));
    }
    // All four rows belong to t1, the business being wiped. What survives is therefore kept
    // because of its table, not because it belongs to somebody else.
    QVERIFY(probe.exec(QStringLiteral(
        "INSERT INTO inventory_items(id, tenant_id, name, updated_at) VALUES('i1', 't1', 'Unga 2kg', 'x');"
        "INSERT INTO documents(id, tenant_id, doc_type, doc_number, created_at, updated_at) "
        "VALUES('doc1', 't1', 'receipt', 'RCP-0001', 'x', 'x');"
        "INSERT INTO product_serials(id, tenant_id, item_id, serial_number, received_at) "
        "VALUES('s1', 't1', 'i1', 'SN-1', 'x');"
        "INSERT INTO z_reports(id, tenant_id, z_seq, z_number, period_start, period_end, closed_by, "
        "payload_enc, "
        "created_at) VALUES('z1', 't1', 1, 'Z-0001', 'a', 'b', 'c', '', 'x');")));

    QVERIFY(fresh->wipeTenantTables(QStringLiteral("t1")));
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM inventory_items;")), 0);
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM documents;")), 0);
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM departments WHERE tenant_id = 't1';")), 0);
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE tenant_id = 't1';")), 0);
    // The serial stays even though i1, the item it names, was removed by the same wipe.
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM product_serials;")), 1);
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM z_reports;")), 1);
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM departments WHERE tenant_id = 't2';")), 1);
    // The pending count is asked for while signed in as t2, and its 1 is the outbox row inserted
    // above.
    const AnotherBusiness theirs(*fresh, QStringLiteral("t2"));
    QCOMPARE(fresh->pendingOutboxCount(QStringLiteral("t2")), 1);
}

// A transactions-only reset, a full reset and the sync flush each clear their
// own set of one business's tables through the owners; every other business
// keeps all its rows.
void TestTableOwners::clearingOneBusinessLeavesTheOthers_data()
{
    QTest::addColumn<QString>("operation");
    // Lists only what must be emptied; a table not named must keep its row count. So
    // "transactions" keeps vendors, ledger_accounts, inventory_categories and customers, "full"
    // keeps only ledger_accounts, and "sync flush" keeps z_reports, campaigns and
    // customer_feedback.
    QTest::addColumn<QStringList>("cleared");
    const QStringList transactions{QStringLiteral("journal_entries"), QStringLiteral("expenses_bills"),
                                   QStringLiteral("z_reports"), QStringLiteral("campaigns"),
                                   QStringLiteral("customer_feedback")};
    QTest::addRow("transactions") << "transactions_only" << transactions;
    // The list is const, so a copy is made and the three further tables are appended to that.
    QTest::addRow("full") << "full"
                          << (QStringList(transactions)
                              << QStringLiteral("vendors") << QStringLiteral("inventory_categories")
                              << QStringLiteral("customers"));
    QTest::addRow("sync flush") << "wipe" << QStringList{QStringLiteral("journal_entries"),
                                                         QStringLiteral("expenses_bills"),
                                                         QStringLiteral("vendors"),
                                                         QStringLiteral("ledger_accounts"),
                                                         QStringLiteral("inventory_categories"),
                                                         QStringLiteral("customers")};
}

void TestTableOwners::clearingOneBusinessLeavesTheOthers()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, cleared);
    Vault fresh;
    QCOMPARE(fresh.openFor(kMine), QString());
    QVERIFY(seedBusiness(*fresh, kMine));
    {
        const AnotherBusiness theirs(*fresh, kTheirs);
        QVERIFY(seedBusiness(*fresh, kTheirs));
    }
    SqliteProbe probe(fresh->databasePath());
    QHash<QString, int> before;
    for (const QString &table : ownedTables()) {
        before.insert(table, rowsOf(probe, table, kMine));
        // An empty table would pass the later checks without being cleared, as 0 equals 0, so each
        // must start with a row.
        QVERIFY2(before.value(table) > 0, qPrintable(table));
        // Both businesses were seeded alike, so one set of counts can serve as the expected value
        // for either of them.
        QCOMPARE(rowsOf(probe, table, kTheirs), before.value(table));
    }
    const int theirOutbox = rowsOf(probe, QStringLiteral("sync_outbox"), kTheirs);
    // As with the tables, an unchanged outbox proves something only if it held rows to begin with.
    QVERIFY(theirOutbox > 0);

    QString error;
    // "wipe" is a word of this test and selects the other method; the remaining two operations are
    // passed on to resetTenantData() as its mode.
    if (operation == QLatin1String("wipe"))
        QVERIFY(fresh->wipeTenantTables(kMine));
    else
        QVERIFY2(fresh->resetTenantData(kMine, operation, &error), qPrintable(error));

    for (const QString &table : ownedTables()) {
        // For vendors, for example, this expects 0 after "full" and the old count after
        // "transactions_only".
        QCOMPARE(rowsOf(probe, table, kMine), cleared.contains(table) ? 0 : before.value(table));
        QCOMPARE(rowsOf(probe, table, kTheirs), before.value(table));
    }
    // All three operations empty the cleared business's outbox, whichever tables they leave.
    QCOMPARE(rowsOf(probe, QStringLiteral("sync_outbox"), kMine), 0);
    QCOMPARE(rowsOf(probe, QStringLiteral("sync_outbox"), kTheirs), theirOutbox);
    // What is left of the other business still opens, signed in to it.
    const AnotherBusiness theirs(*fresh, kTheirs);
    // Row counts would not show a record that can no longer be read, so one field of three record
    // types is compared with what the helpers wrote. front() has an element to return, as the loop
    // above found these tables still filled for kTheirs.
    QCOMPARE(fresh->listJournalEntries(kTheirs).front().memo, QStringLiteral("Stock write-off"));
    QCOMPARE(fresh->listVendors(kTheirs).front().phone, QStringLiteral("0712345678"));
    QCOMPARE(fresh->listExpenseBills(kTheirs, QString()).front().notes,
             QStringLiteral("Net 30 from the invoice date"));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is declared in a .cpp and not in a header.
QTEST_GUILESS_MAIN(TestTableOwners)
#include "tst_tableowners.moc"
