// Money held for a customer when what holds it is cancelled: a layaway plan,
// a booked appointment and a plot sale each take a deposit into 2400, and
// their cancel hands it back by the tender it came by or keeps it as a
// forfeit. Nothing stays in 2400 with no record owning it, and the drawer's
// expected cash (what the X and the Z read) follows the cash that left.
#include "BooksCheck.h"
#include "FreshVault.h"
#include "HeldDeposits.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/BookRules.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/ZReport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

} // namespace

class TestHeldMoney : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cancelRefundsOrForfeits_data();
    void cancelRefundsOrForfeits();
    void unclearAnswerCancelsNothing_data();
    void unclearAnswerCancelsNothing();
    void plotRefundedByEachTender();
    void forfeitAccountKeptOnce();
    void bookingWithDepositIsNotCancelledByStatus();
    void transferOfCancelledPlotRefused();

private:
    VaultDatabase &v() { return **m_fresh; }
    // Takes `deposit` by `tender` on a new record of `desk` ("layaway",
    // "appointment" or "plot"); its id.
    QString holdDeposit(const QString &desk, const QString &tender, double deposit);
    bool cancel(const QString &desk, const QString &id, const QString &answer, FinancialDocument *refund,
                QString *error);
    QString statusOf(const QString &desk, const QString &id);
    std::vector<FinancialDocument> creditNotes() { return v().listDocuments(kTenant, QStringLiteral("credit_note")); }
    FreshVault<VaultDatabase> *m_fresh = nullptr;
};

void TestHeldMoney::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    v().setFixedNow(QDateTime(QDate(2026, 5, 4), QTime(9, 0), Qt::UTC));
    QVERIFY(test::stockShop(v(), kTenant));
}

void TestHeldMoney::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

QString TestHeldMoney::holdDeposit(const QString &desk, const QString &tender, double deposit)
{
    QString error;
    const QString id = test::holdDeposit(v(), kTenant, desk, tender, deposit, &error);
    if (id.isEmpty()) qWarning("%s", qPrintable(error));
    return id;
}

bool TestHeldMoney::cancel(const QString &desk, const QString &id, const QString &answer, FinancialDocument *refund,
                           QString *error)
{
    if (desk == QLatin1String("layaway")) return v().cancelLayawayPlan(kTenant, id, answer, refund, error);
    if (desk == QLatin1String("appointment")) return v().cancelServiceAppointment(kTenant, id, answer, refund, error);
    return v().cancelLandPlotSale(kTenant, id, answer, refund, error);
}

QString TestHeldMoney::statusOf(const QString &desk, const QString &id)
{
    if (desk == QLatin1String("layaway")) {
        for (const LayawayPlan &p : v().loadLayawayPlans(kTenant))
            if (p.id == id) return p.status;
    } else if (desk == QLatin1String("appointment")) {
        for (const ServiceAppointment &a : v().loadServiceAppointments(kTenant))
            if (a.id == id) return a.status;
    } else {
        for (const LandSubdivisionPlotSale &s : v().loadLandSubdivisionPlotSales(kTenant))
            if (s.id == id) return s.status;
    }
    return QString();
}

void TestHeldMoney::cancelRefundsOrForfeits_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("tender");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("postings"); // what the cancel moved, beside goods going back to the shelf
    QTest::addColumn<double>("drawerAfter");   // the expected cash in the drawer after the cancel
    // The plan's phone goes back from reserved (1210) to the shelf (1200) at its cost.
    const QStringList goodsBack{QStringLiteral("1200 Dr 18000.00"), QStringLiteral("1210 Cr 18000.00")};
    for (const char *desk : {"layaway", "appointment", "plot"}) {
        const bool goods = QLatin1String(desk) == QLatin1String("layaway");
        const auto with = [&](QStringList moved) {
            if (goods) moved += goodsBack;
            moved.sort();
            return moved;
        };
        QTest::addRow("%s refunded in cash", desk)
            << desk << "Cash" << "refund" << with({"1000 Cr 5000.00", "2400 Dr 5000.00"}) << 0.0;
        QTest::addRow("%s refunded by M-Pesa", desk)
            << desk << "M-Pesa" << "refund" << with({"1020 Cr 5000.00", "2400 Dr 5000.00"}) << 0.0;
        QTest::addRow("%s forfeited", desk)
            << desk << "Cash" << "forfeit" << with({"2400 Dr 5000.00", "4200 Cr 5000.00"}) << 5000.0;
        QTest::addRow("%s forfeit typed as the desk words it", desk)
            << desk << "M-Pesa" << " Forfeit " << with({"2400 Dr 5000.00", "4200 Cr 5000.00"}) << 0.0;
    }
}

