// Till returns: a credit note valued at the net price paid, stock and serials
// back, and no sale refunded twice.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/CatalogueRecords.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Products.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {
// Shared by the products, the sales and the listings, so a test reads back under the same tenant
// what it saved.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// The name is the id, and the tax fields keep the record's defaults. Tests whose expected amounts
// depend on tax set the rate themselves.
InventoryItem product(const QString &id, double price, double stock)
{
    InventoryItem p;
    p.id = id;
    p.tenant_id = kTenant;
    p.name = id;
    p.unit_price = price;
    p.stock_qty = stock;
    return p;
}

// The line holds its own copy of the product as it was at this moment; stock that changes in the
// vault later does not show in it. An empty variant id sells the product itself.
CartLine lineOf(const InventoryItem &item, double qty, const QString &variantId = QString())
{
    CartLine l;
    l.item = item;
    l.qty = qty;
    l.variant_id = variantId;
    return l;
}

// What the till's return wizard hands over for a sold line.
PosReturnLine returnOf(const DocumentLineItem &sold, double qty)
{
    // The serials are left empty, so the return has to pick them from the sold line.
    // serialsBackInStock fills them in afterwards for the row that names its own.
    PosReturnLine r;
    r.item_id = sold.item_id;
    r.variant_id = sold.variant_id;
    r.name = sold.name;
    r.unit = sold.unit;
    r.qty = qty;
    r.unit_price = sold.unit_price;
    r.tax_rate = sold.tax_rate;
    return r;
}

// Reads the product back from the vault, so that a check sees what was saved and not the test's
// local copy. An unknown id gives a default-constructed item instead of a failure, so ask only for
// products the test has saved.
InventoryItem stored(VaultDatabase &v, const QString &id)
{
    for (const InventoryItem &i : v.listInventoryItems(kTenant, false))
        if (i.id == id) return i;
    return {};
}

// Text that is empty, malformed or not an object gives an empty object, and a missing key then
// reads as an empty string. Where absence itself matters, the tests ask contains() as well.
QJsonObject jsonOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

// Qt Test runs each slot with a _data partner once per row. Each run opens a vault of its own, so
// no row sees the sales, notes or stock of another and the rows can be added or reordered freely.
class TestTillReturn : public QObject {
    Q_OBJECT

private slots:
    void partialRepeatedAndRefused();
    void serialsBackInStock_data();
    void serialsBackInStock();
    void variantRestock();
    void auditRow_data();
    void auditRow();
    void outboxRows();
    void customerCopiedOntoTheNote_data();
    void customerCopiedOntoTheNote();
    void currencyFallback_data();
    void currencyFallback();
    void refundsWhatWasPaid_data();
    void refundsWhatWasPaid();
    void onlySalesCanBeReturned_data();
    void onlySalesCanBeReturned();
    void storedSaleNotTheCallersCopy();
    void previewIsTheRefund_data();
    void previewIsTheRefund();
    void previewRefusesAsTheReturn_data();
    void previewRefusesAsTheReturn();
};

// Follows one sale of three units through its whole life: two go back, two more are refused, the
// last one goes back, and one further unit is refused. Stock and the number of credit notes are
// checked along the way.
void TestTillReturn::partialRepeatedAndRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &v = *fresh;
    InventoryItem p;
    p.id = QStringLiteral("p1");
    p.tenant_id = kTenant;
    p.name = QStringLiteral("Kettle");
    p.unit_price = 100;
    p.tax_rate = 16;
    p.stock_qty = 10;
    QVERIFY(v.saveInventoryItem(p, false));
    CartLine line;
    line.item = p;
    line.qty = 3;
    // With 10 % off, each unit was sold at 90 net. This is what sets the refund apart from the
    // list price of 100 used further down.
    line.discount_percent = 10;
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = QStringLiteral("Cash");
    // Posting also fills in the caller's document: the line items and the number used below come
    // from here, so a return can only be built after this call.
    QVERIFY(v.postTillSale(sale, {line}));

    PosReturnLine r;
    r.item_id = p.id;
    r.name = sale.line_items[0].name;
    r.qty = 2;
    r.unit_price = 100; // the wizard's list price: the note uses the net price paid
    r.tax_rate = 16;
    FinancialDocument cn;
    QString error;
    // The two empty strings are the refund method and the reason. Without a method the note takes
    // over the sale's "Cash", and without a reason its notes end at the sale's number.
    QVERIFY2(v.recordPosReturn(kTenant, sale, {r}, QString(), QString(), &cn, &error), qPrintable(error));
    QCOMPARE(cn.doc_type, QStringLiteral("credit_note"));
    QCOMPARE(cn.payment_method, QStringLiteral("Cash"));
    // 2 x 90 = 180 net, 16 % tax is 28.80, together 208.80. At the wizard's 100 a unit it would
    // have been 232.00.
    QCOMPARE(cn.subtotal, 180.0);
    QCOMPARE(cn.tax_total, 28.8);
    QCOMPARE(cn.grand_total, 208.8);
    QCOMPARE(cn.notes, QStringLiteral("POS Return against ") + sale.doc_number);
    // Starts at -1 so that an empty listing cannot pass for a stock figure. The loop checks no id
    // because this test saves only one product.
    double stock = -1;
    for (const InventoryItem &i : v.listInventoryItems(kTenant, false)) stock = i.stock_qty;
    QCOMPARE(stock, 9.0); // 10 - 3 + 2

    // One left to return: two more are refused, nothing changes.
    QVERIFY(!v.recordPosReturn(kTenant, sale, {r}, QString(), QString(), nullptr, &error));
    // Sold 3, returned 2, so 1 is left. A request above that is refused as a whole and not cut
    // down to the one unit.
    QCOMPARE(error, QStringLiteral("Only 1 of %1 can still be returned against %2 (2 already returned).")
                        .arg(r.name, sale.doc_number));
    r.qty = 1;
    // The same return line now asks for the one unit left, this time with a refund method and a
    // reason of its own. The reason is added to the notes after a dash.
    QVERIFY(v.recordPosReturn(kTenant, sale, {r}, QStringLiteral("M-Pesa"), QStringLiteral("Faulty"), &cn));
    QCOMPARE(cn.notes, QStringLiteral("POS Return against %1 — Faulty").arg(sale.doc_number));
    // All three units are back, so even a single one is refused now.
    QVERIFY(!v.recordPosReturn(kTenant, sale, {r}, QString(), QString(), nullptr, &error));
    // Four calls were made and two succeeded: a refused return must leave no credit note behind.
    QCOMPARE(int(v.listDocuments(kTenant, QStringLiteral("credit_note")).size()), 2);
    for (const InventoryItem &i : v.listInventoryItems(kTenant, false)) stock = i.stock_qty;
    // 10 - 3 + 2 + 1: the stock is back where it began, with nothing added by the two refusals.
    QCOMPARE(stock, 10.0);
}

