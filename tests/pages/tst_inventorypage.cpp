// The inventory page driven as a person would: search and filters, cards and
// controls by role, the product editor (variants, photo, recipe, a sale made
// while it is open, a scanner's Enter), categories, the CSV round trip, the
// label PDF read back by pdftotext, and break-bulk refusals.
#include "InventoryPageFixture.h"
#include "ShotFolder.h"
#include "../services/PdfText.h"

#include "pages/inventory/CatalogueCsv.h"
#include "pages/inventory/CategoryManager.h"
#include "pages/inventory/LabelStudio.h"
#include "pages/inventory/ProductEditor.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "uikit/FormWidgets.h"
#include "uikit/LabelPrintDialog.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"

#include <QAction>
#include <QDir>
#include <QComboBox>
#include <QLineEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace solvanta;
using namespace solvanta::test;

namespace {

QString isoIn(int days)
{
    // Dates are counted from today, so a product due in 10 days stays "near expiry" and one dated
    // -1 stays "expired" on whatever day the tests run.
    return QDate::currentDate().addDays(days).toString(Qt::ISODate);
}

// The catalogue the filter cases read.
void seedFilterShop(InventoryPageFixture &f)
{
    // Two levels of category with a single product, the rice, in the lower one. Searching or
    // filtering for Food can list the rice only by following parent_id upwards from Grains.
    InventoryCategory food;
    food.id = QStringLiteral("c-food");
    food.tenant_id = kTillTenant;
    food.name = QStringLiteral("Food");
    InventoryCategory grains = food;
    grains.id = QStringLiteral("c-grains");
    grains.name = QStringLiteral("Grains");
    grains.parent_id = food.id;
    // A failed check in this helper returns from the helper alone: the test is marked as failed,
    // but the caller carries on with a shop that is only partly filled.
    QVERIFY(f.vault()->saveInventoryCategory(food, false));
    QVERIFY(f.vault()->saveInventoryCategory(grains, false));

    // Three pens are below the low stock threshold of 5 that stockItem leaves in place, which
    // makes the pen the one product in the "low" filter.
    InventoryItem pen = stockItem(QStringLiteral("p-pen"), QStringLiteral("Blue Pen"), 20, 3);
    pen.sku = QStringLiteral("PEN-1");
    pen.barcode = QStringLiteral("6001");
    InventoryItem milk = stockItem(QStringLiteral("p-milk"), QStringLiteral("Milk 500ml"), 60, 40);
    milk.batch_number = QStringLiteral("LOT77");
    milk.expiry_date = isoIn(10);
    // The product's own stock is 0 and the pieces are on the variants, 8 + 9 = 17. It must count
    // as healthy, which goes wrong if only the product's own figure is read.
    InventoryItem shirt = stockItem(QStringLiteral("p-shirt"), QStringLiteral("Shirt"), 500, 0);
    ProductVariant small = variantOf(QStringLiteral("v-s"), QStringLiteral("Small"), 500, 8);
    small.sku = QStringLiteral("SHIRT-S");
    shirt.variants = {small, variantOf(QStringLiteral("v-l"), QStringLiteral("Large"), 550, 9)};
    InventoryItem rice = stockItem(QStringLiteral("p-rice"), QStringLiteral("Rice 2kg"), 100, 50);
    rice.category_id = grains.id;
    // The wholesale price applies from 10 pieces. The rice is the one product here with such a
    // tier, so the "wholesale" filter has exactly one match.
    rice.wholesale_price = 90;
    rice.wholesale_min_qty = 10;
    InventoryItem soap = stockItem(QStringLiteral("p-soap"), QStringLiteral("Soap"), 50, 0);
    // With stock not tracked, a quantity of 0 must not make the soap low or out of stock; the
    // filter rows expect it among the healthy ones.
    soap.track_inventory = false;
    InventoryItem bread = stockItem(QStringLiteral("p-bread"), QStringLiteral("Bread"), 55, 20);
    bread.expiry_date = isoIn(-1);
    for (const InventoryItem &p : {pen, milk, shirt, rice, soap, bread}) QVERIFY(f.save(p));
}

} // namespace

