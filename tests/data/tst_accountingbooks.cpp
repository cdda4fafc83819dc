// The accounting page's books: each bill payment leaving its own account, a
// return's set-off as a payment out of payables, the page's four figures and
// the suppliers' payables, reconciliation limited to what a statement shows,
// the refusal of a second ledger code or supplier name, deletion that travels,
// and the journal read a page at a time.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/AccountingFigures.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/StockModules.h"
#include "records/access/Permissions.h"

#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

using Vault = FreshVault<VaultDatabase>;

// The vault's clock is pinned to this moment, so "this month" is December 2026 on whatever day the
// tests run. The bill and statement dates below are chosen around it.
const QDateTime kDecember = QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

// Reports failure by its return value because a QVERIFY in here would leave only this helper;
// callers wrap the call in QVERIFY so that the test itself stops. The clock is pinned before the
// chart is created, and the chart must exist before a test posts to codes such as 1010 or 2000.
bool openVault(Vault &fresh)
{
    if (!fresh.open().isEmpty()) return false;
    fresh->setFixedNow(kDecember);
    fresh->ensureDefaultChartOfAccounts(fresh->currentTenantId());
    return true;
}

// Gives an unsaved, unpaid bill with a new id on each call. The total is worked out once, here:
// 5000 and 800 give 5800. A test that changes subtotal or tax afterwards must set total_amount
// too.
ExpenseBill makeBill(const QString &vendor, double subtotal, double tax, const QString &date = "2026-12-10")
{
    ExpenseBill b;
    b.id = VaultCore::newUuid();
    b.record_type = QStringLiteral("bill");
    b.vendor_name = vendor;
    b.expense_account_code = QStringLiteral("5000");
    b.expense_account_name = QStringLiteral("Cost of Goods Sold (Purchases)");
    b.subtotal = subtotal;
    b.tax_amount = tax;
    b.total_amount = subtotal + tax;
    b.status = QStringLiteral("unpaid");
    b.amount_paid = 0;
    b.expense_date = date;
    return b;
}

// Money in on `debitCode` against owner's capital (3000).
JournalEntry capitalEntry(const char *debitCode, double amount)
{
    // Both lines take the same amount, so the entry balances. It carries no id, number or date; a
    // test that posts the same entry again, or deletes it by id, has to set the id itself.
    JournalEntry e;
    e.memo = QStringLiteral("Owner capital");
    JournalLine dr, cr;
    dr.account_code = QString::fromLatin1(debitCode);
    dr.debit = amount;
    cr.account_code = QStringLiteral("3000");
    cr.credit = amount;
    e.lines = {dr, cr};
    return e;
}

// Takes a snapshot by account code. Tests take one before and one after a step and compare the two
// with moved(), so whatever the accounts held at the start cancels out.
QHash<QString, double> balances(VaultDatabase &vault)
{
    QHash<QString, double> out;
    for (const LedgerAccount &a : vault.computeAccountBalances(vault.currentTenantId()))
        out.insert(a.code, a.balance);
    return out;
}

// The sign follows the account's own balance: a new bill raises 2000, and a payment lowers the
// cash or bank account it leaves. A code missing from a snapshot counts as 0, so an expected
// movement of 0 means something only for a code that is in the chart.
double moved(const QHash<QString, double> &before, const QHash<QString, double> &after, const char *code)
{
    return after.value(QLatin1String(code)) - before.value(QLatin1String(code));
}

// Asks the database file directly through a probe instead of the vault's own methods, so a test
// sees the stored rows and not a list the vault may keep in memory. The answer comes back as text,
// which is why amounts are compared as "1000.0".
QString scalar(Vault &fresh, const QString &sql)
{
    SqliteProbe probe(fresh->databasePath());
    return probe.value(sql);
}