// A returned line without serials takes the first n serials of the sold line
// (n = the quantity rounded, at least one); a line with its own serials uses
// only those. They go back in stock and lose their sale details; the others
// stay sold.
void TestTillReturn::serialsBackInStock_data()
{
    QTest::addColumn<double>("qty");
    // "given" is what the return line names itself; "back" is what the credit note must list, in
    // this order, and what must be in stock afterwards.
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("back");
    QTest::addRow("two of three: the first two") << 2.0 << QStringList() << QStringList{"SN-A", "SN-B"};
    QTest::addRow("2.6 rounds to all three") << 2.6 << QStringList() << QStringList{"SN-A", "SN-B", "SN-C"};
    QTest::addRow("half a unit: the first one") << 0.5 << QStringList() << QStringList{"SN-A"};
    // The quantity of 1 would pick SN-A from the sale. The line's own SN-C takes precedence.
    QTest::addRow("own serials only") << 1.0 << QStringList{"SN-C"} << QStringList{"SN-C"};
}

void TestTillReturn::serialsBackInStock()
{
    QFETCH(double, qty);
    QFETCH(QStringList, given);
    QFETCH(QStringList, back);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &v = *fresh;
    InventoryItem phone = product(QStringLiteral("phone"), 20000, 0);
    phone.track_serials = true;
    QVERIFY(v.saveInventoryItem(phone, false));
    const QStringList all{QStringLiteral("SN-A"), QStringLiteral("SN-B"), QStringLiteral("SN-C")};
    QString error;
    // The call reports how many serials it registered. All three have to be there, because the
    // sale below names each of them.
    QCOMPARE(v.registerProductSerial(kTenant, phone.id, QString(), all, 12, true, &error), 3);
    // Read again after the registration, so the cart line carries the product as the vault now
    // holds it and not the local copy made before the serials existed.
    CartLine line = lineOf(stored(v, phone.id), 3);
    line.serial_numbers = all;
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = QStringLiteral("Cash");
    // Gives the sold serials a customer name, so there is something to clear on the returned ones
    // and something to keep on the others.
    sale.customer_name = QStringLiteral("Wanjiru");
    QVERIFY(v.postTillSale(sale, {line}));

    PosReturnLine r = returnOf(sale.line_items[0], qty);
    r.serial_numbers = given;
    FinancialDocument cn;
    QVERIFY2(v.recordPosReturn(kTenant, sale, {r}, QString(), QString(), &cn, &error), qPrintable(error));
    QCOMPARE(cn.line_items.size(), 1);
    // Compares the order too: the serials have to come in the order of the sold line.
    QCOMPARE(cn.line_items[0].serial_numbers, back);

    for (const ProductSerial &s : v.listProductSerials(kTenant, phone.id, QString())) {
        // Both sides are checked: a returned serial must lose every trace of the sale, while one
        // that stayed with the customer must keep its sale number and name.
        if (back.contains(s.serial_number)) {
            QCOMPARE(s.status, QStringLiteral("in_stock"));
            QVERIFY2(s.sold_doc_id.isEmpty() && s.sold_doc_number.isEmpty(), qPrintable(s.serial_number));
            QVERIFY2(s.customer_name.isEmpty() && s.customer_phone.isEmpty(), qPrintable(s.serial_number));
            QVERIFY2(s.sold_at.isEmpty() && s.warranty_expires_at.isEmpty(), qPrintable(s.serial_number));
        } else {
            QCOMPARE(s.status, QStringLiteral("sold"));
            QCOMPARE(s.sold_doc_number, sale.doc_number);
            QCOMPARE(s.customer_name, QStringLiteral("Wanjiru"));
        }
    }
    // The count goes through the status filter, and it also catches an empty listing, over which
    // the loop above would check nothing.
    QCOMPARE(int(v.listProductSerials(kTenant, phone.id, QStringLiteral("in_stock")).size()),
             int(back.size()));
}

