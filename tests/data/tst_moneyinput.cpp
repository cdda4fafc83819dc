// Money input is checked at the door: every money operation refuses a figure
// that is not a finite number, a quantity of 0 or less on a sale, a negative
// price or amount, a discount outside 0 to 100 % and anything above the
// ceiling, with a message that names the field, and nothing is committed.
// Stored totals are in the currency's minor unit.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "records/CashModules.h"
#include "records/FinanceModules.h"
#include "records/SalesModules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const QString kTenant = QStringLiteral("t-money");

// The one stocked item. Its name appears in the expected messages, and its stock of 50 is what a
// refused sale must leave in place.
InventoryItem sugar()
{
    InventoryItem item;
    item.id = QStringLiteral("sugar");
    item.tenant_id = kTenant;
    item.name = QStringLiteral("Sugar 1kg");
    item.unit_price = 180;
    item.tax_rate = 16;
    item.stock_qty = 50;
    return item;
}

} // namespace

// Feeds bad figures to the till sale and the other money operations, then checks how good ones are
// rounded when stored. The vault under test does the writing while m_probe, a second connection to
// the same file, looks at what was really committed. Each refusal is judged by three things: the
// call returns false, the message matches word for word, and the data version read before the call
// has not moved.
class TestMoneyInput : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void saleRefusesBadFigures_data();
    void saleRefusesBadFigures();
    void moneyOperationsRefuseBadFigures_data();
    void moneyOperationsRefuseBadFigures();
    void saleTotalsAreStoredInTheMinorUnit_data();
    void saleTotalsAreStoredInTheMinorUnit();

private:
    // Commits seen by a second connection: unchanged means nothing was written.
    QString dataVersion() { return m_probe->value(QStringLiteral("PRAGMA data_version;")); }
    // Both pointers are owned here, allocated in init and deleted in cleanup.
    FreshVault<VaultDatabase> *m_fresh = nullptr;
    SqliteProbe *m_probe = nullptr;
};

// Seeds what a sale would change: stock to draw down and a cart draft. The probe comes last
// because it needs the path of an opened database.
void TestMoneyInput::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->openFor(kTenant).isEmpty(), qPrintable(m_fresh->lastError));
    QVERIFY((*m_fresh)->saveInventoryItem(sugar(), false));
    QVERIFY((*m_fresh)->writeSecureValue(QStringLiteral("pos_cart_draft"), QStringLiteral("[]")));
    m_probe = new SqliteProbe((*m_fresh)->databasePath());
}

void TestMoneyInput::cleanup()
{
    // The probe goes before the vault whose database file it reads.
    delete m_probe;
    m_probe = nullptr;
    delete m_fresh;
    m_fresh = nullptr;
}

