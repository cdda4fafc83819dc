// Goods returned to a supplier: valuation, the offset against the supplier's
// open bills or a cash refund, the journal, and the whole return or nothing.
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/Products.h"
#include "records/StockModules.h"

#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

// Every record the helpers save carries this tenant id and every list call asks for it, so the
// rows one helper writes are found by the next.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

} // namespace

// Qt Test calls init() and cleanup() around each test, and around each row of the _data tables.
// Every case therefore starts from an empty vault, which is why several tests can expect the same
// first number, PRN-0001.
class TestPurchaseReturns : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void valuation_data();
    void valuation();
    void numbering();
    void refusals_data();
    void refusals();
    void exactStockAccepted();
    void offsetAgainstBills();
    void cashRefund();
    void auditOrder();
    void variantWithoutIdRefused();
    void rollsBackWhole();

private:
    // Null outside the span from init() to cleanup(). vault() and dbPath() dereference it
    // unchecked, so the helpers below may be called only from inside a test.
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase *vault() { return m_fresh->get(); }
    QString dbPath() { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }

    // The id doubles as the name, so "oil" is also what the audit summary prints. The default
    // price of 100 matters to valuation(), which derives a cost from it. A failed QVERIFY here
    // records the failure but leaves only this helper; the calling test runs on.
    void product(const QString &id, double stock, double cost = 0, double price = 100,
                 const QList<ProductVariant> &variants = {})
    {
        InventoryItem i;
        i.id = id;
        i.tenant_id = kTenant;
        i.name = id;
        i.unit = QStringLiteral("ctn");
        i.stock_qty = stock;
        i.cost_price = cost;
        i.unit_price = price;
        i.track_inventory = true;
        i.variants = variants;
        QVERIFY(vault()->saveInventoryItem(i, false));
    }
    double stock(const QString &id)
    {
        for (const InventoryItem &i : vault()->listInventoryItems(kTenant, false))
            if (i.id == id) return i.stock_qty;
        // Minus one marks a missing product, so it can't be mistaken for a product whose stock has
        // run down to zero, which exactStockAccepted() expects.
        return -1;
    }
    QString bill(const QString &vendor, double total, double paid, const QString &date,
                 const QString &status = QStringLiteral("unpaid"))
    {
        ExpenseBill b;
        b.id = VaultCore::newUuid();
        b.tenant_id = kTenant;
        b.record_type = QStringLiteral("bill");
        b.vendor_name = vendor;
        b.total_amount = total;
        b.amount_paid = paid;
        b.status = status;
        b.expense_date = date;
        // QVERIFY leaves with a bare return on failure, which a function returning QString can't
        // contain. The lambda gives it a void body; the failure is still recorded, and the id is
        // returned either way.
        [&] { QVERIFY(vault()->saveExpenseBill(b, false)); }();
        return b.id;
    }
    ExpenseBill storedBill(const QString &id)
    {
        for (const ExpenseBill &b : vault()->listExpenseBills(kTenant, QStringLiteral("bill")))
            if (b.id == id) return b;
        return {};
    }
    // Leaves return number, unit, unit cost and total unset, for the vault to fill in. Tests that
    // need another value set it on the returned object before recording it.
    SupplierPurchaseReturn request(double qty, const QString &mode = QStringLiteral("ap_credit_offset"))
    {
        SupplierPurchaseReturn r;
        r.vendor_name = QStringLiteral("Bidco Ltd");
        r.item_id = QStringLiteral("oil");
        r.qty_returned = qty;
        r.settlement_mode = mode;
        return r;
    }
};

void TestPurchaseReturns::init()
{
    m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
    // When this check fails Qt Test skips the test body, so no test runs on a vault that did not
    // open.
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
}

void TestPurchaseReturns::cleanup()
{
    // Runs after a failed test too, so a vault left half changed isn't carried into the next case.
    m_fresh.reset();
}