// Returned variant units go back onto their variant; the product's stock is
// then the sum of its variants, and two variants in one return both count.
void TestTillReturn::variantRestock()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &v = *fresh;
    // The product's 9 is the sum of its variants, 5 small and 4 medium. Selling and returning must
    // keep the two levels in step.
    InventoryItem shirt = product(QStringLiteral("shirt"), 800, 9);
    ProductVariant small, medium;
    small.id = QStringLiteral("S");
    small.name = QStringLiteral("Small");
    small.stock_qty = 5;
    medium.id = QStringLiteral("M");
    medium.name = QStringLiteral("Medium");
    medium.stock_qty = 4;
    shirt.variants = {small, medium};
    InventoryItem mug = product(QStringLiteral("mug"), 300, 10);
    QVERIFY(v.saveInventoryItem(shirt, false));
    QVERIFY(v.saveInventoryItem(mug, false));
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = QStringLiteral("Cash");
    // The lines are addressed by position later on: 0 is the small shirt, 1 the medium and 2 the
    // mug, in the order they are given here.
    QVERIFY(v.postTillSale(sale, {lineOf(shirt, 3, QStringLiteral("S")),
                                  lineOf(shirt, 2, QStringLiteral("M")), lineOf(mug, 4)}));
    QCOMPARE(stored(v, QStringLiteral("shirt")).stock_qty, 4.0); // S 2 + M 2

    FinancialDocument cn;
    QString error;
    // Two lines of this return change the same product. If the second were worked out from the
    // variants as they stood before the first, it would undo it: small would be back at 2 instead
    // of 4.
    QVERIFY2(v.recordPosReturn(kTenant, sale,
                               {returnOf(sale.line_items[0], 2), returnOf(sale.line_items[1], 1),
                                returnOf(sale.line_items[2], 3)},
                               QString(), QString(), &cn, &error),
             qPrintable(error));
    const InventoryItem after = stored(v, QStringLiteral("shirt"));
    QCOMPARE(after.variants.size(), 2);
    QCOMPARE(after.variants[0].id, QStringLiteral("S"));
    QCOMPARE(after.variants[0].stock_qty, 4.0); // 5 - 3 + 2
    QCOMPARE(after.variants[1].stock_qty, 3.0); // 4 - 2 + 1
    // 4 small + 3 medium.
    QCOMPARE(after.stock_qty, 7.0);
    QCOMPARE(after.variants[0].name, QStringLiteral("Small")); // the rest of the variant is kept
    QCOMPARE(stored(v, QStringLiteral("mug")).stock_qty, 9.0); // 10 - 4 + 3
    QCOMPARE(cn.line_items.size(), 3);
    // The note keeps the variant of each line, so it shows which size came back and not just that
    // shirts did.
    QCOMPARE(cn.line_items[0].variant_id, QStringLiteral("S"));
    QCOMPARE(cn.line_items[1].variant_id, QStringLiteral("M"));
}

void TestTillReturn::auditRow_data()
{
    // "reason" is what the cashier typed, "auditReason" the text that must end up in the summary.
    // A reason made only of spaces counts as none and gets the standard wording.
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("auditReason");
    QTest::addRow("with a reason, trimmed") << "  Faulty seal "
                                            << "Faulty seal";
    QTest::addRow("without a reason") << "   "
                                      << "POS Return";
}

// One "pos_return" warning in the business's audit chain, naming the note,
// its amount and the sale.
void TestTillReturn::auditRow()
{
    QFETCH(QString, reason);
    QFETCH(QString, auditReason);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &v = *fresh;
    const InventoryItem kettle = product(QStringLiteral("kettle"), 1500, 5);
    QVERIFY(v.saveInventoryItem(kettle, false));
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = QStringLiteral("Cash");
    QVERIFY(v.postTillSale(sale, {lineOf(kettle, 1)}));
    // Counted after the sale, so whatever the setup has logged by now drops out of the comparison.
    // Both listings use the same limit of 1000, and the difference holds only while the chain is
    // shorter than that.
    const std::size_t before = v.listSecurityAuditEvents(kTenant, 1000).size();

    FinancialDocument cn;
    QVERIFY(v.recordPosReturn(kTenant, sale, {returnOf(sale.line_items[0], 1)}, QString(), reason, &cn));
    const auto events = v.listSecurityAuditEvents(kTenant, 1000);
    QCOMPARE(events.size(), before + 1);
    const SecurityAuditEvent &e = events.front(); // newest first
    QCOMPARE(e.event_type, QStringLiteral("pos_return"));
    QCOMPARE(e.severity, QStringLiteral("warning"));
    // The amount is written with two decimals, for example 1740.00. Passing all five texts in one
    // arg() call fills the markers in a single pass, so a percent sign inside a reason is not
    // taken for another marker.
    QCOMPARE(e.summary, QStringLiteral("Issued Credit Note %1 (%2 %3) against %4 — Reason: %5")
                            .arg(cn.doc_number, cn.currency, QString::number(cn.grand_total, 'f', 2),
                                 sale.doc_number, auditReason));
    QVERIFY(cn.doc_number.startsWith(QLatin1String("CRN")));
}

