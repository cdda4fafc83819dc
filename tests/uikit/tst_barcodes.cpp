/*
 * Checks the EAN-13 check digit, the in-house code generator and the Code 128 encoder, partly by
 * value and partly by having ZBar read drawn symbols. Data functions supply rows, the slots of the
 * same name fetch them, and the symbol tests turn text into an array of 0/1 modules, then into an
 * image, then into decoded text to compare with what went in. The EAN-13 symbols are built from
 * tables held here, while the Code 128 ones come straight from encodeCode128. The reader must be
 * present before anything else runs, which initTestCase checks.
 */
#include "ZbarReader.h"

#include "uikit/codes/Barcodes.h"

#include <QRegularExpression>
#include <QtTest>

using namespace solvanta;

namespace {

// Code 128 bar/space widths for a few values, as printed in the standard's
// symbol table; used to read our arrays back symbol by symbol.
const QHash<int, QString> kStandardWidths = {
    {33, QStringLiteral("111323")}, // "A" in code set B
    {34, QStringLiteral("131123")},
    {104, QStringLiteral("211214")}, // Start B
};

// Run lengths of equal modules from `start`, one digit a run: 11010010000 gives "211214". The
// range must lie inside the array and hold at least one module, since the first is read before the
// loop.
QString widthsAt(const QByteArray &modules, int start, int moduleCount)
{
    QString widths;
    int run = 0;
    char current = modules.at(start);
    for (int i = start; i < start + moduleCount; ++i) {
        if (modules.at(i) == current) {
            ++run;
        } else {
            widths += QString::number(run);
            run = 1;
            current = modules.at(i);
        }
    }
    // A run is written only when the colour changes, so the last one is still open here.
    return widths + QString::number(run);
}

// The module array drawn as a scanner would see it on a label: 3 px a module,
// with white margins around the built-in quiet zones.
QImage code128Image(const QByteArray &modules)
{
    const int scale = 3, margin = 20, height = 90;
    // One module of "A" (66 in all) makes an image 66 * 3 + 40 = 238 px wide and 90 + 40 = 130 px
    // high.
    QImage image(int(modules.size()) * scale + 2 * margin, height + 2 * margin, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, and only the bars are drawn below, so spaces and
    // margins depend on this fill.
    image.fill(Qt::white);
    for (int i = 0; i < modules.size(); ++i)
        if (modules.at(i))
            for (int dx = 0; dx < scale; ++dx)
                for (int y = margin; y < margin + height; ++y)
                    image.setPixel(margin + i * scale + dx, y, 0xFF000000);
    return image;
}

// A plain EAN-13 symbol of the 13 digits, drawn independently of our encoders
// so that ZBar, which rejects a wrong check digit, can judge ours.
QImage ean13Image(const QString &code)
{
    // The tables check each other: every kR entry is the kL entry with 0 and 1 swapped, and every
    // kG entry is the kR entry read backwards.
    static const char *kL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                 "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char *kG[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                 "0111001", "0000101", "0010001", "0001001", "0010111"};
    static const char *kR[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                 "1001110", "1010000", "1000100", "1001000", "1110100"};
    static const char *kParity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                      "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    QByteArray bits = "101";
    // The first digit gets no bars of its own; it picks which of the next six digits use kL and
    // which kG. For 4006381333931 the 4 picks LGLLGG, so 0, 6 and 3 come from kL and 0, 8 and 1
    // from kG. The code must be 13 decimal digits, because digitValue() gives -1 for anything else
    // and that would index outside the tables.
    const int first = code.at(0).digitValue();
    for (int i = 1; i <= 6; ++i) {
        const int d = code.at(i).digitValue();
        bits += kParity[first][i - 1] == 'L' ? kL[d] : kG[d];
    }
    bits += "01010";
    for (int i = 7; i <= 12; ++i)
        bits += kR[code.at(i).digitValue()];
    bits += "101";
    // Quiet zones of 12 modules stand on both sides of the symbol's 3 + 42 + 5 + 42 + 3 = 95
    // modules, 119 in all.
    QByteArray modules(12, 0);
    for (char b : bits)
        modules.append(b == '1' ? 1 : 0);
    modules.append(12, 0);
    return code128Image(modules);
}

} // namespace

// Qt Test runs each private slot as a test, calling a `_data` slot first to fill the rows of the
// slot it is named after. Renaming one of a pair without the other parts the test from its rows.
class TestBarcodes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ean13CheckDigit_data();
    void ean13CheckDigit();
    void inHouseCodes_data();
    void inHouseCodes();
    void inHouseCodesScanAsEan13_data();
    void inHouseCodesScanAsEan13();
    void code128Layout();
    void code128DropsWhatItCannotCarry_data();
    void code128DropsWhatItCannotCarry();
    void code128Decodes_data();
    void code128Decodes();
    void code128EveryCheckValueDecodes();
};

