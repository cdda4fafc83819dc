// The inventory desks' writing actions as an operator takes them: the form
// typed and its button pressed, or a row's button. The worked figures reach
// the toast from the stored record, a refusal keeps the workflow's words,
// and an operator without the stock right writes nothing.
#include "DeskFixture.h"

#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/PurchasingModules.h"
#include "records/SalesSideModules.h"
#include "records/access/Permissions.h"
#include "records/industry/ConsignmentInBatch.h"
#include "uikit/ComboFit.h"

#include <QLocale>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Stores a plain product for the current tenant, with only price and stock filled in. Cost price
// and variants keep their defaults, so a cost read later (as in landedCostByValue) comes from the
// action under test. The result of the save is returned for the caller to wrap in QVERIFY.
bool saveProduct(VaultDatabase *vault, const QString &id, const QString &name, double price, double stock)
{
    InventoryItem p;
    p.id = id;
    p.tenant_id = vault->currentTenantId();
    p.name = name;
    p.unit_price = price;
    p.stock_qty = stock;
    return vault->saveInventoryItem(p, false);
}

// Lists the products again on each call, so a test calls it after an action to see what was
// stored. An unknown id gives a default-built item and no failure; where a missing product must be
// told from an empty one, compare its name too.
InventoryItem productWithId(VaultDatabase *vault, const QString &id)
{
    for (const InventoryItem &p : vault->listInventoryItems(vault->currentTenantId(), false))
        if (p.id == id) return p;
    return {};
}

// Answers a row action's small form: the number typed, and the reason when one is given.
std::function<int(QDialog *)> answerNumberAndText(double number, int decimals, const QString &text)
{
    // Captured by value, because the callback runs later, when the row action opens its dialog and
    // these parameters are gone.
    return answerWith([number, decimals, text](QDialog *dialog) {
        if (auto *spin = dialog->findChild<QDoubleSpinBox *>()) typeNumber(spin, number, decimals);
        if (text.isEmpty()) return;
        // A spin box holds a QLineEdit of its own, and findChildren searches the whole tree.
        // Skipping edits whose parent is a spin box keeps the reason from being typed into the
        // number.
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
            if (!qobject_cast<QAbstractSpinBox *>(edit->parentWidget())) QTest::keyClicks(edit, text);
    });
}

// A farmer's delivery typed into the weigh-in desk's form.
QStringList delivery(double gross, double tare, double moisture, double price, double inputs)
{
    // The blanks around the three texts are deliberate: outgrowerIntake expects them trimmed in
    // the record. The order matters too, since other tests overwrite entry 0 (farmer) and entry 2
    // (commodity) by index. arg() writes a double with six significant digits, so 960.4 stays as
    // it is but 1000000 would be typed as 1e+06.
    return {QStringLiteral("farmer=  Wanjiku Mwangi "),
            QStringLiteral("code= FMR-104 "),
            QStringLiteral("commodity= Maize Grain "),
            QStringLiteral("gross=%1").arg(gross),
            QStringLiteral("tare=%1").arg(tare),
            QStringLiteral("moisture=%1").arg(moisture),
            QStringLiteral("price=%1").arg(price),
            QStringLiteral("advance=%1").arg(inputs)};
}