// Grants viewing, and nothing more, on the accounting keys the refused calls may be checked
// against. A key left out here is simply absent from the map.
PermissionMap viewOnlyAccounting()
{
    PermissionMap map;
    for (const char *key : {"accounting", "accounting.expenses", "accounting.vendors", "accounting.coa",
                            "accounting.reconcile"})
        map.insert(QString::fromLatin1(key), AccessLevel::ViewOnly);
    return map;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. Each test opens a vault of its own, so no test
// relies on what an earlier one stored.
class TestAccountingBooks : public QObject {
    Q_OBJECT

private slots:
    void paymentsKeepTheirAccounts();
    void returnOffsetIsPaymentFromPayables();
    void figuresOfTheMonth();
    void supplierPayablesInOnePass();
    void reconciliationMarksWhatItShows();
    void reconciliationRefusesUnknownAccount();
    void duplicateLedgerCodeRefused();
    void duplicateSupplierRefused_data();
    void duplicateSupplierRefused();
    void deleteTravelsWithPayments();
    void deleteRollsBackWhole();
    void viewOnlyOperatorRefused();
    void journalReadByPages();
    void stampsMoveWithTheirTables();
    void balancesFollowJournalEditsAndDeletes();
    void keptBillListFollowsEachChange();
    void keptListsFollowAnotherWriter();
};

// 5,800 paid 1,000 from the cash drawer and 4,800 from the bank: each part
// leaves its own account, and payables end where they began.
void TestAccountingBooks::paymentsKeepTheirAccounts()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    const auto before = balances(*fresh);
    const ExpenseBill b = makeBill(QStringLiteral("Bidco Ltd"), 5000, 800);
    QVERIFY(fresh->saveExpenseBill(b, true));
    auto afterBill = balances(*fresh);
    // The whole total is owed: 5000 net and 800 tax.
    QCOMPARE(moved(before, afterBill, "2000"), 5800.0);

    QString error;
    QVERIFY2(fresh->applyBillPayment(tenant, b.id, QStringLiteral("Cash"), QStringLiteral("1000"), 1000, &error),
             qPrintable(error));
    QVERIFY2(fresh->applyBillPayment(tenant, b.id, QStringLiteral("Bank Transfer"), QStringLiteral("1010"), 4800,
                                     &error),
             qPrintable(error));
    const auto after = balances(*fresh);
    QCOMPARE(moved(before, after, "1000"), -1000.0);
    QCOMPARE(moved(before, after, "1010"), -4800.0);
    // 5800 owed, less 1000 and 4800 paid, leaves payables where they began. The purchases account
    // below keeps the net 5000; the 800 of tax is not part of that cost.
    QCOMPARE(moved(before, after, "2000"), 0.0);
    QCOMPARE(moved(before, after, "5000"), 5000.0);
    // With the clock pinned both payments can carry the same created_at, so the amount settles the
    // order and the joined text stays the same from run to run.
    QCOMPARE(scalar(fresh, QStringLiteral("SELECT group_concat(account_code || ':' || amount, ',') FROM "
                                          "(SELECT * FROM bill_payments ORDER BY created_at, amount);")),
             QStringLiteral("1000:1000.0,1010:4800.0"));

    // A record with no payment rows keeps its own paying account for what it
    // counts as paid (an expense paid when recorded).
    ExpenseBill expense = makeBill(QString(), 300, 0);
    // amount_paid is left at 0 on purpose: the status "paid" alone makes the whole 300 count as
    // paid, and it must leave 1020, the account named on the record.
    expense.record_type = QStringLiteral("expense");
    expense.status = QStringLiteral("paid");
    expense.paid_from_account_code = QStringLiteral("1020");
    QVERIFY(fresh->saveExpenseBill(expense, false));
    QCOMPARE(moved(after, balances(*fresh), "1020"), -300.0);
}

// A debit note set off against two open bills: payables fall once by the
// return, no cash or bank account moves, and each bill shows the set-off as a
// payment from 2000.
void TestAccountingBooks::returnOffsetIsPaymentFromPayables()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    InventoryItem oil;
    oil.id = QStringLiteral("oil");
    oil.tenant_id = tenant;
    oil.name = QStringLiteral("Cooking Oil 20L");
    oil.unit = QStringLiteral("ctn");
    // Ten in stock at a cost of 100 cover the return of five below, which is therefore worth 500.
    // The selling price of 150 must not enter into it.
    oil.stock_qty = 10;
    oil.cost_price = 100;
    oil.unit_price = 150;
    oil.track_inventory = true;
    QVERIFY(fresh->saveInventoryItem(oil, false));
    ExpenseBill first = makeBill(QStringLiteral("Bidco Ltd"), 300, 0, QStringLiteral("2026-12-01"));
    // The same supplier in other letters: the set-off has to reach both bills although the return
    // names "Bidco Ltd".
    ExpenseBill second = makeBill(QStringLiteral("BIDCO LTD"), 400, 0, QStringLiteral("2026-12-05"));
    QVERIFY(fresh->saveExpenseBill(first, false));
    QVERIFY(fresh->saveExpenseBill(second, false));
    const auto before = balances(*fresh);

    SupplierPurchaseReturn r;
    r.vendor_name = QStringLiteral("Bidco Ltd");
    r.item_id = QStringLiteral("oil");
    r.qty_returned = 5; // 500 at cost: all of the newer bill's 400, then 100 of the older
    r.settlement_mode = QStringLiteral("ap_credit_offset");
    QString error;
    QVERIFY2(fresh->recordSupplierPurchaseReturn(tenant, r, &error), qPrintable(error));

    const auto after = balances(*fresh);
    // The return lowers payables by its 500 once. If the two set-off rows were counted on top of
    // the return, the fall would be 1000.
    QCOMPARE(moved(before, after, "2000"), -500.0);
    QCOMPARE(moved(before, after, "1000"), 0.0);
    QCOMPARE(moved(before, after, "1010"), 0.0);
    QCOMPARE(moved(before, after, "1020"), 0.0);
    // One row of 400 for the newer bill and one of 100 for the older. TOTAL gives a floating-point
    // sum even for whole amounts, hence "500.0".
    QCOMPARE(scalar(fresh, QStringLiteral("SELECT COUNT(*) || ':' || TOTAL(amount) FROM bill_payments "
                                          "WHERE account_code = '2000';")),
             QStringLiteral("2:500.0"));

    // Paying the rest of both from the bank takes only that from the bank.
    QVERIFY(fresh->applyBillPayment(tenant, first.id, QStringLiteral("Bank"), QStringLiteral("1010"), 200));
    // The older bill still owes 300 - 100 = 200 and the newer one nothing, so a single bank
    // payment of 200 clears both.
    const auto paid = balances(*fresh);
    QCOMPARE(moved(after, paid, "1010"), -200.0);
    QCOMPARE(moved(after, paid, "2000"), -200.0);
}

