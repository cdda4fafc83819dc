// A desk that sells a catalogue product charges that product's VAT as the
// till does: the till's prices are before tax and the product's own rate goes
// on top, so the same product at the same price comes to the same document
// total and the same VAT on the desk as in the till. Each row sells the
// product once at the till and once on the desk, typed as a person would.
#include "BooksCheck.h"
#include "DeskFixture.h"

#include "desks/engine/DeskProductPicker.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Products.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

using namespace solvanta;
using namespace solvanta::test;

namespace {

QString money(double v, int places)
{
    return QLocale(QLocale::English).toString(v, 'f', places);
}

// What the receipt's tenders paid, by method.
std::map<QString, double> legsOf(const FinancialDocument &doc)
{
    std::map<QString, double> legs;
    const QJsonArray split =
        QJsonDocument::fromJson(doc.metadata.toUtf8()).object().value(QLatin1String("split_tenders")).toArray();
    for (const QJsonValue &leg : split)
        legs[leg.toObject().value(QLatin1String("method")).toString()] +=
            leg.toObject().value(QLatin1String("amount")).toDouble();
    if (split.isEmpty()) legs[doc.payment_method] = doc.grand_total;
    return legs;
}

} // namespace

class TestDeskVat : public QObject {
    Q_OBJECT
private slots:
    void aDeskChargesTheProductsVatAsTheTill_data();
    void aDeskChargesTheProductsVatAsTheTill();
    void theCutIsChargedItsMaterialsVat_data();
    void theCutIsChargedItsMaterialsVat();
};

void TestDeskVat::aDeskChargesTheProductsVatAsTheTill_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("product");
    QTest::addColumn<double>("price");   // before tax, as the catalogue holds it
    QTest::addColumn<double>("taxRate"); // the catalogue's rate
    QTest::addColumn<bool>("taxable");
    QTest::addColumn<double>("credit"); // what the trade-in pays of it
    QTest::addColumn<double>("vat");    // what the till charges on it
    QTest::addColumn<QString>("tender"); // the buyer's money
    QTest::addColumn<int>("places");     // how the desk's label shows money

    QTest::newRow("trade-in, A15 at 16 %") << "customer_trade_in" << "Samsung Galaxy A15" << 22000.0 << 16.0 << true
                                           << 5000.0 << 3520.0 << "Cash" << 2;
    QTest::newRow("trade-in, zero-rated") << "customer_trade_in" << "Samsung Galaxy A15" << 22000.0 << 0.0 << true
                                          << 5000.0 << 0.0 << "Cash" << 2;
    QTest::newRow("trade-in, exempt") << "customer_trade_in" << "Samsung Galaxy A15" << 22000.0 << 16.0 << false
                                      << 5000.0 << 0.0 << "Cash" << 2;
    QTest::newRow("trade-in, odd cents at 16 %") << "customer_trade_in" << "Samsung Galaxy A15" << 19999.99 << 16.0
                                                 << true << 5000.0 << 3200.0 << "Cash" << 2;
    QTest::newRow("car dealer, Premio at 16 %") << "car_dealership_deals" << "Toyota Premio" << 1500000.0 << 16.0
                                                << true << 300000.0 << 240000.0 << "Bank Transfer" << 0;
    QTest::newRow("car dealer, zero-rated") << "car_dealership_deals" << "Toyota Premio" << 1500000.0 << 0.0 << true
                                            << 300000.0 << 0.0 << "Bank Transfer" << 0;
    QTest::newRow("car dealer, exempt") << "car_dealership_deals" << "Toyota Premio" << 1500000.0 << 16.0 << false
                                        << 300000.0 << 0.0 << "Bank Transfer" << 0;
}