QStringList consignment(const QString &product, double qty, double payout, double price)
{
    // The product is passed on as given, so that callers can vary its case and blanks. The
    // consignor must stay first: consignmentInRefusal replaces entry 0 to blank it.
    return {QStringLiteral("consignor= Kazuri Crafts "), QStringLiteral("product=") + product,
            QStringLiteral("units=%1").arg(qty), QStringLiteral("payout=%1").arg(payout),
            QStringLiteral("sell=%1").arg(price)};
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. Each test, and each row of it, builds its own DeskFixture, which is why
// the expected numbers start again at 0001.
class TestInventoryDeskActions : public QObject {
    Q_OBJECT

private slots:
    void rentalOutAndBack_data();
    void rentalOutAndBack();
    void rentalRefusal();
    void landedCostByValue();
    void tradeInTopUp_data();
    void tradeInTopUp();
    void qcRelease_data();
    void qcRelease();
    void outgrowerIntake_data();
    void outgrowerIntake();
    void outgrowerRefusal_data();
    void outgrowerRefusal();
    void consignmentInIntake();
    void consignmentInRefusal();
    void intakeIntoThePickedVariant_data();
    void intakeIntoThePickedVariant();
    void variantAwaitsAPick_data();
    void variantAwaitsAPick();
    void withoutTheStockRight();
};

// The late fee counts per unit and per day: 2 units x 500 x 1 day late = 1,000. With 300 damage
// 1,300 is kept and 5,000 - 1,300 = 3,700 goes back.
void TestInventoryDeskActions::rentalOutAndBack_data()
{
    QTest::addColumn<double>("damage");
    QTest::addColumn<QString>("refund");
    // 2 units due yesterday, late fee 500 a day, deposit 5,000.
    QTest::newRow("300 damage: 1,300 kept") << 300.0 << "Refund Deposit: KES 3,700.00";
    // 6,000 damage and 1,000 late fee come to 7,000, more than the 5,000 held. The refund stops at
    // zero and does not turn negative.
    QTest::newRow("deduction above the deposit") << 6000.0 << "Refund Deposit: KES 0.00";
}

// Follows one rental through checkout and return on a clock the test sets itself. The stock is
// read after each half: 5 - 2 = 3 while the drills are out, 5 again when they are back.
void TestInventoryDeskActions::rentalOutAndBack()
{
    QFETCH(double, damage);
    QFETCH(QString, refund);
    DeskFixture f;
    QVERIFY(f.opened);
    VaultDatabase *v = f.vault();
    QVERIFY(saveProduct(v, QStringLiteral("p-drill"), QStringLiteral("Hammer Drill"), 5000, 5));
    // The clock has to be fixed before checkout, because the due date is counted from it: 10 April
    // and 1 day of hire give the 2026-04-11 expected in the toast.
    v->setFixedNow(QDateTime(QDate(2026, 4, 10), QTime(9, 0), Qt::UTC));
    QVERIFY(f.open(QStringLiteral("equipment_rentals")));
    f.enter({QStringLiteral("client=  Builders Ltd "), QStringLiteral("equipment=Hammer Drill"), QStringLiteral("qty=2"),
             QStringLiteral("days=1"), QStringLiteral("rate=800"), QStringLiteral("deposit=5000"),
             QStringLiteral("latefee=500")});
    const QStringList out = deskToast(f.dialog());
    QCOMPARE(out.value(0), QStringLiteral("Rental Checked Out — RNT-0001"));
    QVERIFY2(out.value(1).endsWith(QStringLiteral(" · Due 2026-04-11")), qPrintable(out.join('|')));
    QCOMPARE(productWithId(v, QStringLiteral("p-drill")).stock_qty, 3.0);
    // QCOMPARE leaves the test on a mismatch, so front() is reached only once the toast has
    // reported a checkout.
    const EquipmentRental stored = v->loadEquipmentRentals(v->currentTenantId()).front();
    QCOMPARE(stored.item_name, QStringLiteral("Hammer Drill"));

    // One day past the due date, which is what brings in the late fee. Moving this date changes
    // the refunds expected in the data rows.
    v->setFixedNow(QDateTime(QDate(2026, 4, 12), QTime(9, 0), Qt::UTC));
    double most = 0;
    const auto typeDamage = answerNumberAndText(damage, 2, QString());
    // Wraps the usual answer to read the spin box's upper limit before anything is typed. If the
    // form had no spin box, most would stay 0 and the check below would fail.
    f.answers.answer = [&most, typeDamage](QDialog *d) {
        if (auto *box = d->findChild<QDoubleSpinBox *>()) most = box->maximum();
        return typeDamage(d);
    };
    QVERIFY(f.clickRowButton(0, 0));
    QCOMPARE(f.answers.titles.last(), QStringLiteral("Equipment Return & Inspection"));
    QCOMPARE(f.answers.prompts.last(), QStringLiteral("Damage / cleaning deduction (if any) for RNT-0001 (Hammer Drill):"));
    // The limit is far above the 5,000 deposit. A box capped at the deposit could not take the
    // 6,000 of the second row.
    QCOMPARE(most, 9999999.0);
    const QStringList back = deskToast(f.dialog());
    QCOMPARE(back.value(0), QStringLiteral("Equipment Returned — RNT-0001"));
    QCOMPARE(back.value(1), refund);
    // Both units return to stock whatever the deduction was, in the 6,000 row as well.
    QCOMPARE(productWithId(v, QStringLiteral("p-drill")).stock_qty, 5.0);
}

void TestInventoryDeskActions::rentalRefusal()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("equipment_rentals")));
    // Only the client is typed, and as a lone blank. The refusal names three fields at once, so
    // the test shows that such a form is stopped and stores nothing, not which field stopped it.
    f.enter({QStringLiteral("client= ")});
    const QStringList out = deskToast(f.dialog());
    QCOMPARE(out.value(0), QStringLiteral("Rental Checkout Blocked"));
    QCOMPARE(out.value(1), QStringLiteral("Enter client name, positive rental quantity, and daily hire rate."));
    QVERIFY(f.vault()->loadEquipmentRentals(f.vault()->currentTenantId()).empty());
}

