// Arabic as the interface draws it: its letters come from Noto Sans Arabic
// (the interface fonts have none), they are joined, in a right-to-left
// interface and in a left-to-right one (a customer's Arabic name, the
// language list), and a caption the theme spaces out is drawn without the
// spacing, which would pull the joined letters apart. Each check compares a
// joined word with the same letters written apart: laid out by the font, or
// drawn by the widgets the interface writes words with.
#include "platform/localisation/UiTranslation.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QTableWidget>
#include <QTextLayout>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>

using namespace solvanta;

namespace {

// The program's own Arabic for "Products & Stock".
QString arabicWords()
{
    return translateUi(QStringLiteral("Products & Stock"), QStringLiteral("ar"));
}

// The same letters written apart: a zero-width non-joiner between each two
// letters of a word.
QString lettersApart(const QString &words)
{
    QString apart;
    for (const QChar c : words) {
        if (!apart.isEmpty() && c != QLatin1Char(' ') && !apart.endsWith(QLatin1Char(' ')))
            apart += QChar(0x200C);
        apart += c;
    }
    return apart;
}

// The glyphs a font lays a text out in (sorted: only which glyphs, not their
// order, tells joined forms from separate ones) and the families they come from.
struct Laid {
    QList<quint32> glyphs;
    QStringList families;
};
Laid layOut(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Laid laid;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        laid.glyphs << run.glyphIndexes();
        laid.families << run.rawFont().familyName();
    }
    std::sort(laid.glyphs.begin(), laid.glyphs.end());
    laid.families.removeDuplicates();
    return laid;
}

// Each letter laid out alone: the letters' separate forms.
QList<quint32> separateForms(const QString &words, const QFont &font)
{
    QList<quint32> glyphs;
    for (const QChar c : words)
        if (c != QLatin1Char(' ')) glyphs << layOut(QString(c), font).glyphs;
    std::sort(glyphs.begin(), glyphs.end());
    return glyphs;
}

// A widget the interface writes a caption with, as the theme styles it.
struct Caption {
    std::unique_ptr<QWidget> widget;
    std::function<void(const QString &)> setText;
};

Caption caption(const QString &kind, bool unspaced, bool rightToLeft)
{
    Caption c;
    if (kind == QLatin1String("label") || kind == QLatin1String("eyebrow")) {
        auto *label = new QLabel;
        if (kind == QLatin1String("eyebrow")) label->setObjectName(QStringLiteral("Eyebrow"));
        if (unspaced) label->setStyleSheet(QStringLiteral("letter-spacing: 0px;"));
        c.widget.reset(label);
        c.setText = [label](const QString &t) { label->setText(t); };
    } else if (kind == QLatin1String("sidebar entry")) {
        auto *entry = new SidebarNavItem(QStringLiteral(" "), 0xF53A, QString());
        c.widget.reset(entry);
        c.setText = [entry](const QString &t) { entry->setLabel(t); };
    } else if (kind == QLatin1String("tab")) {
        auto *tabs = new SegmentedBar;
        tabs->addSegment(QStringLiteral(" "));
        c.widget.reset(tabs);
        c.setText = [tabs](const QString &t) { tabs->setSegmentLabel(0, t); };
    } else if (kind == QLatin1String("button")) {
        auto *button = new QPushButton;
        c.widget.reset(button);
        c.setText = [button](const QString &t) { button->setText(t); };
    } else {
        auto *table = new QTableWidget(1, 1);
        styleDataTable(table, 40);
        // Rows that do not follow their text: only the text changes.
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->horizontalHeader()->resizeSection(0, 400);
        table->setHorizontalHeaderItem(0, new QTableWidgetItem);
        table->setItem(0, 0, new QTableWidgetItem);
        if (unspaced) table->setStyleSheet(QStringLiteral("QHeaderView::section { letter-spacing: 0px; }"));
        c.widget.reset(table);
        if (kind == QLatin1String("heading"))
            c.setText = [table](const QString &t) { table->horizontalHeaderItem(0)->setText(t); };
        else
            c.setText = [table](const QString &t) { table->item(0, 0)->setText(t); };
    }
    c.widget->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    c.widget->setFixedSize(440, 110);
    return c;
}

