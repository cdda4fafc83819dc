// The staff page's data: its counts and shift sales, the salary payment in one
// transaction with its ledger effect and the remittance that clears it, the
// removal of a member, PIN length, months, and what an operator may grant.
#include "FreshVault.h"
#include "RawVaultFile.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "data/staff/SalaryPayments.h"
#include "data/staff/StaffBoard.h"
#include "records/CashModules.h"
#include "records/FinanceModules.h"
#include "records/P9TaxCard.h"
#include "vault/SecurityAudit.h"
#include "vault/SyncOutbox.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"
#include "records/access/RoleTemplates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// The default salary of 50,000 is the amount worked through in the payroll tests. No role and no
// password are set; tests that need them fill them in before saving.
StaffMember member(const QString &id, const QString &name, double salary = 50000)
{
    StaffMember m;
    m.id = id;
    m.tenant_id = kTenant;
    m.name = name;
    m.salary = salary;
    return m;
}

// The pointer leads into the caller's vector, so that vector must outlive it and stay unchanged,
// and a temporary list must not be passed in. Returns nullptr when no role has the slug.
const StaffRole *roleBySlug(const std::vector<StaffRole> &roles, const QString &slug)
{
    for (const StaffRole &r : roles)
        if (r.slug == slug) return &r;
    return nullptr;
}

} // namespace

// init() and cleanup() run around each test function and each data row, so every row starts from a
// new vault with the same clock and the built-in roles. The helpers store records for the member
// "m-1", which the tests use as the employee being paid.
class TestStaffBoard : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void counts();
    void shiftPages();
    void shiftSales();
    void salaryStatutoryExampleAndRemittance();
    void remittanceDueIsWhatIsPosted_data();
    void remittanceDueIsWhatIsPosted();
    void p9CardOfTheYear();
    void salaryMonths_data();
    void salaryMonths();
    void salaryFailureStoresNothing_data();
    void salaryFailureStoresNothing();
    void recoveryFollowsDeductions_data();
    void recoveryFollowsDeductions();
    void recoveryRepaysTheAdvance_data();
    void recoveryRepaysTheAdvance();
    void deleteTravelsAndIsAudited();
    void deleteWithoutItsOutboxRowKeepsTheMember();
    void pinLength_data();
    void pinLength();
    void quotaMonths_data();
    void quotaMonths();
    void previewNeverGrants();
    void noOneGrantsMoreThanTheyHold();

private:
    // The first star reaches the FreshVault, the second the database it holds. Valid only between
    // init() and cleanup().
    VaultDatabase &v() { return **m_fresh; }
    QString dbPath() const { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    // Recomputes the balances on every call, so it always reflects what has been booked so far.
    double balance(const QString &code);
    // One salary of the member "m-1" for `month` under `regime`, or, with an
    // empty regime, stored as a payment from before breakdowns were kept.
    void pay(const QString &month, const QString &regime, double basic, double allowances = 0);
    // Writes one advance of "m-1" directly into the secure value. Nothing is booked for the money
    // paid out, so tests on ledger balances use recordStaffAdvance instead.
    void storeAdvance(double principal, double instalment);
    // Makes a member of the built-in role `slug` and hands them the till.
    void becomeMemberOfRole(const QString &slug);
    // Owned by this class: made in init() and deleted in cleanup().
    FreshVault<VaultDatabase> *m_fresh = nullptr;
};

void TestStaffBoard::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // The source of the paid_at stamp 2026-03-10T09:00:00Z expected below. It also places "now" in
    // the payroll month 2026-03 that most payments here use.
    v().setFixedNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC));
    // The role tests look up owner, manager and cashier among these and dereference the result, so
    // the roles must exist before any test starts.
    v().ensureBuiltInRoles(kTenant);
}

void TestStaffBoard::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

double TestStaffBoard::balance(const QString &code)
{
    for (const LedgerAccount &a : v().computeAccountBalances(kTenant))
        if (a.code == code) return a.balance;
    // Marks an account that is not in the list. Zero would pass the checks for an untouched or
    // cleared account; this value fails them, also under qAbs.
    return -999999;
}

void TestStaffBoard::storeAdvance(double principal, double instalment)
{
    StaffAdvance a;
    a.id = QStringLiteral("adv-1");
    a.tenant_id = kTenant;
    a.advance_number = QStringLiteral("ADV-0001");
    a.staff_id = QStringLiteral("m-1");
    a.staff_name = QStringLiteral("Amina Otieno");
    a.principal_amount = principal;
    a.monthly_installment = instalment;
    // The secure value holds a JSON array of all the tenant's advances, hence the array around a
    // single record. amount_recovered is not set, so recovery starts from its default.
    v().writeSecureValue(QStringLiteral("staff_advances_") + kTenant,
                         QString::fromUtf8(QJsonDocument(QJsonArray{writeRecord(a)}).toJson(QJsonDocument::Compact)));
}

// Saves the member first and makes them the operator afterwards. The order matters: handing out a
// role is checked against the rights of whoever is acting at that moment, so the save has to
// happen before those rights shrink to the new role's.
void TestStaffBoard::becomeMemberOfRole(const QString &slug)
{
    const auto roles = v().listRoles(kTenant);
    // The stored slug is tried first; failing that, a slug made from the role's name is compared,
    // so a role whose stored slug differs can still be found. The pointer stays valid because
    // roles lives until the end of this function.
    const StaffRole *role = roleBySlug(roles, slug);
    if (!role)
        for (const StaffRole &r : roles)
            if (roleSlug(r.name) == slug) role = &r;
    // A failed check here leaves only this helper. The calling test is marked as failed but
    // carries on with its next line.
    QVERIFY(role);
    StaffMember m = member(QStringLiteral("op-") + slug, QStringLiteral("Operator ") + slug);
    m.role_id = role->id;
    m.role_name = role->name;
    QVERIFY(v().saveStaffMember(m, false));
    v().setActiveOperatorStaffId(m.id);
}

