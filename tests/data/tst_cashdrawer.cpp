// The till drawer outside sales: movements and their references, container
// deposits, bank deposit slips, staff money, the expected drawer cash of the
// open period and shift counts; every operation commits whole or not at all.
#include "BooksCheck.h"
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/ZReport.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/CashModules.h"
#include "records/FinanceModules.h"
#include "records/LedgerAccounts.h"
#include "records/Plans.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// Every register key in these tests is a prefix followed by this id, as in
// "cash_drawer_movements_" + kTenant, so a test that reads or writes a raw register must build its
// key the same way as the vault does.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// A period that started long ago, so every document below is inside it.
void openPeriodAt(VaultDatabase &v, const QString &periodEnd)
{
    // The end of the last Z report is the start of the open period, so saving one report with
    // period_end set to the wanted moment is enough to open it. QVERIFY2 returns from this helper
    // only, which is why the helper is void: after a failure the caller still runs on.
    ZReport z;
    z.tenant_id = kTenant;
    z.period_end = periodEnd;
    QString error;
    QVERIFY2(v.saveZReport(z, false, &error), qPrintable(error));
}

// Builds a document in memory; nothing is stored until the caller saves it. An invoice starts
// unpaid and every other type starts paid, so a test that needs a void document overwrites the
// status before saving.
FinancialDocument document(const QString &type, const QString &number, const QString &method, double total,
                           const QString &createdAt, const QJsonObject &meta = {})
{
    FinancialDocument d;
    d.id = VaultCore::newUuid();
    d.tenant_id = kTenant;
    d.doc_type = type;
    d.doc_number = number;
    d.status = type == QLatin1String("invoice") ? QStringLiteral("unpaid") : QStringLiteral("paid");
    d.payment_method = method;
    d.grand_total = total;
    d.created_at = createdAt;
    // The metadata field is text, so the object is stored as compact JSON. An empty object is
    // skipped and the field keeps its default, instead of holding "{}".
    if (!meta.isEmpty()) d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    return d;
}

// Asks for a single event and relies on the list starting with the newest, so it must be called
// right after the operation it checks. With no events at all it gives an empty string, which makes
// a comparison fail cleanly instead of reading the front of an empty list.
QString lastAuditSummary(VaultDatabase &v)
{
    const auto events = v.listSecurityAuditEvents(kTenant, 1);
    return events.empty() ? QString() : events.front().summary;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and again for each data row,
// so no test sees the records or reference numbers of another. That is why the tests can expect
// numbers such as DROP-0001 and account balances counted from zero.
class TestCashDrawer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void movementReferences();
    void movementRefusesTinyAmount();
    void movementAuditNamesOperator();
    void movementPostings_data();
    void movementPostings();
    void refusedMovementAddsNoAccount_data();
    void refusedMovementAddsNoAccount();
    void drawerDayAgreesWithTheBooks();
    void containerDepositAndRefund();
    void swappedContainerMovesNoCash();
    void unreadableRegisterWritesNothing();
    void depositSlipPostsJournalAndDrop();
    void depositSlipRefused();
    void advancePaidInCash();
    void advanceIsBookedByItsTender_data();
    void advanceIsBookedByItsTender();
    void claimReimbursedOnce();
    void expectedDrawerCash();
    void shiftCount_data();
    void shiftCount();
    void paymentApplication();
    void referencesNeverReissuedAfterADeletion_data();
    void referencesNeverReissuedAfterADeletion();

private:
    // Owned by this object from init() to cleanup() and null outside that span, so v() may be
    // called only from a running test. v() dereferences twice: first the pointer, then the
    // FreshVault, which yields the database.
    FreshVault<VaultDatabase> *m_fresh = nullptr;
    VaultDatabase &v() { return **m_fresh; }
};

void TestCashDrawer::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    // open() reports failure through its returned text: an empty text means the vault is open.
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
}

void TestCashDrawer::cleanup()
{
    // This runs after a failed test as well, since a failing check merely returns from the test
    // function. Each vault is therefore released before the next init() assigns a new one.
    delete m_fresh;
    m_fresh = nullptr;
}

void TestCashDrawer::movementReferences()
{
    const struct {
        const char *type;
        // One sequence runs across all movement types: the number goes 0001, 0002, 0003 while the
        // prefix follows the type. A petty_payout takes the DROP prefix, and PAYOUT belongs to
        // petty_cash.
        const char *ref;
    } steps[] = {{"cash_in", "FLOAT-0001"}, {"petty_payout", "DROP-0002"}, {"petty_cash", "PAYOUT-0003"}};
    QSignalSpy committed(&v(), &VaultDatabase::vaultCommitted);
    for (const auto &s : steps) {
        CashDrawerMovement m;
        m.movement_type = QString::fromLatin1(s.type);
        m.amount = 500;
        m.reason = QStringLiteral("Float top-up");
        // The tenant is passed empty and the movement is an in/out argument: the call fills in the
        // default tenant, the currency and the reference number, which the next checks read back
        // from the same object.
        QVERIFY(v().recordCashDrawerMovement(QString(), m));
        QCOMPARE(m.ref_number, QString::fromLatin1(s.ref));
        QCOMPARE(m.tenant_id, kTenant);
        QCOMPARE(m.currency, QStringLiteral("KES"));
    }
    QCOMPARE(committed.last().at(0).toString(), QStringLiteral("Recorded PAYOUT-0003"));
    const auto stored = v().loadCashDrawerMovements(kTenant);
    QCOMPARE(int(stored.size()), 3);
    // The register is listed newest first, so the front is the third movement and not the first.
    QCOMPARE(stored.front().ref_number, QStringLiteral("PAYOUT-0003"));
    QCOMPARE(lastAuditSummary(v()), QStringLiteral("PAYOUT-0003 (KES 500.00) — Float top-up"));
    // Net: +500 -500 -500.
    QCOMPARE(v().netCashDrawerMovementsSinceLastZ(kTenant), -500.0);
}

