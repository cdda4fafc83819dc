// Amounts exact to the minor unit at every size: a document's totals worked
// from its line, a partial payment and the exact rest of the balance, checked
// against Python's decimal module working the same figures. No amount gains
// or loses a cent between 0.005 and the largest amount the books carry, and a
// figure once stored is the one the next payment is compared with.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/CashModules.h"
#include "records/DocumentArchive.h"
#include "records/Documents.h"
#include "records/ValueBounds.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// A double as the shortest decimal that reads back as it: what was typed.
QString typed(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString shown(double v, int digits)
{
    return QString::number(v, 'f', digits);
}

} // namespace

class TestExactMoney : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase *vault() { return m_fresh->get(); }

    // The figures Python's decimal gives for the row.
    static QJsonObject oracle(const QStringList &args)
    {
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
        QProcess p;
        p.start(python, QStringList{QStringLiteral(SOLVANTA_TEST_SOURCE_DIR "/money/exact_money.py")} + args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            qWarning("%s", p.readAllStandardError().constData());
            return {};
        }
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }

    // The amount paid as the document stores it.
    static double storedPaid(const FinancialDocument &d)
    {
        return QJsonDocument::fromJson(d.metadata.toUtf8()).object().value(QLatin1String("amount_paid")).toDouble();
    }

    FinancialDocument stored(const QString &id)
    {
        FinancialDocument d;
        vault()->findDocument(kTenant, id, &d);
        return d;
    }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    }
    void cleanup() { m_fresh.reset(); }

    void invoiceTotalsAndPayments_data();
    void invoiceTotalsAndPayments();
    void drawerKeepsTheLargestAmount_data();
    void drawerKeepsTheLargestAmount();
};

void TestExactMoney::invoiceTotalsAndPayments_data()
{
    QTest::addColumn<QString>("currency");
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("tax");
    QTest::addColumn<double>("payment");

    QTest::addRow("half a cent") << "KES" << 1.0 << 0.005 << 0.0 << 0.0 << 0.005;
    QTest::addRow("half a cent of tax") << "KES" << 1.0 << 1.15 << 0.0 << 10.0 << 0.5;
    QTest::addRow("tax of 0.125") << "KES" << 1.0 << 1.25 << 0.0 << 10.0 << 1.0;
    QTest::addRow("three at 0.335") << "KES" << 3.0 << 0.335 << 0.0 << 0.0 << 1.0;
    QTest::addRow("eighth off") << "KES" << 7.0 << 13.37 << 12.5 << 16.0 << 20.0;
    QTest::newRow("5,000,000 at 16 %") << "KES" << 1.0 << 5000000.01 << 0.0 << 16.0 << 1000000.0;
    QTest::newRow("12,345,678.90 at 16 %") << "KES" << 1.0 << 12345678.90 << 0.0 << 16.0 << 345678.9;
    QTest::addRow("48,000,000 paid 20,000,000") << "KES" << 1.0 << 48000000.0 << 0.0 << 0.0 << 20000000.0;
    QTest::addRow("48,000,000 with tax") << "KES" << 2.0 << 24000000.0 << 0.0 << 16.0 << 20000000.0;
    QTest::addRow("a third of a billion") << "KES" << 3.0 << 333333333.33 << 0.0 << 16.0 << 333333333.33;
    QTest::addRow("fractional quantity") << "KES" << 2.375 << 1234567.89 << 2.5 << 16.0 << 1000000.0;
    QTest::addRow("the bound") << "KES" << 1.0 << kValueBound << 0.0 << 0.0 << 123456789012.34;
    QTest::addRow("the bound with tax") << "KES" << 1.0 << 862068965517.23 << 0.0 << 16.0 << 500000000000.0;
    QTest::addRow("half a cent below the bound") << "KES" << 1.0 << 999999999999.985 << 0.0 << 0.0 << 0.01;
    QTest::addRow("whole shillings") << "UGX" << 1.0 << 48000000.5 << 0.0 << 18.0 << 20000000.0;
    QTest::addRow("fils") << "KWD" << 3.0 << 1234567.1235 << 0.0 << 5.0 << 1000.0005;
    // Every power of ten from half a cent up, each with a tax and a payment
    // of a third of its amount.
    double amount = 0.005;
    for (int k = 0; k <= 11; ++k, amount *= 10) {
        const double price = amount * 1.7 + 0.005;
        QTest::addRow("1.7e%d at 16 %%", k - 3) << "KES" << 1.0 << price << 0.0 << 16.0 << price / 3;
        QTest::addRow("1.7e%d at 8.25 %% less 7.5 %%", k - 3) << "KES" << 3.0 << price / 4 << 7.5 << 8.25 << price / 5;
    }
}