// Each row spoils one figure and keeps the others valid, so the message can only be about that
// figure. The amount paid and the promotion have no field on the document here and come in through
// its metadata as JSON.
void TestMoneyInput::saleRefusesBadFigures_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("taxRate");
    QTest::addColumn<QString>("metadata");
    QTest::addColumn<QString>("message");
    QTest::addRow("quantity -5")
        << -5.0 << 180.0 << 0.0 << 16.0 << QString()
        << "The quantity of Sugar 1kg must be more than 0; a return goes through Returns.";
    QTest::addRow("quantity 0")
        << 0.0 << 180.0 << 0.0 << 16.0 << QString()
        << "The quantity of Sugar 1kg must be more than 0; a return goes through Returns.";
    // Finite, so a check for NaN and infinity alone would let it through; the upper bound has to
    // catch it.
    QTest::addRow("quantity 1e300")
        << 1e300 << 180.0 << 0.0 << 16.0 << QString()
        << "The quantity of Sugar 1kg is above the largest quantity the till accepts (1,000,000,000).";
    QTest::addRow("infinite quantity")
        << kInf << 180.0 << 0.0 << 16.0 << QString() << "The quantity of Sugar 1kg must be a number.";
    QTest::addRow("NaN quantity") << kNaN << 180.0 << 0.0 << 16.0 << QString()
                                  << "The quantity of Sugar 1kg must be a number.";
    QTest::addRow("price -100") << 1.0 << -100.0 << 0.0 << 16.0 << QString()
                                << "The price of Sugar 1kg cannot be negative.";
    QTest::addRow("NaN price") << 1.0 << kNaN << 0.0 << 16.0 << QString()
                               << "The price of Sugar 1kg must be a number.";
    // addRow takes a printf format, so the doubled sign prints a single percent.
    QTest::addRow("discount 150 %%") << 1.0 << 180.0 << 150.0 << 16.0 << QString()
                                     << "The discount on Sugar 1kg must be between 0 and 100 %.";
    QTest::addRow("discount -10 %%") << 1.0 << 180.0 << -10.0 << 16.0 << QString()
                                     << "The discount on Sugar 1kg must be between 0 and 100 %.";
    QTest::addRow("infinite tax rate")
        << 1.0 << 180.0 << 0.0 << kInf << QString() << "The tax rate of Sugar 1kg must be a number.";
    // Quantity and price are each within bounds, but 1e6 × 1e7 = 1e13 is not, so the total needs a
    // check of its own.
    QTest::addRow("total above the ceiling") << 1e6 << 1e7 << 0.0 << 0.0 << QString()
                                             << "The sale total is above the largest amount the till accepts "
                                                "(999,999,999,999.99).";
    QTest::addRow("amount paid above the ceiling")
        << 1.0 << 180.0 << 0.0 << 16.0 << QStringLiteral("{\"amount_paid\":5e12}")
        << "The amount paid is above the largest amount the till accepts (999,999,999,999.99).";
    QTest::addRow("promotion above the ceiling")
        << 1.0 << 180.0 << 0.0 << 16.0 << QStringLiteral("{\"promo_discount_amt\":1e300}")
        << "The promotion discount is above the largest amount the till accepts (999,999,999,999.99).";
}

// Before the checks, NaN and infinity reached SQL ("NOT NULL constraint failed:
// documents.subtotal") and an infinite quantity was converted to an integer.
void TestMoneyInput::saleRefusesBadFigures()
{
    QFETCH(double, qty);
    QFETCH(double, price);
    QFETCH(double, discount);
    QFETCH(double, taxRate);
    QFETCH(QString, metadata);
    QFETCH(QString, message);
    VaultDatabase &v = **m_fresh;
    // The price and tax rate under test travel on the line's copy of the item; the stored item
    // keeps its valid figures.
    InventoryItem item = sugar();
    item.unit_price = price;
    item.tax_rate = taxRate;
    CartLine line;
    line.item = item;
    line.qty = qty;
    line.discount_percent = discount;
    FinancialDocument doc;
    doc.tenant_id = kTenant;
    doc.payment_method = QStringLiteral("Cash");
    doc.metadata = metadata;
    // Read right before the call, so that the commits made by init do not count.
    const QString before = dataVersion();
    QString error;
    QVERIFY(!v.postTillSale(doc, {line}, &error));
    QCOMPARE(error, message);
    QCOMPARE(dataVersion(), before);
    QCOMPARE(m_probe->count(QStringLiteral("SELECT COUNT(*) FROM documents;")), 0);
    // The draft must survive a refusal, so the cashier can correct the cart instead of entering it
    // again.
    QCOMPARE(v.readSecureValue(QStringLiteral("pos_cart_draft")), QStringLiteral("[]"));
    // Compared as text, in which SQLite writes a real number with its decimal point.
    QCOMPARE(m_probe->value(QStringLiteral("SELECT stock_qty FROM inventory_items WHERE id = 'sugar';")),
             QStringLiteral("50.0"));
}

