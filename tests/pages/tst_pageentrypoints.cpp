// The ways into the inventory and documents pages' dialogs that a person
// finds by clicking: a key figure's card opens its breakdown and the
// breakdown's way out lands on the matching view, a document opens by a
// double click, and the stock operations are offered only to whoever may
// run them.
#include "DocumentsPageFixture.h"

#include "pages/dashboard/KpiDetailDialog.h"
#include "records/KpiBreakdown.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Whichever page a row names, shown with a scripted breakdown: the kind it
// was opened for is noted and its way out pressed.
struct Opened {
    int kind = -1;
    bool navigated = false;
};

std::function<int(QDialog *)> noteBreakdown(Opened *opened)
{
    return [opened](QDialog *dialog) {
        auto *detail = qobject_cast<KpiDetailDialog *>(dialog);
        if (!detail) return int(QDialog::Rejected);
        opened->kind = detail->kind();
        if (QPushButton *out = detail->navigationButton(); out && out->isVisible()) {
            out->click();
            opened->navigated = true;
        }
        return int(QDialog::Accepted);
    };
}

} // namespace

class TestPageEntryPoints : public QObject {
    Q_OBJECT
private slots:
    void kpiCardOpensItsBreakdown_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("filter");   // the page's combo the way out sets
        QTest::addColumn<QString>("selected"); // and the entry it selects
        QTest::newRow("stock value") << "inventory" << "StockValueCard" << kpi_kind::kStockValuation << ""
                                     << "";
        QTest::newRow("low stock alerts") << "inventory" << "LowStockCard" << kpi_kind::kLowStock << "StockFilter"
                                          << "low";
        QTest::newRow("paid & receipts") << "documents" << "PaidCard" << kpi_kind::kPaidSales << "StatusFilter"
                                         << "paid";
    }

    void kpiCardOpensItsBreakdown()
    {
        QFETCH(QString, page);
        QFETCH(QString, card);
        QFETCH(int, kind);
        QFETCH(QString, filter);
        QFETCH(QString, selected);
        DocumentsPageFixture documents;
        InventoryPageFixture inventory;
        QVERIFY(documents.opened && inventory.opened);
        Opened opened;
        QWidget *shown = nullptr;
        if (page == QLatin1String("inventory")) {
            QVERIFY(inventory.save(stockItem(QStringLiteral("p-milk"), QStringLiteral("Milk 500ml"), 60, 2)));
            QVERIFY(inventory.save(stockItem(QStringLiteral("p-rice"), QStringLiteral("Rice 2kg"), 320, 40)));
            inventory.questions.dialogs = noteBreakdown(&opened);
            shown = inventory.openPage();
            QTest::keyClicks(inventory.find<QLineEdit>(QStringLiteral("InventorySearch")), QStringLiteral("rice"));
        } else {
            QVERIFY(documents.save(archivedDoc("invoice", "INV-1", "sent", 400, "2026-12-01T08:00:00.000Z")));
            QVERIFY(documents.save(archivedDoc("receipt", "RCP-1", "paid", 250, "2026-12-01T10:00:00.000Z")));
            documents.questions.dialogs = noteBreakdown(&opened);
            shown = documents.openPage();
            QTest::keyClicks(documents.find<QLineEdit>(QStringLiteral("DocumentSearch")), QStringLiteral("INV"));
        }
        QVERIFY(shown);
        auto *figure = shown->findChild<QWidget *>(card);
        QVERIFY(figure && figure->isVisible());
        QTest::mouseClick(figure, Qt::LeftButton);
        QCOMPARE(opened.kind, kind);
        if (filter.isEmpty()) return;
        // The way out: the page's matching view, with the search left behind cleared.
        QVERIFY(opened.navigated);
        auto *combo = shown->findChild<QComboBox *>(filter);
        QVERIFY(combo);
        QCOMPARE(combo->currentData().toString(), selected);
        for (QLineEdit *search : {shown->findChild<QLineEdit *>(QStringLiteral("InventorySearch")),
                                  shown->findChild<QLineEdit *>(QStringLiteral("DocumentSearch"))})
            if (search) QVERIFY(search->text().isEmpty());
    }

    // Without a right to the figures the card opens nothing.
    void paidBreakdownNeedsTheFiguresRight()
    {
        DocumentsPageFixture f;
        QVERIFY(f.opened);
        f.becomeRole(QStringLiteral("no-figures"), {{QStringLiteral("dashboard.kpis"), int(Locked)},
                                                   {QStringLiteral("analytics.revenue"), int(Locked)},
                                                   {QStringLiteral("reports.financial"), int(Locked)}});
        Opened opened;
        f.questions.dialogs = noteBreakdown(&opened);
        QVERIFY(f.openPage());
        auto *card = f.find<QWidget>(QStringLiteral("PaidCard"));
        QVERIFY(card && !card->isVisible());
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(opened.kind, -1);
        QVERIFY(f.questions.asked.isEmpty());
    }

    // A double click on an ordinary document shows it as it prints.
    void doubleClickPreviewsTheDocument()
    {
        DocumentsPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.save(archivedDoc("invoice", "INV-202612-0007", "sent", 1200, "2026-12-01T08:00:00.000Z")));
        QVERIFY(f.openPage());
        QTableView *table = f.page()->table();
        const int row = f.rowOf(QStringLiteral("INV-202612-0007"));
        QVERIFY(row >= 0);
        QString previewed;
        auto *watch = new QTimer(this);
        watch->setInterval(5);
        connect(watch, &QTimer::timeout, this, [&]() {
            auto *preview = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!preview || !preview->isVisible()) return;
            watch->stop();
            previewed = preview->objectName() + QLatin1Char('|') + preview->windowTitle();
            preview->reject();
        });
        watch->start();
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::qWait(50);
        watch->stop();
        watch->deleteLater();
        QVERIFY2(previewed.startsWith(QStringLiteral("DocumentPreviewDialog|")), qPrintable(previewed));
        QVERIFY2(previewed.endsWith(QStringLiteral("INV-202612-0007")), qPrintable(previewed));
    }

    // The stock-take and the branch transfers are offered, and open, only at
    // Full Access to stock adjustments, as the page's other stock operations.
    void stockOperationsFollowTheStockRight_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("offered");
        QTest::newRow("full access") << int(FullAccess) << true;
        QTest::newRow("view only") << int(ViewOnly) << false;
    }

    void stockOperationsFollowTheStockRight()
    {
        QFETCH(int, level);
        QFETCH(bool, offered);
        InventoryPageFixture f;
        QVERIFY(f.opened);
        f.becomeRole(QStringLiteral("stock"), {{QStringLiteral("inventory.stock_adjust"), level}});
        QVERIFY(f.openPage());
        QMenu *menu = f.button(QStringLiteral("  Tools"))->menu();
        for (const QString &text : {QStringLiteral("Physical Stock-Take && Variance Audit..."),
                                    QStringLiteral("Branch-to-Branch Stock Transfers...")}) {
            QAction *entry = nullptr;
            for (QAction *a : menu->actions())
                if (a->text() == text) entry = a;
            QVERIFY2(entry, qPrintable(text));
            QCOMPARE(entry->isVisible(), offered);
            QCOMPARE(entry->isEnabled(), offered);
        }
        QCOMPARE(f.page()->mayOpen(&InventoryPage::openStockTakeDialog), offered);
        QCOMPARE(f.page()->mayOpen(&InventoryPage::openStockTransferDialog), offered);
        // The registers stay open to a view-only operator; they refuse their own writes.
        QVERIFY(f.page()->mayOpen(&InventoryPage::openStockWastageDialog));
    }
};

QTEST_MAIN(TestPageEntryPoints)
#include "tst_pageentrypoints.moc"
