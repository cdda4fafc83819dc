// A typed voucher code against the amount it is to take off: a due that is no
// real amount (not finite, 0 or less, beyond the bound) is refused with its
// reason and spends nothing of the voucher, with or without redemption.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/SalesModules.h"
#include "records/ValueBounds.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);
// NaN compares false with every number, so a test such as due <= 0 does not catch it. That is why
// it gets rows of its own beside the negative and too large amounts.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

class TestPromoVoucherDue : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase *vault() { return m_fresh->get(); }

    double storedBalance()
    {
        const std::vector<PromoVoucherRule> rules = vault()->loadPromoVoucherRules(kTenant);
        // With no rule stored the result is -1, so a missing voucher cannot be mistaken for one
        // drawn down to 0.
        return rules.empty() ? -1 : rules.front().remaining_balance;
    }

private slots:
    void init()
    {
        // Qt Test runs init and cleanup around each data row, so every row starts from its own
        // vault with a full 500.
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        PromoVoucherRule voucher;
        voucher.rule_type = QStringLiteral("gift_voucher");
        voucher.code = QStringLiteral("GIFT-500");
        voucher.value = 500;
        QString error;
        QVERIFY2(vault()->savePromoVoucherRule(kTenant, voucher, &error), qPrintable(error));
        // The balance was not set above: saving fills it from the value, and the checks below
        // count on that start of 500.
        QCOMPARE(storedBalance(), 500.0);
    }
    void cleanup() { m_fresh.reset(); }

    void unusableDueSpendsNothing_data()
    {
        QTest::addColumn<double>("due");
        QTest::addColumn<bool>("redeem");
        QTest::addColumn<QString>("message");
        const QString notFinite = QStringLiteral("Amount due is not a finite number.");
        const QString beyond = QStringLiteral("Amount due is beyond 999,999,999,999.99.");
        const QString notPositive = QStringLiteral("Amount due must be more than 0.");
        // Each bad due runs with and without redemption and expects the same message, so a preview
        // is as strict as a real redemption.
        for (const bool redeem : {true, false}) {
            const char *how = redeem ? "redeemed" : "previewed";
            QTest::addRow("NaN, %s", how) << kNaN << redeem << notFinite;
            QTest::addRow("+inf, %s", how) << kInf << redeem << notFinite;
            QTest::addRow("-inf, %s", how) << -kInf << redeem << notFinite;
            QTest::addRow("1e300, %s", how) << 1e300 << redeem << beyond;
            // Near 999,999,999,999.99, the bound the message names, neighbouring doubles lie about
            // 0.0001 apart, so adding a cent still gives a distinct, larger number.
            QTest::addRow("bound + 0.01, %s", how) << kValueBound + 0.01 << redeem << beyond;
            QTest::addRow("-50, %s", how) << -50.0 << redeem << notPositive;
            QTest::addRow("zero, %s", how) << 0.0 << redeem << notPositive;
        }
    }
    void unusableDueSpendsNothing()
    {
        QFETCH(double, due);
        QFETCH(bool, redeem);
        QFETCH(QString, message);
        QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
        // Starts at -1 so that the 0 expected below shows the refusal itself wrote the amount.
        double off = -1;
        PromoVoucherRule matched;
        QString error;
        QVERIFY(!vault()->applyPromoVoucherCode(kTenant, QStringLiteral("GIFT-500"), &off, &matched, redeem, due,
                                                &error));
        QCOMPARE(error, message);
        QCOMPARE(off, 0.0);
        QVERIFY(matched.id.isEmpty());
        QCOMPARE(changed.count(), 0);
        // Read back from the vault, since the refusal must leave the stored rule as it was: full
        // balance and still active.
        const PromoVoucherRule stored = vault()->loadPromoVoucherRules(kTenant).front();
        QCOMPARE(stored.remaining_balance, 500.0);
        QVERIFY(stored.is_active);
    }

    // The largest due the books carry is a real amount: the voucher gives
    // its balance against it, and a due above a cent still draws it down.
    void usableDueDrawsDown_data()
    {
        QTest::addColumn<double>("due");
        QTest::addColumn<double>("given");
        // The voucher gives the smaller of due and balance: 500 against the bound, which leaves 0,
        // and 120 against a due of 120, which leaves 380.
        QTest::addRow("the bound") << kValueBound << 500.0;
        QTest::addRow("part of the balance") << 120.0 << 120.0;
    }
    void usableDueDrawsDown()
    {
        QFETCH(double, due);
        QFETCH(double, given);
        double off = 0;
        QString error;
        QVERIFY2(vault()->applyPromoVoucherCode(kTenant, QStringLiteral("gift-500"), &off, nullptr, true, due,
                                                &error),
                 qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(off, given);
        // A fully spent voucher has to stay in the loaded list with balance 0; if it were dropped,
        // storedBalance() would return -1 here.
        QCOMPARE(storedBalance(), 500.0 - given);
    }
};

// Runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPromoVoucherDue)
#include "tst_promovoucherdue.moc"