// The restocked product is queued with the five keys the sync expects, and
// the credit note with its own row.
void TestTillReturn::outboxRows()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &v = *fresh;
    // Saved with a product stock of 0 but 5 units on its variant. The stock expected in the
    // payload below is therefore one that can only come from the variant.
    InventoryItem shirt = product(QStringLiteral("shirt"), 800, 0);
    ProductVariant small;
    small.id = QStringLiteral("S");
    small.name = QStringLiteral("Small");
    small.stock_qty = 5;
    shirt.variants = {small};
    QVERIFY(v.saveInventoryItem(shirt, false));
    // A service without stock keeping is returned together with the shirt. It belongs on the
    // credit note but has no stock to put back, so it must not add a row to the queue.
    InventoryItem service = product(QStringLiteral("fitting"), 200, 0);
    service.track_inventory = false;
    QVERIFY(v.saveInventoryItem(service, false));
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = QStringLiteral("Cash");
    QVERIFY(v.postTillSale(sale, {lineOf(shirt, 2, QStringLiteral("S")), lineOf(service, 1)}));
    // Saving the products and posting the sale may have queued rows already. Their number is also
    // the index of the first row the return adds, which relies on the listing running from oldest
    // to newest.
    const std::size_t queued = v.listOutbox(kTenant, true).size();

    FinancialDocument cn;
    QVERIFY(v.recordPosReturn(kTenant, sale,
                              {returnOf(sale.line_items[0], 1), returnOf(sale.line_items[1], 1)}, QString(),
                              QString(), &cn));
    const auto rows = v.listOutbox(kTenant, true);
    QCOMPARE(rows.size(), queued + 2); // the shirt and the note; the untracked service moves no stock
    const SyncOutboxEntry &stock = rows[queued];
    QCOMPARE(stock.entity_type, QStringLiteral("inventory_item"));
    QCOMPARE(stock.operation, QStringLiteral("update"));
    QCOMPARE(stock.entity_id, shirt.id);
    QCOMPARE(stock.local_uuid, shirt.id);
    const QJsonObject payload = jsonOf(stock.payload);
    // QJsonObject hands out its keys sorted, so this list has to stay in alphabetical order.
    // Comparing the whole list also fails on an extra key, not just on a missing one.
    const QStringList keys = {"id", "name", "stock_qty", "unit_price", "variants"};
    QCOMPARE(payload.keys(), keys);
    QCOMPARE(payload.value("id").toString(), shirt.id);
    QCOMPARE(payload.value("name").toString(), shirt.name);
    QCOMPARE(payload.value("unit_price").toDouble(), 800.0);
    // The product's own figure follows its variants: it is 4 here, the same as the single entry in
    // the variants array.
    QCOMPARE(payload.value("stock_qty").toDouble(), 4.0); // variant S: 5 - 2 + 1
    const QJsonArray variants = payload.value("variants").toArray();
    QCOMPARE(variants.size(), 1);
    QCOMPARE(variants[0].toObject().value("id").toString(), QStringLiteral("S"));
    QCOMPARE(variants[0].toObject().value("stock_qty").toDouble(), 4.0);

    // The note is queued behind the stock it moved, so the order of the two rows is part of what
    // is checked.
    const SyncOutboxEntry &note = rows[queued + 1];
    QCOMPARE(note.entity_type, QStringLiteral("document"));
    QCOMPARE(note.entity_id, cn.id);
    // The payload must carry the number the caller got back, so that the queued note and the one
    // in hand are the same document.
    QCOMPARE(jsonOf(note.payload).value("doc_type").toString(), QStringLiteral("credit_note"));
    QCOMPARE(jsonOf(note.payload).value("doc_number").toString(), cn.doc_number);
}

void TestTillReturn::customerCopiedOntoTheNote_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("email");
    QTest::addRow("a named customer") << "Achieng Otieno"
                                      << "0712 345 678"
                                      << "achieng@example.com";
    // No name, phone or e-mail: the note must stay as blank as the sale and must not get a
    // customer from anywhere else.
    QTest::addRow("a walk-in") << ""
                               << ""
                               << "";
}

// The note is for the sale's customer: name, phone and e-mail as on the sale,
// and the sale's customer id when it had one; no other key of the sale's
// metadata comes along.
void TestTillReturn::customerCopiedOntoTheNote()
{
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, email);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &v = *fresh;
    const InventoryItem kettle = product(QStringLiteral("kettle"), 1500, 5);
    QVERIFY(v.saveInventoryItem(kettle, false));
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = QStringLiteral("Cash");
    sale.customer_name = name;
    sale.customer_phone = phone;
    sale.customer_email = email;
    // A key of no meaning to the return, set before posting so that it is part of the stored sale.
    // If the note copied the metadata wholesale, it would turn up there.
    sale.metadata = QStringLiteral("{\"till_note\":\"keep out\"}");
    QVERIFY(v.postTillSale(sale, {lineOf(kettle, 1)}));
    // A named buyer is on file after the sale; a walk-in is not.
    const QString customerId = jsonOf(sale.metadata).value("customer_id").toString();
    // Posting adds the customer id to the sale's metadata. It must be there for the named buyer
    // and missing for the walk-in, or the comparisons with the note below would prove nothing.
    QCOMPARE(customerId.isEmpty(), name.isEmpty());

    FinancialDocument cn;
    // The spaces around the method are there to be trimmed, in the note's payment method as well
    // as in the refund_method of its metadata.
    QVERIFY(v.recordPosReturn(kTenant, sale, {returnOf(sale.line_items[0], 1)}, QStringLiteral(" M-Pesa "),
                              QStringLiteral("Wrong size"), &cn));
    QCOMPARE(cn.customer_name, name);
    QCOMPARE(cn.customer_phone, phone);
    QCOMPARE(cn.customer_email, email);
    QCOMPARE(cn.payment_method, QStringLiteral("M-Pesa"));
    const QJsonObject noteMeta = jsonOf(cn.metadata);
    QCOMPARE(noteMeta.value("customer_id").toString(), customerId);
    // An absent key and an empty value both read as an empty string above. This line tells them
    // apart: a walk-in's note must not have the key at all.
    QCOMPARE(noteMeta.contains("customer_id"), !customerId.isEmpty());
    QVERIFY(!noteMeta.contains("till_note"));
    // These two keys tie the note to its sale, by id and by the number printed on the receipt.
    QCOMPARE(noteMeta.value("original_doc_id").toString(), sale.id);
    QCOMPARE(noteMeta.value("original_doc_number").toString(), sale.doc_number);
    QCOMPARE(noteMeta.value("refund_method").toString(), QStringLiteral("M-Pesa"));
    QCOMPARE(noteMeta.value("return_reason").toString(), QStringLiteral("Wrong size"));

    // The note as stored carries the same customer.
    bool found = false;
    // The checks so far used the document handed back to the caller. This looks the note up by its
    // id among the stored ones; without the flag a note that was never saved would go unnoticed.
    for (const FinancialDocument &d : v.listDocuments(kTenant, QStringLiteral("credit_note"))) {
        if (d.id != cn.id) continue;
        found = true;
        QCOMPARE(d.customer_name, name);
        QCOMPARE(d.customer_phone, phone);
        QCOMPARE(d.customer_email, email);
        QCOMPARE(jsonOf(d.metadata).value("customer_id").toString(), customerId);
    }
    QVERIFY(found);
}

