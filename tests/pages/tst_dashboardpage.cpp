// The overview page driven as a person would: the greeting by the local hour,
// the cards and what the operator's rights hide or lock, the one-click
// restock, the newest documents and their preview, and the hand-painted
// seven-day chart probed pixel by pixel and hovered with the mouse.
#include "OverviewFixture.h"

#include "pages/dashboard/DashboardPage.h"
#include "pages/dashboard/KpiDelegates.h"
#include "pages/dashboard/KpiDetailDialog.h"
#include "pages/dashboard/RevenueChartWidget.h"
#include "uikit/Theme.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTextBrowser>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Checks the dashboard page and its revenue chart against documents, stock and roles put into a
// fresh fixture vault for each test. Page tests save their records, open the page, then read its
// labels and table models or click at computed places; a change made while the page is open is
// awaited, as the page reads again on a later turn of the event loop. Chart tests need no vault:
// they feed week() data to the widget and compare its geometry, pixels and hover state. Two clocks
// are in play, the vault's fixed "now" for the figures and the page's own clock for the greeting.
// Modal dialogs are handled by a callback that must be armed before the click that opens them.
std::vector<DailyRevenuePoint> week(const QList<double> &amounts)
{
    static const char *days[] = {"Wed", "Thu", "Fri", "Sat", "Sun", "Mon", "Tue"};
    std::vector<DailyRevenuePoint> points;
    for (int i = 0; i < amounts.size(); ++i)
        points.push_back({QString::fromLatin1(days[i % 7]), amounts[i]});
    return points;
}

// One minute before midday today. Together with setFixedNow(middayToday()) this puts a document on
// the current day and just in the past, whatever the hour the tests are run.
QString todayStamp()
{
    return stampMinutesBeforeMidday(1);
}

} // namespace

// The tests share no state: each builds its own fixture and declares it before the page. The page
// uses the fixture's vault and questions, so it has to be destroyed first, which the reverse order
// of destruction sees to.
class TestDashboardPage : public QObject {
    Q_OBJECT

private slots:
    void greetingByTheHour_data();
    void greetingByTheHour();
    void cardsShowTheFigures();
    void readsWhenFirstShown();
    void aChangeReadsTheFiguresAgain();
    void rightsHideAndLock();
    void restockRaisesStockAndTheRowLeaves();
    void recentDocumentsOpenTheirPreview();
    void recentListTellsHowFarEachIsPaid_data();
    void recentListTellsHowFarEachIsPaid();
    void cardOpensItsBreakdownAndForwardsNavigation();
    void chartGeometry_data();
    void chartGeometry();
    void chartAxisLabels_data();
    void chartAxisLabels();
    void chartHover();
    void chartTooltipStaysInThePlot();
    void screens_data();
    void screens();

private:
    // Opens a page at a fixed size with its clock held at Tuesday 3 March 2026, 9:30. The clock
    // and questions are set before show(), since showing already reads the figures. Returns null
    // when the window never appears, so callers check the pointer before using it.
    std::unique_ptr<DashboardPage> openPage(InventoryPageFixture &f)
    {
        auto page = std::make_unique<DashboardPage>(f.vault());
        page->setClock([]() { return QDateTime(QDate(2026, 3, 3), QTime(9, 30)); });
        page->setQuestions(&f.questions);
        page->resize(1280, 900);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get())) return nullptr;
        page->refresh();
        return page;
    }
};

// The rows stand on both sides of each change of greeting: 11:59 and 12:00, then 16:59 and 17:00.
// An hour compared with the wrong sign would fail one of them.
void TestDashboardPage::greetingByTheHour_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("greeting");
    QTest::addRow("11:59") << QTime(11, 59) << "Good morning";
    QTest::addRow("12:00") << QTime(12, 0) << "Good afternoon";
    QTest::addRow("16:59") << QTime(16, 59) << "Good afternoon";
    QTest::addRow("17:00") << QTime(17, 0) << "Good evening";
}

