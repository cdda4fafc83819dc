// Books kept by the finance modules: foreign-currency supplier bills booked
// and settled with their journals (exchange differences to the cent), and
// the payroll statutory breakdowns, monthly summary and remittances (each
// amount booked once, a month remitted once). Every posting commits with its
// record or neither does.
#include "BooksCheck.h"
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/StaffActivity.h"
#include "records/Accounting.h"
#include "data/staff/StatutoryPayroll.h"
#include "records/FinanceModules.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Sets only what a user would enter. The id, reference, base currency, status and journal number
// are left for saveForeignVendorBill to fill in. The amount times the rate is the value in
// shillings: 8 at 125 is 1000.
ForeignVendorBill fxBill(double amount, double rate)
{
    ForeignVendorBill b;
    b.supplier_name = QStringLiteral("Shenzhen Parts Ltd");
    b.foreign_currency = QStringLiteral("USD");
    b.foreign_amount = amount;
    b.booking_spot_rate = rate;
    return b;
}

// "code:Dr:Cr" per line, in order.
QStringList linesOf(const JournalEntry &e)
{
    // Fixed two decimals turn the comparison into one of cents, and a list keeps the order of the
    // lines part of what is checked. An entry without lines gives an empty list.
    QStringList out;
    for (const JournalLine &l : e.lines)
        out << QStringLiteral("%1:%2:%3")
                   .arg(l.account_code, QString::number(l.debit, 'f', 2), QString::number(l.credit, 'f', 2));
    return out;
}

// Sets the withheld parts by hand so that totals can be foretold: 10000, 2160, 1375 and 750 make
// 14285. The employer's match is expected to be worked out from the pension and levy parts, 2160 +
// 750 = 2910, so a summary that took the 99999 instead would stand out.
StatutoryPayrollBreakdown breakdown(double paye, double nssf, double shif, double levy)
{
    StatutoryPayrollBreakdown b;
    b.basic_salary = 100000;
    b.gross_pay = 100000;
    b.paye_net = paye;
    b.nssf_employee = nssf;
    b.shif_employee = shif;
    b.housing_levy_employee = levy;
    b.employer_contribution = 99999; // never read by the summary
    return b;
}

} // namespace

// Tests the finance books against a vault that init opens and cleanup deletes around every test
// and every data row. Expected numbers such as PAY-REM-0001 or PCV-0003 rely on that, as counting
// starts anew each time. A slot ending in _data only supplies the rows for the slot of the same
// name.
class TestFinanceBooks : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fxBooking();
    void fxRefused_data();
    void fxRefused();
    void fxSettlement_data();
    void fxSettlement();
    void fxSettledOnce();
    void fxSettleRefused();
    void fxFailedJournalStoresNothing();
    void fxFailedSettlementJournalLeavesBillOpen();

    void metaRoundTrip();
    void summary_data();
    void summary();
    void remittance();
    void remittanceWithoutEmployerPart();
    void remittanceRefused_data();
    void remittanceRefused();
    void remittanceGivenTotalsMustAddUp_data();
    void remittanceGivenTotalsMustAddUp();
    void monthRemittedOnce();
    void remittanceFailedBillStoresNothing();
    void employerShareBookedWithThePay_data();
    void employerShareBookedWithThePay();
    void failedPayLeavesNoEmployerShare();

    void pettyCashStartsFull();
    void pettyCashCeiling_data();
    void pettyCashCeiling();
    void payout_data();
    void payout();
    void payoutRefused_data();
    void payoutRefused();
    void replenish_data();
    void replenish();
    void replenishRefused_data();
    void replenishRefused();
    void failedPayoutBillKeepsTheFloat();

private:
    // The first star follows the pointer and the second asks the FreshVault for its database. It
    // may be used only between init and cleanup, when the pointer is set.
    VaultDatabase &v() { return **m_fresh; }
    QString dbPath() const { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    void failInserts(const char *table);
    int count(const QString &sql);
    JournalEntry journal(const QString &number);
    void pay(const QString &id, const QString &period, double basic, double allowances = 0);
    // Owned by this class: created in init, deleted in cleanup and null in between.
    FreshVault<VaultDatabase> *m_fresh = nullptr;
};

void TestFinanceBooks::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // Holds the vault's clock at 10 April 2026, so the months used by the payroll tests, 2026-01
    // to 2026-03, have all ended.
    v().setFixedNow(QDateTime(QDate(2026, 4, 10), QTime(9, 0), Qt::UTC));
}

void TestFinanceBooks::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

// Makes every later insert into the table fail, by a trigger stored in the database file itself,
// where the vault's own connection meets it too. In SQLite, RAISE(ABORT) undoes only the failing
// statement and leaves the transaction open, so rows written earlier in it disappear only if the
// vault rolls back, which is what the tests using this look for. Call it after any set-up that
// must insert into that table.
void TestFinanceBooks::failInserts(const char *table)
{
    RawVaultFile raw(dbPath());
    QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER fail_%1 BEFORE INSERT ON %1 "
                                    "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;")
                         .arg(QLatin1String(table))));
}

// Asks the file directly, so rows that the vault's own list methods might not return are counted
// too.
int TestFinanceBooks::count(const QString &sql)
{
    RawVaultFile raw(dbPath());
    return raw.value(sql.toUtf8().constData()).toInt();
}

// Looks the entry up by its number among all the tenant's entries. An unknown number gives an
// entry without lines, so a comparison of its lines fails instead of the lookup.
JournalEntry TestFinanceBooks::journal(const QString &number)
{
    for (const JournalEntry &e : v().listJournalEntries(kTenant))
        if (e.entry_number == number) return e;
    return {};
}

