// The inventory operations desks where they have code or figures of their
// own: stock and money after each step as exact figures, refusals that
// change nothing, and the HACCP register read back from its PDF.
#include "DeskFixture.h"
#include "records/CartLine.h"
#include "ShotFolder.h"

#include "desks/engine/DeskProductPicker.h"
#include "desks/inventory/hooks/OperationsHooks.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/PurchasingModules.h"
#include "records/StockModules.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/Theme.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <map>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Finds a product by its exact name and returns the first match. With no match it returns a blank
// item, whose stock reads 0; pledgeClosing leans on this to show that a redeemed pledge made no
// product.
InventoryItem productNamed(VaultDatabase *vault, const QString &name)
{
    for (const InventoryItem &p : vault->listInventoryItems(vault->currentTenantId(), false))
        if (p.name == name) return p;
    return {};
}

// The same search by id, for products the test stored itself or whose id a record carries. A blank
// item comes back for an unknown id, so a test may check the id before it reads the figures.
InventoryItem productWithId(VaultDatabase *vault, const QString &id)
{
    for (const InventoryItem &p : vault->listInventoryItems(vault->currentTenantId(), false))
        if (p.id == id) return p;
    return {};
}

// Stores a product with just the fields the desks' sums need: price, cost and quantity. The
// vault's reason for a refusal goes to the test log, since the caller sees no more than true or
// false.
bool saveProduct(VaultDatabase *vault, const QString &id, const QString &name, double price, double cost,
                 double stock)
{
    InventoryItem p;
    p.id = id;
    p.tenant_id = vault->currentTenantId();
    p.name = name;
    p.unit_price = price;
    p.cost_price = cost;
    p.stock_qty = stock;
    QString error;
    const bool ok = vault->saveInventoryItem(p, false, &error);
    if (!ok) qWarning("%s", qPrintable(error));
    return ok;
}

// The surroundings a desk hook expects, for tests that call the hook without opening its desk. The
// day comes from the vault's own clock, so both agree. No dialog and no question handler are set;
// a test whose hook needs one adds it.
DeskScope scopeOf(VaultDatabase *vault)
{
    DeskScope scope;
    scope.tenantId = vault->currentTenantId();
    scope.currency = QStringLiteral("KES");
    scope.today = vault->today();
    return scope;
}

// A form as the engine reads it: values in input order, a picked product's
// name as its label.
DeskForm formOf(std::vector<QVariant> values, std::map<int, QString> labels = {})
{
    DeskForm form;
    form.values = std::move(values);
    // One label slot is made for each value before any is filled, so a label has the same index as
    // its input and inputs without one read as empty. An index given in the map must lie within
    // the values.
    form.labels.resize(form.values.size());
    for (const auto &[index, label] : labels)
        form.labels[size_t(index)] = label;
    return form;
}

// Answers a row action's small form: numbers typed, a list's item chosen.
std::function<int(QDialog *)> answerNumberAndChoice(double number, int decimals, const QString &choice)
{
    // Fills the first spin box and the first list the question holds and passes over whichever is
    // missing. One helper thus serves questions with a number, with a choice or with both; an
    // empty choice leaves the list as it was offered.
    return answerWith([number, decimals, choice](QDialog *dialog) {
        if (auto *spin = dialog->findChild<QDoubleSpinBox *>()) typeNumber(spin, number, decimals);
        if (!choice.isEmpty())
            if (auto *combo = dialog->findChild<QComboBox *>()) choose(combo, choice);
    });
}

// The register of `logs` written as the desk writes it and read back with
// pdftotext, line by line; empty when it could not be written or read. A
// copy named `keepAs` stays in the pictures' folder, to be looked at.
QStringList haccpRegisterLines(const std::vector<ColdChainTempLog> &logs, const QString &keepAs = QString())
{
    // The folder and the PDF in it vanish when this function returns, so the copy for the
    // pictures' folder has to be made before that.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("register.pdf"));
    if (!writeHaccpRegisterPdf(path, logs, QStringLiteral("Mama Mboga Dairy"))) return {};
    if (!keepAs.isEmpty() && QDir().mkpath(shotFolder())) {
        // QFile::copy does not overwrite, so the copy left by an earlier run is removed first;
        // otherwise the old register would stay there to be looked at.
        QFile::remove(QDir(shotFolder()).filePath(keepAs));
        QFile::copy(path, QDir(shotFolder()).filePath(keepAs));
    }
    QProcess reader;
    // With -layout the reader keeps the columns apart by runs of blanks, which registerCellsOf
    // depends on; the final dash sends the text to standard output instead of a file.
    reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // Also false when the reader could not be started, so a missing program ends in an empty list
    // just as a timeout does.
    if (!reader.waitForFinished(30000)) return {};
    return QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'));
}

// A line of the register split into its cells (runs of two or more blanks
// part them in pdftotext's layout).
QStringList registerCellsOf(const QString &line)
{
    // Two blanks are the least that part cells, so the single blank inside a name stays: "CCL-1
    // Vaccine Fridge   8.0°C" gives three cells, with "Vaccine Fridge" whole. A blank line gives
    // none, which the tests use to drop such lines.
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    return line.trimmed().split(gap, Qt::SkipEmptyParts);
}

// The header row as registerCellsOf returns it. The tests find the readings by their distance from
// the end of the register, with this row standing directly above the first.
const QStringList kRegisterHeader = {QStringLiteral("Log #"), QStringLiteral("Cold Unit"), QStringLiteral("Band"),
                                     QStringLiteral("Reading"), QStringLiteral("Status")};

} // namespace

// Shares its name with the class in tst_inventorydesks.cpp. Each source has its own main through
// QTEST_MAIN, so the two must be built as separate programs.
class TestInventoryDesks : public QObject {
    Q_OBJECT

private slots:
    void landedCost_data();
    void landedCost();
    void kitSaleTakesEveryComponent();
    void kitSaveRefusalIsShown();
    void qcInspection_data();
    void qcInspection();
    void qcDebitNoteGoesToThePickedSupplier_data();
    void qcDebitNoteGoesToThePickedSupplier();
    void qcSupplierReadsFromItsStart();
    void tradeIn_data();
    void tradeIn();
    void consignmentSettlement_data();
    void consignmentSettlement();
    void pledgeClosing_data();
    void pledgeClosing();
    void bakeryDay_data();
    void bakeryDay();
    void tankDip_data();
    void tankDip();
    void coldChainRegisterPdf();
    void coldChainRegisterReadsBackEachReading();
    void coldChainRegisterWriteFailureIsRefused();
    void coldChainRegisterRows_data();
    void coldChainRegisterRows();
    void coldChainRegisterWithoutReadings();
    void rentalOutAndBack_data();
    void rentalOutAndBack();
    void rentalDepositGoesBackByTheTenderPicked_data();
    void rentalDepositGoesBackByTheTenderPicked();
    void kitSoldAtTheDesk();
    void landedCostAtTheDesk();
    void screens_data();
    void screens();
};

void TestInventoryDesks::landedCost_data()
{
    QTest::addColumn<QString>("basis");
    QTest::addColumn<bool>("secondLine");
    QTest::addColumn<double>("landed1");
    QTest::addColumn<double>("landed2");
    // The product's new average cost over old and new stock together. At a landed cost of 1,800 it
    // is (50 × 1,000 + 50 × 1,800) / 100 = 1,400.
    QTest::addColumn<double>("weightedCost1");
    // FOB and overheads together: 60,000 + 40,000 + 50,000 = 150,000. With the second line left
    // out it is 60,000 + 50,000 = 110,000.
    QTest::addColumn<double>("total");
    // Overheads 18,000 + 24,000 + 8,000 over 50 × 1,200 (2 kg) and 20 × 2,000 (5 kg);
    // product 1 already holds 50 at 1,000.
    QTest::newRow("by FOB value, 60:40") << "value" << true << 1800.0 << 3000.0 << 1400.0 << 150000.0;
    // 50 × 2 kg and 20 × 5 kg weigh the same, so each line bears 25,000: 1,200 + 25,000 / 50 =
    // 1,700 and 2,000 + 25,000 / 20 = 3,250. The average for product 1 becomes (50,000 + 85,000) /
    // 100 = 1,350.
    QTest::newRow("by weight, 100 kg:100 kg") << "weight" << true << 1700.0 << 3250.0 << 1350.0 << 150000.0;
    // A second line without a FOB cost is left out: line 1 takes every overhead.
    QTest::newRow("second line half filled in") << "value" << false << 2200.0 << 0.0 << 1600.0 << 110000.0;
}