void TestDashboardPage::greetingByTheHour()
{
    QFETCH(QTime, time);
    QFETCH(QString, greeting);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    UserProfile user = f.vault()->loadUserProfile();
    user.name = QStringLiteral("Amina");
    user.branch_name = QStringLiteral("Westlands");
    f.vault()->saveUserProfile(user);
    TenantProfile business = f.vault()->loadTenantProfile();
    business.name = QStringLiteral("Mama Mboga Stores");
    f.vault()->saveTenantProfile(business);
    // The page is never shown here; refresh() alone fills the labels. Name, branch and business
    // must be saved before it.
    DashboardPage page(f.vault());
    page.setClock([time]() { return QDateTime(QDate(2026, 3, 3), time); });
    page.refresh();
    QCOMPARE(page.greetingLabel()->text(), greeting + QStringLiteral(", Amina  ·  Tuesday, 3 Mar 2026"));
    QCOMPARE(page.titleLabel()->text(), QStringLiteral("Mama Mboga Stores — Westlands"));
}

void TestDashboardPage::cardsShowTheFigures()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    // Set before anything is saved or read, so that the vault's today is the day todayStamp()
    // falls on.
    f.vault()->setFixedNow(middayToday());
    QVERIFY(f.vault()->saveDocument(saleDoc("receipt", "paid", todayStamp(), 1234.5), false));
    QVERIFY(f.vault()->saveDocument(saleDoc("receipt", "void", todayStamp(), 999), false)); // voids are not sales
    QVERIFY(f.vault()->saveDocument(saleDoc("invoice", "partial", todayStamp(), 500), false));
    QVERIFY(f.vault()->saveDocument(saleDoc("credit_note", "paid", todayStamp(), 34.5), false));
    // Purchase paper marked done is no sale, nor among the newest sales.
    QVERIFY(f.vault()->saveDocument(saleDoc("grn", "paid", todayStamp(), 7000), false));
    QVERIFY(f.vault()->saveDocument(saleDoc("purchase_order", "paid", todayStamp(), 7000), false));
    QVERIFY(f.save(stockItem(QStringLiteral("p-1"), QStringLiteral("Sugar 1kg"), 160, 2)));
    auto page = openPage(f);
    QVERIFY(page);
    // The books' sales: the receipt and the sale on account, less the refund.
    QCOMPARE(page->kpiValue(0)->text(), QStringLiteral("KES 1,700.00"));
    // The month in cents, as today is.
    QCOMPARE(page->kpiValue(1)->text(), QStringLiteral("KES 1,700.00"));
    // Sugar, with 2 in stock, is the only product and counts as low.
    QCOMPARE(page->kpiValue(2)->text(), QStringLiteral("1 item"));
    // Only the part-paid invoice is still owed, and its 500 stands here in full because no payment
    // was recorded against it.
    QCOMPARE(page->kpiValue(3)->text(), QStringLiteral("KES 500.00"));
    // The chart's last point is today's sales.
    QCOMPARE(page->chart()->points().back().revenue, 1700.0);
    // A void shows "Cancelled" among the newest documents.
    QStringList statuses, kinds;
    for (int r = 0; r < page->recentTable()->model()->rowCount(); ++r) {
        statuses << page->recentTable()->model()->index(r, 3).data().toString();
        kinds << page->recentTable()->model()->index(r, 1).data().toString();
    }
    QVERIFY2(statuses.contains(QStringLiteral("Cancelled")), qPrintable(statuses.join(',')));
    // Two receipts, the invoice and the credit note: the void keeps its place in the list though
    // it adds nothing to the sales.
    QCOMPARE(kinds.size(), 4);
    QVERIFY2(!kinds.contains(QStringLiteral("GRN")) && !kinds.contains(QStringLiteral("PURCHASE ORDER")),
             qPrintable(kinds.join(',')));
}

