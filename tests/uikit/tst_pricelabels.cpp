/*
 * Follows a product from its data to the printed label and checks it at each stage: the texts
 * chosen for it, the painted image, the placement on sheets and the PDF on disk. Small product
 * fixtures are copied and altered by the tests, so a row shows just what differs from the base
 * product. Bars are read back with ZBar and PDF text with pdftotext, so the result is judged by
 * tools that share no code with the label painter. File tests work in a temporary directory of
 * their own and also check what is left there after success or failure.
 */
#include "ZbarReader.h"

#include "uikit/codes/PriceLabels.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>

using namespace solvanta;

// Table rows carry a product through this wrapper of our own.
struct ItemRow {
    InventoryItem item;
};
// The metatype lets QtTest keep the row in a QVariant. The macro has to stand outside any
// namespace, which is why ItemRow is not in the anonymous one below.
Q_DECLARE_METATYPE(ItemRow)

namespace {

// Base product with id, SKU and barcode all set, so that tests can blank them one after the other
// and see which code takes over. Without tax the price prints unchanged, as 1,250.00.
InventoryItem milk()
{
    InventoryItem item;
    item.id = QStringLiteral("3f2a9c1e-77b0-4d1a-9c55-0d6f1e2b7a10");
    item.sku = QStringLiteral("MLK-500");
    item.barcode = QStringLiteral("6161234567890");
    item.name = QStringLiteral("Fresh Milk 500ml");
    item.unit_price = 1250;
    item.is_taxable = false; // zero-rated: the till adds no tax
    return item;
}

// 850 before VAT; the till adds 16 % and rings up 986.00.
InventoryItem ledBulb()
{
    InventoryItem item;
    item.id = QStringLiteral("b7c1d2e3-0000-4aaa-8bbb-1234567890ab");
    item.barcode = QStringLiteral("6009876543210");
    item.name = QStringLiteral("LED Bulb 9W");
    item.unit_price = 850;
    item.tax_rate = 16;
    item.is_taxable = true;
    return item;
}

// Built on milk(), so it keeps that id and stays untaxed. With the barcode cleared, the SKU
// becomes the code. A wholesale price of 95 against 100, from 12 pieces, meets the conditions for
// a wholesale line on a shelf tag.
InventoryItem bulkRice()
{
    InventoryItem item = milk();
    item.barcode.clear();
    item.sku = QStringLiteral("ABC-1");
    item.name = QStringLiteral("Pishori Rice 1kg");
    item.unit_price = 100;
    item.wholesale_price = 95;
    item.wholesale_min_qty = 12;
    return item;
}

// One job with the given number of copies; zero and negative counts are passed through so that
// tests can use them.
QList<LabelPrintJob> jobsOf(const InventoryItem &item, int copies)
{
    return {LabelPrintJob{item, copies}};
}

// Topmost row holding a pure black pixel: only the bars are painted in
// #000000, every text colour is a tinted dark.
int firstBarRow(const QImage &image)
{
    // The whole ARGB value is compared, so a half-covered grey pixel at a bar's edge does not
    // count as a hit.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == 0xFF000000) return y;
    // Tells the caller that no bars were painted at all.
    return -1;
}

int pdfPageCount(const QByteArray &pdf)
{
    // The lookahead skips the page tree node: "/Type /Page" counts, "/Type /Pages" does not.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    int count = 0;
    // Latin-1 maps each byte to one character, so the binary streams inside the PDF pass through
    // the conversion without loss.
    for (auto it = page.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next())
        ++count;
    return count;
}

} // namespace

// QtTest finds the slots through the meta-object and runs them in the order declared here. A slot
// with the suffix _data fills the table for the slot of the same name, which then runs once per
// row.
class TestPriceLabels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void content_data();
    void content();
    void labelBarsScan_data();
    void labelBarsScan();
    void barsStartBelowTheWholesaleLine_data();
    void barsStartBelowTheWholesaleLine();
    void unprintableCodeShowsNoBars();
    void textStaysInsideTheLabel_data();
    void textStaysInsideTheLabel();
    void tooSmallOrNoPainterPaintsNothing();
    void painterStateIsRestored();
    void previewImage();
    void placements();
    void printedLabelShowsTheTillsPrice_data();
    void printedLabelShowsTheTillsPrice();
    void exportWritesPages_data();
    void exportWritesPages();
    void exportRefusesNothingToPrint_data();
    void exportRefusesNothingToPrint();
    void exportReportsUnwritablePath();
    void failedExportKeepsTheOldFile();
    void printReportsDeviceThatCannotBegin();
};