void TestInventoryDesks::landedCost()
{
    QFETCH(QString, basis);
    QFETCH(bool, secondLine);
    QFETCH(double, landed1);
    QFETCH(double, landed2);
    QFETCH(double, weightedCost1);
    QFETCH(double, total);
    FreshVault<VaultDatabase> fresh;
    QVERIFY(fresh.open().isEmpty());
    VaultDatabase *vault = fresh.get();
    QVERIFY(saveProduct(vault, QStringLiteral("p-rice"), QStringLiteral("Basmati Rice 25kg"), 2500, 1000, 50));
    // Holds no stock at the start, so its average cost after the receipt must equal the landed
    // cost itself, with no older units mixed in.
    QVERIFY(saveProduct(vault, QStringLiteral("p-oil"), QStringLiteral("Cooking Oil 20L"), 3800, 0, 0));

    LandedCostShipment shipment;
    // The values stand in the order of the desk's inputs: supplier, basis, the three overheads,
    // then product id, quantity, FOB cost and unit weight for each line. The hook reads them by
    // position, so an input added to the desk moves the ones after it.
    const DeskForm form = formOf({QStringLiteral("Dubai Traders"), basis, 18000.0, 24000.0, 8000.0,
                                  QStringLiteral("p-rice"), 50.0, 1200.0, 2.0, QStringLiteral("p-oil"), 20.0,
                                  secondLine ? 2000.0 : 0.0, 5.0},
                                 {{LandedProduct1, QStringLiteral("Basmati Rice 25kg")},
                                  {LandedProduct2, QStringLiteral("Cooking Oil 20L")}});
    // The shipment goes in blank and comes back with its number, which the expected title below is
    // built from.
    const DeskReply reply = onReceiveLandedCostClicked(*vault, scopeOf(vault), shipment, form);
    QVERIFY2(reply.ok, qPrintable(reply.message));
    QCOMPARE(reply.title, QStringLiteral("Landed-Cost Received — ") + shipment.shipment_number);
    QCOMPARE(reply.message, QStringLiteral("Total Landed Value: KES %1").arg(QLocale(QLocale::English).toString(total, 'f', 2)));

    const std::vector<LandedCostShipment> stored = vault->loadLandedCostShipments(vault->currentTenantId());
    QCOMPARE(int(stored.size()), 1);
    QCOMPARE(stored[0].lines.size(), secondLine ? 2 : 1);
    QCOMPARE(stored[0].lines[0].landed_unit_cost, landed1);
    if (secondLine) QCOMPARE(stored[0].lines[1].landed_unit_cost, landed2);

    const InventoryItem rice = productWithId(vault, QStringLiteral("p-rice"));
    QCOMPARE(rice.stock_qty, 100.0);
    QCOMPARE(rice.cost_price, weightedCost1);
    const InventoryItem oil = productWithId(vault, QStringLiteral("p-oil"));
    // The half-filled line must not touch its product: the oil stays at 0 although a quantity of
    // 20 was entered for it.
    QCOMPARE(oil.stock_qty, secondLine ? 20.0 : 0.0);
    if (secondLine) QCOMPARE(oil.cost_price, landed2);
    QVERIFY(!stored[0].journal_number.isEmpty());
}

void TestInventoryDesks::kitSaleTakesEveryComponent()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY(fresh.open().isEmpty());
    VaultDatabase *vault = fresh.get();
    QVERIFY(saveProduct(vault, QStringLiteral("p-soap"), QStringLiteral("Bath Soap"), 150, 80, 10));
    QVERIFY(saveProduct(vault, QStringLiteral("p-towel"), QStringLiteral("Hand Towel"), 900, 500, 3));

    ProductKitBundle kit;
    // Each component is a product id followed by the number of units in one kit. The names shown
    // in the table come from the labels, which is why both are given.
    const DeskForm form = formOf({QStringLiteral("Spa Hamper"), 1000.0, QStringLiteral("p-soap"), 2.0,
                                  QStringLiteral("p-towel"), 1.0},
                                 {{KitProduct1, QStringLiteral("Bath Soap")}, {KitProduct2, QStringLiteral("Hand Towel")}});
    const DeskReply saved = onSaveKitClicked(*vault, scopeOf(vault), kit, form);
    QVERIFY2(saved.ok, qPrintable(saved.message));
    QCOMPARE(saved.title, QStringLiteral("Kit Bundle Saved — ") + kit.kit_code);
    const std::vector<ProductKitBundle> kits = vault->loadProductKitBundles(vault->currentTenantId());
    QCOMPARE(int(kits.size()), 1);
    QCOMPARE(kitComponentsText(kits[0]), QStringLiteral("Bath Soap × 2  +  Hand Towel × 1"));
    // 2 × 150 + 900 bought one by one.
    QCOMPARE(kitSavings(kits[0]), 200.0);

    FinancialDocument receipt;
    QString error;
    // Sells one kit at its own price of 1,000 and not at the 1,200 its parts cost singly. One sale
    // takes 2 soaps and 1 towel, so the shelves go from 10 to 8 and from 3 to 2.
    QVERIFY2(vault->sellKitBundle(vault->currentTenantId(), kits[0].id, QStringLiteral("Cash"),
                                  QStringLiteral("Walk-in Client"), &receipt, 1, &error),
             qPrintable(error));
    QCOMPARE(receipt.grand_total, 1000.0);
    QCOMPARE(productWithId(vault, QStringLiteral("p-soap")).stock_qty, 8.0);
    QCOMPARE(productWithId(vault, QStringLiteral("p-towel")).stock_qty, 2.0);
}

void TestInventoryDesks::kitSaveRefusalIsShown()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY(fresh.open().isEmpty());
    VaultDatabase *vault = fresh.get();
    QVERIFY(saveProduct(vault, QStringLiteral("p-soap"), QStringLiteral("Bath Soap"), 150, 80, 10));
    // No name: the desk's own words; a price of 0: the store's, never silence.
    ProductKitBundle unnamed;
    DeskReply reply = onSaveKitClicked(*vault, scopeOf(vault), unnamed,
                                       formOf({QString(), 1000.0, QStringLiteral("p-soap"), 1.0, QString(), 1.0}));
    QVERIFY(!reply.ok);
    QCOMPARE(reply.title, QStringLiteral("Missing Kit Details — Save Blocked"));
    ProductKitBundle free;
    reply = onSaveKitClicked(*vault, scopeOf(vault), free,
                             formOf({QStringLiteral("Free Kit"), 0.0, QStringLiteral("p-soap"), 1.0, QString(), 1.0}));
    QVERIFY(!reply.ok);
    QCOMPARE(reply.title, QStringLiteral("Kit Save Blocked"));
    // Just the presence of a reason is checked, since its wording belongs to the vault.
    QVERIFY2(!reply.message.isEmpty(), "the store's reason is shown");
    // Asked after both refusals, so that neither attempt can have left a kit behind.
    QVERIFY(vault->loadProductKitBundles(vault->currentTenantId()).empty());
}

void TestInventoryDesks::qcInspection_data()
{
    QTest::addColumn<double>("passed");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("accepted");
    // The 10 units already held plus those passed: 42 passed make 52, and none passed leave 10. A
    // refused or declined inspection leaves 10 as well.
    QTest::addColumn<double>("stockAfter");
    QTest::addColumn<bool>("debitNote");
    // Passed, rejected and the share passed: 42 of 50 is 84 %. A lot not yet inspected shows that
    // it waits, which is how the two rows without a result prove that nothing was stored.
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("cancelled");
    // A lot of 50 over a stock of 10.
    QTest::newRow("all pass") << 50.0 << QString() << true << 60.0 << false << "Pass 50.0 / Rej 0.0 (100%)" << false;
    QTest::newRow("part pass") << 42.0 << "Crushed cartons" << true << 52.0 << true << "Pass 42.0 / Rej 8.0 (84%)" << false;
    // An inspection that passes nothing is still a completed one: it is accepted, adds no stock
    // and returns all 50 on the debit note.
    QTest::newRow("none pass") << 0.0 << "Expired batch" << true << 10.0 << true << "Pass 0.0 / Rej 50.0 (0%)" << false;
    // Rejected units need their reason: nothing is released without it.
    QTest::newRow("rejects without a reason") << 42.0 << QString() << false << 10.0 << false << "Awaiting QC Count" << false;
    // Declining the reason's question ends the inspection with nothing done.
    QTest::newRow("reason declined") << 42.0 << QString() << false << 10.0 << false << "Awaiting QC Count" << true;
}

