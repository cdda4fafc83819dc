// The one line-figure function every sale, return, goods receipt, cart line
// and document uses, and the rounding of amounts to the currency's minor unit.
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/LineFigures.h"

#include <QTest>

using namespace solvanta;

class TestLineFigures : public QObject {
    Q_OBJECT

private slots:
    void figures_data();
    void figures();
    void minorDigits_data();
    void minorDigits();
    void rounding_data();
    void rounding();
};

void TestLineFigures::figures_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("gross");
    QTest::addColumn<double>("net");
    QTest::addColumn<double>("tax");
    QTest::addColumn<double>("total");
    QTest::newRow("10% off, 16% VAT") << 2.0 << 100.0 << 10.0 << 16.0 << 200.0 << 180.0 << 28.8 << 208.8;
    QTest::newRow("no discount") << 3.0 << 50.0 << 0.0 << 16.0 << 150.0 << 150.0 << 24.0 << 174.0;
    QTest::newRow("zero rated") << 1.5 << 40.0 << 0.0 << 0.0 << 60.0 << 60.0 << 0.0 << 60.0;
    QTest::newRow("full discount") << 4.0 << 25.0 << 100.0 << 16.0 << 100.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("return of two") << -2.0 << 100.0 << 0.0 << 16.0 << -200.0 << -200.0 << -32.0 << -232.0;
}

void TestLineFigures::figures()
{
    QFETCH(double, qty);
    QFETCH(double, price);
    QFETCH(double, discount);
    QFETCH(double, rate);
    QFETCH(double, gross);
    QFETCH(double, net);
    QFETCH(double, tax);
    QFETCH(double, total);
    const LineFigures f = lineFigures(qty, price, discount, rate);
    QCOMPARE(f.gross, gross);
    QCOMPARE(f.net, net);
    QCOMPARE(f.discount, gross - net);
    QCOMPARE(f.tax, tax);
    QCOMPARE(f.total, total);

    // A document line and a cart line give the very same figures.
    DocumentLineItem line;
    line.qty = qty;
    line.unit_price = price;
    line.discount_percent = discount;
    line.tax_rate = rate;
    QCOMPARE(line.netAmount(), net);
    QCOMPARE(line.taxAmount(), tax);
    QCOMPARE(line.lineTotal(), total);
    CartLine cart;
    cart.qty = qty;
    cart.discount_percent = discount;
    cart.item.tax_rate = rate;
    cart.item.is_taxable = true;
    QCOMPARE(cart.lineNet(price), net);
    QCOMPARE(cart.lineTax(price), tax);
    QCOMPARE(cart.lineTotal(price), total);
}

void TestLineFigures::minorDigits_data()
{
    QTest::addColumn<QString>("currency");
    QTest::addColumn<int>("digits");
    QTest::addRow("KES") << "KES" << 2;
    QTest::addRow("lower case kes") << " kes " << 2;
    QTest::addRow("UGX has no minor unit") << "UGX" << 0;
    QTest::addRow("RWF has no minor unit") << "RWF" << 0;
    QTest::addRow("KWD has three") << "KWD" << 3;
    QTest::addRow("unknown") << "XYZ" << 2;
    QTest::addRow("empty") << "" << 2;
}

void TestLineFigures::minorDigits()
{
    QFETCH(QString, currency);
    QFETCH(int, digits);
    QCOMPARE(currencyMinorDigits(currency), digits);
}

void TestLineFigures::rounding_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<double>("rounded");
    QTest::addRow("three lines of a third") << 99.999 << "KES" << 100.0;
    QTest::addRow("tax of a third") << 15.99984 << "KES" << 16.0;
    QTest::addRow("half a cent up") << 1.005 << "KES" << 1.01;
    QTest::addRow("half a cent away from zero") << -2.345 << "KES" << -2.35;
    QTest::addRow("below half a cent") << 0.0049 << "KES" << 0.0;
    QTest::addRow("minus nothing is nothing") << -0.001 << "KES" << 0.0;
    QTest::addRow("whole shillings") << 2.5 << "UGX" << 3.0;
    QTest::addRow("fils") << 1.2345 << "KWD" << 1.235;
    QTest::addRow("already whole") << 208.8 << "KES" << 208.8;
}

void TestLineFigures::rounding()
{
    QFETCH(double, amount);
    QFETCH(QString, currency);
    QFETCH(double, rounded);
    const double got = roundToMinorUnit(amount, currency);
    QCOMPARE(got, rounded);
    QVERIFY(!std::signbit(got) || got != 0);
}

QTEST_GUILESS_MAIN(TestLineFigures)
#include "tst_linefigures.moc"