void TestPriceLabels::initTestCase()
{
    // A failure here stops the whole run, so a missing scanner is reported once and not as a
    // decoding error in several tests.
    if (zbartest::zbarimgPath().isEmpty()) QFAIL("zbarimg is missing: install zbar-tools (./desk test does)");
}

void TestPriceLabels::content_data()
{
    QTest::addColumn<ItemRow>("row");
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("shelfTag");
    QTest::addColumn<QString>("expHeader");
    QTest::addColumn<QString>("expCode");
    QTest::addColumn<QString>("expPrice");
    QTest::addColumn<QString>("expWholesale");
    QTest::addColumn<QString>("expFooter");
    // Where the bars begin, as a fraction of the content box height: 0.48 normally, 0.63 when a
    // wholesale line needs the space above them.
    QTest::addColumn<double>("expBarsTop");

    // The header is printed in capitals, and the footer repeats the code when there is no expiry
    // date.
    QTest::addRow("standard label") << ItemRow{milk()} << "Mama Mboga Shop" << false << "MAMA MBOGA SHOP"
                                    << "6161234567890"
                                    << "KES 1,250.00"
                                    << ""
                                    << "6161234567890" << 0.48;
    // An empty shop name falls back to a fixed header.
    QTest::addRow("empty header") << ItemRow{milk()} << "" << false << "SOLVANTA DESK"
                                  << "6161234567890"
                                  << "KES 1,250.00"
                                  << ""
                                  << "6161234567890" << 0.48;
    // 26 letters and the digits 0 and 1 make up the 28 characters that remain.
    QTest::addRow("40-character header is cut to 28")
        << ItemRow{milk()} << "abcdefghijklmnopqrstuvwxyz0123456789ABCD" << false
        << "ABCDEFGHIJKLMNOPQRSTUVWXYZ01"
        << "6161234567890"
        << "KES 1,250.00"
        << ""
        << "6161234567890" << 0.48;

    InventoryItem noBarcode = milk();
    // A barcode made of spaces counts as missing, and the SKU loses its outer spaces before it is
    // used.
    noBarcode.barcode = QStringLiteral("   ");
    noBarcode.sku = QStringLiteral(" ABC-1 ");
    QTest::addRow("no barcode: SKU") << ItemRow{noBarcode} << "" << false << "SOLVANTA DESK"
                                     << "ABC-1"
                                     << "KES 1,250.00"
                                     << ""
                                     << "ABC-1" << 0.48;
    InventoryItem idOnly = noBarcode;
    // The copy still has the blank barcode, so the id is the last resort. Its first ten characters
    // are taken in capitals: "3f2a9c1e-7" becomes "3F2A9C1E-7".
    idOnly.sku.clear();
    QTest::addRow("neither: id") << ItemRow{idOnly} << "" << false << "SOLVANTA DESK"
                                 << "3F2A9C1E-7"
                                 << "KES 1,250.00"
                                 << ""
                                 << "3F2A9C1E-7" << 0.48;

    InventoryItem noCurrency = milk();
    noCurrency.currency.clear();
    QTest::addRow("no currency reads as KES") << ItemRow{noCurrency} << "" << false << "SOLVANTA DESK"
                                              << "6161234567890"
                                              << "KES 1,250.00"
                                              << ""
                                              << "6161234567890" << 0.48;
    InventoryItem dollars = milk();
    dollars.currency = QStringLiteral("USD");
    // The third decimal is rounded away, giving 1,234,567.89. The expiry below is trimmed and
    // loses its time part, then follows the code in the footer.
    dollars.unit_price = 1234567.891;
    dollars.expiry_date = QStringLiteral(" 2027-03-31T00:00:00 ");
    QTest::addRow("currency, grouping and expiry")
        << ItemRow{dollars} << "" << false << "SOLVANTA DESK"
        << "6161234567890"
        << "USD 1,234,567.89"
        << "" << QStringLiteral("6161234567890  \u00B7  EXP 2027-03-31") << 0.48;

    QTest::addRow("shelf tag with wholesale") << ItemRow{bulkRice()} << "" << true << "SOLVANTA DESK"
                                              << "ABC-1"
                                              << "KES 100.00"
                                              << "Wholesale (12+ pcs): KES 95.00"
                                              << "ABC-1" << 0.63;
    InventoryItem single = bulkRice();
    // A minimum of 1 brings no wholesale line, and the bars move back up to 0.48.
    single.wholesale_min_qty = 1;
    QTest::addRow("minimum quantity 1: no line") << ItemRow{single} << "" << true << "SOLVANTA DESK"
                                                 << "ABC-1"
                                                 << "KES 100.00"
                                                 << ""
                                                 << "ABC-1" << 0.48;
    InventoryItem dearer = bulkRice();
    // Equal prices are the boundary case: wholesale has to be strictly lower than the unit price
    // to be shown.
    dearer.wholesale_price = 100;
    QTest::addRow("wholesale not cheaper: no line") << ItemRow{dearer} << "" << true << "SOLVANTA DESK"
                                                    << "ABC-1"
                                                    << "KES 100.00"
                                                    << ""
                                                    << "ABC-1" << 0.48;
    // The product qualifies for a wholesale line, as the shelf tag row above proves, so its
    // absence here comes from the label style alone.
    QTest::addRow("standard style never shows wholesale")
        << ItemRow{bulkRice()} << "" << false << "SOLVANTA DESK"
        << "ABC-1"
        << "KES 100.00"
        << ""
        << "ABC-1" << 0.48;
    // Used by the last row of the table. The quantity 1200 prints without a thousands separator,
    // while the price 2450.5 becomes 2,450.50, and the product's own unit replaces "pcs".
    InventoryItem cases = bulkRice();
    cases.unit = QStringLiteral("ctn");
    cases.wholesale_price = 2450.5;
    cases.unit_price = 2600;
    cases.wholesale_min_qty = 1200;
    QTest::addRow("VAT added at the till") << ItemRow{ledBulb()} << "" << false << "SOLVANTA DESK"
                                           << "6009876543210"
                                           << "KES 986.00"
                                           << ""
                                           << "6009876543210" << 0.48;
    InventoryItem taxedBulk = ledBulb();
    // Tax applies to the wholesale price as well: 800 × 1.16 = 928, next to 850 × 1.16 = 986.
    taxedBulk.wholesale_price = 800;
    taxedBulk.wholesale_min_qty = 12;
    QTest::addRow("shelf tag, both prices with VAT") << ItemRow{taxedBulk} << "" << true << "SOLVANTA DESK"
                                                     << "6009876543210"
                                                     << "KES 986.00"
                                                     << "Wholesale (12+ pcs): KES 928.00"
                                                     << "6009876543210" << 0.63;
    InventoryItem zeroRate = ledBulb();
    // A taxable product with a zero rate keeps its price of 850 and must not pick up some default
    // rate.
    zeroRate.tax_rate = 0;
    QTest::newRow("taxable at 0 %") << ItemRow{zeroRate} << "" << false << "SOLVANTA DESK"
                                    << "6009876543210"
                                    << "KES 850.00"
                                    << ""
                                    << "6009876543210" << 0.48;
    InventoryItem cents = ledBulb();
    // 99.99 × 1.16 = 115.9884, which prints as 115.99.
    cents.unit_price = 99.99;
    QTest::addRow("VAT rounded to the cent") << ItemRow{cents} << "" << false << "SOLVANTA DESK"
                                             << "6009876543210"
                                             << "KES 115.99"
                                             << ""
                                             << "6009876543210" << 0.48;
    QTest::addRow("quantity without grouping, price with") << ItemRow{cases} << "" << true << "SOLVANTA DESK"
                                                           << "ABC-1"
                                                           << "KES 2,600.00"
                                                           << "Wholesale (1200+ ctn): KES 2,450.50"
                                                           << "ABC-1" << 0.63;
}

