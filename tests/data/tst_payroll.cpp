// Payroll: the statutory deductions of one month's pay and the stored payroll
// payments with their sealed amounts.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/staff/StatutoryPayroll.h"
#include "data/VaultDatabase.h"
#include "records/StaffActivity.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

// Allowances and deductions are fixed, so net_pay follows basic alone: 45000 + 2500 - 10970.85 =
// 36529.15. The tenant is the one the tests open the vault for. Equal arguments give equal
// records, which lets a test build the expected value a second time and compare whole records.
PayrollPayment payment(const QString &id, const QString &period, double basic)
{
    PayrollPayment p;
    p.id = id;
    p.tenant_id = QStringLiteral("t-1");
    p.staff_member_id = QStringLiteral("staff-7");
    p.staff_name = QStringLiteral("Amina Otieno");
    p.pay_period = period;
    p.basic_salary = basic;
    p.allowances = 2500;
    p.deductions = 10970.85;
    p.net_pay = basic + 2500 - 10970.85;
    p.status = QStringLiteral("paid");
    p.paid_at = QStringLiteral("2026-12-28T09:30:00.000Z");
    return p;
}

} // namespace

// statutoryFigures() runs the calculation from its table without a vault. Each of the other tests
// makes a vault of its own, so they share no state and can run in any order.
class TestPayroll : public QObject {
    Q_OBJECT

private slots:
    void statutoryFigures_data();
    void statutoryFigures();
    void paymentAmountsAreSealed();
    void resaveKeepsMemberAndMonth();
    void draftOutboxPayload();
    void failedOutboxLeavesNothing();
    void closedVault();
};

// The first four columns are inputs and the other ten expected results; a row's values must follow
// that order. In each row the total is nssf + shif + levy + paye + manual, with a negative manual
// counted as 0, and net is gross less that total but not below 0.
void TestPayroll::statutoryFigures_data()
{
    QTest::addColumn<QString>("regime");
    QTest::addColumn<double>("basic");
    QTest::addColumn<double>("allowances");
    QTest::addColumn<double>("manual");
    QTest::addColumn<QString>("regimeOut");
    QTest::addColumn<double>("gross");
    QTest::addColumn<double>("nssf");
    QTest::addColumn<double>("shif");
    QTest::addColumn<double>("levy");
    QTest::addColumn<double>("taxable");
    QTest::addColumn<double>("paye");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("net");
    QTest::addColumn<double>("employer");

    const QString ke = QStringLiteral("KE_STATUTORY");
    // Taxable pay is 50000 - 3000 - 1375 - 750 = 44875. The deductions add up to 5125 + 5845.85 =
    // 10970.85, and the employer's 3750 repeats the NSSF and levy amounts, 3000 + 750. addRow()
    // reads the name as a printf format, so a percent sign in it would have to be doubled.
    QTest::addRow("Kenyan worked example, 50000")
        << ke << 50000.0 << 0.0 << 0.0 << ke << 50000.0 << 3000.0 << 1375.0 << 750.0 << 44875.0 << 5845.85
        << 10970.85 << 39029.15 << 3750.0;
    // A relief larger than the tax brings PAYE to 0 and not below, so net equals taxable pay:
    // 20000 - 2050 = 17950.
    QTest::addRow("low gross 20000, tax below the relief")
        << ke << 20000.0 << 0.0 << 0.0 << ke << 20000.0 << 1200.0 << 550.0 << 300.0 << 17950.0 << 0.0 << 2050.0
        << 17950.0 << 1500.0;
    // NSSF stays at 4320, where the 6 percent of the first row would give 7200. The manual 1500
    // lowers net but not taxable pay: 120000 - 4320 - 3300 - 1800 = 110580.
    QTest::addRow("NSSF capped, allowances and manual deductions")
        << ke << 100000.0 << 20000.0 << 1500.0 << ke << 120000.0 << 4320.0 << 3300.0 << 1800.0 << 110580.0
        << 25557.35 << 36477.35 << 83522.65 << 6120.0;
    QTest::addRow("top band at 35 percent") << ke << 1000000.0 << 0.0 << 0.0 << ke << 1000000.0 << 4320.0 << 27500.0
                                      << 15000.0 << 953180.0 << 293496.35 << 340316.35 << 659683.65 << 19320.0;
    // At the 2.75 percent of the rows above, SHIF on 8000 would be 220, so the minimum of 300
    // applies.
    QTest::addRow("SHIF minimum on 8000") << ke << 8000.0 << 0.0 << 0.0 << ke << 8000.0 << 480.0 << 300.0 << 120.0
                                          << 7100.0 << 0.0 << 900.0 << 7100.0 << 600.0;
    // The SHIF minimum alone exceeds the pay. Taxable and net pay stop at 0 while the total still
    // reports the full 6 + 300 + 1.5 = 307.5.
    QTest::addRow("very small salary ends at net 0")
        << ke << 100.0 << 0.0 << 0.0 << ke << 100.0 << 6.0 << 300.0 << 1.5 << 0.0 << 0.0 << 307.5 << 0.0 << 7.5;
    // Ten percent of the gross, 3500, stands in the PAYE column; there is no NSSF, SHIF or levy
    // and no employer contribution.
    QTest::addRow("flat 10 percent") << QStringLiteral("FLAT_10") << 30000.0 << 5000.0 << 1000.0 << QStringLiteral("FLAT_10")
                               << 35000.0 << 0.0 << 0.0 << 0.0 << 35000.0 << 3500.0 << 4500.0 << 30500.0 << 0.0;
    QTest::addRow("no automatic tax") << QStringLiteral("NONE") << 30000.0 << 0.0 << 500.0 << QStringLiteral("NONE")
                                      << 30000.0 << 0.0 << 0.0 << 0.0 << 30000.0 << 0.0 << 500.0 << 29500.0 << 0.0;
    // With no gross the SHIF minimum does not apply, or the total would be 500 instead of 200.
    QTest::addRow("no pay, manual deductions")
        << ke << 0.0 << 0.0 << 200.0 << ke << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 200.0 << 0.0 << 0.0;
    // Regime names match by exact case, so this one gets the statutory figures, yet the name is
    // handed back as given.
    QTest::addRow("lower-case none is statutory")
        << QStringLiteral("none") << 50000.0 << 0.0 << 0.0 << QStringLiteral("none") << 50000.0 << 3000.0 << 1375.0
        << 750.0 << 44875.0 << 5845.85 << 10970.85 << 39029.15 << 3750.0;
    // Blank is treated unlike an unknown name: it comes back as KE_STATUTORY.
    QTest::addRow("blank regime") << QStringLiteral("   ") << 20000.0 << 0.0 << 0.0 << ke << 20000.0 << 1200.0
                                  << 550.0 << 300.0 << 17950.0 << 0.0 << 2050.0 << 17950.0 << 1500.0;
    QTest::addRow("negative inputs count as 0")
        << ke << -100.0 << -50.0 << -10.0 << ke << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
}