void TestInventoryDesks::qcInspection()
{
    QFETCH(double, passed);
    QFETCH(QString, reason);
    QFETCH(bool, accepted);
    QFETCH(double, stockAfter);
    QFETCH(bool, debitNote);
    QFETCH(QString, result);
    QFETCH(bool, cancelled);
    FreshVault<VaultDatabase> fresh;
    QVERIFY(fresh.open().isEmpty());
    VaultDatabase *vault = fresh.get();
    QVERIFY(saveProduct(vault, QStringLiteral("p-flour"), QStringLiteral("Wheat Flour 2kg"), 200, 120, 10));
    SupplierQcLot lot;
    lot.item_id = QStringLiteral("p-flour");
    lot.item_name = QStringLiteral("Wheat Flour 2kg");
    lot.received_lot_qty = 50;
    QString error;
    QVERIFY2(vault->quarantineSupplierQcLot(vault->currentTenantId(), lot, &error), qPrintable(error));
    // Quarantine adds nothing to sellable stock.
    QCOMPARE(productWithId(vault, QStringLiteral("p-flour")).stock_qty, 10.0);

    const SupplierQcLot row = vault->loadSupplierQcLots(vault->currentTenantId()).at(0);
    DeskAnswers answers;
    // Left unset, the text question counts as declined; set to an empty reason, it counts as
    // answered with nothing. This alone separates the last two rows of the table: the one ends
    // silently, the other is refused with a title.
    if (!cancelled) answers.text = reason;
    DeskScope scope = scopeOf(vault);
    scope.questions = &answers;
    const DeskReply reply = onInspectReleaseClicked(*vault, scope, row, formOf({passed}));
    QCOMPARE(reply.ok, accepted);
    QCOMPARE(reply.cancelled, cancelled);
    QCOMPARE(reply.title, accepted    ? QStringLiteral("QC Completed — ") + row.qc_number
                          : cancelled ? QString()
                                      : QStringLiteral("Inspection Blocked"));
    // The reason is asked only for rejected units.
    QCOMPARE(answers.titles, passed < 50.0 ? QStringList{QStringLiteral("QC Rejection Reason")} : QStringList());
    // Loaded again from the vault, because the row above is a copy from before the inspection.
    const SupplierQcLot after = vault->loadSupplierQcLots(vault->currentTenantId()).at(0);
    QCOMPARE(qcResultText(after), result);
    QCOMPARE(!after.debit_note_number.isEmpty(), debitNote);
    QCOMPARE(reply.message.contains(QStringLiteral(" · Issued ")), debitNote);
    QCOMPARE(productWithId(vault, QStringLiteral("p-flour")).stock_qty, stockAfter);
    if (accepted) {
        // A second inspection from a table still showing the button is refused.
        answers.text = QStringLiteral("x");
        // Uses the row loaded before the first inspection, in which the lot still waits. The
        // refusal must therefore rest on the stored lot, and the unchanged stock shows that the
        // passed units were not added twice.
        const DeskReply again = onInspectReleaseClicked(*vault, scope, row, formOf({passed}));
        QVERIFY(!again.ok);
        QCOMPARE(again.message, QStringLiteral("This QC Quarantine lot has already been inspected."));
        QCOMPARE(productWithId(vault, QStringLiteral("p-flour")).stock_qty, stockAfter);
    }
}

void TestInventoryDesks::qcDebitNoteGoesToThePickedSupplier_data()
{
    QTest::addColumn<QString>("picked"); // the supplier's id; none: a name typed
    QTest::addColumn<QString>("typed");
    // The id expected on the lot and on the debit note. "new" marks a supplier whose id does not
    // exist until the lot is saved, so the test replaces it once it has looked the name up.
    QTest::addColumn<QString>("vendorId");
    QTest::addColumn<QString>("vendorName");
    // Two suppliers of one name: the one picked gets the debit note.
    QTest::newRow("the second of two alike") << "v-b" << "" << "v-b" << "Amani Distributors";
    // Picking each of the two in turn matters: a search by name would find the same one both
    // times, and one of the two rows would fail.
    QTest::newRow("the first of two alike") << "v-a" << "" << "v-a" << "Amani Distributors";
    // A supplier not on the list joins it with the lot (its id is new: "new").
    QTest::newRow("a supplier not on the list") << "" << "Roadside Miller" << "new" << "Roadside Miller";
}

// The supplier the QC desk puts in its box is read from the start of its
// name, when the desk opens and after an entry.
void TestInventoryDesks::qcSupplierReadsFromItsStart()
{
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    QVERIFY(saveProduct(f.vault(), QStringLiteral("p-flour"), QStringLiteral("Wheat Flour 2kg"), 200, 120, 10));
    Vendor vendor;
    vendor.id = QStringLiteral("v-bidco");
    vendor.tenant_id = tenant;
    // A long name, since an edit line that is too narrow scrolls to its cursor. With the cursor at
    // the end the box would show the tail of the name; at position 0 it shows the beginning.
    vendor.name = QStringLiteral("Bidco Africa Kenya Manufacturing & Distribution Ltd");
    QVERIFY(f.vault()->saveVendor(vendor, false));
    QVERIFY(f.open(QStringLiteral("supplier_qc_quarantine")));
    auto *supplier = f.input<QComboBox>(QStringLiteral("supplier"));
    QVERIFY(supplier && supplier->lineEdit());
    // The box already holds the supplier before anything is typed, so the first cursor check
    // covers the state in which the desk opens.
    QCOMPARE(supplier->currentText(), vendor.name);
    QCOMPARE(supplier->lineEdit()->cursorPosition(), 0);
    f.type(QStringLiteral("product"), QStringLiteral("Wheat Flour 2kg"));
    typeNumber(f.input<QDoubleSpinBox>(QStringLiteral("qty")), 50, 1);
    f.clickPrimary();
    QVERIFY2(deskToast(f.dialog()).value(0).startsWith(QStringLiteral("Placed in Quarantine — ")),
             qPrintable(deskToast(f.dialog()).join('|')));
    // Saving an entry sets the form up again, which could leave the cursor at the end of the name;
    // the second check covers that moment.
    QCOMPARE(supplier->lineEdit()->cursorPosition(), 0);
}

void TestInventoryDesks::qcDebitNoteGoesToThePickedSupplier()
{
    QFETCH(QString, picked);
    QFETCH(QString, typed);
    QFETCH(QString, vendorId);
    QFETCH(QString, vendorName);
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    QVERIFY(saveProduct(f.vault(), QStringLiteral("p-flour"), QStringLiteral("Wheat Flour 2kg"), 200, 120, 10));
    // The two share a name and differ in id and phone, so the name alone cannot tell which one was
    // meant.
    for (const auto &[id, phone] : {std::pair{"v-a", "0711000001"}, std::pair{"v-b", "0722000002"}}) {
        Vendor vendor;
        vendor.id = QString::fromLatin1(id);
        vendor.tenant_id = tenant;
        vendor.name = QStringLiteral("Amani Distributors");
        vendor.phone = QString::fromLatin1(phone);
        QVERIFY(f.vault()->saveVendor(vendor, false));
    }
    QVERIFY(f.open(QStringLiteral("supplier_qc_quarantine")));
    auto *supplier = f.input<QComboBox>(QStringLiteral("supplier"));
    QVERIFY(supplier);
    if (!picked.isEmpty()) {
        // Searched by the item's data, which is the id. A search by the shown text could not
        // choose between the two.
        QVERIFY(supplier->findData(picked) >= 0);
        supplier->setCurrentIndex(supplier->findData(picked));
    } else {
        // The box opens with a supplier in it; without clearing, the typed name would be added to
        // that one.
        supplier->lineEdit()->clear();
        QTest::keyClicks(supplier->lineEdit(), typed);
    }
    f.type(QStringLiteral("product"), QStringLiteral("Wheat Flour 2kg"));
    typeNumber(f.input<QDoubleSpinBox>(QStringLiteral("qty")), 50, 1);
    f.clickPrimary();
    QVERIFY2(deskToast(f.dialog()).value(0).startsWith(QStringLiteral("Placed in Quarantine — ")),
             qPrintable(deskToast(f.dialog()).join('|')));
    const SupplierQcLot lot = f.vault()->loadSupplierQcLots(tenant).at(0);
    // Possible only now, since the supplier joins the list with the lot. When the name is not
    // found, vendorId stays "new" and the check below fails.
    if (vendorId == QLatin1String("new"))
        for (const Vendor &v : f.vault()->listVendors(tenant))
            if (v.name == vendorName) vendorId = v.id;
    QVERIFY(vendorId != QLatin1String("new"));
    QCOMPARE(lot.supplier_id, vendorId);
    QCOMPARE(lot.supplier_name, vendorName);

    // 8 of the 50 rejected at inspection go back on a debit note.
    f.answers.answer = answerWith([](QDialog *dialog) {
        if (auto *spin = dialog->findChild<QDoubleSpinBox *>()) typeNumber(spin, 42, 1);
    });
    f.answers.text = QStringLiteral("Crushed cartons");
    QVERIFY(f.clickRowButton(0, 0));
    QVERIFY2(deskToast(f.dialog()).value(0).startsWith(QStringLiteral("QC Completed — ")),
             qPrintable(deskToast(f.dialog()).join('|')));
    const std::vector<SupplierPurchaseReturn> notes = f.vault()->loadSupplierPurchaseReturns(tenant);
    QCOMPARE(notes.size(), std::size_t(1));
    QCOMPARE(notes[0].vendor_id, vendorId);
    QCOMPARE(notes[0].vendor_name, vendorName);
    // 50 received less 42 passed leaves 8 to send back, at the product's cost of 120 each: 960.
    // The passed 42 join the 10 on the shelf, which makes 52.
    QCOMPARE(notes[0].qty_returned, 8.0);
    QCOMPARE(notes[0].total_return_amount, 960.0);
    QCOMPARE(productWithId(f.vault(), QStringLiteral("p-flour")).stock_qty, 52.0);
}

void TestInventoryDesks::tradeIn_data()
{
    QTest::addColumn<double>("gross");
    QTest::addColumn<QString>("device"); // the device sold, typed
    // Does two jobs: it is the first line of the row's top-up cell, and left empty it marks the
    // case that must be refused.
    QTest::addColumn<QString>("topUpCell");
    QTest::addColumn<bool>("receipt");
    // The phone's 16 % goes on top of its 85,000, as the till charges it:
    // 98,600 less the 35,000 credit.
    QTest::newRow("upgrade with a top-up") << 85000.0 << "Phone A55" << "KES 63,600.00" << true;
    // With no purchase price there is no sale: the shop just buys the device in, so there is no
    // top-up and no receipt for one.
    QTest::newRow("straight buy-back") << 0.0 << "" << "KES 0.00" << false;
    QTest::newRow("upgrade with no device chosen") << 85000.0 << "" << "" << false;
}