void TestTillReturn::currencyFallback_data()
{
    QTest::addColumn<QString>("saleCurrency");
    QTest::addColumn<QString>("baseCurrency");
    QTest::addColumn<QString>("noteCurrency");
    QTest::addRow("the sale's own") << "USD"
                                    << "UGX"
                                    << "USD";
    QTest::addRow("else the business's base currency") << ""
                                                       << "UGX"
                                                       << "UGX";
    QTest::addRow("else shillings") << ""
                                    << ""
                                    << "KES";
}

void TestTillReturn::currencyFallback()
{
    QFETCH(QString, saleCurrency);
    QFETCH(QString, baseCurrency);
    QFETCH(QString, noteCurrency);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &v = *fresh;
    const InventoryItem kettle = product(QStringLiteral("kettle"), 1500, 5);
    QVERIFY(v.saveInventoryItem(kettle, false));
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = QStringLiteral("Cash");
    QVERIFY(v.postTillSale(sale, {lineOf(kettle, 1)}));
    // Set after posting and only on the caller's copy, so each row decides what currency the
    // return is handed.
    sale.currency = saleCurrency; // as the wizard read it back
    // Loads the profile, changes one field and saves it, which leaves the other settings as they
    // were. It happens after the sale, so the sale itself was posted under the old base currency.
    TenantProfile profile = v.loadTenantProfile();
    profile.base_currency = baseCurrency;
    v.saveTenantProfile(profile);

    FinancialDocument cn;
    QVERIFY(v.recordPosReturn(kTenant, sale, {returnOf(sale.line_items[0], 1)}, QString(), QString(), &cn));
    QCOMPARE(cn.currency, noteCurrency);
    bool found = false;
    // Looks for one stored note that matches in both id and currency, so the fallback has to be
    // saved with the note and not only filled in for the caller.
    for (const FinancialDocument &d : v.listDocuments(kTenant, QStringLiteral("credit_note")))
        found = found || (d.id == cn.id && d.currency == noteCurrency);
    QVERIFY(found);
}

void TestTillReturn::refundsWhatWasPaid_data()
{
    QTest::addColumn<QList<double>>("discounts"); // one cart line of the product per entry, one unit each
    // Taken off the sale's total including tax. 0 means that no promotion is written into the
    // metadata at all.
    QTest::addColumn<double>("promotion");
    QTest::addColumn<QList<double>>("returns"); // units returned by each credit note, one after the other
    QTest::addColumn<double>("paid");
    QTest::addColumn<QList<double>>("refunds");
    // 100 + 16 % a unit: five at 90 % off and one at full price pay 174.
    QTest::addRow("discounted units with one at full price")
        << QList<double>{90, 90, 90, 90, 90, 0} << 0.0 << QList<double>{6} << 174.0 << QList<double>{174};
    // Units of one product are refunded at their average: 174 / 6 = 29 each, so 4 bring 116 and
    // the other 2 bring 58. Which of the six was the full-price one makes no difference.
    QTest::addRow("the same in two returns") << QList<double>{90, 90, 90, 90, 90, 0} << 0.0
                                             << QList<double>{4, 2} << 174.0 << QList<double>{116, 58};
    // 1,000 off a sale of 1,160 (ten units): 160 was paid.
    QTest::addRow("promotion spread over the units")
        << QList<double>(10, 0.0) << 1000.0 << QList<double>{10} << 160.0 << QList<double>{160};
    // 160 paid for ten units is 16 each, so five bring 80 both times.
    QTest::addRow("half of a promoted sale")
        << QList<double>(10, 0.0) << 1000.0 << QList<double>{5, 5} << 160.0 << QList<double>{80, 80};
}