void TestPayroll::statutoryFigures()
{
    QFETCH(QString, regime);
    QFETCH(double, basic);
    QFETCH(double, allowances);
    QFETCH(double, manual);

    const StatutoryPayrollBreakdown b = computeStatutoryPayroll(regime, basic, allowances, manual);
    // QTEST compares with the column named in its second argument, so these names must match the
    // ones added in the data function.
    QTEST(b.regime, "regimeOut");
    QTEST(b.gross_pay, "gross");
    QTEST(b.nssf_employee, "nssf");
    QTEST(b.shif_employee, "shif");
    QTEST(b.housing_levy_employee, "levy");
    QTEST(b.taxable_pay, "taxable");
    QTEST(b.paye_net, "paye");
    QTEST(b.total_deductions, "total");
    QTEST(b.net_pay, "net");
    QTEST(b.employer_contribution, "employer");
    // Needs no column because it follows from the input: 1500 stays 1500 and -10 becomes 0.
    QCOMPARE(b.manual_deductions, std::max(0.0, manual));
}

void TestPayroll::paymentAmountsAreSealed()
{
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t-1")), QString());
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QVERIFY(fresh->savePayrollPayment(payment(QStringLiteral("pay-nov"), QStringLiteral("2026-11"), 45000), true));
    QVERIFY(fresh->savePayrollPayment(payment(QStringLiteral("pay-dec"), QStringLiteral("2026-12"), 47000), true));
    QCOMPARE(changed.count(), 2);

    SqliteProbe probe(fresh->databasePath());
    const QString stored = probe.value(QStringLiteral("SELECT payload_enc FROM payroll_payments WHERE id = 'pay-nov';"));
    QVERIFY(stored.startsWith(QLatin1String("ENC1:")));
    // The prefix alone would not show that the amounts are absent from the text, so the salary is
    // searched for as well.
    QVERIFY(!stored.contains(QLatin1String("45000")));

    const auto list = fresh->listPayrollPayments(QStringLiteral("t-1"));
    QCOMPARE(list.size(), size_t(2));
    // The later month is listed first, so back() is November's payment.
    QCOMPARE(list.front().pay_period, QStringLiteral("2026-12"));
    const PayrollPayment &nov = list.back();
    // Compares whole records, so any field lost on the way through the seal fails here, not just
    // an amount.
    QCOMPARE(nov, payment(QStringLiteral("pay-nov"), QStringLiteral("2026-11"), 45000));

    // A payload sealed for another payment does not open here: the amounts list as 0.
    QVERIFY(probe.exec(QStringLiteral("UPDATE payroll_payments SET payload_enc = (SELECT payload_enc FROM "
                                      "payroll_payments WHERE id = 'pay-dec') WHERE id = 'pay-nov';")));
    for (const PayrollPayment &p : fresh->listPayrollPayments(QStringLiteral("t-1"))) {
        if (p.id != QLatin1String("pay-nov")) continue;
        // Were the payload not tied to its payment, November would now show December's 47000. The
        // name still reads because it is kept outside the payload.
        QCOMPARE(p.basic_salary, 0.0);
        QCOMPARE(p.net_pay, 0.0);
        QCOMPARE(p.staff_name, QStringLiteral("Amina Otieno"));
    }
}