void TestCashDrawer::movementRefusesTinyAmount()
{
    CashDrawerMovement m;
    // The limit lies just above half a cent: 0.005 is refused, while 0.006 is accepted and shown
    // as 0.01 in the audit text.
    m.amount = 0.005;
    QVERIFY(!v().recordCashDrawerMovement(kTenant, m));
    QVERIFY(v().loadCashDrawerMovements(kTenant).empty());
    m.amount = 0.006;
    m.reason = QStringLiteral("   ");
    QVERIFY(v().recordCashDrawerMovement(kTenant, m));
    // No type was set, so the movement is a safe_drop by default. Its reason is only spaces, so
    // the audit text falls back to the type name. The number is 0001 because the refused attempt
    // before it used none up.
    QCOMPARE(lastAuditSummary(v()), QStringLiteral("DROP-0001 (KES 0.01) — safe_drop"));
}

void TestCashDrawer::movementAuditNamesOperator()
{
    CashDrawerMovement m;
    m.amount = 1200;
    m.staff_name = QStringLiteral("Typed Name");
    QVERIFY(v().recordCashDrawerMovement(kTenant, m));
    // The typed name stays on the movement, but the audit event is signed by the operator the
    // vault knows. Typing another name at the drawer therefore does not change who the audit trail
    // holds responsible.
    QCOMPARE(m.staff_name, QStringLiteral("Typed Name"));
    const auto events = v().listSecurityAuditEvents(kTenant, 1);
    QCOMPARE(events.front().actor_name, v().currentOperatorName());
    QCOMPARE(events.front().severity, QStringLiteral("warning"));
}

void TestCashDrawer::movementPostings_data()
{
    // An empty account asks for the default of the type: 6450 for a payout, 1005 for a drop or a
    // top-up. The postings are written as account, side and amount, in the form postingsBetween()
    // returns, so both the text and the order of each list matter.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QStringList>("postings");
    QTest::addColumn<QString>("refusal"); // empty: recorded
    const QString payout = QStringLiteral("Choose the expense account the payout is for.");
    const QString moves = QStringLiteral("Choose the account the cash moves to or from.");
    QTest::addRow("payout to the petty-cash expenses")
        << "petty_cash" << "" << QStringList{"1000 Cr 500.00", "6450 Dr 500.00"} << QString();
    QTest::addRow("payout to the chosen expense")
        << "petty_cash" << "6600" << QStringList{"1000 Cr 500.00", "6600 Dr 500.00"} << QString();
    QTest::addRow("safe drop to the safe")
        << "safe_drop" << "" << QStringList{"1000 Cr 500.00", "1005 Dr 500.00"} << QString();
    QTest::addRow("safe drop to the bank")
        << "safe_drop" << "1010" << QStringList{"1000 Cr 500.00", "1010 Dr 500.00"} << QString();
    QTest::addRow("float top-up from the safe")
        << "cash_in" << "" << QStringList{"1000 Dr 500.00", "1005 Cr 500.00"} << QString();
    QTest::addRow("float top-up from the owner")
        << "cash_in" << "3000" << QStringList{"1000 Dr 500.00", "3000 Cr 500.00"} << QString();
    // The refused rows show the rule for each type. A payout accepts an expense account, so income
    // (4000) and the bank (1010) are turned away. A drop or top-up accepts accounts such as 1005,
    // 1010 or 3000, but not an expense, income, the drawer's own 1000 or a code the chart does not
    // hold.
    QTest::addRow("payout to income") << "petty_cash" << "4000" << QStringList{} << payout;
    QTest::addRow("payout to the bank") << "petty_cash" << "1010" << QStringList{} << payout;
    QTest::addRow("drop to an expense") << "safe_drop" << "6100" << QStringList{} << moves;
    QTest::addRow("drop to the drawer itself") << "safe_drop" << "1000" << QStringList{} << moves;
    QTest::addRow("top-up from sales") << "cash_in" << "4000" << QStringList{} << moves;
    QTest::addRow("no such account") << "cash_in" << "1999" << QStringList{} << moves;
}

// Every movement typed at the drawer is booked against 1000 and the account
// it names; one that names an account it cannot be booked to stores nothing.
void TestCashDrawer::movementPostings()
{
    QFETCH(QString, type);
    QFETCH(QString, account);
    QFETCH(QStringList, postings);
    QFETCH(QString, refusal);
    // The chart is made before the first snapshot, so the difference between the two snapshots
    // comes from the movement alone.
    v().ensureDefaultChartOfAccounts(kTenant);
    const test::BooksSnapshot before = test::BooksSnapshot::take(v(), kTenant);
    CashDrawerMovement m;
    m.movement_type = type;
    m.amount = 500;
    m.account_code = account;
    m.reason = QStringLiteral("Cleaning supplies");
    QString error;
    // The refusal column drives both checks: an empty text means the call must succeed and leave
    // the error empty, and any other text must come back word for word with a false result.
    QCOMPARE(v().recordCashDrawerMovement(kTenant, m, &error), refusal.isEmpty());
    QCOMPARE(error, refusal);
    const test::BooksSnapshot after = test::BooksSnapshot::take(v(), kTenant);
    QCOMPARE(test::postingsBetween(before, after), postings);
    QCOMPARE(after.debits, after.credits);
    const auto journals = v().listJournalEntries(kTenant);
    // A refusal must leave neither a movement nor a journal. The checks after this block read the
    // front of both lists, which are empty here, so the refused rows have to stop at this point.
    if (!refusal.isEmpty()) {
        QVERIFY(v().loadCashDrawerMovements(kTenant).empty());
        QVERIFY(journals.empty());
        return;
    }
    // The movement names the account it was booked against, and its journal
    // names the movement.
    const QString other = postings.filter(QRegularExpression("^(?!1000 )")).value(0).section(' ', 0, 0);
    // The other account is read out of the expected postings: the filter drops the entry starting
    // with "1000 ", and section() keeps the first word of what is left, so "6450 Dr 500.00" gives
    // 6450. For rows with an empty account this proves that the default was written onto the
    // stored movement too.
    QCOMPARE(v().loadCashDrawerMovements(kTenant).front().account_code, other);
    QCOMPARE(int(journals.size()), 1);
    QCOMPARE(journals.front().memo, QStringLiteral("Drawer %1 — Cleaning supplies").arg(m.ref_number));
}