void TestBarcodes::initTestCase()
{
    // A failure in initTestCase keeps Qt Test from running the other slots, so a missing reader
    // shows as one clear message.
    if (zbartest::zbarimgPath().isEmpty()) QFAIL("zbarimg is missing: install zbar-tools (./desk test does)");
}

void TestBarcodes::ean13CheckDigit_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("check");
    QTest::addRow("retail code 400638133393") << "400638133393" << 1;
    // The weighted sum is 110, already a multiple of ten, so the digit must come out as 0 and not
    // 10.
    QTest::addRow("in-house 616123456789") << "616123456789" << 0;
    QTest::addRow("ISBN 978030640615") << "978030640615" << 7;
    QTest::addRow("590123412345") << "590123412345" << 7;
    QTest::addRow("full 13 digits: the 13th is ignored") << "4006381333930" << 1;
    QTest::addRow("letter after the 12th is ignored") << "400638133393X" << 1;
    // Text that cannot be weighed also gives 0, so a result of 0 alone does not tell a valid code
    // from a bad one.
    QTest::addRow("letter among the first 12") << "40063813339A" << 0;
    QTest::addRow("leading letter") << "A00638133393" << 0;
    QTest::addRow("space among the first 12") << "4006381 3393" << 0;
    QTest::addRow("shorter text weighs what it has") << "40063" << 5; // 4+0+0+18+3 = 25
    QTest::addRow("empty") << "" << 0;
}

void TestBarcodes::ean13CheckDigit()
{
    QFETCH(QString, digits);
    QFETCH(int, check);
    // The qualifier is needed: inside the class the plain name means this slot, which hides the
    // function under test.
    QCOMPARE(solvanta::ean13CheckDigit(digits), check);
}

void TestBarcodes::inHouseCodes_data()
{
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("prefix"); // the part that does not depend on chance
    // The first nine digits of the seed follow 616, the rest are dropped, and the check digit of
    // 616123456789 is 0.
    QTest::addRow("SKU with more than 9 digits") << "SKU-12345678901"
                                                 << "6161234567890";
    QTest::addRow("exactly 9 digits") << "987654321"
                                      << "6169876543210";
    // Three digits are too few for the nine places, so only 616123 is fixed and the filling is
    // left to chance.
    QTest::addRow("digits among letters") << "A1-B2-C3"
                                          << "616123";
    QTest::addRow("empty seed from the generate button") << ""
                                                         << "616";
    QTest::addRow("no digits at all") << "milk"
                                      << "616";
    QTest::addRow("non-ASCII digits are not decimal digits here") << QStringLiteral("\u0661\u0662") << "616";
}

void TestBarcodes::inHouseCodes()
{
    QFETCH(QString, seed);
    QFETCH(QString, prefix);
    const QString code = generateInHouseEan13(seed);
    // Without the Unicode option \d matches ASCII digits only, so a digit of another script
    // carried over from the seed would fail here.
    QVERIFY2(QRegularExpression(QStringLiteral("^616\\d{10}$")).match(code).hasMatch(), qPrintable(code));
    QVERIFY2(code.startsWith(prefix), qPrintable(code));
    // The whole code can be passed, as the 13th digit is left out of the sum.
    QCOMPARE(code.right(1).toInt(), solvanta::ean13CheckDigit(code));
}

void TestBarcodes::inHouseCodesScanAsEan13_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("scans");
    QTest::addRow("known retail code") << "4006381333931" << true;
    QTest::addRow("wrong check digit is refused by the reader") << "4006381333932" << false;
    QTest::addRow("from a long SKU") << generateInHouseEan13(QStringLiteral("SKU-12345678901")) << true;
    // An empty seed leaves all nine free digits to chance, so these rows differ from run to run.
    for (int i = 0; i < 8; ++i)
        QTest::addRow("random in-house %d", i) << generateInHouseEan13(QString()) << true;
    for (const char *seed : {"000000000", "999999999", "135792468"})
        QTest::addRow("seed %s", seed) << generateInHouseEan13(QString::fromLatin1(seed)) << true;
}

void TestBarcodes::inHouseCodesScanAsEan13()
{
    QFETCH(QString, code);
    QFETCH(bool, scans);
    const zbartest::Decoded decoded = zbartest::zbarDecode(ean13Image(code), QStringLiteral("ean13"));
    QCOMPARE(decoded.ok, scans);
    if (scans) QCOMPARE(QString::fromLatin1(decoded.data), code);
}

