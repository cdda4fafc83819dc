// Pictures of the inventory page and its dialogs in the light and the dark
// theme, saved next to the test program (screenshots/) to be looked at; each
// must differ between the two themes where the theme reaches it.
#include "InventoryPageFixture.h"

#include "pages/inventory/ProductEditor.h"
#include "uikit/FormWidgets.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"

#include <QDir>

using namespace solvanta;
using namespace solvanta::test;

// Renders one inventory screen per data row and checks that its brightness matches the requested
// theme before writing it to disk. Each row builds its own fixture, fills the vault, opens the
// page and then brings up the wanted screen. The picture travels through one local image: page
// screens are grabbed directly, while dialogs are grabbed by a handler that has to be installed
// before anything opens them.
class TestInventoryScreens : public QObject {
    Q_OBJECT

private slots:
    void screens_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("dark");
        // "empty": the page of a shop with no products yet, its invitation to add the first.
        for (const char *name : {"page", "empty", "editor", "categories", "labels", "breakbulk"}) {
            // Six names in two themes give twelve rows, with tags such as "editor dark".
            QTest::addRow("%s light", name) << QString::fromLatin1(name) << false;
            QTest::addRow("%s dark", name) << QString::fromLatin1(name) << true;
        }
    }
    void screens()
    {
        QFETCH(QString, screen);
        QFETCH(bool, dark);
        // Set before the fixture exists, so that the page is built under the row's theme.
        applyTheme(qApp, dark);
        InventoryPageFixture f;
        QVERIFY(f.opened);
        InventoryCategory food;
        food.id = QStringLiteral("c-food");
        food.tenant_id = kTillTenant;
        food.name = QStringLiteral("Groceries");
        food.color = QStringLiteral("#10B981");
        // Copying food carries the tenant over; the id, name, parent and colour are then replaced.
        InventoryCategory dairy = food;
        dairy.id = QStringLiteral("c-dairy");
        dairy.name = QStringLiteral("Dairy");
        dairy.parent_id = food.id;
        dairy.color = QStringLiteral("#0EA5E9");
        QVERIFY(f.vault()->saveInventoryCategory(food, false));
        QVERIFY(f.vault()->saveInventoryCategory(dairy, false));
        QImage photo(300, 300, QImage::Format_RGB32);
        photo.fill(QColor("#F59E0B"));
        InventoryItem milk = stockItem(QStringLiteral("p-milk"), QStringLiteral("Fresh Milk 500ml"), 60, 48);
        milk.category_id = dairy.id;
        milk.sku = QStringLiteral("MLK-500");
        milk.barcode = QStringLiteral("6161000000012");
        // Counted from today, so the milk is six days from expiry whenever the test runs.
        milk.expiry_date = QDate::currentDate().addDays(6).toString(Qt::ISODate);
        milk.image_data = imageToBase64Thumbnail(photo);
        InventoryItem sugar = stockItem(QStringLiteral("p-sugar"), QStringLiteral("Sugar 1kg"), 160, 3);
        sugar.category_id = food.id;
        sugar.sku = QStringLiteral("SUG-1");
        sugar.wholesale_price = 150;
        sugar.wholesale_min_qty = 24;
        InventoryItem shirt = stockItem(QStringLiteral("p-shirt"), QStringLiteral("Cotton T-Shirt"), 800, 0);
        shirt.track_serials = false;
        shirt.warranty_months = 3;
        shirt.variants = {variantOf(QStringLiteral("v-s"), QStringLiteral("Small / Black"), 800, 6),
                          variantOf(QStringLiteral("v-m"), QStringLiteral("Medium / Black"), 850, 9),
                          variantOf(QStringLiteral("v-l"), QStringLiteral("Large / Black"), 900, 4),
                          variantOf(QStringLiteral("v-x"), QStringLiteral("XL / Black"), 950, 2)};
        shirt.variants[0].sku = QStringLiteral("TS-S");
        // The empty shop still has its two categories; only the products are left out.
        if (screen != QLatin1String("empty"))
            for (const InventoryItem &p : {milk, sugar, shirt}) QVERIFY(f.save(p));
        QVERIFY(f.openPage());

        QImage shot;
        // Grabs the dialog from inside the handler and answers Rejected. expandedTo takes the
        // larger value per dimension: 400x300 with a hint of 500x200 becomes 500x300. Pending
        // events are processed so that the new size is laid out before the grab.
        f.questions.dialogs = [&](QDialog *d) {
            d->resize(d->size().expandedTo(d->minimumSizeHint()));
            QCoreApplication::processEvents();
            shot = d->grab().toImage();
            return int(QDialog::Rejected);
        };
        if (screen == QLatin1String("page") || screen == QLatin1String("empty")) {
            QCoreApplication::processEvents();
            shot = f.page()->grab().toImage();
        } else if (screen == QLatin1String("editor")) {
            f.clickRowAction(QStringLiteral("Cotton T-Shirt"), RowActionsDelegate::EditAction);
        } else if (screen == QLatin1String("categories")) {
            // The two leading spaces are part of the text the button is looked up by.
            QTest::mouseClick(f.button(QStringLiteral("  Categories")), Qt::LeftButton);
        } else if (screen == QLatin1String("labels")) {
            QTest::mouseClick(f.button(QStringLiteral("  Labels")), Qt::LeftButton);
        } else {
            // Reached by "breakbulk", but also by any new screen name that gets no branch of its
            // own.
            f.page()->openBreakBulkDialog();
        }
        // The image stays null if no dialog reached the handler, so this must precede the pixel
        // read.
        QVERIFY2(!shot.isNull(), "nothing was shown");
        // Samples near the bottom left corner, at (4, 596) in a picture 600 high. A grey value
        // below 128 counts as dark and must agree with the row's flag.
        QCOMPARE(qGray(shot.pixel(4, shot.height() - 4)) < 128, dark);
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
        // QImage::save creates no folders, while mkpath also succeeds when the folder already
        // exists.
        QDir().mkpath(folder);
        QVERIFY(shot.save(
            QDir(folder).filePath(QStringLiteral("inventory-%1-%2.png").arg(screen, dark ? "dark" : "light"))));
        f.closePage();
        applyTheme(qApp, false);
    }
};

QTEST_MAIN(TestInventoryScreens)
#include "tst_inventoryscreens.moc"