// Shares the charges out by value, not by quantity. The goods cost 10 x 100 + 30 x 200 = 7,000 and
// the charges 1,000 + 300 + 100 = 1,400, which is 20 % on each line: 100 becomes 120 and 200
// becomes 240. A split by quantity would add 35 to every unit and give 135 and 235.
void TestInventoryDeskActions::landedCostByValue()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(saveProduct(f.vault(), QStringLiteral("p-a"), QStringLiteral("Tyres"), 500, 0));
    QVERIFY(saveProduct(f.vault(), QStringLiteral("p-b"), QStringLiteral("Rims"), 500, 0));
    QVERIFY(f.open(QStringLiteral("landed_cost_studio")));
    f.enter({QStringLiteral("supplier=Shenzhen Parts"), QStringLiteral("freight=1000"), QStringLiteral("duty=300"),
             QStringLiteral("clearing=100"), QStringLiteral("product1=Tyres"), QStringLiteral("qty1=10"),
             QStringLiteral("fob1=100"), QStringLiteral("product2=Rims"), QStringLiteral("qty2=30"),
             QStringLiteral("fob2=200")});
    const QStringList out = deskToast(f.dialog());
    QCOMPARE(out.value(0), QStringLiteral("Landed-Cost Received — LC-0001"));
    // 7,000 of goods and 1,400 of charges.
    QCOMPARE(out.value(1), QStringLiteral("Total Landed Value: KES 8,400.00"));
    QCOMPARE(productWithId(f.vault(), QStringLiteral("p-a")).cost_price, 120.0);
    QCOMPARE(productWithId(f.vault(), QStringLiteral("p-b")).cost_price, 240.0);
}

// The traded phone is credited at 20,000 in both rows. 85,000 - 20,000 leaves 65,000 to pay and a
// receipt is expected; 15,000 is below the credit, so no receipt may appear.
void TestInventoryDeskActions::tradeInTopUp_data()
{
    QTest::addColumn<double>("gross");
    QTest::addColumn<bool>("receipt");
    QTest::newRow("top-up of 65,000") << 85000.0 << true;
    QTest::newRow("no top-up") << 15000.0 << false;
}

void TestInventoryDeskActions::tradeInTopUp()
{
    QFETCH(double, gross);
    QFETCH(bool, receipt);
    DeskFixture f;
    QVERIFY(f.opened);
    // The device sold comes from the shelf.
    QVERIFY(saveProduct(f.vault(), QStringLiteral("p-a55"), QStringLiteral("Phone A55"), gross, 2));
    QVERIFY(f.open(QStringLiteral("customer_trade_in")));
    f.enter({QStringLiteral("customer="), QStringLiteral("asset=Phone X"), QStringLiteral("grade=Grade B (Good)"),
             QStringLiteral("credit=20000"), QStringLiteral("gross=%1").arg(gross), QStringLiteral("device=Phone A55")});
    const QStringList out = deskToast(f.dialog());
    QCOMPARE(out.value(0), QStringLiteral("Trade-In Completed — TRD-0001"));
    QCOMPARE(out.value(1).contains(QStringLiteral(" · Top-Up Receipt ")), receipt);
    const CustomerTradeIn stored = f.vault()->loadCustomerTradeIns(f.vault()->currentTenantId()).front();
    QCOMPARE(stored.customer_name, QStringLiteral("Walk-in Trade-In Client"));
    QCOMPARE(stored.condition_grade, QStringLiteral("Grade B"));
    // Only the row with a top-up has a document to look up; its number is taken from the stored
    // trade-in.
    if (receipt) {
        FinancialDocument doc;
        QVERIFY(f.vault()->findDocumentByNumber(f.vault()->currentTenantId(), stored.receipt_doc_number, &doc));
        // The upgrade is sold whole, with its 16 % VAT on top as the till
        // charges it: 20,000 of it paid by the traded phone.
        QCOMPARE(doc.tax_total, 13600.0);
        // 85,000 + 13,600. The tax is 16 % of the full 85,000; on the 65,000 top-up alone it would
        // be 10,400.
        QCOMPARE(doc.grand_total, 98600.0);
    }
}