void TestInventoryDesks::tradeIn()
{
    QFETCH(double, gross);
    QFETCH(QString, device);
    QFETCH(QString, topUpCell);
    QFETCH(bool, receipt);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(saveProduct(f.vault(), QStringLiteral("p-a55"), QStringLiteral("Phone A55"), 85000, 60000, 2));
    QVERIFY(f.open(QStringLiteral("customer_trade_in")));
    f.type(QStringLiteral("customer"), QStringLiteral("Wanjiru Kamau"));
    f.type(QStringLiteral("asset"), QStringLiteral("iPhone 13 128GB"));
    f.type(QStringLiteral("serial"), QStringLiteral("IMEI-356789"));
    typeNumber(f.input<QDoubleSpinBox>(QStringLiteral("gross")), gross, 2);
    if (!device.isEmpty()) f.type(QStringLiteral("device"), device);
    f.clickPrimary();
    const QStringList toast = deskToast(f.dialog());
    if (topUpCell.isEmpty()) {
        // A purchase with no device from stock is refused whole.
        QCOMPARE(toast.value(0), QStringLiteral("Trade-In Blocked"));
        QCOMPARE(f.rows(), 0);
        QVERIFY(f.vault()->loadCustomerTradeIns(f.vault()->currentTenantId()).empty());
        // The phone offered for sale must still be there in full, since the refusal comes before
        // any stock moves.
        QCOMPARE(productWithId(f.vault(), QStringLiteral("p-a55")).stock_qty, 2.0);
        return;
    }
    // The device sold left the shelf.
    QCOMPARE(productWithId(f.vault(), QStringLiteral("p-a55")).stock_qty, receipt ? 1.0 : 2.0);
    QCOMPARE(f.rows(), 1);
    QVERIFY2(toast.value(0).startsWith(QStringLiteral("Trade-In Completed — TRD-")), qPrintable(toast.join('|')));
    QCOMPARE(toast.value(1).contains(QStringLiteral("Top-Up Receipt")), receipt);
    // The cell holds two lines, the amount over a note. They are parted here because the note
    // names a direct buy-back only when nothing was sold.
    const QStringList top = f.cell(0, 4).split(QLatin1Char('\n'));
    QCOMPARE(top.value(0), topUpCell);
    QCOMPARE(top.value(1) == QLatin1String("Direct Buy-Back"), !receipt);
    QCOMPARE(f.cell(0, 2), QStringLiteral("iPhone 13 128GB (Grade A)\nSN/IMEI: IMEI-356789"));
    // The traded device is now a stocked product; the customer stays for a second item.
    const std::vector<CustomerTradeIn> stored = f.vault()->loadCustomerTradeIns(f.vault()->currentTenantId());
    // Found through the id the trade-in record keeps, so the test also proves that the record
    // points to the product it made.
    const InventoryItem made = productWithId(f.vault(), stored.at(0).created_inventory_item_id);
    QVERIFY(!made.id.isEmpty());
    QCOMPARE(made.stock_qty, 1.0);
    QCOMPARE(f.input<QLineEdit>(QStringLiteral("asset"))->text(), QString());
    QCOMPARE(f.input<QLineEdit>(QStringLiteral("customer"))->text(), QStringLiteral("Wanjiru Kamau"));
}

void TestInventoryDesks::consignmentSettlement_data()
{
    QTest::addColumn<double>("shelfSold"); // what the till sold of the batch first
    QTest::addColumn<double>("settledElsewhere");
    QTest::addColumn<double>("units");
    QTest::addColumn<QString>("tender");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("unsettledCell");
    // The question asks for the units sold since the last settlement, at most
    // and at first; -1: the settlement is not offered.
    QTest::addColumn<double>("asked");
    // 4 units paid with 3,000 is 750 a unit. Of the 50 consigned, 46 then remain unsettled.
    QTest::newRow("four sold, paid in cash") << 4.0 << 0.0 << 4.0 << "Cash" << "Pay-On-Scan Settled — "
                                             << "Acme Consignors · Paid KES 3,000.00" << "46.0 units" << 4.0;
    // Fewer may be paid than were sold: 3 × 750 = 2,250 and 47 remain. The question still starts
    // at 4, the number sold.
    QTest::newRow("four sold, three paid") << 4.0 << 0.0 << 3.0 << "Cash" << "Pay-On-Scan Settled — "
                                           << "Acme Consignors · Paid KES 2,250.00" << "47.0 units" << 4.0;
    // A consignor is paid for units sold alone: with none sold the row offers
    // no settlement and says it waits for sales.
    QTest::newRow("nothing sold, nothing offered") << 0.0 << 0.0 << 4.0 << "Cash" << "" << "" << "50.0 units" << -1.0;
    // The table, drawn before another window settled 45 of the 50 sold,
    // still offers the 50.
    QTest::newRow("more than is left unsettled") << 50.0 << 45.0 << 10.0 << "M-Pesa" << "Settlement Error"
                                                 << "Sold settlement quantity exceeds unsettled consigned stock."
                                                 << "5.0 units" << 50.0;
}

void TestInventoryDesks::consignmentSettlement()
{
    QFETCH(double, shelfSold);
    QFETCH(double, settledElsewhere);
    QFETCH(double, units);
    QFETCH(QString, tender);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, unsettledCell);
    QFETCH(double, asked);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("consignment_in_stock")));
    f.type(QStringLiteral("consignor"), QStringLiteral("Acme Consignors"));
    f.type(QStringLiteral("product"), QStringLiteral("Handwoven Basket"));
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    // Into stock with nothing owed.
    QCOMPARE(productNamed(f.vault(), QStringLiteral("Handwoven Basket")).stock_qty, 50.0);
    if (shelfSold > 0) {
        CartLine sold;
        // The sale goes through the till and not through the desk, because the units to be settled
        // are counted from what was really sold. The product is looked up by the name the
        // consignment gave it.
        sold.item = productNamed(f.vault(), QStringLiteral("Handwoven Basket"));
        sold.qty = shelfSold;
        FinancialDocument sale;
        sale.tenant_id = f.vault()->currentTenantId();
        sale.currency = QStringLiteral("KES");
        sale.payment_method = QStringLiteral("Cash");
        QVERIFY(f.vault()->postTillSale(sale, {sold}));
    }
    // The desk was drawn before the sale; without a reload its row would not know that units are
    // waiting to be settled.
    f.dialog()->reload();
    if (asked < 0) {
        // False means the row paints no such button. The action cell then says why, so an operator
        // is not left with an empty space.
        QVERIFY(!f.clickRowButton(0, 0));
        QCOMPARE(f.actionText(0), QStringLiteral("Awaiting Sales"));
        QCOMPARE(f.cell(0, 3), unsettledCell);
        return;
    }
    // Settles behind the open desk, with no reload afterwards on purpose. The row keeps offering
    // 50 while 5 are left, so the 10 typed pass the question's limit and must be stopped by the
    // vault.
    if (settledElsewhere > 0) {
        const ConsignmentInBatch batch = f.vault()->loadConsignmentInBatches(f.vault()->currentTenantId()).at(0);
        QString error;
        QVERIFY2(f.vault()->settleConsignmentInBatch(f.vault()->currentTenantId(), batch.id, QStringLiteral("Cash"),
                                                     settledElsewhere, nullptr, &error),
                 qPrintable(error));
    }
    // No quantity asked can be -1, so if the question never appears or has no number box, the
    // comparisons below fail instead of passing by chance.
    double most = -1, start = -1;
    const auto answer = answerNumberAndChoice(units, 1, tender);
    // Reads the limit and the starting number before the inner handler types over them. The
    // captured variables are locals of this test and are still alive while the click runs the
    // question.
    f.answers.answer = [&](QDialog *dialog) {
        if (auto *spin = dialog->findChild<QDoubleSpinBox *>()) {
            most = spin->maximum();
            start = spin->value();
        }
        return answer(dialog);
    };
    QVERIFY(f.clickRowButton(0, 0));
    QCOMPARE(most, asked);
    QCOMPARE(start, asked);
    const QStringList toast = deskToast(f.dialog());
    QVERIFY2(toast.value(0).startsWith(title), qPrintable(toast.join('|')));
    QCOMPARE(toast.value(1), message);
    f.dialog()->reload();
    QCOMPARE(f.cell(0, 3), unsettledCell);
}

void TestInventoryDesks::pledgeClosing_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("done");
    // Also the stock of the product a forfeited pledge becomes: one unit after a forfeit, and 0
    // after a redemption, where no such product exists.
    QTest::addColumn<double>("stockItems");
    QTest::newRow("redeemed, fee receipted") << 0 << "Pledge Redeemed — " << "✓ Redeemed" << 0.0;
    QTest::newRow("forfeited to stock") << 1 << "Forfeited to Stock — " << "✓ In Retail Stock" << 1.0;
}

