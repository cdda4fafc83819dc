// Staff money plans: advance instalments due and their recovery from pay,
// expense claims, sales quotas and monthly budgets.
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/CashModules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

// The tests in this class read and write under this one business, and the raw storage keys used
// below are a fixed prefix with this id appended.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Builds an advance whose id doubles as its number. The defaults describe an active advance of
// S-01 with nothing recovered yet, so a test row spells out just the fields it is about.
StaffAdvance advance(const QString &id, double principal, double instalment, double recovered = 0,
                     const QString &status = QStringLiteral("active"),
                     const QString &staff = QStringLiteral("S-01"))
{
    StaffAdvance a;
    a.id = id;
    a.tenant_id = kTenant;
    a.advance_number = id;
    a.staff_id = staff;
    a.principal_amount = principal;
    a.monthly_installment = instalment;
    a.amount_recovered = recovered;
    a.status = status;
    return a;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so no row sees
// what another one stored. Tests that need particular advances put them in with store() and then
// call the database as the program would.
class TestStaffPlans : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deduction_data();
    void deduction();
    void recovery_data();
    void recovery();
    void recoveryWritesNothing_data();
    void recoveryWritesNothing();
    void claims();
    void claimRefused_data();
    void claimRefused();
    void quotas_data();
    void quotas();
    void quotaKeyTrimmed();
    void budgets();
    void budgetInputs();

private:
    // The first dereference follows the pointer, the second goes through FreshVault to the
    // database it holds. It may be used only between init() and cleanup(), while m_fresh is set.
    VaultDatabase &v() { return **m_fresh; }
    QString dbPath() const { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    // Newest first, as the register keeps them.
    void store(const QList<StaffAdvance> &advances);
    // Returns the raw stored text under a key, which lets a test compare the register as it was
    // written and not as it is parsed.
    QString storedText(const QString &key);
    // Owned by this class: init() creates it, cleanup() deletes it and sets it back to null.
    FreshVault<VaultDatabase> *m_fresh = nullptr;
};

void TestStaffPlans::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // The clock stands at 10 March 2026. budgetInputs() depends on it: a budget saved without a
    // month has to land in 2026-03.
    v().setFixedNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0), Qt::UTC));
}

void TestStaffPlans::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