// Checks the four figures against records picked so that each one falls in or out for a single
// reason: its date, its status or what is paid on it. The expected sums are worked out beside the
// checks.
void TestAccountingBooks::figuresOfTheMonth()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    struct Row {
        const char *date;
        double subtotal, tax;
        const char *status;
        double paid;
    };
    // This month's count; next month's, last month's and an undated-looking
    // record do not; every non-void record gives its tax.
    const Row rows[] = {{"2026-12-01", 1000, 160, "paid", 0},    {"2026-12-31", 2000, 320, "unpaid", 0},
                        {"2027-01-02", 4000, 640, "partial", 1000}, {"2026-11-30", 8000, 0, "unpaid", 0},
                        {"garbled", 16000, 0, "paid", 0},          {"2026-12-10", 32000, 5000, "void", 0}};
    for (const Row &row : rows) {
        ExpenseBill b = makeBill(QStringLiteral("Acme"), row.subtotal, row.tax);
        b.expense_date = QString::fromLatin1(row.date);
        b.status = QString::fromLatin1(row.status);
        b.amount_paid = row.paid;
        QVERIFY(fresh->saveExpenseBill(b, false));
    }
    // A bank account that is not in the default chart. Its opening 750 must reach the liquid cash,
    // which shows that the figure takes in accounts a shop adds and not just the default codes.
    LedgerAccount sacco;
    sacco.code = QStringLiteral("1030");
    sacco.name = QStringLiteral("Sacco Savings");
    sacco.account_type = QStringLiteral("Asset");
    sacco.sub_type = QStringLiteral("Bank");
    sacco.opening_balance = 750;
    QVERIFY(fresh->addLedgerAccount(sacco));

    const AccountingFigures f = fresh->accountingFigures(tenant);
    // 1000 + 2000, net of tax, the paid and the unpaid record alike. The void record is dated in
    // December as well, and only its status keeps its 32000 out.
    QCOMPARE(f.monthlyExpenses, 3000.0);
    // 160 + 320 + 640. Unlike the expenses, this figure is not limited to the month: January's 640
    // counts, while the void record's 5000 does not.
    QCOMPARE(f.inputVat, 1120.0);
    // 2,320 + 3,640 + 8,000 still owed.
    QCOMPARE(f.unpaidBills, 13960.0);
    double liquid = 0;
    for (const LedgerAccount &a : f.balances) {
        // Nothing has been reconciled in this vault, and the figures then give an account's
        // current balance as its reconciled balance.
        QCOMPARE(a.reconciled_balance, a.balance);
        if (QStringList{"1000", "1010", "1020", "1030"}.contains(a.code)) liquid += a.balance;
    }
    QCOMPARE(f.liquidCash, liquid);
    // Keeps the comparison above from passing as 0 against 0, which it would if neither side had
    // found an account.
    QVERIFY(liquid != 0.0);
}

// The result runs parallel to the supplier list handed in: owed[i] belongs to suppliers[i], and a
// supplier with no bills gets 0 instead of being left out. Bills are matched to suppliers by name,
// whatever the letter case.
void TestAccountingBooks::supplierPayablesInOnePass()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    Vendor acme;
    acme.name = QStringLiteral("Acme Supplies");
    acme.opening_balance = 100;
    QVERIFY(fresh->saveSupplier(acme));
    Vendor quiet;
    quiet.name = QStringLiteral("Quiet Traders");
    QVERIFY(fresh->saveSupplier(quiet));
    ExpenseBill open = makeBill(QStringLiteral("acme supplies"), 250, 0);
    open.amount_paid = 50;
    open.status = QStringLiteral("partial");
    QVERIFY(fresh->saveExpenseBill(open, false));
    // "Paid" in another letter case still owes its balance; "paid" does not.
    ExpenseBill oddCase = makeBill(QStringLiteral("ACME SUPPLIES"), 40, 0);
    oddCase.status = QStringLiteral("Paid");
    QVERIFY(fresh->saveExpenseBill(oddCase, false));
    ExpenseBill settled = makeBill(QStringLiteral("Acme Supplies"), 999, 0);
    settled.status = QStringLiteral("paid");
    QVERIFY(fresh->saveExpenseBill(settled, false));
    // A bill for a name that is not registered. Its 70 must not turn up under either supplier.
    ExpenseBill stranger = makeBill(QStringLiteral("Nobody Ltd"), 70, 0);
    QVERIFY(fresh->saveExpenseBill(stranger, false));

    const std::vector<Vendor> suppliers = fresh->listVendors(tenant);
    const std::vector<double> owed = fresh->supplierPayables(tenant, suppliers);
    QCOMPARE(owed.size(), suppliers.size());
    for (std::size_t i = 0; i < suppliers.size(); ++i) {
        // 100 opening balance, 250 - 50 = 200 on the part-paid bill and 40 on the one marked
        // "Paid" make 340. The 999 of the settled bill stays out.
        if (suppliers[i].name == acme.name) QCOMPARE(owed[i], 340.0);
        if (suppliers[i].name == quiet.name) QCOMPARE(owed[i], 0.0);
    }
}