void TestStaffBoard::counts()
{
    QVERIFY(v().saveStaffMember(member(QStringLiteral("m-1"), QStringLiteral("Amina")), false));
    QVERIFY(v().saveStaffMember(member(QStringLiteral("m-2"), QStringLiteral("Brian")), false));
    // An open shift of an earlier day still counts as on shift.
    const QStringList checkIns = {"2026-03-01T08:00:00Z", "2026-03-10T07:00:00Z", "2026-03-09T07:00:00Z"};
    // Pairs with checkIns by index. Two of the three are blank, so three attendances give two open
    // shifts.
    const QStringList checkOuts = {"", "", "2026-03-09T17:00:00Z"};
    for (int i = 0; i < checkIns.size(); ++i) {
        AttendanceRecord a;
        a.id = QStringLiteral("a-%1").arg(i);
        a.tenant_id = kTenant;
        a.staff_member_id = QStringLiteral("m-1");
        a.staff_name = QStringLiteral("Amina");
        a.check_in = checkIns.at(i);
        a.check_out = checkOuts.at(i);
        QVERIFY(v().saveAttendance(a, false));
    }
    // "Completed" in capitals is still open; only "completed" is done.
    const QStringList statuses = {"pending", "completed", "Completed"};
    for (int i = 0; i < statuses.size(); ++i) {
        StaffTask t;
        t.id = QStringLiteral("t-%1").arg(i);
        t.tenant_id = kTenant;
        t.staff_member_id = QStringLiteral("m-1");
        t.staff_name = QStringLiteral("Amina");
        t.title = QStringLiteral("Task");
        t.due_date = QStringLiteral("2026-03-11T09:00:00Z");
        t.status = statuses.at(i);
        QVERIFY(v().saveStaffTask(t, false));
    }
    // Both payments are drafts and still count towards the net total: 1,000.25 + 234.15 =
    // 1,234.40.
    for (const auto &[id, net] : {std::pair{"p-1", 1000.25}, std::pair{"p-2", 234.15}}) {
        PayrollPayment p;
        p.id = QString::fromLatin1(id);
        p.tenant_id = kTenant;
        p.staff_member_id = QStringLiteral("m-1");
        p.staff_name = QStringLiteral("Amina");
        p.pay_period = QStringLiteral("2026-02");
        p.basic_salary = net;
        p.net_pay = net;
        p.status = QStringLiteral("draft");
        QVERIFY(v().savePayrollPayment(p, false));
    }
    const StaffBoardCounts c = v().staffBoardCounts(kTenant);
    QCOMPARE(c.members, 2);
    QCOMPARE(c.openShifts, 2);
    QCOMPARE(c.attendances, 3);
    QCOMPARE(c.openTasks, 2);
    QCOMPARE(c.payrollPayments, 2);
    // Compared with the role list itself, so a change to the set of built-in roles does not break
    // this test.
    QCOMPARE(c.roles, int(v().listRoles(kTenant).size()));
    QCOMPARE(c.payrollNetTotal, 1234.40);
    // The kept total follows a new payment; once the page has looked at its
    // tables, a payment leaves the other tables' stamps as they were.
    PayrollPayment p;
    // The same record is reused with a new id for each further payment. The total grows by 50 for
    // p-3 to 1,284.40, then by 25 each for p-4 and p-5 to 1,334.40.
    p.id = QStringLiteral("p-3");
    p.tenant_id = kTenant;
    p.staff_member_id = QStringLiteral("m-2");
    p.staff_name = QStringLiteral("Brian");
    p.pay_period = QStringLiteral("2026-03");
    p.net_pay = 50;
    QVERIFY(v().savePayrollPayment(p, false));
    QCOMPARE(v().staffBoardCounts(kTenant).payrollNetTotal, 1284.40);
    p.id = QStringLiteral("p-4");
    p.net_pay = 25;
    QVERIFY(v().savePayrollPayment(p, false));
    // Taken after p-4 and before p-5, so the only write between the two sets of stamps is one
    // payment. Stamps are compared for equality alone, which is enough to tell which table has
    // changed.
    const StaffBoardStamps before = v().staffBoardStamps();
    p.id = QStringLiteral("p-5");
    QVERIFY(v().savePayrollPayment(p, false));
    const StaffBoardStamps after = v().staffBoardStamps();
    QVERIFY(!(after.payroll == before.payroll));
    QVERIFY(after.members == before.members);
    QVERIFY(after.tasks == before.tasks);
    QVERIFY(after.shifts == before.shifts);
    QCOMPARE(v().staffBoardCounts(kTenant).payrollNetTotal, 1334.40);
}

void TestStaffBoard::shiftPages()
{
    for (int i = 0; i < 7; ++i) {
        AttendanceRecord a;
        a.id = QStringLiteral("a-%1").arg(i);
        a.tenant_id = kTenant;
        a.staff_member_id = QStringLiteral("m-1");
        a.staff_name = QStringLiteral("Amina");
        // Shift a-0 falls on 1 March and a-6 on 7 March. The fixed zero before the placeholder
        // suits single-digit days only.
        a.check_in = QStringLiteral("2026-03-0%1T08:00:00Z").arg(i + 1);
        QVERIFY(v().saveAttendance(a, false));
    }
    // The arguments after the tenant are page size and offset. Newest first, offset 0 gives a-6 to
    // a-4, offset 3 gives a-3 to a-1, and offset 6 leaves only a-0, so a last page may be shorter
    // than the size asked for.
    const auto first = v().listRecentAttendances(kTenant, 3, 0);
    const auto second = v().listRecentAttendances(kTenant, 3, 3);
    const auto last = v().listRecentAttendances(kTenant, 3, 6);
    QCOMPARE(int(first.size()), 3);
    QCOMPARE(first.front().id, QStringLiteral("a-6"));
    QCOMPARE(second.front().id, QStringLiteral("a-3"));
    QCOMPARE(int(last.size()), 1);
    QCOMPARE(last.front().id, QStringLiteral("a-0"));
    // Another tenant's id finds none of these rows.
    QVERIFY(v().listRecentAttendances(QStringLiteral("other"), 3, 0).empty());
}

