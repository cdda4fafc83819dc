// The figures and special readings individual records carry: document payment
// figures, line arithmetic, variant and component fallbacks, cut-order measure.

#include "records/Accounting.h"
#include "records/industry/DimensionalCutOrder.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"

#include <QJsonDocument>
#include <QtTest>

using namespace solvanta;

namespace {

// Text that is not valid JSON, or whose top level is not an object, comes back as an empty object
// instead of an error. A typing mistake in a test's JSON therefore shows up as unexpected default
// values.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// Qt Test finds the private slots through the meta-object and pairs a slot with the one of the
// same name ending in _data. The test slot then runs once per row of that table, and QFETCH finds
// a column by its exact name and type.
class RecordFiguresTest : public QObject {
    Q_OBJECT

private slots:
    // The rows fix the order of the rules. A receipt or a status of "paid" settles the whole
    // total; otherwise void documents, quotes and delivery notes carry no figures; what remains
    // uses amount_paid from the metadata, held between zero and the total.
    void paymentFigures_data()
    {
        QTest::addColumn<QString>("docType");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("grandTotal");
        QTest::addColumn<QString>("metadata");
        QTest::addColumn<double>("paid");
        QTest::addColumn<double>("due");

        const QString invoice = QStringLiteral("invoice");
        // The status alone settles the invoice: with no metadata at all, paid is still the full
        // 1000.
        QTest::newRow("paid invoice") << invoice << "paid" << 1000.0 << "" << 1000.0 << 0.0;
        QTest::newRow("part-paid invoice")
            << invoice << "sent" << 1000.0 << R"({"amount_paid":250})" << 250.0 << 750.0;
        // The 1500 recorded is cut to the total of 1000, so the balance ends at 0 and not at -500.
        QTest::newRow("overpaid is capped")
            << invoice << "sent" << 1000.0 << R"({"amount_paid":1500})" << 1000.0 << 0.0;
        // A recorded -20 counts as 0, which keeps the balance at 1000 instead of raising it to
        // 1020.
        QTest::newRow("negative paid is floored")
            << invoice << "sent" << 1000.0 << R"({"amount_paid":-20})" << 0.0 << 1000.0;
        QTest::newRow("metadata not JSON") << invoice << "sent" << 1000.0 << "not json" << 0.0 << 1000.0;
        // The text parses, but an array has no amount_paid member, so the 250 inside it is not
        // taken as a payment.
        QTest::newRow("metadata a JSON array") << invoice << "sent" << 1000.0 << "[250]" << 0.0 << 1000.0;
        QTest::newRow("metadata without the key")
            << invoice << "sent" << 1000.0 << R"({"customer_id":"c1"})" << 0.0 << 1000.0;
        // A number in quotes is not converted: "250" counts as nothing paid and the full 1000
        // stays due.
        QTest::newRow("amount paid as text")
            << invoice << "sent" << 1000.0 << R"({"amount_paid":"250"})" << 0.0 << 1000.0;
        QTest::newRow("partial without metadata") << invoice << "partial" << 640.0 << "" << 0.0 << 640.0;
        // The word "unpaid" does not cancel a recorded part payment: 300 less 100 leaves 200.
        QTest::newRow("unpaid credit sale")
            << invoice << "unpaid" << 300.0 << R"({"amount_paid":100})" << 100.0 << 200.0;
        // Voiding clears both figures, even with 250 on record. Paid plus due therefore does not
        // always add up to the grand total.
        QTest::newRow("void invoice")
            << invoice << "void" << 1000.0 << R"({"amount_paid":250})" << 0.0 << 0.0;
        // The kind settles a receipt, so even a draft one counts as paid in full.
        QTest::newRow("receipt") << "receipt"
                                 << "draft" << 480.0 << "" << 480.0 << 0.0;
        // The receipt rule comes before the void rule. Swapping the two would turn this 480 into
        // 0.
        QTest::newRow("void receipt still paid") << "receipt"
                                                 << "void" << 480.0 << "" << 480.0 << 0.0;
        // A quote is not a debt, so the recorded 300 is ignored and nothing is due.
        QTest::newRow("quote") << "quote"
                               << "sent" << 900.0 << R"({"amount_paid":300})" << 0.0 << 0.0;
        // The "paid" status is tested before the kind, so a quote so marked reports its full 900
        // as paid.
        QTest::newRow("quote marked paid") << "quote"
                                           << "paid" << 900.0 << "" << 900.0 << 0.0;
        QTest::newRow("delivery note") << "delivery_note"
                                       << "sent" << 900.0 << "" << 0.0 << 0.0;
        QTest::newRow("delivery note marked paid") << "delivery_note"
                                                   << "paid" << 900.0 << "" << 900.0 << 0.0;
        // Purchase orders follow the same sum as invoices: 5000 less 1250.5 leaves 3749.5.
        QTest::newRow("purchase order part-paid")
            << "purchase_order"
            << "partial" << 5000.0 << R"({"amount_paid":1250.5})" << 1250.5 << 3749.5;
        // The capital letter stops "Paid" from matching, so the invoice falls through to its empty
        // metadata and the whole 1000 is due.
        QTest::newRow("status compared exactly") << invoice << "Paid" << 1000.0 << "" << 0.0 << 1000.0;
        // "Receipt" is not recognised as a receipt and is handled like an ordinary payable
        // document, with 480 due.
        QTest::newRow("kind compared exactly") << "Receipt"
                                               << "sent" << 480.0 << "" << 0.0 << 480.0;
    }
    void paymentFigures()
    {
        QFETCH(QString, docType);
        QFETCH(QString, status);
        QFETCH(double, grandTotal);
        QFETCH(QString, metadata);
        QFETCH(double, paid);
        QFETCH(double, due);

        FinancialDocument doc;
        doc.doc_type = docType;
        doc.status = status;
        doc.grand_total = grandTotal;
        doc.metadata = metadata;
        // QCOMPARE allows doubles a small relative difference, which shrinks to nothing at zero.
        // The rows expecting 0.0 therefore need an exact zero.
        QCOMPARE(doc.amountPaid(), paid);
        QCOMPARE(doc.balanceDue(), due);
    }

