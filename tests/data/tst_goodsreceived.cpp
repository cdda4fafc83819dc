/*
 * Runs VaultDatabase::receiveGoods on a fresh vault for each test and checks what one receipt
 * leaves behind: the numbered note, stock and cost on the products, the order's status, the
 * supplier and the unpaid bill. Products are stored first through saved(), receiptLine() values
 * are then passed to receiveGoods(), and the outcome is read back through the vault or straight
 * from the database file. The clock is pinned in init(), so numbers and dates compare exactly. The
 * last test forces a failure on the bill to show that the receipt is written whole or not at all.
 */
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/CatalogueRecords.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// The id is set here, before saving, so a test can find the product again by it. The sale price of
// 200 plays no part in the cost checks.
InventoryItem makeItem(const QString &name, double stock = 0, double cost = 0)
{
    InventoryItem item;
    item.id = VaultCore::newUuid();
    item.tenant_id = kTenant;
    item.name = name;
    item.stock_qty = stock;
    item.cost_price = cost;
    item.unit_price = 200;
    return item;
}

// `ordered` and `received` are kept apart because stock and money follow what was received, while
// the order's status depends on both. `tax` is a percentage on top of the cost: 100 at 16 costs
// 116.
GoodsReceiptLine receiptLine(const QString &itemId, const QString &name, double ordered, double received,
                             double cost, double tax = 16)
{
    GoodsReceiptLine l;
    l.item_id = itemId;
    l.name = name;
    l.ordered_qty = ordered;
    l.received_qty = received;
    l.unit_cost = cost;
    l.tax_rate = tax;
    return l;
}

// Each call makes a new id, so a test must pass the same object to saveDocument and receiveGoods.
// The supplier travels in the customer fields, and the "kept" entry in the metadata is there to
// show that a receipt adds to the metadata instead of replacing it.
FinancialDocument purchaseOrder(const QString &number = "LPO-202603-0001")
{
    FinancialDocument po;
    po.id = VaultCore::newUuid();
    po.tenant_id = kTenant;
    po.doc_type = "purchase_order";
    po.doc_number = number;
    po.status = "sent";
    po.customer_name = "Acme Supplies";
    po.customer_phone = "0712345678";
    po.metadata = "{\"kept\":\"yes\"}";
    return po;
}

} // namespace

class TestGoodsReceived : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void workedExamplePartialOrder();
    void fullReceiptPaysTheOrder_data();
    void fullReceiptPaysTheOrder();
    void movingAverageCost_data();
    void movingAverageCost();
    void variantLines();
    void directDeliveryAndReferences_data();
    void directDeliveryAndReferences();
    void existingSupplierReused();
    void productsByNameAndUnknownProducts();
    void serialsRegisteredWithoutDoubleStock();
    void nothingReceivedWritesNothing();
    void failureHalfWayRollsBackEverything();

private:
    // Owned here and rebuilt by init(), so vault() and dbPath() may only be called between init()
    // and cleanup().
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase *vault() { return m_fresh->get(); }
    QString dbPath() { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    // Reads the product afresh from the vault, since an InventoryItem held by a test doesn't
    // follow a receipt. An unknown id gives a default item with an empty id.
    InventoryItem stored(const QString &id)
    {
        for (const InventoryItem &i : vault()->listInventoryItems(kTenant, false))
            if (i.id == id) return i;
        return {};
    }
    // Returns the product as the vault stored it, not the argument, so anything the save worked
    // out is in the copy. A failed save only warns, and the checks of the calling test then have
    // to catch it.
    InventoryItem saved(const InventoryItem &item)
    {
        if (!vault()->saveInventoryItem(item, false)) qWarning("product not saved");
        return stored(item.id);
    }
};

// Qt Test runs this before each test function and each data row, so stock, suppliers and number
// sequences start afresh every time. That is why the first note is GRN-202603-0001 throughout.
void TestGoodsReceived::init()
{
    m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    vault()->setFixedNow(QDateTime(QDate(2026, 3, 15), QTime(9, 30), Qt::UTC));
}

void TestGoodsReceived::cleanup()
{
    // Destroying the fixture here stops a row from inheriting the vault of the row before it.
    m_fresh.reset();
}