void TestPriceLabels::content()
{
    QFETCH(ItemRow, row);
    const InventoryItem &item = row.item;
    QFETCH(QString, header);
    QFETCH(bool, shelfTag);
    const PriceLabelContent c = priceLabelContent(item, header, shelfTag);
    QTEST(c.header, "expHeader");
    QTEST(c.codeText, "expCode");
    QTEST(c.priceText, "expPrice");
    QTEST(c.wholesaleText, "expWholesale");
    QTEST(c.footerText, "expFooter");
    // QTEST needs the same type on both sides, so the fraction is converted to the column's
    // double.
    QTEST(double(c.barsTop), "expBarsTop");
}

void TestPriceLabels::labelBarsScan_data()
{
    QTest::addColumn<ItemRow>("row");
    QTest::addColumn<bool>("shelfTag");
    QTest::addColumn<QString>("expected");
    QTest::addRow("barcode") << ItemRow{milk()} << false << "6161234567890";
    QTest::addRow("shelf tag, SKU") << ItemRow{bulkRice()} << true << "ABC-1";
    // With both other codes gone the shortened id is what gets encoded, and a scanner must return
    // the same capitals that the label prints.
    InventoryItem idOnly = milk();
    idOnly.barcode.clear();
    idOnly.sku.clear();
    QTest::addRow("id in capitals") << ItemRow{idOnly} << false << "3F2A9C1E-7";
}