void TestInventoryDesks::pledgeClosing()
{
    QFETCH(int, action);
    QFETCH(QString, title);
    QFETCH(QString, done);
    QFETCH(double, stockItems);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("collateral_pledges")));
    f.type(QStringLiteral("pledgor"), QStringLiteral("Otieno Odhiambo"));
    f.type(QStringLiteral("collateral"), QStringLiteral("MacBook Pro M2"));
    f.type(QStringLiteral("serial"), QStringLiteral("C02XK1"));
    // The valuer's appraisal starts blank and must be typed.
    f.clickPrimary();
    // Everything else is filled in by now, so the missing appraisal is what holds the entry back.
    QCOMPARE(f.rows(), 0);
    typeNumber(f.input<QWidget>(QStringLiteral("appraised")), 41000);
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    QVERIFY2(deskToast(f.dialog()).value(1).startsWith(QStringLiteral("Booked GL 1350 (")),
             qPrintable(deskToast(f.dialog()).join('|')));
    // The loan of 25,000 and the fee of 3,500 add up to the 28,500 that redeems the pledge. The
    // appraisal of 41,000 is no part of this sum; it comes back as the selling price after a
    // forfeit.
    QCOMPARE(f.cell(0, 3), QStringLiteral("KES 25,000 + 3,500 = 28,500"));
    QCOMPARE(f.cell(0, 2), QStringLiteral("MacBook Pro M2 [C02XK1]"));

    // Both actions share this handler: the number is there for a question with a number box and
    // the tender for one with a list, and what a question does not hold is passed over.
    f.answers.answer = answerNumberAndChoice(0, 0, QStringLiteral("Cash"));
    QVERIFY(f.clickRowButton(0, action));
    const QStringList toast = deskToast(f.dialog());
    QVERIFY2(toast.value(0).startsWith(title), qPrintable(toast.join('|')));
    QCOMPARE(f.actionText(0), done);
    // A forfeited item is stocked under a name with this suffix. After a redemption the search
    // finds nothing and returns a blank item, whose stock of 0 is the expected figure.
    const InventoryItem item = productNamed(f.vault(), QStringLiteral("MacBook Pro M2 [Forfeited Pledge]"));
    QCOMPARE(item.stock_qty, stockItems);
    if (action == 1) {
        // Priced at the appraisal the valuer typed.
        QCOMPARE(item.unit_price, 41000.0);
        QCOMPARE(toast.value(1), QStringLiteral("Added sellable catalog unit + serial record."));
    } else {
        QVERIFY2(toast.value(1).startsWith(QStringLiteral("Principal recovered · Fee Receipt ")), qPrintable(toast.value(1)));
    }
    // Closed once: no button is left to press again.
    QVERIFY(!f.clickRowButton(0, 0));
}

void TestInventoryDesks::bakeryDay_data()
{
    QTest::addColumn<bool>("markdown");
    QTest::addColumn<double>("unsold");
    QTest::addColumn<double>("stockAfter");
    // 58 good loaves less 8 written off at closing leaves 50. Without a write-off all 58 stay.
    QTest::newRow("marked down, eight written off") << true << 8.0 << 50.0;
    QTest::newRow("closed without a markdown, nothing left") << false << 0.0 << 58.0;
}

void TestInventoryDesks::bakeryDay()
{
    QFETCH(bool, markdown);
    QFETCH(double, unsold);
    QFETCH(double, stockAfter);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("bakery_yield_markdown")));
    f.type(QStringLiteral("product"), QStringLiteral("Artisan Sourdough Loaf"));
    f.clickPrimary();
    // 58 good loaves of 60 baked is 96.67 %, shown as 96.7.
    QCOMPARE(deskToast(f.dialog()).value(1), QStringLiteral("Yield: 96.7%"));
    QCOMPARE(f.cell(0, 2), QStringLiteral("58 / 60 (96.7%)"));
    QCOMPARE(f.cell(0, 3), QStringLiteral("KES 220 -> 143 (-35%)"));
    InventoryItem loaf = productNamed(f.vault(), QStringLiteral("Artisan Sourdough Loaf"));
    QCOMPARE(loaf.stock_qty, 58.0);
    // The row already shows the reduced price of 220 × 0.65 = 143, but the product keeps 220 until
    // the markdown button is pressed.
    QCOMPARE(loaf.unit_price, 220.0);
    if (markdown) {
        QVERIFY(f.clickRowButton(0, 0));
        QCOMPARE(deskToast(f.dialog()).value(1), QStringLiteral("POS Price set to KES 143.00"));
        QCOMPARE(productNamed(f.vault(), QStringLiteral("Artisan Sourdough Loaf")).unit_price, 143.0);
    }
    // Set after the markdown and before the closing, because the closing is the step that asks how
    // many loaves are left.
    f.answers.answer = answerNumberAndChoice(unsold, 0, QString());
    // Close Day is the last button the row offers.
    QVERIFY(f.clickRowButton(0, 1));
    QVERIFY2(deskToast(f.dialog()).value(0).startsWith(QStringLiteral("Day Closed — ")),
             qPrintable(deskToast(f.dialog()).join('|')));
    loaf = productNamed(f.vault(), QStringLiteral("Artisan Sourdough Loaf"));
    QCOMPARE(loaf.stock_qty, stockAfter);
    // Closing the day has to undo the markdown: the price is 220 again in both rows, whether or
    // not it had been lowered to 143.
    QCOMPARE(loaf.unit_price, 220.0);
    QCOMPARE(f.actionText(0), QStringLiteral("✓ Day Closed"));
}

void TestInventoryDesks::tankDip_data()
{
    QTest::addColumn<double>("sold");
    QTest::addColumn<double>("dip");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("warning");
    // An expected 8,500 L after 1,500 L dispensed means the sum started from 10,000 L. The dip of
    // 8,490 is 10 L less, inside the 15 L allowed.
    QTest::newRow("10 L short, within 15") << 1500.0 << 8490.0 << "8,500.0 L" << "-10.0 L (WITHIN TOLERANCE)" << false;
    // The limit itself still passes; the next row, one litre further down, is the first to raise
    // the alarm.
    QTest::newRow("exactly the tolerance") << 1500.0 << 8485.0 << "8,500.0 L" << "-15.0 L (WITHIN TOLERANCE)" << false;
    QTest::newRow("16 L short") << 1500.0 << 8484.0 << "8,500.0 L" << "-16.0 L (ABNORMAL SHRINKAGE)" << true;
    // 9,000 dipped against 8,500 expected is far outside 15 L, but the tolerance is applied to
    // losses and not to gains.
    QTest::newRow("a gain is never abnormal") << 1500.0 << 9000.0 << "8,500.0 L" << "500.0 L (WITHIN TOLERANCE)" << false;
    // 12,000 L dispensed from 10,000 would leave -2,000; the expected figure stops at 0. An empty
    // dip then gives a variance of 0 and no alarm.
    QTest::newRow("more sold than held") << 12000.0 << 0.0 << "0.0 L" << "0.0 L (WITHIN TOLERANCE)" << false;
}

void TestInventoryDesks::tankDip()
{
    QFETCH(double, sold);
    QFETCH(double, dip);
    QFETCH(QString, expected);
    QFETCH(QString, status);
    QFETCH(bool, warning);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("bulk_tank_dips")));
    typeNumber(f.input<QDoubleSpinBox>(QStringLiteral("dispensed")), sold, 2);
    typeNumber(f.input<QDoubleSpinBox>(QStringLiteral("dip")), dip, 2);
    // Submits directly instead of clicking, since the returned reply carries the warning flag
    // checked below.
    const DeskReply reply = f.dialog()->submit();
    // Abnormal shrinkage is a warning and not a refusal: the dip is accepted in every row of the
    // table.
    QVERIFY2(reply.ok, qPrintable(reply.message));
    QCOMPARE(reply.warning, warning);
    // The first two words of the status are the signed figure and its unit: "-16.0 L (ABNORMAL
    // SHRINKAGE)" gives "-16.0 L".
    QCOMPARE(reply.message, QStringLiteral("Variance: ") + status.section(QLatin1Char(' '), 0, 1));
    QCOMPARE(f.cell(0, 2), expected);
    QCOMPARE(f.cell(0, 4), status);
    QCOMPARE(f.dialog()->model()->index(0, 4).data(Qt::ForegroundRole).value<QColor>(),
             QColor(warning ? "#DC2626" : "#059669"));
}

