// Pictures of the stock operation dialogs in the light and the dark theme,
// saved next to the test program (screenshots/) and under the shots folder to
// be looked at; each must follow the theme.
#include "InventoryOpsFixture.h"
#include "ShotFolder.h"

#include "records/StockModules.h"
#include "uikit/Theme.h"

#include <QDir>

using namespace solvanta;
using namespace solvanta::test;

// Opens one stock dialog per data row, grabs it as an image and checks that its background matches
// the theme asked for. Each row builds its own shop in the fixture, with four products, a serial,
// a van loadout, a write-off and a bin, so the dialogs have something to show. The picture is
// taken inside the callback given to the fixture, which runs while the dialog is open, and reaches
// the checks through a captured variable. That callback must therefore be in place before the page
// is asked to open anything.
class TestInventoryOpsScreens : public QObject {
    Q_OBJECT
private slots:
    void screens_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("dark");
        for (const char *name : {"stocktake", "serials", "production", "consignment", "wastage", "locations",
                                 "bins", "transfer", "reorder", "wastage-variant", "consignment-variant"}) {
            QTest::addRow("%s light", name) << QString::fromLatin1(name) << false;
            QTest::addRow("%s dark", name) << QString::fromLatin1(name) << true;
        }
    }
    void screens()
    {
        QFETCH(QString, screen);
        QFETCH(bool, dark);
        // The theme goes on before the fixture builds its widgets, so the page and its dialogs are
        // made under the theme the row asks for.
        applyTheme(qApp, dark);
        InventoryPageFixture f;
        QVERIFY(f.opened);
        InventoryItem flour =
            stockItem(QStringLiteral("p-flour"), QStringLiteral("Maize Flour 2kg"), 150, 12);
        flour.cost_price = 100;
        flour.sku = QStringLiteral("FLR-2");
        InventoryItem soap = stockItem(QStringLiteral("p-soap"), QStringLiteral("Bar Soap"), 120, 3);
        soap.low_stock_threshold = 10;
        InventoryItem oil = stockItem(QStringLiteral("p-oil"), QStringLiteral("Palm Oil 20L"), 3200, 40);
        oil.cost_price = 2500;
        InventoryItem shirt = stockItem(QStringLiteral("p-shirt"), QStringLiteral("Cotton T-Shirt"), 800, 0);
        // The shirt has no stock of its own; its ten pieces sit on the two variants, 6 and 4,
        // which is what the variant rows need to show a choice.
        shirt.variants = {variantOf(QStringLiteral("v-s"), QStringLiteral("Small / Black"), 800, 6),
                          variantOf(QStringLiteral("v-l"), QStringLiteral("Large / Black"), 900, 4)};
        for (const InventoryItem &p : {flour, soap, oil, shirt})
            QVERIFY(f.save(p));
        QVERIFY(f.vault()->registerProductSerial(kTillTenant, QStringLiteral("p-oil"), QString(),
                                                 {QStringLiteral("IMEI-356938035643809")}, 12, false) == 1);
        ConsignmentLoadout van;
        van.party_name = QStringLiteral("Otieno");
        van.vehicle_or_route = QStringLiteral("KDG 412P · Eastlands");
        van.item_id = QStringLiteral("p-flour");
        van.loaded_qty = 5;
        QVERIFY(f.vault()->dispatchConsignmentLoadout(kTillTenant, van));
        StockWastageEntry spoilt;
        spoilt.item_id = QStringLiteral("p-oil");
        spoilt.qty_written_off = 1;
        spoilt.reason_category = QStringLiteral("breakage");
        spoilt.notes = QStringLiteral("Dropped at the loading bay");
        QVERIFY(f.vault()->recordStockWastage(kTillTenant, spoilt));
        QVERIFY(f.vault()->setItemBinLocation(kTillTenant, QStringLiteral("p-flour"),
                                              QStringLiteral("A1-R2-S3")));
        QVERIFY(f.openPage());
        QImage shot;
        // A product with variants picked: the variant choice shows beside it.
        const bool variant = screen.endsWith(QLatin1String("-variant"));
        // The suffix is eight characters long, so "wastage-variant" becomes "wastage". The
        // comparisons below, both in the callback and in the choice of dialog, rely on the bare
        // name.
        if (variant) screen.chop(8);
        f.questions.dialogs = [&](QDialog *d) {
            if (variant)
                QTest::keyClicks(inDialog<QLineEdit>(d, screen == QLatin1String("wastage")
                                                            ? QStringLiteral("WastageProductSearch")
                                                            : QStringLiteral("ConsignmentProductSearch")),
                                 QStringLiteral("shirt"));
            // The dialog grows to its minimum sizes where it is smaller and is never shrunk, so
            // the picture isn't cut short.
            d->resize(d->size().expandedTo(d->minimumSizeHint()).expandedTo(d->minimumSize()));
            // Gives the typed search and the new size time to be laid out and painted before the
            // grab.
            QTest::qWait(30);
            QCoreApplication::processEvents();
            shot = d->grab().toImage();
            // The rejection closes the dialog without carrying out the operation it offers.
            return int(QDialog::Rejected);
        };
        InventoryPage *page = f.page();
        // "reorder" has no test of its own and falls to the last branch. A name added to the data
        // needs a branch here, or it would picture the forecast under the wrong file name.
        if (screen == QLatin1String("stocktake"))
            page->openStockTakeDialog();
        else if (screen == QLatin1String("serials"))
            page->openSerialLedgerDialog(nullptr);
        else if (screen == QLatin1String("production"))
            page->openProductionBatchesDialog();
        else if (screen == QLatin1String("consignment"))
            page->openConsignmentLoadoutDialog();
        else if (screen == QLatin1String("wastage"))
            page->openStockWastageDialog();
        else if (screen == QLatin1String("locations"))
            page->openWarehouseLocationsDialog();
        else if (screen == QLatin1String("bins"))
            page->openBinPickingStudioDialog();
        else if (screen == QLatin1String("transfer"))
            page->openStockTransferDialog();
        else
            page->openReorderForecastDialog();
        // The image stays null if the callback did not run, so a dialog that failed to open is
        // caught here, before a pixel is read.
        QVERIFY2(!shot.isNull(), "nothing was shown");
        // Samples the background near the bottom left corner: a grey value under 128 counts as
        // dark and must agree with the row's flag.
        QCOMPARE(qGray(shot.pixel(4, shot.height() - 4)) < 128, dark);
        const QString name = QStringLiteral("inventoryops-%1%2-%3.png")
                                 .arg(screen, variant ? QStringLiteral("-variant") : QString(), dark ? "dark" : "light");
        const QString folder =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        QVERIFY(shot.save(QDir(folder).filePath(name)));
        QDir().mkpath(shotFolder());
        // The result of this second save isn't checked; the verdict rests on the copy beside the
        // test program.
        shot.save(shotFolder() + QStringLiteral("/") + name);
    }
};

QTEST_MAIN(TestInventoryOpsScreens)
#include "tst_inventoryopsscreens.moc"