void TestGoodsReceived::workedExamplePartialOrder()
{
    const InventoryItem rice = saved(makeItem("Rice"));
    const InventoryItem oil = saved(makeItem("Oil"));
    const FinancialDocument po = purchaseOrder();
    QVERIFY(vault()->saveDocument(po, false));

    FinancialDocument note;
    ExpenseBill bill;
    QSignalSpy committed(vault(), &VaultDatabase::vaultCommitted);
    QString error;
    // The tenant is passed empty on purpose: the bill and supplier are later found under kTenant,
    // so an empty tenant means the default one.
    QVERIFY2(vault()->receiveGoods(
                 QString(), po,
                 {receiptLine(rice.id, "Rice", 10, 10, 100), receiptLine(oil.id, "Oil", 5, 3, 40)}, {},
                 "INV-778", &note, &bill, &error),
             qPrintable(error));

    QCOMPARE(note.doc_type, QString("grn"));
    QCOMPARE(note.doc_number, QString("GRN-202603-0001"));
    QCOMPARE(note.status, QString("paid"));
    QCOMPARE(note.payment_method, QString("On Credit"));
    QCOMPARE(note.line_items.size(), 2);
    // Only received quantities are charged: 10 × 100 + 3 × 40 = 1120, not the 1200 of the full
    // order. Tax is 16% of that, 179.2, which gives 1299.2.
    QCOMPARE(note.subtotal, 1120.0);
    QCOMPARE(note.tax_total, 179.2);
    QCOMPARE(note.grand_total, 1299.2);
    QCOMPARE(note.customer_name, QString("Acme Supplies"));
    QCOMPARE(note.notes,
             QString::fromUtf8("Goods Received against LPO-202603-0001 \u2022 Supplier Inv: INV-778"));
    QCOMPARE(QJsonDocument::fromJson(note.metadata.toUtf8()).object(),
             QJsonObject({{"source_lpo_id", po.id},
                          {"source_lpo_number", po.doc_number},
                          {"supplier_invoice_ref", "INV-778"}}));
    // The last commit message names the note, even though the order and the bill are written by
    // the same receipt.
    QCOMPARE(committed.last().at(0).toString(), QString("Saved GRN-202603-0001"));

    QCOMPARE(stored(rice.id).stock_qty, 10.0);
    QCOMPARE(stored(oil.id).stock_qty, 3.0);
    // Oil started with no stock and no cost, so it takes the price of the delivery as its cost.
    QCOMPARE(stored(oil.id).cost_price, 40.0);

    // Reads the status column directly from the file, independently of how the vault loads a
    // document.
    RawVaultFile raw(dbPath());
    QCOMPARE(raw.value("SELECT status FROM documents WHERE id = ?;", {po.id}), QString("partial"));
    // Without this flag the loop would pass without checking anything if the order were not
    // listed.
    bool found = false;
    for (const FinancialDocument &d : vault()->listDocuments(kTenant, QString())) {
        if (d.id != po.id) continue;
        found = true;
        const QJsonObject meta = QJsonDocument::fromJson(d.metadata.toUtf8()).object();
        QCOMPARE(meta.value("received_status").toString(), QString("partial_grn"));
        QCOMPARE(meta.value("last_grn_number").toString(), QString("GRN-202603-0001"));
        // The entry that was on the order before the receipt survives beside the new ones.
        QCOMPARE(meta.value("kept").toString(), QString("yes"));
    }
    QVERIFY(found);

    QCOMPARE(bill.record_type, QString("bill"));
    QCOMPARE(bill.status, QString("unpaid"));
    // The supplier is owed the note's total with tax, and nothing counts as paid yet.
    QCOMPARE(bill.total_amount, 1299.2);
    QCOMPARE(bill.amount_paid, 0.0);
    QCOMPARE(bill.payment_method, QString("Credit"));
    QCOMPARE(bill.expense_account_code, QString("1200"));
    QCOMPARE(bill.expense_account_name, QString("Merchandise Inventory Asset"));
    QCOMPARE(bill.paid_from_account_code, QString("2000"));
    QCOMPARE(bill.expense_date, QString("2026-03-15"));
    // Thirty days after 15 March: 16 days to the end of March and 14 in April. This agrees with
    // the Net 30 terms given to the new supplier below.
    QCOMPARE(bill.due_date, QString("2026-04-14"));
    QCOMPARE(bill.ref_number, QString("BILL-202603-0001"));
    QCOMPARE(bill.notes, QString("GRN GRN-202603-0001 from LPO-202603-0001 (Inv INV-778)"));
    QCOMPARE(vault()->listExpenseBills(kTenant, "bill").size(), std::size_t(1));

    const auto vendors = vault()->listVendors(kTenant);
    // The supplier didn't exist before. It is made from the name and phone on the order, and the
    // bill points to it.
    QCOMPARE(vendors.size(), std::size_t(1));
    QCOMPARE(vendors[0].name, QString("Acme Supplies"));
    QCOMPARE(vendors[0].phone, QString("0712345678"));
    QCOMPARE(vendors[0].payment_terms, QString("Net 30"));
    QCOMPARE(vendors[0].default_expense_code, QString("1200"));
    QCOMPARE(bill.vendor_id, vendors[0].id);
    // No journal: the bill is the accounting record of the purchase.
    QVERIFY(vault()->listJournalEntries(kTenant).empty());
}

