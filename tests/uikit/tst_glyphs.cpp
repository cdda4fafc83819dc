/*
 * Checks the drawing helpers of the UI kit by rendering real pixmaps and widgets and reading back
 * their sizes, style sheets and pixels. Tests with several cases come in pairs: the function
 * ending in _data fills a table, and its partner runs once per row, taking the columns by name
 * with QFETCH. The application object and its theme are shared by all tests, so a test that
 * changes the theme has to put it back before it can fail.
 */
#include "uikit/Glyphs.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace solvanta;

namespace {

// Share of opaque pixels whose colour is the given one (antialiased edges aside).
bool hasPixelOf(const QImage &image, const QColor &color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // Edge pixels are blended through their alpha, so just fully opaque ones are compared,
            // and these must match the RGB value exactly.
            if (p.alpha() == 255 && p.rgb() == color.rgb())
                return true;
        }
    return false;
}

} // namespace

class TestGlyphs : public QObject {
    Q_OBJECT
private slots:
    void iconFontIsBuiltIn()
    {
        // Registration has to come first: the family lookups below read what it has loaded into
        // the font database.
        registerBundledFonts();
        QCOMPARE(iconFontFamily(), QStringLiteral("Font Awesome 6 Free"));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Font Awesome 6 Free")));
        QVERIFY(QFile::exists(QString::fromLatin1(kBuiltInUiFontResource)));
        QVERIFY(QFile::exists(QStringLiteral(":/fonts/fa-solid-900.LICENSE.txt")));
        QVERIFY(!uiFontFamily().isEmpty());
        const QFont f = iconFont(20);
        QCOMPARE(f.pixelSize(), 20);
        QCOMPARE(f.weight(), QFont::Black);
    }