void TestPriceLabels::labelBarsScan()
{
    QFETCH(ItemRow, row);
    const InventoryItem &item = row.item;
    QFETCH(bool, shelfTag);
    QFETCH(QString, expected);
    // Four times the studio preview, about what a 300 dpi sheet label gives.
    const QImage image = renderPriceLabelImage(item, QStringLiteral("Duka"), shelfTag, 1096, 664);
    // The decoder is asked for Code 128, so the test also pins the symbology of the bars.
    const zbartest::Decoded decoded = zbartest::zbarDecode(image, QStringLiteral("code128"));
    QVERIFY2(decoded.ok, qPrintable(decoded.problem));
    QCOMPARE(QString::fromLatin1(decoded.data), expected);
}

void TestPriceLabels::barsStartBelowTheWholesaleLine_data()
{
    QTest::addColumn<double>("minQty");
    QTest::addColumn<double>("fraction");
    QTest::addRow("with wholesale line") << 12.0 << 0.63;
    // A minimum quantity of 1 suppresses the wholesale line even though this is a shelf tag.
    QTest::addRow("without") << 1.0 << 0.48;
}

void TestPriceLabels::barsStartBelowTheWholesaleLine()
{
    QFETCH(double, minQty);
    QFETCH(double, fraction);
    InventoryItem item = bulkRice();
    item.wholesale_min_qty = minQty;
    const QImage image = renderPriceLabelImage(item, QString(), true, 1000, 600);
    // The content box starts 6.5 % down and is 87 % high, here from row 39 over 522 rows. The bars
    // are then due at 39 + 0.63 × 522 = 367.86 with the line and at 39 + 0.48 × 522 = 289.56
    // without it. One pixel of tolerance covers the rounding to whole rows.
    const double h = 0.87 * 600, y0 = 0.065 * 600;
    QVERIFY(qAbs(firstBarRow(image) - (y0 + fraction * h)) <= 1.0);
}

void TestPriceLabels::unprintableCodeShowsNoBars()
{
    InventoryItem item = milk();
    // Three letters outside ASCII. The content keeps the code as text, while the painter leaves
    // the bars out.
    item.barcode = QStringLiteral("\u00C4\u00D6\u00DC");
    QCOMPARE(priceLabelContent(item, QString(), false).codeText, QStringLiteral("\u00C4\u00D6\u00DC"));
    // The label still carries its texts, so -1 also depends on no text being painted in pure
    // black.
    QCOMPARE(firstBarRow(renderPriceLabelImage(item, QString(), false, 548, 332)), -1);
}

