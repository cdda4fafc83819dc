// Columns that give way on a narrow screen and headings that stay whole: the
// shared widths shrink towards their least as the table narrows and come back
// as it widens, and with the application's guard no heading is ever drawn
// narrower than its text, whether its column stretches, stretches as the last
// one, or has a set width.
#include "uikit/ColumnShares.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace solvanta;

namespace {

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

class TestColumnShares : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        applyTheme(qApp, false);
        installHeadingRoomGuard(qApp);
    }

    // Wide: each column as it likes; narrow: in proportion towards the least,
    // never under it, and the stretching column keeps its least; wide again:
    // back as they were.
    void sharedWidthsFollowTheRoom()
    {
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
        QCOMPARE(header->sectionSize(0), std::max(120, headingWidth(table.get(), 0)));
        QCOMPARE(header->sectionSize(1), std::max(160, headingWidth(table.get(), 1)));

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

QTEST_MAIN(TestColumnShares)
#include "tst_columnshares.moc"