void TestStaffBoard::shiftSales()
{
    // The lower bound is inclusive: a receipt stamped exactly 07:00:00.000 counts, one from a
    // second earlier does not.
    const QString checkIn = QStringLiteral("2026-03-10T07:00:00.000Z");
    struct Doc {
        const char *type;
        const char *status;
        const char *createdAt;
        double total;
    };
    // Only the first three rows count, and 1,200.50 + 800 + 100 makes 2,100.50. Each other row
    // fails for one reason of its own: void, draft, a quotation, a credit note, or too early.
    // Their totals are all different, so a wrong sum points to the row that slipped in.
    const Doc docs[] = {
        {"receipt", "paid", "2026-03-10T07:30:00.000Z", 1200.50},
        {"invoice", "sent", "2026-03-10T08:00:00.000Z", 800},
        {"receipt", "paid", "2026-03-10T07:00:00.000Z", 100}, // at the stamp itself
        {"receipt", "void", "2026-03-10T08:10:00.000Z", 5000},
        {"invoice", "draft", "2026-03-10T08:20:00.000Z", 7000},
        {"quotation", "sent", "2026-03-10T08:30:00.000Z", 9000},
        {"credit_note", "paid", "2026-03-10T08:40:00.000Z", 300},
        {"receipt", "paid", "2026-03-10T06:59:59.000Z", 400}, // before the check-in
    };
    int n = 0;
    for (const Doc &d : docs) {
        FinancialDocument doc;
        doc.id = QStringLiteral("d-%1").arg(++n);
        doc.tenant_id = kTenant;
        doc.doc_type = QString::fromLatin1(d.type);
        doc.doc_number = QStringLiteral("N-%1").arg(n);
        doc.status = QString::fromLatin1(d.status);
        doc.created_at = QString::fromLatin1(d.createdAt);
        doc.grand_total = d.total;
        QString error;
        QVERIFY2(v().saveDocument(doc, false, &error), qPrintable(error));
    }
    const ShiftSalesTally t = v().shiftSalesSince(kTenant, checkIn);
    QCOMPARE(t.count, 3);
    QCOMPARE(t.total, 2100.50);
    // An empty check-in means that there is no shift to measure, so nothing is counted, as opposed
    // to every sale since the beginning.
    QCOMPARE(v().shiftSalesSince(kTenant, QString()).count, 0);
}

void TestStaffBoard::salaryStatutoryExampleAndRemittance()
{
    QVERIFY(v().saveStaffMember(member(QStringLiteral("m-1"), QStringLiteral("Amina Otieno")), false));
    // The later check is on the change in the wage account, so whatever balance it starts with
    // does not matter.
    const double before6200 = balance(QStringLiteral("6200"));
    // The figures hang together: 3,000 + 1,375 + 750 = 5,125 comes off 50,000 to leave 44,875
    // taxable. Adding the tax of 5,845.85 to the 5,125 gives deductions of 10,970.85 and a net pay
    // of 39,029.15. The employer's 3,750 equals the NSSF and housing levy amounts once more and
    // does not reduce the net pay.
    const SalaryPreview preview =
        v().previewSalaryPayment(kTenant, QStringLiteral("m-1"), QStringLiteral("KE_STATUTORY"), 50000, 0, 0);
    QCOMPARE(preview.breakdown.nssf_employee, 3000.0);
    QCOMPARE(preview.breakdown.shif_employee, 1375.0);
    QCOMPARE(preview.breakdown.housing_levy_employee, 750.0);
    QCOMPARE(preview.breakdown.taxable_pay, 44875.0);
    QCOMPARE(preview.breakdown.paye_net, 5845.85);
    QCOMPARE(preview.breakdown.total_deductions, 10970.85);
    QCOMPARE(preview.breakdown.net_pay, 39029.15);
    QCOMPARE(preview.breakdown.employer_contribution, 3750.0);

    // Id, tenant, net pay, status and payment time are left out on purpose. recordSalaryPayment
    // takes the record by reference and completes it, and the checks after the call read the
    // results from p.
    PayrollPayment p;
    p.staff_member_id = QStringLiteral("m-1");
    p.staff_name = QStringLiteral("Amina Otieno");
    p.pay_period = QStringLiteral("2026-03");
    p.basic_salary = 50000;
    p.deductions = preview.breakdown.total_deductions;
    // Built after the member was saved, so the single signal belongs to the payment. It is one
    // signal although the payment stores both a row and a breakdown.
    QSignalSpy changed(m_fresh->get(), &VaultDatabase::dataChanged);
    QString error;
    StatutoryPayrollBreakdown stored;
    QVERIFY2(v().recordSalaryPayment(kTenant, p, QStringLiteral("KE_STATUTORY"), &stored, nullptr, &error),
             qPrintable(error));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(p.net_pay, 39029.15);
    QCOMPARE(p.status, QStringLiteral("paid"));
    QCOMPARE(p.paid_at, QStringLiteral("2026-03-10T09:00:00Z"));
    StatutoryPayrollBreakdown read;
    // The breakdown is kept apart from the payment row and found through the payment's id, which
    // the call above has filled in.
    QVERIFY(v().loadPayrollStatutoryMeta(kTenant, p.id, &read));
    QCOMPARE(read.paye_net, 5845.85);
    QCOMPARE(read.regime, QStringLiteral("KE_STATUTORY"));

    // The withholdings and the employer's share (3,750, booked with the pay)
    // are owed on 2200; the share is a cost beside the wages; the sales tax
    // account is not touched.
    QCOMPARE(balance(QStringLiteral("2200")), 10970.85 + 3750.0);
    // A tolerance instead of QCOMPARE, because QCOMPARE on doubles is relative and a tiny rounding
    // remainder would never count as equal to zero.
    QVERIFY(qAbs(balance(QStringLiteral("2100"))) < 0.005);
    QCOMPARE(balance(QStringLiteral("6200")) - before6200, 50000.0 + 3750.0);

    StatutoryRemittance r;
    // Only the month is given. The remittance works out its own totals from the payments of that
    // month and writes them back into r: 10,970.85 + 3,750 = 14,720.85, exactly what 2200 holds.
    r.year_month = QStringLiteral("2026-03");
    QVERIFY2(v().recordStatutoryRemittance(kTenant, r, nullptr, &error), qPrintable(error));
    QCOMPARE(r.total_employee_withheld, 10970.85);
    QCOMPARE(r.total_employer_contribution, 3750.0);
    QCOMPARE(r.total_remitted, 14720.85);
    // Paying the authorities clears the liability, still leaving 2100 alone.
    QVERIFY(qAbs(balance(QStringLiteral("2200"))) < 0.005);
    QVERIFY(qAbs(balance(QStringLiteral("2100"))) < 0.005);
}

