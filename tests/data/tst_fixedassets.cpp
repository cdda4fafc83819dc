// The fixed asset register and its monthly depreciation run, and the referral
// payouts booked as paid expenses: each action commits whole or not at all.
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/LedgerAccounts.h"
#include "records/CashModules.h"
#include "records/SalesSideModules.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Builds an unsaved asset in memory. Id, asset code, purchase date and status are left unset, so
// tests that save it also exercise what the save fills in. The rate of 25 matters only to reducing
// balance: a straight-line asset of 120000 over 60 months is charged 2000 whatever the rate says.
FixedAsset asset(const QString &name, double cost, double salvage, int life,
                 const QString &method = QStringLiteral("straight_line"), double rate = 25)
{
    FixedAsset a;
    a.name = name;
    a.purchase_cost = cost;
    a.salvage_value = salvage;
    a.useful_life_months = life;
    a.method = method;
    a.annual_rate_percent = rate;
    return a;
}

// "2026-01" moved on by n months.
QString month(int n)
{
    // Counting from the first of the month keeps addMonths clear of short month ends, and the year
    // rolls over: month(12) is "2027-01" and month(60) is "2031-01".
    return QDate(2026, 1, 1).addMonths(n).toString(QStringLiteral("yyyy-MM"));
}

// Builds an unsaved referral with both rates in percent, so 5 means 5 %, not 0.05. The referral
// number, status and payment fields are left for the save and the payout to set.
ExternalReferralPayout referral(const QString &agent, double sale, double commission, double wht)
{
    ExternalReferralPayout r;
    r.agent_name = agent;
    r.referred_sale_amount = sale;
    r.commission_percent = commission;
    r.withholding_tax_percent = wht;
    return r;
}

} // namespace

// Qt Test calls init and cleanup around each test function and, for the data-driven ones, around
// each row. Every row therefore starts from an empty vault, which is why the first number expected
// is AST-0001 or AGT-0001 each time. The tests drive VaultDatabase through its public calls, then
// read the records back. RawVaultFile serves to reach the same database file from outside, to
// remove rows, count them or plant a failing trigger.
class TestFixedAssets : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void assetRoundTrip();
    void assetRefused();
    void numbersNeverRepeat();
    void monthlyCharges_data();
    void monthlyCharges();
    void monthMustComeAfterLastRun_data();
    void monthMustComeAfterLastRun();
    void lateAssetChargedForTheMonthRun();
    void periodTextCutToMonth();
    void inactiveAssetNeverCharged();
    void recreatesMissingAccounts();
    void failedJournalStampsNothing();

    void referralPayout_data();
    void referralPayout();
    void referralRefused_data();
    void referralRefused();
    void referralRatesBounded_data();
    void referralRatesBounded();
    void referralPaidOnce();
    void failedBillLeavesReferralUnpaid();

private:
    // The first star follows the pointer, the second is FreshVault's own operator giving the
    // database. Valid only between init and cleanup, since m_fresh is null outside them.
    VaultDatabase &v() { return **m_fresh; }
    QString dbPath() const { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    // Owned by this class: created in init and deleted in cleanup, so no state passes from one
    // test or row to the next.
    FreshVault<VaultDatabase> *m_fresh = nullptr;
};

void TestFixedAssets::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // Pins the clock so that defaults taken from it can be compared with literals: the purchase
    // date 2026-12-18 in assetRoundTrip and the month 2026-12 in periodTextCutToMonth. Changing
    // this date breaks both.
    v().setFixedNow(QDateTime(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC));
}

void TestFixedAssets::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

