// A customer credit note's figures as the LAN, sync and import hand them in:
// the quantity, the unit price and the total (given, or worked out from the
// product) must each be a finite amount within the bound. A refused note
// writes nothing: no note, no document, no journal, no stock back, no
// invoice offset, no wallet credit.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/SalesSideModules.h"
#include "records/ValueBounds.h"
#include "vault/BusinessScope.h"

#include <QTest>

#include <limits>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// Records are saved under this id and read back under it, so a figure that came out wrong cannot
// be blamed on a lookup for a different business.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);
// NaN compares false with every number, so a test of the form "larger than the bound" does not
// catch it. That is why NaN gets rows of its own beside the two infinities.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

// Qt Test calls init() before and cleanup() after each data row, so a row starts from one unpaid
// invoice, one product and no credit notes. The refusal tests read each place a note could have
// touched, and the two other tests prove that the same call does write when its input is usable.
class TestCreditNoteBounds : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase *vault() { return m_fresh->get(); }
    // Set by init() once the invoice is stored. The id is new for each row, so tests reach the
    // invoice through invoice() and not by a fixed id.
    QString m_invoiceId;

    // Reads the stored document afresh at each call, so a comparison sees a payment the credit
    // note made and not the values init() filled in.
    FinancialDocument invoice()
    {
        FinancialDocument d;
        vault()->findDocument(kTenant, m_invoiceId, &d);
        return d;
    }
    // Gives -1 when the product is not listed. The tests expect 5 or 6, so a product that vanished
    // fails the comparison instead of passing for an empty shelf.
    double stock()
    {
        for (const InventoryItem &i : vault()->listInventoryItems(kTenant, false))
            if (i.id == QLatin1String("p1")) return i.stock_qty;
        return -1;
    }

private slots:
    void init();
    void cleanup() { m_fresh.reset(); }

    void unusableFiguresWriteNothing_data();
    void unusableFiguresWriteNothing();
    void largestCreditIsIssued_data();
    void largestCreditIsIssued();
    void invoiceOfItsOwnBusiness_data();
    void invoiceOfItsOwnBusiness();
};

// A customer owing an invoice of 1,000 and a stocked product at 150.
void TestCreditNoteBounds::init()
{
    m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
    // A failed check in init() makes Qt Test skip the row's test function, so no test runs on a
    // vault that did not open.
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    Customer c;
    c.id = QStringLiteral("c1");
    c.tenant_id = kTenant;
    c.name = QStringLiteral("Wanjiru");
    QVERIFY(vault()->saveCustomer(c, false));
    FinancialDocument d;
    d.id = VaultCore::newUuid();
    d.tenant_id = kTenant;
    d.doc_type = QStringLiteral("invoice");
    d.status = QStringLiteral("sent");
    d.doc_number = QStringLiteral("INV-1");
    d.subtotal = d.grand_total = 1000;
    d.customer_name = c.name;
    // The id in the metadata ties the invoice to the customer. The balance of 1000 and the offset
    // of a note both depend on this link.
    d.metadata = QStringLiteral("{\"customer_id\":\"c1\"}");
    QVERIFY(vault()->saveDocument(d, false));
    m_invoiceId = d.id;
    InventoryItem p;
    p.id = QStringLiteral("p1");
    p.tenant_id = kTenant;
    p.name = QStringLiteral("Blender");
    p.unit_price = 150;
    // A refused note must leave 5. An issued one that returns a single piece makes it 6.
    p.stock_qty = 5;
    p.track_inventory = true;
    QVERIFY(vault()->saveInventoryItem(p, false));
}