// The asked column holds the titles of the questions in the order they must come, so a question
// too many fails a row just as a missing one does.
void TestInventoryDeskActions::qcRelease_data()
{
    QTest::addColumn<double>("passed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<double>("stockAfter");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("defect");
    const QString units = QStringLiteral("QC Inspection — Passed Units");
    const QString reason = QStringLiteral("QC Rejection Reason");
    // The reason is asked only for rejected units, its usual wording typed in.
    QTest::newRow("all passed: no debit note")
        << 100.0 << "Released +100.0 pcs to stock" << 100.0 << QStringList{units} << QString();
    QTest::newRow("10 rejected") << 90.0 << "Released +90.0 pcs to stock · Issued PRN-0001" << 90.0
                                 << QStringList{units, reason} << "Cracked rims";
}

// Releases a quarantined lot of 100 from one window, then tries it again from a second window
// opened beforehand. Stock starts at 0, so the figure after the release is exactly the number of
// units passed.
void TestInventoryDeskActions::qcRelease()
{
    QFETCH(double, passed);
    QFETCH(QString, message);
    QFETCH(double, stockAfter);
    QFETCH(QStringList, asked);
    QFETCH(QString, defect);
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    QVERIFY(saveProduct(f.vault(), QStringLiteral("p-jars"), QStringLiteral("Glass Jars"), 40, 0));
    SupplierQcLot lot;
    lot.supplier_name = QStringLiteral("Kioo Ltd");
    lot.item_id = QStringLiteral("p-jars");
    lot.received_lot_qty = 100;
    lot.unit_cost = 20;
    QString error;
    QVERIFY2(f.vault()->quarantineSupplierQcLot(tenant, lot, &error), qPrintable(error));
    // A second window shows the same lot, its button still there.
    QWidget owner;
    DeskAnswers staleAnswers;
    // It must be built before the release, while the lot still awaits inspection, or its row would
    // not offer the action. Locals are destroyed in reverse order, so the dialog goes before the
    // answers and the owner it was given pointers to. Its own answers object keeps its questions
    // out of the lists checked on f.answers.
    DeskDialog stale(&owner, f.vault(), *declaredDesk(QStringLiteral("supplier_qc_quarantine")), &staleAnswers);
    QVERIFY(f.open(QStringLiteral("supplier_qc_quarantine")));
    f.answers.answer = answerNumberAndText(passed, 1, QString());
    // The blanks are there to be trimmed: the stored defect is expected as "Cracked rims". In the
    // row where all units pass, the reason is never asked and the stored defect stays empty.
    f.answers.text = QStringLiteral("  Cracked rims ");
    QVERIFY(f.clickRowButton(0, 0));
    QCOMPARE(f.answers.titles, asked);
    QCOMPARE(f.answers.prompts.value(0), QStringLiteral("Units PASSED inspection out of 100.0 pcs (Glass Jars):"));
    if (asked.size() > 1) {
        // 100 - 90 = 10 units rejected, shown with one decimal like the lot size.
        QCOMPARE(f.answers.prompts.value(1),
                 QStringLiteral("10.0 pcs rejected — enter defect reason for Supplier Debit Note (PRN):"));
        QCOMPARE(f.answers.initials, QStringList{QStringLiteral("Damaged packaging / failed QC tolerance")});
    }
    const QStringList out = deskToast(f.dialog());
    QCOMPARE(out.value(0), QStringLiteral("QC Completed — ") + lot.qc_number);
    QCOMPARE(out.value(1), message);
    QCOMPARE(productWithId(f.vault(), QStringLiteral("p-jars")).stock_qty, stockAfter);
    QCOMPARE(f.vault()->loadSupplierQcLots(tenant).at(0).defect_notes, defect);
    // A second release of the same lot keeps the workflow's words.
    staleAnswers.answer = answerNumberAndText(passed, 1, QString());
    staleAnswers.text = QStringLiteral("Cracked rims");
    stale.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stale));
    // Runs the action directly, so that the reply itself can be checked: its ok flag as well as
    // the title and message.
    const DeskReply again = stale.runRowAction(0, 0);
    QVERIFY(!again.ok);
    QCOMPARE(again.title, QStringLiteral("Inspection Blocked"));
    QCOMPARE(again.message, QStringLiteral("This QC Quarantine lot has already been inspected."));
    // Had the second release been booked, the stock would have doubled, from 100 to 200 or from 90
    // to 180.
    QCOMPARE(productWithId(f.vault(), QStringLiteral("p-jars")).stock_qty, stockAfter);
}