    void newDocument()
    {
        // Nothing is set here, so the checks pin the member defaults that any code creating a
        // blank document starts from.
        const FinancialDocument doc;
        QCOMPARE(doc.doc_type, QStringLiteral("invoice"));
        QCOMPARE(doc.status, QStringLiteral("draft"));
        QCOMPARE(doc.currency, QStringLiteral("KES"));
        QCOMPARE(doc.payment_method, QStringLiteral("Cash"));
        QVERIFY(doc.line_items.isEmpty());
        QCOMPARE(doc.grand_total, 0.0);
        QCOMPARE(doc.subtotal + doc.tax_total + doc.discount_amt, 0.0);
        QVERIFY(!doc.is_synced);

        const DocumentLineItem line;
        QCOMPARE(line.unit, QStringLiteral("pcs"));
        QCOMPARE(line.qty, 1.0);
        // A line made in code starts at 16% tax, while one read from JSON without tax_rate gets 0,
        // as the lineReader rows show. The two defaults differ and must not be merged.
        QCOMPARE(line.tax_rate, 16.0);
        QCOMPARE(line.warranty_months, 0);
    }

    // Lines must survive writing and reading in their original order, along with the rest of the
    // document.
    void documentKeepsItsLines()
    {
        FinancialDocument doc;
        DocumentLineItem a;
        a.name = QStringLiteral("Sugar 2kg");
        a.qty = 2;
        a.unit_price = 190;
        DocumentLineItem b;
        b.name = QStringLiteral("Milk");
        // The second line has just a name, so its remaining fields test that default values also
        // come back unchanged.
        doc.line_items = {a, b};
        const FinancialDocument back = FinancialDocument::fromJson(doc.toJson());
        QCOMPARE(back.line_items.size(), 2);
        QCOMPARE(back.line_items.at(0).name, QStringLiteral("Sugar 2kg"));
        QCOMPARE(back.line_items.at(1).name, QStringLiteral("Milk"));
        QVERIFY(back == doc);
    }