// operation names the branch that the test body takes, and value is the one figure it spoils
// there.
void TestMoneyInput::moneyOperationsRefuseBadFigures_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("message");
    // The shared end of the ceiling messages; each row puts the name of its field in front.
    const QString above =
        QStringLiteral(" is above the largest amount the till accepts (999,999,999,999.99).");
    QTest::addRow("drawer amount infinite") << "drawer" << kInf << "The amount must be a number.";
    QTest::addRow("drawer amount NaN") << "drawer" << kNaN << "The amount must be a number.";
    QTest::addRow("drawer amount 1e13") << "drawer" << 1e13 << "The amount" + above;
    QTest::addRow("advance NaN") << "advance" << kNaN << "The advance must be a number.";
    QTest::addRow("advance installment infinite")
        << "installment" << kInf << "The monthly installment must be a number.";
    QTest::addRow("payment infinite") << "payment" << kInf << "The payment must be a number.";
    QTest::addRow("payment 1e300") << "payment" << 1e300 << "The payment" + above;
    QTest::addRow("return quantity NaN")
        << "return" << kNaN << "The returned quantity of Sugar 1kg must be a number.";
    QTest::addRow("return quantity -1")
        << "return" << -1.0 << "The returned quantity of Sugar 1kg cannot be negative.";
    // The test stores no kit-1, yet the message expected is the one about the quantity, so the
    // figure has to be checked before the kit is missed.
    QTest::addRow("kit quantity infinite") << "kit" << kInf << "The kit quantity must be a number.";
    QTest::addRow("container deposit -5")
        << "container" << -5.0 << "The deposit per container cannot be negative.";
    QTest::addRow("bank slip cash -100") << "slip" << -100.0 << "The cash amount cannot be negative.";
    QTest::addRow("cash count NaN expected") << "count" << kNaN << "The expected cash must be a number.";
    QTest::addRow("cash count -3 notes") << "notes" << -3.0 << "The count of 1000 pieces cannot be negative.";
}

// Posts a valid sale, runs the one operation the row names with the bad value, and expects a
// refusal that commits nothing.
void TestMoneyInput::moneyOperationsRefuseBadFigures()
{
    QFETCH(QString, operation);
    QFETCH(double, value);
    QFETCH(QString, message);
    VaultDatabase &v = **m_fresh;
    // A paid sale to take payments and returns against.
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = QStringLiteral("Credit");
    CartLine line;
    line.item = sugar();
    line.qty = 2;
    QVERIFY(v.postTillSale(sale, {line}));

    // Taken after the sale above, whose own commit would otherwise move the version.
    const QString before = dataVersion();
    QString error;
    // Starts as true, so only a call that really returns false can count as a refusal.
    bool done = true;
    if (operation == QLatin1String("drawer")) {
        CashDrawerMovement m;
        m.movement_type = QStringLiteral("cash_in");
        m.amount = value;
        done = v.recordCashDrawerMovement(kTenant, m, &error);
    } else if (operation == QLatin1String("advance") || operation == QLatin1String("installment")) {
        StaffAdvance a;
        a.staff_id = QStringLiteral("staff-1");
        // Only one of the two figures is bad at a time: the installment row keeps a principal of
        // 1000, the advance row an installment of 0.
        a.principal_amount = operation == QLatin1String("advance") ? value : 1000.0;
        a.monthly_installment = operation == QLatin1String("installment") ? value : 0.0;
        a.payment_method = QStringLiteral("Cash");
        done = v.recordStaffAdvance(kTenant, a, &error);
    } else if (operation == QLatin1String("payment")) {
        done = v.applyDocumentPayment(kTenant, sale.id, QStringLiteral("Cash"), QString(), value, &error);
    } else if (operation == QLatin1String("return")) {
        PosReturnLine r;
        r.item_id = QStringLiteral("sugar");
        r.name = QStringLiteral("Sugar 1kg");
        r.qty = value;
        done = v.recordPosReturn(kTenant, sale, {r}, QStringLiteral("Cash"), QString(), nullptr, &error);
    } else if (operation == QLatin1String("kit")) {
        done = v.sellKitBundle(kTenant, QStringLiteral("kit-1"), QStringLiteral("Cash"), QString(), nullptr,
                               value, &error);
    } else if (operation == QLatin1String("container")) {
        ReturnableContainer c;
        c.customer_name = QStringLiteral("Achieng");
        c.container_type = QStringLiteral("Crate");
        c.deposit_per_unit = value;
        done = v.recordContainerDeposit(kTenant, c, &error);
    } else if (operation == QLatin1String("slip")) {
        BankDepositSlipRecord slip;
        // With the cheque of 200 the slip still totals 100, so a check on the total alone would
        // miss the negative cash.
        slip.cash_amount = value;
        slip.cheque_amount = 200;
        done = v.recordBankDepositSlip(kTenant, slip, true, &error);
    } else if (operation == QLatin1String("count") || operation == QLatin1String("notes")) {
        ShiftCashCount count;
        count.system_expected_cash = operation == QLatin1String("count") ? value : 100.0;
        // The cast is made only for the notes row. The other row's value is NaN, and converting
        // that to int is undefined in C++.
        count.n1000 = operation == QLatin1String("notes") ? int(value) : 1;
        done = v.recordShiftCashCount(kTenant, count, &error);
    } else {
        QFAIL("unknown operation");
    }
    QVERIFY(!done);
    QCOMPARE(error, message);
    QCOMPARE(dataVersion(), before);
}