void TestInventoryDeskActions::outgrowerIntake_data()
{
    QTest::addColumn<double>("gross");
    QTest::addColumn<double>("tare");
    QTest::addColumn<double>("moisture");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("inputs");
    QTest::addColumn<double>("kg");
    QTest::addColumn<double>("payout"); // 0: no expense booked
    // 105 - 5 = 100 kg net of tare, less 4 % moisture = 96 kg, at 95 a kg = 9,120.
    QTest::newRow("the desk's defaults") << 105.0 << 5.0 << 4.0 << 95.0 << 0.0 << 96.0 << 9120.0;
    // 1,000 - 20 = 980 kg, less 2 % = 960.40 kg, at 50 = 48,020. The 4,000 of inputs already
    // advanced comes off the money, not the weight: 44,020.
    QTest::newRow("inputs set off") << 1000.0 << 20.0 << 2.0 << 50.0 << 4000.0 << 960.40 << 44020.0;
    // The same 48,020 is less than the 50,000 advanced. The payout stops at zero, but the full
    // 960.40 kg still goes into stock.
    QTest::newRow("inputs above the payout") << 1000.0 << 20.0 << 2.0 << 50.0 << 50000.0 << 960.40 << 0.0;
}

// Checks one delivery in the four places it reaches: the delivery record, the stock, the expense
// bill and the toast. They must agree with each other as well as with the worked figures.
void TestInventoryDeskActions::outgrowerIntake()
{
    QFETCH(double, gross);
    QFETCH(double, tare);
    QFETCH(double, moisture);
    QFETCH(double, price);
    QFETCH(double, inputs);
    QFETCH(double, kg);
    QFETCH(double, payout);
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    QVERIFY(f.open(QStringLiteral("outgrower_produce")));
    f.enter(delivery(gross, tare, moisture, price, inputs));
    const QStringList out = deskToast(f.dialog());
    QCOMPARE(out.value(0), QStringLiteral("Outgrower Delivery Intaken — OUT-GRW-0001"));
    const auto stored = f.vault()->loadOutgrowerProduceDeliveries(tenant);
    QCOMPARE(int(stored.size()), 1);
    const OutgrowerProduceDelivery &d = stored.front();
    QCOMPARE(d.farmer_name, QStringLiteral("Wanjiku Mwangi"));
    QCOMPARE(d.farmer_member_code, QStringLiteral("FMR-104"));
    // The weight the toast names is the weight that went into stock.
    const InventoryItem maize = productWithId(f.vault(), d.target_item_id);
    // No product was saved beforehand, so the intake made this one from the commodity typed, with
    // its blanks trimmed.
    QCOMPARE(maize.name, QStringLiteral("Maize Grain"));
    // The weight comes out of floating-point arithmetic, so it is compared within a small
    // tolerance; a failure prints six decimals, enough to show a rounding to two.
    QVERIFY2(qAbs(maize.stock_qty - kg) < 1e-9, qPrintable(QString::number(maize.stock_qty, 'f', 6)));
    const auto bills = f.vault()->listExpenseBills(tenant, QStringLiteral("expense"));
    QCOMPARE(int(bills.size()), payout > 0 ? 1 : 0);
    // With nothing to pay there is no bill, and the delivery's expense number must be empty.
    // QString treats null and empty as equal, so either form passes.
    QCOMPARE(d.expense_number, payout > 0 ? bills.front().ref_number : QString());
    // The amount carries English thousands separators, as in 9,120.00. Without a bill the expected
    // text ends in "Paid KES 0.00 ()", with nothing between the brackets.
    QCOMPARE(out.value(1), QStringLiteral("%1 kg added to stock · Paid KES %2 (%3)")
                               .arg(QString::number(kg, 'f', 2), QLocale(QLocale::English).toString(payout, 'f', 2),
                                    d.expense_number));
    if (payout > 0) QCOMPARE(bills.front().total_amount, payout);
}

void TestInventoryDeskActions::outgrowerRefusal_data()
{
    QTest::addColumn<QString>("farmer");
    QTest::addColumn<double>("tare");
    QTest::addColumn<QString>("message");
    QTest::newRow("no farmer") << "  " << 5.0 << "Enter farmer name and commodity produce name.";
    // 105 - 120 gives a net weight of -15 kg.
    QTest::newRow("tare above gross")
        << "Wanjiku" << 120.0 << "Net payable weight after tare & moisture and buying price per kg must be positive.";
}

