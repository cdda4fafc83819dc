// The one line-figure function every sale, return, goods receipt, cart line
// and document uses, and the rounding of amounts to the currency's minor unit.
#include "records/CartLine.h"
#include "records/DecimalAmount.h"
#include "records/Documents.h"
#include "records/LineFigures.h"

#include <QTest>

#include <thread>
#include <vector>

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
    void decimals_data();
    void decimals();
    void wholeDoubles_data();
    void wholeDoubles();
    void aLinesFiguresDoNotDependOnTheLinesBefore();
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
    // Worked in decimal: the doubles are the ones nearest the exact figures.
    QTest::newRow("tax of 0.115") << 1.0 << 1.15 << 0.0 << 10.0 << 1.15 << 1.15 << 0.115 << 1.265;
    QTest::newRow("three at 0.335") << 3.0 << 0.335 << 0.0 << 0.0 << 1.005 << 1.005 << 0.0 << 1.005;
    QTest::newRow("12,345,678.90 at 16%") << 1.0 << 12345678.90 << 0.0 << 16.0 << 12345678.90 << 12345678.90
                                          << 1975308.624 << 14320987.524;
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
    QVERIFY2(f.tax == tax, qPrintable(QString::number(f.tax, 'g', 17)));
    QVERIFY2(f.total == total, qPrintable(QString::number(f.total, 'g', 17)));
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
    QTest::addRow("lower case with blanks, no minor unit") << "\t jpy " << 0;
    QTest::addRow("mixed case, three") << "Bhd" << 3;
    QTest::addRow("a whole code inside a longer one") << "JPYX" << 2;
    QTest::addRow("two letters of one") << "JP" << 2;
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
    // Large amounts keep their cents: no nudge grows with the amount.
    QTest::addRow("twenty million") << 20000000.0 << "KES" << 20000000.0;
    QTest::newRow("12,345,678.90 plus 16 %") << 14320987.524 << "KES" << 14320987.52;
    QTest::addRow("the bound") << 999999999999.99 << "KES" << 999999999999.99;
    QTest::addRow("half a cent below the bound") << 999999999999.985 << "KES" << 999999999999.99;
    QTest::addRow("just below half a cent, large") << 5000000.0049 << "KES" << 5000000.0;
    QTest::addRow("half a cent, large") << 5000000.005 << "KES" << 5000000.01;
    QTest::addRow("half a shilling, large") << -48000000.5 << "UGX" << -48000001.0;
    QTest::addRow("sum of a tenth and a fifth") << 0.1 + 0.2 << "KES" << 0.3;
}

void TestLineFigures::rounding()
{
    QFETCH(double, amount);
    QFETCH(QString, currency);
    QFETCH(double, rounded);
    const double got = roundToMinorUnit(amount, currency);
    // The very double of the rounded decimal, not one near it.
    QVERIFY2(got == rounded, qPrintable(QString::number(got, 'f', 6)));
    QVERIFY(!std::signbit(got) || got != 0);
}

// Sums, products and rounding of amounts as the decimals they stand for.
void TestLineFigures::decimals_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("result");
    QTest::addRow("a tenth and a fifth") << "0.1" << "+" << "0.2" << "0.3";
    QTest::newRow("16 % of 12,345,678.90") << "12345678.90" << "*" << "0.16" << "1975308.624";
    QTest::addRow("the bound less a cent") << "999999999999.99" << "-" << "0.01" << "999999999999.98";
    QTest::addRow("half a cent rounds away from zero") << "-2.345" << "round" << "2" << "-2.35";
    QTest::addRow("just under half a cent") << "5000000.00499999" << "round" << "2" << "5000000";
    QTest::addRow("half a cent past the bound") << "999999999999.995" << "round" << "2" << "1000000000000";
    QTest::addRow("minus nothing") << "-0.004" << "round" << "2" << "0";
    QTest::addRow("large by small") << "123456789012.34" << "*" << "0.0825" << "10185185093.51805";
    QTest::addRow("exponent form") << "1.5e3" << "+" << "1e-3" << "1500.001";
    QTest::addRow("twenty million and a fraction of a cent")
        << "20000000" << "+" << "0.000000001" << "20000000.000000001";
    // Where the digits are counted and the trailing zeros dropped: at a
    // power of ten, and either side of 64 bits.
    QTest::addRow("nine nines and one") << "999999999" << "+" << "1" << "1000000000";
    QTest::addRow("one past 64 bits") << "9223372036854775807" << "+" << "1" << "9223372036854775808";
    QTest::addRow("trailing zero past 64 bits")
        << "92233720368547758070" << "+" << "10" << "92233720368547758080";
    // 38 digits: the longer factor gives up its last one, rounded (Python's
    // decimal, with the first factor rounded to tens).
    QTest::addRow("two 19-digit factors keep 37 digits")
        << "1234567890123456789" << "*" << "9876543210987654321" << "12193263113702179532251181222100289590";
    QTest::addRow("the same, below zero")
        << "-1234567890123456789" << "*" << "9876543210987654321" << "-12193263113702179532251181222100289590";
    // Its digits read back in pieces of nineteen: zeros inside a piece and
    // at its start are digits too.
    QTest::addRow("zeros across the pieces, a fraction")
        << "100000000000000000000000000000.0000001" << "+" << "0" << "100000000000000000000000000000.0000001";
    QTest::addRow("a piece that starts with zeros")
        << "-1000000000000000000000000000000000001" << "-" << "0" << "-1000000000000000000000000000000000001";
}