// Stores a paid payment through savePayrollPayment, which posts no journal entry and books no
// employer share. A remittance after it therefore has to raise an expense bill for that share,
// while one after recordSalaryPayment does not. The id serves as the staff name too, and is the
// key under which a breakdown can be stored for the payment.
void TestFinanceBooks::pay(const QString &id, const QString &period, double basic, double allowances)
{
    PayrollPayment p;
    p.id = id;
    p.tenant_id = kTenant;
    p.staff_name = id;
    p.pay_period = period;
    p.basic_salary = basic;
    p.allowances = allowances;
    p.status = QStringLiteral("paid");
    QString error;
    QVERIFY2(v().savePayrollPayment(p, false, &error), qPrintable(error));
}

// ---- foreign-currency bills ----

void TestFinanceBooks::fxBooking()
{
    // 8 dollars at 125 are 1000.00 shillings, debited to purchases (5000) and credited to payables
    // (2000). The bill is passed by reference and comes back with its number, status and journal
    // number filled in.
    ForeignVendorBill b = fxBill(8, 125.0);
    b.settlement_spot_rate = 130; // taken from the booking rate
    QString error;
    QVERIFY2(v().saveForeignVendorBill(kTenant, b, &error), qPrintable(error));
    QCOMPARE(b.ref_number, QStringLiteral("FX-SET-0001"));
    QCOMPARE(b.base_currency, QStringLiteral("KES"));
    QCOMPARE(b.settlement_spot_rate, 125.0);
    QCOMPARE(b.status, QStringLiteral("open_payable"));
    const JournalEntry e = journal(b.booking_journal_number);
    QCOMPARE(e.memo, QStringLiteral("Foreign Vendor Bill FX-SET-0001 (USD 8.00 @ 125.0000 KES)"));
    QCOMPARE(linesOf(e), (QStringList{"5000:1000.00:0.00", "2000:0.00:1000.00"}));
    // Indexing the lines is allowed here because the comparison above ends the test unless there
    // are exactly two.
    QCOMPARE(e.lines[0].account_name, QStringLiteral("Foreign Purchases / Cost of Sales"));
    QCOMPARE(e.lines[1].account_name, QStringLiteral("Foreign Accounts Payable (USD)"));
    QCOMPARE(e.lines[1].memo, e.memo);
    QCOMPARE(e.total_debit, 1000.0);
    QCOMPARE(e.total_credit, 1000.0);
    const auto stored = v().loadForeignVendorBills(kTenant);
    QCOMPARE(int(stored.size()), 1);
    // Compares the complete records, so the bill handed back to the caller must match the stored
    // one in every field that writeRecord writes.
    QCOMPARE(writeRecord(stored.front()), writeRecord(b));

    // Every call adds a bill, one number above the last.
    ForeignVendorBill again = b;
    // The copy still carries the first bill's id and reference, yet it is stored as another bill
    // and doesn't replace the first.
    QVERIFY(v().saveForeignVendorBill(kTenant, again));
    QCOMPARE(int(v().loadForeignVendorBills(kTenant).size()), 2);
}

void TestFinanceBooks::fxRefused_data()
{
    // Each row breaks just one of the three requirements. The supplier in the first row is a
    // single space, which has to count as blank.
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("rate");
    QTest::newRow("blank supplier") << " " << 8.0 << 125.0;
    QTest::newRow("zero amount") << "Shenzhen" << 0.0 << 125.0;
    QTest::newRow("negative rate") << "Shenzhen" << 8.0 << -1.0;
}

void TestFinanceBooks::fxRefused()
{
    QFETCH(QString, supplier);
    QFETCH(double, amount);
    QFETCH(double, rate);
    ForeignVendorBill b = fxBill(amount, rate);
    b.supplier_name = supplier;
    QString error;
    QVERIFY(!v().saveForeignVendorBill(kTenant, b, &error));
    QCOMPARE(error, QStringLiteral("Enter supplier name, foreign invoice amount, and booking spot FX rate."));
    // A refused bill leaves nothing behind, neither a bill nor a journal entry.
    QVERIFY(v().loadForeignVendorBills(kTenant).empty());
    QVERIFY(v().listJournalEntries(kTenant).empty());
}

void TestFinanceBooks::fxSettlement_data()
{
    // The payable is cleared at the booked value and the bank is credited with the value at the
    // settlement rate; the difference becomes a third line. The total is that of either side,
    // hence the larger of the two values.
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("booking");
    QTest::addColumn<double>("settlement");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<double>("total");
    // Booked at 1000.00 and paid at 8 x 122.5 = 980.00, so 20.00 less leaves the bank and is
    // credited to 4900.
    QTest::newRow("gain") << 8.0 << 125.0 << 122.5
                          << QStringList{"2000:1000.00:0.00", "1010:0.00:980.00", "4900:0.00:20.00"}
                          << 1000.0;
    // Paying takes 8 x 128.75 = 1030.00, so the 30.00 above the booked value is debited to 6800
    // and both sides reach 1030.00.
    QTest::newRow("loss") << 8.0 << 125.0 << 128.75
                          << QStringList{"2000:1000.00:0.00", "1010:0.00:1030.00", "6800:30.00:0.00"}
                          << 1030.0;
    QTest::newRow("at the booking rate")
        << 8.0 << 125.0 << 125.0 << QStringList{"2000:1000.00:0.00", "1010:0.00:1000.00"} << 1000.0;
    // Booked 100.0051 (100.01 to the cent) and paid 100.0049 (100.00): the
    // cent between the two rounded amounts goes to the gain line.
    QTest::newRow("a residual of a cent")
        << 1.0 << 100.0051 << 100.0049
        << QStringList{"2000:100.01:0.00", "1010:0.00:100.00", "4900:0.00:0.01"} << 100.01;
    // A difference below half a cent disappears in the cents: two lines.
    QTest::newRow("under half a cent")
        << 1.0 << 100.001 << 100.0 << QStringList{"2000:100.00:0.00", "1010:0.00:100.00"} << 100.0;
}