class TestInventoryPage : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each data row, also when a check ended the row early. The replaced
    // choosers are global and their lambdas hold references to locals of the finished test, so one
    // left in place would read a variable that no longer exists. The print dialog's replacement is
    // not reset here.
    void cleanup()
    {
        setSaveFileChooserForTests({});
        setOpenFileChooserForTests({});
    }

    // An empty value in a column leaves that search or filter unused. The listed names are
    // compared as a list, so the rows pin the order of the table, which is alphabetical, as well
    // as its contents.
    void searchAndStockFilters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stockKey");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("listed");
        const QStringList all = {"Blue Pen", "Bread", "Milk 500ml", "Rice 2kg", "Shirt", "Soap"};
        QTest::addRow("everything") << "" << "" << "" << all;
        QTest::addRow("name, any case") << "PEN" << "" << "" << QStringList{"Blue Pen"};
        QTest::addRow("barcode") << "6001" << "" << "" << QStringList{"Blue Pen"};
        QTest::addRow("batch") << "lot77" << "" << "" << QStringList{"Milk 500ml"};
        QTest::addRow("variant SKU") << "shirt-s" << "" << "" << QStringList{"Shirt"};
        QTest::addRow("variant name") << "large" << "" << "" << QStringList{"Shirt"};
        QTest::addRow("parent category") << "food" << "" << "" << QStringList{"Rice 2kg"};
        QTest::addRow("no match") << "zzz" << "" << "" << QStringList{};
        QTest::addRow("low and out") << "" << "low" << "" << QStringList{"Blue Pen"};
        // Healthy means not low: expired bread, untracked soap and the shirt with its stock on
        // variants are all in it. Together with the "low" row it covers the six products once
        // each.
        QTest::addRow("healthy") << "" << "ok" << ""
                                 << QStringList{"Bread", "Milk 500ml", "Rice 2kg", "Shirt", "Soap"};
        // Milk is due in 10 days and bread expired yesterday, so the filter has to take in both
        // sides of today.
        QTest::addRow("near expiry or expired") << "" << "expiry" << "" << QStringList{"Bread", "Milk 500ml"};
        QTest::addRow("variants") << "" << "variants" << "" << QStringList{"Shirt"};
        QTest::addRow("wholesale") << "" << "wholesale" << "" << QStringList{"Rice 2kg"};
        QTest::addRow("main category takes its subcategory") << "" << "" << "c-food" << QStringList{"Rice 2kg"};
        // The letter b alone would match Blue Pen as well; the expiry filter takes the pen out,
        // and the search takes the milk out. Only applying both leaves the bread.
        QTest::addRow("search within a filter") << "b" << "expiry" << "" << QStringList{"Bread"};
    }
    void searchAndStockFilters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stockKey);
        QFETCH(QString, category);
        QFETCH(QStringList, listed);
        InventoryPageFixture f;
        QVERIFY(f.opened);
        seedFilterShop(f);
        QVERIFY(f.openPage());
        auto *stock = f.find<QComboBox>(QStringLiteral("StockFilter"));
        auto *categories = f.find<QComboBox>(QStringLiteral("CategoryFilter"));
        // Entries are picked by the key stored with them and not by caption, so rewording a filter
        // doesn't disturb these rows.
        stock->setCurrentIndex(stock->findData(stockKey));
        categories->setCurrentIndex(categories->findData(category));
        QTest::keyClicks(f.find<QLineEdit>(QStringLiteral("InventorySearch")), typed);
        QCOMPARE(f.listedNames(), listed);
        // The empty state stands in for an empty table.
        auto *stack = f.page()->findChild<TableViewStack *>();
        // Compares two booleans, so it checks both ways: an empty result must show stack page 1,
        // and a result with rows must not.
        QCOMPARE(stack->currentIndex() == 1, listed.isEmpty());
    }

    // A product edited while the list is searched, or before a search, is
    // matched by what it has now: its batch and its variants' codes.
    void searchFollowsAnEditedProduct_data()
    {
        // The two rows put the save after and before the first search. Search text remembered from
        // before the edit would show up as a wrong match in one order or the other.
        QTest::addColumn<bool>("searchingWhileEdited");
        QTest::addRow("edited during a search") << true;
        QTest::addRow("edited before a search") << false;
    }
    void searchFollowsAnEditedProduct()
    {
        QFETCH(bool, searchingWhileEdited);
        InventoryPageFixture f;
        QVERIFY(f.opened);
        seedFilterShop(f);
        QVERIFY(f.openPage());
        auto *search = f.find<QLineEdit>(QStringLiteral("InventorySearch"));
        if (searchingWhileEdited) {
            QTest::keyClicks(search, QStringLiteral("lot"));
            QCOMPARE(f.listedNames(), QStringList{QStringLiteral("Milk 500ml")});
        }
        InventoryItem milk = f.stored(QStringLiteral("p-milk"));
        milk.batch_number = QStringLiteral("LOT91");
        QVERIFY(f.save(milk));
        InventoryItem shirt = f.stored(QStringLiteral("p-shirt"));
        QVERIFY(!shirt.variants.isEmpty());
        // Only the code of the first variant, Small, changes; its name stays. A match on the new
        // code can't come from the name.
        shirt.variants[0].sku = QStringLiteral("TEE-S");
        shirt.batch_number = QStringLiteral("LOT12");
        QVERIFY(f.save(shirt));
        // Nothing is typed between the saves and this check. The search still reads "lot", and the
        // shirt joins the milk because its new batch LOT12 matches, so the saves themselves must
        // have refreshed the list.
        if (searchingWhileEdited)
            QCOMPARE(f.listedNames(), (QStringList{QStringLiteral("Milk 500ml"), QStringLiteral("Shirt")}));
        // The box is cleared before each new search because keyClicks adds to the text already
        // there.
        search->clear();
        QTest::keyClicks(search, QStringLiteral("lot77"));
        // The milk's old batch must find nothing. Matching the new value isn't enough if the old
        // one is still remembered beside it.
        QCOMPARE(f.listedNames(), QStringList{});
        search->clear();
        QTest::keyClicks(search, QStringLiteral("LOT91"));
        QCOMPARE(f.listedNames(), QStringList{QStringLiteral("Milk 500ml")});
        search->clear();
        QTest::keyClicks(search, QStringLiteral("tee-s"));
        QCOMPARE(f.listedNames(), QStringList{QStringLiteral("Shirt")});
        search->clear();
        // The same check for a variant's code: SHIRT-S was replaced by TEE-S and may no longer
        // lead to the shirt.
        QTest::keyClicks(search, QStringLiteral("shirt-s"));
        QCOMPARE(f.listedNames(), QStringList{});
    }

    // Checks the text of the cells as the model gives it. Columns 0 to 3 are, in order, the name
    // with its notes, the codes, the stock and the price; a line break in the expected text
    // separates the main line from the smaller one.
    void rowTexts()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        seedFilterShop(f);
        QVERIFY(f.openPage());
        InventoryModel *m = f.page()->model();
        // Finds the row by product name each time, so the expectations don't depend on where
        // sorting puts a product.
        auto text = [&](const QString &name, int column) {
            return m->data(m->index(f.rowOf(name), column), Qt::DisplayRole).toString();
        };
        QCOMPARE(text(QStringLiteral("Milk 500ml"), 0),
                 QStringLiteral("Milk 500ml  [EXP 10d · %1]").arg(isoIn(10)));
        QCOMPARE(text(QStringLiteral("Bread"), 0), QStringLiteral("Bread  [EXPIRED %1]").arg(isoIn(-1)));
        QCOMPARE(text(QStringLiteral("Shirt"), 0), QStringLiteral("Shirt\n2 variations (Small, Large)"));
        // The second line names the whole path from main category to subcategory, though the
        // product stores only the id of Grains.
        QCOMPARE(text(QStringLiteral("Rice 2kg"), 0), QStringLiteral("Rice 2kg\nFood › Grains"));
        QCOMPARE(text(QStringLiteral("Blue Pen"), 1), QStringLiteral("PEN-1\n6001"));
        // For a product with variants the cell spans the lowest and the highest variant price,
        // here 500 for Small and 550 for Large.
        QCOMPARE(text(QStringLiteral("Shirt"), 3), QStringLiteral("KES 500.00 – 550.00\n2 variations"));
        // The rice shows its tax rate after the price, and then the wholesale tier as price and
        // smallest quantity: 90.00 from 10 pieces.
        QCOMPARE(text(QStringLiteral("Rice 2kg"), 3), QStringLiteral("KES 100.00  · 16%\nW: 90.00 (10+)"));
        QCOMPARE(text(QStringLiteral("Blue Pen"), 2), QStringLiteral("3 pcs"));
    }

    // Quantities have to appear as plain decimals. Qt's default number format keeps six
    // significant digits, so 1000000 would come out as 1e+06 and 1234567.25 would lose its last
    // digits; the first two rows would catch that.
    void stockWrittenInFull_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a million") << 1000000.0 << QStringLiteral("1000000 kg");
        QTest::newRow("seven digits and a fraction") << 1234567.25 << QStringLiteral("1234567.25 kg");
        QTest::newRow("a fraction") << 0.125 << QStringLiteral("0.125 kg");
        QTest::newRow("oversold") << -3.0 << QStringLiteral("-3 kg");
        // Repeated fractional sales leave figures like 733.3199999999999 in a double. The text
        // must round the residue away, but still keep the three decimals of the 0.125 row.
        QTest::newRow("left by fractional moves") << 733.3199999999999 << QStringLiteral("733.32 kg");
        // The amount rounds to zero and has to lose its sign too, so that the cell doesn't read
        // "-0 kg". A real shortage keeps its minus, as the row for -3 shows.
        QTest::newRow("a sliver below nothing") << -1e-9 << QStringLiteral("0 kg");
    }
    void stockWrittenInFull()
    {
        QFETCH(double, quantity);
        QFETCH(QString, expected);
        QCOMPARE(InventoryModel::stockText(quantity, QStringLiteral("kg")), expected);
    }
    // Levels are numbers: 2 may change things, 1 may only look, 0 sees nothing. The columns after
    // the first two say which controls must show for that pair of rights.
    void kpisAndControlsByRole_data()
    {
        QTest::addColumn<int>("catalog");
        QTest::addColumn<int>("stock");
        QTest::addColumn<bool>("addVisible");
        QTest::addColumn<bool>("actionsShown");
        QTest::addColumn<bool>("valueShown");
        QTest::addColumn<bool>("editEnabled");
        QTest::addRow("full") << 2 << 2 << true << true << true << true;
        QTest::addRow("view only") << 1 << 1 << false << false << false << false;
        // Separates the two rights. The stock right alone is enough to show the actions column,
        // but the row isn't editable and Add Product stays hidden, because both of those follow
        // the catalogue right.
        QTest::addRow("stock only") << 1 << 2 << false << true << false << false;
    }
    void kpisAndControlsByRole()
    {
        QFETCH(int, catalog);
        QFETCH(int, stock);
        QFETCH(bool, addVisible);
        QFETCH(bool, actionsShown);
        QFETCH(bool, valueShown);
        QFETCH(bool, editEnabled);
        // An empty path stands for a cancelled file choice. The role with full rights gets as far
        // as choosing a file, and without this a real file dialog would open and hold up the test.
        setOpenFileChooserForTests([](QWidget *, const QString &, const QString &, const QString &) { return QString(); });
        InventoryPageFixture f;
        QVERIFY(f.opened);
        seedFilterShop(f);
        // Both money rights are 0 in all three rows, so the stock value card's visibility can't
        // come from them here. It shows at 2 and 2 and is hidden at 1 and 2, so the catalogue
        // right makes the difference.
        f.becomeRole(QStringLiteral("r-test"), {{QStringLiteral("inventory.catalog"), catalog},
                                                {QStringLiteral("inventory.stock_adjust"), stock},
                                                {QStringLiteral("analytics.revenue"), 0},
                                                {QStringLiteral("reports.financial"), 0}});
        QVERIFY(f.openPage());
        QCOMPARE(f.button(QStringLiteral("  Add Product"))->isVisible(), addVisible);
        QCOMPARE(!f.table()->isColumnHidden(InventoryModel::ActionsColumn), actionsShown);
        QCOMPARE(f.find<QWidget>(QStringLiteral("StockValueCard"))->isVisible(), valueShown);
        QCOMPARE(f.page()->model()->data(f.page()->model()->index(0, InventoryModel::ActionsColumn),
                                         InventoryModel::CanEditRole)
                     .toBool(),
                 editEnabled);
        // Six products; only the pen is low (the shirt's variants add up to 17).
        QVERIFY2(f.kpi("TotalProductsCard").split(QLatin1Char('|')).contains(QStringLiteral("6")),
                 qPrintable(f.kpi("TotalProductsCard")));
        // 3×20 + 40×60 + (8×500 + 9×550) + 50×100 + 0×50 + 20×55
        QVERIFY2(f.kpi("StockValueCard").contains(QStringLiteral("KES 17,510.00")), qPrintable(f.kpi("StockValueCard")));
        // The card figures are expected in all three rows of data, whatever the role; only the
        // visibility of the value card changes with it.
        QVERIFY2(f.kpi("LowStockCard").contains(QStringLiteral("1 item")), qPrintable(f.kpi("LowStockCard")));
        // The bread that expired yesterday and the milk due in 10 days make the two.
        QVERIFY2(f.kpi("ExpiryAlertsCard").contains(QStringLiteral("2 batches")), qPrintable(f.kpi("ExpiryAlertsCard")));

        // A writing action checks the level when it runs, not only the button.
        f.page()->openItemDialog(nullptr);
        if (!editEnabled) {
            QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("View-only access"));
            // The refusal has to come before the editor is opened, so no dialog may have been
            // recorded.
            QVERIFY(f.questions.asked.isEmpty());
        }
        f.page()->importCsv();
        if (!editEnabled) QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("View-only access"));
    }

    // Follows one product from creation to a later edit, to show that parts the operator doesn't
    // touch (picture, recipe, variant ids and wholesale tiers) come through a save unchanged.
    void productWithVariantsPhotoAndRecipeCreatedAndEdited()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.save(stockItem(QStringLiteral("p-flour"), QStringLiteral("Flour"), 80, 100)));
        QVERIFY(f.openPage());
        // Twice as wide as high and larger than a thumbnail, so both the limit and the proportions
        // can be checked: 400 × 200 scaled by 0.7 gives 280 × 140.
        QImage photo(400, 200, QImage::Format_RGB32);
        photo.fill(QColor("#10B981"));
        f.questions.dialogs = [&](QDialog *d) {
            auto *editor = qobject_cast<ProductEditorDialog *>(d);
            // Anything other than the product editor is turned away, so an unexpected dialog ends
            // in a failed check on the toast below and not in a null pointer.
            if (!editor) return int(QDialog::Rejected);
            QTest::keyClicks(editor->nameEdit(), QStringLiteral("Cake"));
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("ProductSku")), QStringLiteral("CK"));
            auto *price = d->findChild<QDoubleSpinBox *>(QStringLiteral("ProductPrice"));
            // The price box already holds a value; selecting it first makes the typed digits
            // replace it.
            price->selectAll();
            QTest::keyClicks(price, QStringLiteral("300"));
            QTest::mouseClick(editor->variantToggle(), Qt::LeftButton);
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("Attribute1")), QStringLiteral("Size: S, M"));
            // The generate and add component buttons are recognised by their editorPart property,
            // which doesn't depend on their captions.
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->property("editorPart").toString() == QLatin1String("generate"))
                    QTest::mouseClick(b, Qt::LeftButton);
            // Sets the picture directly and skips the file choice, which
            // imagePickerStoresThumbnails goes through.
            editor->setImageText(imageToBase64Thumbnail(photo));
            // The recipe toggle is taken as the last toggle in the dialog. A toggle added after it
            // would be clicked instead, so this line depends on the order in which the editor
            // builds them.
            auto *bom = d->findChildren<ModernToggle *>().last();
            QTest::mouseClick(bom, Qt::LeftButton);
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("ComponentSearch")), QStringLiteral("flo"));
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->property("editorPart").toString() == QLatin1String("addComponent"))
                    QTest::mouseClick(b, Qt::LeftButton);
            QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
            // Returns the result that the click on Save left behind, so a refused save isn't
            // reported to the page as accepted.
            return d->result();
        };
        QTest::mouseClick(f.button(QStringLiteral("  Add Product")), Qt::LeftButton);
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Product added"));
        QCOMPARE(f.rowOf(QStringLiteral("Cake")) >= 0, true);
        // The list keeps the picture and the recipe out, and says it has them;
        // the product opened from it is read whole.
        const CatalogueItem *listed = f.page()->model()->productAt(f.rowOf(QStringLiteral("Cake")));
        QVERIFY(listed && listed->has_image);
        QCOMPARE(listed->bom_count, 1);
        // A copy read from the vault. What it holds stays as it was at this moment, while the
        // product is saved again below.
        const InventoryItem cakeRow = f.stored(listed->id);
        const InventoryItem *cake = &cakeRow;
        // The blank first row the toggle made is dropped; S and M are kept.
        QCOMPARE(cake->variants.size(), 2);
        // Codes are the product's SKU, a dash and the value, so CK with S and M gives CK-S and
        // CK-M. They are looked up without regard to order.
        QStringList skus;
        for (const ProductVariant &v : cake->variants) skus << v.sku;
        QVERIFY(skus.contains(QStringLiteral("CK-S")) && skus.contains(QStringLiteral("CK-M")));
        QCOMPARE(imageFromBase64(cake->image_data).size(), QSize(280, 140));
        QCOMPARE(cake->bom.size(), 1);
        QCOMPARE(cake->bom.first().component_item_id, QStringLiteral("p-flour"));

        // A wholesale tier stored on a variant survives an edit of its row.
        InventoryItem tiered = f.stored(cake->id);
        // The tier is written straight to the vault on variant 1, the same one whose row is
        // renamed through the editor next.
        tiered.variants[1].wholesale_price = 250;
        tiered.variants[1].wholesale_min_qty = 12;
        QVERIFY(f.save(tiered));
        // Kept to show that renaming changes the existing variant. A variant written anew under
        // another id would pass the check on the name but fail the one on the id.
        const QString variantId = tiered.variants[1].id;
        f.questions.dialogs = [&](QDialog *d) {
            auto *editor = qobject_cast<ProductEditorDialog *>(d);
            // Row 1 of the variant table stands for variants[1], and column 0 holds its name in a
            // line edit.
            auto *name = qobject_cast<QLineEdit *>(editor->variantTable()->cellWidget(1, 0));
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Small"));
            QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
            return d->result();
        };
        f.clickRowAction(QStringLiteral("Cake"), RowActionsDelegate::EditAction);
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Product updated"));
        const InventoryItem edited = f.stored(cake->id);
        QCOMPARE(edited.variants[1].id, variantId);
        QCOMPARE(edited.variants[1].name, QStringLiteral("Small"));
        QCOMPARE(edited.variants[1].wholesale_price, 250.0);
        QCOMPARE(edited.variants[1].wholesale_min_qty, 12.0);
        // Had the editor worked from the slim list entry, saving would have wiped the recipe and
        // the picture.
        QCOMPARE(edited.bom.size(), 1);
        QCOMPARE(edited.image_data, tiered.image_data);
    }

    void saleWhileEditorOpenSurvivesSave_data()
    {
        QTest::addColumn<QString>("typedStock"); // empty: left as shown
        QTest::addColumn<double>("expected");
        // The editor opened at 2.125 and 1 kg was sold meanwhile, which leaves 1.125. Writing back
        // the 2.125 still shown in the box would bring the sold kilogram back.
        QTest::addRow("stock left alone") << "" << 1.125;
        // A typed figure counts as a change from what the editor opened with: 5 is 2.875 more than
        // 2.125, and that difference is added to the 1.125 now in stock.
        QTest::addRow("stock typed") << "5" << 4.0; // 1.125 + (5 - 2.125)
    }
    void saleWhileEditorOpenSurvivesSave()
    {
        QFETCH(QString, typedStock);
        QFETCH(double, expected);
        InventoryPageFixture f;
        QVERIFY(f.opened);
        InventoryItem sugar = stockItem(QStringLiteral("p-sugar"), QStringLiteral("Sugar"), 160, 2.125);
        sugar.unit = QStringLiteral("kg");
        QVERIFY(f.save(sugar));
        QVERIFY(f.openPage());
        f.questions.dialogs = [&](QDialog *d) {
            auto *editor = qobject_cast<ProductEditorDialog *>(d);
            // The till sells 1 kg while the editor is open.
            CartLine line;
            // The sale is posted through the vault and not through the editor, so the open dialog
            // goes on showing the quantity from before it.
            line.item = f.stored(QStringLiteral("p-sugar"));
            line.qty = 1;
            FinancialDocument sale;
            sale.tenant_id = kTillTenant;
            sale.payment_method = QStringLiteral("Cash");
            // If the sale can't be posted the dialog is given up, and the check for the new price
            // of 170 then fails.
            if (!f.vault()->postTillSale(sale, {line})) return int(QDialog::Rejected);
            // The price is changed in both rows, so there is something to save even where the
            // stock is left alone.
            auto *price = d->findChild<QDoubleSpinBox *>(QStringLiteral("ProductPrice"));
            price->selectAll();
            QTest::keyClicks(price, QStringLiteral("170"));
            if (!typedStock.isEmpty()) {
                auto *stock = d->findChild<QDoubleSpinBox *>(QStringLiteral("ProductStock"));
                stock->selectAll();
                QTest::keyClicks(stock, typedStock);
            }
            QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
            return d->result();
        };
        f.clickRowAction(QStringLiteral("Sugar"), RowActionsDelegate::EditAction);
        const InventoryItem after = f.stored(QStringLiteral("p-sugar"));
        QCOMPARE(after.unit_price, 170.0);
        // The tolerance allows for rounding in the fractional sums. On failure the quantity is
        // printed with 17 digits, enough to tell any two doubles apart.
        QVERIFY2(std::abs(after.stock_qty - expected) < 1e-9, qPrintable(QString::number(after.stock_qty, 'g', 17)));
    }

    // A role that may edit products but only view stock. The box must be disabled, and the save
    // itself must refuse a changed quantity, because a value can reach the box by other ways than
    // typing.
    void changedStockNeedsTheStockRight()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.save(stockItem(QStringLiteral("p-tea"), QStringLiteral("Tea"), 40, 10)));
        f.becomeRole(QStringLiteral("r-cat"), {{QStringLiteral("inventory.stock_adjust"), 1}});
        QVERIFY(f.openPage());
        // Starts as the opposite of what is expected, so the test fails if the callback isn't
        // reached.
        bool stockEnabled = true;
        QString refusal;
        f.questions.dialogs = [&](QDialog *d) {
            auto *stock = d->findChild<QDoubleSpinBox *>(QStringLiteral("ProductStock"));
            stockEnabled = stock->isEnabled();
            stock->setValue(99); // even set directly, the save refuses it
            QTest::mouseClick(qobject_cast<ProductEditorDialog *>(d)->saveButton(), Qt::LeftButton);
            // Read from the dialog and not from the page, because the refused save leaves the
            // editor open and the message appears there.
            refusal = toastOf(d).value(0);
            return d->result();
        };
        f.clickRowAction(QStringLiteral("Tea"), RowActionsDelegate::EditAction);
        QVERIFY(!stockEnabled);
        QCOMPARE(refusal, QStringLiteral("Permission Required"));
        QCOMPARE(f.stored(QStringLiteral("p-tea")).stock_qty, 10.0);
    }

    // A barcode scanner types the digits and then sends Enter. In this editor neither Enter key
    // may save or close the half-filled product.
    void scanEndingInEnterSavesNothing()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.openPage());
        bool openAfterEnter = false;
        f.questions.dialogs = [&](QDialog *d) {
            auto *editor = qobject_cast<ProductEditorDialog *>(d);
            QTest::keyClicks(editor->nameEdit(), QStringLiteral("Scanned Thing"));
            auto *barcode = d->findChild<QLineEdit *>(QStringLiteral("ProductBarcode"));
            barcode->setFocus();
            QTest::keyClicks(barcode, QStringLiteral("6161234567890"));
            // Return in the barcode box is the scanner's case; Enter from the keypad, sent to the
            // name box, covers the other key and another field.
            QTest::keyClick(barcode, Qt::Key_Return);
            QTest::keyClick(editor->nameEdit(), Qt::Key_Enter);
            // The result alone proves nothing, since 0 is also the value of a rejected dialog.
            // Being visible as well shows that it was not closed.
            openAfterEnter = d->isVisible() && d->result() == 0;
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(f.button(QStringLiteral("  Add Product")), Qt::LeftButton);
        QVERIFY(openAfterEnter);
        QVERIFY(f.vault()->listInventoryItems(kTillTenant, false).empty());
    }

    // Builds a main category and a subcategory in the manager, puts a product in the lower one,
    // reads the counts and then deletes the main one. The subcategory and the product's link to it
    // must outlive its parent.
    void categoriesAddedCountedAndDeleted()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.openPage());
        // One prepared yes, for the question that deleting the category asks.
        f.questions.yesNo = {true};
        QString subCount;
        QString mainCount;
        f.questions.dialogs = [&](QDialog *d) {
            auto *m = qobject_cast<CategoryManagerDialog *>(d);
            QTest::keyClicks(m->nameEdit(), QStringLiteral("Drinks"));
            // Return adds a category here, unlike in the product editor, where it must do nothing.
            QTest::keyClick(m->nameEdit(), Qt::Key_Return);
            // The new id is read back from the vault, because the row buttons below are found by
            // category id.
            const auto categories = f.vault()->listInventoryCategories(kTillTenant);
            if (categories.size() != 1) return int(QDialog::Rejected);
            // Puts the manager into adding below Drinks, so the next name becomes a subcategory
            // and not a second main category.
            QTest::mouseClick(m->rowButton(categories[0].id, QStringLiteral("sub")), Qt::LeftButton);
            QTest::keyClicks(m->nameEdit(), QStringLiteral("Juice"));
            QTest::mouseClick(m->addButton(), Qt::LeftButton);
            QString juiceId;
            for (const InventoryCategory &c : f.vault()->listInventoryCategories(kTillTenant))
                if (c.name == QLatin1String("Juice")) juiceId = c.id;
            InventoryItem orange = stockItem(QStringLiteral("p-orange"), QStringLiteral("Orange Juice"), 90, 10);
            orange.category_id = juiceId;
            f.save(orange);
            // The product was saved around the dialog, so the table is rebuilt before its counts
            // are read.
            m->reload();
            for (int r = 0; r < m->table()->rowCount(); ++r) {
                // Subcategory rows may carry an indent or a mark before the name, which is why the
                // text is trimmed and Juice is matched by its ending.
                const QString name = m->table()->item(r, 0)->text().trimmed();
                if (name.endsWith(QLatin1String("Juice"))) subCount = m->table()->item(r, 2)->text();
                if (name == QLatin1String("Drinks")) mainCount = m->table()->item(r, 2)->text();
            }
            QTest::mouseClick(m->rowButton(categories[0].id, QStringLiteral("delete")), Qt::LeftButton);
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(f.button(QStringLiteral("  Categories")), Qt::LeftButton);
        QCOMPARE(subCount, QStringLiteral("1 item"));
        // The one product sits in Juice, so Drinks can only reach "1 item" by counting its
        // subcategories.
        QCOMPARE(mainCount, QStringLiteral("1 item"));
        QCOMPARE(f.questions.asked.contains(QStringLiteral("Delete Category?")), true);
        const auto left = f.vault()->listInventoryCategories(kTillTenant);
        QCOMPARE(int(left.size()), 1);
        QCOMPARE(left[0].parent_id, QString()); // the subcategory became a main category
        // The product still points at Juice, whose id did not change when it moved up.
        QCOMPARE(f.stored(QStringLiteral("p-orange")).category_id, left[0].id);
    }

    // Takes the catalogue out to a file and back in. An outside reader checks the format, then
    // repeated and partial imports check that products are matched and updated, and that values
    // the file doesn't carry are left as they are.
    void exportThenImportKeepsEverything()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        // The name holds both a comma and quotes, the characters that break a file with careless
        // quoting, and the price has enough digits to lose some in a short number format.
        InventoryItem pen = stockItem(QStringLiteral("p-pen"), QStringLiteral("Pen, \"blue\""), 12345.67, 7.5);
        pen.sku = QStringLiteral("PEN-1");
        pen.barcode = QStringLiteral("6161111111116");
        pen.tax_rate = 8;
        // A price of 0.125 would show any rounding to two decimals. Ink also has no SKU and no
        // barcode, which tests how such a row is matched on import.
        InventoryItem ink = stockItem(QStringLiteral("p-ink"), QStringLiteral("Ink"), 0.125, 1);
        QVERIFY(f.save(pen));
        QVERIFY(f.save(ink));
        QVERIFY(f.openPage());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("catalog.csv"));
        // The same path variable later feeds the open chooser too, so what was exported is what
        // gets imported.
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        f.page()->exportCsv();
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Catalog exported"));

        // Python's csv module reads our file as we meant it.
        QProcess python;
        // An independent reader, so a fault shared by our own writer and reader can't hide. It
        // needs python3 on the search path; without it the wait below fails the test.
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='utf-8')))\n"
                                     "print('|'.join(rows[0]))\nfor r in rows[1:]: print('|'.join(r))"),
                      path});
        QVERIFY(python.waitForFinished(20000));
        // The header must come first, but the products are looked up anywhere in the output, so
        // their order in the file isn't fixed.
        const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("sku|barcode|name|unit|stock_qty|low_stock_threshold|unit_price|cost_price|"
                                                "tax_rate|taxable|category|type|variant"));
        QVERIFY2(lines.contains(QStringLiteral("|||Ink|pcs|1|5|0.125|0|16|yes||Inventory|")) ||
                     lines.contains(QStringLiteral("||Ink|pcs|1|5|0.125|0|16|yes||Inventory|")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        // After the name come the unit, 7.5 in stock, the threshold of 5, the price, a cost of 0
        // and the tax rate of 8. The category and variant fields are empty but still present, so
        // the columns stay in step.
        QVERIFY2(lines.contains(QStringLiteral("PEN-1|6161111111116|Pen, \"blue\"|pcs|7.5|5|12345.67|0|8|yes||Inventory|")),
                 qPrintable(lines.join(QLatin1Char('\n'))));

        // The file, imported twice with prices changed, updates in place.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        text.replace(QStringLiteral("12345.67"), QStringLiteral("13000.5"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.toUtf8());
        out.close();
        // The picture isn't among the file's columns. It is stored just before the imports to show
        // that they leave it alone.
        InventoryItem withPhoto = f.stored(QStringLiteral("p-pen"));
        withPhoto.image_data = QStringLiteral("abc");
        withPhoto.variants.clear();
        QVERIFY(f.save(withPhoto));
        setOpenFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        // Three answers for three imports: the two that follow directly and the one with fewer
        // columns further down.
        f.questions.yesNo = {true, true, true}; // each import is confirmed after its preview
        f.page()->importCsv();
        f.page()->importCsv();
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Products imported from Excel / CSV"));
        const auto all = f.vault()->listInventoryItems(kTillTenant, false);
        // Still two products after two imports, so both rows were matched to existing ones. That
        // includes Ink, which has neither SKU nor barcode.
        QCOMPARE(int(all.size()), 2);
        const InventoryItem after = f.stored(QStringLiteral("p-pen"));
        QCOMPARE(after.name, QStringLiteral("Pen, \"blue\""));
        QCOMPARE(after.unit_price, 13000.5);
        QCOMPARE(after.barcode, QStringLiteral("6161111111116"));
        QCOMPARE(after.tax_rate, 8.0);
        QCOMPARE(after.image_data, QStringLiteral("abc"));

        // A file that carries fewer columns changes only those.
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Shorter headings in a different case, one known SKU with an empty name, and one unknown
        // SKU. The empty name must not erase the stored one, and the unknown row becomes a new
        // product.
        out.write("SKU,Name,Price\nPEN-1,,99\n\"NEW-2\",\"Paper, A4\",450\n");
        out.close();
        f.page()->importCsv();
        const InventoryItem partial = f.stored(QStringLiteral("p-pen"));
        QCOMPARE(partial.unit_price, 99.0);
        QCOMPARE(partial.name, QStringLiteral("Pen, \"blue\""));
        QCOMPARE(partial.stock_qty, 7.5);
        QCOMPARE(partial.barcode, QStringLiteral("6161111111116"));
        // The two earlier products and the new paper.
        QCOMPARE(int(f.vault()->listInventoryItems(kTillTenant, false).size()), 3);
        QVERIFY(f.listedNames().contains(QStringLiteral("Paper, A4")));
    }

    // Rows without a heading are read by position, in the order the export uses. The first has
    // seven fields and stops at the price, the second has nine, and the third has two, which is
    // too few, so it is left out.
    void csvReaderHonoursQuoting()
    {
        const std::vector<CatalogueImportRow> rows = catalogueRowsFromCsv(
            QStringLiteral("\"A-1\",\"\",\"Pen, blue\",\"pcs\",5,2,10.5\n"
                           "\"B-2\",\"123\",\"Say \"\"hi\"\"\",\"box\",1,1,2,1.5,0\n"
                           "short,line\n"));
        QCOMPARE(int(rows.size()), 2);
        QCOMPARE(rows[0].item.name, QStringLiteral("Pen, blue"));
        QCOMPARE(rows[0].item.unit_price, 10.5);
        // The row ends before the cost column, so the field mask must not claim a cost. An import
        // can tell from the mask that it has to leave the stored cost alone.
        QVERIFY(!(rows[0].fields & ImportItemField::Cost));
        QCOMPARE(rows[1].item.name, QStringLiteral("Say \"hi\""));
        // A tax rate of 0 given in the file is a value of its own and must not be taken as
        // missing.
        QCOMPARE(rows[1].item.tax_rate, 0.0);
        QCOMPARE(csvNumber(12345.67), QStringLiteral("12345.67"));
        QCOMPARE(csvNumber(1000000), QStringLiteral("1000000"));
    }

    // Exports labels for a product without a barcode and one with. The first must be given a code
    // that is also stored with the product, and the second must keep its own.
    void labelPdfShowsNamesPricesAndStoredEan()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        InventoryItem cake = stockItem(QStringLiteral("p-cake"), QStringLiteral("Cake"), 1250, 4);
        InventoryItem jam = stockItem(QStringLiteral("p-jam"), QStringLiteral("Jam"), 320, 4);
        jam.barcode = QStringLiteral("6160000000017");
        QVERIFY(f.save(cake));
        QVERIFY(f.save(jam));
        QVERIFY(f.openPage());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("labels.pdf"));
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        f.questions.dialogs = [&](QDialog *d) {
            // The export button leaves the studio open, so the callback closes it by returning a
            // rejection afterwards.
            QTest::mouseClick(dialogButton(d, QStringLiteral("  Export Vector PDF")), Qt::LeftButton);
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(f.button(QStringLiteral("  Labels")), Qt::LeftButton);
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Barcode Sheet Exported"));
        // Read back from the vault, so the code looked for in the PDF below is the one a later
        // scan would have to find.
        const QString stored = f.stored(QStringLiteral("p-cake")).barcode;
        QVERIFY2(stored.startsWith(QStringLiteral("616")) && stored.size() == 13, qPrintable(stored));
        const QString text = pdfText(path);
        // At the till's price: 16 % VAT on 1,250 and on 320.
        for (const QString &expected : {QStringLiteral("Cake"), QStringLiteral("Jam"),
                                        QStringLiteral("KES 1,450.00"), QStringLiteral("KES 371.20"), stored,
                                        QStringLiteral("6160000000017")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing in:\n") + text));
    }

    // Printing a product without a barcode means writing a new code to the product, which a role
    // that can only view the catalogue may not do. The export has to fail as a whole, with no file
    // written and no code stored.
    void labelRowWithoutCodeNeedsCatalogRight()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.save(stockItem(QStringLiteral("p-cake"), QStringLiteral("Cake"), 1250, 4)));
        f.becomeRole(QStringLiteral("r-view"), {{QStringLiteral("inventory.catalog"), 1}});
        QVERIFY(f.openPage());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("labels.pdf"));
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        QStringList toast;
        f.questions.dialogs = [&](QDialog *d) {
            QTest::mouseClick(dialogButton(d, QStringLiteral("  Export Vector PDF")), Qt::LeftButton);
            // Taken while the studio is still open, since the message is shown on the dialog.
            toast = toastOf(d);
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(f.button(QStringLiteral("  Labels")), Qt::LeftButton);
        QCOMPARE(toast.value(0), QStringLiteral("Export Failed"));
        QVERIFY(!QFile::exists(path));
        QVERIFY(f.stored(QStringLiteral("p-cake")).barcode.isEmpty());
    }

    // One row succeeds and four are turned away. The last column is the number of sacks left, so
    // each refusal also has to show that none of the five were used.
    void breakBulkRefusals_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<int>("stockRight");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("sackStockAfter");
        QTest::addRow("opens two sacks") << "Sugar Sack" << "Sugar 1kg" << 2.0 << 2
                                         << "Break-Bulk Conversion Complete" << 3.0;
        // Six sacks are asked for and five are there, so the shortfall is one sack; nothing is
        // converted in part.
        QTest::addRow("more than in stock") << "Sugar Sack" << "Sugar 1kg" << 6.0 << 2 << "Insufficient Bulk Stock"
                                            << 5.0;
        QTest::addRow("same product twice") << "Sugar Sack" << "Sugar Sack" << 1.0 << 2 << "Choose Different Items"
                                            << 5.0;
        // The shirt's stock is on its variants, so the product as a whole can't serve as the bulk
        // side.
        QTest::addRow("variant product") << "Shirt" << "Sugar 1kg" << 1.0 << 2 << "Break-Bulk Blocked" << 5.0;
        QTest::addRow("no stock right") << "Sugar Sack" << "Sugar 1kg" << 1.0 << 1 << "Permission Required" << 5.0;
    }
    void breakBulkRefusals()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(double, quantity);
        QFETCH(int, stockRight);
        QFETCH(QString, title);
        QFETCH(double, sackStockAfter);
        InventoryPageFixture f;
        QVERIFY(f.opened);
        // Five sacks at a cost of 4000 each are the figures the results below are worked out from.
        InventoryItem sack = stockItem(QStringLiteral("p-sack"), QStringLiteral("Sugar Sack"), 5000, 5);
        sack.cost_price = 4000;
        QVERIFY(f.save(sack));
        QVERIFY(f.save(stockItem(QStringLiteral("p-kg"), QStringLiteral("Sugar 1kg"), 120, 0)));
        InventoryItem shirt = stockItem(QStringLiteral("p-shirt"), QStringLiteral("Shirt"), 500, 0);
        shirt.variants = {variantOf(QStringLiteral("v-s"), QStringLiteral("S"), 500, 2)};
        QVERIFY(f.save(shirt));
        f.becomeRole(QStringLiteral("r-bb"), {{QStringLiteral("inventory.stock_adjust"), stockRight}});
        QVERIFY(f.openPage());
        // The same steps serve all the rows: both products are found by typing, the quantity comes
        // from the row and each sack makes 50 retail units. Returning the dialog's own result lets
        // a refusal and a success end differently.
        f.questions.dialogs = [&](QDialog *d) {
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("BulkSourceSearch")), source);
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("BulkTargetSearch")), target);
            auto *qty = d->findChild<QDoubleSpinBox *>(QStringLiteral("BulkQuantity"));
            qty->selectAll();
            QTest::keyClicks(qty, QString::number(quantity));
            auto *units = d->findChild<QDoubleSpinBox *>(QStringLiteral("RetailUnits"));
            units->selectAll();
            QTest::keyClicks(units, QStringLiteral("50"));
            QTest::mouseClick(dialogButton(d, QStringLiteral("  Convert Stock Now")), Qt::LeftButton);
            return d->result();
        };
        // Called directly and not through the menu, so the row without the stock right meets the
        // check in the operation itself.
        f.page()->openBreakBulkDialog();
        QCOMPARE(toastOf(f.page()).value(0), title);
        QCOMPARE(f.stored(QStringLiteral("p-sack")).stock_qty, sackStockAfter);
        if (title == QLatin1String("Break-Bulk Conversion Complete")) {
            // Two sacks of 50 units give 100, added to a stock of 0.
            QCOMPARE(f.stored(QStringLiteral("p-kg")).stock_qty, 100.0);
            // The sack's cost is spread over its units: 4000 / 50 = 80 each.
            QCOMPARE(f.stored(QStringLiteral("p-kg")).cost_price, 80.0);
        } else if (title == QLatin1String("Break-Bulk Blocked")) {
            // The second toast entry is the explanation below the title, and a blocked conversion
            // has to give one.
            QVERIFY(!toastOf(f.page()).value(1).isEmpty());
        } else if (title == QLatin1String("Insufficient Bulk Stock")) {
            QCOMPARE(toastOf(f.page()).value(1),
                     QStringLiteral("Cannot break more bulk units than currently in stock."));
            QCOMPARE(f.stored(QStringLiteral("p-kg")).stock_qty, 0.0);
        }
    }

    void removalAsksAndReports()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.save(stockItem(QStringLiteral("p-tea"), QStringLiteral("Tea"), 40, 10)));
        QVERIFY(f.openPage());
        // The answers are used in order: the first removal is declined, and the second is
        // confirmed.
        f.questions.yesNo = {false, true};
        f.clickRowAction(QStringLiteral("Tea"), RowActionsDelegate::RemoveAction);
        QVERIFY(f.stored(QStringLiteral("p-tea")).is_active);
        f.clickRowAction(QStringLiteral("Tea"), RowActionsDelegate::RemoveAction);
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Product removed"));
        // Removing only switches the product off. Its record can still be read from the vault,
        // while the list no longer shows it.
        QVERIFY(!f.stored(QStringLiteral("p-tea")).is_active);
        QCOMPARE(f.listedNames(), QStringList{});
    }

    // A hidden page doesn't follow changes as they happen. It has to note them and load the list
    // when it is shown again, without the operator doing anything.
    void hiddenPageCatchesUpWhenShown()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.openPage());
        f.page()->hide();
        QVERIFY(f.save(stockItem(QStringLiteral("p-tea"), QStringLiteral("Tea"), 40, 10)));
        // The product is already in the vault at this point; the model stays empty because the
        // page is hidden.
        QCOMPARE(f.page()->model()->rowCount(), 0);
        f.page()->show();
        QCOMPARE(f.listedNames(), QStringList{QStringLiteral("Tea")});
        f.page()->showLowStock();
        QCOMPARE(f.find<QComboBox>(QStringLiteral("StockFilter"))->currentData().toString(), QStringLiteral("low"));
        // Ten in stock is above the threshold of 5, so the low stock view is empty although the
        // shop has a product.
        QCOMPARE(f.listedNames(), QStringList{});
        f.page()->showAllProducts();
        QCOMPARE(f.listedNames(), QStringList{QStringLiteral("Tea")});
    }
    // How the text typed for an attribute is split into values: whatever stands before a colon is
    // the name and is dropped, and without a colon the whole line is read as values.
    void attributeValues_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("values");
        QTest::addRow("no colon") << "250g, 500g, 1kg" << QStringList{"250g", "500g", "1kg"};
        QTest::addRow("name and nothing") << "Size:" << QStringList{};
        QTest::addRow("empty pieces dropped") << "Size: S,,M" << QStringList{"S", "M"};
        // The parser doesn't merge equal values, so code that calls it must expect repeats.
        QTest::addRow("duplicates kept") << "Color: Red, Red" << QStringList{"Red", "Red"};
    }
    void attributeValues()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, values);
        QCOMPARE(ProductEditorDialog::parseAttributeValues(line), values);
    }

    // Generating the variations of a new product: the blank row the panel
    // opened with gives way to them; a first row the operator typed into stays.
    void generatedVariationsAndSkus_data()
    {
        QTest::addColumn<QString>("firstRow");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("skus");
        // Codes start with BALL, from Ballpoint. The variation name follows in capitals, each run
        // of other characters becomes one dash, and the longer codes end after 15 characters. "S /
        // Black" gives BALL-S-BLACK and "Extra Large / Black" gives BALL-EXTRA-LARG. In "(250g) /
        // Black" the opening bracket becomes a dash of its own, hence the double dash.
        QTest::addRow("blank first row")
            << QString() << QStringList{"S / Black", "Extra Large / Black", "(250g) / Black"}
            << QStringList{"BALL-S-BLACK", "BALL-EXTRA-LARG", "BALL--250G-BLAC"};
        // The typed row stays first and keeps its empty SKU; codes are filled in only for the
        // generated rows.
        QTest::addRow("typed first row")
            << QStringLiteral("Gift Box")
            << QStringList{"Gift Box", "S / Black", "Extra Large / Black", "(250g) / Black"}
            << QStringList{"", "BALL-S-BLACK", "BALL-EXTRA-LARG", "BALL--250G-BLAC"};
    }
    void generatedVariationsAndSkus()
    {
        QFETCH(QString, firstRow);
        QFETCH(QStringList, names);
        QFETCH(QStringList, skus);
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.openPage());
        QStringList shownNames;
        QStringList shownSkus;
        f.questions.dialogs = [&](QDialog *d) {
            auto *editor = qobject_cast<ProductEditorDialog *>(d);
            QTest::keyClicks(editor->nameEdit(), QStringLiteral("Ballpoint Pen"));
            QTest::mouseClick(editor->variantToggle(), Qt::LeftButton);
            QTableWidget *table = editor->variantTable();
            // Row 0 is the blank one that the toggle has just made. Typing into it is what makes
            // it worth keeping.
            if (!firstRow.isEmpty())
                QTest::keyClicks(qobject_cast<QLineEdit *>(table->cellWidget(0, 0)), firstRow);
            // Three sizes and one colour combine to three variations, with the size named first.
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("Attribute1")), QStringLiteral("Size: S, Extra Large, (250g)"));
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("Attribute2")), QStringLiteral("Color: Black"));
            QPushButton *generate = nullptr;
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->property("editorPart").toString() == QLatin1String("generate")) generate = b;
            QTest::mouseClick(generate, Qt::LeftButton);
            QTest::mouseClick(generate, Qt::LeftButton); // a second run adds nothing
            // Names and codes are read from the line edits in columns 0 and 1, before the dialog
            // closes and takes the table with it.
            for (int r = 0; r < table->rowCount(); ++r) {
                shownNames << qobject_cast<QLineEdit *>(table->cellWidget(r, 0))->text();
                shownSkus << qobject_cast<QLineEdit *>(table->cellWidget(r, 1))->text();
            }
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(f.button(QStringLiteral("  Add Product")), Qt::LeftButton);
        QCOMPARE(shownNames, names);
        QCOMPARE(shownSkus, skus);
    }

    // Goes through the real choice of a file three ways: a large photo is reduced, an unreadable
    // file is refused with the earlier picture kept, and removal empties the picture.
    void imagePickerStoresThumbnails()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.openPage());
        QTemporaryDir dir;
        // Far larger than a thumbnail: 4000 × 3000 scaled by 0.07 gives the 280 × 210 expected
        // below.
        QImage big(4000, 3000, QImage::Format_RGB32);
        big.fill(QColor("#0EA5E9"));
        const QString photo = dir.filePath(QStringLiteral("big.jpg"));
        QVERIFY(big.save(photo, "JPEG"));
        const QString broken = dir.filePath(QStringLiteral("broken.png"));
        QFile junk(broken);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not an image");
        junk.close();
        QString chosen = photo;
        // The chooser reads the variable by reference, so changing it inside the callback makes
        // the next choice return the broken file.
        setOpenFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return chosen; });
        QSize stored;
        QString refusal;
        bool removeEnabled = false;
        f.questions.dialogs = [&](QDialog *d) {
            auto *editor = qobject_cast<ProductEditorDialog *>(d);
            // A click on the preview opens the file choice too; the second attempt goes through
            // the upload button, so both ways are used.
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("ProductImagePreview")), Qt::LeftButton);
            stored = imageFromBase64(editor->imageText()).size();
            removeEnabled = dialogButton(d, QStringLiteral(" Remove"))->isEnabled();
            chosen = broken;
            const QString before = editor->imageText();
            QTest::mouseClick(dialogButton(d, QStringLiteral("  Upload Image...")), Qt::LeftButton);
            refusal = toastOf(d).value(0);
            // A picture lost to the failed load replaces the message with "changed". The
            // comparison at the end then fails and shows which step went wrong.
            if (editor->imageText() != before) refusal = QStringLiteral("changed");
            QTest::mouseClick(dialogButton(d, QStringLiteral(" Remove")), Qt::LeftButton);
            // Removal has to empty the stored text and also disable its own button, as there is
            // nothing left to remove.
            if (!editor->imageText().isEmpty() || dialogButton(d, QStringLiteral(" Remove"))->isEnabled())
                refusal = QStringLiteral("not removed");
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(f.button(QStringLiteral("  Add Product")), Qt::LeftButton);
        QCOMPARE(stored, QSize(280, 210));
        QVERIFY(removeEnabled);
        QCOMPARE(refusal, QStringLiteral("Could not load image"));
    }

    // Opened from one product's row, the studio lists the whole catalogue but queues copies only
    // for that product. The shirt appears as one row per variant, with four copies each whatever
    // the stock of 8 and 9, and the other rows start at 0.
    void labelStudioFromARowStartsItsRows()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        seedFilterShop(f);
        QVERIFY(f.openPage());
        QStringList counts;
        QString countLine;
        QStringList clearCaptions;
        f.questions.dialogs = [&](QDialog *d) {
            auto *studio = qobject_cast<LabelStudioDialog *>(d);
            LabelRowsModel *m = studio->rowsModel();
            // Each row is noted as name=copies, so one comparison covers the names, their order
            // and the number queued.
            for (int r = 0; r < m->rowCount(); ++r)
                counts << m->data(m->index(r, 0), Qt::DisplayRole).toString() + QLatin1Char('=') +
                              m->data(m->index(r, LabelRowsModel::CopiesColumn), Qt::DisplayRole).toString();
            countLine = studio->countLine()->text();
            // The button says how many labels it takes off the queue.
            clearCaptions << studio->clearButton()->text();
            QTest::mouseClick(studio->clearButton(), Qt::LeftButton);
            clearCaptions << studio->clearButton()->text();
            // If clearing leaves a wrong total, the line saved earlier is emptied, and the
            // comparison with "8 sticker(s)" below fails.
            if (studio->countLine()->text() != QLatin1String("Total labels queued: 0 sticker(s)")) countLine.clear();
            return int(QDialog::Rejected);
        };
        f.clickRowAction(QStringLiteral("Shirt"), RowActionsDelegate::LabelAction);
        QCOMPARE(counts, (QStringList{"Blue Pen=0", "Bread=0", "Milk 500ml=0", "Rice 2kg=0", "Shirt (Small)=4",
                                      "Shirt (Large)=4", "Soap=0"}));
        QCOMPARE(countLine, QStringLiteral("Total labels queued: 8 sticker(s)"));
        QCOMPARE(clearCaptions, (QStringList{"Clear All (8)", "Clear All (0)"}));
    }

    void categoriesForViewOnlyAndLocked()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        seedFilterShop(f);
        f.becomeRole(QStringLiteral("r-view"), {{QStringLiteral("inventory.categories"), 1}});
        QVERIFY(f.openPage());
        // Both flags start as the opposite of what is expected, so they can't pass unless the
        // callback has set them.
        bool editorShown = true;
        bool actionsShown = true;
        int rows = 0;
        f.questions.dialogs = [&](QDialog *d) {
            auto *m = qobject_cast<CategoryManagerDialog *>(d);
            editorShown = m->nameEdit()->isVisible();
            // Column 3 holds the buttons that change a category; a role that may only view must
            // not see it.
            actionsShown = !m->table()->isColumnHidden(3);
            rows = m->table()->rowCount();
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(f.button(QStringLiteral("  Categories")), Qt::LeftButton);
        QVERIFY(!editorShown);
        QVERIFY(!actionsShown);
        // Food and Grains are both listed, so viewing isn't cut back along with editing.
        QCOMPARE(rows, 2);

        // The role changes while the page is open, and the button has to disappear without the
        // page being opened again.
        f.becomeRole(QStringLiteral("r-locked"), {{QStringLiteral("inventory.categories"), 0}});
        QVERIFY(!f.button(QStringLiteral("  Categories"))->isVisible());
        // The first half of the test recorded the category dialog. It is cleared so that the empty
        // list below speaks only for the locked role.
        f.questions.asked.clear();
        f.page()->openCategoryDialog();
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Access restricted"));
        QVERIFY(f.questions.asked.isEmpty());
    }

    // A sale must update the cells of the product sold and not reload the whole list, because a
    // model reset would cost the operator the selection and the current position.
    void saleRefreshesOnlyTheRowsItMoved()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        seedFilterShop(f);
        QVERIFY(f.openPage());
        // The spies are attached after the page has loaded, so the first filling of the list isn't
        // counted.
        QSignalSpy resets(f.page()->model(), &QAbstractItemModel::modelReset);
        QSignalSpy rows(f.page()->model(), &QAbstractItemModel::dataChanged);
        CartLine line;
        line.item = f.stored(QStringLiteral("p-milk"));
        line.qty = 2;
        FinancialDocument sale;
        sale.tenant_id = kTillTenant;
        sale.payment_method = QStringLiteral("Cash");
        QVERIFY(f.vault()->postTillSale(sale, {line}));
        QCOMPARE(resets.count(), 0);
        // One product was sold, so one change signal is expected.
        QCOMPARE(rows.count(), 1);
        const QModelIndex milk = f.page()->model()->index(f.rowOf(QStringLiteral("Milk 500ml")), InventoryModel::StockColumn);
        // 40 in stock less the 2 sold.
        QCOMPARE(f.page()->model()->data(milk, Qt::DisplayRole).toString(), QStringLiteral("38 pcs"));
    }
    void kpiCardsFilterTheTable()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        seedFilterShop(f);
        QVERIFY(f.openPage());
        // Typed first, to find out which of the two cards leaves the search alone and which clears
        // it.
        QTest::keyClicks(f.find<QLineEdit>(QStringLiteral("InventorySearch")), QStringLiteral("b"));
        QTest::mouseClick(f.find<QWidget>(QStringLiteral("ExpiryAlertsCard")), Qt::LeftButton);
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("FEFO Expiry Filter"));
        QCOMPARE(f.find<QComboBox>(QStringLiteral("StockFilter"))->currentData().toString(), QStringLiteral("expiry"));
        QCOMPARE(f.listedNames(), QStringList{QStringLiteral("Bread")}); // the search stays
        QTest::mouseClick(f.find<QWidget>(QStringLiteral("TotalProductsCard")), Qt::LeftButton);
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Showing full catalog"));
        // This card drops the expiry filter and the search together; if either stayed, fewer than
        // six names would be listed.
        QCOMPARE(f.listedNames().size(), 6);
        QVERIFY(f.find<QLineEdit>(QStringLiteral("InventorySearch"))->text().isEmpty());
    }

    void cancelledPrintShowsNothing()
    {
        InventoryPageFixture f;
        QVERIFY(f.opened);
        InventoryItem jam = stockItem(QStringLiteral("p-jam"), QStringLiteral("Jam"), 320, 4);
        // The jam has a code already, so printing has none to create and store, and no message
        // about that can get mixed into the result.
        jam.barcode = QStringLiteral("6160000000017");
        QVERIFY(f.save(jam));
        QVERIFY(f.openPage());
        int printDialogs = 0;
        // Returning false stands for pressing Cancel in the system's print dialog. The counter
        // proves that the dialog was reached, so that the silence is not simply due to nothing
        // having happened.
        setPrintDialogRunnerForTests([&](QPrinter *, QWidget *) {
            ++printDialogs;
            return false;
        });
        // The placeholder makes the final check fail if the callback doesn't run.
        QStringList toast{QStringLiteral("none")};
        f.questions.dialogs = [&](QDialog *d) {
            // Earlier messages are dropped, so whatever is read after the click comes from the
            // print attempt.
            dropToasts(d);
            QTest::mouseClick(dialogButton(d, QStringLiteral("  Print Labels")), Qt::LeftButton);
            toast = toastOf(d);
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(f.button(QStringLiteral("  Labels")), Qt::LeftButton);
        // Taken out here because cleanup resets only the file choosers, and this lambda refers to
        // a local counter. No check stands between setting and clearing it that could leave the
        // test early.
        setPrintDialogRunnerForTests({});
        QCOMPARE(printDialogs, 1);
        QVERIFY2(toast.isEmpty(), qPrintable(toast.join(QLatin1Char('|'))));
    }

    // The header reads Categories, Labels, Auto-Reorder, Tools, Add Product;
    // Auto-Reorder opens the reorder forecast for whoever sees the page (the
    // forecast itself holds back the LPOs from a view-only role), as its
    // Tools entry does. Pictures of the header go to the shots folder.
    void autoReorderButtonOpensTheForecast_data()
    {
        QTest::addColumn<int>("stock");
        QTest::addColumn<bool>("dark");
        QTest::addRow("stock right, light") << int(AccessLevel::FullAccess) << false;
        QTest::addRow("stock right, dark") << int(AccessLevel::FullAccess) << true;
        QTest::addRow("view only: no button") << int(AccessLevel::ViewOnly) << false;
    }
    void autoReorderButtonOpensTheForecast()
    {
        QFETCH(int, stock);
        QFETCH(bool, dark);
        applyTheme(qApp, dark);
        InventoryPageFixture f;
        QVERIFY(f.opened);
        seedFilterShop(f);
        f.becomeRole(QStringLiteral("r-stock"), {{QStringLiteral("inventory.stock_adjust"), stock}});
        QVERIFY(f.openPage());
        // In the view-only row the button exists but must be both hidden and disabled. The rest of
        // the test needs the button, so the row ends here.
        if (stock != AccessLevel::FullAccess) {
            QPushButton *hidden = f.button(QStringLiteral("  Auto-Reorder"));
            QVERIFY(hidden && !hidden->isVisible() && !hidden->isEnabled());
            return;
        }
        const QStringList order{QStringLiteral("  Categories"), QStringLiteral("  Labels"),
                                QStringLiteral("  Auto-Reorder"), QStringLiteral("  Tools"),
                                QStringLiteral("  Add Product")};
        // Starts at -1 so that a first button at position 0 still counts as further right.
        int lastX = -1;
        for (const QString &text : order) {
            QPushButton *b = f.button(text);
            QVERIFY2(b && b->isVisible(), qPrintable(text));
            // Positions are converted to the page's coordinates, so they can be compared even if
            // the buttons have different parents.
            const int x = b->mapTo(f.page(), QPoint(0, 0)).x();
            QVERIFY2(x > lastX, qPrintable(text + QStringLiteral(" is out of order")));
            lastX = x;
        }
        QPushButton *reorder = f.button(QStringLiteral("  Auto-Reorder"));
        QCOMPARE(reorder->toolTip(), QStringLiteral("Smart Reorder Forecasting (30-Day Sales Velocity & Days of Stock "
                                                    "Remaining) + 1-Click Auto-LPO Generator"));
        QVERIFY(!reorder->icon().isNull());

        QString openedName;
        f.questions.dialogs = [&](QDialog *d) {
            openedName = d->objectName();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(reorder, Qt::LeftButton);
        // Exactly one dialog may open, recognised by its title; the object name below confirms
        // that it is the reorder dialog.
        QCOMPARE(f.questions.asked, QStringList{QStringLiteral("Smart Reorder Forecasting & 1-Click Auto-LPO Generator")});
        QCOMPARE(openedName, QStringLiteral("ReorderDialog"));

        QDir().mkpath(shotFolder());
        QCoreApplication::processEvents();
        const QImage shot = f.page()->grab().toImage();
        // The same test as for the dialog pictures: a point near the bottom left corner must be
        // darker than 128 exactly when the dark theme is on.
        QCOMPARE(qGray(shot.pixel(4, shot.height() - 4)) < 128, dark);
        QVERIFY(shot.save(shotFolder() + QStringLiteral("/inventory-header-auto-reorder-%1.png")
                              .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        // The theme belongs to the whole application, so the light one is put back for the tests
        // that follow, after the page is closed.
        f.closePage();
        applyTheme(qApp, false);
    }

    // A shop without products sees the invitation to add its first, whose
    // button opens the product editor; once a product is saved the list
    // shows it. A shop with products sees its list, never the invitation.
    void emptyCatalogueInvitesTheFirstProduct_data()
    {
        QTest::addColumn<bool>("stocked");
        QTest::addRow("no products yet") << false;
        QTest::addRow("products in stock") << true;
    }
    void emptyCatalogueInvitesTheFirstProduct()
    {
        QFETCH(bool, stocked);
        InventoryPageFixture f;
        QVERIFY(f.opened);
        if (stocked) QVERIFY(f.save(stockItem(QStringLiteral("p-rice"), QStringLiteral("Rice 2kg"), 240, 30)));
        QVERIFY(f.openPage());
        auto *stack = f.find<TableViewStack>(QString());
        QVERIFY(stack);
        // Only the page currently on top of the stack is examined. A search through the whole
        // stack would also find the invitation while it is hidden.
        QWidget *shown = stack->currentWidget();
        QVERIFY(shown && shown->isVisible());
        QStringList texts;
        for (QLabel *label : shown->findChildren<QLabel *>()) texts << label->text();
        QCOMPARE(texts.contains(QStringLiteral("No products in your catalog yet")), !stocked);
        if (stocked) {
            // With products the stack must show the table itself, not another page that happens to
            // lack the invitation text.
            QCOMPARE(shown, static_cast<QWidget *>(f.table()));
            QCOMPARE(f.listedNames(), QStringList{QStringLiteral("Rice 2kg")});
            return;
        }
        QPushButton *add = nullptr;
        for (QPushButton *b : shown->findChildren<QPushButton *>())
            if (b->text().trimmed() == QLatin1String("Add First Product")) add = b;
        QVERIFY(add && add->isVisible());
        // Opening the editor is all that is checked here. Rejecting it keeps the catalogue empty,
        // so the change below can only come from the product saved afterwards.
        f.questions.dialogs = [](QDialog *) { return int(QDialog::Rejected); };
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(f.questions.asked, QStringList{QStringLiteral("Add Product")});
        // A product saved meanwhile (a till, an import) replaces the invitation with the list.
        QVERIFY(f.save(stockItem(QStringLiteral("p-salt"), QStringLiteral("Salt 1kg"), 60, 12)));
        QTRY_COMPARE(stack->currentWidget(), static_cast<QWidget *>(f.table()));
        // The change of page must also make the table visible and filled, not merely current.
        QVERIFY(f.table()->isVisible());
        QCOMPARE(f.listedNames(), QStringList{QStringLiteral("Salt 1kg")});
    }

    // The migration studio's Tools entry shows for whoever may import
    // something; an import made from it refreshes the page and asks for the
    // push, and an operator who may not import pushes nothing.
    void migrationStudioFromTheToolsMenu_data()
    {
        QTest::addColumn<int>("quickbooks");
        QTest::addColumn<int>("categories");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("imports");
        QTest::addRow("owner") << 2 << 2 << true << true;
        // The category right at 2 is enough to see the entry and to import, even with no right to
        // the accounting side.
        QTest::addRow("products only") << 0 << 2 << true << true;
        // Viewing the accounting side shows the entry and opens the studio, but the import in it
        // must be refused.
        QTest::addRow("import right to view") << 1 << 1 << true << false;
        // The category right only to view doesn't show the entry, so the two rights don't weigh
        // the same at level 1.
        QTest::addRow("neither") << 0 << 1 << false << false;
    }
    void migrationStudioFromTheToolsMenu()
    {
        QFETCH(int, quickbooks);
        QFETCH(int, categories);
        QFETCH(bool, shown);
        QFETCH(bool, imports);
        InventoryPageFixture f;
        QVERIFY(f.opened);
        f.becomeRole(QStringLiteral("r-import"), {{QStringLiteral("accounting.quickbooks"), quickbooks},
                                                  {QStringLiteral("inventory.categories"), categories}});
        QVERIFY(f.openPage());
        int pushed = 0;
        // Stands in for the push to the server and merely counts how often the page asks for it.
        f.page()->setPushAfterImport([&pushed] { ++pushed; });
        QAction *entry = nullptr;
        for (QAction *a : f.button(QStringLiteral("  Tools"))->menu()->actions())
            if (a->text() == QLatin1String("QuickBooks Import / Export (.CSV / .IIF)...")) entry = a;
        QVERIFY(entry);
        QCOMPARE(entry->isVisible(), shown);
        if (!shown) {
            // Calling the action directly gets round the hidden entry, and it still may not open a
            // dialog.
            f.page()->openQuickBooksDialog();
            QVERIFY(f.questions.asked.isEmpty());
            return;
        }
        bool imported = false;
        f.questions.dialogs = [&imported](QDialog *d) {
            // The callback works through a sample import, and the dialog counts as accepted only
            // if that import was made.
            imported = importStudioSample(d) == QDialog::Accepted;
            return d->result();
        };
        entry->trigger();
        QCOMPARE(f.questions.asked,
                 QStringList{QStringLiteral("QuickBooks Online, QuickBooks Desktop & Excel Migration Studio")});
        QCOMPARE(imported, imports);
        // One push for one import, and none when the import was refused.
        QCOMPARE(pushed, imports ? 1 : 0);
        // The imported product must be listed without reopening the page, and must be absent when
        // nothing was imported.
        QCOMPARE(f.listedNames().contains(QStringLiteral("Bamburi Cement 50kg")), imports);
    }
};

QTEST_MAIN(TestInventoryPage)
#include "tst_inventorypage.moc"