// Builds the page by hand instead of through openPage(), which calls refresh() itself and would
// hide whether showing the page is enough to read the figures. The plain "0" is the card before
// any reading; a read zero would be "KES 0.00".
void TestDashboardPage::readsWhenFirstShown()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    f.vault()->setFixedNow(middayToday());
    QVERIFY(f.vault()->saveDocument(saleDoc("receipt", "paid", todayStamp(), 80), false));
    // Made behind another page: nothing is read until it is shown.
    DashboardPage page(f.vault());
    QCOMPARE(page.kpiValue(0)->text(), QStringLiteral("0"));
    QCOMPARE(page.recentTable()->model()->rowCount(), 0);
    page.resize(1280, 900);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.kpiValue(0)->text(), QStringLiteral("KES 80.00"));
    QCOMPARE(page.recentTable()->model()->rowCount(), 1);
}

void TestDashboardPage::aChangeReadsTheFiguresAgain()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    f.vault()->setFixedNow(middayToday());
    // Declared before the page because the clock lambda holds it by reference: it has to outlive
    // the page that calls the lambda.
    QTime at(9, 30);
    auto page = openPage(f);
    QVERIFY(page);
    // Setting the clock is not followed by a refresh(), so the greeting can only move when a
    // change in the vault makes the page read again.
    page->setClock([&at]() { return QDateTime(QDate(2026, 3, 3), at); });
    QCOMPARE(page->kpiValue(0)->text(), QStringLiteral("KES 0.00"));

    // A sale moves the cards on the next turn of the event loop.
    QVERIFY(f.vault()->saveDocument(saleDoc("receipt", "paid", todayStamp(), 45), false));
    // The page answers a change later, not inside the save, so this polls while events run. A
    // plain compare would still see the old figure.
    QTRY_COMPARE(page->kpiValue(0)->text(), QStringLiteral("KES 45.00"));
    QCOMPARE(page->recentTable()->model()->rowCount(), 1);

    // Any change reads the page again: the greeting takes the hour it is now.
    at = QTime(17, 5);
    // A customer touches none of the figures on the cards, which makes the new greeting proof that
    // the whole page was read again.
    Customer c;
    c.id = QStringLiteral("c-1");
    c.tenant_id = f.vault()->currentTenantId();
    c.name = QStringLiteral("Wanjiku");
    QVERIFY(f.vault()->saveCustomer(c, false));
    QTRY_VERIFY(page->greetingLabel()->text().startsWith(QStringLiteral("Good evening")));

    // A product falling to its alert level joins the low list.
    QVERIFY(f.save(stockItem(QStringLiteral("p-9"), QStringLiteral("Salt 500g"), 40, 1)));
    QTRY_COMPARE(page->kpiValue(2)->text(), QStringLiteral("1 item"));
    QCOMPARE(page->lowStockTable()->model()->rowCount(), 1);
}

void TestDashboardPage::rightsHideAndLock()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.save(stockItem(QStringLiteral("p-1"), QStringLiteral("Sugar 1kg"), 160, 1)));
    // The role is taken on before the page is opened, so the page is built under these rights.
    // Locked cards hide the figures and the chart, while view-only documents keep "view all" but
    // lose the new invoice button.
    f.becomeRole(QStringLiteral("clerk"), {{QStringLiteral("dashboard.kpis"), AccessLevel::Locked},
                                           {QStringLiteral("inventory.stock_adjust"), AccessLevel::ViewOnly},
                                           {QStringLiteral("documents"), AccessLevel::ViewOnly},
                                           {QStringLiteral("documents.invoices"), AccessLevel::ViewOnly}});
    auto page = openPage(f);
    QVERIFY(page);
    QVERIFY(!page->kpiRow()->isVisible());
    QVERIFY(!page->chartCard()->isVisible());
    QVERIFY(page->lowStockTable()->isVisible());
    QVERIFY(!page->newInvoiceButton()->isVisible());
    QVERIFY(page->viewAllButton()->isVisible());
    // The +10 is drawn disabled and a click does nothing.
    QTableView *table = page->lowStockTable();
    const QModelIndex cell = table->model()->index(0, 2);
    QCOMPARE(cell.data(kpi_role::kButtonsEnabled).toInt(), 0);
    // The button is painted by a delegate and is no widget of its own, so the click goes to the
    // viewport at the rectangle the delegate works out for that cell.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      page->restockButtons()->buttonRect(table->visualRect(cell), 0).center());
    // The stock is checked in the vault as well as the toast, since a click that did its work
    // silently would pass on the toast alone.
    QCOMPARE(f.stored(QStringLiteral("p-1")).stock_qty, 1.0);
    QVERIFY(toastOf(page.get()).isEmpty());
}