// Covers both ways in which a payment can be stored: with a breakdown through recordSalaryPayment,
// or as a bare row through savePayrollPayment. As in the other helper, a failed check leaves only
// this function.
void TestStaffBoard::pay(const QString &month, const QString &regime, double basic, double allowances)
{
    PayrollPayment p;
    p.tenant_id = kTenant;
    p.staff_member_id = QStringLiteral("m-1");
    p.staff_name = QStringLiteral("Amina Otieno");
    p.pay_period = month;
    p.basic_salary = basic;
    p.allowances = allowances;
    QString error;
    if (regime.isEmpty()) {
        // The id is made from the month, so a test can hold one such payment per month. Net pay
        // equals gross, as no deductions are known for it.
        p.id = QStringLiteral("legacy-") + month;
        p.net_pay = basic + allowances;
        QVERIFY2(v().savePayrollPayment(p, false, &error), qPrintable(error));
        return;
    }
    // Previewed with the same figures as the payment that follows, because p must carry the total
    // deductions of its regime when it is recorded.
    const SalaryPreview preview =
        v().previewSalaryPayment(kTenant, QStringLiteral("m-1"), regime, basic, allowances, 0);
    p.deductions = preview.breakdown.total_deductions;
    QVERIFY2(v().recordSalaryPayment(kTenant, p, regime, nullptr, nullptr, &error), qPrintable(error));
}

// The count column is the number of payments, not of people: all salaries here go to "m-1", and
// the first row still expects 2.
void TestStaffBoard::remittanceDueIsWhatIsPosted_data()
{
    QTest::addColumn<QStringList>("regimes"); // one 50,000 salary each; "" = stored without a breakdown
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("paye");
    QTest::addColumn<double>("withheld");
    QTest::addColumn<double>("employer");
    QTest::addColumn<double>("due");
    // Twice the single-salary figures: tax 2 × 5,845.85, withheld 2 × 10,970.85, employer 2 ×
    // 3,750, so 21,941.70 + 7,500 = 29,441.70 is due.
    QTest::newRow("two under the Kenyan regime")
        << QStringList{QStringLiteral("KE_STATUTORY"), QStringLiteral("KE_STATUTORY")} << 2 << 11691.70 << 21941.70
        << 7500.0 << 29441.70;
    // The salary still counts as a payment and in the gross total, but it leaves nothing to remit.
    QTest::newRow("nothing statutory") << QStringList{QStringLiteral("NONE")} << 1 << 0.0 << 0.0 << 0.0 << 0.0;
    // A tenth of 50,000, all of it booked as tax, with no employer's share.
    QTest::newRow("flat ten per cent") << QStringList{QStringLiteral("FLAT_10")} << 1 << 5000.0 << 5000.0 << 0.0
                                       << 5000.0;
    // A payment without a breakdown is taken as if paid under the Kenyan regime, so it gives the
    // same figures as one such salary.
    QTest::newRow("paid before breakdowns were kept")
        << QStringList{QString()} << 1 << 5845.85 << 10970.85 << 3750.0 << 14720.85;
    // The regimes add up payment by payment: tax 5,000 + 5,845.85 = 10,845.85, withheld 5,000 +
    // 10,970.85 = 15,970.85, and only the Kenyan salary brings the employer's 3,750. Due is
    // 15,970.85 + 3,750 = 19,720.85.
    QTest::newRow("mixed") << QStringList{QStringLiteral("FLAT_10"), QStringLiteral("KE_STATUTORY"),
                                          QStringLiteral("NONE")}
                           << 3 << 10845.85 << 15970.85 << 3750.0 << 19720.85;
}

void TestStaffBoard::remittanceDueIsWhatIsPosted()
{
    QFETCH(QStringList, regimes);
    QFETCH(int, count);
    QFETCH(double, paye);
    QFETCH(double, withheld);
    QFETCH(double, employer);
    QFETCH(double, due);
    QVERIFY(v().saveStaffMember(member(QStringLiteral("m-1"), QStringLiteral("Amina Otieno")), false));
    for (const QString &regime : regimes)
        pay(QStringLiteral("2026-03"), regime, 50000);
    pay(QStringLiteral("2026-02"), QStringLiteral("KE_STATUTORY"), 80000); // another month stays out

    // Computed before anything is remitted. The remittance below must arrive at the same three
    // totals, so what is shown as due and what is posted cannot drift apart.
    const StatutoryRemittanceSummary s = v().computeStatutoryRemittanceSummary(kTenant, QStringLiteral("2026-03"));
    QCOMPARE(s.staff_count, count);
    QCOMPARE(s.gross_total, 50000.0 * count);
    QCOMPARE(s.paye_total, paye);
    QCOMPARE(s.employee_withheld_total, withheld);
    QCOMPARE(s.employer_contribution_total, employer);
    QCOMPARE(s.total_due, due);

    StatutoryRemittance r;
    r.year_month = QStringLiteral("2026-03");
    QString error;
    // Less than half a cent counts as nothing due. Such a month is refused with a message that
    // names it, and no remittance is stored.
    if (due < 0.005) {
        QVERIFY(!v().recordStatutoryRemittance(kTenant, r, nullptr, &error));
        QCOMPARE(error, QStringLiteral("No statutory payroll deductions found for 2026-03."));
        QVERIFY(v().loadStatutoryRemittances(kTenant).empty());
        return;
    }
    QVERIFY2(v().recordStatutoryRemittance(kTenant, r, nullptr, &error), qPrintable(error));
    QCOMPARE(r.total_employee_withheld, s.employee_withheld_total);
    QCOMPARE(r.total_employer_contribution, s.employer_contribution_total);
    QCOMPARE(r.total_remitted, s.total_due);
}