// Line A is received in full in every row, so the second line, 5 ordered, alone decides whether
// the order is paid or partial.
void TestGoodsReceived::fullReceiptPaysTheOrder_data()
{
    QTest::addColumn<double>("secondReceived");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("receivedStatus");
    QTest::addRow("in full") << 5.0 << "paid"
                             << "received";
    QTest::addRow("above the order") << 6.0 << "paid"
                                     << "received";
    QTest::addRow("short") << 4.0 << "partial"
                           << "partial_grn";
    // The line with nothing received is left off the note but still keeps the order open: 10 of 15
    // units came.
    QTest::addRow("a zero line still counts") << 0.0 << "partial"
                                              << "partial_grn";
}

void TestGoodsReceived::fullReceiptPaysTheOrder()
{
    QFETCH(double, secondReceived);
    QFETCH(QString, status);
    QFETCH(QString, receivedStatus);
    const InventoryItem a = saved(makeItem("A"));
    // B starts with 2 on the shelf, so the stock check shows that the receipt adds to stock and
    // doesn't set it.
    const InventoryItem b = saved(makeItem("B", 2));
    const FinancialDocument po = purchaseOrder();
    QVERIFY(vault()->saveDocument(po, false));
    FinancialDocument note;
    QVERIFY(vault()->receiveGoods(
        kTenant, po, {receiptLine(a.id, "A", 10, 10, 1), receiptLine(b.id, "B", 5, secondReceived, 1)}, {},
        {}, &note));
    // A line with nothing received gets no place on the note, so the zero row leaves only A.
    QCOMPARE(note.line_items.size(), secondReceived > 0 ? 2 : 1);
    QCOMPARE(stored(b.id).stock_qty, 2.0 + secondReceived);
    RawVaultFile raw(dbPath());
    QCOMPARE(raw.value("SELECT status FROM documents WHERE id = ?;", {po.id}), status);
    for (const FinancialDocument &d : vault()->listDocuments(kTenant, QString())) {
        if (d.id == po.id)
            QCOMPARE(
                QJsonDocument::fromJson(d.metadata.toUtf8()).object().value("received_status").toString(),
                receivedStatus);
    }
}

void TestGoodsReceived::movingAverageCost_data()
{
    QTest::addColumn<double>("stock");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("received");
    QTest::addColumn<double>("unitCost");
    QTest::addColumn<double>("stockAfter");
    QTest::addColumn<double>("costAfter");
    // The average is weighted by quantity: (20 × 50 + 10 × 80) / 30 = 60.
    QTest::addRow("averaged") << 20.0 << 50.0 << 10.0 << 80.0 << 30.0 << 60.0;
    // With nothing on hand the old cost of 50 has no weight, so the new cost stands alone.
    QTest::addRow("empty shelf takes the new cost") << 0.0 << 50.0 << 10.0 << 80.0 << 10.0 << 80.0;
    // Stock of -4 counts as 0 before the receipt, so the shelf ends at 10 and not 6, and the
    // negative quantity can't distort the average.
    QTest::addRow("negative stock reset first") << -4.0 << 50.0 << 10.0 << 80.0 << 10.0 << 80.0;
    // A unit cost of 0 adds quantity only. Averaging it in would have dropped the cost to 1000 /
    // 30, about 33.33.
    QTest::addRow("free goods keep the cost") << 20.0 << 50.0 << 10.0 << 0.0 << 30.0 << 50.0;
    // What was on hand at no cost stays valued at no cost: the 150 paid
    // values the 5 received, not the 5 already there too.
    QTest::addRow("no cost yet") << 5.0 << 0.0 << 5.0 << 30.0 << 10.0 << 15.0;
}

