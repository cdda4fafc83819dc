// The till's catalogue panel: searching, filtering by category, adding from
// the list, and every kind of code that reaches the till (product and
// variant codes, serials, scale labels, scanner bursts).
#include "records/StaffRecords.h"
#include "records/access/StaffRole.h"
#include "../data/RawVaultFile.h"
#include "TillPageFixture.h"

#include "pages/pos/CatalogueDelegates.h"
#include "pages/pos/CatalogueModel.h"
#include "services/hardware/HardwareManager.h"
#include "uikit/Theme.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>

using namespace solvanta;
using namespace solvanta::test;

class TestTillCatalogue : public QObject {
    Q_OBJECT
    std::unique_ptr<TillPageFixture> f;

    QLineEdit *search() const { return f->find<QLineEdit>(QStringLiteral("search")); }
    QTableView *catalogue() const { return f->find<QTableView>(QStringLiteral("CatalogueTable")); }
    QStringList listed() const
    {
        QStringList names;
        QAbstractItemModel *m = catalogue()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, 0).data().toString().section(QLatin1Char('\n'), 0, 0);
        return names;
    }
    int rowOf(const QString &name) const { return int(listed().indexOf(name)); }
    void typeCode(const QString &code)
    {
        search()->setFocus();
        QTest::keyClicks(search(), code);
        QTest::keyClick(search(), Qt::Key_Return);
    }
    void clickAdd(int row)
    {
        QTableView *view = catalogue();
        const QModelIndex index = view->model()->index(row, CatalogueModel::ActionColumn);
        view->scrollTo(index);
        auto *delegate =
            static_cast<AddButtonDelegate *>(view->itemDelegateForColumn(CatalogueModel::ActionColumn));
        const QPoint at = delegate->buttonRect(view->visualRect(index), index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }
    void viewOnly()
    {
        StaffRole role;
        role.id = QStringLiteral("r-viewer");
        role.tenant_id = kTillTenant;
        role.name = QStringLiteral("Viewer");
        role.permissions_json = QStringLiteral("{\"pos\":2,\"pos.catalog\":2,\"pos.checkout\":1}");
        QVERIFY(f->vault()->saveRole(role, false));
        f->vault()->setActiveRoleOverride(role.id);
        emit f->vault()->permissionsChanged();
    }

private slots:
    void init()
    {
        f = std::make_unique<TillPageFixture>();
        QVERIFY(f->opened);
        f->vault()->setFixedNow(QDateTime(QDate(2026, 5, 12), QTime(10, 0), Qt::LocalTime));

        InventoryCategory drinks{QStringLiteral("c-drinks"), kTillTenant, QStringLiteral("Drinks"), {}, {}};
        InventoryCategory soda{
            QStringLiteral("c-soda"), kTillTenant, QStringLiteral("Soda"), {}, QStringLiteral("c-drinks")};
        InventoryCategory cola{
            QStringLiteral("c-cola"), kTillTenant, QStringLiteral("Cola"), {}, QStringLiteral("c-soda")};
        for (const InventoryCategory &c : {drinks, soda, cola})
            QVERIFY(f->vault()->saveInventoryCategory(c, false));

        InventoryItem bread = product(QStringLiteral("p-bread"), QStringLiteral("Bread"), 60);
        bread.barcode = QStringLiteral("6001234500017");
        bread.sku = QStringLiteral("BRD-1");
        InventoryItem shirt = product(QStringLiteral("p-shirt"), QStringLiteral("T-Shirt"), 100);
        ProductVariant small;
        small.id = QStringLiteral("v-s");
        small.name = QStringLiteral("S");
        small.sku = QStringLiteral("TS-S");
        small.barcode = QStringLiteral("VAR-S-001");
        small.unit_price = 100;
        small.stock_qty = 5;
        ProductVariant large = small;
        large.id = QStringLiteral("v-xl");
        large.name = QStringLiteral("XL");
        large.sku = QStringLiteral("TS-XL");
        large.barcode = QStringLiteral("VAR-XL-002");
        large.unit_price = 120;
        shirt.variants = {small, large};
        InventoryItem phone = product(QStringLiteral("p-phone"), QStringLiteral("Phone X"), 15000);
        phone.track_serials = true;
        phone.warranty_months = 12;
        InventoryItem sugar = product(QStringLiteral("p-sugar"), QStringLiteral("Sugar"), 160);
        sugar.sku = QStringLiteral("00042");
        sugar.unit = QStringLiteral("kg");
        sugar.is_taxable = false;
        InventoryItem cola1 = product(QStringLiteral("p-cola"), QStringLiteral("Cola 500ml"), 80);
        cola1.category_id = QStringLiteral("c-cola");
        InventoryItem soda1 = product(QStringLiteral("p-soda"), QStringLiteral("Soda Water"), 70);
        soda1.category_id = QStringLiteral("c-soda");
        InventoryItem juice = product(QStringLiteral("p-juice"), QStringLiteral("Juice"), 90);
        juice.category_id = QStringLiteral("c-drinks");
        for (const InventoryItem &p : {bread, shirt, phone, sugar, cola1, soda1, juice})
            QVERIFY(f->save(p));
        QCOMPARE(f->vault()->registerProductSerial(kTillTenant, QStringLiteral("p-phone"), QString(),
                                                   {QStringLiteral("IMEI-111"), QStringLiteral("IMEI-222")},
                                                   12, true),
                 2);
        QVERIFY(f->openPage());
    }
    void cleanup() { f.reset(); }

    void scanIntoCart_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("line");
        QTest::addColumn<double>("qty");
        QTest::addColumn<QStringList>("serials");
        QTest::addColumn<QStringList>("toast");
        QTest::addRow("product barcode")
            << "6001234500017"
            << "Bread" << 1.0 << QStringList() << QStringList{"Scanned Item Added", "Bread"};
        QTest::addRow("product SKU in another case, with blanks")
            << "  brd-1 "
            << "Bread" << 1.0 << QStringList() << QStringList{"Scanned Item Added", "Bread"};
        QTest::addRow("variant barcode") << "var-xl-002"
                                         << "T-Shirt (XL)" << 1.0 << QStringList()
                                         << QStringList{"Scanned Variation Added", "T-Shirt (XL)"};
        QTest::addRow("serial") << "imei-222"
                                << "Phone X" << 1.0 << QStringList{"IMEI-222"}
                                << QStringList{"Scanned Serial / IMEI Added", "Phone X [SN/IMEI: IMEI-222]"};
        QTest::addRow("weight label") << "2000042012507"
                                      << "Sugar" << 1.25 << QStringList()
                                      << QStringList{"Weighing Scale Item Added", "Sugar — 1.250 kg"};
        QTest::addRow("price label") << "2500042003208"
                                     << "Sugar" << 2.0 << QStringList()
                                     << QStringList{"Weighing Scale Item Added", "Sugar — 2.000 kg"};
    }
    void scanIntoCart()
    {
        QFETCH(QString, code);
        QFETCH(QString, line);
        QFETCH(double, qty);
        QFETCH(QStringList, serials);
        QFETCH(QStringList, toast);
        typeCode(code);
        const std::vector<CartLine> &cart = f->page()->cartLines();
        QCOMPARE(cart.size(), std::size_t(1));
        QCOMPARE(cart[0].displayName(), line);
        QCOMPARE(cart[0].qty, qty);
        QCOMPARE(cart[0].serial_numbers, serials);
        QCOMPARE(toastOf(f->page()), toast);
        QVERIFY(search()->text().isEmpty());
        QCOMPARE(f->text(QStringLiteral("itemCount")).isEmpty(), false);
    }

    void scaleLabelsMergeIntoOneLine()
    {
        typeCode(QStringLiteral("2000042012507"));
        typeCode(QStringLiteral("2000042003338"));
        QCOMPARE(f->page()->cartLines().size(), std::size_t(1));
        QCOMPARE(f->page()->cartLines()[0].qty, 1.583);
        QCOMPARE(f->cartButton(0, QStringLiteral("quantity"))->text(), QStringLiteral("1.583"));
    }

    void soldSerial_data()
    {
        QTest::addColumn<QString>("warrantyUntil");
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("message");
        QTest::addRow("warranty ends today")
            << "2026-05-12"
            << "RCP-202604-0007"
            << "Phone X (IMEI-111) was already sold on RCP-202604-0007 • Under "
               "Warranty (0d left).";
        QTest::addRow("warranty ended yesterday")
            << "2026-05-11"
            << "RCP-202604-0007"
            << "Phone X (IMEI-111) was already sold on RCP-202604-0007.";
        QTest::addRow("no receipt number") << ""
                                           << ""
                                           << "Phone X (IMEI-111) was already sold on a previous receipt.";
    }
    void soldSerial()
    {
        QFETCH(QString, warrantyUntil);
        QFETCH(QString, receipt);
        QFETCH(QString, message);
        {
            RawVaultFile raw(f->vault()->databasePath());
            QVERIFY(
                raw.exec(QStringLiteral("UPDATE product_serials SET status = 'sold', sold_doc_number = '%1', "
                                        "warranty_expires_at = '%2' WHERE serial_number = 'IMEI-111';")
                             .arg(receipt, warrantyUntil)));
        }
        QVERIFY(f->page()->handleScannedCode(QStringLiteral("IMEI-111")));
        QVERIFY(f->page()->cartLines().empty());
        QCOMPARE(toastOf(f->page()), (QStringList{QStringLiteral("Serial / IMEI Already Sold"), message}));
    }

    void unknownCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addRow("nothing") << "";
        QTest::addRow("blanks") << "   ";
        QTest::addRow("unknown") << "NOPE-404";
        QTest::addRow("scale label of no product") << "2000099012507";
    }
    void unknownCodes()
    {
        QFETCH(QString, code);
        QVERIFY(!f->page()->handleScannedCode(code));
        QVERIFY(f->page()->cartLines().empty());
    }

    // A code that matches nothing says so, naming the code: typed with Return,
    // or from a scanner. A search that lists products is no unknown code.
    void unknownCodeSaysSo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scanner");
        QTest::addColumn<bool>("warned");
        QTest::addRow("typed, unknown") << "NOPE-404" << false << true;
        QTest::addRow("typed, scale label of no product") << "2000099012507" << false << true;
        QTest::addRow("typed, lists two products") << "u" << false << false;
        QTest::addRow("scanner, unknown") << "NOPE-404" << true << true;
        QTest::addRow("scanner, known") << "6001234500017" << true << false;
    }
    void unknownCodeSaysSo()
    {
        QFETCH(QString, text);
        QFETCH(bool, scanner);
        QFETCH(bool, warned);
        dropToasts(f->page());
        if (scanner)
            f->page()->takeScannerCode(text + QStringLiteral("\n"));
        else
            typeCode(text);
        const QStringList toast = toastOf(f->page());
        if (warned) {
            QCOMPARE(toast, (QStringList{QStringLiteral("Unknown Barcode"),
                                         QStringLiteral("No product, variation, serial number or scale label has "
                                                        "the code %1.")
                                             .arg(text)}));
            QVERIFY(f->page()->cartLines().empty());
            if (!scanner) QCOMPARE(search()->text(), text);
        } else {
            QVERIFY(toast.value(0) != QLatin1String("Unknown Barcode"));
        }
    }

    // A keyboard-wedge scanner typing while the focus is not in a field: the
    // hardware manager turns the burst into one code for the till.
    void scannerBurstReachesTheCart()
    {
        qint64 now = 100000;
        HardwareManager hardware(f->vault());
        hardware.setKeyClock([&now]() { return now; });
        qApp->installEventFilter(&hardware);
        connect(&hardware, &HardwareManager::barcodeScanned, f->page(), &PosPage::handleScannedCode);
        f->page()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->page()));
        catalogue()->setFocusPolicy(Qt::StrongFocus);
        catalogue()->setFocus();
        for (const QChar c : QStringLiteral("6001234500017")) {
            now += 8;
            QTest::keyClick(catalogue(), c.toLatin1());
        }
        now += 8;
        QTest::keyClick(catalogue(), Qt::Key_Return);
        qApp->removeEventFilter(&hardware);
        QCOMPARE(f->page()->cartLines().size(), std::size_t(1));
        QCOMPARE(f->page()->cartLines()[0].item.name, QStringLiteral("Bread"));
    }

    void searchFilters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addRow("everything") << "" << QStringList{"Bread",      "Cola 500ml", "Juice",  "Phone X",
                                                         "Soda Water", "Sugar",      "T-Shirt"};
        QTest::addRow("a name, any case") << "SODA" << QStringList{"Soda Water"};
        QTest::addRow("a variant's barcode only") << "var-xl" << QStringList{"T-Shirt"};
        QTest::addRow("a SKU") << "brd" << QStringList{"Bread"};
        QTest::addRow("nothing") << "zzz" << QStringList();
    }
    void searchFilters()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        search()->setFocus();
        QTest::keyClicks(search(), text);
        QCOMPARE(listed(), names);
        auto *stacked = qobject_cast<QStackedWidget *>(catalogue()->parentWidget());
        QVERIFY(stacked);
        QCOMPARE(stacked->currentIndex(), names.isEmpty() ? 1 : 0);
    }

    void variantSearchFollowsChanges_data()
    {
        QTest::addColumn<bool>("searchedBefore");
        QTest::addColumn<QString>("productId");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        for (const bool before : {true, false}) {
            const char *when = before ? "searched before" : "never searched before";
            QTest::addRow("a variant's new code, %s", when) << before << "p-shirt" << "xxl-9" << QStringList{"T-Shirt"};
            QTest::addRow("a variant's old code, %s", when) << before << "p-shirt" << "var-xl-002" << QStringList();
            QTest::addRow("a variant it keeps, %s", when) << before << "p-shirt" << "ts-s" << QStringList{"T-Shirt"};
            QTest::addRow("a first variant, %s", when) << before << "p-bread" << "xxl-9" << QStringList{"Bread"};
            QTest::addRow("a first variant's name, %s", when) << before << "p-bread" << "half loaf"
                                                              << QStringList{"Bread"};
        }
    }
    // A product's variants changed while the till is shown: a search finds
    // them as they are now, whether or not a search had reached the product
    // before the change.
    void variantSearchFollowsChanges()
    {
        QFETCH(bool, searchedBefore);
        QFETCH(QString, productId);
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        if (searchedBefore) {
            search()->setFocus();
            QTest::keyClicks(search(), QStringLiteral("var-"));
            QCOMPARE(listed(), QStringList{QStringLiteral("T-Shirt")});
            search()->clear();
        }
        auto *till = static_cast<CatalogueModel *>(catalogue()->model());
        InventoryItem item;
        QVERIFY(till->saleCopy(*till->productById(productId), &item));
        if (item.variants.isEmpty()) {
            ProductVariant half;
            half.id = QStringLiteral("v-half");
            half.name = QStringLiteral("Half Loaf");
            half.barcode = QStringLiteral("VAR-XXL-9");
            half.unit_price = 30;
            item.variants = {half};
        } else {
            item.variants[1].barcode = QStringLiteral("VAR-XXL-9");
        }
        QVERIFY(f->save(item));
        search()->setFocus();
        QTest::keyClicks(search(), text);
        QCOMPARE(listed(), names);
    }

    void categoryFilter_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("names");
        QTest::addRow("parent and its children only") << "Drinks" << QStringList{"Juice", "Soda Water"};
        QTest::addRow("a child with its own child")
            << "   ↳ Drinks › Soda" << QStringList{"Cola 500ml", "Soda Water"};
        QTest::addRow("a grandchild") << "   ↳ Soda › Cola" << QStringList{"Cola 500ml"};
    }
    void categoryFilter()
    {
        QFETCH(QString, category);
        QFETCH(QStringList, names);
        auto *combo = f->find<QComboBox>(QStringLiteral("category"));
        QCOMPARE(combo->itemText(0), QStringLiteral("All Categories"));
        const int index = combo->findText(category);
        QVERIFY(index > 0);
        combo->setCurrentIndex(index);
        QCOMPARE(listed(), names);
        // A reload keeps the chosen category.
        emit f->vault()->dataChanged();
        QCOMPARE(combo->currentText(), category);
        QCOMPARE(listed(), names);
    }

    void returnAddsTheOnlyListedProduct_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("left");
        QTest::addRow("one listed") << "jui" << 1 << "";
        QTest::addRow("two listed") << "u" << 0 << "u";
    }
    void returnAddsTheOnlyListedProduct()
    {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(QString, left);
        typeCode(text);
        QCOMPARE(int(f->page()->cartLines().size()), lines);
        QCOMPARE(search()->text(), left);
    }

    void addButtonAndDoubleClick()
    {
        clickAdd(rowOf(QStringLiteral("Bread")));
        QCOMPARE(f->page()->cartLines().size(), std::size_t(1));
        QTableView *view = catalogue();
        const QModelIndex name =
            view->model()->index(rowOf(QStringLiteral("Bread")), CatalogueModel::NameColumn);
        const QPoint at = view->visualRect(name).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(f->page()->cartLines().size(), std::size_t(1));
        QCOMPARE(f->page()->cartLines()[0].qty, 2.0);

        // Options opens the variant picker; its row's Add adds that variant.
        f->questions.dialogs = [](QDialog *dialog) {
            auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("VariantTable"));
            QPushButton *add = table->cellWidget(1, 3)->findChild<QPushButton *>();
            QTest::mouseClick(add, Qt::LeftButton);
            return dialog->result();
        };
        QCOMPARE(catalogue()
                     ->model()
                     ->index(rowOf(QStringLiteral("T-Shirt")), CatalogueModel::ActionColumn)
                     .data()
                     .toString(),
                 QStringLiteral(" Options"));
        clickAdd(rowOf(QStringLiteral("T-Shirt")));
        QCOMPARE(f->page()->cartLines().size(), std::size_t(2));
        QCOMPARE(f->page()->cartLines()[1].variant_id, QStringLiteral("v-xl"));
        QCOMPARE(f->questions.asked.last(), QStringLiteral("Select Variation — T-Shirt"));
    }

    // The Add and Options buttons are measured once each, and again once the
    // style they are drawn in changes (a theme switch): a row is as wide as
    // its button is now, never as it was under the old style.
    void addButtonMeasureFollowsTheStyle()
    {
        QTableView *view = catalogue();
        auto *delegate = static_cast<AddButtonDelegate *>(view->itemDelegateForColumn(CatalogueModel::ActionColumn));
        const QModelIndex add = view->model()->index(rowOf(QStringLiteral("Bread")), CatalogueModel::ActionColumn);
        const QModelIndex options = view->model()->index(rowOf(QStringLiteral("T-Shirt")), CatalogueModel::ActionColumn);
        const QStyleOptionViewItem option;
        const int addWidth = delegate->sizeHint(option, add).width();
        const int optionsWidth = delegate->sizeHint(option, options).width();
        QVERIFY(optionsWidth >= addWidth);
        QCOMPARE(delegate->sizeHint(option, add).width(), addWidth);

        const QString before = view->styleSheet();
        view->setStyleSheet(before + QStringLiteral(" QPushButton#TableActionBtn { padding: 0 90px; }"));
        const int widerAdd = delegate->sizeHint(option, add).width();
        QVERIFY2(widerAdd > addWidth, qPrintable(QStringLiteral("%1 after %2").arg(widerAdd).arg(addWidth)));
        QVERIFY(delegate->sizeHint(option, options).width() > optionsWidth);
        // The cell's margins (6 left, 8 right) around the button drawn.
        QCOMPARE(delegate->buttonRect(QRect(0, 0, 600, 48), add).width(), widerAdd - 14);

        view->setStyleSheet(before);
        QCOMPARE(delegate->sizeHint(option, add).width(), addWidth);
    }

    void viewOnlyOperatorCannotAdd()
    {
        viewOnly();
        const QModelIndex add = catalogue()->model()->index(0, CatalogueModel::ActionColumn);
        QCOMPARE(add.data(CatalogueModel::CanAddRole).toBool(), false);
        QCOMPARE(add.data(Qt::ToolTipRole).toString(),
                 QStringLiteral("View-only access for your current role"));
        clickAdd(rowOf(QStringLiteral("Bread")));
        typeCode(QStringLiteral("6001234500017"));
        typeCode(QStringLiteral("2000042012507"));
        QVERIFY(f->page()->cartLines().empty());
        QCOMPARE(toastOf(f->page()).value(0), QStringLiteral("View-only access"));
        QVERIFY(!f->find<QPushButton>(QStringLiteral("hold"))->isEnabled());
        QVERIFY(f->find<QLineEdit>(QStringLiteral("customerName"))->isReadOnly());
    }

    void permissionLevelsHidePanels_data()
    {
        QTest::addColumn<QString>("levels");
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<bool>("cart");
        QTest::addRow("till locked") << "{\"pos\":0}" << false << false;
        QTest::addRow("checkout locked") << "{\"pos\":2,\"pos.checkout\":0}" << true << false;
        QTest::addRow("catalogue locked") << "{\"pos\":2,\"pos.catalog\":0}" << false << true;
    }
    void permissionLevelsHidePanels()
    {
        QFETCH(QString, levels);
        QFETCH(bool, catalogue);
        QFETCH(bool, cart);
        StaffRole role;
        role.id = QStringLiteral("r-test");
        role.tenant_id = kTillTenant;
        role.name = QStringLiteral("Test");
        role.permissions_json = levels;
        QVERIFY(f->vault()->saveRole(role, false));
        f->vault()->setActiveRoleOverride(role.id);
        emit f->vault()->permissionsChanged();
        QCOMPARE(f->find<QFrame>(QStringLiteral("catalogCard"))->isVisible(), catalogue);
        QCOMPARE(f->find<QFrame>(QStringLiteral("cartCard"))->isVisible(), cart);
        // Back to full access in one change.
        f->vault()->setActiveRoleOverride(QString());
        emit f->vault()->permissionsChanged();
        QVERIFY(f->find<QFrame>(QStringLiteral("catalogCard"))->isVisible());
        QVERIFY(f->find<QPushButton>(QStringLiteral("clear"))->toolTip().isEmpty());
    }

    // After a sale only the rows of the products that changed are redrawn.
    void reloadRedrawsOnlyChangedRows()
    {
        QAbstractItemModel *model = catalogue()->model();
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        auto *till = static_cast<CatalogueModel *>(model);
        InventoryItem bread;
        QVERIFY(till->saleCopy(*till->productById(QStringLiteral("p-bread")), &bread));
        bread.stock_qty = 3;
        QVERIFY(f->save(bread));
        QCOMPARE(reset.count(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), rowOf(QStringLiteral("Bread")));
        const QModelIndex stock = model->index(rowOf(QStringLiteral("Bread")), CatalogueModel::StockColumn);
        QCOMPARE(stock.data().toString(), QStringLiteral("3 pcs"));
        QCOMPARE(stock.data(CatalogueModel::LowStockRole).toBool(), true);
    }

    void rowTexts()
    {
        QAbstractItemModel *model = catalogue()->model();
        const int shirt = rowOf(QStringLiteral("T-Shirt"));
        QCOMPARE(model->index(shirt, 0).data().toString(), QStringLiteral("T-Shirt\n2 options"));
        QCOMPARE(model->index(shirt, 2).data().toString(), QStringLiteral("KES 100.00–120.00"));
        const int phone = rowOf(QStringLiteral("Phone X"));
        QCOMPARE(model->index(phone, 0).data().toString(), QStringLiteral("Phone X\nIMEI/SN · 12m warranty"));
        QCOMPARE(model->index(phone, 1).data().toString(), QStringLiteral("52 pcs"));
        QCOMPARE(model->index(rowOf(QStringLiteral("Bread")), 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Bread  •  SKU: BRD-1"));
    }

    // The bin location is kept beside the product, not in the catalogue the
    // till reads: its tag follows a save, and a line added to the cart keeps it.
    void binLocation()
    {
        QAbstractItemModel *model = catalogue()->model();
        auto *till = static_cast<CatalogueModel *>(model);
        InventoryItem bread;
        QVERIFY(till->saleCopy(*till->productById(QStringLiteral("p-bread")), &bread));
        bread.bin_location = QStringLiteral(" A-03 ");
        QVERIFY(f->save(bread));
        QCOMPARE(model->index(rowOf(QStringLiteral("Bread")), 0).data().toString(),
                 QStringLiteral("Bread\nBin: A-03"));
        QVERIFY(f->page()->handleScannedCode(QStringLiteral("6001234500017")));
        QCOMPARE(f->page()->cartLines().size(), std::size_t(1));
        QCOMPARE(f->page()->cartLines()[0].item.bin_location.trimmed(), QStringLiteral("A-03"));
    }

    // Variants written by another program may come without ids: each still
    // gets one line of its own, and a second scan raises that line.
    void variantsStoredWithoutIds()
    {
        {
            RawVaultFile raw(f->vault()->databasePath());
            QVERIFY(raw.exec(QStringLiteral(
                "UPDATE inventory_items SET variants_json = '[{\"name\":\"S\",\"barcode\":\"VS-1\","
                "\"unit_price\":100},{\"name\":\"L\",\"barcode\":\"VL-1\",\"unit_price\":120}]' "
                "WHERE id = 'p-shirt';")));
        }
        f->page()->reloadCatalog();
        for (const char *code : {"VS-1", "vs-1", "VL-1"})
            QVERIFY(f->page()->handleScannedCode(QLatin1String(code)));
        const std::vector<CartLine> &lines = f->page()->cartLines();
        QCOMPARE(lines.size(), std::size_t(2));
        QCOMPARE(lines[0].variant_name, QStringLiteral("S"));
        QCOMPARE(lines[0].qty, 2.0);
        QCOMPARE(lines[0].effectiveUnitPrice(), 100.0);
        QCOMPARE(lines[1].variant_name, QStringLiteral("L"));
        QCOMPARE(lines[1].effectiveUnitPrice(), 120.0);
        QVERIFY(!lines[0].variant_id.isEmpty());
        QVERIFY(lines[0].variant_id != lines[1].variant_id);
    }

    void salesReps()
    {
        const std::pair<const char *, double> staff[] = {{"Amina", 2.5}, {"Baraka", 0}, {"Chege", 4}};
        for (const auto &[name, rate] : staff) {
            StaffMember m;
            m.id = QStringLiteral("s-") + QString::fromLatin1(name).toLower();
            m.tenant_id = kTillTenant;
            m.name = QLatin1String(name);
            m.commission_rate = rate;
            m.status = QLatin1String(name) == QLatin1String("Chege") ? QStringLiteral("Active")
                                                                     : QStringLiteral("active");
            QVERIFY(f->vault()->saveStaffMember(m, false));
        }
        f->vault()->setActiveOperatorStaffId(QStringLiteral("s-baraka"));
        f->closePage();
        QVERIFY(f->openPage());
        auto *reps = f->find<QComboBox>(QStringLiteral("salesRep"));
        QStringList texts;
        for (int i = 0; i < reps->count(); ++i)
            texts << reps->itemText(i);
        // "Active" with a capital A is not an active member.
        QCOMPARE(texts, (QStringList{"Sales Rep: Counter / Default", "Rep: Amina (2.5%)", "Rep: Baraka"}));
        QCOMPARE(f->page()->salesRepId(), QStringLiteral("s-baraka"));
        // The cashier's choice outlives a reload.
        reps->setCurrentIndex(1);
        emit f->vault()->dataChanged();
        QCOMPARE(f->page()->salesRepId(), QStringLiteral("s-amina"));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addRow("light") << false;
        QTest::addRow("dark") << true;
    }
    void screenshots()
    {
        QFETCH(bool, dark);
        applyTheme(qApp, dark);
        f->vault()->setFixedNow(QDateTime());
        typeCode(QStringLiteral("6001234500017"));
        typeCode(QStringLiteral("var-xl-002"));
        typeCode(QStringLiteral("2000042012507"));
        f->questions.texts = {QStringLiteral("IMEI-111")};
        clickAdd(rowOf(QStringLiteral("Phone X")));
        dropToasts(f->page());
        // As the event loop would: replaced row widgets go, layouts take the
        // new texts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        const QImage shot = f->page()->grab().toImage();
        QVERIFY(!shot.isNull());
        const QString folder =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        QVERIFY(shot.save(QDir(folder).filePath(dark ? QStringLiteral("till-dark.png")
                                                     : QStringLiteral("till-light.png"))));
        applyTheme(qApp, false);
    }
};

QTEST_MAIN(TestTillCatalogue)
#include "tst_tillcatalogue.moc"