void TestHeldMoney::cancelRefundsOrForfeits()
{
    QFETCH(QString, desk);
    QFETCH(QString, tender);
    QFETCH(QString, answer);
    QFETCH(QStringList, postings);
    QFETCH(double, drawerAfter);
    const test::BooksSnapshot opening = test::BooksSnapshot::take(v(), kTenant);
    const QString id = holdDeposit(desk, tender, 5000);
    QVERIFY(!id.isEmpty());
    const test::BooksSnapshot held = test::BooksSnapshot::take(v(), kTenant);
    QCOMPARE(held.balance(QStringLiteral("2400")), 5000.0);
    QCOMPARE(v().expectedDrawerCash(kTenant), tender == QLatin1String("Cash") ? 5000.0 : 0.0);

    FinancialDocument refund;
    QString error;
    QVERIFY2(cancel(desk, id, answer, &refund, &error), qPrintable(error));
    QCOMPARE(statusOf(desk, id), QStringLiteral("cancelled"));
    const test::BooksSnapshot after = test::BooksSnapshot::take(v(), kTenant);
    const QStringList faults = test::booksFaults(opening, after);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    QCOMPARE(test::postingsBetween(held, after), postings);
    // Nothing is held for anyone any more, and no sale was made.
    QCOMPARE(after.balance(QStringLiteral("2400")), 0.0);
    QCOMPARE(after.balance(QStringLiteral("4000")), 0.0);
    // The drawer the X and the Z count: what left it in cash is out of it.
    QCOMPARE(v().expectedDrawerCash(kTenant), drawerAfter);
    QCOMPARE(v().computeZReport(QString(), QString(), -1).expected_cash, drawerAfter);

    const std::vector<FinancialDocument> notes = creditNotes();
    if (answer == QLatin1String("refund")) {
        QCOMPARE(int(notes.size()), 1);
        const FinancialDocument &note = notes.front();
        QCOMPARE(refund.doc_number, note.doc_number);
        QCOMPARE(note.status, QStringLiteral("paid"));
        QCOMPARE(note.payment_method, tender);
        QCOMPARE(note.grand_total, 5000.0);
        QCOMPARE(note.customer_name.left(10), QStringLiteral("Mama Njeri"));
        const QJsonObject meta = QJsonDocument::fromJson(note.metadata.toUtf8()).object();
        QCOMPARE(meta.value(QLatin1String(kDepositReturnedKey)).toDouble(), 5000.0);
        QCOMPARE(meta.value(QStringLiteral("refund_method")).toString(), tender);
    } else {
        QVERIFY(notes.empty());
        QVERIFY(refund.doc_number.isEmpty());
        LedgerAccount forfeits;
        for (const LedgerAccount &a : v().listLedgerAccounts(kTenant, false))
            if (a.code == QLatin1String("4200")) forfeits = a;
        QCOMPARE(forfeits.name, QStringLiteral("Forfeited Deposits"));
        QCOMPARE(forfeits.account_type, QStringLiteral("Income"));
    }
    // Cancelled once: a second cancel is refused and moves nothing.
    QVERIFY(!cancel(desk, id, QStringLiteral("refund"), nullptr, &error));
    QCOMPARE(test::postingsBetween(after, test::BooksSnapshot::take(v(), kTenant)), QStringList());
}

void TestHeldMoney::unclearAnswerCancelsNothing_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("answer");
    for (const char *desk : {"layaway", "appointment", "plot"}) {
        QTest::addRow("%s with no answer", desk) << desk << "";
        QTest::addRow("%s answered later", desk) << desk << "later";
    }
}

void TestHeldMoney::unclearAnswerCancelsNothing()
{
    QFETCH(QString, desk);
    QFETCH(QString, answer);
    const QString id = holdDeposit(desk, QStringLiteral("Cash"), 5000);
    const test::BooksSnapshot held = test::BooksSnapshot::take(v(), kTenant);
    const QString status = statusOf(desk, id);
    QString error;
    QVERIFY(!cancel(desk, id, answer, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Choose whether what was paid is refunded or kept as a forfeit; nothing was "
                                   "cancelled."));
    QCOMPARE(statusOf(desk, id), status);
    QCOMPARE(test::postingsBetween(held, test::BooksSnapshot::take(v(), kTenant)), QStringList());
    QVERIFY(creditNotes().empty());
}