    // The discount comes off quantity times price first, and tax is then worked out on what is
    // left.
    void lineWriterFigures_data()
    {
        QTest::addColumn<double>("qty");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("tax");
        QTest::addColumn<double>("discountAmount");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("taxAmount");
        QTest::addColumn<double>("total");

        // 2 x 100 is 200; 10% off is 20, leaving 180; 16% of 180 is 28.8, so the total is 208.8.
        // Taxing before the discount would give a tax of 32.
        QTest::newRow("10% off, 16% VAT") << 2.0 << 100.0 << 10.0 << 16.0 << 20.0 << 180.0 << 28.8 << 208.8;
        QTest::newRow("no discount") << 3.0 << 50.0 << 0.0 << 16.0 << 0.0 << 150.0 << 24.0 << 174.0;
        // Quantities may be fractional: 1.5 x 40 is 60, and a zero rate adds nothing.
        QTest::newRow("zero rated") << 1.5 << 40.0 << 0.0 << 0.0 << 0.0 << 60.0 << 0.0 << 60.0;
        // The discount takes the whole 4 x 25, so the tax base is 0 and the 16% rate yields no
        // tax.
        QTest::newRow("full discount") << 4.0 << 25.0 << 100.0 << 16.0 << 100.0 << 0.0 << 0.0 << 0.0;
    }
    void lineWriterFigures()
    {
        QFETCH(double, qty);
        QFETCH(double, price);
        QFETCH(double, discount);
        QFETCH(double, tax);
        QFETCH(double, discountAmount);
        QFETCH(double, subtotal);
        QFETCH(double, taxAmount);
        QFETCH(double, total);

        DocumentLineItem line;
        line.name = QStringLiteral("Service");
        line.qty = qty;
        line.unit_price = price;
        line.discount_percent = discount;
        line.tax_rate = tax;
        const QJsonObject o = line.toJson();
        // These amounts are worked out while writing; the line itself holds just quantity, price
        // and the two percentages.
        QCOMPARE(o.value("discount_amount").toDouble(), discountAmount);
        QCOMPARE(o.value("subtotal").toDouble(), subtotal);
        QCOMPARE(o.value("tax_amount").toDouble(), taxAmount);
        QCOMPARE(o.value("total").toDouble(), total);
        QCOMPARE(o.value("tax_name").toString(), QStringLiteral("VAT"));
        // The name and quantity are also written under a second key each, "description" and
        // "quantity", which the reader accepts as fallbacks too.
        QCOMPARE(o.value("description").toString(), QStringLiteral("Service"));
        QCOMPARE(o.value("quantity").toDouble(), qty);
        // An unset id, an empty serial list and a zero warranty leave their keys out altogether,
        // so a reader must treat a missing key as "none".
        QVERIFY(!o.contains("item_id"));
        QVERIFY(!o.contains("variant_id"));
        QVERIFY(!o.contains("serial_numbers"));
        QVERIFY(!o.contains("warranty_months"));
        QVERIFY(!o.contains("warranty_expires_at"));
        // The two methods must agree with the written subtotal and total, or a figure worked out
        // in the program would differ from the one in the stored line.
        QCOMPARE(line.netAmount(), subtotal);
        QCOMPARE(line.lineTotal(), total);
    }

    // The warranty key is written just for a positive number of months, so both 0 and -3 leave it
    // out.
    void lineOptionalKeys_data()
    {
        QTest::addColumn<int>("warrantyMonths");
        QTest::addColumn<bool>("written");
        QTest::newRow("12 months") << 12 << true;
        QTest::newRow("none") << 0 << false;
        QTest::newRow("negative") << -3 << false;
    }
    void lineOptionalKeys()
    {
        QFETCH(int, warrantyMonths);
        QFETCH(bool, written);
        DocumentLineItem line;
        line.item_id = QStringLiteral("p-1");
        line.warranty_months = warrantyMonths;
        const QJsonObject o = line.toJson();
        QCOMPARE(o.contains("warranty_months"), written);
        // Without this condition the -3 row would fail, because a missing key reads as 0.
        if (written) QCOMPARE(o.value("warranty_months").toInt(), warrantyMonths);
        QCOMPARE(o.value("item_id").toString(), QStringLiteral("p-1"));
        // A negative warranty comes back as none.
        QCOMPARE(DocumentLineItem::fromJson(o).warranty_months, written ? warrantyMonths : 0);
    }