// Replaces the whole register with the given list by writing the JSON array under the key
// loadStaffAdvances() reads. The list order is kept, so index 0 counts as the newest advance and
// the last one as the oldest.
void TestStaffPlans::store(const QList<StaffAdvance> &advances)
{
    QJsonArray array;
    for (const StaffAdvance &a : advances)
        array.append(writeRecord(a));
    v().writeSecureValue(QStringLiteral("staff_advances_") + kTenant,
                         QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

QString TestStaffPlans::storedText(const QString &key)
{
    return v().readSecureValue(key);
}

void TestStaffPlans::deduction_data()
{
    QTest::addColumn<QList<StaffAdvance>>("advances");
    QTest::addColumn<double>("due");
    // One instalment from each advance: 3000 from "new" and 2000 from "old" give 5000 due.
    QTest::newRow("two advances") << QList<StaffAdvance>{advance("new", 3000, 3000),
                                                         advance("old", 10000, 2000)}
                                  << 5000.0;
    // With an instalment of 0 the open balance is due at once: 4000 lent less 1000 recovered is
    // 3000.
    QTest::newRow("no instalment: the whole balance")
        << QList<StaffAdvance>{advance("a", 4000, 0, 1000)} << 3000.0;
    // The balance caps the instalment: 1000 less 900 leaves 100, so 100 is due and not 300.
    QTest::newRow("instalment above the balance")
        << QList<StaffAdvance>{advance("a", 1000, 300, 900)} << 100.0;
    // The status is compared with its case, so an advance marked "Active" adds nothing to the
    // deduction.
    QTest::newRow("Active in another case is not active")
        << QList<StaffAdvance>{advance("a", 1000, 100, 0, QStringLiteral("Active"))} << 0.0;
    QTest::newRow("settled") << QList<StaffAdvance>{advance("a", 1000, 100, 1000, QStringLiteral("settled"))}
                             << 0.0;
    // The advance belongs to S-02 while deduction() asks for S-01, so it must not be counted.
    QTest::newRow("someone else's") << QList<StaffAdvance>{advance("a", 1000, 100, 0,
                                                                   QStringLiteral("active"),
                                                                   QStringLiteral("S-02"))}
                                    << 0.0;
}

void TestStaffPlans::deduction()
{
    QFETCH(QList<StaffAdvance>, advances);
    QFETCH(double, due);
    store(advances);
    QCOMPARE(v().computeStaffAdvanceDeduction(kTenant, QStringLiteral("S-01")), due);
}

void TestStaffPlans::recovery_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("applied");
    // The prefixes "old" and "new" in these columns name the two advances by id, not a value
    // before and after.
    QTest::addColumn<double>("oldRecovered");
    QTest::addColumn<double>("newRecovered");
    QTest::addColumn<QString>("newStatus");
    QTest::newRow("5000: both instalments") << 5000.0 << 5000.0 << 2000.0 << 3000.0 << "settled";
    // Each advance gives at most one instalment per call. Of 6000, 2000 goes to "old" and 3000 to
    // "new"; the other 1000 is not applied, although "old" still owes 8000.
    QTest::newRow("6000: one instalment each") << 6000.0 << 5000.0 << 2000.0 << 3000.0 << "settled";
    // "old" comes first and takes all 1500 of its 2000 instalment. Nothing is left for "new",
    // which stays active with 0 recovered.
    QTest::newRow("1500: the oldest first") << 1500.0 << 1500.0 << 1500.0 << 0.0 << "active";
}

// Both advances are put in afresh for every row, and the expected return value is the part of the
// amount that was really applied.
void TestStaffPlans::recovery()
{
    QFETCH(double, amount);
    QFETCH(double, applied);
    QFETCH(double, oldRecovered);
    QFETCH(double, newRecovered);
    QFETCH(QString, newStatus);
    store({advance("new", 3000, 3000), advance("old", 10000, 2000)});
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QCOMPARE(v().applyStaffAdvanceRecovery(kTenant, QStringLiteral("S-01"), amount), applied);
    // One signal for the whole recovery, even when it changes two advances.
    QCOMPARE(changed.count(), 1);
    const auto stored = v().loadStaffAdvances(kTenant);
    // Recovery works from the oldest advance to the newest, but the stored order must stay newest
    // first, so "new" is still at index 0.
    QCOMPARE(stored[0].id, QStringLiteral("new"));
    QCOMPARE(stored[0].amount_recovered, newRecovered);
    QCOMPARE(stored[0].status, newStatus);
    QCOMPARE(stored[1].amount_recovered, oldRecovered);
    // "old" owes 10000 and gets 2000 at most here, so it stays active in every row.
    QCOMPARE(stored[1].status, QStringLiteral("active"));
}

void TestStaffPlans::recoveryWritesNothing_data()
{
    QTest::addColumn<QString>("staff");
    QTest::addColumn<double>("amount");
    // An amount of 0.005 is too small to be taken as a recovery and is answered with 0.
    QTest::newRow("half a cent") << "S-01" << 0.005;
    QTest::newRow("blank staff") << "  " << 100.0;
    QTest::newRow("no advance of theirs") << "S-09" << 100.0;
}

// S-01 has an active advance throughout, so each row has something in the register that a wrong
// match could change. A call that applies nothing must return 0, send no signal and leave the
// stored text identical.
void TestStaffPlans::recoveryWritesNothing()
{
    QFETCH(QString, staff);
    QFETCH(double, amount);
    store({advance("a", 1000, 100)});
    const QString before = storedText(QStringLiteral("staff_advances_") + kTenant);
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QCOMPARE(v().applyStaffAdvanceRecovery(kTenant, staff, amount), 0.0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(storedText(QStringLiteral("staff_advances_") + kTenant), before);
}

void TestStaffPlans::claims()
{
    // A last cent and a half left: the advance is settled in full.
    store({advance("a", 1000, 10, 989.995)});
    // The open balance is 1000 - 989.995 = 10.005, and the instalment limits the recovery to 10.
    // That makes 999.995; the half cent still open is closed by storing the full 1000 and the
    // status "settled". The return value stays 10, the money really taken from pay.
    QCOMPARE(v().applyStaffAdvanceRecovery(kTenant, QStringLiteral("S-01"), 10), 10.0);
    QCOMPARE(v().loadStaffAdvances(kTenant).front().amount_recovered, 1000.0);
    QCOMPARE(v().loadStaffAdvances(kTenant).front().status, QStringLiteral("settled"));

    StaffExpenseClaim c;
    c.staff_id = QStringLiteral("S-01");
    c.staff_name = QStringLiteral("Wafula");
    // Any amount above zero will do, even 0.003; claimRefused() shows that 0 itself is refused.
    c.amount = 0.003;
    c.expense_account_code = QStringLiteral("  ");
    c.status = QStringLiteral("reimbursed");
    // The claim is passed by reference and filled in by the call: it gets its number, account 6300
    // in place of the blank one, and the status "submitted" whatever the caller had set.
    QVERIFY(v().submitStaffExpenseClaim(kTenant, c));
    QCOMPARE(c.claim_number, QStringLiteral("CLM-0001"));
    QCOMPARE(c.expense_account_code, QStringLiteral("6300"));
    QCOMPARE(c.status, QStringLiteral("submitted"));
    QCOMPARE(c.currency, QStringLiteral("KES"));
    const auto stored = v().loadStaffExpenseClaims(kTenant);
    QCOMPARE(int(stored.size()), 1);
    // Comparing the written form of both records covers every field writeRecord() puts out, so the
    // caller's copy and the stored one cannot drift apart unnoticed.
    QCOMPARE(writeRecord(stored.front()), writeRecord(c));
    StaffExpenseClaim second = c;
    // The copy still carries the first claim's id and number. Both are cleared so that the call
    // has to give new ones.
    second.id.clear();
    second.claim_number.clear();
    QVERIFY(v().submitStaffExpenseClaim(kTenant, second));
    QCOMPARE(second.claim_number, QStringLiteral("CLM-0002"));
    // Claims are listed newest first, so the second one is now at the front.
    QCOMPARE(v().loadStaffExpenseClaims(kTenant).front().claim_number, QStringLiteral("CLM-0002"));
}

void TestStaffPlans::claimRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("amount");
    QTest::newRow("no amount") << "Wafula" << 0.0;
    QTest::newRow("blank name") << "  " << 100.0;
}

void TestStaffPlans::claimRefused()
{
    QFETCH(QString, name);
    QFETCH(double, amount);
    StaffExpenseClaim c;
    c.staff_name = name;
    c.amount = amount;
    // A refused claim must leave the list empty as well as return false.
    QVERIFY(!v().submitStaffExpenseClaim(kTenant, c));
    QVERIFY(v().loadStaffExpenseClaims(kTenant).empty());
}

void TestStaffPlans::quotas_data()
{
    QTest::addColumn<double>("target");
    QTest::addColumn<double>("pct");
    QTest::addColumn<double>("storedTarget");
    QTest::addColumn<double>("storedPct");
    QTest::newRow("as given") << 250000.0 << 5.0 << 250000.0 << 5.0;
    // The target has a floor of 0 and the percentage stays within 0 to 50, so -500 and 75 are
    // stored as 0 and 50. Values out of range are adjusted, not refused.
    QTest::newRow("clamped high") << -500.0 << 75.0 << 0.0 << 50.0;
    QTest::newRow("clamped low") << 1000.0 << -5.0 << 1000.0 << 0.0;
}

void TestStaffPlans::quotas()
{
    QFETCH(double, target);
    QFETCH(double, pct);
    QFETCH(double, storedTarget);
    QFETCH(double, storedPct);
    QVERIFY(v().saveStaffSalesQuota(kTenant, QStringLiteral("S-01"), QStringLiteral("2026-03"), target, pct));
    // -1 can never be stored, so it shows whether the call wrote to the pointer at all.
    double bonus = -1;
    QCOMPARE(v().staffSalesQuotaTarget(kTenant, QStringLiteral("S-01"), QStringLiteral("2026-03"), &bonus),
             storedTarget);
    QCOMPARE(bonus, storedPct);
    // No quota exists for April. The result is 0, and the bonus left over from the March call must
    // be overwritten with 0 too.
    QCOMPARE(v().staffSalesQuotaTarget(kTenant, QStringLiteral("S-01"), QStringLiteral("2026-04"), &bonus),
             0.0);
    QCOMPARE(bonus, 0.0);
    // Reset before each call, since loadStaffSalesQuota() has to meet the same expectations by
    // itself.
    bonus = -1;
    QCOMPARE(v().loadStaffSalesQuota(kTenant, QStringLiteral("S-01"), QStringLiteral("2026-03"), &bonus),
             storedTarget);
    QCOMPARE(bonus, storedPct);
    bonus = -1;
    QCOMPARE(v().loadStaffSalesQuota(kTenant, QStringLiteral("S-01"), QStringLiteral("2026-04"), &bonus), 0.0);
    QCOMPARE(bonus, 0.0);
}

void TestStaffPlans::quotaKeyTrimmed()
{
    QVERIFY(v().saveStaffSalesQuota(kTenant, QStringLiteral(" S-01 "), QStringLiteral(" 2026-03 "), 100, 1));
    // The key inside the stored JSON is the month, a colon and the staff id, both trimmed. Looking
    // at the raw text proves that the blanks were removed on saving and not just ignored on
    // reading.
    QVERIFY(storedText(QStringLiteral("staff_sales_quotas_") + kTenant)
                .contains(QLatin1String("\"2026-03:S-01\"")));
    QCOMPARE(v().staffSalesQuotaTarget(kTenant, QStringLiteral("S-01"), QStringLiteral("2026-03")), 100.0);
    // Reading trims as well, so blanks on either side of the call lead to the same entry. The
    // bonus pointer may be left out.
    QCOMPARE(v().staffSalesQuotaTarget(kTenant, QStringLiteral(" S-01"), QStringLiteral("2026-03 ")), 100.0);
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    // A blank staff id or month returns true but changes nothing. Only the missing signal tells
    // such a call from a real save.
    QVERIFY(v().saveStaffSalesQuota(kTenant, QStringLiteral(" "), QStringLiteral("2026-03"), 100, 1));
    QVERIFY(v().saveStaffSalesQuota(kTenant, QStringLiteral("S-01"), QString(), 100, 1));
    QCOMPARE(changed.count(), 0);
}

void TestStaffPlans::budgets()
{
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    // The flag true makes the amount the default for other months too, besides setting March
    // itself.
    QVERIFY(v().saveMonthlyBudget(kTenant, QStringLiteral("2026-03"), QStringLiteral("6000"), true, 120000));
    QCOMPARE(changed.count(), 1);
    QVERIFY(v().saveMonthlyBudget(kTenant, QStringLiteral("2026-04"), QStringLiteral("6000"), false, 90000));
    QCOMPARE(v().loadMonthlyBudgets(kTenant, QStringLiteral("2026-03")).value(QStringLiteral("6000")),
             120000.0);
    // April was saved with false, so its 90000 holds for April alone and wins over the default of
    // 120000.
    QCOMPARE(v().loadMonthlyBudgets(kTenant, QStringLiteral("2026-04")).value(QStringLiteral("6000")),
             90000.0);
    QCOMPARE(v().loadMonthlyBudgets(kTenant, QStringLiteral("2026-05")).value(QStringLiteral("6000")),
             120000.0);
    // The default also reaches back to months before the one it was saved in.
    QCOMPARE(v().loadMonthlyBudgets(kTenant, QStringLiteral("2025-12")).value(QStringLiteral("6000")),
             120000.0);
}

void TestStaffPlans::budgetInputs()
{
    // A full date is cut to its month, the account code is trimmed and a negative amount becomes
    // 0.
    QVERIFY(
        v().saveMonthlyBudget(kTenant, QStringLiteral("2026-03-15"), QStringLiteral(" 6100 "), false, -5));
    QVERIFY(v().loadMonthlyBudgets(kTenant, QStringLiteral("2026-03-31")).contains(QStringLiteral("6100")));
    // The fallback of -1 tells a stored 0 from an entry that is not there.
    QCOMPARE(v().loadMonthlyBudgets(kTenant, QStringLiteral("2026-03")).value(QStringLiteral("6100"), -1),
             0.0);
    // The current month when none is given.
    QVERIFY(v().saveMonthlyBudget(kTenant, QString(), QStringLiteral("6200"), false, 500));
    QCOMPARE(v().loadMonthlyBudgets(kTenant, QStringLiteral("2026-03")).value(QStringLiteral("6200")), 500.0);
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    // As with quotas, a blank key is answered with true while nothing is saved or signalled.
    QVERIFY(v().saveMonthlyBudget(kTenant, QStringLiteral("2026-03"), QStringLiteral("  "), true, 500));
    QCOMPARE(changed.count(), 0);
}

// Runs the tests without a GUI. The .moc include after it is needed because the Q_OBJECT class is
// defined in a .cpp file; without it the class has no meta-object code to link.
QTEST_GUILESS_MAIN(TestStaffPlans)
#include "tst_staffplans.moc"