void TestPurchaseReturns::valuation_data()
{
    QTest::addColumn<double>("unitCost");
    QTest::addColumn<double>("costPrice");
    QTest::addColumn<double>("expectedUnit");
    QTest::newRow("given cost kept") << 55.0 << 40.0 << 55.0;
    // A unit cost of zero counts as not given, so the product's own cost price is used.
    QTest::newRow("cost price") << 0.0 << 40.0 << 40.0;
    // With neither cost known, the value comes from the selling price: product() defaults to 100,
    // and 0.7 × 100 = 70.
    QTest::newRow("seven tenths of the price") << 0.0 << 0.0 << 70.0;
}

void TestPurchaseReturns::valuation()
{
    QFETCH(double, unitCost);
    QFETCH(double, costPrice);
    product(QStringLiteral("oil"), 10, costPrice);
    SupplierPurchaseReturn r = request(2, QStringLiteral("cash_refund"));
    r.unit_cost = unitCost;
    QString error;
    QVERIFY2(vault()->recordSupplierPurchaseReturn(kTenant, r, &error), qPrintable(error));
    QFETCH(double, expectedUnit);
    // The request is passed by reference and completed in place: unit cost, total and unit are
    // read back from the caller's own object. In the first row that makes 2 × 55 = 110.
    QCOMPARE(r.unit_cost, expectedUnit);
    QCOMPARE(r.total_return_amount, 2 * expectedUnit);
    QCOMPARE(r.unit, QStringLiteral("ctn"));
    QCOMPARE(stock(QStringLiteral("oil")), 8.0);
}

void TestPurchaseReturns::numbering()
{
    product(QStringLiteral("oil"), 10, 40);
    SupplierPurchaseReturn first = request(1);
    // The default mode offsets against bills, yet this vault holds none. The return must be
    // accepted all the same.
    QVERIFY(vault()->recordSupplierPurchaseReturn(kTenant, first));
    QCOMPARE(first.return_number, QStringLiteral("PRN-0001"));
    SupplierPurchaseReturn given = request(1);
    given.return_number = QStringLiteral("PRN-OWN");
    QVERIFY(vault()->recordSupplierPurchaseReturn(kTenant, given));
    QCOMPARE(given.return_number, QStringLiteral("PRN-OWN"));
    const auto stored = vault()->loadSupplierPurchaseReturns(kTenant);
    QCOMPARE(stored.size(), std::size_t(2));
    // The return recorded second is expected at the front of the list.
    QCOMPARE(stored.front().return_number, QStringLiteral("PRN-OWN"));
}

void TestPurchaseReturns::refusals_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("item");
    QTest::addColumn<double>("qty");
    QTest::addColumn<QString>("message");
    const QString select =
        QStringLiteral("Select a supplier, product, and return quantity greater than zero.");
    // Two spaces rather than an empty string: a supplier name made of blanks must count as
    // missing.
    QTest::newRow("blank supplier") << QStringLiteral("  ") << QStringLiteral("oil") << 1.0 << select;
    QTest::newRow("no product") << QStringLiteral("Bidco") << QString() << 1.0 << select;
    QTest::newRow("no quantity") << QStringLiteral("Bidco") << QStringLiteral("oil") << 0.0 << select;
    QTest::newRow("unknown product") << QStringLiteral("Bidco") << QStringLiteral("nope") << 1.0
                                     << QStringLiteral("Selected product not found.");
    // Half a unit above the 10 in stock, so the limit has to hold for fractions as well.
    // exactStockAccepted() covers the other side of the same limit.
    QTest::newRow("more than on hand") << QStringLiteral("Bidco") << QStringLiteral("oil") << 10.5
                                       << QStringLiteral("Return quantity exceeds current stock on hand.");
}

void TestPurchaseReturns::refusals()
{
    QFETCH(QString, vendor);
    QFETCH(QString, item);
    QFETCH(double, qty);
    product(QStringLiteral("oil"), 10, 40);
    // The open bill bears the supplier name used in most rows, so an offset made before the
    // refusal would show up in its paid amount.
    const QString b = bill(QStringLiteral("Bidco"), 1000, 0, QStringLiteral("2026-01-01"));
    SupplierPurchaseReturn r = request(qty);
    // An id is set in every row, including the one with the blank name, which shows that a
    // supplier id doesn't stand in for the name.
    r.vendor_id = QStringLiteral("v1");
    r.vendor_name = vendor;
    r.item_id = item;
    QString error;
    QVERIFY(!vault()->recordSupplierPurchaseReturn(kTenant, r, &error));
    QTEST(error, "message");
    // A refusal must leave no trace: stock, the bill, the list of returns and the journal are each
    // checked, since a return that succeeds can touch all four.
    QCOMPARE(stock(QStringLiteral("oil")), 10.0);
    QCOMPARE(storedBill(b).amount_paid, 0.0);
    QVERIFY(vault()->loadSupplierPurchaseReturns(kTenant).empty());
    QVERIFY(vault()->listJournalEntries(kTenant).empty());
}