void TestPriceLabels::textStaysInsideTheLabel_data()
{
    QTest::addColumn<bool>("shelfTag");
    QTest::addRow("standard") << false;
    QTest::addRow("shelf tag") << true;
}

void TestPriceLabels::textStaysInsideTheLabel()
{
    QFETCH(bool, shelfTag);
    // Long price, long wholesale line, a 13-digit code with its expiry date and
    // a wide header: all must fit between the side margins.
    InventoryItem item = bulkRice();
    item.barcode = QStringLiteral("6161234567890");
    item.expiry_date = QStringLiteral("2027-03-31");
    item.unit_price = 1234567.89;
    item.wholesale_price = 1234000.5;
    item.wholesale_min_qty = 1200;
    item.unit = QStringLiteral("cartons");
    const int W = 548, H = 332;
    // The header is 28 wide letters, exactly the longest one that is not cut.
    const QImage image =
        renderPriceLabelImage(item, QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWW"), shelfTag, W, H);
    // Text is clipped to the content box, so a line that does not fit shows
    // ink on the box's outermost columns; the bars keep their quiet zones there.
    const int left = int(std::ceil(0.055 * W)), right = int(std::floor(0.945 * W)) - 1;
    // The rows stay within the content box as well, because the dashed border along the top and
    // bottom edges would otherwise cross the sampled columns. A grey above 200 still passes as
    // background.
    for (int y = int(0.065 * H); y < int(0.935 * H); ++y)
        for (int x : {left, left + 1, right - 1, right})
            QVERIFY2(qGray(image.pixel(x, y)) > 200,
                     qPrintable(QStringLiteral("text cut at %1,%2").arg(x).arg(y)));
    // Keeping the text inside must not cost the bars their readability, so the same image is
    // scanned too.
    const zbartest::Decoded decoded = zbartest::zbarDecode(image, QStringLiteral("code128"));
    QVERIFY2(decoded.ok, qPrintable(decoded.problem));
    QCOMPARE(decoded.data, QByteArray("6161234567890"));
}

void TestPriceLabels::tooSmallOrNoPainterPaintsNothing()
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    // The label has a white background, so even a painted background without any text would show
    // up against the red.
    image.fill(Qt::red);
    QPainter painter(&image);
    // One side below 20 is enough to refuse the label, even when the other side is 100; the next
    // call does the same with the height.
    paintPriceLabel(&painter, QRectF(0, 0, 19.5, 100), milk(), QString(), false, true);
    paintPriceLabel(&painter, QRectF(0, 0, 100, 19), milk(), QString(), false, true);
    paintPriceLabel(nullptr, QRectF(0, 0, 100, 100), milk(), QString(), false, true);
    // Painting has to be finished before the pixels are read.
    painter.end();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            QCOMPARE(image.pixelColor(x, y), QColor(Qt::red));
}

void TestPriceLabels::painterStateIsRestored()
{
    // The pixels are left uninitialised because the test reads just the painter's state.
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Pen, font and brush get values that differ from a new painter's defaults, so a mere reset to
    // defaults would not pass as a restore.
    const QPen pen(Qt::green, 3);
    const QFont font(QStringLiteral("Inter"), 31);
    painter.setPen(pen);
    painter.setFont(font);
    painter.setBrush(Qt::blue);
    paintPriceLabel(&painter, QRectF(10, 10, 274, 166), bulkRice(), QString(), true, true);
    QCOMPARE(painter.pen(), pen);
    QCOMPARE(painter.font(), font);
    QCOMPARE(painter.brush(), QBrush(Qt::blue));
}

void TestPriceLabels::previewImage()
{
    const QImage image = renderPriceLabelImage(bulkRice(), QString(), true, 274, 166);
    QCOMPARE(image.size(), QSize(274, 166));
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    // The dashed cut border along the top edge: slate-tinted dashes with white gaps.
    int dash = 0, gap = 0;
    // Starting and ending 20 pixels from the sides keeps the rounded corners out of the count.
    for (int x = 20; x < 254; ++x) {
        const QColor c = image.pixelColor(x, 1);
        if (c == QColor(Qt::white))
            ++gap;
        else if (c.blue() > c.red() && c.blue() < 255)
            ++dash;
    }
    QVERIFY(dash > 0);
    QVERIFY(gap > 0);
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white)); // outside the rounded corner
}

