// A box fitted to its entries shows the widest of them whole, however many
// there are and however they are spelt: names of one length, one long name
// far down a long list, wide and narrow letters, kerned pairs, scripts that
// join, and entries with an icon. Each case is checked against every entry
// measured whole in the box's font.
#include "uikit/ComboFit.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QPixmap>
#include <QtTest>

using namespace solvanta;

namespace {

// The widest entry measured whole, as a box that measures every entry does.
int widestMeasured(const QComboBox &combo)
{
    const QFontMetrics fm(combo.font());
    int widest = fm.horizontalAdvance(combo.currentText());
    for (int i = 0; i < combo.count(); ++i) {
        int entry = fm.horizontalAdvance(combo.itemText(i));
        if (!combo.itemIcon(i).isNull()) entry += combo.iconSize().width() + 4;
        widest = std::max(widest, entry);
    }
    return widest;
}

QStringList numbered(const QString &pattern, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) names << pattern.arg(i, 5, 10, QLatin1Char('0'));
    return names;
}

} // namespace

class TestComboFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyTheme(qApp, false); }
    void widestEntryShowsWhole_data();
    void widestEntryShowsWhole();
};

void TestComboFit::widestEntryShowsWhole_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("iconAt"); // the entry with an icon; -1: none
    QTest::newRow("names of one length") << numbered(QStringLiteral("Product %1 Bulk Pack"), 3000) << -1;
    QStringList farDown = numbered(QStringLiteral("Item %1"), 3000);
    farDown[2790] = QStringLiteral("Portland Cement 50kg Bag — Bamburi Nguvu, pallet of forty");
    QTest::newRow("one long name far down") << farDown << -1;
    QTest::newRow("wide letters fewer than narrow ones")
        << QStringList{QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii"), QStringLiteral("WWWWWWWWWWWWWWW"),
                       QStringLiteral("llllllllllllllllllllllllllllll")}
        << -1;
    QTest::newRow("kerned pairs")
        << QStringList{QStringLiteral("AVAVAVAVAVAVAV Tea"), QStringLiteral("WAVE TAVERN Yarn"), QStringLiteral("Toyota Vitz")}
        << -1;
    QTest::newRow("a script that joins")
        << QStringList{QStringLiteral("Duka la Mama"), QString::fromUtf8("مؤسسة النور للتجارة العامة"),
                       QString::fromUtf8("दुकान")}
        << -1;
    QTest::newRow("an icon beside a shorter name")
        << QStringList{QStringLiteral("Wanjiru Gas Point Ltd"), QStringLiteral("Wanjiru Gas Point")} << 1;
    QTest::newRow("none") << QStringList{} << -1;
}

void TestComboFit::widestEntryShowsWhole()
{
    QFETCH(QStringList, entries);
    QFETCH(int, iconAt);
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems(entries);
    if (iconAt >= 0) {
        QPixmap mark(16, 16);
        mark.fill(Qt::darkGreen);
        combo.setItemIcon(iconAt, QIcon(mark));
    }
    combo.setCurrentIndex(-1);
    const int exact = widestMeasured(combo);
    const int fitted = widestEntry(QFontMetrics(combo.font()), &combo);
    // Every entry shows whole; the width is the widest entry's, give or take
    // the kerning of a name reckoned rather than measured.
    QVERIFY2(fitted >= exact, qPrintable(QStringLiteral("%1 px for an entry of %2 px").arg(fitted).arg(exact)));
    QVERIFY2(fitted <= exact + 4, qPrintable(QStringLiteral("%1 px for an entry of %2 px").arg(fitted).arg(exact)));
    // The box as fitted holds the widest entry in its edit field.
    fitComboToEntries(&combo);
    combo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&combo));
    combo.resize(combo.minimumWidth(), combo.height());
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect field = combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    QVERIFY2(field.width() >= exact,
             qPrintable(QStringLiteral("a field of %1 px for an entry of %2 px").arg(field.width()).arg(exact)));
}

QTEST_MAIN(TestComboFit)
#include "tst_combofit.moc"