void TestCashDrawer::refusedMovementAddsNoAccount_data()
{
    // The accounts named here are the defaults that the standard chart does not contain; the test
    // checks this before it relies on it.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("account"); // the account the movement starts at, made on first use
    QTest::addRow("petty-cash payout") << "petty_cash" << "6450";
    QTest::addRow("safe drop") << "safe_drop" << "1005";
    QTest::addRow("float top-up") << "cash_in" << "1005";
}

// The account a movement starts at is made with the movement: one that
// fails (here the drawer's register cannot be read) leaves no account behind.
void TestCashDrawer::refusedMovementAddsNoAccount()
{
    QFETCH(QString, type);
    QFETCH(QString, account);
    v().ensureDefaultChartOfAccounts(kTenant);
    // Collects the account codes afresh on each call. They are sorted so that two lists can be
    // compared as sets, whatever order the ledger returns them in.
    const auto codes = [&] {
        QStringList list;
        for (const LedgerAccount &a : v().listLedgerAccounts(kTenant, false))
            list << a.code;
        list.sort();
        return list;
    };
    const QStringList before = codes();
    // Precondition of the test: if the chart already held the account, comparing the codes before
    // and after the failure would prove nothing.
    QVERIFY(!before.contains(account));
    // Text that does not parse as JSON makes the register unreadable, so the failure comes from
    // storing the movement and not from checking its type, amount or account.
    v().writeSecureValue(QStringLiteral("cash_drawer_movements_") + kTenant, QStringLiteral("{not json"));
    CashDrawerMovement m;
    m.movement_type = type;
    m.amount = 500;
    QString error;
    QVERIFY(!v().recordCashDrawerMovement(kTenant, m, &error));
    QVERIFY2(error.contains(QStringLiteral("cannot be read")), qPrintable(error));
    QCOMPARE(codes(), before);
    QVERIFY(v().listJournalEntries(kTenant).empty());
    // Once the register reads again, the first movement makes the account.
    v().writeSecureValue(QStringLiteral("cash_drawer_movements_") + kTenant, QStringLiteral("[]"));
    // The movement of the failed attempt is used again unchanged, so a failure must not leave it
    // in a state that blocks a retry. This time the account is created and its code is written
    // back to the movement.
    QVERIFY2(v().recordCashDrawerMovement(kTenant, m, &error), qPrintable(error));
    QVERIFY(codes().contains(account));
    QCOMPARE(m.account_code, account);
}

// A day at the till: a cash sale, a petty-cash payout, a safe drop, a float
// top-up, a deposit taken by M-Pesa and a phone bought back for cash. What the drawer should hold, what the
// books say account 1000 holds and what is counted all agree.
void TestCashDrawer::drawerDayAgreesWithTheBooks()
{
    QVERIFY(test::stockShop(v(), kTenant));
    // The period starts the day before the receipt's date. The movements, the deposit and the
    // buy-back carry no date of their own here and are counted in the same period.
    openPeriodAt(v(), QStringLiteral("2001-01-01T00:00:00Z"));
    QString error;
    QVERIFY2(v().saveDocument(document("receipt", "RCP-0001", "Cash", 6000, "2001-01-02T09:00:00.000Z"), false,
                              &error),
             qPrintable(error));
    // No account is named, so each movement goes to the default of its type: payouts to 6450,
    // drops and top-ups against 1005. A failed check inside the lambda leaves only the lambda.
    const auto move = [&](const char *type, double amount) {
        CashDrawerMovement m;
        m.movement_type = QString::fromLatin1(type);
        m.amount = amount;
        QVERIFY2(v().recordCashDrawerMovement(kTenant, m, &error), qPrintable(error));
    };
    move("petty_cash", 500);
    move("safe_drop", 3000);
    move("cash_in", 1000);
    LayawayPlan plan;
    plan.customer_name = QStringLiteral("Achieng");
    DocumentLineItem line;
    line.item_id = QStringLiteral("stock-rice");
    line.name = QStringLiteral("Rice");
    line.qty = 2;
    line.unit_price = 120;
    plan.items = {line};
    // The plan is worth 2 x 120 = 240, of which 100 is paid now. The tender decides the account:
    // M-Pesa puts the 100 on 1020, and 1000 stays as it was.
    QVERIFY2(v().createLayawayPlan(kTenant, plan, QStringLiteral("M-Pesa"), QStringLiteral("QK12"), 100, &error),
             qPrintable(error));
    CustomerTradeIn buyBack;
    buyBack.customer_name = QStringLiteral("Otieno");
    buyBack.traded_item_name = QStringLiteral("Old Phone");
    buyBack.agreed_trade_in_credit = 1000;
    buyBack.payment_method = QStringLiteral("Cash");
    // A buy-back paid in cash takes the agreed 1000 out of the drawer without a movement being
    // typed by the test, so both the drawer figure and the books have to pick it up from this
    // call.
    QVERIFY2(v().completeCustomerTradeIn(kTenant, buyBack, QString(), nullptr, &error), qPrintable(error));

    // 6000 - 500 - 3000 + 1000 - 1000 paid for the phone; the M-Pesa deposit
    // never reaches the drawer.
    const double drawer = 2500;
    QCOMPARE(v().expectedDrawerCash(kTenant), drawer);
    // These are whole balances and not differences, so they also show that stocking the shop left
    // the accounts checked here at zero. The safe holds 3000 dropped minus 1000 taken back for the
    // float, which is 2000.
    const test::BooksSnapshot books = test::BooksSnapshot::take(v(), kTenant);
    QCOMPARE(books.balance(QStringLiteral("1000")), drawer);
    QCOMPARE(books.balance(QStringLiteral("1005")), 2000.0);
    QCOMPARE(books.balance(QStringLiteral("6450")), 500.0);
    QCOMPARE(books.balance(QStringLiteral("1020")), 100.0);
    ShiftCashCount count;
    // 2 x 1000 + 1 x 500 = 2500, exactly the expected cash. The expected figure is left unset on
    // the count, and the call fills it in from the drawer; shiftCount() covers a count that brings
    // its own figure.
    count.n1000 = 2;
    count.n500 = 1;
    QVERIFY2(v().recordShiftCashCount(kTenant, count, &error), qPrintable(error));
    QCOMPARE(count.system_expected_cash, drawer);
    QVERIFY2(v().listSecurityAuditEvents(kTenant, 1).front().summary.contains(QStringLiteral("(BALANCED KES 0.00)")),
             qPrintable(v().listSecurityAuditEvents(kTenant, 1).front().summary));
}