void TestPurchaseReturns::exactStockAccepted()
{
    product(QStringLiteral("oil"), 4, 40);
    // Returning everything on hand is allowed; only a quantity above the stock is refused.
    SupplierPurchaseReturn r = request(4);
    QVERIFY(vault()->recordSupplierPurchaseReturn(kTenant, r));
    QCOMPARE(stock(QStringLiteral("oil")), 0.0);
}

void TestPurchaseReturns::offsetAgainstBills()
{
    product(QStringLiteral("oil"), 100, 50);
    // Written in capitals while the request says "Bidco Ltd": supplier names are matched without
    // regard to case.
    const QString older = bill(QStringLiteral("BIDCO LTD"), 800, 0, QStringLiteral("2026-01-05"));
    const QString newer = bill(QStringLiteral("Bidco Ltd"), 1200, 200, QStringLiteral("2026-02-05"));
    // This bill and the next two are dated after both open ones. As the newest bill is served
    // first, a missing check on status or supplier would spend the credit here and change the
    // amounts below.
    const QString paid =
        bill(QStringLiteral("Bidco Ltd"), 500, 500, QStringLiteral("2026-03-01"), QStringLiteral("paid"));
    const QString voided =
        bill(QStringLiteral("Bidco Ltd"), 500, 0, QStringLiteral("2026-03-02"), QStringLiteral("void"));
    const QString other = bill(QStringLiteral("Kapa Oil"), 900, 0, QStringLiteral("2026-03-03"));
    SupplierPurchaseReturn r = request(30); // 30 × 50 = 1500
    QString error;
    QVERIFY2(vault()->recordSupplierPurchaseReturn(kTenant, r, &error), qPrintable(error));
    QCOMPARE(r.total_return_amount, 1500.0);
    // The 1500 goes to the newest open bill first. It owes 1200 − 200 = 1000, takes that much and
    // becomes paid; the remaining 500 goes to the older bill of 800, which ends up partial.
    const ExpenseBill n = storedBill(newer);
    QCOMPARE(n.status, QStringLiteral("paid"));
    QCOMPARE(n.amount_paid, 1200.0);
    QVERIFY(n.notes.endsWith(QStringLiteral("[Credit Offset PRN-0001: -1000.00]")));
    const ExpenseBill o = storedBill(older);
    QCOMPARE(o.status, QStringLiteral("partial"));
    QCOMPARE(o.amount_paid, 500.0);
    QCOMPARE(storedBill(paid).notes, QString());
    QCOMPARE(storedBill(voided).amount_paid, 0.0);
    QCOMPARE(storedBill(other).amount_paid, 0.0);
    const auto journals = vault()->listJournalEntries(kTenant);
    QCOMPARE(journals.size(), std::size_t(1));
    // An offset debits account 2000 for the full return, not one line per bill, and the second
    // line goes to account 1200. cashRefund() differs in the first account.
    QCOMPARE(journals.front().lines.at(0).account_code, QStringLiteral("2000"));
    QCOMPARE(journals.front().lines.at(0).debit, 1500.0);
    QCOMPARE(journals.front().lines.at(1).account_code, QStringLiteral("1200"));
    QCOMPARE(r.journal_number, journals.front().entry_number);
}