// The ids handed in include an unpaid bill, a bill paid from another account
// and one dated after the statement: only the bill paid from the account up
// to the statement date is marked.
void TestAccountingBooks::reconciliationMarksWhatItShows()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    ExpenseBill bank = makeBill(QStringLiteral("KPLC"), 1000, 0, QStringLiteral("2026-12-05"));
    ExpenseBill unpaid = makeBill(QStringLiteral("KPLC"), 500, 0, QStringLiteral("2026-12-06"));
    // Names the account under reconciliation but has no payment, so the account code alone must
    // not be enough to mark a bill.
    unpaid.paid_from_account_code = QStringLiteral("1010");
    ExpenseBill cash = makeBill(QStringLiteral("KPLC"), 200, 0, QStringLiteral("2026-12-07"));
    // Paid from 1010 like the first bill, but dated six days after the statement of 14 December;
    // the date is all that keeps it out.
    ExpenseBill later = makeBill(QStringLiteral("KPLC"), 300, 0, QStringLiteral("2026-12-20"));
    ExpenseBill voided = makeBill(QStringLiteral("KPLC"), 50, 0, QStringLiteral("2026-12-02"));
    for (ExpenseBill *b : {&bank, &unpaid, &cash, &later, &voided})
        QVERIFY(fresh->saveExpenseBill(*b, false));
    QVERIFY(fresh->applyBillPayment(tenant, bank.id, QStringLiteral("Bank"), QStringLiteral("1010"), 1000));
    QVERIFY(fresh->applyBillPayment(tenant, cash.id, QStringLiteral("Cash"), QStringLiteral("1000"), 200));
    QVERIFY(fresh->applyBillPayment(tenant, later.id, QStringLiteral("Bank"), QStringLiteral("1010"), 300));
    // Saved as an ordinary bill first and now again as void. It has 50 paid from 1010 and a date
    // before the statement, so its status is the one thing left to exclude it.
    voided.status = QStringLiteral("void");
    voided.amount_paid = 50;
    voided.paid_from_account_code = QStringLiteral("1010");
    QVERIFY(fresh->saveExpenseBill(voided, false));

    QString error;
    QVERIFY2(fresh->reconcileLedgerAccount(tenant, QStringLiteral("1010"), QStringLiteral("2026-12-14"),
                                           {bank.id, unpaid.id, cash.id, later.id, voided.id}, {}, 4200.0, &error),
             qPrintable(error));
    // group_concat joins the ids of all marked rows, so equality with one id shows that this bill
    // is marked and that no other is.
    QCOMPARE(scalar(fresh, QStringLiteral("SELECT group_concat(id) FROM expenses_bills WHERE is_reconciled = 1;")),
             bank.id);
    // The stored balance is the statement's own figure as passed in, not a sum of the marked
    // bills, which would be 1000. The date is the statement's too, not the pinned clock's.
    QCOMPARE(scalar(fresh, QStringLiteral("SELECT reconciled_balance || '|' || last_reconciled_date FROM "
                                          "ledger_accounts WHERE code = '1010';")),
             QStringLiteral("4200.0|2026-12-14"));
}

// The bill is paid from the very code asked for, so it would qualify for a mark. The refusal has
// to come from the code's absence from the chart, and it must leave the bill as it was.
void TestAccountingBooks::reconciliationRefusesUnknownAccount()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    ExpenseBill b = makeBill(QStringLiteral("KPLC"), 100, 0);
    b.status = QStringLiteral("paid");
    b.paid_from_account_code = QStringLiteral("9999");
    QVERIFY(fresh->saveExpenseBill(b, false));
    // Created after the bill is saved, so it counts only what the refused call sends out. A
    // refusal must send nothing, or pages would read again for no change.
    QSignalSpy changes(fresh.get(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!fresh->reconcileLedgerAccount(tenant, QStringLiteral("9999"), QStringLiteral("2026-12-14"), {b.id},
                                           {}, 1.0, &error));
    QCOMPARE(error, QStringLiteral("Account 9999 is not in the chart of accounts; nothing was reconciled."));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(scalar(fresh, QStringLiteral("SELECT is_reconciled FROM expenses_bills;")), QStringLiteral("0"));
}

