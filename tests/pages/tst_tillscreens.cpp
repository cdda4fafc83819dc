// Pictures of the till's dialogs in the light and the dark theme, saved next
// to the test program (screenshots/) to be looked at; each must show its
// title text and differ between the two themes.
#include "TillPageFixture.h"

#include "records/CashModules.h"
#include "uikit/Theme.h"

#include <QDir>
#include <QLineEdit>

using namespace solvanta;
using namespace solvanta::test;

class TestTillScreens : public QObject {
    Q_OBJECT

private slots:
    // Five dialogs in two themes give ten rows. The names choose the branch in dialogs() and
    // become part of the picture's file name; "drawer" is the one that falls to the last else.
    void dialogs_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("dark");
        for (const char *name : {"variant", "customers", "calculator", "recall", "drawer"}) {
            QTest::addRow("%s light", name) << QString::fromLatin1(name) << false;
            QTest::addRow("%s dark", name) << QString::fromLatin1(name) << true;
        }
    }
    void dialogs()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, dark);
        // The theme is set before the page is built. Each row sets its own, so a row that stops
        // early does not pass its theme on to the next.
        applyTheme(qApp, dark);
        TillPageFixture f;
        QVERIFY(f.opened);
        InventoryItem shirt = product(QStringLiteral("p-shirt"), QStringLiteral("T-Shirt"), 500);
        shirt.barcode = QStringLiteral("1008");
        for (const char *size : {"S", "M", "XL"}) {
            ProductVariant v;
            v.id = QStringLiteral("v-") + QLatin1String(size);
            v.name = QLatin1String(size);
            v.sku = QStringLiteral("TS-") + QLatin1String(size);
            // The price is worked out before the append, from the variants already in the list:
            // 500 for S, 550 for M and 600 for XL.
            v.unit_price = 500 + 50 * shirt.variants.size();
            v.stock_qty = 12;
            shirt.variants.append(v);
        }
        InventoryItem sugar = product(QStringLiteral("p-sugar"), QStringLiteral("Sugar"), 160);
        sugar.barcode = QStringLiteral("1004");
        sugar.unit = QStringLiteral("kg");
        sugar.wholesale_price = 150;
        sugar.wholesale_min_qty = 25;
        QVERIFY(f.save(shirt));
        QVERIFY(f.save(sugar));
        for (int i = 0; i < 3; ++i) {
            Customer c;
            c.id = QStringLiteral("c%1").arg(i);
            c.tenant_id = kTillTenant;
            c.name = QStringList{"Wanjiku Kamau", "Otieno Ouma", "Achieng Atieno"}.at(i);
            c.phone = QStringLiteral("07%1").arg(12345670 + i);
            c.loyalty_points = 40 * i;
            c.opening_debt = i == 1 ? 1250 : 0; // a figure in the picker's owed column
            QVERIFY(f.vault()->saveCustomer(c, false));
        }
        QVERIFY(f.openPage());
        QImage shot;
        QString title;
        // Set before the dialog is triggered, as it runs while the dialog is open. Pending events
        // are handled first so that the layout is done when the picture is taken. Picture and
        // title are copied out for the checks below, and the rejection closes the dialog without
        // choosing anything.
        f.questions.dialogs = [&](QDialog *d) {
            QCoreApplication::processEvents();
            shot = d->grab().toImage();
            title = d->windowTitle();
            return int(QDialog::Rejected);
        };
        if (dialog == QLatin1String("variant")) {
            f.page()->handleScannedCode(QStringLiteral("1008"));
        } else if (dialog == QLatin1String("customers")) {
            QTest::mouseClick(f.find<QPushButton>(QStringLiteral("pick")), Qt::LeftButton);
        } else if (dialog == QLatin1String("calculator")) {
            f.page()->handleScannedCode(QStringLiteral("1004"));
            QTest::mouseClick(f.cartButton(0, QStringLiteral("quantity")), Qt::LeftButton);
        } else if (dialog == QLatin1String("recall")) {
            // There must be a held sale before there is anything to recall. The loaded sugar is
            // put aside with F4, the name "Table 4" answers the question that this raises, and the
            // recall button then opens the dialog.
            f.page()->handleScannedCode(QStringLiteral("1004"));
            f.questions.texts = {QStringLiteral("Table 4")};
            f.page()->activateWindow();
            // A key press reaches the page's shortcuts only while its window is active, so the
            // test waits for that before sending F4.
            QVERIFY(QTest::qWaitForWindowActive(f.page()));
            QTest::keyClick(f.page(), Qt::Key_F4);
            QTest::mouseClick(f.find<QPushButton>(QStringLiteral("recall")), Qt::LeftButton);
        } else {
            // One recorded movement gives the drawer dialog an entry to show.
            CashDrawerMovement m;
            m.amount = 5000;
            m.reason = QStringLiteral("Afternoon safe drop");
            QVERIFY(f.vault()->recordCashDrawerMovement(kTillTenant, m));
            QTest::mouseClick(f.find<QPushButton>(QStringLiteral("drawer")), Qt::LeftButton);
        }
        // The picture stays null if the branch above opened no dialog at all.
        QVERIFY2(!shot.isNull(), "the dialog was not shown");
        QVERIFY(!title.isEmpty());
        // The theme reaches the dialog: its corner is dark in the dark theme.
        QCOMPARE(qGray(shot.pixel(4, shot.height() - 4)) < 128, dark);
        const QString folder =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        // A name looks like till-recall-dark.png. It is the same on each run, so a new picture
        // replaces the old one.
        QVERIFY(shot.save(
            QDir(folder).filePath(QStringLiteral("till-%1-%2.png").arg(dialog, dark ? "dark" : "light"))));
        // The page is closed before the light theme comes back for whatever runs next.
        f.closePage();
        applyTheme(qApp, false);
    }
};

QTEST_MAIN(TestTillScreens)
#include "tst_tillscreens.moc"