    // Fallbacks differ from field to field. For the quantity, the mere presence of "qty" shuts out
    // "quantity"; for the name and price, the newer key must also hold the right type.
    void lineReader_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("qty");
        QTest::addColumn<double>("unitPrice");
        QTest::addColumn<double>("taxRate");

        // The quantity, price and name all come from the fallback keys, while the missing unit
        // becomes "pcs" and the missing tax rate 0.
        QTest::newRow("older keys") << R"({"quantity":3,"price":50,"description":"Bread"})"
                                    << "Bread"
                                    << "pcs" << 3.0 << 50.0 << 0.0;
        // "qty" is present, so "quantity" is never consulted; its text value is not a number, so
        // the result is the default 1, neither 2 nor 5.
        QTest::newRow("qty wins even when not a number") << R"({"qty":"2","quantity":5,"name":"Eggs"})"
                                                         << "Eggs"
                                                         << "pcs" << 1.0 << 0.0 << 0.0;
        // A null value still counts as the key being present, so the 5 is ignored and the default
        // 1 applies.
        QTest::newRow("null qty still wins") << R"({"qty":null,"quantity":5})"
                                             << "Item"
                                             << "pcs" << 1.0 << 0.0 << 0.0;
        // An empty string is valid text and is kept, so neither "Tea" nor the default "Item"
        // replaces it.
        QTest::newRow("empty name counts") << R"({"name":"","description":"Tea"})"
                                           << ""
                                           << "pcs" << 1.0 << 0.0 << 0.0;
        // The 7 is not text, so the name moves on to the description instead of becoming "7".
        QTest::newRow("name not text uses description") << R"({"name":7,"description":"Tea"})"
                                                        << "Tea"
                                                        << "pcs" << 1.0 << 0.0 << 0.0;
        QTest::newRow("no name at all") << R"({"unit":"kg","tax_rate":8})"
                                        << "Item"
                                        << "kg" << 1.0 << 0.0 << 8.0;
        QTest::newRow("unit_price wins over price") << R"({"unit_price":12.5,"price":99})"
                                                    << "Item"
                                                    << "pcs" << 1.0 << 12.5 << 0.0;
        // Unlike "qty", a unit_price of the wrong type does give way: the text "12.5" is passed
        // over and the 99 from "price" is used.
        QTest::newRow("unit_price as text falls back") << R"({"unit_price":"12.5","price":99})"
                                                       << "Item"
                                                       << "pcs" << 1.0 << 99.0 << 0.0;
    }
    void lineReader()
    {
        QFETCH(QString, json);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(double, qty);
        QFETCH(double, unitPrice);
        QFETCH(double, taxRate);
        // The temporary UTF-8 bytes live until the end of this whole statement, so the pointer
        // stays valid while parse copies them.
        const DocumentLineItem line = DocumentLineItem::fromJson(parse(json.toUtf8().constData()));
        QCOMPARE(line.name, name);
        QCOMPARE(line.unit, unit);
        QCOMPARE(line.qty, qty);
        QCOMPARE(line.unit_price, unitPrice);
        QCOMPARE(line.tax_rate, taxRate);
    }

    void lineSerials()
    {
        // Serials are trimmed, and blank or non-text entries are dropped, so four entries leave
        // two with their order kept.
        const DocumentLineItem line =
            DocumentLineItem::fromJson(parse(R"({"serial_numbers":["  SN-001 ","",42,"SN-002"]})"));
        QCOMPARE(line.serial_numbers, QStringList({QStringLiteral("SN-001"), QStringLiteral("SN-002")}));
        // A bare string is not taken as a list of one; anything but an array gives no serials.
        QVERIFY(DocumentLineItem::fromJson(parse(R"({"serial_numbers":"SN-1"})")).serial_numbers.isEmpty());
    }