void TestDashboardPage::restockRaisesStockAndTheRowLeaves()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.save(stockItem(QStringLiteral("p-1"), QStringLiteral("Sugar 1kg"), 160, 1)));
    QVERIFY(f.save(stockItem(QStringLiteral("p-2"), QStringLiteral("Salt 500g"), 40, 2)));
    auto page = openPage(f);
    QVERIFY(page);
    QTableView *table = page->lowStockTable();
    QCOMPARE(table->model()->rowCount(), 2);
    // The row is looked up by name, so the test does not depend on how the low list is sorted.
    int row = -1;
    for (int r = 0; r < 2; ++r)
        if (table->model()->index(r, 0).data().toString() == QLatin1String("Sugar 1kg")) row = r;
    QVERIFY(row >= 0);
    QCOMPARE(table->model()->index(row, 1).data().toString(), QStringLiteral("1 pcs"));
    const QModelIndex cell = table->model()->index(row, 2);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      page->restockButtons()->buttonRect(table->visualRect(cell), 0).center());
    // 1 plus 10 makes 11. The vault has the new quantity as soon as the click returns, while the
    // row leaves the table only when the page reads again, hence the polling further down.
    QCOMPARE(f.stored(QStringLiteral("p-1")).stock_qty, 11.0);
    QCOMPARE(toastOf(page.get()), QStringList({"Stock updated", "Added 10 units to Sugar 1kg"}));
    QTRY_COMPARE(table->model()->rowCount(), 1);
    // Salt was not restocked and stays low with its 2, so the card counts one item.
    QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("Salt 500g"));
    QCOMPARE(page->kpiValue(2)->text(), QStringLiteral("1 item"));
}

void TestDashboardPage::recentDocumentsOpenTheirPreview()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    f.vault()->setFixedNow(middayToday());
    // Ten receipts a second apart, from 600 to 591 seconds before midday. The void invoice, one
    // minute before midday, is newer than all of them and must come first.
    for (int i = 0; i < 10; ++i)
        QVERIFY(f.vault()->saveDocument(
            saleDoc("receipt", "paid", middayToday().toUTC().addSecs(-600 + i).toString(Qt::ISODateWithMs), 100 + i),
            false));
    FinancialDocument voided = saleDoc("invoice", "void", todayStamp(), 350, 0, QStringLiteral("Juma Hardware"));
    QVERIFY(f.vault()->saveDocument(voided, false));
    auto page = openPage(f);
    QVERIFY(page);
    QTableView *table = page->recentTable();
    // Eleven documents were saved, and the list stops at the newest eight.
    QCOMPARE(table->model()->rowCount(), 8);
    QCOMPARE(table->model()->index(0, 0).data().toString(), voided.doc_number);
    QString title, pill, sheet;
    // Armed before the click, because the preview is modal and the click does not return until it
    // has closed. The texts are copied out here since the dialog's widgets may be gone afterwards.
    onNextModal([&](QDialog *d) {
        title = d->windowTitle();
        pill = labelsOf(d->findChild<QWidget *>(QStringLiteral("PreviewStatusPill")));
        sheet = d->findChild<QTextBrowser *>(QStringLiteral("PreviewSheet"))->toPlainText();
    });
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 2)).center());
    QCOMPARE(title, QStringLiteral("INVOICE — ") + voided.doc_number);
    QVERIFY2(pill.contains(QStringLiteral("Cancelled")), qPrintable(pill));
    QVERIFY2(sheet.contains(voided.doc_number), qPrintable(sheet.left(200)));
}