void TestCashDrawer::containerDepositAndRefund()
{
    v().ensureDefaultChartOfAccounts(kTenant);
    // No period is opened in this test, so the drawer is compared with its own starting figure and
    // only the differences matter.
    const double drawerBefore = v().expectedDrawerCash(kTenant);
    ReturnableContainer r;
    r.customer_name = QStringLiteral("Mama Njeri");
    r.container_type = QStringLiteral("Crate");
    r.qty_issued = 3;
    r.deposit_per_unit = 50;
    // The call works out 3 x 50 = 150 and writes the number, the total and the status back to the
    // record. The later refunds find the record by the id it holds after this call.
    QVERIFY(v().recordContainerDeposit(kTenant, r));
    QCOMPARE(r.record_number, QStringLiteral("DEP-0001"));
    QCOMPARE(r.total_deposit_held, 150.0);
    QCOMPARE(r.status, QStringLiteral("outstanding"));
    // The deposit is taken in cash on a paid receipt that holds it for the
    // customer; the drawer counts it once, through the receipt.
    auto receipts = v().listDocuments(kTenant, QStringLiteral("receipt"));
    QCOMPARE(int(receipts.size()), 1);
    const FinancialDocument taken = receipts.front();
    QCOMPARE(taken.status, QStringLiteral("paid"));
    QCOMPARE(taken.payment_method, QStringLiteral("Cash"));
    QCOMPARE(taken.grand_total, 150.0);
    QCOMPARE(taken.customer_name, QStringLiteral("Mama Njeri"));
    QCOMPARE(taken.notes, QStringLiteral("Container Deposit In (DEP-0001 • 3x Crate — Mama Njeri)"));
    // The metadata marks the 150 as a deposit held. It is money owed back to the customer and not
    // a sale, which is why the books check at the end looks for it in 2400.
    QCOMPARE(QJsonDocument::fromJson(taken.metadata.toUtf8()).object().value("deposit_held").toDouble(), 150.0);
    QVERIFY(v().loadCashDrawerMovements(kTenant).empty());
    QCOMPARE(v().expectedDrawerCash(kTenant), drawerBefore + 150);

    // One back by M-Pesa: a paid credit note out of the deposit held, not
    // out of the drawer.
    QVERIFY(v().refundContainerDeposit(kTenant, r.id, 1, true, QStringLiteral("M-Pesa")));
    QCOMPARE(lastAuditSummary(v()), QStringLiteral("DEP-0001 refunded KES 50.00 via M-Pesa (1x Crate returned by Mama Njeri)"));
    auto notes = v().listDocuments(kTenant, QStringLiteral("credit_note"));
    QCOMPARE(int(notes.size()), 1);
    QCOMPARE(notes.front().payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(notes.front().grand_total, 50.0);
    const QJsonObject returned = QJsonDocument::fromJson(notes.front().metadata.toUtf8()).object();
    QCOMPARE(returned.value("deposit_returned").toDouble(), 50.0);
    QCOMPARE(returned.value("refund_method").toString(), QStringLiteral("M-Pesa"));
    QCOMPARE(v().expectedDrawerCash(kTenant), drawerBefore + 150);
    // Five brought back with two outstanding: two are booked, the rest of the deposit paid in cash.
    QVERIFY(v().refundContainerDeposit(kTenant, r.id, 5, true, QStringLiteral("cash")));
    const ReturnableContainer stored = v().loadReturnableContainers(kTenant).front();
    // The quantity is capped at what is still out: 1 already back plus the smaller of 5 and 2
    // gives 3, and the refund is 50 + 2 x 50 = 150. Without the cap the shop would pay back more
    // than it took.
    QCOMPARE(stored.qty_returned, 3);
    QCOMPARE(stored.deposit_refunded, 150.0);
    QCOMPARE(stored.status, QStringLiteral("returned"));
    QVERIFY(!stored.returned_at.isEmpty());
    notes = v().listDocuments(kTenant, QStringLiteral("credit_note"));
    QCOMPARE(int(notes.size()), 2);
    double cashBack = 0;
    // The credit note keeps the tender as it was typed, in lower case, so this loop compares with
    // "cash" exactly. The drawer still counts the note as cash, falling from +150 to +50, so the
    // spelling of the tender must not decide whether money left the till.
    for (const FinancialDocument &n : notes)
        if (n.payment_method == QLatin1String("cash")) cashBack += n.grand_total;
    QCOMPARE(cashBack, 100.0);
    QCOMPARE(v().expectedDrawerCash(kTenant), drawerBefore + 50);
    QVERIFY(v().loadCashDrawerMovements(kTenant).empty());
    // Nothing is outstanding any more, so a further refund is refused instead of being recorded
    // with a quantity of zero.
    QVERIFY(!v().refundContainerDeposit(kTenant, r.id, 1, true, QStringLiteral("Cash")));

    // The books: the deposit in 2400 and back out, each leg on its tender's account.
    double held = 0, cash = 0, mpesa = 0;
    for (const LedgerAccount &a : v().computeAccountBalances(kTenant)) {
        if (a.code == QLatin1String("2400")) held = a.balance;
        if (a.code == QLatin1String("1000")) cash = a.balance;
        if (a.code == QLatin1String("1020")) mpesa = a.balance;
    }
    // QCOMPARE allows a relative difference between doubles, which is no allowance at all against
    // 0.0, so the deposit has to cancel out exactly. M-Pesa ends below zero because the deposit
    // came in as cash while one crate was refunded by M-Pesa.
    QCOMPARE(held, 0.0);
    QCOMPARE(cash, 150.0 - 100.0);
    QCOMPARE(mpesa, -50.0);
}

void TestCashDrawer::swappedContainerMovesNoCash()
{
    ReturnableContainer r;
    r.customer_name = QStringLiteral("Kamau");
    r.container_type = QStringLiteral("6kg cylinder");
    r.qty_issued = 0;
    r.deposit_per_unit = 50;
    r.mode = QStringLiteral("empty_swapped");
    QVERIFY(v().recordContainerDeposit(kTenant, r));
    // A quantity of zero is raised to one. In this mode the empty comes back at once, so issued
    // and returned are equal, the deposit per unit is ignored and no receipt is written.
    QCOMPARE(r.qty_issued, 1);
    QCOMPARE(r.qty_returned, 1);
    QCOMPARE(r.total_deposit_held, 0.0);
    QCOMPARE(r.status, QStringLiteral("swapped"));
    QVERIFY(v().loadCashDrawerMovements(kTenant).empty());
    QVERIFY(v().listDocuments(kTenant, QStringLiteral("receipt")).empty());
    // A customer name made only of spaces counts as missing, and the record is refused.
    ReturnableContainer blank;
    blank.customer_name = QStringLiteral("  ");
    blank.container_type = QStringLiteral("Crate");
    QVERIFY(!v().recordContainerDeposit(kTenant, blank));
}

void TestCashDrawer::unreadableRegisterWritesNothing()
{
    // A container register that cannot be read: the deposit fails, and its
    // receipt (same transaction) is not left behind.
    v().writeSecureValue(QStringLiteral("returnable_containers_") + kTenant, QStringLiteral("{not json"));
    ReturnableContainer r;
    r.customer_name = QStringLiteral("Otieno");
    r.container_type = QStringLiteral("Crate");
    r.deposit_per_unit = 40;
    QString error;
    // The spy is attached after the register has been spoiled, so it counts only signals from the
    // failed deposit. A signal here would tell listeners to reload data that was rolled back.
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QVERIFY(!v().recordContainerDeposit(kTenant, r, &error));
    QVERIFY(error.contains(QStringLiteral("cannot be read")));
    QVERIFY(v().loadCashDrawerMovements(kTenant).empty());
    QVERIFY(v().listDocuments(kTenant, QStringLiteral("receipt")).empty());
    QVERIFY(v().listSecurityAuditEvents(kTenant, 5).empty() || lastAuditSummary(v()).indexOf("DROP") < 0);
    QCOMPARE(changed.count(), 0);
    // The unreadable text must survive as it was. Starting a new list in its place would wipe out
    // whatever the register held.
    QCOMPARE(v().readSecureValue(QStringLiteral("returnable_containers_") + kTenant), QStringLiteral("{not json"));
}

void TestCashDrawer::depositSlipPostsJournalAndDrop()
{
    BankDepositSlipRecord slip;
    slip.cash_amount = 20000;
    slip.cheque_amount = 5000;
    QString error;
    QVERIFY2(v().recordBankDepositSlip(kTenant, slip, true, &error), qPrintable(error));
    QCOMPARE(slip.deposit_number, QStringLiteral("BNK-DEP-0001"));
    QVERIFY(slip.journal_number.startsWith(QStringLiteral("JRN-")));
    const auto journals = v().listJournalEntries(kTenant);
    // Exactly one journal exists although a drawer movement was stored as well. A movement typed
    // at the drawer books its own journal, but the one made for a slip must not, or the cash would
    // be credited to 1000 twice.
    QCOMPARE(int(journals.size()), 1);
    const JournalEntry &e = journals.front();
    QCOMPARE(e.memo, QStringLiteral("Bank Deposit Slip BNK-DEP-0001"));
    QCOMPARE(e.lines.size(), 2);
    QCOMPARE(e.lines[0].account_code, QStringLiteral("1010"));
    // The journal carries the whole slip, 20000 cash plus 5000 in cheques. The drawer movement
    // further down carries only the 20000, because the drawer cash figure follows notes and coins
    // and not cheques.
    QCOMPARE(e.lines[0].debit, 25000.0);
    QCOMPARE(e.lines[1].account_code, QStringLiteral("1000"));
    QCOMPARE(e.lines[1].credit, 25000.0);
    const auto moves = v().loadCashDrawerMovements(kTenant);
    QCOMPARE(int(moves.size()), 1);
    QCOMPARE(moves.front().movement_type, QStringLiteral("safe_drop"));
    QCOMPARE(moves.front().amount, 20000.0);
    QCOMPARE(lastAuditSummary(v()), QStringLiteral("Recorded Bank Deposit BNK-DEP-0001 (KES 25000.00 · Ref: Teller)"));

    // A slip may name its own bank account instead of the default 1010.
    BankDepositSlipRecord cheques;
    cheques.cheque_amount = 1500;
    cheques.bank_account_code = QStringLiteral("1020");
    cheques.bank_account_name = QStringLiteral("M-Pesa Till");
    QVERIFY(v().recordBankDepositSlip(kTenant, cheques, true));
    QCOMPARE(int(v().loadCashDrawerMovements(kTenant).size()), 1); // cheques only: no drop
}

void TestCashDrawer::depositSlipRefused()
{
    BankDepositSlipRecord slip;
    // An amount that comes to 0.00 at two decimals counts as no amount. With no cash on the slip
    // either, it is refused and nothing is stored.
    slip.cheque_amount = 0.004;
    QString error;
    QVERIFY(!v().recordBankDepositSlip(kTenant, slip, true, &error));
    QCOMPARE(error, QStringLiteral("Enter a positive Cash or Cheque deposit amount."));
    QVERIFY(v().loadBankDepositSlips(kTenant).empty());
}

void TestCashDrawer::advancePaidInCash()
{
    StaffAdvance a;
    a.staff_id = QStringLiteral("nobody");
    a.principal_amount = 10000;
    a.monthly_installment = 12000;
    a.payment_method = QStringLiteral("cash");
    QVERIFY(v().recordStaffAdvance(kTenant, a));
    QCOMPARE(a.advance_number, QStringLiteral("ADV-0001"));
    // The monthly instalment is cut down to the principal: 12000 asked on 10000 owed becomes
    // 10000, so one instalment cannot recover more than was advanced.
    QCOMPARE(a.monthly_installment, 10000.0);
    QCOMPARE(a.staff_name, QString());
    const auto moves = v().loadCashDrawerMovements(kTenant);
    QCOMPARE(int(moves.size()), 1);
    // The staff id matches nobody and no name was given, so the name stays empty and the reason
    // ends right after the dash and a space. An unknown id does not stop the advance.
    QCOMPARE(moves.front().reason, QStringLiteral("Staff Salary Advance ADV-0001 — "));
    QCOMPARE(moves.front().movement_type, QStringLiteral("petty_payout"));

    StaffAdvance none;
    // The principal is left unset, and an advance without an amount is refused.
    none.staff_id = QStringLiteral("s1");
    QVERIFY(!v().recordStaffAdvance(kTenant, none));
}

void TestCashDrawer::advanceIsBookedByItsTender_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("paidFrom");
    QTest::newRow("cash") << "Cash" << "1000";
    QTest::newRow("M-Pesa") << "M-Pesa" << "1020";
    QTest::newRow("bank transfer") << "Bank Transfer" << "1010";
}