void TestPayroll::resaveKeepsMemberAndMonth()
{
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t-1")), QString());
    PayrollPayment p = payment(QStringLiteral("pay-1"), QStringLiteral("2026-11"), 45000);
    p.status = QStringLiteral("draft");
    p.paid_at.clear();
    QVERIFY(fresh->savePayrollPayment(p, false));

    // The id is unchanged, so this save updates the first row. It succeeds although the new month
    // and name are dropped; the salary, status and paid_at are taken over.
    p.pay_period = QStringLiteral("2026-12");
    p.staff_name = QStringLiteral("Someone Else");
    p.basic_salary = 50000;
    p.status = QStringLiteral("paid");
    p.paid_at = QStringLiteral("2026-12-01T10:00:00.000Z");
    QVERIFY(fresh->savePayrollPayment(p, false));

    const auto list = fresh->listPayrollPayments(QStringLiteral("t-1"));
    QCOMPARE(list.size(), size_t(1));
    QCOMPARE(list.front().pay_period, QStringLiteral("2026-11"));
    QCOMPARE(list.front().staff_name, QStringLiteral("Amina Otieno"));
    QCOMPARE(list.front().basic_salary, 50000.0);
    QCOMPARE(list.front().status, QStringLiteral("paid"));
    QCOMPARE(list.front().paid_at, QStringLiteral("2026-12-01T10:00:00.000Z"));
}

void TestPayroll::draftOutboxPayload()
{
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t-1")), QString());
    PayrollPayment p = payment(QStringLiteral("pay-draft"), QStringLiteral("2026-12"), 30000);
    p.status = QStringLiteral("draft");
    p.paid_at.clear();
    QVERIFY(fresh->savePayrollPayment(p, true));
    const auto outbox = fresh->listOutbox(QStringLiteral("t-1"), true);
    QCOMPARE(outbox.size(), size_t(1));
    QCOMPARE(outbox.front().entity_type, QStringLiteral("payroll_payment"));
    QCOMPARE(outbox.front().entity_id, QStringLiteral("pay-draft"));
    const QJsonObject payload = QJsonDocument::fromJson(outbox.front().payload.toUtf8()).object();
    // keys() comes back sorted, whatever order the payload was written in. The payment's id is not
    // among the keys; it travels as entity_id.
    QCOMPARE(payload.keys(), (QStringList{"allowances", "basic_salary", "deductions", "net_pay", "paid_at",
                                         "pay_period", "staff_member_id", "staff_name", "status"}));
    // For a missing key value() gives an undefined value, which is not null, so this asks for an
    // explicit null rather than an absent field or an empty string.
    QVERIFY(payload.value("paid_at").isNull());
    QCOMPARE(payload.value("basic_salary").toDouble(), 30000.0);
}

void TestPayroll::failedOutboxLeavesNothing()
{
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t-1")), QString());
    {
        SqliteProbe probe(fresh->databasePath());
        // The trigger refuses the insert into the outbox while the payments table still accepts
        // rows, so the failure comes from queuing alone.
        QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse_outbox BEFORE INSERT ON sync_outbox "
                                          "BEGIN SELECT RAISE(ABORT, 'outbox refused'); END;")));
    }
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!fresh->savePayrollPayment(payment(QStringLiteral("pay-x"), QStringLiteral("2026-12"), 45000), true,
                                       &error));
    QCOMPARE(error, QStringLiteral("The payroll payment could not be queued for sync."));
    // The payment and its outbox entry stand or fall together; a payment left here would be on
    // record without being queued.
    QVERIFY(fresh->listPayrollPayments(QStringLiteral("t-1")).empty());
    QCOMPARE(changed.count(), 0);
    // Without the outbox the same payment is stored (a pulled payment).
    QVERIFY(fresh->savePayrollPayment(payment(QStringLiteral("pay-x"), QStringLiteral("2026-12"), 45000), false));
    // The trigger is still there, so a stored payment also shows that the save above did not
    // insert into sync_outbox.
    QCOMPARE(fresh->listPayrollPayments(QStringLiteral("t-1")).size(), size_t(1));
}

void TestPayroll::closedVault()
{
    // Constructed but never opened: a save gives its reason and a list comes back empty.
    VaultDatabase closed;
    QString error;
    QVERIFY(!closed.savePayrollPayment(payment(QStringLiteral("p"), QStringLiteral("2026-12"), 1), true, &error));
    QCOMPARE(error, QStringLiteral("The vault is not open."));
    QVERIFY(closed.listPayrollPayments(QStringLiteral("t-1")).empty());
}

QTEST_GUILESS_MAIN(TestPayroll)
#include "tst_payroll.moc"