// The newest documents say how far each is paid, and show every amount
// whole, the largest too, on a laptop's screen.
void TestDashboardPage::recentListTellsHowFarEachIsPaid_data()
{
    // The page sizes work out at 1126 x 708 and 1040 x 660, smaller than the 1280 x 900 that
    // openPage() gives.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    QTest::addRow("1366x768, light") << QSize(1366 - 240, 768 - 60) << false;
    QTest::addRow("1366x768, dark") << QSize(1366 - 240, 768 - 60) << true;
    QTest::addRow("1280x720, light") << QSize(1280 - 240, 720 - 60) << false;
}

void TestDashboardPage::recentListTellsHowFarEachIsPaid()
{
    QFETCH(QSize, size);
    QFETCH(bool, dark);
    applyTheme(qApp, dark);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    f.vault()->setFixedNow(middayToday());
    // Sent and then paid 200000 of 1234567.89, so it is neither unpaid nor settled. It is also the
    // longest amount in the list, the one that tests the column's width.
    const FinancialDocument partPaid = saleDoc("invoice", "sent", stampMinutesBeforeMidday(3), 1234567.89, 0,
                                               QStringLiteral("County Works Department"));
    QVERIFY(f.vault()->saveDocument(partPaid, false));
    QString error;
    QVERIFY2(f.vault()->applyDocumentPayment(kTillTenant, partPaid.id, QStringLiteral("M-Pesa"), QString(),
                                             200000, &error),
             qPrintable(error));
    QVERIFY(f.vault()->saveDocument(saleDoc("invoice", "sent", stampMinutesBeforeMidday(2), 45000, 0,
                                            QStringLiteral("Acacia Apartments Management")),
                                    false));
    QVERIFY(
        f.vault()->saveDocument(saleDoc("receipt", "paid", stampMinutesBeforeMidday(1), 1856, 256), false));
    auto page = openPage(f);
    QVERIFY(page);
    page->resize(size);
    // Lets the pending resize and layout events run; the column widths measured below would
    // otherwise belong to the old size.
    QTest::qWait(0);
    QTableView *table = page->recentTable();
    QStringList states;
    for (int r = 0; r < table->model()->rowCount(); ++r) {
        states << table->model()->index(r, 3).data().toString();
        // The amount's whole text fits its column.
        const QModelIndex amount = table->model()->index(r, 4);
        QFont font = table->font();
        // The model's font may set only some attributes, such as the weight; resolve() takes the
        // rest from the table's font. Measuring with the table's font alone could come out too
        // narrow for bold text.
        font = qvariant_cast<QFont>(amount.data(Qt::FontRole)).resolve(font);
        const int needed = QFontMetrics(font).horizontalAdvance(amount.data().toString());
        // Two conditions: the text is narrower than its column, and the column's right edge lies
        // inside the viewport. A wide enough column that had to be scrolled to would fail the
        // second.
        QVERIFY2(needed < table->columnWidth(4) &&
                     table->columnViewportPosition(4) + table->columnWidth(4) <= table->viewport()->width(),
                 qPrintable(QStringLiteral("%1: %2 px in a column of %3 at %4 of %5")
                                .arg(amount.data().toString())
                                .arg(needed)
                                .arg(table->columnWidth(4))
                                .arg(table->columnViewportPosition(4))
                                .arg(table->viewport()->width())));
    }
    // Newest first: the receipt one minute before midday, the untouched invoice at two, and the
    // part-paid one at three.
    QCOMPARE(states, QStringList({"Paid", "Unpaid", "Part-paid"}));
    QVERIFY(page->grab().toImage().save(QDir(shotsFolder()).filePath(
        QStringLiteral("dashboard-recent-%1x%2-%3.png").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light"))));
    // The page is destroyed while its own theme still holds; only then does the application go
    // back to light for the next test.
    page.reset();
    applyTheme(qApp, false);
}

void TestDashboardPage::cardOpensItsBreakdownAndForwardsNavigation()
{
    InventoryPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.save(stockItem(QStringLiteral("p-1"), QStringLiteral("Sugar 1kg"), 160, 1)));
    auto page = openPage(f);
    QVERIFY(page);
    // The spy is connected before the card is clicked, since the signal is sent while that click
    // is still being handled.
    QSignalSpy navigated(page.get(), &DashboardPage::navigateRequested);
    QString opened;
    onNextModal([&](QDialog *d) {
        opened = d->windowTitle();
        // The cast is unchecked and holds only because the card opens a KpiDetailDialog; the title
        // compared below tells which breakdown it was.
        auto *dialog = static_cast<KpiDetailDialog *>(d);
        QTest::mouseClick(dialog->navigationButton(), Qt::LeftButton);
    });
    // The number in the object name is the same index that kpiValue() takes, so this is the
    // low-stock card.
    QWidget *card = page->findChild<QWidget *>(QStringLiteral("DashboardKpi2"));
    QVERIFY(card);
    QTest::mouseClick(card, Qt::LeftButton);
    QCOMPARE(opened, QStringLiteral("Low-Stock & Reorder Breakdown — Solvanta Desk"));
    QCOMPARE(navigated.count(), 1);
    QCOMPARE(navigated.first().first().toString(), QStringLiteral("inventory:low"));
}

void TestDashboardPage::chartGeometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("points");
    QTest::addColumn<double>("plotWidth");
    QTest::addColumn<double>("baseline");
    QTest::addColumn<double>("bar");
    // The plot is the width less 80 and the baseline the height less 30: 380 gives 300 and 185
    // gives 155. A bar takes 0.42 of a day's slot, here 300 / 7 x 0.42 = 18.
    QTest::addRow("380 x 185, a week") << QSize(380, 185) << 7 << 300.0 << 155.0 << 18.0;
    // 70 less 80 would be negative, so the plot stops at its least width of 10, which is reached
    // at a widget width of 90.
    QTest::addRow("narrower than 90") << QSize(70, 185) << 7 << 10.0 << 155.0 << 10.0 / 7 * 0.42;
    // 920 / 3 x 0.42 would be 128.8, so this row meets the upper limit of 34 on a bar.
    QTest::addRow("wide, three days") << QSize(1000, 300) << 3 << 920.0 << 270.0 << 34.0;
}

void TestDashboardPage::chartGeometry()
{
    QFETCH(QSize, size);
    QFETCH(int, points);
    QFETCH(double, plotWidth);
    QFETCH(double, baseline);
    QFETCH(double, bar);
    const auto g = RevenueChartWidget::geometryFor(size, week(QList<double>(points, 0.0)));
    QCOMPARE(g.width, plotWidth);
    QCOMPARE(g.baseline, baseline);
    // Compared within a tolerance because the width comes from divisions such as 10 / 7, which are
    // not exact in floating point.
    QVERIFY(qAbs(g.bar - bar) < 1e-9);
    // A week without sales still gets a scale of 100, so that heights are never divided by zero.
    QCOMPARE(g.scaleMax, 100.0);

    // Painted: a zero day's bar is 4 pixels high at the day's centre, and
    // nothing is painted above it there.
    if (size != QSize(380, 185)) return;
    RevenueChartWidget chart;
    chart.resize(size);
    chart.setData(week({0, 0, 0, 1000, 0, 0, 0}), QStringLiteral("KES"));
    const QImage shot = chart.grab().toImage();
    const auto g2 = RevenueChartWidget::geometryFor(size, chart.points());
    const int x = int(g2.centre(0) + g2.bar / 2 - 3); // inside day 0's bar, off the line
    // Asks for blue to lead both other channels by more than 8, so a grey or white background does
    // not count and neither does a faint cast of colour.
    const auto tinted = [&shot](int px, int py) {
        const QColor c = shot.pixelColor(px, py);
        return c.blue() > c.red() + 8 && c.blue() > c.green() + 8;
    };
    // Bluer than the gap between two bars at the same height.
    const auto blueness = [&shot](int px, int py) {
        const QColor c = shot.pixelColor(px, py);
        return c.blue() - c.red();
    };
    // Half a slot past the day's centre lies midway between two bars. Comparing with it at the
    // same height cancels whatever is painted behind both places.
    const int gap = int(g2.centre(0) + g2.slot / 2);
    // With the baseline at 155, the probe at 152 falls inside the 4 pixel bar and the one at 146
    // above it.
    QVERIFY(blueness(x, int(g2.baseline) - 3) > blueness(gap, int(g2.baseline) - 3));
    QCOMPARE(blueness(x, int(g2.baseline) - 9), blueness(gap, int(g2.baseline) - 9));
    // Day 3 (1000 of a 1180 scale) has its bar up to the point.
    const double top = g2.baseline - g2.valueHeight(1000);
    const int x3 = int(g2.centre(3) + g2.bar / 2 - 3);
    QVERIFY(tinted(x3, int(top) + 12));
    QVERIFY(!tinted(x3, int(top) - 6));
}

void TestDashboardPage::chartAxisLabels_data()
{
    QTest::addColumn<double>("largest");
    QTest::addColumn<QStringList>("labels");
    QTest::addRow("all zero") << 0.0 << QStringList{"0", "25", "50", "75", "100"};
    // The scale is 1.18 times the largest value: 1000 gives 1180, in steps of 295. The top label
    // is 1180 shortened to one decimal, "1.2k".
    QTest::addRow("1000") << 1000.0 << QStringList{"0", "295", "590", "885", "1.2k"};
    // 2,000,000 gives a scale of 2,360,000. A quarter of it, 590,000, is still written in
    // thousands, and the half, 1,180,000, is the first label in millions.
    QTest::addRow("2,000,000") << 2000000.0 << QStringList{"0", "590.0k", "1.2M", "1.8M", "2.4M"};
}

void TestDashboardPage::chartAxisLabels()
{
    QFETCH(double, largest);
    QFETCH(QStringList, labels);
    const auto g = RevenueChartWidget::geometryFor(QSize(380, 185), week({0, largest}));
    QStringList got;
    for (int i = 0; i <= 4; ++i)
        got << RevenueChartWidget::axisLabel(g.scaleMax * i / 4.0);
    QCOMPARE(got, labels);
}

void TestDashboardPage::chartHover()
{
    RevenueChartWidget chart;
    chart.resize(380, 185);
    chart.setData(week({10, 20, 30, 40, 50, 60, 70}), QStringLiteral("KES"));
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    // The plot runs from x = 60 to 360 at this size, so 59 lies just outside it and 60 already
    // belongs to the first day. No hovered day is told by -1.
    QTest::mouseMove(&chart, QPoint(59, 100));
    QCOMPARE(chart.hoveredIndex(), -1);
    QTest::mouseMove(&chart, QPoint(60, 100));
    QCOMPARE(chart.hoveredIndex(), 0);
    // A slot is 300 / 7, about 42.9 pixels wide, so x = 280 is 220 into the plot, and 220 / 42.9 =
    // 5.1 falls in day 5.
    QTest::mouseMove(&chart, QPoint(60 + 43 * 5 + 5, 20));
    QCOMPARE(chart.hoveredIndex(), 5);
    QTest::mouseMove(&chart, QPoint(361, 100));
    QCOMPARE(chart.hoveredIndex(), -1);
    // Puts the mouse back on day 5, so that the shorter series has a hovered day to drop. Keeping
    // index 5 with three points would read past the end of the data.
    QTest::mouseMove(&chart, QPoint(60 + 43 * 5 + 5, 20));
    // A shorter series drops a hovered day it no longer has.
    chart.setData(week({1, 2, 3}), QStringLiteral("KES"));
    QCOMPARE(chart.hoveredIndex(), -1);
    chart.setData(week({10, 20, 30, 40, 50, 60, 70}), QStringLiteral("KES"));
    QTest::mouseMove(&chart, QPoint(70, 100));
    QCOMPARE(chart.hoveredIndex(), 0);
    // The leave event is sent straight to the widget, so the test does not depend on where the
    // real pointer is.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chart, &leave);
    QCOMPARE(chart.hoveredIndex(), -1);
}

void TestDashboardPage::chartTooltipStaysInThePlot()
{
    RevenueChartWidget chart;
    chart.resize(380, 185);
    chart.setData(week({5000, 0, 0, 0, 0, 0, 100000}), QStringLiteral("KES"));
    // Works from the chart's own size and points, so the expected places follow the same scale as
    // the box under test.
    const auto g = RevenueChartWidget::geometryFor(chart.size(), chart.points());
    const QRectF last = chart.tooltipRect(6);
    // Centred on the last day the box would stick out to the right; it must be moved to end
    // exactly at the plot's edge, 60 + 300 = 360.
    QCOMPARE(last.right(), g.left + g.width);
    QVERIFY(chart.tooltipRect(0).left() >= 60);
    // The top day's point is within 44 pixels of the top: its box drops below it.
    const double pointY = g.baseline - g.valueHeight(100000);
    // Makes sure the data really bring the point near enough to the top. Otherwise the next check
    // would be about a box that had no need to drop.
    QVERIFY(pointY - 40 < 4);
    QCOMPARE(last.top(), pointY + 14);
}

void TestDashboardPage::screens_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addRow("light") << false;
    QTest::addRow("dark") << true;
}

