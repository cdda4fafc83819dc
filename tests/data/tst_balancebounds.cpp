// A customer's balance is exact to the cent up to the largest balance the
// books carry, however many of the largest invoices make it up: the balance
// due, the statement's closing balance and the list of balances read what
// Python's decimal module works out from the same invoices. An invoice that
// would take the balance past that bound is refused with its reason and
// leaves nothing behind; one that pays the balance down still goes in.
#include "BusinessUnderTest.h"
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/StatementLine.h"
#include "records/ValueBounds.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace solvanta;
using solvanta::test::fileDigest;
using solvanta::test::FreshVault;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);
const QString kCustomer = QStringLiteral("c-amani");
constexpr double kLargest = 999999999999.99;

// What Python's decimal makes of the balance (balance_sum.py); `more` are
// further invoices' amounts and payments, one after the other.
QJsonObject oracle(double opening, int invoices, double amount, double paid, const QList<double> &more = {})
{
    const auto typed = [](double v) { return QString::number(v, 'f', 2); };
    QStringList args{QStringLiteral(SOLVANTA_TEST_SOURCE_DIR "/money/balance_sum.py"), typed(opening),
                     QString::number(invoices), typed(amount), typed(paid)};
    for (double v : more)
        args << typed(v);
    QProcess p;
    p.start(QStringLiteral("python3"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

FinancialDocument invoice(int number, double amount, double paid)
{
    FinancialDocument d;
    d.id = QStringLiteral("inv-%1").arg(number);
    d.tenant_id = kTenant;
    d.doc_type = QStringLiteral("invoice");
    d.doc_number = QStringLiteral("INV-202601-%1").arg(number, 4, 10, QLatin1Char('0'));
    d.status = paid > 0 ? QStringLiteral("partial") : QStringLiteral("sent");
    d.subtotal = amount;
    d.grand_total = amount;
    d.customer_name = QStringLiteral("Amani");
    d.metadata = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("customer_id"), kCustomer},
                                                             {QStringLiteral("amount_paid"), paid}})
                                       .toJson(QJsonDocument::Compact));
    return d;
}

QString cents(double v)
{
    return QString::number(v, 'f', 2);
}

} // namespace

class TestBalanceBounds : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase &vault() { return **m_fresh; }

    // The customer with its opening debt and `invoices` of `amount`, `paid` on each.
    bool owes(double opening, int invoices, double amount, double paid)
    {
        Customer c;
        c.id = kCustomer;
        c.tenant_id = kTenant;
        c.name = QStringLiteral("Amani");
        c.opening_debt = opening;
        if (!vault().saveCustomer(c, false)) return false;
        for (int i = 1; i <= invoices; ++i) {
            QString error;
            if (!vault().saveDocument(invoice(i, amount, paid), false, &error)) {
                qWarning().noquote() << error;
                return false;
            }
        }
        return true;
    }
    double balance() { return vault().customerBalanceDue(kTenant, kCustomer); }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    }
    void cleanup() { m_fresh.reset(); }

    void balanceIsExactToTheBound_data();
    void balanceIsExactToTheBound();
    void postingPastTheBoundIsRefused_data();
    void postingPastTheBoundIsRefused();
};

void TestBalanceBounds::balanceIsExactToTheBound_data()
{
    QTest::addColumn<double>("opening");
    QTest::addColumn<int>("invoices");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("paid");
    QTest::newRow("one of the largest") << 0.0 << 1 << kLargest << 0.0;
    QTest::newRow("69 of the largest") << 0.0 << 69 << kLargest << 0.0;
    QTest::newRow("70 of the largest") << 0.0 << 70 << kLargest << 0.0;
    QTest::newRow("70, a cent paid on each") << 0.0 << 70 << kLargest << 0.01;
    QTest::newRow("70 and an opening debt up to the bound") << 368744177663.99 << 70 << kLargest << 0.0;
    QTest::newRow("tenths that drift as doubles") << 0.2 << 7 << 0.1 << 0.0;
}

void TestBalanceBounds::balanceIsExactToTheBound()
{
    QFETCH(double, opening);
    QFETCH(int, invoices);
    QFETCH(double, amount);
    QFETCH(double, paid);
    QVERIFY(owes(opening, invoices, amount, paid));
    const QJsonObject expected = oracle(opening, invoices, amount, paid);
    QVERIFY(!expected.isEmpty());
    QVERIFY(!expected.value(QStringLiteral("past_bound")).toBool());
    const QString worked = expected.value(QStringLiteral("balance")).toString();
    QCOMPARE(cents(balance()), worked);

    // The statement and the list of every balance say the same.
    Customer c = vault().listCustomers(kTenant).front();
    double closing = -1;
    vault().buildCustomerStatement(kTenant, c, nullptr, nullptr, &closing);
    QCOMPARE(cents(closing), worked);
    QCOMPARE(cents(vault().customerBalancesDue(kTenant, {c}).front()), worked);
}

void TestBalanceBounds::postingPastTheBoundIsRefused_data()
{
    QTest::addColumn<double>("opening");
    QTest::addColumn<double>("last"); // the invoice after 70 of the largest
    QTest::addColumn<bool>("refused");
    QTest::newRow("the 71st of the largest") << 0.0 << kLargest << true;
    QTest::newRow("up to the bound to the cent") << 0.0 << 368744177664.69 << false;
    QTest::newRow("a cent past it") << 0.0 << 368744177664.70 << true;
    QTest::newRow("up to it with the opening debt") << 368744177663.99 << 0.70 << false;
    QTest::newRow("a cent past it with the opening debt") << 368744177663.99 << 0.71 << true;
}

void TestBalanceBounds::postingPastTheBoundIsRefused()
{
    QFETCH(double, opening);
    QFETCH(double, last);
    QFETCH(bool, refused);
    QVERIFY(owes(opening, 70, kLargest, 0));
    // Python's decimal agrees on which side of the bound the balance falls.
    const QJsonObject after = oracle(opening, 70, kLargest, 0);
    const QJsonObject with = oracle(opening, 70, kLargest, 0, {last, 0});
    QVERIFY(!after.isEmpty() && !with.isEmpty());
    QCOMPARE(with.value(QStringLiteral("past_bound")).toBool(), refused);

    const QString path = vault().databasePath();
    const QByteArray before = fileDigest(path);
    QString error;
    const bool saved = vault().saveDocument(invoice(71, last, 0), false, &error);
    QCOMPARE(saved, !refused);
    if (!refused) {
        QCOMPARE(cents(balance()), with.value(QStringLiteral("balance")).toString());
        return;
    }
    QCOMPARE(error,
             QStringLiteral("This would take the account's balance past 70,368,744,177,663.99, the largest "
                            "balance the books carry; nothing was saved."));
    QCOMPARE(fileDigest(path), before);
    QCOMPARE(cents(balance()), after.value(QStringLiteral("balance")).toString());

    // Paying an invoice down still goes in, and the balance follows it.
    QVERIFY2(vault().saveDocument(invoice(1, kLargest, 500000), false, &error), qPrintable(error));
    QCOMPARE(
        cents(balance()),
        oracle(opening, 69, kLargest, 0, {kLargest, 500000}).value(QStringLiteral("balance")).toString());
}

QTEST_GUILESS_MAIN(TestBalanceBounds)
#include "tst_balancebounds.moc"