void TestPriceLabels::placements()
{
    const QRectF area(0, 0, 1000, 1400);

    // A 4 × 10 sheet holds 40 labels, so index 39 fills the last cell of page 0 and index 40 opens
    // page 1 at the top left.
    const auto sheet = labelSheetPlacements(jobsOf(milk(), 41), LabelLayoutA4_4x10, area);
    QCOMPARE(sheet.size(), 41);
    QCOMPARE(sheet.at(39).page, 0);
    QCOMPARE(sheet.at(40).page, 1);
    QCOMPARE(sheet.at(40).rect.topLeft(), area.topLeft());
    // The gaps are 12 wide and 14 high, which leaves cells of (1000 - 36) / 4 = 241 by (1400 -
    // 126) / 10 = 127.4.
    const double gx = 0.012 * 1000, gy = 0.01 * 1400;
    const double cw = (1000 - 3 * gx) / 4, ch = (1400 - 9 * gy) / 10;
    // Cells fill row by row: index 5 is the second column of the second row, with its corner at
    // (253, 141.4).
    QCOMPARE(sheet.at(5).rect, QRectF(1 * (cw + gx), 1 * (ch + gy), cw, ch));
    // Gaps lie between cells and not after the last one, so the last cell ends exactly at the
    // corner of the area.
    QCOMPARE(sheet.at(39).rect.bottomRight(), area.bottomRight());
    QVERIFY(sheet.at(5).cutBorder);
    QVERIFY(!sheet.at(5).shelfTag);

    // On thermal stock the page is the label: one copy per page, filling the area, with no border
    // to cut along.
    const auto thermal = labelSheetPlacements(jobsOf(milk(), 3), LabelLayoutThermal50x30, area);
    QCOMPARE(thermal.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(thermal.at(i).page, i);
        QCOMPARE(thermal.at(i).rect, area);
        QVERIFY(!thermal.at(i).cutBorder);
        QVERIFY(!thermal.at(i).shelfTag);
    }

    // 3 × 6 gives 18 tags a page, so the nineteenth starts page 1. This layout also turns on the
    // shelf tag style by itself.
    const auto tags = labelSheetPlacements(jobsOf(bulkRice(), 19), LabelLayoutShelfTags3x6, area);
    QCOMPARE(tags.at(17).page, 0);
    QCOMPARE(tags.at(18).page, 1);
    QVERIFY(tags.at(0).shelfTag);

    // Unknown layouts print as the 3 × 8 sheet.
    const auto fallback = labelSheetPlacements(jobsOf(milk(), 25), 9, area);
    const auto standard = labelSheetPlacements(jobsOf(milk(), 25), LabelLayoutA4_3x8, area);
    QCOMPARE(fallback.at(24).page, 1);
    for (int i = 0; i < 25; ++i)
        QCOMPARE(fallback.at(i).rect, standard.at(i).rect);

    // Copies expand in job order; zero and negative copies add nothing.
    const QList<LabelPrintJob> mixed = {{milk(), 2}, {bulkRice(), -2}, {bulkRice(), 0}, {bulkRice(), 1}};
    const auto expanded = labelSheetPlacements(mixed, LabelLayoutA4_3x8, area);
    QCOMPARE(expanded.size(), 3);
    QCOMPARE(expanded.at(0).item.sku, QStringLiteral("MLK-500"));
    QCOMPARE(expanded.at(1).item.sku, QStringLiteral("MLK-500"));
    QCOMPARE(expanded.at(2).item.sku, QStringLiteral("ABC-1"));
}