// A salary advance is owed by the team member until payroll recovers it, and
// leaves the account of the money it was paid in.
void TestCashDrawer::advanceIsBookedByItsTender()
{
    QFETCH(QString, method);
    QFETCH(QString, paidFrom);
    v().ensureDefaultChartOfAccounts(kTenant);
    const test::BooksSnapshot before = test::BooksSnapshot::take(v(), kTenant);
    StaffAdvance a;
    a.staff_id = QStringLiteral("s1");
    a.staff_name = QStringLiteral("Achieng");
    a.principal_amount = 7500;
    a.payment_method = method;
    QString error;
    QVERIFY2(v().recordStaffAdvance(kTenant, a, &error), qPrintable(error));
    const test::BooksSnapshot after = test::BooksSnapshot::take(v(), kTenant);
    QVERIFY2(test::booksFaults(before, after).isEmpty(), qPrintable(test::booksFaults(before, after).join("; ")));
    // The advance is an asset on 1150, and the same sum is missing from the account it was paid
    // from. That account had no money in it beforehand, hence the negative balance.
    QCOMPARE(after.balance(QStringLiteral("1150")), 7500.0);
    QCOMPARE(after.balance(paidFrom), -7500.0);
    // Nothing else moved: no expense, no equity.
    double moved = 0;
    // Absolute values are added so that two stray postings cannot hide each other: +100 on one
    // account and -100 on another give 200 here, while a plain sum would give 0.
    for (const auto &[code, balance] : after.balances)
        if (code != QLatin1String("1150") && code != paidFrom) moved += std::abs(balance);
    QCOMPARE(moved, 0.0);
    // A refused advance books nothing.
    StaffAdvance none;
    none.staff_id = QStringLiteral("s1");
    QVERIFY(!v().recordStaffAdvance(kTenant, none));
    QCOMPARE(test::BooksSnapshot::take(v(), kTenant).balance(QStringLiteral("1150")), 7500.0);
}