// How wide the text is drawn: the columns in which the widget showing it
// differs from the same widget showing a blank.
int drawnWidth(const QString &kind, const QString &text, bool rightToLeft, bool unspaced = false)
{
    Caption c = caption(kind, unspaced, rightToLeft);
    c.widget->show();
    if (!QTest::qWaitForWindowExposed(c.widget.get())) return -1;
    c.setText(text);
    QTest::qWait(20);
    const QImage with = c.widget->grab().toImage();
    c.setText(QStringLiteral(" "));
    QTest::qWait(20);
    const QImage without = c.widget->grab().toImage();
    int left = INT_MAX, right = -1;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < 0 ? 0 : right - left + 1;
}

} // namespace

class TestArabicShaping : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFontDatabase::families().contains(QLatin1String(kArabicFallbackFamily)),
                 "fonts-noto-core is not installed");
        QVERIFY(arabicWords() != QLatin1String("Products & Stock"));
        applyTheme(qApp, false);
    }
    void cleanup() { setRightToLeftInterface(false); }

    // The interface font takes Arabic's letters from Noto Sans Arabic and
    // lays a word out in other glyphs (its letters' joined forms) than its
    // letters alone: in a right-to-left interface as it is, in a
    // left-to-right one as right-to-left text is drawn in it.
    void interfaceFontJoinsArabic_data()
    {
        QTest::addColumn<bool>("rightToLeft");
        QTest::addRow("right-to-left interface") << true;
        QTest::addRow("left-to-right interface") << false;
    }
    void interfaceFontJoinsArabic()
    {
        QFETCH(bool, rightToLeft);
        setRightToLeftInterface(rightToLeft);
        QCOMPARE(QApplication::font().family(), uiFontFamily());
        const QFont font = rightToLeft ? QApplication::font() : rightToLeftFont(QApplication::font());
        const Laid joined = layOut(arabicWords(), font);
        // The letters from Noto Sans Arabic, the blank between the words from the interface family.
        QStringList families = joined.families;
        families.removeAll(uiFontFamily());
        QVERIFY2(families == QStringList{QLatin1String(kArabicFallbackFamily)},
                 qPrintable(joined.families.join(", ")));
        const QList<quint32> separate = separateForms(arabicWords(), font);
        QVERIFY2(joined.glyphs != separate, "the words are laid out in their letters' separate forms");
        const QFontMetricsF fm(font);
        QVERIFY(fm.horizontalAdvance(arabicWords()) < fm.horizontalAdvance(lettersApart(arabicWords())) - 5);
    }

    // Drawn by a label, a letter-spaced caption, a button, a table heading,
    // a table cell, a sidebar entry and a tab (the last two draw their own
    // captions): the joined words are narrower than their letters
    // apart, and a caption the style sheet spaces out is drawn as tight as
    // one it does not space (its Latin text keeps the spacing).
    void arabicDrawnJoined_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("spaced"); // the theme gives it letter spacing
        for (const bool rtl : {false, true}) {
            const char *direction = rtl ? "right to left" : "left to right";
            QTest::addRow("label, %s", direction) << "label" << rtl << false;
            QTest::addRow("eyebrow caption, %s", direction) << "eyebrow" << rtl << true;
            QTest::addRow("button, %s", direction) << "button" << rtl << false;
            QTest::addRow("table heading, %s", direction) << "heading" << rtl << true;
            QTest::addRow("table cell, %s", direction) << "cell" << rtl << false;
            QTest::addRow("sidebar entry, %s", direction) << "sidebar entry" << rtl << false;
            QTest::addRow("tab, %s", direction) << "tab" << rtl << false;
        }
    }
    void arabicDrawnJoined()
    {
        QFETCH(QString, kind);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, spaced);
        setRightToLeftInterface(rightToLeft);
        const int joined = drawnWidth(kind, arabicWords(), rightToLeft);
        const int apart = drawnWidth(kind, lettersApart(arabicWords()), rightToLeft);
        QVERIFY2(joined > 20 && joined < apart - 5,
                 qPrintable(QStringLiteral("joined %1 px, apart %2 px").arg(joined).arg(apart)));
        if (!spaced) return;
        const int unspaced = drawnWidth(kind, arabicWords(), rightToLeft, true);
        QVERIFY2(std::abs(joined - unspaced) <= 1,
                 qPrintable(QStringLiteral("%1 px drawn, %2 px without spacing").arg(joined).arg(unspaced)));
        const QString latin = QStringLiteral("PRODUCTS AND STOCK");
        QVERIFY(drawnWidth(kind, latin, rightToLeft) > drawnWidth(kind, latin, rightToLeft, true) + 5);
    }
};

QTEST_MAIN(TestArabicShaping)
#include "tst_arabicshaping.moc"
