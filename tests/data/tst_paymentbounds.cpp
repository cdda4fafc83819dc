// The amount of a payment (a customer's debt repayment, a payment on a
// document, a payment of a supplier bill) as the LAN, sync and import hand it
// in: a finite amount above 0 within the bound. Anything else is refused with
// its reason and records nothing; the largest amount the books carry is paid.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/ValueBounds.h"

#include <QTest>

#include <limits>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// The records init() stores and the calls on the vault both carry this id, so the checks read back
// what the fixture saved.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

// Each data row runs init(), the test function and cleanup(), so a row starts from a fresh vault
// with one open invoice and one open bill, and no payment of an earlier row can count in a later
// one. The tests reach the three payment operations through pay() and read the outcome back
// through invoice(), bill() and the customer's balance.
class TestPaymentBounds : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    // Valid only between init() and cleanup(), since m_fresh holds nothing outside them.
    VaultDatabase *vault() { return m_fresh->get(); }
    Customer m_customer;
    QString m_invoiceId;
    QString m_billId;

    // Reads the invoice from the vault on each call, so a check sees what is stored and not a copy
    // taken before the payment.
    FinancialDocument invoice()
    {
        FinancialDocument d;
        vault()->findDocument(kTenant, m_invoiceId, &d);
        return d;
    }
    // Searches the bills for the id init() kept. When none matches, a default-constructed record
    // comes back and the caller's comparisons judge that.
    ExpenseBill bill()
    {
        for (const ExpenseBill &b : vault()->listExpenseBills(kTenant, QString()))
            if (b.id == m_billId) return b;
        return ExpenseBill();
    }
    // Pays `amount` through the operation the row names.
    bool pay(const QString &operation, double amount, QString *error)
    {
        if (operation == QLatin1String("debt"))
            return vault()->recordDebtPayment(kTenant, m_customer, QStringLiteral("Cash"), QString(), amount, error);
        if (operation == QLatin1String("document"))
            return vault()->applyDocumentPayment(kTenant, m_invoiceId, QStringLiteral("Cash"), QString(), amount,
                                                 error);
        // Reached for "bill" and for any other name, so a new operation needs its own branch above
        // before a row uses it.
        return vault()->applyBillPayment(kTenant, m_billId, QStringLiteral("M-Pesa"), QStringLiteral("1020"), amount,
                                         error);
    }

private slots:
    void init();
    void cleanup() { m_fresh.reset(); }

    void unusableAmountRecordsNothing_data();
    void unusableAmountRecordsNothing();
    void largestAmountIsPaid_data();
    void largestAmountIsPaid();
};

// A customer owing one invoice and a supplier bill, each for the largest
// amount the books carry.
void TestPaymentBounds::init()
{
    m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    m_customer.id = QStringLiteral("c1");
    m_customer.tenant_id = kTenant;
    m_customer.name = QStringLiteral("Wanjiru");
    QVERIFY(vault()->saveCustomer(m_customer, false));

    FinancialDocument d;
    d.id = VaultCore::newUuid();
    d.tenant_id = kTenant;
    d.doc_type = QStringLiteral("invoice");
    d.status = QStringLiteral("sent");
    d.doc_number = QStringLiteral("INV-1");
    d.subtotal = d.grand_total = kValueBound;
    d.customer_name = m_customer.name;
    // Ties the invoice to customer c1, saved above; the balance checks expect that customer to owe
    // its whole total.
    d.metadata = QStringLiteral("{\"customer_id\":\"c1\"}");
    QString error;
    QVERIFY2(vault()->saveDocument(d, false, &error), qPrintable(error));
    m_invoiceId = d.id;

    ExpenseBill b;
    b.tenant_id = kTenant;
    b.record_type = QStringLiteral("bill");
    b.vendor_name = QStringLiteral("Acme");
    b.subtotal = b.total_amount = kValueBound;
    b.amount_paid = 0;
    b.status = QStringLiteral("unpaid");
    QVERIFY2(vault()->saveExpenseBill(b, false, &error), qPrintable(error));
    const std::vector<ExpenseBill> bills = vault()->listExpenseBills(kTenant, QStringLiteral("bill"));
    // front() below needs a bill to exist, and a single match shows it is the one just saved. The
    // id is read back because the test gave b none.
    QCOMPARE(bills.size(), std::size_t(1));
    m_billId = bills.front().id;
}