void TestBarcodes::code128Layout()
{
    const QByteArray a = encodeCode128(QStringLiteral("A"));
    QCOMPARE(a.size(), 66);
    QCOMPARE(a.left(10), QByteArray(10, 0));
    QCOMPARE(a.right(10), QByteArray(10, 0));
    // Symbols start after the 10 quiet modules and are 11 wide, hence the offsets 10, 21, 32 and
    // 43; Stop is 13 wide and ends at 56, where the closing quiet zone begins.
    QCOMPARE(widthsAt(a, 10, 11), kStandardWidths.value(104));
    QCOMPARE(widthsAt(a, 21, 11), kStandardWidths.value(33));
    QCOMPARE(widthsAt(a, 32, 11), kStandardWidths.value(34)); // (104 + 33) mod 103
    QCOMPARE(widthsAt(a, 43, 13), QStringLiteral("2331112")); // Stop, ending on its bar

    for (const QString &text : {QStringLiteral("ABC-1"), QStringLiteral("6161234567890"),
                                QStringLiteral("The quick brown fox 0123456789")}) {
        const QByteArray modules = encodeCode128(text);
        // 55 is two quiet zones of 10, Start and check at 11 each, and Stop at 13. The 13-digit
        // text must give 11 * 13 + 55 = 198, which holds only while digits are not packed in
        // pairs.
        QCOMPARE(modules.size(), 11 * text.size() + 55);
        for (char m : modules)
            QVERIFY(m == 0 || m == 1);
    }
}

void TestBarcodes::code128DropsWhatItCannotCarry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    QTest::addRow("only non-ASCII") << QStringLiteral("\u00C4\u00D6\u00DC\u20AC") << "";
    QTest::addRow("only control characters") << "\t\r\n\x7f"
                                             << "";
    QTest::addRow("blank") << "   "
                           << "";
    QTest::addRow("empty") << ""
                           << "";
    QTest::addRow("surrounding blanks trimmed") << "  ABC-1 \n"
                                                << "ABC-1";
    QTest::addRow("inner space kept") << "A B"
                                      << "A B";
    QTest::addRow("accents dropped") << QStringLiteral("Caf\u00E9 au lait") << "Caf au lait";
    QTest::addRow("tab inside dropped") << "12\t34"
                                        << "1234";
}

void TestBarcodes::code128DropsWhatItCannotCarry()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QCOMPARE(encodeCode128(text), encodeCode128(kept));
    // Equal arrays would not show that text with nothing left gives no modules at all, rather than
    // a symbol with an empty payload.
    QCOMPARE(encodeCode128(text).isEmpty(), kept.isEmpty());
}

void TestBarcodes::code128Decodes_data()
{
    QTest::addColumn<QString>("text");
    // The text goes in through "%s" because addRow takes a printf format and one payload contains
    // a percent sign.
    for (const char *text :
         {"A", "ABC-1", "6161234567890", "4006381333931", "0", "SKU-12345678901", "Hello, World!",
          "milk 500ml", "a b c", "~`{|}^_", "\"quoted\" & 'single'", "!#$%&()*+,-./:;<=>?@[\\]",
          "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "3F2A9C1E-7"})
        QTest::addRow("%s", text) << QString::fromLatin1(text);
}

void TestBarcodes::code128Decodes()
{
    QFETCH(QString, text);
    const zbartest::Decoded decoded =
        zbartest::zbarDecode(code128Image(encodeCode128(text)), QStringLiteral("code128"));
    QVERIFY2(decoded.ok, qPrintable(decoded.problem));
    QCOMPARE(QString::fromLatin1(decoded.data), text);
}

void TestBarcodes::code128EveryCheckValueDecodes()
{
    // Two-character payloads chosen so that the check symbol takes each of its
    // 103 values once: every symbol pattern of the table goes past the reader.
    QHash<int, QString> byCheck;
    // One first character reaches at most 94 check values, as `b` runs from 1 to 94, so a second
    // one fills the gaps. Check 0 needs a = 2 and b = 50, the payload "R after a double quote: 104
    // + 2 + 100 = 206, twice 103.
    for (int a = 0; a < 95 && byCheck.size() < 103; ++a)
        for (int b = 0; b < 95; ++b) {
            const int check = (104 + a * 1 + b * 2) % 103;
            if (!byCheck.contains(check) && a != 0 && b != 0) // no edge spaces: they would be trimmed
                byCheck.insert(check, QString(QChar(32 + a)) + QChar(32 + b));
        }
    // Guards the search itself: with a value missing, the loop below would pass without having
    // tried every pattern.
    QCOMPARE(byCheck.size(), 103);
    for (auto it = byCheck.cbegin(); it != byCheck.cend(); ++it) {
        const zbartest::Decoded decoded =
            zbartest::zbarDecode(code128Image(encodeCode128(it.value())), QStringLiteral("code128"));
        QVERIFY2(
            decoded.ok,
            qPrintable(
                QStringLiteral("check %1, payload '%2': %3").arg(it.key()).arg(it.value(), decoded.problem)));
        QCOMPARE(QString::fromLatin1(decoded.data), it.value());
    }
}

// Images are filled pixel by pixel in memory, so no GUI application or display is needed.
QTEST_GUILESS_MAIN(TestBarcodes)
#include "tst_barcodes.moc"