void TestAccountingBooks::duplicateLedgerCodeRefused()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    TenantProfile profile = fresh->loadTenantProfile();
    // Set to a currency of the shop's own choosing so that the check further down can tell that a
    // new account takes it from the profile.
    profile.base_currency = QStringLiteral("UGX");
    fresh->saveTenantProfile(profile);
    LedgerAccount rent;
    // The spaces are part of the test: the code must be trimmed before it is looked up. The
    // message then gives the trimmed code and the title of the account that already has it.
    rent.code = QStringLiteral(" 6000 ");
    rent.name = QStringLiteral("Shop Rent");
    rent.account_type = QStringLiteral("Expense");
    QString error;
    QVERIFY(!fresh->addLedgerAccount(rent, &error));
    QCOMPARE(error, QStringLiteral("Account code 6000 is already in the chart (Rent & Lease)."));

    LedgerAccount fuel;
    fuel.code = QStringLiteral("6310");
    fuel.name = QStringLiteral("Generator Fuel");
    fuel.account_type = QStringLiteral("Expense");
    fuel.sub_type = QStringLiteral("Expense");
    QVERIFY2(fresh->addLedgerAccount(fuel, &error), qPrintable(error));
    // The currency is written back into the caller's object, which never set one.
    QCOMPARE(fuel.currency, QStringLiteral("UGX"));
    // The assignment empties fuel and passes that same object on, as the call needs a variable it
    // can write to. The currency check above must therefore come first.
    QVERIFY(!fresh->addLedgerAccount(fuel = LedgerAccount{}, &error)); // empty code and title
    LedgerAccount again;
    again.code = QStringLiteral("6310");
    again.name = QStringLiteral("Fuel Again");
    QVERIFY(!fresh->addLedgerAccount(again, &error));
    QCOMPARE(scalar(fresh, QStringLiteral("SELECT COUNT(*) FROM ledger_accounts WHERE code = '6310';")),
             QStringLiteral("1"));
    // One row for the one account that was added. The three refused calls, and the default chart
    // created when the vault was opened, queue nothing under an account type.
    QCOMPARE(scalar(fresh, QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE entity_type LIKE '%account%';")),
             QStringLiteral("1"));
}

void TestAccountingBooks::duplicateSupplierRefused_data()
{
    QTest::addColumn<bool>("rename");
    QTest::newRow("add") << false;
    QTest::newRow("rename") << true;
}

// A name can become a duplicate in two ways, by adding a supplier or by renaming one already
// registered, and both must be refused with the stored spelling in the message.
void TestAccountingBooks::duplicateSupplierRefused()
{
    QFETCH(bool, rename);
    Vault fresh;
    QVERIFY(openVault(fresh));
    Vendor acme;
    acme.name = QStringLiteral("Acme Supplies");
    QVERIFY(fresh->saveSupplier(acme));
    Vendor other;
    // The "add" row has stray spaces and mixed case together, so the names match only after both
    // are evened out.
    other.name = rename ? QStringLiteral("Bidco Ltd") : QStringLiteral("  ACME supplies ");
    // The first save registers Bidco, which makes the next save of the same object a rename and
    // not a second supplier.
    if (rename) {
        QVERIFY(fresh->saveSupplier(other));
        other.name = QStringLiteral("acme SUPPLIES");
    }
    QString error;
    QVERIFY(!fresh->saveSupplier(other, &error));
    QCOMPARE(error, QStringLiteral("A supplier named Acme Supplies is already registered."));
    // A refused add leaves Acme alone; a refused rename leaves Acme and Bidco.
    QCOMPARE(fresh->listVendors(fresh->currentTenantId()).size(), std::size_t(rename ? 2 : 1));
    // Saving a supplier under its own name (an edit of other fields) is fine.
    acme.phone = QStringLiteral("0700 111 222");
    QVERIFY(fresh->saveSupplier(acme, &error));
}

