// Columns that share a table's spare width: evenly while every heading fits
// its share, a heading wider than its share keeps its own width and the
// others share the rest, and with no spare width each keeps its heading
// whole and the table scrolls sideways; they follow the table's width and
// the other columns' widths. Columns of a set width give way in proportion
// as the table narrows and come back as it widens, and with the application's
// guard no heading is drawn narrower than its text, whether its column
// stretches, stretches as the last one, or has a set width. Headings are read
// back as the laptop check reads them, in the theme the program draws them in.
#include "ScreenFitCheck.h"

#include "uikit/TableFit.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

#include <memory>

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

// A table of `headings`, shown at `width` px wide.
std::unique_ptr<QTableView> tableOf(const QStringList &headings, int width)
{
    auto table = std::make_unique<QTableView>();
    auto *model = new QStandardItemModel(3, int(headings.size()), table.get());
    model->setHorizontalHeaderLabels(headings);
    table->setModel(model);
    table->resize(width, 240);
    table->show();
    return table;
}

void settle()
{
    for (int i = 0; i < 4; ++i) QTest::qWait(10);
}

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
    // Wide: each column as it likes; narrow: in proportion towards the least,
    // never under it, and the stretching column keeps its least; wide again:
    // back as they were.
    void sharedWidthsFollowTheRoom()
    {
        installHeadingRoomGuard(qApp);
        auto table = tableOf({QStringLiteral("Ref"), QStringLiteral("Amount"), QStringLiteral("Party")}, 900);
        QHeaderView *header = table->horizontalHeader();
        header->setSectionResizeMode(2, QHeaderView::Stretch);
        shareColumnWidths(table.get(), {{0, 300, 120}, {1, 300, 160}}, 2, 150);
        settle();
        QCOMPARE(header->sectionSize(0), 300);
        QCOMPARE(header->sectionSize(1), 300);

        table->resize(560, 240);
        settle();
        const int ref = header->sectionSize(0);
        const int amount = header->sectionSize(1);
        QVERIFY2(ref < 300 && ref >= 120, qPrintable(QString::number(ref)));
        QVERIFY2(amount < 300 && amount >= 160, qPrintable(QString::number(amount)));
        // Both gave the same share of what they could give.
        QVERIFY(qAbs(double(300 - ref) / 180.0 - double(300 - amount) / 140.0) < 0.02);
        QVERIFY2(header->sectionSize(2) >= 150, qPrintable(QString::number(header->sectionSize(2))));

        table->resize(200, 240);
        settle();
        QCOMPARE(header->sectionSize(0), std::max(120, headerCaptionWidth(table->horizontalHeader(), 0)));
        QCOMPARE(header->sectionSize(1), std::max(160, headerCaptionWidth(table->horizontalHeader(), 1)));

        table->resize(900, 240);
        settle();
        QCOMPARE(header->sectionSize(0), 300);
        QCOMPARE(header->sectionSize(1), 300);
    }

    void headingsStayWhole_data()
    {
        QTest::addColumn<QString>("how"); // how the narrow column gets its width
        QTest::newRow("stretching") << QStringLiteral("stretch");
        QTest::newRow("stretching as the last") << QStringLiteral("last");
        QTest::newRow("set width") << QStringLiteral("set");
    }
    void headingsStayWhole()
    {
        installHeadingRoomGuard(qApp);
        QFETCH(QString, how);
        const QString heading = QStringLiteral("Customer Message & Reply");
        auto table = tableOf({QStringLiteral("Received"), QStringLiteral("Channel"), heading}, 420);
        QHeaderView *header = table->horizontalHeader();
        header->setSectionResizeMode(0, QHeaderView::Interactive);
        header->setSectionResizeMode(1, QHeaderView::Interactive);
        header->resizeSection(0, 180);
        header->resizeSection(1, 180);
        if (how == QLatin1String("stretch")) header->setSectionResizeMode(2, QHeaderView::Stretch);
        else if (how == QLatin1String("last")) header->setStretchLastSection(true);
        else header->resizeSection(2, 40);
        settle();
        const int need = header->sectionSizeHint(2);
        QVERIFY2(header->sectionSize(2) + 1 >= need,
                 qPrintable(QStringLiteral("%1 of %2").arg(header->sectionSize(2)).arg(need)));
        // The table scrolls sideways to what it no longer shows.
        QVERIFY(table->horizontalScrollBar()->maximum() > 0);

        if (how == QLatin1String("set")) return;
        // Wide enough again, the column stretches again and takes the room.
        table->resize(1200, 240);
        settle();
        if (how == QLatin1String("stretch")) QCOMPARE(header->sectionResizeMode(2), QHeaderView::Stretch);
        else QVERIFY(header->stretchLastSection());
        QVERIFY(header->sectionSize(2) > need);
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
    }
};

QTEST_MAIN(TestTableFit)
#include "tst_tablefit.moc"