void TestStaffBoard::p9CardOfTheYear()
{
    QVERIFY(v().saveStaffMember(member(QStringLiteral("m-1"), QStringLiteral("Amina Otieno")), false));
    QVERIFY(v().saveStaffMember(member(QStringLiteral("m-2"), QStringLiteral("Baraka Mwangi")), false));
    // Paid in the year before, so it has to stay out of the 2026 card but appears when no year is
    // given.
    pay(QStringLiteral("2025-12"), QStringLiteral("KE_STATUTORY"), 50000);
    pay(QStringLiteral("2026-01"), QStringLiteral("KE_STATUTORY"), 50000);
    // Gross is basic plus allowances, 40,000 + 10,000, so the flat tenth is 5,000 and not 4,000.
    pay(QStringLiteral("2026-02"), QStringLiteral("FLAT_10"), 40000, 10000);
    pay(QStringLiteral("2026-03"), QString(), 50000);
    PayrollPayment other;
    other.tenant_id = kTenant;
    other.staff_member_id = QStringLiteral("m-2");
    other.staff_name = QStringLiteral("Baraka Mwangi");
    other.pay_period = QStringLiteral("2026-01");
    other.basic_salary = 90000;
    // Another member's salary in the same year. It would raise the totals below if the card did
    // not filter by member.
    QVERIFY(v().recordSalaryPayment(kTenant, other, QStringLiteral("KE_STATUTORY")));

    const P9TaxCard card = v().computeP9TaxCard(kTenant, QStringLiteral("m-1"), QStringLiteral("2026"));
    QStringList months;
    for (const P9TaxCardLine &m : card.months)
        months << m.pay_period;
    // The newest month comes first, so index 0 is the March payment without a breakdown and index
    // 1 the February one under the flat regime.
    QCOMPARE(months, (QStringList{QStringLiteral("2026-03"), QStringLiteral("2026-02"), QStringLiteral("2026-01")}));
    // The flat regime withholds only its tenth; the payment kept without a
    // breakdown counts as the Kenyan figures of its salary.
    QCOMPARE(card.months[1].gross_pay, 50000.0);
    QCOMPARE(card.months[1].paye_net, 5000.0);
    QCOMPARE(card.months[1].nssf_employee, 0.0);
    QCOMPARE(card.months[0].paye_net, 5845.85);
    // Three months of 50,000. The levies come from January and March alone, for example 2 × 3,000
    // for NSSF, while the tax takes all three: 5,845.85 + 5,000 + 5,845.85 = 16,691.70.
    QCOMPARE(card.totals.gross_pay, 150000.0);
    QCOMPARE(card.totals.nssf_employee, 6000.0);
    QCOMPARE(card.totals.shif_employee, 2750.0);
    QCOMPARE(card.totals.housing_levy_employee, 1500.0);
    QCOMPARE(card.totals.paye_net, 16691.70);

    // An empty year means all years, which adds December 2025 to the three months of 2026.
    QCOMPARE(int(v().computeP9TaxCard(kTenant, QStringLiteral("m-1"), QString()).months.size()), 4);
    // This member has payments, but none in 2025. The result is an empty card with zero totals,
    // not an error.
    const P9TaxCard empty = v().computeP9TaxCard(kTenant, QStringLiteral("m-2"), QStringLiteral("2025"));
    QVERIFY(empty.months.empty());
    QCOMPARE(empty.totals.gross_pay, 0.0);
}

void TestStaffBoard::salaryMonths_data()
{
    QTest::addColumn<QString>("month");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("yyyy-MM") << "2026-03" << true;
    // Accepted because the month is trimmed first. What gets stored is the trimmed text, so later
    // comparisons by month still match.
    QTest::newRow("outer spaces") << " 2026-03 " << true;
    QTest::newRow("one-digit month") << "2026-3" << false;
    QTest::newRow("month 13") << "2026-13" << false;
    QTest::newRow("a date") << "2026-03-01" << false;
    QTest::newRow("words") << "March 2026" << false;
    QTest::newRow("empty") << "" << false;
}

// No team member is saved here: the accepted rows show that a payment needs only the id and name
// it carries. NONE keeps statutory figures out, so the month alone decides the outcome.
void TestStaffBoard::salaryMonths()
{
    QFETCH(QString, month);
    QFETCH(bool, accepted);
    PayrollPayment p;
    p.staff_member_id = QStringLiteral("m-1");
    p.staff_name = QStringLiteral("Amina");
    p.pay_period = month;
    p.basic_salary = 20000;
    QString error;
    QCOMPARE(v().recordSalaryPayment(kTenant, p, QStringLiteral("NONE"), nullptr, nullptr, &error), accepted);
    // A refused month must leave no row behind, so the list is checked as well as the return
    // value.
    QCOMPARE(int(v().listPayrollPayments(kTenant).size()), accepted ? 1 : 0);
    if (!accepted) QCOMPARE(error, QStringLiteral("Enter the month as yyyy-MM (for example 2026-03)."));
    else QCOMPARE(v().listPayrollPayments(kTenant).front().pay_period, QStringLiteral("2026-03"));
}

// Each trigger breaks a different step of the same payment. RAISE(ABORT) makes that one statement
// fail, and whatever the payment had written before it must be undone too.
void TestStaffBoard::salaryFailureStoresNothing_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("the payment row") << "CREATE TRIGGER refuse BEFORE INSERT ON payroll_payments "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END;";
    // The table holds many kinds of values, so the trigger is limited to breakdown keys and lets
    // other inserts through.
    QTest::newRow("the breakdown") << "CREATE TRIGGER refuse BEFORE INSERT ON secure_kv "
                                      "WHEN NEW.key LIKE 'payroll_statutory_meta_%' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;";
    // Set on UPDATE, because the test has already stored the advances key and the recovery changes
    // an existing row.
    QTest::newRow("the advance recovery") << "CREATE TRIGGER refuse BEFORE UPDATE ON secure_kv "
                                             "WHEN NEW.key LIKE 'staff_advances_%' "
                                             "BEGIN SELECT RAISE(ABORT, 'refused'); END;";
    QTest::newRow("the recovery's journal") << "CREATE TRIGGER refuse BEFORE INSERT ON journal_entries "
                                               "BEGIN SELECT RAISE(ABORT, 'refused'); END;";
}