void TestMoneyInput::saleTotalsAreStoredInTheMinorUnit_data()
{
    QTest::addColumn<QString>("currency");
    QTest::addColumn<double>("subtotal");
    QTest::addColumn<double>("tax");
    QTest::addColumn<double>("total");
    // Three units at 33.333 with 16 % tax: 99.999 net, 15.99984 tax.
    QTest::addRow("shillings, cents") << "KES" << 100.0 << 16.0 << 116.0;
    // Rounded to whole shillings: 99.999 becomes 100 and 15.99984 becomes 16.
    QTest::addRow("Ugandan shillings, no minor unit") << "UGX" << 100.0 << 16.0 << 116.0;
    // With three decimals the net 99.999 is kept as it is, while the tax 15.99984 still rounds to
    // 16.000, giving 115.999.
    QTest::addRow("Kuwaiti dinar, thousandths") << "KWD" << 99.999 << 16.0 << 115.999;
}

// Sells three units in the row's currency and reads the three totals back through the probe, so
// the figures checked are the committed columns and not the document in memory.
void TestMoneyInput::saleTotalsAreStoredInTheMinorUnit()
{
    QFETCH(QString, currency);
    QFETCH(double, subtotal);
    QFETCH(double, tax);
    QFETCH(double, total);
    VaultDatabase &v = **m_fresh;
    InventoryItem item = sugar();
    // A price finer than a cent, so the currencies round the same sale differently.
    item.unit_price = 33.333;
    CartLine line;
    line.item = item;
    line.qty = 3;
    FinancialDocument doc;
    doc.tenant_id = kTenant;
    doc.currency = currency;
    doc.payment_method = QStringLiteral("Cash");
    QVERIFY(v.postTillSale(doc, {line}));
    QCOMPARE(
        m_probe->value(QStringLiteral("SELECT subtotal FROM documents WHERE id = ?;"), {doc.id}).toDouble(),
        subtotal);
    QCOMPARE(
        m_probe->value(QStringLiteral("SELECT tax_total FROM documents WHERE id = ?;"), {doc.id}).toDouble(),
        tax);
    QCOMPARE(m_probe->value(QStringLiteral("SELECT grand_total FROM documents WHERE id = ?;"), {doc.id})
                 .toDouble(),
             total);
}

QTEST_GUILESS_MAIN(TestMoneyInput)
#include "tst_moneyinput.moc"