void TestGoodsReceived::movingAverageCost()
{
    QFETCH(double, stock);
    QFETCH(double, cost);
    QFETCH(double, received);
    QFETCH(double, unitCost);
    QFETCH(double, stockAfter);
    QFETCH(double, costAfter);
    const InventoryItem item = saved(makeItem("Beans", stock, cost));
    // A default FinancialDocument means there is no order behind the delivery. Ordered equals
    // received, so only stock and cost are in play.
    QVERIFY(vault()->receiveGoods(kTenant, FinancialDocument(),
                                  {receiptLine(item.id, "Beans", received, received, unitCost)}, {}, {}));
    QCOMPARE(stored(item.id).stock_qty, stockAfter);
    QCOMPARE(stored(item.id).cost_price, costAfter);
}

void TestGoodsReceived::variantLines()
{
    // The product itself is given no stock: the 20 pairs on hand are held by its two variants, 10
    // each.
    InventoryItem shoe = makeItem("Shoe", 0, 50);
    shoe.variants = {ProductVariant{}, ProductVariant{}};
    shoe.variants[0].id = "v40";
    shoe.variants[0].name = "40";
    shoe.variants[0].stock_qty = 10;
    shoe.variants[0].cost_price = 50;
    shoe.variants[1].id = "v41";
    shoe.variants[1].name = "41";
    shoe.variants[1].stock_qty = 10;
    shoe.variants[1].cost_price = 50;
    shoe = saved(shoe);
    GoodsReceiptLine line = receiptLine(shoe.id, "Shoe", 10, 10, 80);
    // Naming the variant is required here, because this product's stock is kept per variant.
    line.variant_id = "v41";
    QVERIFY(vault()->receiveGoods(kTenant, FinancialDocument(), {line}, {}, {}));
    InventoryItem after = stored(shoe.id);
    QCOMPARE(after.variants.at(1).stock_qty, 20.0);
    // The variant takes the latest cost as it is, 80, where an average would give (10 × 50 + 10 ×
    // 80) / 20 = 65. Only the product's own cost, checked below, is averaged.
    QCOMPARE(after.variants.at(1).cost_price, 80.0);
    QCOMPARE(after.variants.at(0).stock_qty, 10.0);
    // The product's stock is the sum of its variants: 10 + 20.
    QCOMPARE(after.stock_qty, 30.0);
    QCOMPARE(after.cost_price, 60.0); // (50 × 20 + 10 × 80) ÷ 30

    // No variant, or one the product does not have: refused, nothing written.
    const int documents = int(vault()->listDocuments(kTenant, QString()).size());
    QString error;
    line.variant_id.clear();
    QVERIFY(!vault()->receiveGoods(kTenant, FinancialDocument(), {line}, {}, {}, nullptr, nullptr, &error));
    QCOMPARE(error,
             QString("Shoe has variants: its stock is kept per variant, so choose the variant to change."));
    line.variant_id = "v99";
    QVERIFY(!vault()->receiveGoods(kTenant, FinancialDocument(), {line}, {}, {}, nullptr, nullptr, &error));
    QCOMPARE(error, QString("Shoe has no variant v99; nothing was changed."));
    QCOMPARE(int(vault()->listDocuments(kTenant, QString()).size()), documents);
    QCOMPARE(stored(shoe.id).stock_qty, 30.0);
    // Still only the bill from the good receipt.
    QCOMPARE(vault()->listExpenseBills(kTenant, "bill").size(), std::size_t(1));

    // A variant id on a product without variants goes to the product.
    const InventoryItem plain = saved(makeItem("Plain", 1, 10));
    GoodsReceiptLine plainLine = receiptLine(plain.id, "Plain", 1, 1, 10);
    plainLine.variant_id = "whatever";
    QVERIFY(vault()->receiveGoods(kTenant, FinancialDocument(), {plainLine}, {}, {}));
    QCOMPARE(stored(plain.id).stock_qty, 2.0);
}

void TestGoodsReceived::directDeliveryAndReferences_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("noteNotes");
    QTest::addColumn<QString>("billNotes");
    QTest::addRow("no reference") << ""
                                  << "Goods Received against Direct Delivery"
                                  << "GRN GRN-202603-0001 from Direct Delivery";
    QTest::addRow("spaces count as none") << "   "
                                          << "Goods Received against Direct Delivery"
                                          << "GRN GRN-202603-0001 from Direct Delivery";
    // The spaces around the reference are trimmed before it goes into either text, and the checks
    // on the metadata expect the trimmed form too.
    QTest::addRow("with a reference")
        << " DN-5 " << QString::fromUtf8("Goods Received against Direct Delivery \u2022 Supplier Inv: DN-5")
        << "GRN GRN-202603-0001 from Direct Delivery (Inv DN-5)";
}