// A return pays back what the units cost the customer: each line's own net
// price, the sale's promotion spread over its lines, and never more in all
// than was paid for the sale.
void TestTillReturn::refundsWhatWasPaid()
{
    QFETCH(QList<double>, discounts);
    QFETCH(double, promotion);
    QFETCH(QList<double>, returns);
    QFETCH(double, paid);
    QFETCH(QList<double>, refunds);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &v = *fresh;
    InventoryItem kettle = product(QStringLiteral("kettle"), 100, 50);
    kettle.tax_rate = 16;
    QVERIFY(v.saveInventoryItem(kettle, false));
    std::vector<CartLine> cart;
    for (const double discount : discounts) {
        CartLine l = lineOf(kettle, 1);
        l.discount_percent = discount;
        cart.push_back(l);
    }
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = QStringLiteral("Cash");
    // The promotion reaches the vault through this metadata key. Posting takes it off the total:
    // ten units at 116 are 1,160, less 1,000 leaves 160.
    if (promotion > 0) sale.metadata = QStringLiteral("{\"promo_discount_amt\":%1}").arg(promotion);
    QVERIFY(v.postTillSale(sale, cart));
    // Confirms the amount paid before any return, so that a wrong refund further down cannot be
    // caused by a wrongly priced sale.
    QCOMPARE(sale.grand_total, paid);

    double refunded = 0;
    for (int i = 0; i < returns.size(); ++i) {
        // Each step names the first sold line but may ask for more than the one unit its cart line
        // had. What counts is how many units of the product the whole sale holds.
        PosReturnLine r = returnOf(sale.line_items[0], returns[i]);
        r.unit_price = 100; // the list price the wizard shows; never what is refunded
        FinancialDocument cn;
        QString error;
        QVERIFY2(v.recordPosReturn(kTenant, sale, {r}, QString(), QString(), &cn, &error), qPrintable(error));
        QCOMPARE(cn.grand_total, refunds[i]);
        refunded += cn.grand_total;
    }
    // Half a cent of room for adding up doubles; a refund that is a whole cent too high would
    // still fail.
    QVERIFY(refunded <= paid + 0.005);
    // Everything is back: nothing more to return, nothing more to refund.
    QString error;
    // A further unit must be refused although the sale itself is still there and unchanged.
    QVERIFY(!v.recordPosReturn(kTenant, sale, {returnOf(sale.line_items[0], 1)}, QString(), QString(),
                               nullptr, &error));
}

void TestTillReturn::onlySalesCanBeReturned_data()
{
    QTest::addColumn<QString>("docType");
    QTest::addRow("a quote") << "quote";
    QTest::addRow("a credit note") << "credit_note";
    QTest::addRow("a purchase order") << "purchase_order";
}

void TestTillReturn::onlySalesCanBeReturned()
{
    QFETCH(QString, docType);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &v = *fresh;
    const InventoryItem kettle = product(QStringLiteral("kettle"), 300, 5);
    QVERIFY(v.saveInventoryItem(kettle, false));
    // The document is saved directly and not posted as a sale, because the till cannot post these
    // types. It moves no stock, which is why the kettle must still be at 5 in the end.
    FinancialDocument doc;
    doc.id = VaultCore::newUuid();
    doc.tenant_id = kTenant;
    doc.doc_type = docType;
    // Paid, with a total and a line that matches the return. That leaves the document's type as
    // the reason for refusing it.
    doc.status = QStringLiteral("paid");
    doc.doc_number = v.nextDocumentNumber(kTenant, docType);
    DocumentLineItem line;
    line.item_id = kettle.id;
    line.name = kettle.name;
    line.qty = 1;
    line.unit_price = 300;
    doc.line_items = {line};
    doc.subtotal = 300;
    doc.tax_total = 48;
    doc.grand_total = 348;
    QVERIFY(v.saveDocument(doc, false));

    QString error;
    QVERIFY(!v.recordPosReturn(kTenant, doc, {returnOf(line, 1)}, QString(), QString(), nullptr, &error));
    // The exact message matters here: a refusal for another reason, such as a quantity or a
    // missing sale, would not show that the type was checked.
    QCOMPARE(
        error,
        QStringLiteral("%1 is not a sale: only receipts and invoices can be returned.").arg(doc.doc_number));
    // In the credit note row the document saved above is itself listed, so one is expected there.
    // None may come from the refused return.
    QVERIFY(v.listDocuments(kTenant, QStringLiteral("credit_note")).size() ==
            (docType == "credit_note" ? 1u : 0u));
    QCOMPARE(stored(v, kettle.id).stock_qty, 5.0);
}

// The sale is read again as stored: a copy with other lines or prices, or of
// a sale that is not there, refunds nothing it did not sell.
void TestTillReturn::storedSaleNotTheCallersCopy()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &v = *fresh;
    const InventoryItem kettle = product(QStringLiteral("kettle"), 200, 5);
    QVERIFY(v.saveInventoryItem(kettle, false));
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = QStringLiteral("Cash");
    QVERIFY(v.postTillSale(sale, {lineOf(kettle, 1)}));

    FinancialDocument copy = sale;
    // The copy keeps the real sale's id and claims five units at 2,000 each instead of one at 200.
    copy.line_items[0].qty = 5;
    copy.line_items[0].unit_price = 2000;
    FinancialDocument cn;
    QString error;
    QVERIFY(!v.recordPosReturn(kTenant, copy, {returnOf(copy.line_items[0], 5)}, QString(), QString(), &cn,
                               &error));
    // The limit of 1 comes from the stored line, not from the 5 in the copy.
    QCOMPARE(error, QStringLiteral("Only 1 of %1 can still be returned against %2 (0 already returned).")
                        .arg(copy.line_items[0].name, sale.doc_number));
    // With a quantity the stored sale allows, the same altered copy is accepted, because the id
    // leads to the real sale.
    QVERIFY(v.recordPosReturn(kTenant, copy, {returnOf(copy.line_items[0], 1)}, QString(), QString(), &cn,
                              &error));
    // The refund is the whole amount paid for the one kettle at 200; the copy's price of 2,000 has
    // no effect.
    QCOMPARE(cn.grand_total, sale.grand_total);

    // Everything matches the real sale except the id. The sale is looked up by that id alone, so
    // the matching number and lines do not help.
    FinancialDocument unknown = sale;
    unknown.id = VaultCore::newUuid();
    QVERIFY(!v.recordPosReturn(kTenant, unknown, {returnOf(sale.line_items[0], 1)}, QString(), QString(),
                               nullptr, &error));
    QCOMPARE(error, QStringLiteral("The sale was not found."));
}