void TestInventoryDeskActions::outgrowerRefusal()
{
    QFETCH(QString, farmer);
    QFETCH(double, tare);
    QFETCH(QString, message);
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    QVERIFY(f.open(QStringLiteral("outgrower_produce")));
    QStringList typed = delivery(105, tare, 4, 95, 0);
    // Swaps out the farmer by position, which relies on delivery() listing it first.
    typed[0] = QStringLiteral("farmer=") + farmer;
    f.enter(typed);
    const QStringList out = deskToast(f.dialog());
    QCOMPARE(out.value(0), QStringLiteral("Produce Intake Blocked"));
    QCOMPARE(out.value(1), message);
    QVERIFY(f.vault()->loadOutgrowerProduceDeliveries(tenant).empty());
    // An accepted delivery creates the product it names, so an empty product list shows that the
    // refusal came before any stock was written.
    QVERIFY(f.vault()->listInventoryItems(tenant, false).empty());
    QVERIFY(f.vault()->listExpenseBills(tenant, QStringLiteral("expense")).empty());
}

void TestInventoryDeskActions::consignmentInIntake()
{
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    QVERIFY(f.open(QStringLiteral("consignment_in_stock")));
    f.enter(consignment(QStringLiteral(" Kiondo Basket "), 50, 750, 1050));
    const QStringList out = deskToast(f.dialog());
    QCOMPARE(out.value(0), QStringLiteral("Consignment-In Intaken — CSG-IN-0001"));
    QCOMPARE(out.value(1), QStringLiteral("Added to catalog stock with zero upfront payable"));
    const ConsignmentInBatch batch = f.vault()->loadConsignmentInBatches(tenant).front();
    QCOMPARE(batch.supplier_name, QStringLiteral("Kazuri Crafts"));
    QCOMPARE(batch.item_name, QStringLiteral("Kiondo Basket"));
    QCOMPARE(batch.status, QStringLiteral("active"));
    const InventoryItem basket = productWithId(f.vault(), batch.item_id);
    // The whole batch counts as stock at once, priced at the selling price of 1,050 and not at the
    // 750 due to the consignor.
    QCOMPARE(basket.stock_qty, 50.0);
    QCOMPARE(basket.unit_price, 1050.0);
    // A second batch of the same goods joins the product it made; nothing is owed yet.
    f.enter(consignment(QStringLiteral("kiondo basket"), 12, 750, 1050));
    QCOMPARE(deskToast(f.dialog()).value(0), QStringLiteral("Consignment-In Intaken — CSG-IN-0002"));
    // 50 + 12. The second name was typed in lower case and still has to find the first product,
    // which the count of one below confirms.
    QCOMPARE(productWithId(f.vault(), batch.item_id).stock_qty, 62.0);
    QCOMPARE(int(f.vault()->listInventoryItems(tenant, false).size()), 1);
    QVERIFY(f.vault()->listExpenseBills(tenant, QStringLiteral("expense")).empty());
}

namespace {

// A basket kept in stock by size, ten of each.
InventoryItem kiondoBasket(const QString &tenant, std::initializer_list<const char *> sizes)
{
    InventoryItem basket;
    basket.id = QStringLiteral("basket");
    basket.tenant_id = tenant;
    basket.name = QStringLiteral("Kiondo Basket");
    basket.track_inventory = true;
    for (const char *size : sizes) {
        ProductVariant variant;
        // The id is the size in lower case ("Large" becomes "large"), so the sizes passed in must
        // differ by more than their case.
        variant.id = QString::fromLatin1(size).toLower();
        variant.name = QString::fromLatin1(size);
        // The product's own stock is not set here. The tests expect it to follow from the
        // variants: two sizes of ten read back as 20.
        variant.stock_qty = 10;
        variant.unit_price = 900;
        basket.variants << variant;
    }
    return basket;
}

} // namespace

// Where the product a desk names keeps its stock on variants, the desk lists
// them beside the name and takes the stock into the one picked: it grows,
// the other keeps its own and the product's stock is their sum. A name of a
// product without variants shows no list.
void TestInventoryDeskActions::intakeIntoThePickedVariant_data()
{
    // These rows also feed variantAwaitsAPick, so a desk added here is put through both tests.
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("field"); // the input naming the product
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<double>("added");
    // Lower case and a trailing blank, to show that the name still finds "Kiondo Basket".
    QTest::newRow("consignment batch") << "consignment_in_stock" << "product"
                                       << consignment(QStringLiteral("kiondo basket "), 12, 750, 1050) << 12.0;
    // 60 - 10 = 50 kg, with no moisture to take off, so exactly 50 is added.
    QStringList weighed = delivery(60, 10, 0, 46, 0);
    weighed[2] = QStringLiteral("commodity= KIONDO BASKET");
    QTest::newRow("outgrower delivery") << "outgrower_produce" << "commodity" << weighed << 50.0;
    QTest::newRow("bakery batch") << "bakery_yield_markdown" << "product"
                                  << QStringList{QStringLiteral("product=Kiondo Basket"), QStringLiteral("actual=58")}
                                  << 58.0;
}