// The label as the shop prints it, read back by independent readers: the
// price text by pdftotext from the PDF, the bars by ZBar off the page
// rendered by pdftoppm. It shows what the till charges, never the pre-tax
// price alone.
void TestPriceLabels::printedLabelShowsTheTillsPrice_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QStringList>("texts");
    QTest::addRow("A4 3 x 8 label") << int(LabelLayoutA4_3x8) << QStringList{"KES 986.00"};
    QTest::addRow("thermal 50 x 30") << int(LabelLayoutThermal50x30) << QStringList{"KES 986.00"};
    // Only the tag prints the wholesale price, 800 plus 16 % tax; the product is the same for all
    // three layouts.
    QTest::addRow("shelf edge tag") << int(LabelLayoutShelfTags3x6)
                                    << QStringList{"KES 986.00", "KES 928.00"};
}

void TestPriceLabels::printedLabelShowsTheTillsPrice()
{
    QFETCH(int, layout);
    QFETCH(QStringList, texts);
    InventoryItem bulb = ledBulb();
    bulb.wholesale_price = 800;
    bulb.wholesale_min_qty = 12;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("labels.pdf"));
    QString error;
    QVERIFY2(exportLabelSheetPdf(path, jobsOf(bulb, 1), QStringLiteral("Duka"), layout, &error), qPrintable(error));

    QProcess text;
    // The final "-" sends the text to standard output, so no second file is written.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QVERIFY2(text.waitForFinished(30000) && text.exitCode() == 0, "pdftotext failed (poppler-utils)");
    // Collapsing runs of whitespace keeps the padding added by -layout from splitting a price such
    // as "KES 986.00".
    const QString read = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    for (const QString &t : texts)
        QVERIFY2(read.contains(t), qPrintable(t + QStringLiteral("\n") + read));
    // The price before tax must not appear anywhere on the label, not even beside the right one.
    QVERIFY2(!read.contains(QStringLiteral("850.00")), qPrintable(read));

    QProcess render;
    // With -singlefile the output is named page.png without a page number, which is the name
    // loaded below.
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                              QStringLiteral("-singlefile"), path, dir.filePath(QStringLiteral("page"))});
    QVERIFY2(render.waitForFinished(60000) && render.exitCode() == 0, "pdftoppm failed (poppler-utils)");
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    QVERIFY(!page.isNull());
    const zbartest::Decoded decoded = zbartest::zbarDecode(page, QStringLiteral("code128"));
    QVERIFY2(decoded.ok, qPrintable(decoded.problem));
    // Trimmed because the decoded data may end in whitespace that is not part of the code.
    QCOMPARE(QString::fromLatin1(decoded.data).trimmed(), QStringLiteral("6009876543210"));
}

void TestPriceLabels::exportWritesPages_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("pages");
    // Each value is a regular expression, since the exact decimals of a page size may vary.
    QTest::addColumn<QString>("mediaBox"); // points, as the PDF states them
    // One label more than the sheet holds must open a second page; the next row shows that a full
    // sheet does not.
    QTest::addRow("4 x 10 with 41 labels") << int(LabelLayoutA4_4x10) << 41 << 2 << "0 0 595.* 842.*";
    QTest::addRow("4 x 10 with 40 labels") << int(LabelLayoutA4_4x10) << 40 << 1 << "0 0 595.* 842.*";
    // 50 mm are 50 / 25.4 × 72 = 141.7 points and 30 mm are 85.0, hence the 141 or 142 and the 85
    // in the pattern.
    QTest::addRow("thermal with 3 labels")
        << int(LabelLayoutThermal50x30) << 3 << 3 << "0 0 14[12][.0-9]* 85[.0-9]*";
    QTest::addRow("shelf tags with 19") << int(LabelLayoutShelfTags3x6) << 19 << 2 << "0 0 595.* 842.*";
}

void TestPriceLabels::exportWritesPages()
{
    QFETCH(int, layout);
    QFETCH(int, copies);
    QFETCH(int, pages);
    QFETCH(QString, mediaBox);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("labels.pdf"));
    QString error;
    QVERIFY2(exportLabelSheetPdf(path, jobsOf(milk(), copies), QStringLiteral("Duka"), layout, &error),
             qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF-"));
    QCOMPARE(pdfPageCount(pdf), pages);
    const QRegularExpression box(QStringLiteral("/MediaBox \\[%1\\]").arg(mediaBox));
    QVERIFY2(box.match(QString::fromLatin1(pdf)).hasMatch(), qPrintable(mediaBox));
    QCOMPARE(dir.path(), QFileInfo(path).absolutePath());
    // The finished PDF must be the only file in the folder, so no temporary file may stay behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("labels.pdf")});
}