void TestCashDrawer::claimReimbursedOnce()
{
    StaffExpenseClaim claim;
    claim.id = QStringLiteral("c1");
    claim.claim_number = QStringLiteral("CLM-0001");
    claim.staff_name = QStringLiteral("Achieng");
    claim.amount = 800;
    claim.receipt_ref = QStringLiteral("R-77");
    claim.expense_account_code.clear();
    // The claim is put straight into the register as a JSON array with one record, so the key and
    // the format must be what loadStaffExpenseClaims() reads. Its expense account was cleared
    // above, which lets the bill show the fallback account, 6300.
    v().writeSecureValue(QStringLiteral("staff_expense_claims_") + kTenant,
                         QString::fromUtf8(QJsonDocument(QJsonArray{writeRecord(claim)}).toJson()));
    ExpenseBill bill;
    QString error;
    // The tender is given in capitals and still leads to account 1000 and to a drawer movement, so
    // matching it does not depend on case.
    QVERIFY2(v().reimburseStaffExpenseClaim(kTenant, QStringLiteral("c1"), QStringLiteral("CASH"), &bill, &error),
             qPrintable(error));
    QCOMPARE(bill.paid_from_account_code, QStringLiteral("1000"));
    QCOMPARE(bill.expense_account_code, QStringLiteral("6300"));
    QCOMPARE(bill.notes, QStringLiteral("Staff Claim CLM-0001 · Ref R-77"));
    QCOMPARE(bill.vendor_name, QStringLiteral("Staff Reimbursement — Achieng"));
    const StaffExpenseClaim stored = v().loadStaffExpenseClaims(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("reimbursed"));
    // The claim keeps the number of the bill that paid it. The claim is now marked reimbursed, and
    // a second attempt must fail without adding another bill.
    QCOMPARE(stored.expense_ref_number, bill.ref_number);
    QCOMPARE(int(v().loadCashDrawerMovements(kTenant).size()), 1);
    QCOMPARE(int(v().listExpenseBills(kTenant, QString()).size()), 1);
    QVERIFY(!v().reimburseStaffExpenseClaim(kTenant, QStringLiteral("c1"), QStringLiteral("Cash")));
    QCOMPARE(int(v().listExpenseBills(kTenant, QString()).size()), 1);
}