void TestStaffBoard::salaryFailureStoresNothing()
{
    QFETCH(QString, trigger);
    // Without an advance there would be no recovery and no journal for it, and the last two
    // triggers would never fire.
    storeAdvance(8000, 5000);
    // Kept as raw text, so the comparison at the end notices any change to the stored advance, not
    // just to the amount recovered.
    const QString advancesBefore = v().readSecureValue(QStringLiteral("staff_advances_") + kTenant);
    {
        // The block ends the probe's life before the vault writes again. The trigger stays behind
        // in the database file.
        SqliteProbe probe(dbPath());
        QString error;
        QVERIFY2(probe.exec(trigger, &error), qPrintable(error));
    }
    const int outboxBefore = v().pendingOutboxCount(kTenant);
    QSignalSpy changed(m_fresh->get(), &VaultDatabase::dataChanged);
    PayrollPayment p;
    p.staff_member_id = QStringLiteral("m-1");
    p.staff_name = QStringLiteral("Amina Otieno");
    p.pay_period = QStringLiteral("2026-03");
    p.basic_salary = 50000;
    // The statutory 10,970.85 plus the 5,000 instalment, that is, the total this regime deducts
    // while the advance is open.
    p.deductions = 15970.85;
    QString error;
    QVERIFY(!v().recordSalaryPayment(kTenant, p, QStringLiteral("KE_STATUTORY"), nullptr, nullptr, &error));
    QVERIFY(!error.isEmpty());
    // Listeners must not be told of a change that was rolled back.
    QCOMPARE(changed.count(), 0);
    QVERIFY(v().listPayrollPayments(kTenant).empty());
    // Passes when no breakdown is stored at all or none belongs to this payment. The id may still
    // be empty, depending on how far the call got, so a name that matches nothing takes its place.
    QVERIFY(v().readSecureValue(QStringLiteral("payroll_statutory_meta_") + kTenant).isEmpty() ||
            !v().loadPayrollStatutoryMeta(kTenant, p.id.isEmpty() ? QStringLiteral("none") : p.id));
    QCOMPARE(v().readSecureValue(QStringLiteral("staff_advances_") + kTenant), advancesBefore);
    // The outbox rows belong to the same transaction, so a failed payment queues nothing for
    // sending.
    QCOMPARE(v().pendingOutboxCount(kTenant), outboxBefore);
}

// Here typed is what the user enters as deductions, recovered what comes off the advance, and
// manual what the breakdown lists beside the statutory items.
void TestStaffBoard::recoveryFollowsDeductions_data()
{
    QTest::addColumn<QString>("regime");
    QTest::addColumn<double>("typed");
    QTest::addColumn<double>("recovered");
    QTest::addColumn<double>("manual");
    // Under the statutory regimes the instalment is part of the deductions.
    QTest::newRow("KE: the instalment") << "KE_STATUTORY" << 0.0 << 5000.0 << 5000.0;
    QTest::newRow("FLAT_10: the instalment") << "FLAT_10" << 0.0 << 5000.0 << 5000.0;
    // Under NONE only what was typed is deducted, so only that is recovered.
    QTest::newRow("NONE: less typed than due") << "NONE" << 2000.0 << 2000.0 << 2000.0;
    // The smaller of typed and due is recovered: of 6,500 typed, 5,000 repays the advance and
    // 1,500 remains an ordinary deduction. The breakdown still shows the full 6,500 as manual.
    QTest::newRow("NONE: more typed than due") << "NONE" << 6500.0 << 5000.0 << 6500.0;
    QTest::newRow("NONE: nothing typed") << "NONE" << 0.0 << 0.0 << 0.0;
}

void TestStaffBoard::recoveryFollowsDeductions()
{
    QFETCH(QString, regime);
    QFETCH(double, typed);
    QFETCH(double, recovered);
    QFETCH(double, manual);
    // The principal of 8,000 is larger than the instalment, so the instalment and not the
    // remaining debt sets the limit.
    storeAdvance(8000, 5000);
    const SalaryPreview preview =
        v().previewSalaryPayment(kTenant, QStringLiteral("m-1"), regime, 50000, 0, typed);
    // The preview reports the instalment that is due under every regime, also where less or
    // nothing will be recovered in the end.
    QCOMPARE(preview.scheduledRecovery, 5000.0);
    PayrollPayment p;
    p.staff_member_id = QStringLiteral("m-1");
    p.staff_name = QStringLiteral("Amina Otieno");
    p.pay_period = QStringLiteral("2026-03");
    p.basic_salary = 50000;
    // Under NONE the payment carries the typed amount. Otherwise it carries the preview's total,
    // which already includes the instalment.
    p.deductions = regime == QLatin1String("NONE") ? typed : preview.breakdown.total_deductions;
    // Starts at -1 so that the row expecting 0 proves the call wrote the value.
    double applied = -1;
    StatutoryPayrollBreakdown b;
    QString error;
    QVERIFY2(v().recordSalaryPayment(kTenant, p, regime, &b, &applied, &error), qPrintable(error));
    QCOMPARE(applied, recovered);
    QCOMPARE(b.manual_deductions, manual);
    const auto advances = v().loadStaffAdvances(kTenant);
    QCOMPARE(int(advances.size()), 1);
    QCOMPARE(advances.front().amount_recovered, recovered);
}

void TestStaffBoard::recoveryRepaysTheAdvance_data()
{
    QTest::addColumn<QString>("regime");
    QTest::addColumn<double>("typed");     // the deductions typed, under NONE
    QTest::addColumn<double>("recovered"); // what comes off the advance
    QTest::newRow("KE: the instalment") << "KE_STATUTORY" << 0.0 << 5000.0;
    QTest::newRow("NONE: more typed than due") << "NONE" << 6500.0 << 5000.0;
    QTest::newRow("NONE: less typed than due") << "NONE" << 2000.0 << 2000.0;
    QTest::newRow("NONE: nothing deducted") << "NONE" << 0.0 << 0.0;
}