void TestTillReturn::previewIsTheRefund_data()
{
    // One product per sold line; each return step names the units of each line.
    QTest::addColumn<QString>("currency");
    QTest::addColumn<double>("taxRate");
    // Prices, quantities and discounts run in parallel, one entry per sold line, and have to be of
    // equal length: the loop runs over the prices and uses the same index in the other two.
    QTest::addColumn<QList<double>>("prices");
    QTest::addColumn<QList<double>>("quantities");
    QTest::addColumn<QList<double>>("discounts");
    QTest::addColumn<double>("promotion");
    QTest::addColumn<double>("paid");
    // The outer list holds the returns in order; each inner list holds the units per sold line,
    // where 0 leaves a line out of that return.
    QTest::addColumn<QList<QList<double>>>("returns");
    // One total per return, tax included. In each row they add up to exactly what was paid.
    QTest::addColumn<QList<double>>("refunds");
    // 90 a unit after the line's 10 %, with 16 % tax: 104.40 a unit.
    QTest::addRow("line discount, returned in two")
        << "KES" << 16.0 << QList<double>{100} << QList<double>{3} << QList<double>{10} << 0.0 << 313.2
        << QList<QList<double>>{{2}, {1}} << QList<double>{208.8, 104.4};
    // 1,000 off 1,160: 16 of every 116 was paid.
    QTest::addRow("sale discount spread over the units")
        << "KES" << 16.0 << QList<double>{100} << QList<double>{10} << QList<double>{0} << 1000.0 << 160.0
        << QList<QList<double>>{{3}, {7}} << QList<double>{48, 112};
    // 522.00 + 347.9652 before the sale's 50 off: 819.97 paid, all of it back
    // over two returns that each take part of both lines.
    QTest::addRow("line and sale discounts, tax, two lines in part")
        << "KES" << 16.0 << QList<double>{250, 99.99} << QList<double>{2, 3} << QList<double>{10, 0} << 50.0
        << 819.97 << QList<QList<double>>{{1, 2}, {1, 1}} << QList<double>{464.65, 355.32};
    // 1.5 x 160 = 240, less 5 % is 228, so each half of the quantity brings back 114. Quantities
    // need not be whole numbers.
    QTest::addRow("half units by weight")
        << "KES" << 0.0 << QList<double>{160} << QList<double>{1.5} << QList<double>{5} << 0.0 << 228.0
        << QList<QList<double>>{{0.75}, {0.75}} << QList<double>{114, 114};
    // 10.125 a unit rounds to 10.13 on its own: after the first, only 10.12
    // of the 20.25 paid is left, one cent below what the second unit is worth.
    QTest::addRow("one cent below the cap")
        << "KES" << 0.0 << QList<double>{10.125} << QList<double>{2} << QList<double>{0} << 0.0 << 20.25
        << QList<QList<double>>{{1}, {1}} << QList<double>{10.13, 10.12};
    // The same in a currency of whole units: 1,000.5 is paid as 1,001.
    QTest::addRow("one unit below the cap, whole shillings")
        << "UGX" << 0.0 << QList<double>{333.5} << QList<double>{3} << QList<double>{0} << 0.0 << 1001.0
        << QList<QList<double>>{{1}, {1}, {1}} << QList<double>{334, 334, 333};
}

// What the till shows before a return is what the return then refunds, to
// the cent, and neither passes what was paid.
void TestTillReturn::previewIsTheRefund()
{
    QFETCH(QString, currency);
    QFETCH(double, taxRate);
    QFETCH(QList<double>, prices);
    QFETCH(QList<double>, quantities);
    QFETCH(QList<double>, discounts);
    QFETCH(double, promotion);
    QFETCH(double, paid);
    QFETCH(QList<QList<double>>, returns);
    QFETCH(QList<double>, refunds);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &v = *fresh;
    std::vector<CartLine> cart;
    for (int i = 0; i < prices.size(); ++i) {
        InventoryItem p = product(QStringLiteral("p%1").arg(i), prices[i], 50);
        // The currency is set on the product and on the sale alike. It decides the rounding: to
        // cents for KES, to whole units for UGX.
        p.currency = currency;
        p.tax_rate = taxRate;
        // A rate of 0 also makes the product untaxed, so those rows pay the bare price.
        p.is_taxable = taxRate > 0;
        QVERIFY(v.saveInventoryItem(p, false));
        CartLine l = lineOf(p, quantities[i]);
        l.discount_percent = discounts[i];
        cart.push_back(l);
    }
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.currency = currency;
    sale.payment_method = QStringLiteral("Cash");
    if (promotion > 0) sale.metadata = QStringLiteral("{\"promo_discount_amt\":%1}").arg(promotion);
    QVERIFY(v.postTillSale(sale, cart));
    QCOMPARE(sale.grand_total, paid);

    double refunded = 0;
    for (int step = 0; step < returns.size(); ++step) {
        std::vector<PosReturnLine> lines;
        // Leaves out lines with nothing to return. The index also picks the sold line, which works
        // because each cart line is a product of its own and the sale keeps their order.
        for (int i = 0; i < returns[step].size(); ++i)
            if (returns[step][i] > 0) lines.push_back(returnOf(sale.line_items[i], returns[step][i]));
        // Taken anew in each step, since the earlier returns have already added notes and stock.
        const std::size_t notesBefore = v.listDocuments(kTenant, QStringLiteral("credit_note")).size();
        const double stockBefore = stored(v, QStringLiteral("p0")).stock_qty;

        FinancialDocument preview;
        QString error;
        // The preview has to come before the return in each step. Afterwards fewer units and less
        // money are left, and it would answer for a different situation.
        QVERIFY2(v.previewPosReturn(kTenant, sale, lines, &preview, &error), qPrintable(error));
        // The preview writes nothing.
        QCOMPARE(v.listDocuments(kTenant, QStringLiteral("credit_note")).size(), notesBefore);
        QCOMPARE(stored(v, QStringLiteral("p0")).stock_qty, stockBefore);

        FinancialDocument cn;
        QVERIFY2(v.recordPosReturn(kTenant, sale, lines, QString(), QString(), &cn, &error),
                 qPrintable(error));
        // The preview is held against the fixed figure and the note against the preview. In the
        // row with two lines, 819.97 of 869.9652 was paid; the first return is worth 261 +
        // 231.9768 = 492.9768 before the discount, and its share of that is 464.65.
        QCOMPARE(preview.grand_total, refunds[step]);
        QCOMPARE(cn.grand_total, preview.grand_total);
        // Net and tax are compared on their own, because two notes with the same total could still
        // divide it differently.
        QCOMPARE(cn.subtotal, preview.subtotal);
        QCOMPARE(cn.tax_total, preview.tax_total);
        QCOMPARE(cn.currency, preview.currency);
        // Has to come before the loop, which uses the note's index on the preview's lines. A
        // failing QCOMPARE leaves the function, so the loop never runs past the end.
        QCOMPARE(cn.line_items.size(), preview.line_items.size());
        for (int i = 0; i < cn.line_items.size(); ++i) {
            QCOMPARE(cn.line_items[i].qty, preview.line_items[i].qty);
            QCOMPARE(cn.line_items[i].unit_price, preview.line_items[i].unit_price);
        }
        refunded += cn.grand_total;
    }
    // The last return takes what is left and not its rounded share: 10.13 twice would be 20.26
    // where 20.25 was paid.
    QVERIFY(refunded <= paid + 0.005);
}