void TestCashDrawer::expectedDrawerCash()
{
    v().setOpeningFloat(1000);
    // The period is opened before the documents are saved, and their dates are chosen around its
    // start: one exactly on it, one before it and the rest a day later.
    openPeriodAt(v(), QStringLiteral("2001-01-01T00:00:00Z"));
    const QString inPeriod = QStringLiteral("2001-01-02T09:00:00.000Z");
    QString error;
    auto save = [&](const FinancialDocument &d) { QVERIFY2(v().saveDocument(d, false, &error), qPrintable(error)); };
    save(document("receipt", "RCP-200101-0001", "cash", 1000, inPeriod));
    FinancialDocument voided = document("receipt", "RCP-200101-0002", "Cash", 1000, inPeriod);
    voided.status = QStringLiteral("void");
    // A void receipt adds nothing, although its tender is cash and its date lies inside the
    // period.
    save(voided);
    save(document("receipt", "RCP-200101-0003", "M-Pesa", 1000, inPeriod));
    // The start of the period is exclusive: a receipt stamped at the very moment the last Z report
    // ended belongs to that report, and counting it again would show 1000 too much.
    save(document("receipt", "RCP-200101-0004", "Cash", 1000, QStringLiteral("2001-01-01T00:00:00Z"))); // at start
    // The invoice names cash as its tender but is still unpaid, so its 700 is not in the drawer.
    save(document("invoice", "INV-200101-0001", "Cash", 700, inPeriod));
    // Split tender: only the cash leg.
    QJsonObject split{{"split_tenders", QJsonArray{QJsonObject{{"method", "Cash"}, {"amount", 300.0}},
                                                   QJsonObject{{"method", "M-Pesa"}, {"amount", 200.0}}}}};
    // The tender of the document is "Split", so the drawer has to read the legs in the metadata:
    // 300 of the 500 is cash.
    save(document("receipt", "RCP-200101-0005", "Split", 500, inPeriod, split));
    // A cash refund leaves the drawer.
    save(document("credit_note", "CRN-200101-0001", "Cash", 116, inPeriod));
    // An older invoice paid partly in cash during the period.
    FinancialDocument older = document("invoice", "INV-200001-0001", "Credit", 900, "2000-12-20T10:00:00.000Z");
    save(older);
    // The invoice is dated before the period but the payment is made now, so the 400 counts by the
    // date it was paid and not by the date of the invoice.
    QVERIFY2(v().applyDocumentPayment(kTenant, older.id, QStringLiteral("Cash"), QString(), 400, &error),
             qPrintable(error));
    CashDrawerMovement drop;
    drop.amount = 250;
    QVERIFY(v().recordCashDrawerMovement(kTenant, drop));

    // 1000 float + 1000 receipt + 300 split leg - 116 refund + 400 payment - 250 drop.
    QCOMPARE(v().expectedDrawerCash(kTenant), 2334.0);

    CashDrawerMovement bigDrop;
    // 2334 - 99999 is far below zero. A drawer cannot hold less than nothing, so the figure stops
    // at 0.
    bigDrop.amount = 99999;
    QVERIFY(v().recordCashDrawerMovement(kTenant, bigDrop));
    QCOMPARE(v().expectedDrawerCash(kTenant), 0.0);
}

void TestCashDrawer::shiftCount_data()
{
    QTest::addColumn<int>("n1000");
    QTest::addColumn<int>("n500");
    QTest::addColumn<int>("c1");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("severity");
    // The tail is counted minus expected: 10 x 1000 + 2 x 500 = 11000 against 11200 gives -200,
    // the one row here that raises a warning.
    QTest::addRow("short by 200") << 10 << 2 << 0 << 11200.0 << "(SHORT KES -200.00)" << "warning";
    // 11 x 1000 + 200 = 11200 against 11200.4 differs by -0.40, which still counts as balanced. In
    // the next row 11199 against 11200 is a full shilling short: it is called SHORT, but stays at
    // info. Having 800 too much is info as well.
    QTest::addRow("balanced") << 11 << 0 << 200 << 11200.4 << "(BALANCED KES -0.40)" << "info";
    QTest::addRow("short within a shilling") << 11 << 0 << 199 << 11200.0 << "(SHORT KES -1.00)" << "info";
    QTest::addRow("over") << 12 << 0 << 0 << 11200.0 << "(OVER KES 800.00)" << "info";
}

void TestCashDrawer::shiftCount()
{
    QFETCH(int, n1000);
    QFETCH(int, n500);
    QFETCH(int, c1);
    QFETCH(double, expected);
    QFETCH(QString, tail);
    QFETCH(QString, severity);
    ShiftCashCount count;
    count.n1000 = n1000;
    count.n500 = n500;
    count.c1 = c1;
    // An expected figure that is already set is kept and used for the difference; it is not
    // replaced by the cash in the vault's own drawer, which is empty here.
    count.system_expected_cash = expected;
    count.cashier_name = QStringLiteral("   ");
    QVERIFY(v().recordShiftCashCount(kTenant, count));
    QCOMPARE(count.count_number, QStringLiteral("CSH-CNT-0001"));
    // A cashier name of spaces only is replaced by the current operator, so a count is not left
    // without a name.
    QCOMPARE(count.cashier_name, v().currentOperatorName());
    const auto events = v().listSecurityAuditEvents(kTenant, 1);
    QVERIFY2(events.front().summary.endsWith(tail), qPrintable(events.front().summary));
    QVERIFY(events.front().summary.startsWith(QStringLiteral("Shift Cash Count CSH-CNT-0001 (")));
    QCOMPARE(events.front().severity, severity);
    QCOMPARE(int(v().loadShiftCashCounts(kTenant).size()), 1);
}

void TestCashDrawer::paymentApplication()
{
    FinancialDocument inv = document("invoice", "INV-202601-0001", "Credit", 1000, "2026-01-05T10:00:00.000Z");
    inv.local_uuid = QStringLiteral("local-1");
    QVERIFY(v().saveDocument(inv, false));
    QString error;
    // A payment of zero is refused and leaves the invoice untouched, so the 600 below is the first
    // payment on it.
    QVERIFY(!v().applyDocumentPayment(kTenant, inv.id, QString(), QString(), 0));
    // A payment may name the invoice by its local uuid instead of its id; the lookup below by id
    // shows that both lead to the same document. The spaces around the reference are trimmed
    // before it is stored.
    QVERIFY(v().applyDocumentPayment(kTenant, QStringLiteral("local-1"), QStringLiteral("M-Pesa"),
                                     QStringLiteral(" QX12 "), 600, &error));
    FinancialDocument stored;
    QVERIFY(v().findDocument(kTenant, inv.id, &stored));
    QCOMPARE(stored.status, QStringLiteral("partial"));
    QCOMPARE(stored.amountPaid(), 600.0);
    // The tender of the payment replaces the "Credit" the invoice was saved with.
    QCOMPARE(stored.payment_method, QStringLiteral("M-Pesa"));
    const QJsonObject meta = QJsonDocument::fromJson(stored.metadata.toUtf8()).object();
    QCOMPARE(meta.value("payment_reference").toString(), QStringLiteral("QX12"));

    // More than the balance is refused whole, naming the balance.
    QVERIFY(!v().applyDocumentPayment(kTenant, inv.id, QString(), QString(), 500, &error));
    QCOMPARE(error, QStringLiteral("The payment of KES 500.00 is more than the balance due on INV-202601-0001 "
                                   "(KES 400.00). Nothing was recorded."));
    QVERIFY(v().findDocument(kTenant, inv.id, &stored));
    QCOMPARE(stored.amountPaid(), 600.0);

    // 1000 - 600 - 399.995 leaves 0.005, which is too little to keep the invoice open, so it
    // becomes paid. The empty method leaves the earlier tender, M-Pesa, in place.
    QVERIFY(v().applyDocumentPayment(kTenant, inv.id, QString(), QString(), 399.995, &error));
    QVERIFY(v().findDocument(kTenant, inv.id, &stored));
    QCOMPARE(stored.status, QStringLiteral("paid"));
    QCOMPARE(stored.payment_method, QStringLiteral("M-Pesa"));

    FinancialDocument voided = document("invoice", "INV-202601-0002", "Credit", 100, "2026-01-05T10:00:00.000Z");
    voided.status = QStringLiteral("void");
    QVERIFY(v().saveDocument(voided, false));
    QVERIFY(!v().applyDocumentPayment(kTenant, voided.id, QString(), QString(), 50));
    QVERIFY(!v().applyDocumentPayment(kTenant, QStringLiteral("missing"), QString(), QString(), 50));

    // Payments are stored on the invoice itself and do not add documents, so only the two saved
    // invoices exist.
    QCOMPARE(int(v().listDocuments(kTenant, QString()).size()), 2);
    // The type filter is case-sensitive: "Invoice" finds nothing, while documents are saved as
    // "invoice".
    QCOMPARE(int(v().listDocuments(kTenant, QStringLiteral("Invoice")).size()), 0);
}