    void variantReader()
    {
        // The label, price and qty keys stand in for name, unit_price and stock_qty when those are
        // absent.
        const ProductVariant legacy =
            ProductVariant::fromJson(parse(R"({"label":"Large","price":350,"qty":4})"));
        QCOMPARE(legacy.name, QStringLiteral("Large"));
        QCOMPARE(legacy.unit_price, 350.0);
        QCOMPARE(legacy.stock_qty, 4.0);
        const QJsonObject written = legacy.toJson();
        QCOMPARE(written.value("name").toString(), QStringLiteral("Large"));
        QCOMPARE(written.value("unit_price").toDouble(), 350.0);
        // The fallback keys are read but not written back, so saving a variant once moves it to
        // the newer keys.
        QVERIFY(!written.contains("label"));
        QVERIFY(!written.contains("price"));
        QVERIFY(!written.contains("qty"));
        // The count catches a stray extra key that the checks by name would miss. It has to change
        // when a written field is added or removed.
        QCOMPARE(written.size(), 9);

        // With both keys present the newer one wins, giving 7 and not 4.
        QCOMPARE(ProductVariant::fromJson(parse(R"({"stock_qty":7,"qty":4})")).stock_qty, 7.0);
        // The price falls back by type: "x" is not a number, so 20 is taken from "price", and with
        // no "price" either the result is 0.
        QCOMPARE(ProductVariant::fromJson(parse(R"({"unit_price":"x","price":20})")).unit_price, 20.0);
        QCOMPARE(ProductVariant::fromJson(parse(R"({"unit_price":"x"})")).unit_price, 0.0);
        // As with document lines, an empty name is kept and does not fall through to the label.
        QCOMPARE(ProductVariant::fromJson(parse(R"({"name":"","label":"Small"})")).name, QString());
    }

    // Reading also limits the values: a quantity may not reach zero and a cost may not be
    // negative.
    void componentReader_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("itemId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("qtyPerUnit");
        QTest::addColumn<double>("unitCost");
        QTest::addColumn<bool>("costWritten");

        QTest::newRow("older keys") << R"({"item_id":"flour","name":"Flour","qty":2})"
                                    << "flour"
                                    << "Flour" << 2.0 << 0.0 << false;
        // A stated 0 is raised to 0.0001 so that the quantity per unit stays positive. This
        // differs from a missing quantity, which becomes 1.
        QTest::newRow("zero quantity floored") << R"({"component_item_id":"a","qty_per_unit":0})"
                                               << "a"
                                               << "" << 0.0001 << 0.0 << false;
        // The -5 becomes 0, and a zero cost is then left out on writing.
        QTest::newRow("negative cost floored") << R"({"component_item_id":"a","unit_cost":-5})"
                                               << "a"
                                               << "" << 1.0 << 0.0 << false;
        QTest::newRow("costed") << R"({"component_item_id":"a","qty_per_unit":0.25,"unit_cost":80})"
                                << "a"
                                << "" << 0.25 << 80.0 << true;
        QTest::newRow("nothing") << "{}"
                                 << ""
                                 << "" << 1.0 << 0.0 << false;
    }
    void componentReader()
    {
        QFETCH(QString, json);
        QFETCH(QString, itemId);
        QFETCH(QString, name);
        QFETCH(double, qtyPerUnit);
        QFETCH(double, unitCost);
        QFETCH(bool, costWritten);
        const BomComponent c = BomComponent::fromJson(parse(json.toUtf8().constData()));
        QCOMPARE(c.component_item_id, itemId);
        QCOMPARE(c.component_name, name);
        QCOMPARE(c.qty_per_unit, qtyPerUnit);
        QCOMPARE(c.unit_cost, unitCost);
        const QJsonObject o = c.toJson();
        QCOMPARE(o.contains("unit_cost"), costWritten);
        // A component has three fixed keys, and unit_cost makes a fourth when it is above zero.
        QCOMPARE(o.size(), costWritten ? 4 : 3);
        QVERIFY(o.contains("component_item_id") && o.contains("component_name") &&
                o.contains("qty_per_unit"));
    }