void TestFixedAssets::assetRoundTrip()
{
    FixedAsset a = asset(QStringLiteral("Delivery van"), 120000, 0, 60);
    a.serial_number = QStringLiteral("KDA 123A");
    QString error;
    QVERIFY2(v().saveFixedAsset(kTenant, a, &error), qPrintable(error));
    // The save writes the generated code, date and id back into the caller's object, which is what
    // lets the later calls use a.id and compare a with the stored row.
    QCOMPARE(a.asset_code, QStringLiteral("AST-0001"));
    QCOMPARE(a.purchase_date, QStringLiteral("2026-12-18"));
    QVERIFY(!a.id.isEmpty());
    const auto loaded = v().loadFixedAssets(kTenant);
    QCOMPARE(int(loaded.size()), 1);
    // Comparing the serialised records covers the fields writeRecord emits in one step, including
    // those the save filled in, so a column lost on the way to or from the database shows up here.
    QCOMPARE(writeRecord(loaded.front()), writeRecord(a));

    // Saving again with the id already set updates the same row: the register still holds one
    // asset, now disposed.
    a.status = QStringLiteral("disposed");
    QVERIFY(v().saveFixedAsset(kTenant, a));
    QCOMPARE(int(v().loadFixedAssets(kTenant).size()), 1);
    QCOMPARE(v().loadFixedAssets(kTenant).front().status, QStringLiteral("disposed"));
}