void TestGoodsReceived::directDeliveryAndReferences()
{
    QFETCH(QString, reference);
    QFETCH(QString, noteNotes);
    QFETCH(QString, billNotes);
    const InventoryItem item = saved(makeItem("Salt"));
    FinancialDocument note;
    ExpenseBill bill;
    QVERIFY(vault()->receiveGoods(kTenant, FinancialDocument(), {receiptLine(item.id, "Salt", 1, 1, 10)}, {},
                                  reference, &note, &bill));
    QCOMPARE(note.notes, noteNotes);
    QCOMPARE(bill.notes, billNotes);
    const QJsonObject meta = QJsonDocument::fromJson(note.metadata.toUtf8()).object();
    // toString() gives an empty string for a missing key as well, so this holds whether the entry
    // is blank or left out.
    QCOMPARE(meta.value("source_lpo_id").toString(), QString());
    QCOMPARE(meta.value("source_lpo_number").toString(), QString());
    QCOMPARE(meta.value("supplier_invoice_ref").toString(), reference.trimmed());
    // No supplier name, no supplier: the bill has none either.
    QVERIFY(vault()->listVendors(kTenant).empty());
    QCOMPARE(bill.vendor_id, QString());
    // The note is the only document: a delivery without an order doesn't create one.
    QCOMPARE(vault()->listDocuments(kTenant, QString()).size(), std::size_t(1));
}

// Suppliers are matched by name regardless of case: "Acme Supplies" on the order finds the stored
// "ACME supplies". No second supplier is made, and the bill carries the stored spelling.
void TestGoodsReceived::existingSupplierReused()
{
    Vendor acme;
    acme.tenant_id = kTenant;
    acme.name = "ACME supplies";
    QVERIFY(vault()->saveVendor(acme, false));
    const InventoryItem item = saved(makeItem("Tea"));
    // A receipt is taken against the order as stored.
    const FinancialDocument po = purchaseOrder();
    QVERIFY(vault()->saveDocument(po, false));
    ExpenseBill bill;
    QVERIFY(vault()->receiveGoods(kTenant, po, {receiptLine(item.id, "Tea", 1, 1, 5)}, {}, {}, nullptr, &bill));
    const auto vendors = vault()->listVendors(kTenant);
    QCOMPARE(vendors.size(), std::size_t(1));
    QCOMPARE(bill.vendor_id, vendors[0].id);
    QCOMPARE(bill.vendor_name, QString("ACME supplies"));
}

// Lines without a product id are matched by name regardless of case, so "fresh MILK" adds 2 to
// Fresh Milk. A name that matches no product is not refused: it stays on the note and is billed.
void TestGoodsReceived::productsByNameAndUnknownProducts()
{
    const InventoryItem milk = saved(makeItem("Fresh Milk", 1, 40));
    FinancialDocument note;
    ExpenseBill bill;
    QVERIFY(vault()->receiveGoods(
        kTenant, FinancialDocument(),
        {receiptLine({}, "fresh MILK", 2, 2, 40, 0), receiptLine({}, "Mystery", 1, 1, 10, 0)}, {}, {}, &note,
        &bill));
    QCOMPARE(stored(milk.id).stock_qty, 3.0);
    QCOMPARE(note.line_items.size(), 2);
    // At tax 0 both lines are owed: 2 × 40 for the milk and 1 × 10 for the unknown product.
    QCOMPARE(bill.total_amount, 90.0);
    QCOMPARE(note.line_items.at(1).unit, QString("pcs"));
}

// Two units arrive with two serials. Registering the serials must not add stock again, so the
// product ends at 2 and not 4.
void TestGoodsReceived::serialsRegisteredWithoutDoubleStock()
{
    InventoryItem phone = makeItem("Phone", 0, 0);
    phone.warranty_months = 12;
    phone = saved(phone);
    GoodsReceiptLine line = receiptLine(phone.id, "Phone", 2, 2, 300);
    line.serial_numbers = {"IMEI-1", "IMEI-2"};
    line.batch_number = " B7 ";
    QVERIFY(vault()->receiveGoods(kTenant, FinancialDocument(), {line}, {}, {}));
    QCOMPARE(stored(phone.id).stock_qty, 2.0);
    // The batch number is trimmed and kept on the product.
    QCOMPARE(stored(phone.id).batch_number, QString("B7"));
    const auto serials = vault()->listProductSerials(kTenant, phone.id, "in_stock");
    QCOMPARE(serials.size(), std::size_t(2));
    // The receipt line carries no warranty, so the 12 months on the serial come from the product.
    QCOMPARE(serials[0].warranty_months, 12);
}