enum class Register { DrawerMovement, ContainerDeposit, DepositSlip, ShiftCount, StaffAdvance };
// Lets the enum travel through addColumn and QFETCH. The macro specialises a Qt template, so it
// has to stand outside the class and any namespace, and before the first use of the type.
Q_DECLARE_METATYPE(Register)

void TestCashDrawer::referencesNeverReissuedAfterADeletion_data()
{
    // The prefix plus the tenant is the key of the register, and the field is the JSON name under
    // which that register stores its reference number. The test edits the stored text through
    // these two, so they must match the stored records exactly.
    QTest::addColumn<Register>("which");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("next");
    // Three records, the middle one removed: the next is one above the
    // highest left, never the count plus one (which would repeat the third).
    QTest::addRow("drawer movements") << Register::DrawerMovement << "cash_drawer_movements_"
                                      << "ref_number"
                                      << "FLOAT-0004";
    QTest::addRow("container deposits") << Register::ContainerDeposit << "returnable_containers_"
                                        << "record_number"
                                        << "DEP-0004";
    QTest::addRow("bank deposit slips") << Register::DepositSlip << "bank_deposit_slips_"
                                        << "deposit_number"
                                        << "BNK-DEP-0004";
    QTest::addRow("shift counts") << Register::ShiftCount << "shift_cash_counts_"
                                  << "count_number"
                                  << "CSH-CNT-0004";
    QTest::addRow("staff advances") << Register::StaffAdvance << "staff_advances_"
                                    << "advance_number"
                                    << "ADV-0004";
}

void TestCashDrawer::referencesNeverReissuedAfterADeletion()
{
    QFETCH(Register, which);
    QFETCH(QString, prefix);
    QFETCH(QString, field);
    QFETCH(QString, next);
    // Stores the smallest record its register accepts and returns the number it was given. An
    // empty string stands for a refusal, which the check after the loop looks for, so a failed
    // record cannot pass as a number.
    const auto record = [&]() -> QString {
        switch (which) {
        case Register::DrawerMovement: {
            CashDrawerMovement m;
            m.movement_type = QStringLiteral("cash_in");
            m.amount = 100;
            return v().recordCashDrawerMovement(kTenant, m) ? m.ref_number : QString();
        }
        case Register::ContainerDeposit: {
            ReturnableContainer r;
            r.customer_name = QStringLiteral("Kamau");
            r.container_type = QStringLiteral("Crate");
            return v().recordContainerDeposit(kTenant, r) ? r.record_number : QString();
        }
        case Register::DepositSlip: {
            BankDepositSlipRecord slip;
            slip.cash_amount = 1000;
            return v().recordBankDepositSlip(kTenant, slip, false) ? slip.deposit_number : QString();
        }
        case Register::ShiftCount: {
            ShiftCashCount c;
            c.n1000 = 1;
            c.system_expected_cash = 1000;
            return v().recordShiftCashCount(kTenant, c) ? c.count_number : QString();
        }
        case Register::StaffAdvance: {
            StaffAdvance a;
            a.staff_id = QStringLiteral("s-1");
            a.staff_name = QStringLiteral("Otieno");
            a.principal_amount = 500;
            return v().recordStaffAdvance(kTenant, a) ? a.advance_number : QString();
        }
        }
        return QString();
    };
    QStringList made;
    for (int i = 0; i < 3; ++i)
        made << record();
    QVERIFY(!made.contains(QString()));

    // Remove the middle record from the stored register.
    const QString key = prefix + kTenant;
    // The stored text is edited directly, so the numbering sees a register with a gap and has
    // nothing but the remaining records to work from.
    QJsonArray items = QJsonDocument::fromJson(v().readSecureValue(key).toUtf8()).array();
    QCOMPARE(items.size(), 3);
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The record is found by its number and not by its position, because a register may be
        // stored newest first or oldest first.
        if (items[i].toObject().value(field).toString() == made[1]) {
            items.removeAt(i);
            break;
        }
    }
    // Confirms that the record was really found. Without a match all three would remain, and the
    // next number would be 0004 for the wrong reason.
    QCOMPARE(items.size(), 2);
    QVERIFY(
        v().writeSecureValue(key, QString::fromUtf8(QJsonDocument(items).toJson(QJsonDocument::Compact))));

    const QString added = record();
    // The digits and the prefix are checked apart, so a failure shows which half is wrong:
    // "FLOAT-0004" splits into "0004" and "FLOAT-".
    QCOMPARE(added.right(4), next.right(4));
    QVERIFY(added.startsWith(next.left(next.size() - 4)));
    QVERIFY(!made.contains(added));
}

// Runs the tests with a core application and no GUI. The moc file is included after it because a
// class with Q_OBJECT defined in a .cpp file needs its generated code in the same file.
QTEST_GUILESS_MAIN(TestCashDrawer)
#include "tst_cashdrawer.moc"