// An advance paid out is owed by the member (Dr 1150); the instalment a
// payslip deducts repays it there, and only the other deductions stay owed
// as payroll liabilities (2200).
void TestStaffBoard::recoveryRepaysTheAdvance()
{
    QFETCH(QString, regime);
    QFETCH(double, typed);
    QFETCH(double, recovered);
    // The accounts must exist before balances are read, as balance() returns its marker value for
    // any code it cannot find.
    v().ensureDefaultChartOfAccounts(kTenant);
    StaffAdvance advance;
    advance.staff_id = QStringLiteral("m-1");
    advance.staff_name = QStringLiteral("Amina Otieno");
    advance.principal_amount = 8000;
    advance.monthly_installment = 5000;
    advance.payment_method = QStringLiteral("M-Pesa");
    QString error;
    // Goes through the real payout and not storeAdvance, since the debt on 1150 is what the
    // recovery must later reduce. Paying by M-Pesa takes the money from 1020, hence the -8,000
    // there.
    QVERIFY2(v().recordStaffAdvance(kTenant, advance, &error), qPrintable(error));
    QCOMPARE(balance(QStringLiteral("1150")), 8000.0);
    QCOMPARE(balance(QStringLiteral("1020")), -8000.0);

    const SalaryPreview preview = v().previewSalaryPayment(kTenant, QStringLiteral("m-1"), regime, 50000, 0, typed);
    PayrollPayment p;
    p.staff_member_id = QStringLiteral("m-1");
    p.staff_name = QStringLiteral("Amina Otieno");
    p.pay_period = QStringLiteral("2026-03");
    p.basic_salary = 50000;
    p.deductions = regime == QLatin1String("NONE") ? typed : preview.breakdown.total_deductions;
    // As a value that no row expects, -1 shows whether the call has set it.
    double applied = -1;
    QVERIFY2(v().recordSalaryPayment(kTenant, p, regime, nullptr, &applied, &error), qPrintable(error));
    QCOMPARE(applied, recovered);
    // Recovering 5,000 leaves 3,000 owed by the member; recovering nothing leaves the full 8,000.
    QCOMPARE(balance(QStringLiteral("1150")), 8000.0 - recovered);
    // The employer's share, booked with the pay, is owed beside them.
    const double share = regime == QLatin1String("KE_STATUTORY") ? preview.breakdown.employer_contribution : 0.0;
    // For the Kenyan row the deductions are 10,970.85 + 5,000 = 15,970.85. Taking off the recovery
    // and adding the employer's 3,750 leaves 14,720.85. For 6,500 typed under NONE, 1,500 remains.
    QCOMPARE(balance(QStringLiteral("2200")), p.deductions - recovered + share);
    QCOMPARE(balance(QStringLiteral("6200")), 50000.0 + share);
    // The net pay filled in by the call leaves 1010. In the Kenyan row that is 34,029.15, and the
    // books balance: 3,000 + 53,750 on the debit side, 8,000 + 14,720.85 + 34,029.15 on the credit
    // side.
    QCOMPARE(balance(QStringLiteral("1010")), -p.net_pay);
    // Nothing is left to the closing difference.
    QCOMPARE(balance(QStringLiteral("3000")), 0.0);
}

void TestStaffBoard::deleteTravelsAndIsAudited()
{
    QVERIFY(v().saveStaffMember(member(QStringLiteral("m-1"), QStringLiteral("Amina Otieno")), false));
    // Built after the save, so the one signal counted belongs to the deletion.
    QSignalSpy changed(m_fresh->get(), &VaultDatabase::dataChanged);
    QVERIFY(v().deleteStaffMember(kTenant, QStringLiteral("m-1")));
    QCOMPARE(changed.count(), 1);
    QVERIFY(v().listStaffMembers(kTenant).empty());
    const auto outbox = v().listOutbox(kTenant, true);
    // Searched by type and operation, not by position, so other entries in the outbox would not
    // disturb the check.
    const auto row = std::find_if(outbox.begin(), outbox.end(), [](const SyncOutboxEntry &e) {
        return e.entity_type == QLatin1String("staff_member") && e.operation == QLatin1String("delete");
    });
    QVERIFY(row != outbox.end());
    QCOMPARE(row->entity_id, QStringLiteral("m-1"));
    const auto events = v().listSecurityAuditEvents(kTenant, 20);
    const auto it = std::find_if(events.begin(), events.end(), [](const SecurityAuditEvent &e) {
        return e.event_type == QLatin1String("staff_member_deleted");
    });
    QVERIFY(it != events.end());
    // The call is given only an id, yet the summary carries the member's name, so the log stays
    // readable after the row is gone.
    QCOMPARE(it->summary, QStringLiteral("Removed team member Amina Otieno from the directory"));

    // A member who is not there: nothing to send, nothing to log.
    const int queued = v().pendingOutboxCount(kTenant);
    // Deleting an unknown id returns true, so repeating a deletion is harmless. It queues no
    // outbox row, which would otherwise announce a removal that never took place.
    QVERIFY(v().deleteStaffMember(kTenant, QStringLiteral("m-404")));
    QCOMPARE(v().pendingOutboxCount(kTenant), queued);
}

void TestStaffBoard::deleteWithoutItsOutboxRowKeepsTheMember()
{
    QVERIFY(v().saveStaffMember(member(QStringLiteral("m-1"), QStringLiteral("Amina Otieno")), false));
    {
        SqliteProbe probe(dbPath());
        QString error;
        // Refuses any outbox insert from here on. The member was saved beforehand and without an
        // outbox row, so only the deletion runs into the trigger.
        QVERIFY2(probe.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON sync_outbox "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
                            &error),
                 qPrintable(error));
    }
    // The deletion and its outbox row stand or fall together. If the row were lost while the
    // member was removed, nothing would be queued to carry the deletion on.
    QVERIFY(!v().deleteStaffMember(kTenant, QStringLiteral("m-1")));
    QCOMPARE(int(v().listStaffMembers(kTenant).size()), 1);
}

void TestStaffBoard::pinLength_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("saved");
    QTest::newRow("three digits") << "123" << false;
    // Seven characters with the spaces but three without: the length is measured after trimming.
    QTest::newRow("three digits in spaces") << "  123  " << false;
    QTest::newRow("four digits") << "1234" << true;
    QTest::newRow("a password") << "open-sesame" << true;
    QTest::newRow("none: keeps what is stored") << "" << true;
}

// A PIN that is too short refuses the whole save, so the list stays empty. When one is accepted,
// only its hash is read back, and it must verify against the trimmed PIN. An empty PIN skips that
// check because there is nothing to verify.
void TestStaffBoard::pinLength()
{
    QFETCH(QString, pin);
    QFETCH(bool, saved);
    StaffMember m = member(QStringLiteral("m-1"), QStringLiteral("Amina Otieno"));
    m.login_password = pin;
    QCOMPARE(v().saveStaffMember(m, false), saved);
    QCOMPARE(int(v().listStaffMembers(kTenant).size()), saved ? 1 : 0);
    if (saved && !pin.trimmed().isEmpty())
        QVERIFY(VaultDatabase::verifyStaffPin(pin.trimmed(), v().listStaffMembers(kTenant).front().login_pin_hash));
}