// An empty list and a list whose only line received 0 are both refused. The orders passed in are
// never saved, so an empty document list proves that no note was written.
void TestGoodsReceived::nothingReceivedWritesNothing()
{
    const InventoryItem item = saved(makeItem("Corn", 3));
    QVERIFY(!vault()->receiveGoods(kTenant, purchaseOrder(), {}, {}, {}));
    QVERIFY(
        !vault()->receiveGoods(kTenant, purchaseOrder(), {receiptLine(item.id, "Corn", 5, 0, 10)}, {}, {}));
    QVERIFY(vault()->listDocuments(kTenant, QString()).empty());
    QVERIFY(vault()->listExpenseBills(kTenant, {}).empty());
    QVERIFY(vault()->listVendors(kTenant).empty());
}

void TestGoodsReceived::failureHalfWayRollsBackEverything()
{
    const InventoryItem item = saved(makeItem("Cement", 4, 500));
    const FinancialDocument po = purchaseOrder();
    // The order is stored before the counts are taken, so its own row is part of the "before"
    // picture.
    QVERIFY(vault()->saveDocument(po, true));
    RawVaultFile raw(dbPath());
    // Covers the tables a receipt could touch, the sync outbox among them, so that no change is
    // left queued for a receipt that was undone. Taken before the trigger is added, and compared
    // position by position with `after`.
    const QStringList before = {raw.value("SELECT COUNT(*) FROM sync_outbox;"),
                                raw.value("SELECT COUNT(*) FROM documents;"),
                                raw.value("SELECT COUNT(*) FROM expenses_bills;"),
                                raw.value("SELECT COUNT(*) FROM journal_entries;"),
                                raw.value("SELECT COUNT(*) FROM vendors;"),
                                raw.value("SELECT COUNT(*) FROM product_serials;"),
                                raw.value("SELECT status FROM documents WHERE id = ?;", {po.id})};
    // The bill is the last row written: everything before it must go too.
    QVERIFY(raw.exec("CREATE TRIGGER fail_bill BEFORE INSERT ON expenses_bills "
                     "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    GoodsReceiptLine line = receiptLine(item.id, "Cement", 10, 10, 600);
    // One serial for ten units gives the receipt a serial row to undo as well. The count need not
    // match the quantity: the retry below goes through with this same line.
    line.serial_numbers = {"C-1"};
    // Listeners must not be told of a change that was rolled back, so the spy is in place before
    // the attempt.
    QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!vault()->receiveGoods(kTenant, po, {line}, {}, "INV-1", nullptr, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(changed.count(), 0);
    const QStringList after = {raw.value("SELECT COUNT(*) FROM sync_outbox;"),
                               raw.value("SELECT COUNT(*) FROM documents;"),
                               raw.value("SELECT COUNT(*) FROM expenses_bills;"),
                               raw.value("SELECT COUNT(*) FROM journal_entries;"),
                               raw.value("SELECT COUNT(*) FROM vendors;"),
                               raw.value("SELECT COUNT(*) FROM product_serials;"),
                               raw.value("SELECT status FROM documents WHERE id = ?;", {po.id})};
    QCOMPARE(after, before);
    // Stock and cost are as they were. Had the product's update survived, it would show 14 units
    // at (4 × 500 + 10 × 600) / 14, about 571.43.
    QCOMPARE(stored(item.id).stock_qty, 4.0);
    QCOMPARE(stored(item.id).cost_price, 500.0);

    // Once the fault is gone the same receipt goes through, numbered as the first.
    QVERIFY(raw.exec("DROP TRIGGER fail_bill;"));
    FinancialDocument note;
    QVERIFY(vault()->receiveGoods(kTenant, po, {line}, {}, "INV-1", &note));
    // The failed attempt used up no number, so the sequence has no gap.
    QCOMPARE(note.doc_number, QString("GRN-202603-0001"));
    // 4 + 10: the goods are counted once, although the receipt was tried twice.
    QCOMPARE(stored(item.id).stock_qty, 14.0);
}

// Runs the tests without a GUI application. The .moc include after it is needed because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestGoodsReceived)
#include "tst_goodsreceived.moc"