    void newProduct()
    {
        // A product made without settings is active, taxable and counted in stock, but does not
        // ask for serial numbers.
        const InventoryItem item;
        QVERIFY(item.is_active);
        QVERIFY(item.is_taxable);
        QVERIFY(item.track_inventory);
        QVERIFY(!item.track_serials);
        QCOMPARE(item.tax_rate, 16.0);
        QCOMPARE(item.unit, QStringLiteral("pcs"));
        QCOMPARE(item.currency, QStringLiteral("KES"));
        QCOMPARE(item.low_stock_threshold, 10.0);
    }

    void productCarriesVariantsAndComponents()
    {
        InventoryItem item;
        item.name = QStringLiteral("T-shirt");
        ProductVariant v;
        v.name = QStringLiteral("XL");
        v.stock_qty = 3;
        item.variants = {v};
        BomComponent c;
        c.component_item_id = QStringLiteral("blank");
        item.bom = {c};
        const QJsonObject o = item.toJson();
        QCOMPARE(o.value("variants").toArray().size(), 1);
        // The JSON key is "bom_components" although the member is named bom, so renaming either
        // one alone would lose stored recipes.
        QCOMPARE(o.value("bom_components").toArray().size(), 1);
        // Comparing the whole product covers the nested lists too, so a variant or component that
        // lost a field on the way would fail here.
        QVERIFY(InventoryItem::fromJson(o) == item);
    }

    // The measure of one piece is raised to the minimum, multiplied by the number of pieces and
    // then increased by the kerf percentage.
    void cutOrder_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<double>("kerf");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("units");