// Apart from the figure or combination under test, a row's values are usable, so the message can
// name one cause. A price or total of 0 stands for "not given". The two combined rows work out as
// 1e6 times 1e7, which is 1e13, and 1e9 over 1e-9, which is 1e18 for one piece. Both lie beyond a
// bound just under 1e12.
void TestCreditNoteBounds::unusableFiguresWriteNothing_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("unitPrice");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("settlement");
    QTest::addColumn<QString>("message");
    const QString offset = QStringLiteral("offset_deni_invoice");
    const QString wallet = QStringLiteral("credit_wallet");
    const QString beyond = QStringLiteral(" is beyond 999,999,999,999.99.");
    const QString notFinite = QStringLiteral(" is not a finite number.");
    for (const QString &mode : {offset, wallet}) {
        // Kept in a variable because constData() points into it. The bytes must outlive the addRow
        // calls that format the row names from them.
        const QByteArray m = mode.toLatin1();
        QTest::addRow("total +inf, %s", m.constData()) << 1.0 << 0.0 << kInf << mode << "Total credit amount" + notFinite;
        QTest::addRow("total NaN, %s", m.constData()) << 1.0 << 0.0 << kNaN << mode << "Total credit amount" + notFinite;
        QTest::addRow("total -inf, %s", m.constData()) << 1.0 << 0.0 << -kInf << mode << "Total credit amount" + notFinite;
        QTest::addRow("total 1e300, %s", m.constData()) << 1.0 << 0.0 << 1e300 << mode << "Total credit amount" + beyond;
        // Near 1e12 neighbouring doubles lie about 0.0001 apart, so the added cent survives
        // rounding and the figure really is above the bound.
        QTest::addRow("total bound + 0.01, %s", m.constData())
            << 1.0 << 0.0 << kValueBound + 0.01 << mode << "Total credit amount" + beyond;
        QTest::addRow("price +inf, %s", m.constData()) << 1.0 << kInf << 0.0 << mode << "Unit price" + notFinite;
        QTest::addRow("price NaN, %s", m.constData()) << 1.0 << kNaN << 0.0 << mode << "Unit price" + notFinite;
        // The total is given, so the price is not needed to work it out. It is refused all the
        // same.
        QTest::addRow("price 1e300 beside a total, %s", m.constData())
            << 1.0 << 1e300 << 100.0 << mode << "Unit price" + beyond;
        QTest::addRow("quantity +inf, %s", m.constData()) << kInf << 0.0 << 100.0 << mode << "Qty returned" + notFinite;
        QTest::addRow("quantity 1e300, %s", m.constData()) << 1e300 << 0.0 << 100.0 << mode << "Qty returned" + beyond;
        // Each figure within the bound, their product beyond it.
        QTest::addRow("quantity times price beyond the bound, %s", m.constData())
            << 1e6 << 1e7 << 0.0 << mode << "Total credit amount" + beyond;
        // A tiny quantity would make the document's line price huge.
        QTest::addRow("line price beyond the bound, %s", m.constData())
            << 1e-9 << 0.0 << 1e9 << mode << "Unit price" + beyond;
        // This quantity is finite and small, so the bound has nothing against it. The rule that a
        // quantity must be positive refuses it, with its own message.
        QTest::addRow("quantity -50, %s", m.constData())
            << -50.0 << 0.0 << 100.0 << mode << QStringLiteral("Enter a positive return / credit quantity.");
    }
}

void TestCreditNoteBounds::unusableFiguresWriteNothing()
{
    QFETCH(double, qty);
    QFETCH(double, unitPrice);
    QFETCH(double, total);
    QFETCH(QString, settlement);
    // Counted before the attempt because the records init() saved may have entries of their own.
    // The last check compares with this count and not with zero.
    const int outbox = int(vault()->listOutbox(kTenant, false).size());
    CustomerCreditNote n;
    n.customer_id = QStringLiteral("c1");
    n.item_id = QStringLiteral("p1");
    n.qty_returned = qty;
    n.unit_price = unitPrice;
    n.total_credit_amount = total;
    // Restocking is asked for, so the unchanged stock below shows that the refusal held it back.
    n.restock_inventory = true;
    n.settlement_mode = settlement;
    QString error;
    QVERIFY(!vault()->issueCustomerCreditNote(kTenant, n, &error));
    QTEST(error, "message");

    // The call fills in the caller's note when it succeeds, so an empty number shows that the
    // refused note was not numbered on the way.
    QVERIFY(n.credit_note_number.isEmpty());
    QVERIFY(vault()->loadCustomerCreditNotes(kTenant).empty());
    QVERIFY(vault()->listDocuments(kTenant, QStringLiteral("credit_note")).empty());
    QVERIFY(vault()->listJournalEntries(kTenant).empty());
    QCOMPARE(stock(), 5.0);
    QCOMPARE(invoice().status, QStringLiteral("sent"));
    QCOMPARE(invoice().amountPaid(), 0.0);
    // Credit left on the account without being applied to an invoice would lower this balance
    // while the invoice still looked unpaid, so both are checked.
    QCOMPARE(vault()->customerBalanceDue(kTenant, QStringLiteral("c1")), 1000.0);
    QCOMPARE(vault()->customerWalletBalance(kTenant, QStringLiteral("c1")), 0.0);
    QCOMPARE(int(vault()->listOutbox(kTenant, false).size()), outbox);
}