void TestFixedAssets::assetRefused()
{
    // The name holds only spaces, so it must count as blank and not merely be non-empty. The other
    // asset has a proper name, so its cost of 0 is what gets it refused.
    FixedAsset blank = asset(QStringLiteral("  "), 100, 0, 12);
    FixedAsset free = asset(QStringLiteral("Oven"), 0, 0, 12);
    QString error;
    QVERIFY(!v().saveFixedAsset(kTenant, blank, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!v().saveFixedAsset(kTenant, free, &error));
    QVERIFY(v().loadFixedAssets(kTenant).empty());
    // Deleting an id that is not in the register is reported as a failure, not as a silent
    // success.
    QVERIFY(!v().deleteFixedAsset(kTenant, QStringLiteral("nope"), &error));
}

void TestFixedAssets::numbersNeverRepeat()
{
    FixedAsset a = asset(QStringLiteral("Oven"), 1000, 0, 12);
    FixedAsset b = asset(QStringLiteral("Mixer"), 1000, 0, 12);
    QVERIFY(v().saveFixedAsset(kTenant, a));
    QVERIFY(v().saveFixedAsset(kTenant, b));
    // The first of two assets goes, leaving one row. A number taken from the row count would be
    // AST-0002, which Mixer still holds; the next one must be AST-0003.
    QVERIFY(v().deleteFixedAsset(kTenant, a.id));
    FixedAsset c = asset(QStringLiteral("Fridge"), 1000, 0, 12);
    QVERIFY(v().saveFixedAsset(kTenant, c));
    QCOMPARE(c.asset_code, QStringLiteral("AST-0003"));
}

void TestFixedAssets::monthlyCharges_data()
{
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("salvage");
    QTest::addColumn<int>("life");
    QTest::addColumn<QString>("method");
    QTest::addColumn<double>("rate");
    // The length of the list is also the number of runs the test makes, so a row states both the
    // amounts and the month in which charging stops.
    QTest::addColumn<QList<double>>("charges"); // one per run, then nothing more

    // The list is built with parentheses on purpose: 60 copies of 2000. With braces it would be a
    // list of two values, 60 and 2000.
    QTest::newRow("straight line 120000 over 60")
        << 120000.0 << 0.0 << 60 << "straight_line" << 25.0 << QList<double>(60, 2000.0);
    // Only cost less salvage is spread: (10000 - 1000) / 12 = 750.
    QTest::newRow("salvage 1000 of 10000 over 12")
        << 10000.0 << 1000.0 << 12 << "straight_line" << 25.0 << QList<double>(12, 750.0);
    // 1000 / 3 rounds to 333.33, and three charges make 999.99. The missing 0.01 is charged in a
    // fourth run, so an asset may be charged past its life in months until cost less salvage is
    // used up.
    QTest::newRow("rounding remainder")
        << 1000.0 << 0.0 << 3 << "straight_line" << 25.0 << QList<double>{333.33, 333.33, 333.33, 0.01};
    QTest::newRow("life of 0 read as 1")
        << 500.0 << 0.0 << 0 << "straight_line" << 25.0 << QList<double>{500.0};
    // A twelfth of 24 % is 2 % a month on the book value: 2000 on 100000, then 1960 on 98000.
    // Together they make 3960, exactly cost less salvage, so the third run has nothing to charge.
    QTest::newRow("reducing balance 24%")
        << 100000.0 << 96040.0 << 60 << "reducing_balance" << 24.0 << QList<double>{2000.0, 1960.0};
    // 1 % a year on 120000 is 1200, or 100 a month. The salvage leaves just 100 to charge, so one
    // run finishes the asset.
    QTest::newRow("rate 0 charged as 1%")
        << 120000.0 << 119900.0 << 60 << "reducing_balance" << 0.0 << QList<double>{100.0};
    // At 100 % a year the charge is a twelfth of the book value: 1200 / 12 = 100, then 1100 / 12 =
    // 91.67. The third would be 1008.33 / 12 = 84.03, but only 200 - 191.67 = 8.33 is left above
    // salvage, so the charge is capped there.
    QTest::newRow("rate 150 charged as 100%")
        << 1200.0 << 1000.0 << 60 << "reducing_balance" << 150.0 << QList<double>{100.0, 91.67, 8.33};
}

void TestFixedAssets::monthlyCharges()
{
    QFETCH(double, cost);
    QFETCH(double, salvage);
    QFETCH(int, life);
    QFETCH(QString, method);
    QFETCH(double, rate);
    QFETCH(QList<double>, charges);

    FixedAsset a = asset(QStringLiteral("Asset"), cost, salvage, life, method, rate);
    QVERIFY(v().saveFixedAsset(kTenant, a));
    // Adds up the expected charges, to be held against the total stored on the asset after the
    // last run.
    double accumulated = 0;
    for (int i = 0; i < charges.size(); ++i) {
        double total = -1;
        JournalEntry entry;
        QString error;
        // The result is the number of assets charged. Months run in order because each must come
        // after the last one stamped on the asset, and they go beyond the pinned clock, so the run
        // must accept future periods.
        QCOMPARE(v().postMonthlyDepreciation(kTenant, month(i), &total, &entry, &error), 1);
        QCOMPARE(total, charges[i]);
        QCOMPARE(entry.source, QStringLiteral("asset_depreciation"));
        QCOMPARE(entry.lines.size(), 2);
        // Double entry: the expense is debited to 6700 and the same amount credited to 1500, so
        // the entry balances.
        QCOMPARE(entry.lines[0].account_code, QStringLiteral("6700"));
        QCOMPARE(entry.lines[0].debit, charges[i]);
        QCOMPARE(entry.lines[1].account_code, QStringLiteral("1500"));
        QCOMPARE(entry.lines[1].credit, charges[i]);
        QCOMPARE(entry.memo,
                 QStringLiteral("Monthly Fixed Asset Depreciation (%1 • 1 asset(s))").arg(month(i)));
        accumulated += charges[i];
    }
    // Starts at -1 so that the 0 expected below proves the call wrote it, rather than left it
    // alone.
    double total = -1;
    QCOMPARE(v().postMonthlyDepreciation(kTenant, month(int(charges.size())), &total), 0);
    QCOMPARE(total, 0.0);
    const FixedAsset stored = v().loadFixedAssets(kTenant).front();
    // The stored total is the result of up to 60 additions of cents held in doubles, so it is
    // compared within a small tolerance.
    QVERIFY(qAbs(stored.accumulated_depreciation - accumulated) < 1e-6);
    // One entry for each run that charged something; the final run, which charged nothing, must
    // not leave an empty entry behind.
    QCOMPARE(int(v().listJournalEntries(kTenant).size()), int(charges.size()));
}

void TestFixedAssets::monthMustComeAfterLastRun_data()
{
    QTest::addColumn<QString>("second");
    // 0 means the month is valid but nothing is due, -1 means the call failed. "2026-13" has the
    // right shape, so the month number itself has to be checked.
    QTest::addColumn<int>("result");
    QTest::newRow("same month") << "2026-03" << 0;
    QTest::newRow("earlier month") << "2026-02" << 0;
    QTest::newRow("not a month") << "March" << -1;
    QTest::newRow("month 13") << "2026-13" << -1;
}

// A month already charged, or one before it, charges the asset nothing again.
void TestFixedAssets::monthMustComeAfterLastRun()
{
    QFETCH(QString, second);
    QFETCH(int, result);
    FixedAsset a = asset(QStringLiteral("Van"), 120000, 0, 60);
    QVERIFY(v().saveFixedAsset(kTenant, a));
    QCOMPARE(v().postMonthlyDepreciation(kTenant, QStringLiteral("2026-03")), 1);
    // Created after the first run, so it counts only signals from the second one.
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString error;
    double total = -1;
    QCOMPARE(v().postMonthlyDepreciation(kTenant, second, &total, nullptr, &error), result);
    // An error text goes with -1 only; having nothing to charge is not an error.
    QCOMPARE(error.isEmpty(), result == 0);
    QCOMPARE(total, 0.0);
    // With nothing written there is no dataChanged, whether the month was refused or merely had
    // nothing due.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(int(v().listJournalEntries(kTenant).size()), 1);
    QCOMPARE(v().loadFixedAssets(kTenant).front().accumulated_depreciation, 2000.0);
    QCOMPARE(v().loadFixedAssets(kTenant).front().last_depreciated_ym, QStringLiteral("2026-03"));
}

// An asset registered after the month was run is charged for that month;
// those already charged for it are not, nor is one charged for a later month.
void TestFixedAssets::lateAssetChargedForTheMonthRun()
{
    FixedAsset van = asset(QStringLiteral("Van"), 120000, 0, 60);
    QVERIFY(v().saveFixedAsset(kTenant, van));
    QCOMPARE(v().postMonthlyDepreciation(kTenant, QStringLiteral("2026-03")), 1);
    FixedAsset laptop = asset(QStringLiteral("Laptop"), 36000, 0, 36);
    QVERIFY(v().saveFixedAsset(kTenant, laptop));
    FixedAsset oven = asset(QStringLiteral("Oven"), 60000, 0, 60);
    // The save keeps depreciation figures supplied by the caller. This asset arrives already
    // charged up to 2026-04, a month later than the one about to be run again.
    oven.accumulated_depreciation = 1000;
    oven.last_depreciated_ym = QStringLiteral("2026-04");
    QVERIFY(v().saveFixedAsset(kTenant, oven));
    double total = -1;
    JournalEntry entry;
    QCOMPARE(v().postMonthlyDepreciation(kTenant, QStringLiteral("2026-03"), &total, &entry), 1);
    // Only the laptop is due: 36000 / 36 = 1000. The van is already stamped 2026-03 and the oven
    // 2026-04.
    QCOMPARE(total, 1000.0);
    QCOMPARE(entry.memo, QStringLiteral("Monthly Fixed Asset Depreciation (2026-03 • 1 asset(s))"));
    // Keyed by name so the checks don't depend on the order in which assets are loaded.
    QHash<QString, FixedAsset> byName;
    for (const FixedAsset &a : v().loadFixedAssets(kTenant)) byName.insert(a.name, a);
    QCOMPARE(byName.value(QStringLiteral("Van")).accumulated_depreciation, 2000.0);
    QCOMPARE(byName.value(QStringLiteral("Laptop")).accumulated_depreciation, 1000.0);
    QCOMPARE(byName.value(QStringLiteral("Laptop")).last_depreciated_ym, QStringLiteral("2026-03"));
    QCOMPARE(byName.value(QStringLiteral("Oven")).accumulated_depreciation, 1000.0);
    QCOMPARE(byName.value(QStringLiteral("Oven")).last_depreciated_ym, QStringLiteral("2026-04"));
    // Nothing is left for the month: the run charges nothing and posts nothing.
    QCOMPARE(v().postMonthlyDepreciation(kTenant, QStringLiteral("2026-03"), &total), 0);
    QCOMPARE(int(v().listJournalEntries(kTenant).size()), 2);
}

void TestFixedAssets::periodTextCutToMonth()
{
    FixedAsset a = asset(QStringLiteral("Van"), 120000, 0, 60);
    QVERIFY(v().saveFixedAsset(kTenant, a));
    // Surrounding spaces are dropped and the day is cut off, so a full date stamps the asset with
    // "2026-03". Stamps must all have this one form, or a month could not be matched with the last
    // one charged.
    QCOMPARE(v().postMonthlyDepreciation(kTenant, QStringLiteral(" 2026-03-31 ")), 1);
    QCOMPARE(v().loadFixedAssets(kTenant).front().last_depreciated_ym, QStringLiteral("2026-03"));
    // Empty: the clock's month.
    QCOMPARE(v().postMonthlyDepreciation(kTenant, QString()), 1);
    QCOMPARE(v().loadFixedAssets(kTenant).front().last_depreciated_ym, QStringLiteral("2026-12"));
}

void TestFixedAssets::inactiveAssetNeverCharged()
{
    FixedAsset a = asset(QStringLiteral("Old oven"), 12000, 0, 12);
    // Status alone keeps this asset out: it has cost, life and no earlier charge, and would
    // otherwise be due 1000 for the month.
    a.status = QStringLiteral("disposed");
    QVERIFY(v().saveFixedAsset(kTenant, a));
    QCOMPARE(v().postMonthlyDepreciation(kTenant, QStringLiteral("2026-03")), 0);
    QVERIFY(v().listJournalEntries(kTenant).empty());
    QCOMPARE(v().loadFixedAssets(kTenant).front().accumulated_depreciation, 0.0);
}

void TestFixedAssets::recreatesMissingAccounts()
{
    FixedAsset a = asset(QStringLiteral("Van"), 1200, 0, 12);
    QVERIFY(v().saveFixedAsset(kTenant, a));
    {
        RawVaultFile raw(dbPath());
        // Removes the two accounts the depreciation entry posts to. The inner block ends the raw
        // handle's life before the vault is used again.
        QVERIFY(raw.exec("DELETE FROM ledger_accounts WHERE code IN ('1500', '6700');"));
    }
    QCOMPARE(v().postMonthlyDepreciation(kTenant, QStringLiteral("2026-03")), 1);
    QStringList codes;
    for (const LedgerAccount &acc : v().listLedgerAccounts(kTenant, false))
        codes << acc.code;
    QVERIFY(codes.contains(QStringLiteral("1500")));
    QVERIFY(codes.contains(QStringLiteral("6700")));
}

void TestFixedAssets::failedJournalStampsNothing()
{
    FixedAsset a = asset(QStringLiteral("Van"), 120000, 0, 60);
    QVERIFY(v().saveFixedAsset(kTenant, a));
    // Puts the accounts in place before the trigger exists, so the run's failure comes from the
    // journal insert and not from a missing account.
    v().ensureDefaultChartOfAccounts(kTenant);
    {
        RawVaultFile raw(dbPath());
        // In SQLite, RAISE(ABORT) undoes only the statement that fired the trigger and leaves an
        // open transaction open. Any change the run has already made to the asset must therefore
        // be rolled back by the run itself.
        QVERIFY(raw.exec("CREATE TRIGGER fail_journal BEFORE INSERT ON journal_entries "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString error;
    QCOMPARE(v().postMonthlyDepreciation(kTenant, QStringLiteral("2026-03"), nullptr, nullptr, &error), -1);
    QVERIFY(!error.isEmpty());
    QCOMPARE(changed.count(), 0);
    const FixedAsset stored = v().loadFixedAssets(kTenant).front();
    // Had the stamp survived without its entry, a repeat run for 2026-03 would skip the asset and
    // the charge would never reach the ledger.
    QCOMPARE(stored.accumulated_depreciation, 0.0);
    QVERIFY(stored.last_depreciated_ym.isEmpty());
}

void TestFixedAssets::referralPayout_data()
{
    QTest::addColumn<double>("sale");
    QTest::addColumn<double>("commission");
    QTest::addColumn<double>("wht");
    QTest::addColumn<double>("net");
    QTest::addColumn<QString>("notes");

    // Gross is 200000 x 5 % = 10000, tax is 5 % of that, 500, and the agent gets 9500. The notes
    // show the rate to one decimal and the amounts to two, so the text must match exactly.
    QTest::newRow("5% of 200000 less 5% WHT")
        << 200000.0 << 5.0 << 5.0 << 9500.0
        << "AGT-0001 — Gross Comm KES 10000.00 less 5.0% WHT (KES 500.00)";
    QTest::newRow("no WHT") << 200000.0 << 5.0 << 0.0 << 10000.0
                            << "AGT-0001 — Gross Comm KES 10000.00 less 0.0% WHT (KES 0.00)";
    // A rate above 100 % is refused where it is typed (referralRatesBounded).
    QTest::newRow("all of it withheld") << 1000.0 << 10.0 << 100.0 << 0.0
                                        << "AGT-0001 — Gross Comm KES 100.00 less 100.0% WHT (KES 100.00)";
}

void TestFixedAssets::referralPayout()
{
    QFETCH(double, sale);
    QFETCH(double, commission);
    QFETCH(double, wht);
    QFETCH(double, net);
    QFETCH(QString, notes);

    ExternalReferralPayout r = referral(QStringLiteral("Wanjiku"), sale, commission, wht);
    // The save must overwrite this, otherwise a referral could enter as paid with no expense
    // behind it.
    r.status = QStringLiteral("paid"); // a new referral is always unpaid
    QString error;
    QVERIFY2(v().saveExternalReferralPayout(kTenant, r, &error), qPrintable(error));
    QCOMPARE(r.referral_number, QStringLiteral("AGT-0001"));
    QCOMPARE(r.status, QStringLiteral("unpaid"));
    QCOMPARE(writeRecord(v().loadExternalReferralPayouts(kTenant).front()), writeRecord(r));

    ExpenseBill bill;
    // The payment method is left empty here, which is how the M-Pesa default checked below comes
    // about.
    QVERIFY2(v().payExternalReferralPayout(kTenant, r.id, QString(), &bill, &error), qPrintable(error));
    QCOMPARE(bill.total_amount, net);
    // The bill is booked as already settled: amount paid equals its total, so nothing stays owing
    // to the agent.
    QCOMPARE(bill.amount_paid, net);
    QCOMPARE(bill.record_type, QStringLiteral("expense"));
    QCOMPARE(bill.vendor_name, QStringLiteral("Wanjiku (Referral Broker)"));
    QCOMPARE(bill.expense_account_code, QStringLiteral("6200"));
    QCOMPARE(bill.notes, notes);
    const ExternalReferralPayout paid = v().loadExternalReferralPayouts(kTenant).front();
    QCOMPARE(paid.status, QStringLiteral("paid"));
    QCOMPARE(paid.payment_method, QStringLiteral("M-Pesa"));
    // The reference ties the referral to the expense that paid it.
    QCOMPARE(paid.expense_ref_number, bill.ref_number);
}

void TestFixedAssets::referralRefused_data()
{
    QTest::addColumn<QString>("agent");
    QTest::addColumn<double>("sale");
    QTest::addColumn<double>("commission");
    QTest::newRow("blank agent") << " " << 1000.0 << 5.0;
    QTest::newRow("sale of 0") << "Otieno" << 0.0 << 5.0;
    QTest::newRow("commission of 0") << "Otieno" << 1000.0 << 0.0;
    QTest::newRow("commission of 150 %") << "Otieno" << 1000.0 << 150.0;
    QTest::newRow("commission of 100.5 %") << "Otieno" << 1000.0 << 100.5;
    // NaN compares false with everything, so a check written as "below 0 or above 100" would let
    // it through; it needs its own test.
    QTest::newRow("commission not a number") << "Otieno" << 1000.0 << std::numeric_limits<double>::quiet_NaN();
}

void TestFixedAssets::referralRefused()
{
    QFETCH(QString, agent);
    QFETCH(double, sale);
    QFETCH(double, commission);
    // Withholding is a valid 5 in every row, so a refusal can only come from the agent, the sale
    // or the commission.
    ExternalReferralPayout r = referral(agent, sale, commission, 5);
    QString error;
    QVERIFY(!v().saveExternalReferralPayout(kTenant, r, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(v().loadExternalReferralPayouts(kTenant).empty());
}

void TestFixedAssets::referralRatesBounded_data()
{
    QTest::addColumn<double>("commission");
    QTest::addColumn<double>("withholding");
    QTest::addColumn<QString>("refusal"); // empty: saved and paid
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QString outside = QStringLiteral("Withholding rate must be between 0 and 100 %.");
    const QString notNumber = QStringLiteral("Withholding rate is not a finite number.");
    QTest::newRow("no tax withheld") << 10.0 << 0.0 << QString();
    QTest::newRow("five percent") << 10.0 << 5.0 << QString();
    QTest::newRow("all of it withheld") << 10.0 << 100.0 << QString();
    QTest::newRow("below nothing") << 10.0 << -5.0 << outside;
    QTest::newRow("above all") << 10.0 << 150.0 << outside;
    QTest::newRow("just above all") << 10.0 << 100.01 << outside;
    QTest::newRow("not a number") << 10.0 << nan << notNumber;
    QTest::newRow("infinity") << 10.0 << inf << notNumber;
    // 1e308 is finite but far over 100, and the text expected is the one about size. The size
    // limit is therefore tested before the 0 to 100 range, and changing that order changes the
    // message.
    QTest::newRow("huge") << 10.0 << 1e308 << QStringLiteral("Withholding rate is beyond 999,999,999,999.99.");
    // The withholding rate is valid here, so the message must name the commission rate as the one
    // at fault.
    QTest::newRow("commission above all")
        << 100.01 << 5.0 << QStringLiteral("Commission rate must be between 0 and 100 %.");
}

void TestFixedAssets::referralRatesBounded()
{
    QFETCH(double, commission);
    QFETCH(double, withholding);
    QFETCH(QString, refusal);
    ExternalReferralPayout r = referral(QStringLiteral("Otieno"), 500, commission, withholding);
    QString error;
    const bool saved = v().saveExternalReferralPayout(kTenant, r, &error);
    QCOMPARE(saved, refusal.isEmpty());
    if (!saved) {
        // The exact text is compared, so each row also proves which check refused it, not just
        // that one did.
        QCOMPARE(error, refusal);
        QVERIFY(v().loadExternalReferralPayouts(kTenant).empty());
        return;
    }
    ExpenseBill bill;
    QVERIFY2(v().payExternalReferralPayout(kTenant, r.id, QStringLiteral("Cash"), &bill, &error), qPrintable(error));
    // The agent is paid the commission less what is withheld, never more.
    const double gross = 500 * commission / 100;
    // For 10 % commission and 5 % withheld: gross 50, tax 2.50, paid 47.50. The sale of 500 keeps
    // these amounts exact to the cent, so no rounding is needed here.
    QCOMPARE(bill.total_amount, gross - gross * withholding / 100);
    QVERIFY(bill.total_amount <= gross);
}

void TestFixedAssets::referralPaidOnce()
{
    ExternalReferralPayout r = referral(QStringLiteral("Otieno"), 1000, 10, 5);
    QVERIFY(v().saveExternalReferralPayout(kTenant, r));
    QVERIFY(v().payExternalReferralPayout(kTenant, r.id, QStringLiteral("Cash")));
    QString error;
    // The second payout fails because the referral is already paid, and it must say so through the
    // error.
    QVERIFY(!v().payExternalReferralPayout(kTenant, r.id, QStringLiteral("Cash"), nullptr, &error));
    QVERIFY(!error.isEmpty());
    RawVaultFile raw(dbPath());
    // Counted in the table itself, so a second bill would be seen even if the call that made it
    // reported failure. The raw value comes back as text, hence "1".
    QCOMPARE(raw.value("SELECT COUNT(*) FROM expenses_bills;"), QStringLiteral("1"));
}

void TestFixedAssets::failedBillLeavesReferralUnpaid()
{
    ExternalReferralPayout r = referral(QStringLiteral("Otieno"), 1000, 10, 5);
    QVERIFY(v().saveExternalReferralPayout(kTenant, r));
    {
        RawVaultFile raw(dbPath());
        // Same device as in failedJournalStampsNothing, here on the bill: its insert fails, and
        // the payout must leave the referral as it was.
        QVERIFY(raw.exec("CREATE TRIGGER fail_bill BEFORE INSERT ON expenses_bills "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!v().payExternalReferralPayout(kTenant, r.id, QStringLiteral("Cash"), nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(changed.count(), 0);
    const ExternalReferralPayout stored = v().loadExternalReferralPayouts(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("unpaid"));
    // An unpaid status with no expense reference means the payout left no half-finished state, and
    // nothing points to a bill that doesn't exist.
    QVERIFY(stored.expense_ref_number.isEmpty());
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFixedAssets)
#include "tst_fixedassets.moc"
