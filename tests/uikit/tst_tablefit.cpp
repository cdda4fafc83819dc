// Columns that share a table's spare width: evenly while every heading fits
// its share, a heading wider than its share keeps its own width and the
// others share the rest, and with no spare width each keeps its heading
// whole and the table scrolls sideways; they follow the table's width and
// the other columns' widths. Headings are read back as the laptop check
// reads them, in the theme the program draws them in.
#include "ScreenFitCheck.h"

#include "uikit/TableFit.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Two fixed columns and two that share what they leave: a short heading
// and a long one.
struct SharedTable {
    QStandardItemModel model{3, 4};
    QTableView table;
    SpareWidthColumns *spare = nullptr;

    SharedTable()
    {
        model.setHorizontalHeaderLabels({QStringLiteral("REF #"), QStringLiteral("NAME"),
                                         QStringLiteral("SUPPLIER / PAYEE AND EXPENSE ACCOUNT"), QStringLiteral("TOTAL")});
        table.setModel(&model);
        table.horizontalHeader()->setMinimumSectionSize(20);
        table.horizontalHeader()->resizeSection(0, 120);
        table.horizontalHeader()->resizeSection(3, 140);
        spare = new SpareWidthColumns(&table, {1, 2});
    }
    int section(int c) const { return table.horizontalHeader()->sectionSize(c); }
    int need(int c) const { return headerCaptionWidth(table.horizontalHeader(), c); }
    int viewport() const { return table.viewport()->width(); }
};

} // namespace

class TestTableFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { applyTheme(qApp, false); }

    void spareWidthIsShared_data()
    {
        QTest::addColumn<int>("width");
        QTest::addRow("wide: an even share for each") << 1600;
        QTest::addRow("the long heading wider than its share") << 740;
        QTest::addRow("no room: headings whole, the table scrolls") << 420;
    }
    void spareWidthIsShared()
    {
        QFETCH(int, width);
        SharedTable t;
        t.table.resize(width, 300);
        t.table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.table));
        const int spare = t.viewport() - t.section(0) - t.section(3);
        QVERIFY2(headerFaults(&t.table).isEmpty(), qPrintable(headerFaults(&t.table).join(QLatin1Char('\n'))));
        QVERIFY(t.section(1) >= t.need(1));
        QVERIFY(t.section(2) >= t.need(2));
        if (spare >= 2 * t.need(2)) {
            // Both headings fit an even share: the two are as wide, within a pixel.
            QVERIFY(std::abs(t.section(1) - t.section(2)) <= 1);
            QCOMPARE(t.table.horizontalHeader()->length(), t.viewport());
        } else if (spare >= t.need(1) + t.need(2)) {
            // The long heading takes its width, the short one the rest.
            QCOMPARE(t.section(2), t.need(2));
            QCOMPARE(t.section(1), spare - t.need(2));
            QCOMPARE(t.table.horizontalHeader()->length(), t.viewport());
        } else {
            QCOMPARE(t.section(1), t.need(1));
            QCOMPARE(t.section(2), t.need(2));
            QVERIFY(t.table.horizontalHeader()->length() > t.viewport());
        }
        // The fixed columns keep the widths they were given.
        QCOMPARE(t.section(0), 120);
        QCOMPARE(t.section(3), 140);
    }

    // A wider table, a fixed column made wider and a column hidden each
    // share the width out again.
    void sharesAgainWhenTheRoomChanges()
    {
        SharedTable t;
        t.table.resize(1400, 300);
        t.table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.table));
        const auto fills = [&t] { return t.table.horizontalHeader()->length() == t.viewport(); };
        QVERIFY(fills());
        t.table.resize(1700, 300);
        QTRY_VERIFY(fills());
        t.table.horizontalHeader()->resizeSection(3, 400);
        QVERIFY(fills());
        QCOMPARE(t.section(3), 400);
        const int before = t.section(1);
        t.table.setColumnHidden(0, true);
        t.spare->spread();
        QVERIFY(fills());
        QVERIFY(t.section(1) > before);
    }
};

QTEST_MAIN(TestTableFit)
#include "tst_tablefit.moc"