void TestAccountingBooks::deleteTravelsWithPayments()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    ExpenseBill b = makeBill(QStringLiteral("Bidco Ltd"), 5000, 800);
    QVERIFY(fresh->saveExpenseBill(b, false));
    QVERIFY(fresh->applyBillPayment(tenant, b.id, QStringLiteral("Cash"), QStringLiteral("1000"), 1000));
    // At this point the bill has put 5800 on payables and its payment has taken 1000 off them and
    // out of cash. Deleting it must undo what is left: cash gains 1000 and payables lose 4800.
    const auto before = balances(*fresh);
    QSignalSpy changes(fresh.get(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY2(fresh->deleteExpenseBill(tenant, b.id, &error), qPrintable(error));
    // The bill and its payment go in one step, so listeners hear of it once.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(scalar(fresh, QStringLiteral("SELECT COUNT(*) FROM expenses_bills;")), QStringLiteral("0"));
    QCOMPARE(scalar(fresh, QStringLiteral("SELECT COUNT(*) FROM bill_payments;")), QStringLiteral("0"));
    // Saving and paying may have queued rows for this bill already, so only the newest one is
    // asked for. It has to be the deletion, or another device would keep the bill.
    QCOMPARE(scalar(fresh, QStringLiteral("SELECT operation FROM sync_outbox WHERE entity_id = '%1' "
                                          "ORDER BY rowid DESC LIMIT 1;")
                               .arg(b.id)),
             QStringLiteral("delete"));
    QCOMPARE(scalar(fresh, QStringLiteral("SELECT COUNT(*) FROM security_audit_log WHERE event_type = "
                                          "'expense_bill_deleted';")),
             QStringLiteral("1"));
    const auto after = balances(*fresh);
    QCOMPARE(moved(before, after, "1000"), 1000.0);
    QCOMPARE(moved(before, after, "2000"), -4800.0);
}

// Makes the database refuse the bill's own deletion and checks that nothing belonging to it went
// ahead alone: the payment row is still there and no deletion is queued for sync.
void TestAccountingBooks::deleteRollsBackWhole()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    ExpenseBill b = makeBill(QStringLiteral("Bidco Ltd"), 100, 0);
    QVERIFY(fresh->saveExpenseBill(b, false));
    QVERIFY(fresh->applyBillPayment(tenant, b.id, QStringLiteral("Cash"), QStringLiteral("1000"), 40));
    {
        // The block closes the probe's connection before the vault writes. The trigger is stored
        // in the database file, so it stays in force for the vault's connection.
        SqliteProbe probe(fresh->databasePath());
        QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse_delete BEFORE DELETE ON expenses_bills "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
    }
    QString error;
    QVERIFY(!fresh->deleteExpenseBill(tenant, b.id, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(scalar(fresh, QStringLiteral("SELECT COUNT(*) FROM bill_payments;")), QStringLiteral("1"));
    QCOMPARE(scalar(fresh, QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE operation = 'delete';")),
             QStringLiteral("0"));
}

void TestAccountingBooks::viewOnlyOperatorRefused()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    ExpenseBill b = makeBill(QStringLiteral("Bidco Ltd"), 100, 0);
    QVERIFY(fresh->saveExpenseBill(b, false));
    // The bill is saved before the rights are narrowed, so there is something to delete and the
    // refusal below cannot be put down to a missing record.
    fresh->actAs(viewOnlyAccounting());
    QString error;
    QVERIFY(!fresh->deleteExpenseBill(tenant, b.id, &error));
    QVERIFY(!error.isEmpty());
    Vendor v;
    v.name = QStringLiteral("New Supplier");
    QVERIFY(!fresh->saveSupplier(v, &error));
    LedgerAccount a;
    a.code = QStringLiteral("6999");
    a.name = QStringLiteral("Sundry");
    QVERIFY(!fresh->addLedgerAccount(a, &error));
    // 1010 is in the chart and the lists are empty, so the only ground left for refusal is the
    // operator's rights.
    QVERIFY(!fresh->reconcileLedgerAccount(tenant, QStringLiteral("1010"), QStringLiteral("2026-12-14"), {}, {},
                                           0, &error));
    fresh->actAsSignedInOperator();
    QCOMPARE(scalar(fresh, QStringLiteral("SELECT COUNT(*) FROM expenses_bills;")), QStringLiteral("1"));
}

// Nine entries on nine days, read four at a time with the newest first. The last argument counts
// entries to skip, not pages: 0 gives days 9 to 6, and 8 leaves only day 1.
void TestAccountingBooks::journalReadByPages()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    for (int day = 1; day <= 9; ++day) {
        JournalEntry e = capitalEntry("1000", 10);
        e.entry_date = QDate(2026, 12, day).toString(Qt::ISODate);
        e.memo = QStringLiteral("Day %1").arg(day);
        QVERIFY(fresh->postJournalEntry(e, false));
    }
    QCOMPARE(fresh->countJournalEntries(tenant), 9);
    const std::vector<JournalEntry> first = fresh->listJournalEntriesPage(tenant, 4, 0);
    QCOMPARE(first.size(), std::size_t(4));
    QCOMPARE(first.front().memo, QStringLiteral("Day 9"));
    const std::vector<JournalEntry> last = fresh->listJournalEntriesPage(tenant, 4, 8);
    QCOMPARE(last.size(), std::size_t(1));
    QCOMPARE(last.front().memo, QStringLiteral("Day 1"));
    // A page brings the entries with their debit and credit lines, not the headings alone.
    QCOMPARE(last.front().lines.size(), 2);
}

// A stamp is a text to compare with an earlier one: equal means that source has not changed. The
// number picks the source: 0 for bills, 1 for suppliers, 2 for the journal.
void TestAccountingBooks::stampsMoveWithTheirTables()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString bills = fresh->accountingSourcesStamp(0);
    const QString vendors = fresh->accountingSourcesStamp(1);
    const QString journal = fresh->accountingSourcesStamp(2);
    QVERIFY(!bills.isEmpty());
    // Asking must not move the stamp by itself, or a page comparing stamps would read again each
    // time.
    QCOMPARE(fresh->accountingSourcesStamp(0), bills);
    Vendor v;
    v.name = QStringLiteral("Acme");
    QVERIFY(fresh->saveSupplier(v));
    // A saved supplier moves stamp 1 alone; had the bills or the journal moved with it, their
    // readers would do work for nothing.
    QCOMPARE(fresh->accountingSourcesStamp(0), bills);
    QVERIFY(fresh->accountingSourcesStamp(1) != vendors);
    QCOMPARE(fresh->accountingSourcesStamp(2), journal);
    QVERIFY(fresh->saveExpenseBill(makeBill(QStringLiteral("Acme"), 10, 0), false));
    QVERIFY(fresh->accountingSourcesStamp(0) != bills);
}