void TestPaymentBounds::unusableAmountRecordsNothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("message"); // empty: any reason
    // Seven amounts for each of three operations give 21 rows; the six rows further down bring the
    // table to 27.
    for (const char *operation : {"debt", "document", "bill"}) {
        const QString op = QString::fromLatin1(operation);
        QTest::addRow("%s NaN", operation) << op << kNaN << QString();
        QTest::addRow("%s +inf", operation) << op << kInf << QString();
        QTest::addRow("%s -inf", operation) << op << -kInf << QString();
        QTest::addRow("%s 1e300", operation) << op << 1e300 << QString();
        // A negative amount has its own wording for a document, while the debt and bill payments
        // answer -50 and 0 alike.
        QTest::addRow("%s -50", operation)
            << op << -50.0
            << (op == QLatin1String("document") ? QStringLiteral("The payment cannot be negative.")
                                                : QStringLiteral("Enter a payment amount above 0."));
        QTest::addRow("%s zero", operation) << op << 0.0 << QStringLiteral("Enter a payment amount above 0.");
        // The first cent past the bound. Near 1e12 neighbouring doubles are about 0.0001 apart, so
        // the added 0.01 is not lost to rounding.
        QTest::addRow("%s bound + 0.01", operation) << op << kValueBound + 0.01 << QString();
    }
    // The reasons of the debt and bill payments name the amount.
    for (const char *operation : {"debt", "bill"}) {
        const QString op = QString::fromLatin1(operation);
        QTest::addRow("%s bound + 0.01 named", operation)
            << op << kValueBound + 0.01 << QStringLiteral("Payment amount is beyond 999,999,999,999.99.");
        QTest::addRow("%s +inf named", operation)
            << op << kInf << QStringLiteral("Payment amount is not a finite number.");
        QTest::addRow("%s 1e300 named", operation)
            << op << 1e300 << QStringLiteral("Payment amount is beyond 999,999,999,999.99.");
    }
}

void TestPaymentBounds::unusableAmountRecordsNothing()
{
    QFETCH(QString, operation);
    QFETCH(double, amount);
    QFETCH(QString, message);
    // Counted before the attempt, so that the last check can show that a refused payment queues
    // nothing.
    const int outbox = int(vault()->listOutbox(kTenant, false).size());
    QString error;
    QVERIFY(!pay(operation, amount, &error));
    QVERIFY(!error.isEmpty());
    // The wording is compared just where the row gives one; the check above already asks for some
    // reason.
    if (!message.isEmpty()) QCOMPARE(error, message);

    QVERIFY(vault()->listDocuments(kTenant, QStringLiteral("receipt")).empty());
    QCOMPARE(invoice().status, QStringLiteral("sent"));
    // QCOMPARE compares doubles by relative difference, so against 0.0 just an exact 0 passes.
    QCOMPARE(invoice().amountPaid(), 0.0);
    QCOMPARE(vault()->customerBalanceDue(kTenant, m_customer.id), kValueBound);
    QCOMPARE(bill().status, QStringLiteral("unpaid"));
    QCOMPARE(bill().amount_paid, 0.0);
    QCOMPARE(int(vault()->listOutbox(kTenant, false).size()), outbox);
}

void TestPaymentBounds::largestAmountIsPaid_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addRow("debt") << "debt";
    QTest::addRow("document") << "document";
    QTest::addRow("bill") << "bill";
}

void TestPaymentBounds::largestAmountIsPaid()
{
    QFETCH(QString, operation);
    QString error;
    // The amount equals the whole debt, so the payment must also close the record. A limit tested
    // with >= in place of > would refuse it.
    QVERIFY2(pay(operation, kValueBound, &error), qPrintable(error));
    if (operation == QLatin1String("bill")) {
        QCOMPARE(bill().status, QStringLiteral("paid"));
        QCOMPARE(bill().amount_paid, kValueBound);
    } else {
        // Debt and document payments share this branch: the debt payment names just the customer,
        // yet it has to reach that customer's one invoice and mark it paid.
        QCOMPARE(invoice().status, QStringLiteral("paid"));
        QCOMPARE(vault()->customerBalanceDue(kTenant, m_customer.id), 0.0);
    }
}

// Supplies main() with a QCoreApplication and no GUI. The moc file is included after it because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPaymentBounds)
#include "tst_paymentbounds.moc"