void TestInventoryDeskActions::intakeIntoThePickedVariant()
{
    QFETCH(QString, desk);
    QFETCH(QString, field);
    QFETCH(QStringList, typed);
    QFETCH(double, added);
    DeskFixture f;
    QVERIFY(f.opened);
    const InventoryItem basket = kiondoBasket(f.vault()->currentTenantId(), {"Small", "Large"});
    QVERIFY(f.vault()->saveInventoryItem(basket, false));
    QVERIFY(saveProduct(f.vault(), QStringLiteral("mat"), QStringLiteral("Sisal Mat"), 400, 5));
    QVERIFY(f.open(desk));
    // The list's object name is the input's name followed by "variant", as in productvariant or
    // commodityvariant.
    auto *list = f.dialog()->findChild<QComboBox *>(field + QStringLiteral("variant"));
    QVERIFY(list);
    // A product without variants is named first, so that the list has to appear when the name
    // changes, not merely be there from the start.
    f.type(field, QStringLiteral("Sisal Mat"));
    QVERIFY(!list->isVisible()); // a product of one stock
    // Fills the form without sending it, since the variant has to be picked between the typing and
    // the button.
    fillForm(f.dialog(), typed);
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->itemText(0), QStringLiteral("Small"));
    choose(list, QStringLiteral("Large"));
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    const InventoryItem after = productWithId(f.vault(), basket.id);
    QCOMPARE(after.variants.size(), 2);
    QCOMPARE(after.variants.at(0).stock_qty, 10.0);
    QCOMPARE(after.variants.at(1).stock_qty, 10.0 + added);
    // For the consignment row: Small stays at 10, Large goes to 22 and the product to 32.
    QCOMPARE(after.stock_qty, 20.0 + added);
    // The basket and the mat. A third product would mean that the typed name had created a new one
    // and not found the basket.
    QCOMPARE(int(f.vault()->listInventoryItems(f.vault()->currentTenantId(), false).size()), 2);
}

// The list of a product's variants picks none for the operator: it names
// itself until one is picked, an intake left without one is refused with
// the stock's own words and stores nothing, and the list's label (where it
// has one) shows and hides with it.
void TestInventoryDeskActions::variantAwaitsAPick_data() { intakeIntoThePickedVariant_data(); }

void TestInventoryDeskActions::variantAwaitsAPick()
{
    QFETCH(QString, desk);
    QFETCH(QString, field);
    QFETCH(QStringList, typed);
    DeskFixture f;
    QVERIFY(f.opened);
    // The second size is long on purpose: the width check below would prove little with short
    // names.
    const InventoryItem basket = kiondoBasket(f.vault()->currentTenantId(), {"Small", "Extra Large Woven Sisal"});
    QVERIFY(f.vault()->saveInventoryItem(basket, false));
    QVERIFY(f.open(desk));
    auto *list = f.dialog()->findChild<QComboBox *>(field + QStringLiteral("variant"));
    QVERIFY(list);
    QLabel *label = nullptr;
    // Looks for the label by the property that ties it to the list. On a desk without one the
    // pointer stays null, hence the guards further down.
    for (QLabel *l : f.dialog()->findChildren<QLabel *>())
        if (l->property("deskLabelFor").toString() == list->objectName()) label = l;
    fillForm(f.dialog(), typed);
    QVERIFY(list->isVisible());
    // -1 is Qt's index for no choice, the state in which a combo box shows its placeholder text.
    QCOMPARE(list->currentIndex(), -1);
    QVERIFY(!list->placeholderText().isEmpty());
    // Wide enough for its longest variant, as the theme draws it.
    QVERIFY2(list->width() >= comboWidthForEntries(list) - 1,
             qPrintable(QStringLiteral("%1 < %2").arg(list->width()).arg(comboWidthForEntries(list))));
    if (label) QVERIFY(label->isVisible());
    f.clickPrimary();
    QCOMPARE(f.rows(), 0);
    const QStringList toast = deskToast(f.dialog());
    QVERIFY2(toast.join(QLatin1Char(' ')).contains(QStringLiteral("Kiondo Basket")), qPrintable(toast.join('|')));
    // Still the 10 + 10 it started with.
    QCOMPARE(productWithId(f.vault(), basket.id).stock_qty, 20.0);
    // No mat is saved in this test, so the list must also hide for a name that matches no product.
    f.type(field, QStringLiteral("Sisal Mat"));
    QVERIFY(!list->isVisible());
    if (label) QVERIFY(!label->isVisible());
}