void TestDeskVat::aDeskChargesTheProductsVatAsTheTill()
{
    QFETCH(QString, desk);
    QFETCH(QString, product);
    QFETCH(double, price);
    QFETCH(double, taxRate);
    QFETCH(bool, taxable);
    QFETCH(double, credit);
    QFETCH(double, vat);
    QFETCH(QString, tender);
    QFETCH(int, places);
    DeskFixture f;
    QVERIFY(f.opened);
    VaultDatabase &v = *f.vault();
    const QString tenant = v.currentTenantId();
    v.ensureDefaultChartOfAccounts(tenant);
    InventoryItem item;
    item.id = QStringLiteral("stock-sold");
    item.tenant_id = tenant;
    item.name = product;
    item.unit_price = price;
    item.cost_price = price * 0.7;
    item.tax_rate = taxRate;
    item.is_taxable = taxable;
    item.stock_qty = 3;
    QVERIFY(v.saveInventoryItem(item, false));

    // The till first: one of it at its price.
    CartLine line;
    line.item = item;
    FinancialDocument till;
    till.tenant_id = tenant;
    till.currency = QStringLiteral("KES");
    till.payment_method = QStringLiteral("Cash");
    QString error;
    QVERIFY2(v.postTillSale(till, {line}, &error), qPrintable(error));
    QCOMPARE(till.tax_total, vat);
    QCOMPARE(till.subtotal, price);

    // Then the desk, at the same price.
    QVERIFY(f.open(desk));
    const bool tradeIn = desk == QLatin1String("customer_trade_in");
    const QString productInput = tradeIn ? QStringLiteral("device") : QStringLiteral("vehicle");
    f.input<DeskProductPicker>(productInput)->setCatalogue(v.catalogueSnapshot(tenant));
    if (tradeIn) {
        f.type(QStringLiteral("customer"), QStringLiteral("Achieng"));
        f.type(QStringLiteral("asset"), QStringLiteral("Samsung Galaxy A12"));
        typeNumber(f.input<QWidget>(QStringLiteral("credit")), credit, 2);
        typeNumber(f.input<QWidget>(QStringLiteral("resale")), credit * 1.2, 2);
        typeNumber(f.input<QWidget>(QStringLiteral("gross")), price, 2);
        choose(f.input<QWidget>(QStringLiteral("pay")), tender);
    } else {
        f.type(QStringLiteral("client"), QStringLiteral("Jane Wanjiku · 23456789"));
        f.type(QStringLiteral("traded"), QStringLiteral("2015 Mazda Demio"));
        typeNumber(f.input<QWidget>(QStringLiteral("qty")), price);
        typeNumber(f.input<QWidget>(QStringLiteral("tradein")), credit);
    }
    f.type(productInput, product);
    QCOMPARE(f.input<DeskProductPicker>(productInput)->productId(), item.id);
    // Before the money is taken, the desk shows what it adds and what the buyer pays.
    const QString shown = f.dialog()->liveLabel(QStringLiteral("pays"))->text();
    QVERIFY2(shown.contains(QStringLiteral("VAT KES ") + money(vat, places)), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Pays KES ") + money(till.grand_total - credit, places)), qPrintable(shown));

    const BooksSnapshot before = BooksSnapshot::take(v, tenant);
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    FinancialDocument sold;
    for (const FinancialDocument &d : f.receipts())
        if (d.doc_number != till.doc_number) sold = d;
    QVERIFY2(!sold.doc_number.isEmpty(), "the desk issued no receipt");
    QCOMPARE(sold.subtotal, till.subtotal);
    QCOMPARE(sold.tax_total, till.tax_total);
    QCOMPARE(sold.grand_total, till.grand_total);
    QCOMPARE(sold.line_items.size(), 1);
    QCOMPARE(sold.line_items.front().item_id, item.id);
    QCOMPARE(sold.line_items.front().tax_rate, taxable ? taxRate : 0.0);
    // The trade-in pays its credit; the buyer's money the rest, VAT and all.
    const std::map<QString, double> legs = legsOf(sold);
    QCOMPARE(legs.at(QStringLiteral("Trade-In")), credit);
    QCOMPARE(legs.at(tender), till.grand_total - credit);

    // The books: the VAT is owed to the tax office, the price is earned.
    const BooksSnapshot after = BooksSnapshot::take(v, tenant);
    const QStringList faults = booksFaults(before, after);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    QCOMPARE(after.balance(QStringLiteral("2100")) - before.balance(QStringLiteral("2100")), vat);
    QCOMPARE(after.balance(QStringLiteral("4000")) - before.balance(QStringLiteral("4000")), price);
    // The desk's register says what the buyer paid on top of the credit.
    QVERIFY2(f.cell(0, tradeIn ? 4 : 3).contains(money(till.grand_total - credit, tradeIn ? 2 : 0)),
             qPrintable(f.cell(0, tradeIn ? 4 : 3)));
}

// The cut-to-size desk sells its material, a catalogue product: the cut
// (1.2 m × 1.8 m × 2 pieces with 5 % kerf: 4.536 m² at 1,000.00) and its
// cutting fee are one supply of that product, both before tax, with the
// material's own VAT on top. The desk shows the VAT before the money is taken;
// the books take the price to 4000, the VAT to 2100, the whole to the drawer,
// and the 4.536 m² drawn at its cost (500.00 a m²) from 1200 to 5000.
void TestDeskVat::theCutIsChargedItsMaterialsVat_data()
{
    QTest::addColumn<double>("taxRate"); // the material's rate in the catalogue
    QTest::addColumn<double>("fee");     // the cutting fee, before tax
    QTest::addColumn<double>("vat");     // on the cut and its fee
    QTest::addColumn<QStringList>("postings");
    QTest::newRow("taxed material with a cutting fee")
        << 16.0 << 300.0 << 773.76
        << QStringList{"1000 Dr 5609.76", "1200 Cr 2268.00", "2100 Cr 773.76", "4000 Cr 4836.00", "5000 Dr 2268.00"};
    QTest::newRow("zero-rated material")
        << 0.0 << 300.0 << 0.0
        << QStringList{"1000 Dr 4836.00", "1200 Cr 2268.00", "4000 Cr 4836.00", "5000 Dr 2268.00"};
    QTest::newRow("taxed material, no cutting fee")
        << 16.0 << 0.0 << 725.76
        << QStringList{"1000 Dr 5261.76", "1200 Cr 2268.00", "2100 Cr 725.76", "4000 Cr 4536.00", "5000 Dr 2268.00"};
}

void TestDeskVat::theCutIsChargedItsMaterialsVat()
{
    QFETCH(double, taxRate);
    QFETCH(double, fee);
    QFETCH(double, vat);
    QFETCH(QStringList, postings);
    DeskFixture f;
    QVERIFY(f.opened);
    VaultDatabase &v = *f.vault();
    const QString tenant = v.currentTenantId();
    v.ensureDefaultChartOfAccounts(tenant);
    InventoryItem glass;
    glass.id = QStringLiteral("glass-6mm");
    glass.tenant_id = tenant;
    glass.name = QStringLiteral("6mm Toughened Float Glass");
    glass.unit = QStringLiteral("sqm");
    glass.unit_price = 1000;
    glass.cost_price = 500;
    glass.tax_rate = taxRate;
    glass.stock_qty = 20;
    glass.track_inventory = true;
    QVERIFY(v.saveInventoryItem(glass, false));
    const double price = 4536 + fee;

    QVERIFY(f.open(QStringLiteral("cut_to_size_pricing")));
    f.input<DeskProductPicker>(QStringLiteral("material"))->setCatalogue(v.catalogueSnapshot(tenant));
    f.type(QStringLiteral("material"), glass.name);
    QCOMPARE(f.input<DeskProductPicker>(QStringLiteral("material"))->productId(), glass.id);
    typeNumber(f.input<QWidget>(QStringLiteral("width")), 1.2, 2);
    typeNumber(f.input<QWidget>(QStringLiteral("height")), 1.8, 2);
    typeNumber(f.input<QWidget>(QStringLiteral("pieces")), 2);
    typeNumber(f.input<QWidget>(QStringLiteral("kerf")), 5, 1);
    typeNumber(f.input<QWidget>(QStringLiteral("rate")), 1000, 2);
    typeNumber(f.input<QWidget>(QStringLiteral("fee")), fee, 2);
    choose(f.input<QWidget>(QStringLiteral("tender")), QStringLiteral("Cash"));
    const QString shown = f.dialog()->liveLabel(QStringLiteral("pays"))->text();
    QVERIFY2(shown.contains(QStringLiteral("VAT KES ") + money(vat, 2)), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("Pays KES ") + money(price + vat, 2)), qPrintable(shown));

    const BooksSnapshot before = BooksSnapshot::take(v, tenant);
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.receipts().size(), std::size_t(1));
    const FinancialDocument sold = f.receipts().front();
    QCOMPARE(sold.subtotal, price);
    QCOMPARE(sold.tax_total, vat);
    QCOMPARE(sold.grand_total, price + vat);
    QCOMPARE(sold.payment_method, QStringLiteral("Cash"));
    QCOMPARE(sold.line_items.size(), 1);
    QCOMPARE(sold.line_items.front().item_id, glass.id);
    QCOMPARE(sold.line_items.front().tax_rate, taxRate);
    const BooksSnapshot after = BooksSnapshot::take(v, tenant);
    QCOMPARE(postingsBetween(before, after), postings);
    const QStringList faults = booksFaults(before, after);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    // The register shows what was billed, VAT and all.
    QVERIFY2(f.cell(0, 4).contains(money(price + vat, 2)), qPrintable(f.cell(0, 4)));
}

QTEST_MAIN(TestDeskVat)
#include "tst_deskvat.moc"