void TestExactMoney::invoiceTotalsAndPayments()
{
    QFETCH(QString, currency);
    QFETCH(double, qty);
    QFETCH(double, price);
    QFETCH(double, discount);
    QFETCH(double, tax);
    QFETCH(double, payment);
    const int digits = currencyMinorDigits(currency);
    const QJsonObject expected =
        oracle({QString::number(digits), typed(qty), typed(price), typed(discount), typed(tax), typed(payment)});
    QVERIFY2(!expected.isEmpty(), "the decimal oracle failed");

    FinancialDocument d;
    d.id = VaultCore::newUuid();
    d.tenant_id = kTenant;
    d.doc_type = QStringLiteral("invoice");
    d.status = QStringLiteral("sent");
    d.doc_number = QStringLiteral("INV-1");
    d.currency = currency;
    d.customer_name = QStringLiteral("Wanjiru");
    DocumentLineItem line;
    line.name = QStringLiteral("Goods");
    line.qty = qty;
    line.unit_price = price;
    line.discount_percent = discount;
    line.tax_rate = tax;
    d.line_items = {line};
    fillDocumentTotals(d);
    QString error;
    QVERIFY2(vault()->saveDocument(d, false, &error), qPrintable(error));

    FinancialDocument s = stored(d.id);
    QCOMPARE(shown(s.subtotal, digits), expected.value("subtotal").toString());
    QCOMPARE(shown(s.tax_total, digits), expected.value("tax").toString());
    QCOMPARE(shown(s.grand_total, digits), expected.value("grand").toString());
    // Stored as the rounded figure itself, not a hair beside it.
    QCOMPARE(s.grand_total, expected.value("grand").toString().toDouble());

    // A payment that rounds to nothing is refused as no payment.
    const bool somethingPaid = expected.value("paid").toString().toDouble() > 0;
    QCOMPARE(vault()->applyDocumentPayment(kTenant, d.id, QStringLiteral("Cash"), QString(), payment, &error),
             somethingPaid);
    s = stored(d.id);
    QCOMPARE(shown(storedPaid(s), digits), expected.value("paid").toString());
    QCOMPARE(storedPaid(s), expected.value("paid").toString().toDouble());
    const double left = expected.value("left").toString().toDouble();
    if (!somethingPaid) {
        QCOMPARE(s.status, QStringLiteral("sent"));
    } else {
        QCOMPARE(s.status, expected.value("status").toString());
        if (s.status == QLatin1String("paid")) return;
    }

    // More than a cent (or one minor unit, the larger) over what is left is
    // refused and records nothing ...
    const double over = std::max(std::pow(10.0, -digits), 0.02);
    QVERIFY(!vault()->applyDocumentPayment(kTenant, d.id, QStringLiteral("Cash"), QString(), left + over, &error));
    // (Past the bound, the amount itself is refused first.)
    if (left + over <= kValueBound)
        QVERIFY2(error.contains(QStringLiteral("more than the balance due")), qPrintable(error));
    QCOMPARE(storedPaid(stored(d.id)), storedPaid(s));
    // ... and exactly what is left settles the document to the minor unit.
    QVERIFY2(vault()->applyDocumentPayment(kTenant, d.id, QStringLiteral("Cash"), QString(), left, &error),
             qPrintable(error));
    s = stored(d.id);
    QCOMPARE(s.status, QStringLiteral("paid"));
    QCOMPARE(shown(storedPaid(s), digits), expected.value("grand").toString());
    QCOMPARE(s.balanceDue(), 0.0);
}

void TestExactMoney::drawerKeepsTheLargestAmount_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("kept");
    QTest::addRow("the bound") << kValueBound << "999999999999.99";
    QTest::addRow("a million and a cent") << 1000000.01 << "1000000.01";
    QTest::addRow("twenty million") << 20000000.0 << "20000000.00";
    QTest::addRow("half a cent up") << 5000000.005 << "5000000.01";
}

void TestExactMoney::drawerKeepsTheLargestAmount()
{
    QFETCH(double, amount);
    QFETCH(QString, kept);
    CashDrawerMovement m;
    m.movement_type = QStringLiteral("cash_in");
    m.amount = amount;
    m.currency = QStringLiteral("KES");
    m.reason = QStringLiteral("Float");
    QString error;
    QVERIFY2(vault()->recordCashDrawerMovement(kTenant, m, &error), qPrintable(error));
    const std::vector<CashDrawerMovement> moves = vault()->loadCashDrawerMovements(kTenant);
    QCOMPARE(moves.size(), std::size_t(1));
    QCOMPARE(shown(moves.front().amount, 2), kept);
    QVERIFY(moves.front().amount <= kValueBound);
}

QTEST_GUILESS_MAIN(TestExactMoney)
#include "tst_exactmoney.moc"