void TestPurchaseReturns::cashRefund()
{
    product(QStringLiteral("oil"), 10, 50);
    // An open bill of the same supplier that an offset would have reduced. In refund mode it must
    // stay as it is, and the journal's first line moves from account 2000 to 1010.
    const QString b = bill(QStringLiteral("Bidco Ltd"), 800, 0, QStringLiteral("2026-01-05"));
    SupplierPurchaseReturn r = request(2, QStringLiteral("cash_refund"));
    QVERIFY(vault()->recordSupplierPurchaseReturn(kTenant, r));
    QCOMPARE(storedBill(b).amount_paid, 0.0);
    QCOMPARE(vault()->listJournalEntries(kTenant).front().lines.at(0).account_code, QStringLiteral("1010"));
}

void TestPurchaseReturns::auditOrder()
{
    product(QStringLiteral("oil"), 10, 50);
    SupplierPurchaseReturn r = request(2);
    QVERIFY(vault()->recordSupplierPurchaseReturn(kTenant, r));
    const auto events = vault()->listSecurityAuditEvents(kTenant, 10); // newest first
    // Guards the two at() calls below. The count is a minimum because saving the product may log
    // events of its own.
    QVERIFY(events.size() >= 2);
    QCOMPARE(events.at(0).event_type, QStringLiteral("supplier_purchase_return"));
    QCOMPARE(
        events.at(0).summary,
        QStringLiteral("Issued Supplier Debit Note PRN-0001 to Bidco Ltd (2.00 ctn of oil = KES 100.00)"));
    // Newest first, so the stock change sits below the return: the stock is adjusted first and the
    // debit note logged after it.
    QCOMPARE(events.at(1).event_type, QStringLiteral("stock_adjust"));
}

void TestPurchaseReturns::variantWithoutIdRefused()
{
    ProductVariant v;
    v.id = QStringLiteral("v1");
    v.name = QStringLiteral("5 L");
    v.stock_qty = 6;
    product(QStringLiteral("oil"), 6, 50, 100, {v});
    // The product has variants but the request names none, so the vault can't tell whose stock to
    // reduce and must refuse, with a message.
    SupplierPurchaseReturn r = request(2);
    QString error;
    QVERIFY(!vault()->recordSupplierPurchaseReturn(kTenant, r, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(vault()->loadSupplierPurchaseReturns(kTenant).empty());
    // Built afresh because the refused call was handed the same object by reference. The variant
    // id travels as the last argument, not in the request, and 6 − 2 leaves 4 on that variant.
    r = request(2);
    QVERIFY2(vault()->recordSupplierPurchaseReturn(kTenant, r, &error, QStringLiteral("v1")),
             qPrintable(error));
    const auto items = vault()->listInventoryItems(kTenant, false);
    QCOMPARE(items.front().variants.front().stock_qty, 4.0);
}

void TestPurchaseReturns::rollsBackWhole()
{
    product(QStringLiteral("oil"), 10, 50);
    const QString b = bill(QStringLiteral("Bidco Ltd"), 800, 0, QStringLiteral("2026-01-05"));
    // Counted after the product and the bill are saved, since those saves may queue entries
    // themselves. Only what the failed return adds would change the number.
    const int outbox = int(vault()->listOutbox(kTenant, false).size());
    {
        RawVaultFile raw(dbPath());
        // The trigger makes the journal insert fail in the middle of recording. RAISE(ABORT)
        // undoes only the failing statement and leaves the surrounding transaction open, so taking
        // back the earlier steps is up to the vault.
        QVERIFY(raw.exec("CREATE TRIGGER fail_journal BEFORE INSERT ON journal_entries "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    SupplierPurchaseReturn r = request(2);
    QString error;
    QVERIFY(!vault()->recordSupplierPurchaseReturn(kTenant, r, &error));
    QVERIFY(!error.isEmpty());
    // The caller's object is part of the promise too: a failed return must not hand back a number
    // that was not stored.
    QVERIFY(r.return_number.isEmpty());
    QCOMPARE(stock(QStringLiteral("oil")), 10.0);
    QCOMPARE(storedBill(b).amount_paid, 0.0);
    QVERIFY(vault()->loadSupplierPurchaseReturns(kTenant).empty());
    QCOMPARE(int(vault()->listOutbox(kTenant, false).size()), outbox);
}

QTEST_GUILESS_MAIN(TestPurchaseReturns)
#include "tst_purchasereturns.moc"