        // 1.2 x 2.5 is 3 per piece, three pieces make 9, and 10% kerf brings it to 9.9.
        QTest::newRow("area") << "area_sqm" << 1.2 << 2.5 << 3 << 10.0 << 0.25 << 9.9;
        // The 80% is cut to 50%, so 9 becomes 13.5 and not 16.2.
        QTest::newRow("kerf capped at 50%") << "area_sqm" << 1.2 << 2.5 << 3 << 80.0 << 0.25 << 13.5;
        QTest::newRow("negative kerf as none") << "area_sqm" << 1.2 << 2.5 << 3 << -10.0 << 0.25 << 9.0;
        // Width plays no part in this mode: 2.5 x 3 is 7.5, and 10% more is 8.25.
        QTest::newRow("linear metres") << "linear_meter" << 1.2 << 2.5 << 3 << 10.0 << 0.25 << 8.25;
        // The piece measures just 0.2 x 0.3 = 0.06, so the minimum of 0.25 is charged instead.
        QTest::newRow("minimum per piece") << "area_sqm" << 0.2 << 0.3 << 1 << 0.0 << 0.25 << 0.25;
        QTest::newRow("no pieces counts one") << "area_sqm" << 2.0 << 1.0 << 0 << 0.0 << 0.25 << 2.0;
        // Neither a negative size nor a negative minimum may produce a negative charge; the result
        // stops at 0.
        QTest::newRow("negative sizes") << "area_sqm" << -2.0 << 1.0 << 2 << 0.0 << -1.0 << 0.0;
        // An unrecognised mode is measured by area: 2 x 1.5 gives 3, where linear metres would
        // have given 1.5.
        QTest::newRow("mode compared exactly") << "Linear_Meter" << 2.0 << 1.5 << 1 << 0.0 << 0.0 << 3.0;
    }
    void cutOrder()
    {
        QFETCH(QString, mode);
        QFETCH(double, width);
        QFETCH(double, length);
        QFETCH(int, pieces);
        QFETCH(double, kerf);
        QFETCH(double, minimum);
        QFETCH(double, units);
        DimensionalCutOrder order;
        order.pricing_mode = mode;
        order.width_meters = width;
        order.height_or_length_meters = length;
        order.pieces_count = pieces;
        order.kerf_wastage_percent = kerf;
        order.min_chargeable_units_per_piece = minimum;
        // Figures such as 9 x 1.1 are not exact in binary, hence the fixed tolerance. Seventeen
        // digits in the failure message are enough to show the smallest difference between two
        // doubles.
        QVERIFY2(qAbs(order.chargeableUnits() - units) < 1e-9,
                 qPrintable(QString::number(order.chargeableUnits(), 'g', 17)));
    }

    void cutOrderReader()
    {
        // The reader itself raises 0 and -4 to one piece, in addition to the guard inside
        // chargeableUnits.
        QCOMPARE(DimensionalCutOrder::fromJson(parse(R"({"pieces_count":0})")).pieces_count, 1);
        QCOMPARE(DimensionalCutOrder::fromJson(parse(R"({"pieces_count":-4})")).pieces_count, 1);
        QCOMPARE(DimensionalCutOrder::fromJson(parse(R"({"pieces_count":6})")).pieces_count, 6);
        // An empty object yields a usable order: priced by area, with 5% kerf and a minimum of
        // 0.25 per piece.
        const DimensionalCutOrder d = DimensionalCutOrder::fromJson(QJsonObject());
        QCOMPARE(d.pricing_mode, QStringLiteral("area_sqm"));
        QCOMPARE(d.kerf_wastage_percent, 5.0);
        QCOMPARE(d.min_chargeable_units_per_piece, 0.25);
    }

    void partyAndBookDefaults()
    {
        // These starting values are what a new record holds before anyone edits it, so changing
        // one here changes what new customers, suppliers, bills and entries contain.
        const Customer c;
        QCOMPARE(c.price_tier, QStringLiteral("retail"));
        QCOMPARE(c.discount_pct + c.credit_limit + c.opening_debt, 0.0);
        QCOMPARE(c.loyalty_points, 0);

        const Vendor v;
        QCOMPARE(v.payment_terms, QStringLiteral("Net 30"));
        // Account codes are text, not numbers, and are compared as strings.
        QCOMPARE(v.default_expense_code, QStringLiteral("5000"));
        QCOMPARE(v.opening_balance, 0.0);

        const ExpenseBill e;
        // A new expense bill starts as already paid in cash from account 1000, although all its
        // amounts are still zero.
        QCOMPARE(e.record_type, QStringLiteral("expense"));
        QCOMPARE(e.status, QStringLiteral("paid"));
        QCOMPARE(e.payment_method, QStringLiteral("Cash"));
        QCOMPARE(e.currency, QStringLiteral("KES"));
        QCOMPARE(e.expense_account_code, QStringLiteral("6000"));
        QCOMPARE(e.expense_account_name, QStringLiteral("Rent & Lease"));
        QCOMPARE(e.paid_from_account_code, QStringLiteral("1000"));
        QCOMPARE(e.subtotal + e.tax_amount + e.total_amount + e.amount_paid, 0.0);
        QVERIFY(!e.is_reconciled);

        const JournalEntry j;
        QCOMPARE(j.source, QStringLiteral("manual"));
        QVERIFY(j.lines.isEmpty());
        QCOMPARE(j.total_debit + j.total_credit, 0.0);
        QVERIFY(!j.is_reconciled);
    }

    void journalLineReader()
    {
        // The two sides are read independently: the debit given as text becomes 0, while the
        // credit of 12 next to it is kept.
        const JournalLine l =
            JournalLine::fromJson(parse(R"({"account_code":"1200","debit":"50","credit":12})"));
        QCOMPARE(l.account_code, QStringLiteral("1200"));
        QCOMPARE(l.debit, 0.0);
        QCOMPARE(l.credit, 12.0);
        QCOMPARE(l.memo, QString());
        // QJsonObject returns its keys sorted, so this list is alphabetical and not in field
        // order. The empty account name and memo are written as well.
        QCOMPARE(l.toJson().keys(), QStringList({"account_code", "account_name", "credit", "debit", "memo"}));

        JournalEntry entry;
        // The blank second line must survive the trip, since the reader does not drop lines
        // without an account or amount.
        entry.lines = {l, JournalLine{}};
        const JournalEntry copy = entry;
        QVERIFY(copy == entry);
        QCOMPARE(JournalEntry::fromJson(entry.toJson()).lines.size(), 2);
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include has to
// stay below the class, because Q_OBJECT in a .cpp file needs its generated code compiled here.
QTEST_GUILESS_MAIN(RecordFiguresTest)
#include "tst_record_figures.moc"