// The largest credit the books carry goes into the wallet whole; a credit
// worked out from the product's price offsets the invoice.
void TestCreditNoteBounds::largestCreditIsIssued_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("settlement");
    QTest::addColumn<double>("credited");
    QTest::addRow("the bound into the wallet") << 1.0 << kValueBound << "credit_wallet" << kValueBound;
    // Neither a price nor a total is given, so the product's price of 150 is used: 2 times 150 is
    // 300.
    QTest::addRow("two at the product's price") << 2.0 << 0.0 << "offset_deni_invoice" << 300.0;
}

void TestCreditNoteBounds::largestCreditIsIssued()
{
    QFETCH(double, qty);
    QFETCH(double, total);
    QFETCH(QString, settlement);
    QFETCH(double, credited);
    CustomerCreditNote n;
    n.customer_id = QStringLiteral("c1");
    n.item_id = QStringLiteral("p1");
    n.qty_returned = qty;
    n.total_credit_amount = total;
    n.restock_inventory = false;
    n.settlement_mode = settlement;
    QString error;
    QVERIFY2(vault()->issueCustomerCreditNote(kTenant, n, &error), qPrintable(error));
    // The amount worked out is written back into the caller's note, and the stored document must
    // carry the same figure.
    QCOMPARE(n.total_credit_amount, credited);
    FinancialDocument d;
    QVERIFY(vault()->findDocument(kTenant, n.doc_id, &d));
    QCOMPARE(d.grand_total, credited);
    if (settlement == QLatin1String("credit_wallet"))
        QCOMPARE(vault()->customerWalletBalance(kTenant, QStringLiteral("c1")), credited);
    else
        QCOMPARE(invoice().amountPaid(), credited);
}

// A note names an invoice of its own business: a number this business has
// no document of, another business's invoice among them, is refused and
// nothing is written; its own invoice, named in another letter case, is
// offset.
void TestCreditNoteBounds::invoiceOfItsOwnBusiness_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("issued");
    // The invoice is stored as INV-1, so this row passes only if letter case is ignored.
    QTest::addRow("its own invoice") << "inv-1" << true;
    QTest::addRow("another business's invoice") << "INV-9" << false;
    QTest::addRow("a number no document has") << "INV-404" << false;
}

void TestCreditNoteBounds::invoiceOfItsOwnBusiness()
{
    QFETCH(QString, number);
    QFETCH(bool, issued);
    // The other business's invoice, numbered as none of this one's.
    const QString other = QStringLiteral("other-business");
    FinancialDocument theirs;
    theirs.id = VaultCore::newUuid();
    theirs.tenant_id = other;
    theirs.doc_type = QStringLiteral("invoice");
    theirs.status = QStringLiteral("sent");
    theirs.doc_number = QStringLiteral("INV-9");
    theirs.subtotal = theirs.grand_total = 800;
    QString error;
    {
        // The object has a name so that it lasts until the closing brace. An unnamed temporary
        // would be gone before the save, and the block ends it before the note is issued for this
        // test's own business.
        const AnotherBusiness theirBusiness(*vault(), other);
        QVERIFY2(vault()->saveDocument(theirs, false, &error), qPrintable(error));
    }
    CustomerCreditNote n;
    n.customer_id = QStringLiteral("c1");
    n.item_id = QStringLiteral("p1");
    n.qty_returned = 1;
    n.total_credit_amount = 100;
    n.restock_inventory = true;
    // No settlement mode is set, so the note's default applies. In the issued row that default
    // offsets the named invoice by 100.
    n.linked_invoice_number = number;
    const bool done = vault()->issueCustomerCreditNote(kTenant, n, &error);
    QCOMPARE(done, issued);
    if (issued) {
        QCOMPARE(invoice().amountPaid(), 100.0);
        QCOMPARE(stock(), 6.0);
        return;
    }
    QCOMPARE(error, QStringLiteral("This business has no invoice numbered %1; the credit note was not issued.")
                        .arg(number));
    QVERIFY(vault()->loadCustomerCreditNotes(kTenant).empty());
    QVERIFY(vault()->listDocuments(kTenant, QStringLiteral("credit_note")).empty());
    QCOMPARE(stock(), 5.0);
    QCOMPARE(invoice().amountPaid(), 0.0);
    const AnotherBusiness theirBusiness(*vault(), other);
    FinancialDocument stillTheirs;
    // The other business's invoice is read back under its own id, to show that the refused note
    // did not pay anything on it either.
    QVERIFY(vault()->findDocument(other, theirs.id, &stillTheirs));
    QCOMPARE(stillTheirs.amountPaid(), 0.0);
}

QTEST_GUILESS_MAIN(TestCreditNoteBounds)
#include "tst_creditnotebounds.moc"
