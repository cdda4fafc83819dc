/*
 * Checks the application theme from its colour helpers up to live widgets: accent choice, palette
 * and style sheet, the cached chevron image, style metrics and the rewriting of dark text colours
 * for the dark theme. applyTheme changes state shared by the whole application, so cleanup() puts
 * the light theme back after each test. The colour and CSS tests call the helpers directly with
 * rows of input and expected text. The last two tests run the same rewriting through applyTheme
 * and real labels.
 */
#include "uikit/ContrastFilter.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QtTest>

using namespace solvanta;

class TestTheme : public QObject {
    Q_OBJECT
private slots:
    // Sends QStandardPaths to its test locations before any test asks for a path, so the chevron
    // files written and deleted below stay out of the user's real cache.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Qt Test calls this after each data row as well as after each plain test, so a dark row can't
    // leak into the next one.
    void cleanup() { applyTheme(qApp, false); }

    void accentFromHighlight_data()
    {
        QTest::addColumn<QColor>("highlight");
        QTest::addColumn<QColor>("expected");
        const QColor fallback(QStringLiteral("#1D4ED8"));
        const QColor l100 = QColor::fromHsl(210, 200, 100);
        const QColor l140 = QColor::fromHsl(210, 200, 140);
        QTest::addRow("lightness 100 unchanged") << l100 << l100;
        // QColor lightness runs from 0 to 255. darker(120) divides the HSV value by 1.2, so this
        // colour's value goes from about 230 to about 192.
        QTest::addRow("lightness 140 darkened") << l140 << l140.darker(120);
        QTest::addRow("lightness 170 rejected") << QColor::fromHsl(210, 200, 170) << fallback;
        QTest::addRow("lightness 40 rejected") << QColor::fromHsl(210, 200, 40) << fallback;
        QTest::addRow("grey rejected") << QColor::fromHsv(210, 74, 200) << fallback;
        // A default-constructed QColor is invalid, and the fallback has to cover it too.
        QTest::addRow("invalid") << QColor() << fallback;
    }
    void accentFromHighlight()
    {
        QFETCH(QColor, highlight);
        QFETCH(QColor, expected);
        // Compares the #rrggbb names because QColor's == also compares the colour model: an HSL
        // colour and its RGB equal would differ.
        QCOMPARE(detail::accentFromHighlight(highlight).name(), expected.name());
    }

    void paletteAndStyleSheetFollowTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<QString>("canvasRule");
        // The palette values are in lower case because QColor::name() returns them so. The rule is
        // matched as text in the style sheet, case included, so it keeps capitals.
        QTest::addRow("light") << false << "#f8fafc" << "#090d16" << "#1d4ed8"
                               << "QMainWindow { background: #F8FAFC;";
        QTest::addRow("dark") << true << "#0b1120" << "#f8fafc" << "#2563eb" << "QMainWindow { background: #0B1120;";
    }
    void paletteAndStyleSheetFollowTheme()
    {
        QFETCH(bool, dark);
        QFETCH(QString, window);
        QFETCH(QString, text);
        QFETCH(QString, highlight);
        QFETCH(QString, canvasRule);
        applyTheme(qApp, dark);
        QCOMPARE(isDarkTheme(), dark);
        const QPalette pal = QApplication::palette();
        QCOMPARE(pal.color(QPalette::Window).name(), window);
        QCOMPARE(pal.color(QPalette::Text).name(), text);
        QCOMPARE(pal.color(QPalette::Highlight).name(), highlight);
        QVERIFY(qApp->styleSheet().contains(canvasRule));
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 180);
        QCOMPARE(QApplication::font().pixelSize(), 13);
        QCOMPARE(themeTextColor().name(), text);
    }

    void styleSheetHasNoPlaceholder()
    {
        for (bool dark : {false, true}) {
            const QString sheet = buildGlobalStyleSheet(dark);
            // An '@' left in the sheet means a token that was never replaced, so no finished rule
            // may contain that character.
            QVERIFY2(!sheet.contains(QLatin1Char('@')), dark ? "dark" : "light");
            QVERIFY(sheet.contains(QStringLiteral("QPushButton#PrimaryBtn")));
            // Each theme's sheet names its own chevron file, so the path has to be the one for the
            // same value of dark.
            QVERIFY(sheet.contains(comboChevronImagePath(dark)));
        }
        QVERIFY(buildGlobalStyleSheet(true).contains(QStringLiteral("rgba(225, 29, 72, 0.22)")));
    }

    void accentHelperInDark()
    {
        applyTheme(qApp, true);
        // In dark the accent is not the palette's highlight, which is #2563eb.
        QCOMPARE(themeAccentColor().name(), QStringLiteral("#3b82f6"));
    }

    void oneContrastFilterOnly()
    {
        applyTheme(qApp, true);
        DarkModeContrastFilter *first = themeContrastFilter();
        QVERIFY(first);
        applyTheme(qApp, true);
        QCOMPARE(themeContrastFilter(), first);
        // The filter is found among qApp's children, so the application owns it. Applying dark
        // again must reuse it, otherwise two filters would both rewrite the same widgets.
        QCOMPARE(qApp->findChildren<DarkModeContrastFilter *>().size(), 1);
    }

    void chevronLivesInPrivateCacheAndIsRedrawnWhenMissing()
    {
        const QString path = comboChevronImagePath(true);
        QVERIFY(!path.startsWith(QDir::tempPath()));
        QVERIFY(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
        QVERIFY(QFile::exists(path));
        const QFileInfo folder(QFileInfo(path).absolutePath());
        // Masks out all but the read and write bits of group and others, and none may be left: a
        // folder with mode 0700 passes, one with 0755 does not.
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFileDevice::Permissions());

        QVERIFY(QFile::remove(path));
        // The style sheet refers to the image by path, so applying the theme has to draw the file
        // again when it is gone.
        applyTheme(qApp, true);
        QVERIFY(QFile::exists(path));
        QImage drawn(path);
        QCOMPARE(drawn.size(), QSize(24, 24));

        // An existing file is reused as it is.
        QFile marker(path);
        QVERIFY(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Four bytes that are no image: if the size is still 4 after the next call, the file was
        // kept because it exists, whatever it holds.
        marker.write("keep");
        marker.close();
        comboChevronImagePath(true);
        QCOMPARE(QFileInfo(path).size(), qint64(4));
        // Since an existing file is reused, the marker would otherwise stay in the cache as the
        // chevron. It is removed and a real image drawn in its place.
        QFile::remove(path);
        comboChevronImagePath(true);
    }

    void pushButtonsAreWiderAndNoMnemonics()
    {
        QPushButton button(QStringLiteral("&Save"));
        // A separate Fusion instance serves as the baseline and is deleted at the end of the test.
        // The other one is handed to the style under test.
        QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        NativeHarmonizedStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
        QStyleOptionButton opt;
        opt.initFrom(&button);
        const QSize contents(60, 20);
        // Both styles get the same option and contents, so the difference is exactly the 12 px
        // that the style adds to a push button's width.
        QCOMPARE(style.sizeFromContents(QStyle::CT_PushButton, &opt, contents, &button).width(),
                 fusion->sizeFromContents(QStyle::CT_PushButton, &opt, contents, &button).width() + 12);
        // With 0 here, "&Save" is drawn without a line under the S.
        QCOMPARE(style.styleHint(QStyle::SH_UnderlineShortcut), 0);
        QCOMPARE(style.styleHint(QStyle::SH_ToolTip_WakeUpDelay), 180);
        delete fusion;
    }

    // ---- contrast filter ----

    void readableColour_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addRow("black") << "#000000" << "#F1F5F9";
        QTest::addRow("slate 500 grey") << "#64748B" << "#CBD5E1";
        QTest::addRow("slate 600 grey") << "#475569" << "#CBD5E1";
        QTest::addRow("slate 400 light enough") << "#94A3B8" << "#94A3B8";
        QTest::addRow("near-black grey") << "#111111" << "#F1F5F9";
        // HSL saturation decides the path. Slate 600 has (105 - 71) / (105 + 71) = 0.19 and is
        // mapped as a grey, while this colour has (59 - 30) / (59 + 30) = 0.33 and keeps its hue.
        QTest::addRow("slate 800 is saturated: lifted blue") << "#1E293B" << "#9EB9E5";
        QTest::addRow("white stays") << "#FFFFFF" << "#FFFFFF";
        // Text that doesn't parse as a colour comes back exactly as it went in.
        QTest::addRow("invalid stays") << "#12" << "#12";
        QTest::addRow("not a colour") << "nonsense" << "nonsense";
        // Saturated darks are lifted to the lightness floor of their hue band.
        QTest::addRow("blue 700 to blue floor 0.76") << "#1D4ED8" << "#93ACF1";
        // The result's lightness is (235 + 122) / 510 = 0.70. For the blue row above it is (241 +
        // 147) / 510 = 0.76.
        QTest::addRow("red 700 to floor 0.70") << "#B91C1C" << "#EB7A7A";
    }
    void readableColour()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(darkReadableColor(input), expected);
    }

    void cssAdaptation_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addRow("text colour") << "color: #000000; font-size: 12px;" << "color: #F1F5F9; font-size: 12px;";
        // A rule that sets its own light background keeps its dark text, because light text would
        // vanish on it. With a dark background, as two rows further down, the text is adapted.
        QTest::addRow("white background untouched") << "background: white; color: #000;"
                                                    << "background: white; color: #000;";
        QTest::addRow("light background untouched") << "background-color: #F8FAFC; color: #111111;"
                                                    << "background-color: #F8FAFC; color: #111111;";
        QTest::addRow("dark background adapted") << "background-color: #0F172A; color: #111111;"
                                                 << "background-color: #0F172A; color: #F1F5F9;";
        // Only the plain color property is rewritten. A search for "color:" alone would also hit
        // these longer names that end in it.
        QTest::addRow("border and background colours kept")
            << "border-color: #000000; background-color: #000000; selection-color: #000000;"
            << "border-color: #000000; background-color: #000000; selection-color: #000000;";
        // The value ends at the quote here, with no semicolon after it.
        QTest::addRow("rich text inline") << "<span style='color:#475569'>x</span>"
                                          << "<span style='color:#CBD5E1'>x</span>";
        QTest::addRow("light colour stays") << "color: #94A3B8;" << "color: #94A3B8;";
        QTest::addRow("empty") << "" << "";
    }
    void cssAdaptation()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(adaptCssColorsForDark(input), expected);
    }

    void widgetRoundTripAndPageUpdates()
    {
        applyTheme(qApp, false);
        QWidget window;
        auto *label = new QLabel(QStringLiteral("<b style='color:#000000'>Due</b>"), &window);
        // A text that is a whole HTML document is left alone, while the fragment in the other
        // label is adapted.
        auto *plain = new QLabel(QStringLiteral("<html><body style='color:#000000'>doc</body></html>"), &window);
        const QString own = QStringLiteral("color: #111111; font-size: 12px;");
        label->setStyleSheet(own);
        window.show();

        applyTheme(qApp, true);
        QCOMPARE(label->styleSheet(), QStringLiteral("color: #F1F5F9; font-size: 12px;"));
        QCOMPARE(label->text(), QStringLiteral("<b style='color:#F1F5F9'>Due</b>"));
        QCOMPARE(plain->text(), QStringLiteral("<html><body style='color:#000000'>doc</body></html>"));

        // A page sets a new light-theme sheet while dark is on: adapted at once,
        // and it is this new sheet that light restores.
        label->setStyleSheet(QStringLiteral("color: #000000;"));
        QCOMPARE(label->styleSheet(), QStringLiteral("color: #F1F5F9;"));
        // The adapted sheet was itself set on the label, so it must not be taken for a new
        // original. If it were, light would bring back #F1F5F9 instead of #000000.
        applyTheme(qApp, false);
        QCOMPARE(label->styleSheet(), QStringLiteral("color: #000000;"));
        QCOMPARE(label->text(), QStringLiteral("<b style='color:#000000'>Due</b>"));
    }

    void shownWindowIsAdapted()
    {
        // Dark is applied before the window exists, so a pass over existing widgets can't reach
        // this label. The colour changes only if the filter acts on widgets that appear later.
        applyTheme(qApp, true);
        QWidget window;
        auto *label = new QLabel(QStringLiteral("x"), &window);
        label->setStyleSheet(QStringLiteral("color: #475569;"));
        // Setting the sheet before the window shows: adapted on show.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(label->styleSheet(), QStringLiteral("color: #CBD5E1;"));
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