void TestStaffBoard::quotaMonths_data()
{
    QTest::addColumn<QString>("month");
    QTest::addColumn<bool>("saved");
    QTest::newRow("yyyy-MM") << "2026-03" << true;
    QTest::newRow("slashes") << "2026/03" << false;
    QTest::newRow("month name") << "Mar-2026" << false;
    QTest::newRow("month 00") << "2026-00" << false;
}

void TestStaffBoard::quotaMonths()
{
    QFETCH(QString, month);
    QFETCH(bool, saved);
    QString error;
    QCOMPARE(v().saveStaffSalesQuota(kTenant, QStringLiteral("m-1"), month, 100000, 2.5, &error), saved);
    // The quota list is first written by a successful save, so after a refused month the value
    // must still be empty.
    QCOMPARE(v().readSecureValue(QStringLiteral("staff_sales_quotas_") + kTenant).isEmpty(), !saved);
}

void TestStaffBoard::previewNeverGrants()
{
    becomeMemberOfRole(QStringLiteral("manager"));
    // Read before any override is set, as the measure for what the preview may show at most.
    const PermissionMap own = v().currentPermissions();
    const auto roles = v().listRoles(kTenant);
    // The override takes a role id. The pointer is used at once, while the roles list it leads
    // into is still alive.
    v().setActiveRoleOverride(roleBySlug(roles, QStringLiteral("owner"))->id);
    const PermissionMap previewed = v().currentPermissions();
    // Goes through the whole permission catalogue, so a permission added there later is covered
    // without changing this test. The levels are ordered, and a lower one means less access.
    for (const PermissionDefinition &def : permissionCatalog())
        QVERIFY2(permissionLevel(previewed, def.key) <= permissionLevel(own, def.key), qPrintable(def.key));
    // A lower role still lowers what the workspace shows.
    v().setActiveRoleOverride(roleBySlug(roles, QStringLiteral("cashier"))->id);
    const PermissionMap cashier = v().currentPermissions();
    QCOMPARE(permissionLevel(cashier, QStringLiteral("staff.roles")), 0);
}

void TestStaffBoard::noOneGrantsMoreThanTheyHold()
{
    // The owner may create a role that opens everything.
    StaffRole unlocked;
    unlocked.id = QStringLiteral("r-all");
    unlocked.tenant_id = kTenant;
    unlocked.name = QStringLiteral("Everything");
    // Saved while nobody has been made operator yet. The same permissions are refused further
    // down, once a manager is acting.
    unlocked.permissions_json = permissionMapToJson(fullAccessPermissionMap());
    QVERIFY(v().saveRole(unlocked, false));

    // A branch manager who runs the team and its roles, but not the books.
    PermissionMap manager = defaultPermissionsForRole(QStringLiteral("manager"));
    setPermissionLevel(manager, QStringLiteral("staff.roles"), FullAccess, true);
    setPermissionLevel(manager, QStringLiteral("staff.directory"), FullAccess, true);
    // This gap is what the test relies on: a role that opens everything now exceeds this manager
    // in at least one permission.
    setPermissionLevel(manager, QStringLiteral("accounting.coa"), Locked, true);
    StaffRole branch;
    branch.id = QStringLiteral("r-branch");
    branch.tenant_id = kTenant;
    branch.name = QStringLiteral("Branch Manager");
    branch.slug = QStringLiteral("branch_manager");
    branch.permissions_json = permissionMapToJson(manager);
    // Must be saved before the switch of operator, because afterwards the manager's own limits
    // would apply to it.
    QVERIFY(v().saveRole(branch, false));
    becomeMemberOfRole(QStringLiteral("branch_manager"));
    // Confirms the starting point. The operator does have full access to roles, so the refusals
    // below come from the limit on granting and not from a lack of access to the page.
    QVERIFY(permissionLevel(v().currentPermissions(), QStringLiteral("staff.roles")) == FullAccess);
    QVERIFY(permissionLevel(v().currentPermissions(), QStringLiteral("accounting.coa")) < FullAccess);
    // A manager cannot make or widen a role past their own rights...
    StaffRole widened = unlocked;
    // A new id and name make this a role of its own, so the refused save does not concern the
    // stored "Everything" role.
    widened.id = QStringLiteral("r-widened");
    widened.name = QStringLiteral("Unlock All");
    QString error;
    // The check can be asked on its own and gives a message for the user; saveRole applies the
    // same limit by itself and returns false.
    QVERIFY(!v().mayGrantPermissions(permissionMapFromJson(widened.permissions_json), &error));
    QVERIFY(error.startsWith(QStringLiteral("You cannot grant more access than your own role holds")));
    QVERIFY(!v().saveRole(widened, false));
    // ...but may save one within them.
    StaffRole within = widened;
    // Exactly the operator's own rights, so the limit includes the level they hold.
    within.permissions_json = permissionMapToJson(v().currentPermissions());
    QVERIFY(v().saveRole(within, false));

    // Nor take the owner role, nor give it to a new member.
    const auto roles = v().listRoles(kTenant);
    const StaffRole *owner = roleBySlug(roles, QStringLiteral("owner"));
    // Filled from the stored record, so the only change in the refused save is the role. The id
    // comes from becomeMemberOfRole, which puts "op-" before the slug.
    StaffMember self;
    for (const StaffMember &m : v().listStaffMembers(kTenant))
        if (m.id == QLatin1String("op-branch_manager")) self = m;
    self.role_id = owner->id;
    self.role_name = owner->name;
    QVERIFY(!v().saveStaffMember(self, false));
    // Used twice: refused with the owner role, then accepted with cashier. The role is the only
    // difference between the two attempts.
    StaffMember fresh = member(QStringLiteral("m-new"), QStringLiteral("New Boss"));
    fresh.role_id = owner->id;
    fresh.role_name = owner->name;
    QVERIFY(!v().saveStaffMember(fresh, false));
    // A cashier is within a manager's rights; an edit that keeps a role does not re-grant it.
    const StaffRole *cashier = roleBySlug(roles, QStringLiteral("cashier"));
    fresh.role_id = cashier->id;
    fresh.role_name = cashier->name;
    QVERIFY(v().saveStaffMember(fresh, false));
    // The operator and the new cashier. The refused attempts have added nobody.
    QCOMPARE(v().listStaffMembers(kTenant).size(), std::size_t(2));
}

QTEST_GUILESS_MAIN(TestStaffBoard)
#include "tst_staffboard.moc"