void TestFinanceBooks::fxSettlement()
{
    QFETCH(double, amount);
    QFETCH(double, booking);
    QFETCH(double, settlement);
    QFETCH(QStringList, lines);
    QFETCH(double, total);
    ForeignVendorBill b = fxBill(amount, booking);
    // Saving gives the bill the id by which it is settled below.
    QVERIFY(v().saveForeignVendorBill(kTenant, b));
    ForeignVendorBill settled;
    QString error;
    // The settled bill is returned in a variable of its own; the local copy stays as it was when
    // booked.
    QVERIFY2(v().settleForeignVendorBill(kTenant, b.id, settlement, &settled, &error), qPrintable(error));
    QCOMPARE(settled.status, QStringLiteral("settled"));
    QCOMPARE(settled.settlement_spot_rate, settlement);
    QVERIFY(!settled.settled_at.isEmpty());
    const JournalEntry e = journal(settled.settlement_journal_number);
    QCOMPARE(linesOf(e), lines);
    QCOMPARE(e.total_debit, total);
    QCOMPARE(e.total_credit, total);
    QCOMPARE(writeRecord(v().loadForeignVendorBills(kTenant).front()), writeRecord(settled));
}

void TestFinanceBooks::fxSettledOnce()
{
    ForeignVendorBill b = fxBill(8, 125);
    QVERIFY(v().saveForeignVendorBill(kTenant, b));
    QVERIFY(v().settleForeignVendorBill(kTenant, b.id, 122.5));
    // Counted after the first settlement, so the entries for the booking and the settlement are
    // both included and a further one would show.
    const int journals = int(v().listJournalEntries(kTenant).size());
    QString error;
    // Uses another rate, 120, so that an overwritten settlement rate would be noticed in the last
    // check.
    QVERIFY(!v().settleForeignVendorBill(kTenant, b.id, 120, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Foreign vendor bill is already settled."));
    QCOMPARE(int(v().listJournalEntries(kTenant).size()), journals);
    QCOMPARE(v().loadForeignVendorBills(kTenant).front().settlement_spot_rate, 122.5);
}

void TestFinanceBooks::fxSettleRefused()
{
    QString error;
    // Both the rate and the id are bad here, and the message is about the rate: it is checked
    // before the bill is looked up.
    QVERIFY(!v().settleForeignVendorBill(kTenant, QStringLiteral("x"), 0, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Enter a positive settlement-date FX spot rate."));
    QVERIFY(!v().settleForeignVendorBill(kTenant, QStringLiteral("x"), 120, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Foreign vendor bill not found."));
}

void TestFinanceBooks::fxFailedJournalStoresNothing()
{
    // Done before the trigger and the spy exist, so nothing it writes can fail on the one or be
    // counted by the other.
    v().ensureDefaultChartOfAccounts(kTenant);
    failInserts("journal_entries");
    ForeignVendorBill b = fxBill(8, 125);
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!v().saveForeignVendorBill(kTenant, b, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(changed.count(), 0);
    // The caller's bill must not keep a number for a booking that was undone, or it would look as
    // if it had been stored.
    QVERIFY(b.ref_number.isEmpty());
    QVERIFY(v().loadForeignVendorBills(kTenant).empty());
}

void TestFinanceBooks::fxFailedSettlementJournalLeavesBillOpen()
{
    ForeignVendorBill b = fxBill(8, 125);
    // Has to come before failInserts, since booking the bill inserts a journal entry itself.
    QVERIFY(v().saveForeignVendorBill(kTenant, b));
    failInserts("journal_entries");
    QString error;
    QVERIFY(!v().settleForeignVendorBill(kTenant, b.id, 122.5, nullptr, &error));
    QVERIFY(!error.isEmpty());
    const ForeignVendorBill stored = v().loadForeignVendorBills(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("open_payable"));
    QVERIFY(stored.settlement_journal_number.isEmpty());
    // Still the booking rate, not the 122.5 of the failed attempt: the change to the bill is
    // undone together with its journal.
    QCOMPARE(stored.settlement_spot_rate, 125.0);
}

// ---- payroll statutory ----

void TestFinanceBooks::metaRoundTrip()
{
    const StatutoryPayrollBreakdown b =
        computeStatutoryPayroll(QStringLiteral("KE_STATUTORY"), 80000, 5000, 1000);
    QVERIFY(v().savePayrollStatutoryMeta(kTenant, QStringLiteral("pay-1"), b));
    StatutoryPayrollBreakdown read;
    QVERIFY(v().loadPayrollStatutoryMeta(kTenant, QStringLiteral("pay-1"), &read));
    QCOMPARE(writeRecord(read), writeRecord(b));
    // No breakdown is stored for this id, so the load returns false. The output may be left out
    // when only the presence matters.
    QVERIFY(!v().loadPayrollStatutoryMeta(kTenant, QStringLiteral("pay-2")));

    // Replaced under the same id; nothing under an empty one.
    const StatutoryPayrollBreakdown flat = computeStatutoryPayroll(QStringLiteral("FLAT_10"), 50000, 0, 0);
    QVERIFY(v().savePayrollStatutoryMeta(kTenant, QStringLiteral("pay-1"), flat));
    QVERIFY(v().loadPayrollStatutoryMeta(kTenant, QStringLiteral("pay-1"), &read));
    QCOMPARE(read.regime, QStringLiteral("FLAT_10"));
    // Saving under an empty id reports success although nothing is kept, so the result alone
    // doesn't prove that a breakdown was stored.
    QVERIFY(v().savePayrollStatutoryMeta(kTenant, QString(), b));
    QVERIFY(!v().loadPayrollStatutoryMeta(kTenant, QString()));
}

void TestFinanceBooks::summary_data()
{
    // The test stores two payments for March and one for February. An empty month stands for all
    // of them, which gives three.
    QTest::addColumn<QString>("month");
    QTest::addColumn<int>("staff");
    QTest::newRow("March") << "2026-03" << 2;
    QTest::newRow("every month") << "" << 3;
    QTest::newRow("a month without pay") << "2026-01" << 0;
}

void TestFinanceBooks::summary()
{
    QFETCH(QString, month);
    QFETCH(int, staff);
    pay(QStringLiteral("a"), QStringLiteral("2026-03"), 100000);
    pay(QStringLiteral("b"), QStringLiteral("2026-03"), 60000, 10000);
    pay(QStringLiteral("c"), QStringLiteral("2026-02"), 40000);
    // Only "a" gets a stored breakdown, so the March total mixes figures read back with figures
    // computed on the spot.
    QVERIFY(v().savePayrollStatutoryMeta(kTenant, QStringLiteral("a"), breakdown(10000, 2160, 1375, 750)));
    // "b" and "c" have no stored breakdown: computed under KE_STATUTORY.
    const StatutoryPayrollBreakdown b =
        computeStatutoryPayroll(QStringLiteral("KE_STATUTORY"), 60000, 10000, 0);
    const StatutoryPayrollBreakdown c = computeStatutoryPayroll(QStringLiteral("KE_STATUTORY"), 40000, 0, 0);

    // The month is passed with a space on either side and must come back trimmed. For the empty
    // month only blanks are passed, and they have to mean every month as well.
    const StatutoryRemittanceSummary s =
        v().computeStatutoryRemittanceSummary(kTenant, QStringLiteral(" %1 ").arg(month));
    QCOMPARE(s.period, month);
    QCOMPARE(s.staff_count, staff);
    QCOMPARE(s.currency, QStringLiteral("KES"));
    double paye = 0, nssf = 0, levy = 0, gross = 0;
    // "a" and "b" count in both rows with staff; "c", paid for February, is added only when all
    // months are asked for. Without staff every sum stays 0.
    if (staff >= 2) {
        paye = 10000 + b.paye_net;
        nssf = 2160 + b.nssf_employee;
        levy = 750 + b.housing_levy_employee;
        gross = 100000 + b.gross_pay;
    }
    if (staff == 3) {
        paye += c.paye_net;
        nssf += c.nssf_employee;
        levy += c.housing_levy_employee;
        gross += c.gross_pay;
    }
    QCOMPARE(s.paye_total, paye);
    QCOMPARE(s.gross_total, gross);
    QCOMPARE(s.nssf_employee_total, nssf);
    // The employer's pension total equals the employees', and the same holds for the levy below,
    // so each employer part is a match of what was withheld.
    QCOMPARE(s.nssf_employer_total, nssf);
    QCOMPARE(s.housing_levy_employee_total, levy);
    QCOMPARE(s.housing_levy_employer_total, levy);
}

void TestFinanceBooks::remittance()
{
    pay(QStringLiteral("a"), QStringLiteral("2026-03"), 100000);
    QVERIFY(v().savePayrollStatutoryMeta(kTenant, QStringLiteral("a"), breakdown(10000, 2160, 1375, 750)));
    // Only the month is given. With all totals at zero, the call takes them from the month's
    // payments and fills in the method, the numbers and the time.
    StatutoryRemittance r;
    r.year_month = QStringLiteral("2026-03");
    ExpenseBill bill;
    QString error;
    QVERIFY2(v().recordStatutoryRemittance(kTenant, r, &bill, &error), qPrintable(error));
    QCOMPARE(r.voucher_number, QStringLiteral("PAY-REM-0001"));
    // Withheld is 10000 + 2160 + 1375 + 750 = 14285, and the employer's match is 2160 + 750 =
    // 2910, which together make 17195.
    QCOMPARE(r.total_employee_withheld, 14285.0);
    QCOMPARE(r.total_employer_contribution, 2910.0);
    QCOMPARE(r.total_remitted, 17195.0);
    QCOMPARE(r.payment_method, QStringLiteral("Bank Transfer"));
    QVERIFY(!r.paid_at.isEmpty());

    // The employer's match once, as a paid expense: a cost of the staff
    // beside their wages, paid from the account of the method named.
    QCOMPARE(bill.total_amount, 2910.0);
    QCOMPARE(bill.status, QStringLiteral("paid"));
    QCOMPARE(bill.expense_account_code, QStringLiteral("6200"));
    QCOMPARE(bill.paid_from_account_code, QStringLiteral("1010"));
    QCOMPARE(bill.vendor_name, QStringLiteral("Statutory Authorities (NSSF / Housing Levy Employer Match)"));
    QCOMPARE(bill.notes, QStringLiteral("Employer Statutory Match (PAY-REM-0001 · 2026-03)"));
    QCOMPARE(r.expense_ref_number, bill.ref_number);
    QCOMPARE(int(v().listExpenseBills(kTenant, QStringLiteral("expense")).size()), 1);

    // What was withheld once, against the payroll liability.
    const JournalEntry e = journal(r.journal_number);
    QCOMPARE(e.memo, QStringLiteral("Statutory Payroll Remittance PAY-REM-0001 (2026-03 · PRN Filed)"));
    QCOMPARE(linesOf(e), (QStringList{"2200:14285.00:0.00", "1010:0.00:14285.00"}));
    // The only entry in the journal list is the one for the withheld part; the employer's part is
    // found among the expense bills.
    QCOMPARE(int(v().listJournalEntries(kTenant).size()), 1);

    const auto events = v().listSecurityAuditEvents(kTenant, 20);
    // Searched for by type, so the check doesn't depend on which other events were logged or in
    // what order.
    const auto it = std::find_if(events.begin(), events.end(), [](const SecurityAuditEvent &ev) {
        return ev.event_type == QLatin1String("statutory_remittance");
    });
    QVERIFY(it != events.end());
    QCOMPARE(it->summary, QStringLiteral("Remitted PAY-REM-0001 for 2026-03 (KES 17195.00)"));

    const auto stored = v().loadStatutoryRemittances(kTenant);
    QCOMPARE(int(stored.size()), 1);
    QCOMPARE(writeRecord(stored.front()), writeRecord(r));
}

void TestFinanceBooks::remittanceWithoutEmployerPart()
{
    pay(QStringLiteral("a"), QStringLiteral("2026-03"), 50000);
    // Under FLAT_10 a tenth of 50000 is withheld, 5000, and the employer adds nothing, so no
    // expense bill may be raised.
    QVERIFY(v().savePayrollStatutoryMeta(kTenant, QStringLiteral("a"),
                                         computeStatutoryPayroll(QStringLiteral("FLAT_10"), 50000, 0, 0)));
    StatutoryRemittance r;
    r.year_month = QStringLiteral("2026-03");
    // A reference given here appears in the journal's memo in place of the word "Filed", which is
    // used when there is none.
    r.kra_prn_ref = QStringLiteral("PRN778");
    QVERIFY(v().recordStatutoryRemittance(kTenant, r));
    QCOMPARE(r.total_employer_contribution, 0.0);
    QVERIFY(r.expense_ref_number.isEmpty());
    QVERIFY(v().listExpenseBills(kTenant, QStringLiteral("expense")).empty());
    const JournalEntry e = journal(r.journal_number);
    QCOMPARE(e.memo, QStringLiteral("Statutory Payroll Remittance PAY-REM-0001 (2026-03 · PRN PRN778)"));
    QCOMPARE(linesOf(e), (QStringList{"2200:5000.00:0.00", "1010:0.00:5000.00"}));
}

void TestFinanceBooks::remittanceRefused_data()
{
    // The first two rows end in the same message for different reasons: January has no payment,
    // while March has one with nothing withheld. A month that isn't yyyy-MM is refused with a
    // message of its own.
    QTest::addColumn<QString>("regime");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("message");
    QTest::newRow("no payments that month") << "KE_STATUTORY"
                                            << "2026-01"
                                            << "No statutory payroll deductions found for 2026-01.";
    QTest::newRow("nothing withheld") << "NONE"
                                      << "2026-03"
                                      << "No statutory payroll deductions found for 2026-03.";
    QTest::newRow("not a month") << "KE_STATUTORY"
                                 << "March"
                                 << "Choose the month remitted as yyyy-MM.";
}

void TestFinanceBooks::remittanceRefused()
{
    QFETCH(QString, regime);
    QFETCH(QString, month);
    QFETCH(QString, message);
    // The payment is for March in every row; only the month asked for and the regime vary.
    pay(QStringLiteral("a"), QStringLiteral("2026-03"), 50000);
    QVERIFY(v().savePayrollStatutoryMeta(kTenant, QStringLiteral("a"),
                                         computeStatutoryPayroll(regime, 50000, 0, 0)));
    StatutoryRemittance r;
    r.year_month = month;
    QString error;
    QVERIFY(!v().recordStatutoryRemittance(kTenant, r, nullptr, &error));
    QCOMPARE(error, message);
    QVERIFY(v().loadStatutoryRemittances(kTenant).empty());
    QVERIFY(v().listJournalEntries(kTenant).empty());
}

void TestFinanceBooks::remittanceGivenTotalsMustAddUp_data()
{
    QTest::addColumn<double>("employee");
    QTest::addColumn<double>("employer");
    QTest::addColumn<double>("total");
    QTest::addColumn<bool>("ok");
    // The parts must add up to the total, and neither may be negative. 1000 + 200 gives 1200 and
    // passes; 1200 + 200 gives 1400 and fails. In the last row 1400 - 200 does give 1200, so it is
    // the negative part that gets it refused.
    QTest::newRow("adding up") << 1000.0 << 200.0 << 1200.0 << true;
    QTest::newRow("employer part counted twice") << 1200.0 << 200.0 << 1200.0 << false;
    QTest::newRow("parts missing") << 0.0 << 0.0 << 1200.0 << false;
    QTest::newRow("negative part") << 1400.0 << -200.0 << 1200.0 << false;
}

void TestFinanceBooks::remittanceGivenTotalsMustAddUp()
{
    QFETCH(double, employee);
    QFETCH(double, employer);
    QFETCH(double, total);
    QFETCH(bool, ok);
    // No payment is stored for February, so the accepted row shows that totals given by the caller
    // are enough without any payroll behind them.
    StatutoryRemittance r;
    r.year_month = QStringLiteral("2026-02");
    r.total_employee_withheld = employee;
    r.total_employer_contribution = employer;
    r.total_remitted = total;
    QString error;
    QCOMPARE(v().recordStatutoryRemittance(kTenant, r, nullptr, &error), ok);
    if (ok) {
        // Of the 1200 remitted, the journal carries only the 1000 withheld; the other 200 is the
        // expense bill checked next.
        QCOMPARE(linesOf(journal(r.journal_number)), (QStringList{"2200:1000.00:0.00", "1010:0.00:1000.00"}));
        QCOMPARE(v().listExpenseBills(kTenant, QStringLiteral("expense")).front().total_amount, 200.0);
    } else {
        QVERIFY(!error.isEmpty());
        QVERIFY(v().loadStatutoryRemittances(kTenant).empty());
    }
}

void TestFinanceBooks::monthRemittedOnce()
{
    // No breakdown is stored for this payment, so the amounts remitted are computed under
    // KE_STATUTORY.
    pay(QStringLiteral("a"), QStringLiteral("2026-03"), 100000);
    StatutoryRemittance first;
    first.year_month = QStringLiteral("2026-03");
    QVERIFY(v().recordStatutoryRemittance(kTenant, first));
    const int journals = int(v().listJournalEntries(kTenant).size());
    StatutoryRemittance second;
    second.year_month = QStringLiteral("2026-03");
    QString error;
    QVERIFY(!v().recordStatutoryRemittance(kTenant, second, nullptr, &error));
    // The message names the voucher of the earlier remittance, so the user can find it.
    QCOMPARE(error, QStringLiteral("Statutory deductions for 2026-03 were already remitted (PAY-REM-0001)."));
    QCOMPARE(int(v().listJournalEntries(kTenant).size()), journals);
    QCOMPARE(int(v().loadStatutoryRemittances(kTenant).size()), 1);
}

void TestFinanceBooks::remittanceFailedBillStoresNothing()
{
    pay(QStringLiteral("a"), QStringLiteral("2026-03"), 100000);
    // The bill is raised only for an employer share. The payment above has one, as it is computed
    // under KE_STATUTORY; under FLAT_10 the trigger would never fire.
    failInserts("expenses_bills");
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    StatutoryRemittance r;
    r.year_month = QStringLiteral("2026-03");
    QString error;
    QVERIFY(!v().recordStatutoryRemittance(kTenant, r, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(changed.count(), 0);
    // As with a failed bill, the caller's record must not keep the number of a remittance that was
    // undone.
    QVERIFY(r.voucher_number.isEmpty());
    QVERIFY(v().loadStatutoryRemittances(kTenant).empty());
    QVERIFY(v().listJournalEntries(kTenant).empty());
}

// The employer's statutory share the payslip prints is booked with the pay,
// in its write (Dr the payroll expense / Cr the payroll liability), and the
// month's remittance then settles the liability for it: the share is an
// expense once, never again at remittance.
void TestFinanceBooks::employerShareBookedWithThePay_data()
{
    QTest::addColumn<QString>("regime");
    QTest::addColumn<double>("basic");
    QTest::addColumn<double>("deductions");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("paid");
    QTest::addColumn<QStringList>("remitted");
    // 100,000: NSSF 4,320, SHIF 2,750, housing levy 1,500, PAYE 19,812.35
    // withheld (28,382.35); the employer matches NSSF and the levy (5,820).
    QTest::newRow("statutory pay, remitted from the bank")
        << "KE_STATUTORY" << 100000.0 << 28382.35 << "Bank Transfer"
        << QStringList{"1010 Cr 71617.65", "2200 Cr 34202.35", "6200 Dr 105820.00"}
        << QStringList{"1010 Cr 34202.35", "2200 Dr 34202.35"};
    // The method chosen decides only where the employer's share is paid from: 5820 leaves 1020,
    // while the 28382.35 withheld still leaves 1010.
    QTest::newRow("statutory pay, the share remitted by M-Pesa")
        << "KE_STATUTORY" << 100000.0 << 28382.35 << "M-Pesa"
        << QStringList{"1010 Cr 71617.65", "2200 Cr 34202.35", "6200 Dr 105820.00"}
        << QStringList{"1010 Cr 28382.35", "1020 Cr 5820.00", "2200 Dr 34202.35"};
    QTest::newRow("flat tax: no employer share")
        << "FLAT_10" << 50000.0 << 5000.0 << "Bank Transfer"
        << QStringList{"1010 Cr 45000.00", "2200 Cr 5000.00", "6200 Dr 50000.00"}
        << QStringList{"1010 Cr 5000.00", "2200 Dr 5000.00"};
}

void TestFinanceBooks::employerShareBookedWithThePay()
{
    QFETCH(QString, regime);
    QFETCH(double, basic);
    QFETCH(double, deductions);
    QFETCH(QString, method);
    QFETCH(QStringList, paid);
    QFETCH(QStringList, remitted);
    v().ensureDefaultChartOfAccounts(kTenant);
    // Three snapshots frame the two steps, so the postings of the pay and those of the remittance
    // can be compared separately.
    const test::BooksSnapshot before = test::BooksSnapshot::take(v(), kTenant);
    PayrollPayment p;
    p.tenant_id = kTenant;
    p.staff_member_id = QStringLiteral("staff-amina");
    p.staff_name = QStringLiteral("Amina");
    p.pay_period = QStringLiteral("2026-03");
    p.basic_salary = basic;
    p.deductions = deductions;
    StatutoryPayrollBreakdown b;
    QString error;
    // The breakdown worked out for the pay is returned in b, to be compared with the employer part
    // that the remittance finds on its own.
    QVERIFY2(v().recordSalaryPayment(kTenant, p, regime, &b, nullptr, &error), qPrintable(error));
    const test::BooksSnapshot afterPay = test::BooksSnapshot::take(v(), kTenant);
    QCOMPARE(test::postingsBetween(before, afterPay), paid);

    StatutoryRemittance r;
    r.year_month = p.pay_period;
    r.payment_method = method;
    ExpenseBill bill;
    QVERIFY2(v().recordStatutoryRemittance(kTenant, r, &bill, &error), qPrintable(error));
    QCOMPARE(r.total_employer_contribution, b.employer_contribution);
    QCOMPARE(test::postingsBetween(afterPay, test::BooksSnapshot::take(v(), kTenant)), remitted);
    // Nothing expensed again: no bill, and the liability is clear.
    QVERIFY(bill.id.isEmpty());
    QVERIFY(r.expense_ref_number.isEmpty());
    QVERIFY(v().listExpenseBills(kTenant, QString()).empty());
    // The pay credited 2200 and the remittance debited the same amount, so a balance other than 0
    // means that one of them left out or repeated a part.
    QCOMPARE(test::BooksSnapshot::take(v(), kTenant).balance(QStringLiteral("2200")), 0.0);
}

// A payment that cannot be written leaves no share booked, and no payment.
void TestFinanceBooks::failedPayLeavesNoEmployerShare()
{
    v().ensureDefaultChartOfAccounts(kTenant);
    // Lets the payment's own row through and fails its journal entry, so the payment can vanish
    // only if both belong to one transaction.
    failInserts("journal_entries");
    PayrollPayment p;
    p.tenant_id = kTenant;
    p.staff_member_id = QStringLiteral("staff-amina");
    p.staff_name = QStringLiteral("Amina");
    p.pay_period = QStringLiteral("2026-03");
    p.basic_salary = 100000;
    p.deductions = 28382.35;
    QString error;
    QVERIFY(!v().recordSalaryPayment(kTenant, p, QStringLiteral("KE_STATUTORY"), nullptr, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(v().listPayrollPayments(kTenant).empty());
    QVERIFY(v().listJournalEntries(kTenant).empty());
    // Read straight from the table, in case a row was left that the list above doesn't return.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM payroll_payments;")), 0);
    const StatutoryRemittanceSummary s = v().computeStatutoryRemittanceSummary(kTenant, p.pay_period);
    QCOMPARE(s.staff_count, 0);
}

// ---- petty cash ----

void TestFinanceBooks::pettyCashStartsFull()
{
    // A vault without any voucher starts with a full box: the balance equals the default ceiling
    // of 20000, not 0.
    QCOMPARE(v().pettyCashCeiling(kTenant), 20000.0);
    QCOMPARE(v().pettyCashBalance(kTenant), 20000.0);
    QVERIFY(v().loadPettyCashVouchers(kTenant).empty());
}

void TestFinanceBooks::pettyCashCeiling_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("ceiling");
    // An empty text tells the test to go through the setter. 500 is below the smallest ceiling and
    // is raised to 1000; an unreadable value gives that 1000 too, not the 20000 used when nothing
    // is stored.
    QTest::newRow("set to 500: 1000") << "" << 1000.0;
    QTest::newRow("not a number: 1000") << "lots" << 1000.0;
    QTest::newRow("15000") << "15000" << 15000.0;
}

void TestFinanceBooks::pettyCashCeiling()
{
    QFETCH(QString, stored);
    QFETCH(double, ceiling);
    const QString key = QStringLiteral("petty_cash_ceiling_") + kTenant;
    if (stored.isEmpty()) {
        QVERIFY(v().setPettyCashCeiling(kTenant, 500));
        QCOMPARE(v().readSecureValue(key), QStringLiteral("1000.00"));
    } else {
        // Written past the setter, because the point is how the reader copes with a value the
        // setter wouldn't have stored.
        v().writeSecureValue(key, stored);
    }
    QCOMPARE(v().pettyCashCeiling(kTenant), ceiling);
}

void TestFinanceBooks::payout_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("after");
    QTest::newRow("3500") << 3500.0 << 16500.0;
    // One cent over the float is tolerated, and the balance then stops at 0 and doesn't become
    // -0.01. Two cents over are refused, as payoutRefused shows.
    QTest::newRow("a cent over the float") << 20000.01 << 0.0;
}

void TestFinanceBooks::payout()
{
    QFETCH(double, amount);
    QFETCH(double, after);
    PettyCashVoucher voucher;
    voucher.payee_or_source = QStringLiteral("Office Supplies Ltd");
    voucher.description = QStringLiteral("Printer paper");
    voucher.amount = amount;
    // The wrong type on purpose: issuing a voucher makes it a payout whatever the caller has set.
    voucher.entry_type = QStringLiteral("imprest_replenish");
    ExpenseBill bill;
    QString error;
    QVERIFY2(v().issuePettyCashVoucher(kTenant, voucher, &bill, &error), qPrintable(error));
    QCOMPARE(voucher.voucher_number, QStringLiteral("PCV-0001"));
    QCOMPARE(voucher.entry_type, QStringLiteral("voucher_payout"));
    QCOMPARE(voucher.balance_after, after);
    QCOMPARE(v().pettyCashBalance(kTenant), after);
    // The bill is for the full amount asked, so 20000.01 in the second row, even though the float
    // could fall by only 20000.
    QCOMPARE(bill.total_amount, amount);
    QCOMPARE(bill.status, QStringLiteral("paid"));
    QCOMPARE(bill.payment_method, QStringLiteral("Cash"));
    QCOMPARE(bill.expense_account_code, QStringLiteral("6500"));
    QCOMPARE(bill.notes, QStringLiteral("PCV-0001 — Printer paper"));
    QCOMPARE(voucher.expense_ref_number, bill.ref_number);
    QCOMPARE(writeRecord(v().loadPettyCashVouchers(kTenant).front()), writeRecord(voucher));
}

void TestFinanceBooks::payoutRefused_data()
{
    QTest::addColumn<QString>("payee");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("message");
    const QString enter = QStringLiteral("Enter petty cash payee and positive voucher amount.");
    QTest::newRow("blank payee") << " " << 100.0 << enter;
    // Half a cent is above zero, yet it is refused as not being a positive amount.
    QTest::newRow("half a cent") << "Kiosk" << 0.005 << enter;
    QTest::newRow("two cents over") << "Kiosk" << 20000.02
                                    << "Insufficient Petty Cash Box float (available 20000.00, requested "
                                       "20000.02). Replenish imprest first.";
}

void TestFinanceBooks::payoutRefused()
{
    QFETCH(QString, payee);
    QFETCH(double, amount);
    QFETCH(QString, message);
    PettyCashVoucher voucher;
    voucher.payee_or_source = payee;
    voucher.amount = amount;
    QString error;
    QVERIFY(!v().issuePettyCashVoucher(kTenant, voucher, nullptr, &error));
    QCOMPARE(error, message);
    // The float, the vouchers and the expenses are all checked, since a payout touches all three.
    QCOMPARE(v().pettyCashBalance(kTenant), 20000.0);
    QVERIFY(v().loadPettyCashVouchers(kTenant).empty());
    QVERIFY(v().listExpenseBills(kTenant, QStringLiteral("expense")).empty());
}

void TestFinanceBooks::replenish_data()
{
    QTest::addColumn<QString>("funding");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("credited");
    QTest::newRow("M-Pesa") << "1020"
                            << "1020 M-Pesa Till / Paybill"
                            << "1020";
    QTest::newRow("bank") << "1010"
                          << "1010 Business Bank Account"
                          << "1010";
    // Without an account the top-up comes from the bank, 1010.
    QTest::newRow("none given: bank") << ""
                                      << "1010 Business Bank Account"
                                      << "1010";
}

void TestFinanceBooks::replenish()
{
    QFETCH(QString, funding);
    QFETCH(QString, source);
    QFETCH(QString, credited);
    // Two payouts take 3500 + 1200 = 4700 out of the box and use the first two voucher numbers.
    // Top-ups share that numbering, so the next one is PCV-0003.
    for (double amount : {3500.0, 1200.0}) {
        PettyCashVoucher out;
        out.payee_or_source = QStringLiteral("Kiosk");
        out.amount = amount;
        QVERIFY(v().issuePettyCashVoucher(kTenant, out));
    }
    PettyCashVoucher topUp;
    QString error;
    QVERIFY2(v().replenishPettyCashImprest(kTenant, funding, &topUp, &error), qPrintable(error));
    QCOMPARE(topUp.voucher_number, QStringLiteral("PCV-0003"));
    QCOMPARE(topUp.entry_type, QStringLiteral("imprest_replenish"));
    QCOMPARE(topUp.payee_or_source, source);
    QCOMPARE(topUp.description, QStringLiteral("Imprest Replenishment to Ceiling"));
    // The caller gives no amount: it is what is lacking up to the ceiling, 20000 - 15300 = 4700.
    QCOMPARE(topUp.amount, 4700.0);
    QCOMPARE(topUp.balance_after, 20000.0);
    QCOMPARE(v().pettyCashBalance(kTenant), 20000.0);
    const JournalEntry e = journal(topUp.journal_number);
    QCOMPARE(e.memo, QStringLiteral("Petty Cash Imprest Replenishment PCV-0003 (From %1)").arg(source));
    // Cash (1000) is debited and the funding account credited.
    QCOMPARE(linesOf(e),
             (QStringList{QStringLiteral("1000:4700.00:0.00"), credited + QStringLiteral(":0.00:4700.00")}));
    // The newest voucher comes first in the list.
    QCOMPARE(v().loadPettyCashVouchers(kTenant).front().voucher_number, QStringLiteral("PCV-0003"));
}

void TestFinanceBooks::replenishRefused_data()
{
    QTest::addColumn<double>("spent");
    QTest::addColumn<double>("ceiling");
    QTest::addColumn<QString>("funding");
    QTest::addColumn<QString>("message");
    const QString full = QStringLiteral("Petty Cash Box is already at or above its imprest ceiling.");
    // A 0 in the first two columns means that nothing is spent and that the default ceiling is
    // left alone.
    QTest::newRow("full") << 0.0 << 0.0 << "1010" << full;
    // The box holds 19999.99, and a gap of one cent isn't worth a top-up: it counts as full.
    QTest::newRow("a cent short of full") << 0.01 << 0.0 << "1010" << full;
    // After 500 is spent the box holds 19500, which is far above the new ceiling of 5000. Lowering
    // the ceiling doesn't take money out.
    QTest::newRow("ceiling lowered below the float") << 500.0 << 5000.0 << "1010" << full;
    // There are 500 to top up here, so only the account can be the reason for the refusal.
    QTest::newRow("another account") << 500.0 << 0.0 << "1200"
                                     << "Top up petty cash from 1010 (bank) or 1020 (M-Pesa).";
}

void TestFinanceBooks::replenishRefused()
{
    QFETCH(double, spent);
    QFETCH(double, ceiling);
    QFETCH(QString, funding);
    QFETCH(QString, message);
    if (spent > 0) {
        PettyCashVoucher out;
        out.payee_or_source = QStringLiteral("Kiosk");
        out.amount = spent;
        QVERIFY(v().issuePettyCashVoucher(kTenant, out));
    }
    if (ceiling > 0) QVERIFY(v().setPettyCashCeiling(kTenant, ceiling));
    // Taken after the payout and the new ceiling, so it is the balance the refused top-up must
    // leave alone.
    const double before = v().pettyCashBalance(kTenant);
    QString error;
    QVERIFY(!v().replenishPettyCashImprest(kTenant, funding, nullptr, &error));
    QCOMPARE(error, message);
    QCOMPARE(v().pettyCashBalance(kTenant), before);
    // The payout above adds no entry to this list, so it must be empty even in the rows where
    // money was spent.
    QVERIFY(v().listJournalEntries(kTenant).empty());
}

void TestFinanceBooks::failedPayoutBillKeepsTheFloat()
{
    // A payout raises an expense bill along with its voucher. When the bill can't be written, the
    // voucher and the drop in the float must go with it.
    failInserts("expenses_bills");
    PettyCashVoucher voucher;
    voucher.payee_or_source = QStringLiteral("Kiosk");
    voucher.amount = 100;
    QString error;
    QVERIFY(!v().issuePettyCashVoucher(kTenant, voucher, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(v().pettyCashBalance(kTenant), 20000.0);
    QVERIFY(v().loadPettyCashVouchers(kTenant).empty());
}

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestFinanceBooks)
#include "tst_financebooks.moc"
