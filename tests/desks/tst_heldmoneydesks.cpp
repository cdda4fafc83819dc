// The three desks that hold a customer's money until a sale draws it (the
// layaway plans, the appointments, the land plot sales), cancelled as a
// person does it: the row's cancel button, the desk's question of what
// becomes of what was paid (one question, worded alike on each desk), the
// answer picked from its list. The books, the drawer and the row follow it.
#include "BooksCheck.h"
#include "DeskFixture.h"
#include "HeldDeposits.h"

#include "desks/engine/DeskTableModel.h"

#include <QComboBox>
#include <QTest>

using namespace solvanta;
using namespace solvanta::test;

class TestHeldMoneyDesks : public QObject {
    Q_OBJECT

private slots:
    void cancelAsksWhatBecomesOfThePayment_data();
    void cancelAsksWhatBecomesOfThePayment();
};

void TestHeldMoneyDesks::cancelAsksWhatBecomesOfThePayment_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("tip");      // the cancel button's tool tip
    QTest::addColumn<QString>("tender");
    QTest::addColumn<QString>("option");   // the answer picked
    QTest::addColumn<QString>("account");  // where the 5,000 went from 2400
    QTest::addColumn<double>("drawer");    // the expected cash after
    QTest::addColumn<QString>("title");    // of the toast
    const struct {
        const char *desk, *tip, *title;
    } desks[] = {{"layaway_plans", "Cancel plan & return reserved stock", "Plan Cancelled — LPP-0001"},
                 {"service_appointments", "Cancel booking", "Appointment Cancelled — APT-0001"},
                 {"land_plot_sales", "Cancel plot sale", "Plot Sale Cancelled — LND-PLT-0001"}};
    for (const auto &d : desks) {
        QTest::addRow("%s refunded in cash", d.desk) << d.desk << d.tip << "Cash" << "Refund it by the tender it came by"
                                                     << "1000" << 0.0 << d.title;
        QTest::addRow("%s refunded by M-Pesa", d.desk) << d.desk << d.tip << "M-Pesa"
                                                       << "Refund it by the tender it came by" << "1020" << 0.0 << d.title;
        QTest::addRow("%s forfeited", d.desk) << d.desk << d.tip << "Cash" << "Keep it as a forfeit" << "4200" << 5000.0
                                              << d.title;
    }
}

void TestHeldMoneyDesks::cancelAsksWhatBecomesOfThePayment()
{
    QFETCH(QString, desk);
    QFETCH(QString, tip);
    QFETCH(QString, tender);
    QFETCH(QString, option);
    QFETCH(QString, account);
    QFETCH(double, drawer);
    QFETCH(QString, title);
    DeskFixture f;
    QVERIFY(f.opened);
    VaultDatabase &v = *f.vault();
    const QString tenant = v.currentTenantId();
    QVERIFY(stockShop(v, tenant));
    QString error;
    const QString kind = desk == QLatin1String("layaway_plans")          ? QStringLiteral("layaway")
                         : desk == QLatin1String("service_appointments") ? QStringLiteral("appointment")
                                                                         : QStringLiteral("plot");
    QVERIFY2(!holdDeposit(v, tenant, kind, tender, 5000, &error).isEmpty(), qPrintable(error));
    const QString prompt =
        kind == QLatin1String("layaway")
            ? QStringLiteral("Cancel LPP-0001 and return reserved items to stock? Mama Njeri has paid KES 5,000.00.")
        : kind == QLatin1String("appointment")
            ? QStringLiteral("Cancel APT-0001 for Mama Njeri? The deposit paid is KES 5,000.00.")
            : QStringLiteral("Cancel LND-PLT-0001 (Plot 42) for Mama Njeri? Paid so far: KES 5,000.");
    QVERIFY(f.open(desk));
    QCOMPARE(f.rows(), 1);
    const int cancel = deskActionNamed(f.dialog()->spec(), tip);
    QVERIFY(cancel >= 0);
    const BooksSnapshot before = BooksSnapshot::take(v, tenant);
    QStringList offered;
    f.answers.answer = answerWith([&](QDialog *d) {
        auto *held = d->findChild<QComboBox *>();
        QVERIFY(held);
        for (int i = 0; i < held->count(); ++i) offered << held->itemText(i);
        choose(held, option);
    });
    QVERIFY(f.clickRowButton(0, cancel));
    QCOMPARE(offered, (QStringList{"Refund it by the tender it came by", "Keep it as a forfeit"}));
    QVERIFY2(f.answers.prompts.contains(prompt), qPrintable(f.answers.prompts.join(QLatin1Char('|'))));
    const QStringList toast = deskToast(f.dialog());
    QCOMPARE(toast.value(0), title);
    const bool refunded = account != QLatin1String("4200");
    QVERIFY2(toast.value(1).contains(refunded ? QStringLiteral("CRN-") : QStringLiteral("othing was refunded")),
             qPrintable(toast.value(1)));

    const BooksSnapshot after = BooksSnapshot::take(v, tenant);
    QCOMPARE(after.balance(QStringLiteral("2400")), 0.0);
    const double moved = after.balance(account) - before.balance(account);
    QCOMPARE(moved, refunded ? -5000.0 : 5000.0);
    QCOMPARE(v.expectedDrawerCash(tenant), drawer);
    // The row is done: no cancel, no other step on it.
    const QModelIndex cell = f.dialog()->model()->index(0, f.dialog()->model()->actionColumn());
    QCOMPARE(cell.data(DeskTableModel::ActionMaskRole).toUInt() & (1u << cancel), 0u);
}

QTEST_MAIN(TestHeldMoneyDesks)
#include "tst_heldmoneydesks.moc"