void TestTillReturn::previewRefusesAsTheReturn_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QList<double>>("earlier"); // units returned before, one credit note each
    QTest::addColumn<QList<double>>("asked");   // units asked for now; empty: no line at all
    QTest::addColumn<QString>("error");         // %1 the line's name, %2 the sale's number
    // An empty list and, in the next row, a line with quantity 0 must give the same answer: a line
    // without units does not count as chosen.
    QTest::addRow("nothing chosen") << "Cash" << QList<double>{} << QList<double>{}
                                    << "Choose at least one line to return.";
    QTest::addRow("only a zero quantity")
        << "Cash" << QList<double>{} << QList<double>{0} << "Choose at least one line to return.";
    QTest::addRow("more than was sold")
        << "Cash" << QList<double>{} << QList<double>{4}
        << "Only 3 of %1 can still be returned against %2 (0 already returned).";
    // Two of three went back earlier, so one is left. The message reports both numbers, which
    // shows that the preview counts earlier credit notes too.
    QTest::addRow("more than is left")
        << "Cash" << QList<double>{2} << QList<double>{3}
        << "Only 1 of %1 can still be returned against %2 (2 already returned).";
    // One of three units is asked for, so the quantity is fine. The refusal comes from the money:
    // nothing has been paid on the sale, so there is nothing to give back.
    QTest::addRow("a credit sale not paid yet")
        << "Credit" << QList<double>{} << QList<double>{1}
        << "Nothing more can be refunded on %2: KES 0.00 was paid and KES 0.00 has been refunded.";
}

// A return the vault would refuse is refused by its preview with the same
// reason, and neither writes anything.
void TestTillReturn::previewRefusesAsTheReturn()
{
    QFETCH(QString, method);
    QFETCH(QList<double>, earlier);
    QFETCH(QList<double>, asked);
    QFETCH(QString, error);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &v = *fresh;
    InventoryItem kettle = product(QStringLiteral("kettle"), 100, 10);
    kettle.tax_rate = 16;
    QVERIFY(v.saveInventoryItem(kettle, false));
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = method;
    sale.customer_name = QStringLiteral("Baraka Hardware");
    QVERIFY(v.postTillSale(sale, {lineOf(kettle, 3)}));
    // These have to succeed, since the refusal under test depends on them. They run before the
    // counts below are taken and so do not show up as changes.
    for (const double units : earlier)
        QVERIFY(
            v.recordPosReturn(kTenant, sale, {returnOf(sale.line_items[0], units)}, QString(), QString()));
    std::vector<PosReturnLine> lines;
    for (const double units : asked)
        lines.push_back(returnOf(sale.line_items[0], units));
    const std::size_t notes = v.listDocuments(kTenant, QStringLiteral("credit_note")).size();
    const double stock = stored(v, kettle.id).stock_qty;
    // Uses replace() and not arg(), which fills the lowest marker present: in the text that has
    // only %2, arg() would put the line's name where the sale's number belongs. A text without
    // markers stays as it is.
    const QString expected = QString(error)
                                 .replace(QLatin1String("%1"), sale.line_items[0].name)
                                 .replace(QLatin1String("%2"), sale.doc_number);

    FinancialDocument preview;
    // Separate strings, so that a message left over from the preview cannot pass for the one of
    // the return.
    QString previewError, returnError;
    QVERIFY(!v.previewPosReturn(kTenant, sale, lines, &preview, &previewError));
    QVERIFY(!v.recordPosReturn(kTenant, sale, lines, QString(), QString(), nullptr, &returnError));
    QCOMPARE(previewError, expected);
    QCOMPARE(returnError, expected);
    // Checked after both calls, so it covers the refused return as well as the preview.
    QCOMPARE(v.listDocuments(kTenant, QStringLiteral("credit_note")).size(), notes);
    QCOMPARE(stored(v, kettle.id).stock_qty, stock);
}

// Runs with a core application and no GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestTillReturn)
#include "tst_tillreturn.moc"