// The desk asks a payout of at least 1 a unit; what the form lets through
// and the workflow refuses keeps the workflow's words.
void TestInventoryDeskActions::consignmentInRefusal()
{
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    QVERIFY(f.open(QStringLiteral("consignment_in_stock")));
    auto *payout = f.input<QDoubleSpinBox>(QStringLiteral("payout"));
    QVERIFY(payout);
    // setValue() clamps to the box's range, so the 0 comes back as the minimum of 1.
    payout->setValue(0);
    QCOMPARE(payout->value(), 1.0);
    // All the figures are acceptable here, so the blank consignor put in below is the only reason
    // left for a refusal.
    QStringList typed = consignment(QStringLiteral("Kiondo Basket"), 50, 750, 1050);
    typed[0] = QStringLiteral("consignor=  ");
    f.enter(typed);
    const QStringList out = deskToast(f.dialog());
    QCOMPARE(out.value(0), QStringLiteral("Consignment-In Blocked"));
    QCOMPARE(out.value(1), QStringLiteral("Enter consignor supplier name, item name, and quantity received."));
    QVERIFY(f.vault()->loadConsignmentInBatches(tenant).empty());
    QVERIFY(f.vault()->listInventoryItems(tenant, false).empty());
}

// Takes away one right from an otherwise full set, so the refusals can be put down to that right
// alone. Each desk is tried in turn, and the registers are read at the end.
void TestInventoryDeskActions::withoutTheStockRight()
{
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    // Saved before the role changes, so that the rental has a real product to draw on and the last
    // check has a stock to find untouched.
    QVERIFY(saveProduct(f.vault(), QStringLiteral("p-drill"), QStringLiteral("Hammer Drill"), 5000, 5));
    PermissionMap rights = fullAccessPermissionMap();
    setPermissionLevel(rights, QStringLiteral("inventory.stock_adjust"), 1, false);
    QVERIFY(f.becomeRole(QStringLiteral("auditor"), rights));
    const QList<std::pair<QString, QStringList>> entries = {
        {QStringLiteral("equipment_rentals"),
         {QStringLiteral("client=Builders Ltd"), QStringLiteral("equipment=Hammer Drill"), QStringLiteral("qty=1"),
          QStringLiteral("rate=800")}},
        {QStringLiteral("customer_trade_in"), {QStringLiteral("asset=Phone X"), QStringLiteral("credit=100")}},
        {QStringLiteral("outgrower_produce"), delivery(105, 5, 4, 95, 0)},
        {QStringLiteral("consignment_in_stock"), consignment(QStringLiteral("Kiondo Basket"), 5, 750, 1050)},
    };
    for (const auto &[desk, typed] : entries) {
        QVERIFY(f.open(desk));
        // The desk shows its register only: the form's button takes nothing in.
        fillForm(f.dialog(), typed);
        // Calls submit() itself and does not click, so the form must refuse the entry even when
        // its button is bypassed.
        const DeskReply reply = f.dialog()->submit();
        QVERIFY2(!reply.ok, qPrintable(desk));
        QCOMPARE(deskToast(f.dialog()).value(0), QStringLiteral("View-only access"));
    }
    QVERIFY(f.vault()->loadEquipmentRentals(tenant).empty());
    QVERIFY(f.vault()->loadCustomerTradeIns(tenant).empty());
    QVERIFY(f.vault()->loadOutgrowerProduceDeliveries(tenant).empty());
    QVERIFY(f.vault()->loadConsignmentInBatches(tenant).empty());
    // Only the drill. Neither the maize nor the basket named in the entries may have been created.
    QCOMPARE(int(f.vault()->listInventoryItems(tenant, false).size()), 1);
    QCOMPARE(productWithId(f.vault(), QStringLiteral("p-drill")).stock_qty, 5.0);
}

// The moc include below has to stay: the Q_OBJECT class is declared in this .cpp, and without its
// generated code the program would not link.
QTEST_MAIN(TestInventoryDeskActions)
#include "tst_inventorydeskactions.moc"