void TestDashboardPage::screens()
{
    QFETCH(bool, dark);
    applyTheme(qApp, dark);
    InventoryPageFixture f;
    QVERIFY(f.opened);
    UserProfile user = f.vault()->loadUserProfile();
    user.name = QStringLiteral("Amina");
    f.vault()->saveUserProfile(user);
    // The vault's time is not fixed in this test, so the documents are stamped relative to the
    // real clock.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const double amounts[] = {4200, 6100, 3900, 8800, 7400, 5100, 9650};
    // d - 6 runs from -6 to 0, giving one receipt a day with the last one today. This fills every
    // bar of the chart.
    for (int d = 0; d < 7; ++d)
        QVERIFY(f.vault()->saveDocument(
            saleDoc("receipt", "paid", now.addDays(d - 6).addSecs(-120).toString(Qt::ISODateWithMs), amounts[d], 0,
                    QStringLiteral("Walk-in")),
            false));
    QVERIFY(f.vault()->saveDocument(saleDoc("invoice", "sent", now.addSecs(-30).toString(Qt::ISODateWithMs), 18500, 2551.72,
                                            QStringLiteral("Juma Hardware Ltd")),
                                    false));
    QVERIFY(f.save(stockItem(QStringLiteral("p-1"), QStringLiteral("Sugar 1kg"), 160, 3)));
    // A quantity of 2.5 in kg puts a fraction and a unit other than the default into the picture
    // of the low list.
    InventoryItem flour = stockItem(QStringLiteral("p-2"), QStringLiteral("Maize Flour 2kg"), 210, 2.5);
    flour.unit = QStringLiteral("kg");
    QVERIFY(f.save(flour));
    auto page = openPage(f);
    QVERIFY(page);
    // The plot ends 20 pixels short of the chart's right edge, so 40 short of it is inside the
    // last day. The picture then shows the hover box as well.
    QTest::mouseMove(page->chart(), QPoint(page->chart()->width() - 40, 80));
    QImage shot = page->grab().toImage();
    QVERIFY(shot.save(QDir(shotsFolder()).filePath(QStringLiteral("dashboard-%1.png").arg(dark ? "dark" : "light"))));
    for (int kind : {0, 2, 3}) {
        // The callback serves the next modal only and is armed again for each kind, before
        // openKpi() opens it. The kind in the file name keeps the pictures apart.
        onNextModal([&](QDialog *d) {
            d->resize(1100, 660);
            QVERIFY(d->grab().toImage().save(
                QDir(shotsFolder()).filePath(QStringLiteral("breakdown-%1-%2.png").arg(kind).arg(dark ? "dark" : "light"))));
        });
        page->openKpi(kind);
    }
    // As in the other themed test, the page goes before the theme does.
    page.reset();
    applyTheme(qApp, false);
}

// Runs the private slots in the order they are declared, each once per row where a _data slot of
// the same name exists.
QTEST_MAIN(TestDashboardPage)
#include "tst_dashboardpage.moc"
