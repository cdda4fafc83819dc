// The figures the till's register desks show beside each record.
#include "data/desks/RegisterDeskFigures.h"
#include "records/Plans.h"
#include "records/SalesModules.h"

#include <QTest>

using namespace solvanta;

// Checks the helpers that turn voucher rules, layaway plans and outwork orders into the text and
// figures shown to staff. Records are built in memory and passed straight to the helpers, so no
// database is opened. Where a slot has a partner ending in _data, Qt Test runs the body once per
// row and QFETCH reads that row's columns by name, so names and types must match in both.
class TestRegisterDeskFigures : public QObject {
    Q_OBJECT

private slots:
    void promotionStatus_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("expires");
        QTest::addColumn<QString>("status");
        QTest::newRow("never expires") << true << QString() << QStringLiteral("ACTIVE");
        QTest::newRow("expired yesterday")
            << true << QStringLiteral("2026-03-01") << QStringLiteral("EXHAUSTED");
        // Expiry goes by the day, not the hour: a voucher ending on 2 March is still active on 2
        // March.
        QTest::newRow("expires today")
            << true << QStringLiteral("2026-03-02T23:00:00Z") << QStringLiteral("ACTIVE");
        // Text that is no date cannot expire a voucher, so the active flag decides alone.
        QTest::newRow("not a date") << true << QStringLiteral("soon") << QStringLiteral("ACTIVE");
        QTest::newRow("used up") << false << QString() << QStringLiteral("EXHAUSTED");
    }
    void promotionStatus()
    {
        QFETCH(bool, active);
        QFETCH(QString, expires);
        QFETCH(QString, status);
        PromoVoucherRule rule;
        rule.is_active = active;
        rule.expires_at = expires;
        // The day is passed in, so the rows do not depend on the real clock.
        QCOMPARE(promoStatusText(rule, QDate(2026, 3, 2)), status);
    }

    void promotionValue_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("voucher") << QStringLiteral("voucher") << 4250.0
                                 << QStringLiteral("KES 4,250.00 left");
        QTest::newRow("fixed") << QStringLiteral("fixed_code") << 500.0 << QStringLiteral("-KES 500.00");
        QTest::newRow("percent") << QStringLiteral("percent_code") << 15.0 << QStringLiteral("-15.0%");
        QTest::newRow("happy hour") << QStringLiteral("happy_hour") << 12.5 << QStringLiteral("-12.5%");
        QTest::newRow("bogo") << QStringLiteral("bogo") << 0.0 << QStringLiteral("Buy 2 Get 1 Free");
    }
    void promotionValue()
    {
        QFETCH(QString, type);
        QFETCH(double, value);
        QFETCH(QString, text);
        PromoVoucherRule rule;
        rule.rule_type = type;
        rule.value = value;
        // One column feeds both fields, so a row need not say which of them its rule type shows.
        rule.remaining_balance = value;
        QCOMPARE(promoValueText(rule, QStringLiteral("KES")), text);
    }

    void layawayProgress_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("paid");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("percent");
        QTest::addColumn<double>("balance");
        QTest::newRow("a third") << 3000.0 << 1000.0 << QStringLiteral("active") << 33 << 2000.0;
        // A zero total cannot be divided by, so it has its own answer of 100 percent.
        QTest::newRow("no total counts as paid") << 0.0 << 0.0 << QStringLiteral("active") << 100 << 0.0;
        // 1200 of 1000 would be 120 percent with -200 due; both figures are held at their limits.
        QTest::newRow("overpaid stays at 100")
            << 1000.0 << 1200.0 << QStringLiteral("completed") << 100 << 0.0;
        // The percentage still tells what was paid, 200 of 1000, but the status sets the balance
        // to 0 instead of 800.
        QTest::newRow("cancelled owes nothing")
            << 1000.0 << 200.0 << QStringLiteral("cancelled") << 20 << 0.0;
    }
    void layawayProgress()
    {
        QFETCH(double, total);
        QFETCH(double, paid);
        QFETCH(QString, status);
        QFETCH(int, percent);
        QFETCH(double, balance);
        LayawayPlan plan;
        plan.total_amount = total;
        plan.amount_paid = paid;
        plan.status = status;
        QCOMPARE(layawayPaidPercent(plan), percent);
        QCOMPARE(layawayBalanceDue(plan), balance);
    }

    void layawayGoods()
    {
        LayawayPlan plan;
        QCOMPARE(layawayItemsText(plan), QStringLiteral("Installment Plan"));
        DocumentLineItem sofa;
        sofa.name = QStringLiteral("Sofa");
        sofa.qty = 2;
        DocumentLineItem tv;
        // The quantity is left at the record's default, which the text below shows as 1.
        tv.name = QStringLiteral("TV");
        plan.items = {sofa, tv};
        plan.due_date = QStringLiteral("2026-05-01");
        QCOMPARE(layawayItemsText(plan), QStringLiteral("2 × Sofa, 1 × TV\nDue: 2026-05-01"));
        // A custom item typed without a name still says what it is.
        QCOMPARE(layawayItemLine(nullptr, QStringLiteral("  "), 1, 500).name,
                 QStringLiteral("Lipa Mdogo Mdogo Item"));
        QCOMPARE(layawayProposedDeposit(1250, 0.2), 250.0);
        QCOMPARE(layawayProposedDeposit(1002, 0.25), 251.0); // 250.5 rounds away from zero
    }

    void outworkState()
    {
        ExternalOutworkOrder order;
        order.vendor_cost = 3000;
        order.customer_charge = 2500;
        // Charge less cost, 2500 - 3000: a loss stays negative and is not cut to 0.
        QCOMPARE(outworkMargin(order), -500.0);
        QCOMPARE(outworkStatusText(order), QStringLiteral("SENT OUT TO LAB"));
        order.status = QStringLiteral("returned_ready");
        QCOMPARE(outworkStatusText(order), QStringLiteral("RETURNED · Ready"));
        // Once a bill number is set it takes the place of "Ready"; the status itself has not
        // changed.
        order.bill_ref_number = QStringLiteral("BILL-202603-0001");
        QCOMPARE(outworkStatusText(order), QStringLiteral("RETURNED · BILL-202603-0001"));
    }
};

// The class is declared in a .cpp file, so its generated moc code must be included below.
QTEST_MAIN(TestRegisterDeskFigures)
#include "tst_registerdeskfigures.moc"