// Readings logged at the desk, the register exported and read back with an
// independent PDF reader.
void TestInventoryDesks::coldChainRegisterPdf()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) QSKIP("pdftotext is not installed");
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("cold_chain_log")));
    auto *unit = f.input<QComboBox>(QStringLiteral("unit"));
    // Enters one reading as an operator would and returns the desk's reply. The unit box is
    // cleared first, because it may hold the name of an earlier unit and typing would add to it.
    const auto log = [&](const QString &name, double min, double max, double reading, const QString &notes) {
        unit->lineEdit()->clear();
        QTest::keyClicks(unit->lineEdit(), name);
        typeNumber(f.input<QDoubleSpinBox>(QStringLiteral("min")), min, 1);
        typeNumber(f.input<QDoubleSpinBox>(QStringLiteral("max")), max, 1);
        typeNumber(f.input<QDoubleSpinBox>(QStringLiteral("reading")), reading, 1);
        f.type(QStringLiteral("notes"), notes);
        return f.dialog()->submit();
    };
    // The angle brackets and the ampersand would be taken for markup if the name went unescaped
    // into rich text. The full name must therefore be found again in the PDF further down.
    DeskReply r = log(QStringLiteral("Vaccine <Fridge> & Co"), 2, 8, 8.1, QStringLiteral("Door left open"));
    QVERIFY2(r.ok, qPrintable(r.message));
    QVERIFY(r.warning);
    QCOMPARE(r.message, QStringLiteral("EXCURSION ALERT (8.1°C)"));
    // Entered upside down: stored, listed and printed in order.
    r = log(QStringLiteral("Milk Cooler"), 8, 2, 5, QString());
    QVERIFY(r.ok);
    QVERIFY(!r.warning);
    QCOMPARE(r.message, QStringLiteral("COMPLIANT (5.0°C)"));
    // Typed as 8 to 2 and shown as 2 to 8. The new reading stands in row 0, so the fridge logged
    // first has moved down to row 1.
    QCOMPARE(f.cell(0, 2), QStringLiteral("2.0°C to 8.0°C"));
    QCOMPARE(f.cell(1, 4), QStringLiteral("EXCURSION ALERT\nDoor left open"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("haccp.pdf"));
    // Replaces the file dialog, which would otherwise wait for a person. The viewer is replaced in
    // the same way, so no outside program is started and the path handed to it can be compared.
    setSaveFileChooserForTests([path](QWidget *, const QString &, const QString &, const QString &) { return path; });
    QString opened;
    setHaccpViewerForTests([&opened](const QString &file) { opened = file; });
    QPushButton *exportButton = f.dialog()->findChild<QPushButton *>(QStringLiteral("DeskHeaderAction"));
    QVERIFY(exportButton);
    // Clears the toasts of the two readings, or the later check that the export shows none would
    // find theirs.
    dropDeskToasts(f.dialog());
    QTest::mouseClick(exportButton, Qt::LeftButton);
    // Both replacements are taken out right after the click. They are shared by the whole program,
    // and the viewer's handler refers to a local of this test that is gone once it returns.
    setSaveFileChooserForTests({});
    setHaccpViewerForTests({});
    QCOMPARE(opened, path);
    // The viewer shows the register; no toast is laid over the desk.
    QVERIFY2(deskToast(f.dialog()).isEmpty(), qPrintable(deskToast(f.dialog()).join('|')));

    QProcess reader;
    reader.start(pdftotext, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    QVERIFY(reader.waitForFinished(30000));
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("Vaccine <Fridge> & Co")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("HACCP COLD-CHAIN TEMPERATURE COMPLIANCE REGISTER")));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Returns the first line holding the text, or an empty string when there is none; the contains
    // checks below then fail and print the whole register.
    const auto lineWith = [&](const QString &what) {
        for (const QString &line : lines)
            if (line.contains(what)) return line;
        return QString();
    };
    QVERIFY2(lineWith(QStringLiteral("Vaccine <Fridge>")).contains(QStringLiteral("EXCURSION ALERT")), qPrintable(text));
    QVERIFY2(lineWith(QStringLiteral("Milk Cooler")).contains(QStringLiteral("2.0..8.0°C")), qPrintable(text));
    QVERIFY2(lineWith(QStringLiteral("Milk Cooler")).contains(QStringLiteral("COMPLIANT")), qPrintable(text));
}

// The register printed from the stored readings as they are, each classed
// against its own band.
void TestInventoryDesks::coldChainRegisterReadsBackEachReading()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) QSKIP("pdftotext is not installed");
    FreshVault<VaultDatabase> fresh;
    QVERIFY(fresh.open().isEmpty());
    VaultDatabase *vault = fresh.get();
    // Against a band of 2 to 8: 8.0 lies on the limit and is compliant, 8.1 is above and -1.5
    // below. That gives the two alerts and the one compliant line counted at the end.
    for (double reading : {8.0, 8.1, -1.5}) {
        ColdChainTempLog log;
        log.unit_name = QStringLiteral("Vaccine Fridge");
        log.min_allowed_temp_c = 2;
        log.max_allowed_temp_c = 8;
        log.recorded_temp_c = reading;
        QString error;
        QVERIFY2(vault->recordColdChainTempLog(vault->currentTenantId(), log, &error), qPrintable(error));
    }
    QTemporaryDir dir;
    QStringList captions;
    setSaveFileChooserForTests([&](QWidget *, const QString &caption, const QString &proposed, const QString &) {
        captions << caption;
        // Saves under the name the desk proposes, inside the temporary folder, so the test does
        // not depend on what that name is.
        return dir.filePath(proposed);
    });
    QString opened;
    setHaccpViewerForTests([&opened](const QString &file) { opened = file; });
    QDialog desk;
    DeskScope scope = scopeOf(vault);
    // The hook is called without its desk, so an empty dialog is supplied in the scope in its
    // place.
    scope.dialog = &desk;
    const DeskReply reply = exportHaccpColdChainPdf(*vault, scope);
    setSaveFileChooserForTests({});
    setHaccpViewerForTests({});
    QVERIFY2(reply.ok, qPrintable(reply.message));
    QCOMPARE(captions, QStringList{QStringLiteral("Export HACCP Cold-Chain Compliance Log PDF")});
    QVERIFY(!opened.isEmpty());
    QProcess reader;
    reader.start(pdftotext, {QStringLiteral("-layout"), opened, QStringLiteral("-")});
    QVERIFY(reader.waitForFinished(30000));
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("-1.5°C")), qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("EXCURSION ALERT")), 2);
    // The heading cannot disturb this count: it says COMPLIANCE, which does not contain COMPLIANT.
    QCOMPARE(text.count(QStringLiteral("COMPLIANT")), 1);
}

// A file that cannot be written is refused and nothing is opened.
void TestInventoryDesks::coldChainRegisterWriteFailureIsRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY(fresh.open().isEmpty());
    VaultDatabase *vault = fresh.get();
    setSaveFileChooserForTests([](QWidget *, const QString &, const QString &, const QString &) {
        // The folder does not exist, so the file cannot be created there. The chooser still
        // returns a path, which sets this case apart from a person closing the dialog.
        return QStringLiteral("/nonexistent-folder/out.pdf");
    });
    bool opened = false;
    setHaccpViewerForTests([&opened](const QString &) { opened = true; });
    QDialog desk;
    DeskScope scope = scopeOf(vault);
    scope.dialog = &desk;
    const DeskReply reply = exportHaccpColdChainPdf(*vault, scope);
    setSaveFileChooserForTests({});
    setHaccpViewerForTests({});
    QVERIFY(!reply.ok);
    QCOMPARE(reply.title, QStringLiteral("Export Failed"));
    // The flag is set only by the viewer's handler, so it shows that the failed export stopped
    // before anything was opened.
    QVERIFY(!opened);
}

// One reading per register: its row is the log number, the unit, the band,
// the reading and its status, each band limit compliant, one decimal.
void TestInventoryDesks::coldChainRegisterRows_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("reading");
    QTest::addColumn<QStringList>("row");
    QTest::newRow("on the upper limit") << 2.0 << 8.0 << 8.0
                                        << QStringList{"CCL-1", "Vaccine Fridge", "2.0..8.0°C", "8.0°C", "COMPLIANT"};
    QTest::newRow("just above the band")
        << 2.0 << 8.0 << 8.1 << QStringList{"CCL-1", "Vaccine Fridge", "2.0..8.0°C", "8.1°C", "EXCURSION ALERT"};
    // The minus sign must survive into the printed cell; without it -1.5 would read as 1.5,
    // another figure altogether.
    QTest::newRow("below freezing, under the band")
        << 2.0 << 8.0 << -1.5 << QStringList{"CCL-1", "Vaccine Fridge", "2.0..8.0°C", "-1.5°C", "EXCURSION ALERT"};
    QTest::newRow("on the lower limit") << 2.0 << 8.0 << 2.0
                                        << QStringList{"CCL-1", "Vaccine Fridge", "2.0..8.0°C", "2.0°C", "COMPLIANT"};
    // -18.04 is colder than the upper limit of -18.0 and so lies inside the band. Printed to one
    // decimal it reads -18.0, the same as the limit.
    QTest::newRow("a freezer band, to one decimal")
        << -25.0 << -18.0 << -18.04
        << QStringList{"CCL-1", "Vaccine Fridge", "-25.0..-18.0°C", "-18.0°C", "COMPLIANT"};
}

void TestInventoryDesks::coldChainRegisterRows()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("pdftotext is not installed");
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, reading);
    QFETCH(QStringList, row);
    ColdChainTempLog log;
    // The log is built by hand and never stored, so it needs its number given here.
    log.log_number = QStringLiteral("CCL-1");
    log.unit_name = QStringLiteral("Vaccine Fridge");
    log.min_allowed_temp_c = minimum;
    log.max_allowed_temp_c = maximum;
    log.recorded_temp_c = reading;
    // Inspector and corrective action are filled in just so that the last check can show they stay
    // out of the printed register.
    log.inspector_name = QStringLiteral("Inspector Wanjiru");
    log.corrective_action = QStringLiteral("Door closed");
    const QStringList lines = haccpRegisterLines({log});
    QVERIFY(!lines.isEmpty());
    // Lines with no cells are dropped, so that the rows can be counted from the end whatever blank
    // lines the PDF reader adds.
    QStringList rows;
    for (const QString &line : lines)
        if (!registerCellsOf(line).isEmpty()) rows << line;
    const QString text = lines.join(QLatin1Char('\n'));
    // Heading, header and one reading make three lines at the least; a heading that wraps makes
    // more. The check also keeps the index counted from the end within the list.
    QVERIFY2(rows.size() >= 3, qPrintable(text));
    // The heading, however it wraps.
    QVERIFY2(text.simplified().contains(
                 QStringLiteral("Mama Mboga Dairy — HACCP COLD-CHAIN TEMPERATURE COMPLIANCE REGISTER")),
             qPrintable(text));
    // The header and the one reading are the register's last two lines:
    // nothing else (no count, no inspector, no action) is printed.
    QCOMPARE(registerCellsOf(rows.at(rows.size() - 2)), kRegisterHeader);
    QCOMPARE(registerCellsOf(rows.last()), row);
    QVERIFY2(!text.contains(QStringLiteral("Inspector")) && !text.contains(QStringLiteral("Door closed")),
             qPrintable(text));
}