// The balances keep what they read while nothing moved, and follow an entry
// that is re-posted with other lines, a new entry and a deleted one.
void TestAccountingBooks::balancesFollowJournalEditsAndDeletes()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    // The caller fixes the id, so posting twice under one id is an edit. The number comes from the
    // id's last four characters, jrn-0001 giving JRN-0001, and so stays the same across the edit.
    const auto entry = [](const QString &id, const char *debit, double amount) {
        JournalEntry e = capitalEntry(debit, amount);
        e.id = id;
        e.entry_number = QStringLiteral("JRN-") + id.right(4);
        return e;
    };
    const auto before = balances(*fresh);
    QVERIFY(fresh->postJournalEntry(entry(QStringLiteral("jrn-0001"), "1010", 1000), false));
    QCOMPARE(moved(before, balances(*fresh), "1010"), 1000.0);
    // The same question again with nothing written in between: the answer drawn from what was kept
    // must equal the first.
    QCOMPARE(moved(before, balances(*fresh), "1010"), 1000.0);
    // The same entry posted again with other lines replaces its effect.
    QVERIFY(fresh->postJournalEntry(entry(QStringLiteral("jrn-0001"), "1020", 400), false));
    auto now = balances(*fresh);
    // The 1000 must leave 1010 completely when the entry moves to 1020 with 400; adding the new
    // lines to the old would leave both.
    QCOMPARE(moved(before, now, "1010"), 0.0);
    QCOMPARE(moved(before, now, "1020"), 400.0);
    QVERIFY(fresh->postJournalEntry(entry(QStringLiteral("jrn-0002"), "1000", 50), false));
    QCOMPARE(moved(before, balances(*fresh), "1000"), 50.0);
    QVERIFY(fresh->deleteJournalEntry(tenant, QStringLiteral("jrn-0001")));
    now = balances(*fresh);
    QCOMPARE(moved(before, now, "1020"), 0.0);
    QCOMPARE(moved(before, now, "1000"), 50.0);
}

// The whole list is kept between reads and only changed rows are read again.
// With the clock pinned, an edit leaves updated_at as it was: the list must
// still show the edit, a payment, a reconciliation mark, a deletion and a new
// record, in the order a full read gives.
void TestAccountingBooks::keptBillListFollowsEachChange()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    // Turns each bill into one line of text, such as "Bidco 2026-12-01 0/1160 unpaid  0", so that
    // lists compare in order and a mismatch can be read in the log. A field not included here is
    // not compared.
    const auto shown = [&](const std::vector<ExpenseBill> &rows) {
        QStringList out;
        for (const ExpenseBill &b : rows)
            out << QStringLiteral("%1 %2 %3/%4 %5 %6 %7")
                       .arg(b.vendor_name, b.expense_date)
                       .arg(b.amount_paid)
                       .arg(b.total_amount)
                       .arg(b.status, b.notes)
                       .arg(int(b.is_reconciled));
        return out;
    };
    // Every record here is a bill, so the read by kind (never kept) is the
    // full read to compare with.
    const auto agrees = [&] {
        const QStringList kept = shown(fresh->listExpenseBills(tenant, QString()));
        const QStringList whole = shown(fresh->listExpenseBills(tenant, QStringLiteral("bill")));
        if (kept != whole) qWarning().noquote() << "kept:" << kept << "whole:" << whole;
        return kept == whole;
    };
    // Saved oldest first while the list shows the newest first, so the list has to sort by date.
    // It also puts the middle bill at index 1, where the checks below look for it.
    ExpenseBill older = makeBill(QStringLiteral("Bidco"), 1000, 160, QStringLiteral("2026-12-01"));
    ExpenseBill middle = makeBill(QStringLiteral("KPLC"), 2000, 320, QStringLiteral("2026-12-05"));
    middle.paid_from_account_code = QStringLiteral("1010");
    ExpenseBill newer = makeBill(QStringLiteral("Unga Ltd"), 3000, 480, QStringLiteral("2026-12-09"));
    for (const ExpenseBill &b : {older, middle, newer})
        QVERIFY(fresh->saveExpenseBill(b, false));
    QVERIFY(agrees());
    QCOMPARE(fresh->listExpenseBills(tenant, QString()).front().vendor_name, QStringLiteral("Unga Ltd"));

    middle = fresh->listExpenseBills(tenant, QString()).at(1);
    middle.notes = QStringLiteral("Meter 0042 corrected");
    middle.subtotal = 2500;
    middle.total_amount = 2900;
    QVERIFY(fresh->saveExpenseBill(middle, false));
    QVERIFY(agrees());
    QCOMPARE(fresh->listExpenseBills(tenant, QString()).at(1).total_amount, 2900.0);

    QVERIFY(fresh->applyBillPayment(tenant, middle.id, QStringLiteral("Bank Transfer"), QStringLiteral("1010"), 900));
    QVERIFY(agrees());
    // 900 paid of 2900 leaves the bill "partial".
    QCOMPARE(fresh->listExpenseBills(tenant, QString()).at(1).status, QStringLiteral("partial"));

    QString error;
    // A part-paid bill may be marked as well: its payment came from 1010 and its date is before
    // the statement's.
    QVERIFY2(fresh->reconcileLedgerAccount(tenant, QStringLiteral("1010"), QStringLiteral("2026-12-15"), {middle.id}, {},
                                           -900, &error),
             qPrintable(error));
    QVERIFY(agrees());
    QVERIFY(fresh->listExpenseBills(tenant, QString()).at(1).is_reconciled);

    // One bill goes and another comes before the next read, so the count is 3 as before. A list
    // that watched only the number of rows would miss both changes.
    QVERIFY(fresh->deleteExpenseBill(tenant, newer.id));
    ExpenseBill latest = makeBill(QStringLiteral("Brookside"), 400, 64, QStringLiteral("2026-12-14"));
    QVERIFY(fresh->saveExpenseBill(latest, false));
    QVERIFY(agrees());
    const std::vector<ExpenseBill> now = fresh->listExpenseBills(tenant, QString());
    QCOMPARE(now.size(), std::size_t(3));
    QCOMPARE(now.front().vendor_name, QStringLiteral("Brookside"));
}