void TestLineFigures::decimals()
{
    QFETCH(QString, a);
    QFETCH(QString, op);
    QFETCH(QString, b);
    QFETCH(QString, result);
    const DecimalAmount x = DecimalAmount::fromText(a);
    const DecimalAmount y = DecimalAmount::fromText(b);
    QVERIFY(x.isFinite() && y.isFinite());
    DecimalAmount r;
    if (op == QLatin1String("+")) r = x + y;
    else if (op == QLatin1String("-")) r = x - y;
    else if (op == QLatin1String("*")) r = x * y;
    else r = x.rounded(b.toInt());
    QCOMPARE(r.toText(), result);
    QCOMPARE(r.toDouble(), result.toDouble());
    // A double enters as the shortest decimal that reads back as it.
    QCOMPARE(DecimalAmount::fromDouble(result.toDouble()).toDouble(), result.toDouble());
}

// A whole double enters as the decimal its own text reads as, down to
// the form its digits are kept in (what a sum with a fraction shows).
void TestLineFigures::wholeDoubles_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::addRow("one") << 1.0 << "1";
    QTest::addRow("a tax rate") << 16.0 << "16";
    QTest::addRow("a round price") << 2500.0 << "2500";
    QTest::addRow("a return") << -3.0 << "-3";
    QTest::addRow("a trillion") << 1e12 << "1000000000000";
    QTest::addRow("the largest below 2^53") << 9007199254740991.0 << "9007199254740991";
    QTest::addRow("2^53, past the quick path") << 9007199254740992.0 << "9007199254740992";
    QTest::addRow("1e20, far past it") << 1e20 << "100000000000000000000";
}

void TestLineFigures::wholeDoubles()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    const DecimalAmount d = DecimalAmount::fromDouble(value);
    QCOMPARE(d.toText(), text);
    QCOMPARE(d.toDouble(), value);
    const DecimalAmount read = DecimalAmount::fromText(text);
    const DecimalAmount bit = DecimalAmount::fromText(QStringLiteral("0.001"));
    QCOMPARE((d + bit).toText(), (read + bit).toText());
    QCOMPARE((d * bit).toText(), (read * bit).toText());
    QCOMPARE(d.rounded(-2).toText(), read.rounded(-2).toText());
}

// The figures of a line are its own whatever lines were worked out before
// it on the thread: a dozen lines in turn, each twice (more than are kept),
// give what each gives alone on a thread of its own.
void TestLineFigures::aLinesFiguresDoNotDependOnTheLinesBefore()
{
    struct Line {
        double qty, price, discount, rate;
    };
    std::vector<Line> lines;
    for (int i = 0; i < 12; ++i)
        lines.push_back({1.0 + i % 3, 99.99 + i, i % 2 ? 12.5 : 0.0, i % 4 ? 16.0 : 0.0});
    lines.push_back({2, 10, -0.0, 16}); // -0: a figure of its own, the same sums
    const auto text = [](const LineDecimals &e) {
        return QStringList{e.gross.toText(), e.discount.toText(), e.net.toText(), e.tax.toText(), e.total.toText()};
    };
    std::vector<QStringList> alone;
    for (const Line &l : lines) {
        QStringList figures;
        std::thread([&] { figures = text(lineDecimals(l.qty, l.price, l.discount, l.rate)); }).join();
        alone.push_back(figures);
    }
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line &l = lines[i];
            QCOMPARE(text(lineDecimals(l.qty, l.price, l.discount, l.rate)), alone[i]);
            QCOMPARE(text(lineDecimals(l.qty, l.price, l.discount, l.rate)), alone[i]);
        }
}

QTEST_GUILESS_MAIN(TestLineFigures)
#include "tst_linefigures.moc"