    void interfaceFamily_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("builtIn");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("expected");
        const QStringList none;
        QTest::addRow("Cantarell accepted") << "Cantarell" << "Inter" << none << "Cantarell";
        // Roboto comes first in the installed list, yet "noto sans" is expected, so the position
        // in that list does not decide. The result keeps the installed spelling, in lower case
        // here.
        QTest::addRow("mono rejected, candidate wins")
            << "DejaVu Sans Mono" << "Inter" << QStringList{"Roboto", "noto sans"} << "noto sans";
        QTest::addRow("serif rejected, no candidate: system stays")
            << "Noto Serif" << "Inter" << QStringList{"DejaVu Sans"} << "Noto Serif";
        QTest::addRow("plain Sans rejected") << "sans" << "Inter" << QStringList{"Ubuntu"} << "Ubuntu";
        QTest::addRow("empty system: built-in") << "" << "Inter" << none << "Inter";
        // A system name of blanks counts as empty, and with no built-in family either the generic
        // name is the last resort.
        QTest::addRow("nothing at all") << "  " << "" << none << "Sans-Serif";
    }
    void interfaceFamily()
    {
        QFETCH(QString, system);
        QFETCH(QString, builtIn);
        QFETCH(QStringList, installed);
        QFETCH(QString, expected);
        QCOMPARE(detail::chooseInterfaceFamily(system, builtIn, installed), expected);
    }

    void glyphPixmapSizeAndColour_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("side");
        // The expected side is in device pixels, the clamped size times the ratio: 4 is raised to
        // 8 and 8 × 1.0 = 8, while in the next row 16 × 2.0 = 32.
        QTest::addRow("tiny clamps to 8") << 4 << 1.0 << 8;
        QTest::addRow("16 at 2x") << 16 << 2.0 << 32;
        QTest::addRow("24 at 1x") << 24 << 1.0 << 24;
    }
    void glyphPixmapSizeAndColour()
    {
        QFETCH(int, size);
        QFETCH(double, ratio);
        QFETCH(int, side);
        const QColor red(QStringLiteral("#DC2626"));
        const QPixmap pm = glyphPixmap(0xF067, red, size, ratio);
        QCOMPARE(pm.width(), side);
        QCOMPARE(pm.height(), side);
        QCOMPARE(pm.devicePixelRatio(), ratio);
        const QImage image = pm.toImage();
        QVERIFY(image.hasAlphaChannel());
        // The corner lies outside the glyph, so it shows that the background was left transparent
        // and not filled.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // The row of size 4 skips this check: in an 8 pixel square antialiasing can leave no pixel
        // fully opaque.
        if (size >= 16)
            QVERIFY(hasPixelOf(image, red)); // the plus sign is drawn in the given colour
    }

    void glyphIconHoldsBothRatios()
    {
        const QIcon icon = glyphIcon(0xF002, Qt::black, 12);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes().size(), 2);
    }

    // The muted greys are too faint inside an input: the glyph takes the theme's
    // secondary text colour, which stands out on the dark theme's field as well.
    void lineEditGlyph_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("drawn");
        QTest::addRow("light, slate 500") << false << "#64748B"
                                          << "#334155";
        QTest::addRow("light, slate 400") << false << "#94A3B8"
                                          << "#334155";
        QTest::addRow("dark, slate 500") << true << "#64748B"
                                         << "#CBD5E1";
        QTest::addRow("dark, slate 400") << true << "#94A3B8"
                                         << "#CBD5E1";
        QTest::addRow("dark, an accent stays") << true << "#2563EB"
                                               << "#2563EB";
    }
    void lineEditGlyph()
    {
        QFETCH(bool, dark);
        QFETCH(QString, given);
        QFETCH(QString, drawn);
        // The theme goes first, because the expected glyph colour depends on the theme in force.
        applyTheme(qApp, dark);
        addLineEditGlyph(nullptr, 0xF002, Qt::black); // no crash
        QLineEdit edit;
        addLineEditGlyph(&edit, 0xF002, QColor(given));
        QCOMPARE(edit.actions().size(), 1);
        const QImage image = edit.actions().first()->icon().pixmap(QSize(15, 15), 1.0).toImage();
        // The light theme comes back before the checks, since a failing QVERIFY returns at once
        // and would leave the dark theme to the rows and tests that follow. The image was already
        // taken under the row's own theme.
        applyTheme(qApp, false);
        QVERIFY(hasPixelOf(image, QColor(drawn)));
        // In the accent row both colours are the same, so demanding that the given one is absent
        // would contradict the check above.
        if (given != drawn) QVERIFY(!hasPixelOf(image, QColor(given)));
    }

    void iconBadge_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("glyphSide");
        // The glyph side is in device pixels at ratio 2, so 30 means 15 logical pixels in a box of
        // 28, and 48 means 24 in a box of 48.
        QTest::addRow("28") << 28 << 10 << 30;
        QTest::addRow("48") << 48 << 16 << 48;
    }
    void iconBadge()
    {
        QFETCH(int, box);
        QFETCH(int, radius);
        QFETCH(int, glyphSide);
        QWidget parent;
        QLabel *badge = createIconBadge(0xF05A, QStringLiteral("#4F46E5"), box, &parent);
        QCOMPARE(badge->objectName(), QStringLiteral("IconBadgeBox"));
        QCOMPARE(badge->size(), QSize(box, box));
        QVERIFY(badge->styleSheet().contains(QStringLiteral("border-radius: %1px;").arg(radius)));
        // The background is the glyph colour made translucent: #4F46E5 is 79, 70, 229 in decimal,
        // here with alpha 30.
        QVERIFY(badge->styleSheet().contains(QStringLiteral("rgba(79, 70, 229, 30)")));
        QCOMPARE(badge->pixmap().width(), glyphSide); // device pixels at ratio 2
    }

    void inlineGlyph()
    {
        QWidget parent;
        QLabel *small = createInlineGlyphIcon(0xF058, QStringLiteral("#10B981"), 9, &parent);
        // The label is larger than the glyph size asked for: 9 gives a square of 14 and 17 gives
        // one of 20.
        QCOMPARE(small->size(), QSize(14, 14));
        QLabel *big = createInlineGlyphIcon(0xF058, QStringLiteral("#10B981"), 17, &parent);
        QCOMPARE(big->size(), QSize(20, 20));
        QCOMPARE(big->objectName(), QStringLiteral("InlineGlyphIcon"));
    }

    void statusPillWidths()
    {
        QWidget parent;
        QWidget *with = createStatusPill(QStringLiteral("Paid"), QStringLiteral("#059669"),
                                         QStringLiteral("rgba(5, 150, 105, 0.14)"), 0xF058, &parent);
        // Code point 0 asks for a pill without a glyph; all else equals the first pill, so the
        // widths can differ just by the glyph's share.
        QWidget *without = createStatusPill(QStringLiteral("Paid"), QStringLiteral("#059669"),
                                            QStringLiteral("rgba(5, 150, 105, 0.14)"), 0, &parent);
        QCOMPARE(with->objectName(), QStringLiteral("PillWrap"));
        auto *bodyWith = with->findChild<QWidget *>(QStringLiteral("PillBody"));
        auto *bodyWithout = without->findChild<QWidget *>(QStringLiteral("PillBody"));
        QVERIFY(bodyWith && bodyWithout);
        // Comparing the difference keeps the test independent of how wide the machine's font draws
        // "Paid".
        QCOMPARE(bodyWith->width() - bodyWithout->width(), 18);
        QCOMPARE(with->minimumWidth() - without->minimumWidth(), 18);
        QCOMPARE(bodyWith->height(), 24);
        QCOMPARE(with->minimumHeight(), 28);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below for its slots
// to be found and linked.
QTEST_MAIN(TestGlyphs)
#include "tst_glyphs.moc"