// The kept bills and journal lines are brought up to date from this
// connection's own writes; a row another writer changed (another process on
// the same file) is caught too, and the own writes after it still are.
void TestAccountingBooks::keptListsFollowAnotherWriter()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const QString tenant = fresh->currentTenantId();
    const ExpenseBill bidco = makeBill(QStringLiteral("Bidco"), 1000, 160, QStringLiteral("2026-12-01"));
    QVERIFY(fresh->saveExpenseBill(bidco, false));
    JournalEntry capital = capitalEntry("1010", 700);
    capital.id = VaultCore::newUuid();
    const auto before = balances(*fresh);
    QVERIFY(fresh->postJournalEntry(capital, false));
    // These two reads fill the kept balances and bills before the other writer steps in. Without
    // them the later reads would be first reads and would show nothing about catching up.
    QCOMPARE(moved(before, balances(*fresh), "1010"), 700.0);
    QCOMPARE(fresh->listExpenseBills(tenant, QString()).front().vendor_name, QStringLiteral("Bidco"));

    {
        SqliteProbe other(fresh->databasePath());
        // Plain SQL past the vault: only the name changes, and updated_at stays as it was, so the
        // change cannot be noticed from that column.
        QVERIFY(other.exec(QStringLiteral("UPDATE expenses_bills SET vendor_name = 'Bidco Kenya' WHERE id = '%1';")
                               .arg(bidco.id)));
        QVERIFY(other.exec(QStringLiteral("DELETE FROM journal_entries WHERE id = '%1';").arg(capital.id)));
    }
    QCOMPARE(fresh->listExpenseBills(tenant, QString()).front().vendor_name, QStringLiteral("Bidco Kenya"));
    QCOMPARE(moved(before, balances(*fresh), "1010"), 0.0);

    // This connection's writes after that: a new bill and the journal again.
    QVERIFY(fresh->saveExpenseBill(makeBill(QStringLiteral("Unga Ltd"), 500, 80, QStringLiteral("2026-12-09")), false));
    // A new id and an empty number make this a separate entry, not the deleted one posted again.
    capital.id = VaultCore::newUuid();
    capital.entry_number.clear();
    QVERIFY(fresh->postJournalEntry(capital, false));
    const std::vector<ExpenseBill> bills = fresh->listExpenseBills(tenant, QString());
    QCOMPARE(bills.size(), std::size_t(2));
    QCOMPARE(bills.front().vendor_name, QStringLiteral("Unga Ltd"));
    QCOMPARE(bills.back().vendor_name, QStringLiteral("Bidco Kenya"));
    // Measured from the snapshot taken before the first posting: 700 and not 1400, since the entry
    // the other writer deleted must no longer count.
    QCOMPARE(moved(before, balances(*fresh), "1010"), 700.0);
}

// Runs the tests without a graphical display. The .moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAccountingBooks)
#include "tst_accountingbooks.moc"