// No reading stored: the heading and the header row only. Readings keep
// the order they were stored in.
void TestInventoryDesks::coldChainRegisterWithoutReadings()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("pdftotext is not installed");
    // An empty register is still written as a file. An empty list here would mean that the writing
    // or the reading failed.
    QStringList lines = haccpRegisterLines({});
    QStringList rows;
    for (const QString &line : lines)
        if (!registerCellsOf(line).isEmpty()) rows << line;
    QVERIFY(!rows.isEmpty());
    QCOMPARE(registerCellsOf(rows.last()), kRegisterHeader);
    QVERIFY2(rows.join(QLatin1Char(' ')).contains(QStringLiteral("HACCP COLD-CHAIN")), qPrintable(rows.join('\n')));

    std::vector<ColdChainTempLog> logs;
    for (const char *unit : {"Milk Cooler", "Butchery Chiller", "Ice Cream Freezer"}) {
        ColdChainTempLog log;
        log.log_number = QStringLiteral("CCL-%1").arg(logs.size() + 1);
        log.unit_name = QString::fromUtf8(unit);
        log.min_allowed_temp_c = 0;
        log.max_allowed_temp_c = 4;
        log.recorded_temp_c = 3;
        logs.push_back(log);
    }
    // With the first and last exchanged the numbers run CCL-3, CCL-2, CCL-1. A register that
    // sorted by number would print them the other way round and be caught; in their natural order
    // it would pass unseen.
    std::swap(logs.front(), logs.back());
    rows.clear();
    // This register is also kept in the pictures' folder, since it has several rows to look at.
    for (const QString &line : haccpRegisterLines(logs, QStringLiteral("haccp-register.pdf")))
        if (!registerCellsOf(line).isEmpty()) rows << line;
    QVERIFY(rows.size() >= 4);
    QCOMPARE(registerCellsOf(rows.at(rows.size() - 3)).value(1), QStringLiteral("Ice Cream Freezer"));
    QCOMPARE(registerCellsOf(rows.at(rows.size() - 2)).value(1), QStringLiteral("Butchery Chiller"));
    QCOMPARE(registerCellsOf(rows.last()).value(1), QStringLiteral("Milk Cooler"));
}

void TestInventoryDesks::rentalOutAndBack_data()
{
    QTest::addColumn<double>("qty");
    QTest::addColumn<int>("daysLate");
    QTest::addColumn<double>("damage");
    QTest::addColumn<double>("refund");
    QTest::newRow("back on time, nothing deducted") << 1.0 << 0 << 0.0 << 5000.0;
    // 2 units × 500 a day × 2 days + 1,000 damage.
    QTest::newRow("two days late with damage") << 2.0 << 2 << 1000.0 << 2000.0;
    // 5,000 less 6,000 would be -1,000; the refund stops at 0 and nothing further is taken from
    // the client here.
    QTest::newRow("damage above the deposit") << 1.0 << 0 << 6000.0 << 0.0;
}

void TestInventoryDesks::rentalOutAndBack()
{
    QFETCH(double, qty);
    QFETCH(int, daysLate);
    QFETCH(double, damage);
    QFETCH(double, refund);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(saveProduct(f.vault(), QStringLiteral("p-tent"), QStringLiteral("Party Tent 6x9"), 4000, 2500, 10));
    QVERIFY(f.open(QStringLiteral("equipment_rentals")));
    f.type(QStringLiteral("client"), QStringLiteral("Baraka Events"));
    f.type(QStringLiteral("equipment"), QStringLiteral("Party Tent 6x9"));
    typeNumber(f.input<QDoubleSpinBox>(QStringLiteral("qty")), qty, 0);
    f.clickPrimary();
    QVERIFY2(deskToast(f.dialog()).value(0).startsWith(QStringLiteral("Rental Checked Out — RNT-")),
             qPrintable(deskToast(f.dialog()).join('|')));
    QCOMPARE(productWithId(f.vault(), QStringLiteral("p-tent")).stock_qty, 10.0 - qty);
    // 1,500 a day for 3 days a unit; the deposit held apart.
    QCOMPARE(f.cell(0, 2), QStringLiteral("Hire KES %1\nDep KES 5,000").arg(QLocale(QLocale::English).toString(4500 * qty, 'f', 0)));
    QCOMPARE(f.input<QLineEdit>(QStringLiteral("client"))->text(), QString());

    // Taken out on 2 March for 3 days, the hire is due on the 5th. Moving the vault's clock to the
    // 7th makes it two days late: 5,000 less 2 × 500 × 2 = 2,000 less 1,000 damage refunds 2,000.
    f.vault()->setFixedNow(QDateTime(QDate(2026, 3, 5).addDays(daysLate), QTime(10, 0), Qt::UTC));
    f.answers.answer = answerNumberAndChoice(damage, 2, QString());
    QVERIFY(f.clickRowButton(0, 0));
    const QString refunded = QLocale(QLocale::English).toString(refund, 'f', 2);
    QCOMPARE(deskToast(f.dialog()).value(1), QStringLiteral("Refund Deposit: KES ") + refunded);
    QCOMPARE(f.cell(0, 4), QStringLiteral("RETURNED · Refund KES ") + QLocale(QLocale::English).toString(refund, 'f', 0));
    QCOMPARE(f.actionText(0), QStringLiteral("Closed"));
    // All units return to the shelf, the damaged hire included: damage is charged to the deposit
    // and not taken from stock.
    QCOMPARE(productWithId(f.vault(), QStringLiteral("p-tent")).stock_qty, 10.0);
    const EquipmentRental back = f.vault()->loadEquipmentRentals(f.vault()->currentTenantId()).at(0);
    QCOMPARE(back.overdue_days, daysLate);
    QCOMPARE(back.deposit_refunded, refund);
}

void TestInventoryDesks::rentalDepositGoesBackByTheTenderPicked_data()
{
    QTest::addColumn<QString>("picked"); // the refund's choice; empty: left as the question offers it
    // The tender is read from the credit note, the document that gives the deposit back, and not
    // from the toast.
    QTest::addColumn<QString>("method"); // the credit note's tender
    // The deposit came by M-Pesa.
    QTest::newRow("left as deposited") << "" << "M-Pesa";
    QTest::newRow("cash picked") << "Cash" << "Cash";
    QTest::newRow("bank transfer picked") << "Bank Transfer" << "Bank Transfer";
}

void TestInventoryDesks::rentalDepositGoesBackByTheTenderPicked()
{
    QFETCH(QString, picked);
    QFETCH(QString, method);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(saveProduct(f.vault(), QStringLiteral("p-gen"), QStringLiteral("Generator 5kVA"), 3000, 2000, 2));
    QVERIFY(f.open(QStringLiteral("equipment_rentals")));
    f.type(QStringLiteral("client"), QStringLiteral("Harusi Events"));
    f.type(QStringLiteral("equipment"), QStringLiteral("Generator 5kVA"));
    choose(f.dialog()->input(QStringLiteral("pay")), QStringLiteral("M-Pesa"));
    f.clickPrimary();
    QVERIFY2(deskToast(f.dialog()).value(0).startsWith(QStringLiteral("Rental Checked Out — RNT-")),
             qPrintable(deskToast(f.dialog()).join('|')));

    // The list is found by its name, so it is the refund's own even if the question holds another.
    // Picking nothing accepts the question as it opened, which the first row relies on.
    f.answers.answer = answerWith([picked](QDialog *dialog) {
        if (!picked.isEmpty()) choose(dialog->findChild<QComboBox *>(QStringLiteral("refund")), picked);
    });
    QVERIFY(f.clickRowButton(0, 0));
    QVERIFY(f.answers.shown.contains(QStringLiteral("As Deposited")));
    // The clock has not moved, so the equipment comes back before it is due and without damage;
    // the whole deposit is returned and just the tender differs between the rows.
    QCOMPARE(deskToast(f.dialog()).value(1), QStringLiteral("Refund Deposit: KES 5,000.00"));
    const auto notes = f.vault()->listDocuments(f.vault()->currentTenantId(), QStringLiteral("credit_note"));
    QCOMPARE(notes.size(), size_t(1));
    QCOMPARE(notes[0].payment_method, method);
    // The deposit alone goes on the credit note: 5,000, with the hire charge left out of it.
    QCOMPARE(notes[0].grand_total, 5000.0);
}