void TestPriceLabels::exportRefusesNothingToPrint_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<LabelPrintJob>>("jobs");
    QTest::addRow("blank path") << "   " << jobsOf(milk(), 1);
    QTest::addRow("no jobs") << "labels.pdf" << QList<LabelPrintJob>{};
    // Jobs exist but add up to no label at all, which is refused just like an empty list.
    QTest::addRow("all copies zero") << "labels.pdf" << QList<LabelPrintJob>{{milk(), 0}, {bulkRice(), -1}};
}

void TestPriceLabels::exportRefusesNothingToPrint()
{
    QFETCH(QString, name);
    QFETCH(QList<LabelPrintJob>, jobs);
    QTemporaryDir dir;
    // The blank path is passed on as it is; joined to the directory it would no longer be blank.
    const QString path = name.trimmed().isEmpty() ? name : dir.filePath(name);
    QString error;
    QVERIFY(!exportLabelSheetPdf(path, jobs, QString(), 0, &error));
    QVERIFY(!error.isEmpty());
    // A refusal has to come before any file is created, even for a usable path.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void TestPriceLabels::exportReportsUnwritablePath()
{
    QTemporaryDir dir;
    // A regular file where a folder should be: no one, root included, can
    // create anything below it.
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    QVERIFY(!exportLabelSheetPdf(blocker.fileName() + QStringLiteral("/labels.pdf"), jobsOf(milk(), 2),
                                 QString(), LabelLayoutA4_3x8, &error));
    QVERIFY(error.startsWith(QStringLiteral("Could not write the labels PDF")));
    // A missing folder is not created on the way. The error argument is left out here, so failure
    // has to be reported by the return value alone.
    QVERIFY(!exportLabelSheetPdf(dir.filePath(QStringLiteral("missing/labels.pdf")), jobsOf(milk(), 2),
                                 QString(), LabelLayoutA4_3x8));
}

void TestPriceLabels::failedExportKeepsTheOldFile()
{
    QTemporaryDir dir;
    // The target is a folder: the finished file cannot take its place.
    const QString path = dir.filePath(QStringLiteral("labels.pdf"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("labels.pdf")));
    QVERIFY(!exportLabelSheetPdf(path, jobsOf(milk(), 1), QString(), LabelLayoutA4_3x8));
    // The existing target must survive the failed replacement.
    QVERIFY(QFileInfo(path).isDir());
    // The entry filter skips folders, so an empty list means that no partly written file remains
    // next to the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

void TestPriceLabels::printReportsDeviceThatCannotBegin()
{
    QTemporaryDir dir;
    // The folder does not exist, so the writer cannot open its file and painting on it cannot
    // begin.
    QPdfWriter writer(dir.filePath(QStringLiteral("missing/labels.pdf")));
    QString error;
    // Has to be announced before the call; the test also fails if this exact warning does not
    // come.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    QVERIFY(!printLabelSheet(&writer, jobsOf(milk(), 1), QString(), LabelLayoutA4_3x8, &error));
    QVERIFY(!error.isEmpty());

    // Nothing to print is not a failure, and the device is left as it was.
    QPdfWriter untouched(dir.filePath(QStringLiteral("untouched.pdf")));
    const QPageLayout before = untouched.pageLayout();
    // The thermal layout would need another page size, so an unchanged page layout proves that an
    // empty job list returns before the device is set up.
    QVERIFY(printLabelSheet(&untouched, {}, QString(), LabelLayoutThermal50x30));
    QVERIFY(untouched.pageLayout().isEquivalentTo(before));
    // A null device is a failure when there are labels to print, unlike the empty list above.
    QVERIFY(!printLabelSheet(nullptr, jobsOf(milk(), 1), QString(), 0));
}

QTEST_MAIN(TestPriceLabels)
#include "tst_pricelabels.moc"