// A plot paid by a bank transfer and then an M-Pesa instalment is refunded
// leg by leg, each to the account it came into.
void TestHeldMoney::plotRefundedByEachTender()
{
    const QString id = holdDeposit(QStringLiteral("plot"), QStringLiteral("Bank Transfer"), 100000);
    QString error;
    QVERIFY2(v().transferLandPlotTitle(kTenant, id, QString(), QString(), false, 20000, QStringLiteral("M-Pesa"),
                                       nullptr, &error),
             qPrintable(error));
    const test::BooksSnapshot held = test::BooksSnapshot::take(v(), kTenant);
    QCOMPARE(held.balance(QStringLiteral("2400")), 120000.0);
    QVERIFY2(v().cancelLandPlotSale(kTenant, id, QStringLiteral("refund"), nullptr, &error), qPrintable(error));
    QCOMPARE(test::postingsBetween(held, test::BooksSnapshot::take(v(), kTenant)),
             QStringList({"1010 Cr 100000.00", "1020 Cr 20000.00", "2400 Dr 120000.00"}));
    QStringList refunds;
    for (const FinancialDocument &note : creditNotes())
        refunds << QStringLiteral("%1 %2").arg(note.payment_method, QString::number(note.grand_total, 'f', 2));
    refunds.sort();
    QCOMPARE(refunds, QStringList({"Bank Transfer 100000.00", "M-Pesa 20000.00"}));
}

// The forfeit account is made once and found again by its name, wherever the
// business keeps it.
void TestHeldMoney::forfeitAccountKeptOnce()
{
    LedgerAccount own;
    own.tenant_id = kTenant;
    own.code = QStringLiteral("4750");
    own.name = QStringLiteral("forfeited deposits");
    own.account_type = QStringLiteral("Income");
    own.sub_type = QStringLiteral("OtherIncome");
    QVERIFY(v().saveLedgerAccount(own, false));
    const auto income = [&] {
        QStringList codes;
        for (const LedgerAccount &a : v().listLedgerAccounts(kTenant, false))
            if (a.account_type == QLatin1String("Income")) codes << a.code;
        codes.sort();
        return codes;
    };
    const QStringList accounts = income();
    for (const char *desk : {"layaway", "appointment"}) {
        const QString id = holdDeposit(QLatin1String(desk), QStringLiteral("Cash"), 5000);
        QString error;
        QVERIFY2(cancel(QLatin1String(desk), id, QStringLiteral("forfeit"), nullptr, &error), qPrintable(error));
    }
    QCOMPARE(income(), accounts);
    const test::BooksSnapshot after = test::BooksSnapshot::take(v(), kTenant);
    QCOMPARE(after.balance(QStringLiteral("4750")), 10000.0);
    QCOMPARE(after.balance(QStringLiteral("2400")), 0.0);
}

// A booking holding a deposit is cancelled only where the deposit's fate is
// asked; a status written directly cannot leave it held for no one.
void TestHeldMoney::bookingWithDepositIsNotCancelledByStatus()
{
    const QString id = holdDeposit(QStringLiteral("appointment"), QStringLiteral("Cash"), 5000);
    QString error;
    QVERIFY(!v().setServiceAppointmentStatus(kTenant, id, QStringLiteral("cancelled"), &error));
    QCOMPARE(error, QStringLiteral("APT-0001 holds a deposit: cancel it from the appointments desk, which asks "
                                   "whether the deposit is refunded or kept."));
    QCOMPARE(statusOf(QStringLiteral("appointment"), id), QStringLiteral("booked"));
    // One without a deposit may be.
    const QString free = holdDeposit(QStringLiteral("appointment"), QStringLiteral("Cash"), 0);
    QVERIFY(v().setServiceAppointmentStatus(kTenant, free, QStringLiteral("cancelled"), &error));
    // Gone to the till, the deposit is the sale's: no cancel here.
    QVERIFY(v().setServiceAppointmentStatus(kTenant, id, QStringLiteral("completed"), &error));
    QVERIFY(!v().cancelServiceAppointment(kTenant, id, QStringLiteral("refund"), nullptr, &error));
    QCOMPARE(error, QStringLiteral("APT-0001 has gone to the till; it can no longer be cancelled here."));
    QVERIFY(creditNotes().empty());
}

void TestHeldMoney::transferOfCancelledPlotRefused()
{
    const QString id = holdDeposit(QStringLiteral("plot"), QStringLiteral("Bank Transfer"), 850000);
    QString error;
    QVERIFY2(v().cancelLandPlotSale(kTenant, id, QStringLiteral("forfeit"), nullptr, &error), qPrintable(error));
    const test::BooksSnapshot cancelled = test::BooksSnapshot::take(v(), kTenant);
    QVERIFY(!v().transferLandPlotTitle(kTenant, id, QStringLiteral("SURV-1"), QStringLiteral("DEED-1"), true, 0,
                                       QStringLiteral("Bank Transfer"), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Plot sale LND-PLT-0001 is cancelled."));
    QCOMPARE(test::postingsBetween(cancelled, test::BooksSnapshot::take(v(), kTenant)), QStringList());
}

QTEST_GUILESS_MAIN(TestHeldMoney)
#include "tst_heldmoney.moc"