void TestInventoryDesks::kitSoldAtTheDesk()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(saveProduct(f.vault(), QStringLiteral("p-soap"), QStringLiteral("Bath Soap"), 150, 80, 10));
    QVERIFY(saveProduct(f.vault(), QStringLiteral("p-towel"), QStringLiteral("Hand Towel"), 900, 500, 3));
    QVERIFY(f.open(QStringLiteral("product_kits")));
    f.type(QStringLiteral("name"), QStringLiteral("Spa Hamper"));
    typeNumber(f.input<QDoubleSpinBox>(QStringLiteral("price")), 1000, 2);
    f.type(QStringLiteral("product1"), QStringLiteral("Bath Soap"));
    typeNumber(f.input<QDoubleSpinBox>(QStringLiteral("qty1")), 2, 0);
    // The second quantity is not typed; the "× 1" in the row is the desk's starting value.
    f.type(QStringLiteral("product2"), QStringLiteral("Hand Towel"));
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.cell(0, 2), QStringLiteral("Bath Soap × 2  +  Hand Towel × 1"));
    // Bought singly the parts cost 2 × 150 + 900 = 1,200, so a price of 1,000 saves 200.
    QCOMPARE(f.cell(0, 3), QStringLiteral("KES 1,000.00\n(Saves KES 200)"));

    // The payment is asked; cancelling it sells nothing.
    QVERIFY(f.clickRowButton(0, 0));
    // No answer has been set up to this point, so the question is shown and cancelled. The title
    // and prompt checked next prove that it was really asked.
    QCOMPARE(productWithId(f.vault(), QStringLiteral("p-soap")).stock_qty, 10.0);
    QCOMPARE(f.answers.titles.last(), QStringLiteral("Quick Sell Kit Bundle"));
    QCOMPARE(f.answers.prompts.last(), QString::fromUtf8("Sell 1 × Spa Hamper (KES 1,000.00) via:"));
    f.answers.answer = answerNumberAndChoice(0, 0, QStringLiteral("M-Pesa"));
    QVERIFY(f.clickRowButton(0, 0));
    QVERIFY2(deskToast(f.dialog()).value(0).startsWith(QStringLiteral("Kit Sold — ")),
             qPrintable(deskToast(f.dialog()).join('|')));
    QCOMPARE(productWithId(f.vault(), QStringLiteral("p-soap")).stock_qty, 8.0);
    QCOMPARE(productWithId(f.vault(), QStringLiteral("p-towel")).stock_qty, 2.0);
    // Two more kits use the towels up; the next is short of a component:
    // refused whole, nothing taken.
    QVERIFY(f.clickRowButton(0, 0));
    QVERIFY(f.clickRowButton(0, 0));
    QVERIFY(f.clickRowButton(0, 0));
    QCOMPARE(deskToast(f.dialog()).value(0), QStringLiteral("Kit Sale Blocked"));
    QCOMPARE(productWithId(f.vault(), QStringLiteral("p-towel")).stock_qty, 0.0);
    // The first sale left 8 soaps and 2 towels, and two more leave 4 and 0. The last attempt has
    // soap enough but no towel, and the soap still standing at 4 shows that no part of the kit was
    // taken.
    QCOMPARE(productWithId(f.vault(), QStringLiteral("p-soap")).stock_qty, 4.0);
}

void TestInventoryDesks::landedCostAtTheDesk()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(saveProduct(f.vault(), QStringLiteral("p-rice"), QStringLiteral("Basmati Rice 25kg"), 2500, 0, 0));
    QVERIFY(saveProduct(f.vault(), QStringLiteral("p-oil"), QStringLiteral("Cooking Oil 20L"), 3800, 0, 0));
    QVERIFY(f.open(QStringLiteral("landed_cost_studio")));
    f.type(QStringLiteral("product1"), QStringLiteral("Basmati Rice 25kg"));
    f.type(QStringLiteral("product2"), QStringLiteral("Cooking Oil 20L"));
    choose(f.input<QComboBox>(QStringLiteral("basis")), QStringLiteral("Apportion by Line Total Weight (kg)"));
    // Quantities, costs, weights and overheads are left at the desk's starting values, which are
    // the figures of the landedCost test. The results must therefore match its row by weight:
    // 1,700 and 3,250.
    f.clickPrimary();
    QCOMPARE(deskToast(f.dialog()).value(1), QStringLiteral("Total Landed Value: KES 150,000.00"));
    QCOMPARE(f.cell(0, 1), QStringLiteral("Overseas / Regional Export Supplier\nBasis: WEIGHT"));
    QCOMPARE(f.cell(0, 3), QStringLiteral("Basmati Rice 25kg: FOB 1,200.00 → Landed KES 1,700.00/pcs\n"
                                          "Cooking Oil 20L: FOB 2,000.00 → Landed KES 3,250.00/pcs"));
    // FOB is 50 × 1,200 + 20 × 2,000 = 100,000; with the 50,000 of overheads it makes the 150,000
    // in the toast.
    QCOMPARE(f.cell(0, 2), QStringLiteral("FOB KES 100,000\n+Overhead KES 50,000"));
    QCOMPARE(productWithId(f.vault(), QStringLiteral("p-oil")).stock_qty, 20.0);
}

void TestInventoryDesks::screens_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<bool>("dark");
    for (const char *desk : {"equipment_rentals", "landed_cost_studio", "bakery_yield_markdown", "supplier_qc_quarantine"}) {
        QTest::addRow("%s light", desk) << QString::fromLatin1(desk) << false;
        QTest::addRow("%s dark", desk) << QString::fromLatin1(desk) << true;
    }
}

// Each desk with two entries (one a step further), in both themes; saved
// beside the test program (screenshots/) to be looked at.
void TestInventoryDesks::screens()
{
    QFETCH(QString, desk);
    QFETCH(bool, dark);
    applyTheme(qApp, dark);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(saveProduct(f.vault(), QStringLiteral("p-tent"), QStringLiteral("Party Tent 6x9"), 4000, 2500, 10));
    QVERIFY(saveProduct(f.vault(), QStringLiteral("p-chair"), QStringLiteral("Banquet Chair"), 300, 150, 200));
    QVERIFY(f.open(desk));
    // Accepts a question as it is offered, with nothing typed. The inspection below replaces it,
    // since that one needs a number.
    f.answers.answer = answerWith({});
    if (desk == QLatin1String("equipment_rentals")) {
        fillForm(f.dialog(), {QStringLiteral("client=Baraka Events"), QStringLiteral("equipment=Party Tent 6x9")});
        f.clickPrimary();
        // The first hire is returned before the second is entered, so the picture shows a closed
        // row beside an open one.
        QVERIFY(f.clickRowButton(0, 0));
        fillForm(f.dialog(), {QStringLiteral("client=Kilimani Wedding Crew"), QStringLiteral("equipment=Banquet Chair"),
                              QStringLiteral("qty=120")});
        f.clickPrimary();
    } else if (desk == QLatin1String("landed_cost_studio")) {
        fillForm(f.dialog(), {QStringLiteral("product1=Party Tent 6x9")});
        f.clickPrimary();
        fillForm(f.dialog(), {QStringLiteral("product1=Party Tent 6x9"), QStringLiteral("product2=Banquet Chair")});
        f.clickPrimary();
    } else if (desk == QLatin1String("supplier_qc_quarantine")) {
        // The first lot inspected with 8 rejected; its passed-units question is saved too.
        fillForm(f.dialog(), {QStringLiteral("product=Party Tent 6x9")});
        f.clickPrimary();
        // Placed beside the test program and named by theme, so that the light and the dark run do
        // not overwrite each other.
        const QString question = QDir(QCoreApplication::applicationDirPath())
                                     .filePath(QStringLiteral("screenshots/desk-qc-question-%1.png")
                                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        // Types first and takes the picture afterwards, so the question is shown filled in with
        // 42. The folder is made if it is missing, because saving an image does not create one.
        f.answers.answer = answerWith([&question](QDialog *ask) {
            if (auto *spin = ask->findChild<QDoubleSpinBox *>()) typeNumber(spin, 42, 1);
            QDir().mkpath(QFileInfo(question).path());
            QVERIFY(ask->grab().save(question));
        });
        f.answers.text = QStringLiteral("Damaged packaging / failed QC tolerance");
        QVERIFY(f.clickRowButton(0, 0));
        fillForm(f.dialog(), {QStringLiteral("product=Banquet Chair"), QStringLiteral("qty=120")});
        f.clickPrimary();
    } else {
        fillForm(f.dialog(), {QStringLiteral("product=Artisan Sourdough Loaf")});
        f.clickPrimary();
        // Marks the first loaf down before the second product is entered, so one row is a step
        // further than the other.
        QVERIFY(f.clickRowButton(0, 0));
        fillForm(f.dialog(), {QStringLiteral("product=Croissant Tray")});
        f.clickPrimary();
    }
    // Each branch above must leave two entries; a form refused on the way would show up here
    // before a picture is saved.
    QCOMPARE(f.rows(), 2);
    saveDeskShot(f.dialog(), desk, dark, shotFolder());
    // The desk is closed before the theme changes back, so the switch to light is not applied to a
    // window still open.
    f.close();
    applyTheme(qApp, false);
}

QTEST_MAIN(TestInventoryDesks)
#include "tst_inventoryoperationdesks.moc"
