// Pictures of the documents page and its dialogs in the light and the dark
// theme, saved next to the test program (screenshots/) to be looked at; each
// must differ between the two themes where the theme reaches it.
#include "DocumentsPageFixture.h"

#include "uikit/Theme.h"

#include <QDir>
#include <QTableWidget>

using namespace solvanta;
using namespace solvanta::test;

// Opens one screen per data row, in the light or the dark theme, and saves its picture as a PNG. A
// row applies its theme, fills a fresh vault, opens the page and then grabs either the page itself
// or the dialog that a click brings up. Dialogs are grabbed inside the handler given to the
// fixture, which leaves the image in a local that the checks at the end read. The handler must
// therefore be set before the click.
class TestDocumentsScreens : public QObject {
    Q_OBJECT

private slots:
    void screens_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("dark");
        // The recurring schedules are a desk now; its screens are taken with the accounts desks.
        for (const char *name : {"page", "editor", "goods", "statement", "payment"}) {
            QTest::addRow("%s light", name) << QString::fromLatin1(name) << false;
            QTest::addRow("%s dark", name) << QString::fromLatin1(name) << true;
        }
    }
    void screens()
    {
        QFETCH(QString, screen);
        QFETCH(bool, dark);
        // The theme goes on the application before the fixture exists, so the widgets made later
        // start out in it.
        applyTheme(qApp, dark);
        DocumentsPageFixture f;
        QVERIFY(f.opened);
        InventoryItem rice = product(QStringLiteral("p-rice"), QStringLiteral("Pishori Rice 2kg"), 320);
        rice.cost_price = 250;
        QVERIFY(f.vault()->saveInventoryItem(rice, false));
        FinancialDocument lpo = archivedDoc("purchase_order", "LPO-202612-0004", "sent", 29000,
                                            "2026-12-14T07:40:00.000Z");
        lpo.customer_name = QStringLiteral("Mwea Millers Ltd");
        DocumentLineItem line;
        line.item_id = rice.id;
        line.name = rice.name;
        line.qty = 100;
        line.unit_price = 250;
        // Copied once the rice line is filled, then given its own name and figures. The cleared
        // item_id leaves it without a link to a stock item. The two lines make up the order's
        // total: 100 x 250 + 10 x 400 = 29000.
        DocumentLineItem oil = line;
        oil.item_id.clear();
        oil.name = QStringLiteral("Cooking Oil 3L");
        oil.qty = 10;
        oil.unit_price = 400;
        lpo.line_items = {line, oil};
        QVERIFY(f.save(lpo));
        QVERIFY(f.save(archivedDoc("invoice", "INV-202612-0031", "partial", 1000, "2026-12-14T09:12:00.000Z",
                                   {{"amount_paid", 600}})));
        QVERIFY(f.save(archivedDoc("invoice", "INV-202612-0030", "paid", 12500, "2026-12-13T15:02:00.000Z",
                                   {{"kra_control_code", "KRA-0091"}})));
        QVERIFY(f.save(archivedDoc("invoice", "INV-202612-0029", "void", 4300, "2026-12-12T11:30:00.000Z")));
        QVERIFY(f.save(archivedDoc("quote", "QUO-202612-0007", "sent", 58000, "2026-12-11T10:00:00.000Z")));
        QVERIFY(f.save(archivedDoc("receipt", "RCP-202612-0112", "paid", 860, "2026-12-11T08:45:00.000Z")));
        QVERIFY(f.save(archivedDoc("financial_statement", "TB-202612-0001", "paid", 482300,
                                   "2026-12-10T18:00:00.000Z", {{"statement_kind", "trial_balance"}})));
        QVERIFY(f.openPage());

        QImage shot;
        // The handler stands in for the person at the dialog: it fills in what the picture needs,
        // grabs it and answers Rejected. If no dialog comes up, shot stays null and the check
        // after the clicks fails.
        f.questions.dialogs = [&](QDialog *d) {
            d->resize(d->size().expandedTo(d->minimumSizeHint()));
            if (screen == QLatin1String("editor")) {
                QTest::keyClicks(d->findChild<QComboBox *>("PartyCombo")->lineEdit(), "Baraka Hardware");
                // Two clicks, because the cells filled below are in row 1, the second row; item()
                // gives null for a cell that does not exist.
                QTest::mouseClick(dialogButton(d, "  Add Line Item"), Qt::LeftButton);
                QTest::mouseClick(dialogButton(d, "  Add Line Item"), Qt::LeftButton);
                auto *lines = d->findChild<QTableWidget *>("LineItems");
                lines->item(1, 0)->setText("Delivery to site");
                lines->item(1, 2)->setText("1500.00");
            }
            // Lets pending layout and paint events run first, so the grab shows the text just
            // typed.
            QCoreApplication::processEvents();
            shot = d->grab().toImage();
            return int(QDialog::Rejected);
        };
        if (screen == QLatin1String("page")) {
            QCoreApplication::processEvents();
            shot = f.page()->grab().toImage();
        } else if (screen == QLatin1String("editor")) {
            QTest::mouseClick(f.button(QStringLiteral("  + New Invoice / Document")), Qt::LeftButton);
        } else if (screen == QLatin1String("goods")) {
            f.clickRowAction(QStringLiteral("LPO-202612-0004"), DocumentsModel::ReceiveGoodsAction);
        } else if (screen == QLatin1String("statement")) {
            QTest::mouseClick(f.button(QStringLiteral("  + Trial Balance / Balance Sheet")), Qt::LeftButton);
        } else if (screen == QLatin1String("payment")) {
            f.clickRowAction(QStringLiteral("INV-202612-0031"), DocumentsModel::PayAction);
        }
        QVERIFY2(!shot.isNull(), "nothing was shown");
        // Samples a background pixel near the bottom left corner. A grey of 30 counts as dark and
        // 240 as light, so a theme that did not reach the window fails its row.
        QCOMPARE(qGray(shot.pixel(4, shot.height() - 4)) < 128, dark);
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        QVERIFY(shot.save(
            QDir(folder).filePath(QStringLiteral("documents-%1-%2.png").arg(screen, dark ? "dark" : "light"))));
        f.closePage();
        // The theme belongs to the application and outlives the fixture, so the light one is put
        // back.
        applyTheme(qApp, false);
    }
};

QTEST_MAIN(TestDocumentsScreens)
#include "tst_documentsscreens.moc"
