// The inventory page's gate desks as a storekeeper meets them: the worked
// weighbridge ticket to the cent, its gate, the two frames (a headline over a
// card, or one bare row), and the row actions that move a record on — each
// refused where its family's rule says so, with the evidence typed, never
// assumed. Screens of a card desk and a row desk in both themes are saved to
// be looked at.
#include "BooksCheck.h"
#include "DeskFixture.h"
#include "ShotFolder.h"

#include "desks/engine/DeskMaterialsInput.h"
#include "desks/engine/DeskProductPicker.h"

#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/industry/WeighbridgeTonnageTicket.h"
#include "uikit/Theme.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLayout>
#include <QScrollBar>

#include <algorithm>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// One step of a row action: clicked on the row's painted button as a person
// would, or handed to the binding straight from the rows as they were drawn
// before (a second click from a table another desk has moved on).
struct Step {
    // Chooses the road through rowActions: false presses the painted button and reads the toast,
    // true calls the binding's act with the rows loaded earlier and reads its reply directly.
    bool stale = false;
    // The number the desk's binding knows the action by; its meaning changes from desk to desk. On
    // the cylinder desk 0 re-certifies, 1 dispatches and 2 brings the vessel back to the depot
    // floor.
    int action = 0;
    QStringList answers; // "input=value" typed into the question
    bool ok = true;
    // Matched from the start so that a number following it can be left off. Left empty on a
    // clicked step it demands more: rowActions then expects no toast at all.
    QString title;       // the toast's title starts so
    // Left empty it matches whatever message came, since every string contains the empty one.
    QString message;     // the toast's message holds this
    QStringList cells;   // "column=text" of the first row afterwards; column -1: the action cell
};

// Builds a step that goes through the painted button. The values are listed in the order Step
// declares its members, so a member added or moved there must be followed here and in again().
Step click(int action, const QStringList &answers, bool ok, const QString &title, const QString &message = {},
           const QStringList &cells = {})
{
    return {false, action, answers, ok, title, message, cells};
}

// Builds a step that acts on rows loaded earlier. It is meant for refusals, so ok is fixed at
// false, and the cell list stays empty: nothing is compared in the table afterwards.
Step again(int action, const QStringList &answers, const QString &title, const QString &message)
{
    return {true, action, answers, false, title, message, {}};
}

// The answers a question hands on when `pairs` are typed into it.
DeskForm answersFor(const DeskQuestion &question, const QStringList &pairs)
{
    DeskForm form;
    // One value is pushed for each input, in the question's own order, because a DeskForm carries
    // its values by position and not by name. An input no pair mentions must still get its
    // starting value, or the later ones would slide into the wrong place.
    for (const DeskInput &input : question.inputs) {
        // The starting value lives in a different member by kind: initial for a text, value for
        // the others, and the first listed item for a payment. That is how a payment question
        // answered with no pairs still carries a tender.
        QVariant value = input.kind == DeskInputKind::Text ? QVariant(input.initial) : QVariant(input.value);
        if (input.kind == DeskInputKind::Payment) value = input.items.value(0);
        // The name is the part before the first equals sign and the value everything after it, so
        // a value may hold further equals signs. When two pairs name one input the later wins; a
        // pair naming no input of the question is passed over.
        for (const QString &pair : pairs)
            if (pair.section(QLatin1Char('='), 0, 0) == input.name) value = pair.section(QLatin1Char('='), 1);
        form.values.push_back(value);
    }
    return form;
}

void compareCells(const DeskFixture &f, const QStringList &cells)
{
    for (const QString &pair : cells) {
        const int column = pair.section(QLatin1Char('='), 0, 0).toInt();
        // Taken from the first equals sign to the end. For "3=12.0% (Target <= 12.0%)" the column
        // is 3 and the expected text "12.0% (Target <= 12.0%)", with its own equals sign kept.
        const QString expected = pair.section(QLatin1Char('='), 1);
        // A negative column reads the action cell, so "-1=" says that cell shows no text, while
        // "-1=✓ Cleared" says the record is finished.
        const QString shown = column < 0 ? f.actionText(0) : f.cell(0, column);
        QVERIFY2(shown == expected, qPrintable(QStringLiteral("column %1: '%2', not '%3'").arg(column).arg(shown, expected)));
    }
}

// Finds the document whose number a table cell shows. The cell is taken by value because the tick
// is cut from it before the search. When nothing is found the blank document goes back, so a
// caller tests doc_number before trusting the other fields.
FinancialDocument documentNamed(const DeskFixture &f, QString cell)
{
    FinancialDocument doc;
    cell.remove(QStringLiteral("✓ "));
    f.vault()->findDocumentByNumber(f.vault()->currentTenantId(), cell.trimmed(), &doc);
    return doc;
}

} // namespace

// Both types must be known to Qt's meta-type system before a QList of steps can be a test column
// and be fetched again. The macro has to stand at global scope, which is why it follows the
// unnamed namespace.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(QList<Step>)

class TestInventoryDesks : public QObject {
    Q_OBJECT

private slots:
    void weighbridgeWorkedTicket();
    void weighbridgeGate_data();
    void weighbridgeGate();
    void frames_data();
    void frames();
    void rowActions_data();
    void rowActions();
    void runtimeServiceNow();
    void screens_data();
    void screens();
    void aRoastNamesTheMaterialsItUsed_data();
    void aRoastNamesTheMaterialsItUsed();
};

// 28.4 t in, 10.4 t out at 1,500 a tonne: 18 t net, billed 27,000.00 and
// receipted for exactly that, under the plate as the law reads it.
void TestInventoryDesks::weighbridgeWorkedTicket()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("weighbridge_tonnage")));
    // Typed in small letters with blanks on both sides; the row must show it as KDG 719T. Nothing
    // else is typed, so weights, rate, load and tender are the desk's own starting values.
    f.type(QStringLiteral("plate"), QStringLiteral("  kdg 719t "));
    f.clickPrimary();
    const QStringList toast = deskToast(f.dialog());
    QCOMPARE(toast.value(0), QStringLiteral("Weighbridge Dispatched — WBR-TON-0001"));
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.cell(0, 0), QStringLiteral("WBR-TON-0001"));
    QCOMPARE(f.cell(0, 1), QStringLiteral("KDG 719T — 20mm Crushed Ballast"));
    QCOMPARE(f.cell(0, 2), QStringLiteral("28.40 - 10.40 = 18.00 t"));
    QCOMPARE(f.cell(0, 3), QStringLiteral("KES 27,000.00"));
    QVERIFY(f.cell(0, 4).startsWith(QStringLiteral("✓ ")));
    const FinancialDocument receipt = documentNamed(f, f.cell(0, 4));
    QVERIFY2(!receipt.doc_number.isEmpty(), qPrintable(f.cell(0, 4)));
    QCOMPARE(toast.value(1), QStringLiteral("Receipt ") + receipt.doc_number);
    // 28.40 less 10.40 is 18.00 t, and 18 at 1,500 is 27,000. The receipt is fetched from the
    // vault by the number in the row, so row, toast and stored document are held to one another.
    QCOMPARE(receipt.grand_total, 27000.0);
    QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));

    // The plate goes; the figures stay, so a second tipper of the same load is one click.
    QVERIFY(f.input<QLineEdit>(QStringLiteral("plate"))->text().isEmpty());
    QCOMPARE(f.input<QDoubleSpinBox>(QStringLiteral("gross"))->value(), 28.4);
    // The first ticket was paid by M-Pesa, the tender the desk starts with. Changing it here shows
    // that the receipt follows the box and not a fixed tender.
    choose(f.input<QComboBox>(QStringLiteral("tender")), QStringLiteral("Cash"));
    f.type(QStringLiteral("plate"), QStringLiteral("KCB 100A"));
    f.clickPrimary();
    QCOMPARE(f.rows(), 2);
    // The new ticket is read from row 0, so the newest record stands at the top of the table.
    QCOMPARE(f.cell(0, 0), QStringLiteral("WBR-TON-0002"));
    QCOMPARE(documentNamed(f, f.cell(0, 4)).payment_method, QStringLiteral("Cash"));
}

void TestInventoryDesks::weighbridgeGate_data()
{
    QTest::addColumn<QString>("plate");
    QTest::addColumn<double>("gross");
    QTest::addColumn<double>("tare");
    // Each row breaks one condition and leaves the others met. Here the net weight is 20.0 - 20.0
    // = 0, which must be refused as firmly as the negative 12.0 - 15.5 = -3.5 of the next row.
    QTest::newRow("tare equal to gross") << "KDG 719T" << 20.0 << 20.0;
    QTest::newRow("tare above gross") << "KDG 719T" << 12.0 << 15.5;
    // The weights are the good ones of the worked ticket, so only the plate can cause the refusal.
    // Four blanks are not an empty text, so a plain test for emptiness before trimming would let
    // them through.
    QTest::newRow("plate of blanks") << "    " << 28.4 << 10.4;
}

void TestInventoryDesks::weighbridgeGate()
{
    QFETCH(QString, plate);
    QFETCH(double, gross);
    QFETCH(double, tare);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("weighbridge_tonnage")));
    f.type(QStringLiteral("plate"), plate);
    typeNumber(f.input<QDoubleSpinBox>(QStringLiteral("gross")), gross, 2);
    typeNumber(f.input<QDoubleSpinBox>(QStringLiteral("tare")), tare, 2);
    f.clickPrimary();
    const QStringList toast = deskToast(f.dialog());
    QCOMPARE(toast.value(0), QStringLiteral("Weighbridge Blocked"));
    QCOMPARE(toast.value(1),
             QStringLiteral("Enter tipper plate, ensure Gross > Tare tonnes, and set positive rate/tonne."));
    // The vault is asked as well as the table: an empty table alone would not show that no ticket
    // was stored.
    QVERIFY(f.vault()->loadWeighbridgeTonnageTickets(f.vault()->currentTenantId()).empty());
    QCOMPARE(f.rows(), 0);
    // What was typed stays for the correction.
    QCOMPARE(f.input<QLineEdit>(QStringLiteral("plate"))->text(), plate);
    QCOMPARE(f.input<QDoubleSpinBox>(QStringLiteral("tare"))->value(), tare);
}

void TestInventoryDesks::frames_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<bool>("card");
    // The rows come from the declared desks themselves, so a desk newly declared with either of
    // the two inventory layouts is tested without a line being added here.
    for (const DeskSpec *spec : declaredDesks()) {
        if (spec->layout == DeskLayout::InventoryCard || spec->layout == DeskLayout::InventoryRow)
            QTest::newRow(qPrintable(spec->name)) << spec->name << (spec->layout == DeskLayout::InventoryCard);
    }
}

// A card desk: its headline over a "Card" frame holding one row, the
// reference in bold, no sideways scrolling. A row desk: no headline, the
// inputs straight in the dialog with the row margins.
void TestInventoryDesks::frames()
{
    QFETCH(QString, desk);
    QFETCH(bool, card);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    const DeskSpec &spec = f.dialog()->spec();
    auto *headline = f.dialog()->findChild<QLabel *>(QStringLiteral("CardTitle"));
    // One comparison covers both frames: the headline must be there for a card and missing for a
    // row. It also ends the test when a card has none, before the pointer is followed on the next
    // line.
    QCOMPARE(headline != nullptr, card);
    if (card) QCOMPARE(headline->text(), spec.heading);
    QCOMPARE(f.dialog()->findChild<QFrame *>(QStringLiteral("Card")) != nullptr, card);
    QCOMPARE(f.dialog()->layout()->contentsMargins(), card ? QMargins(24, 22, 24, 20) : QMargins(20, 18, 20, 18));
    QCOMPARE(f.dialog()->table()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // A one-row form (no input on a further row, none captioned as in a
    // grid): every input and then the button in reading order, left to right
    // on one line, going on to a further line only where the screen is too
    // narrow for the row.
    const bool oneLine = std::all_of(spec.inputs.begin(), spec.inputs.end(), [](const DeskInput &input) {
        return input.row == 0 && input.label.isEmpty();
    });
    if (oneLine) {
        // Inputs and button may sit in different parent widgets, so each position is mapped to the
        // dialog's coordinates before any two are compared.
        const QRect button(f.dialog()->primaryButton()->mapTo(f.dialog(), QPoint(0, 0)),
                           f.dialog()->primaryButton()->size());
        QRect last;
        int lines = 1;
        // Says whether a widget comes after the last one in reading order. Two widgets share a
        // line when their centres lie closer than the taller one's height, and then the left edge
        // must grow. For a height of 36, centres 4 apart are one line and centres 44 apart are
        // two; in the second case the line is counted and the top must lie lower.
        const auto follows = [&](const QRect &at) {
            if (last.isNull()) return true;
            if (qAbs(at.center().y() - last.center().y()) < std::max(at.height(), last.height()))
                return at.left() > last.left();
            ++lines;
            return at.top() > last.top();
        };
        for (const DeskInput &input : spec.inputs) {
            QWidget *widget = f.dialog()->input(input.name);
            QVERIFY(widget);
            if (widget->isHidden()) continue; // a product's variants, listed once a product with them is named
            const QRect at(widget->mapTo(f.dialog(), QPoint(0, 0)), widget->size());
            QVERIFY2(follows(at), qPrintable(input.name));
            last = at;
        }
        QVERIFY(follows(button));
        const int room = f.dialog()->screen()->availableGeometry().width();
        // The count rises only when a widget was found on a lower line. On a screen narrower than
        // 1920 wrapping is accepted and just the order has been checked.
        if (room >= 1920) QCOMPARE(lines, 1);
    }
    for (const DeskInput &input : spec.inputs) QVERIFY2(f.dialog()->input(input.name), qPrintable(input.name));
    QCOMPARE(spec.columns.front().bold, card);
    QCOMPARE(f.dialog()->table()->verticalHeader()->defaultSectionSize(), spec.rowHeight);
    // The size is tested first, since a desk with one column has no element 1 to read.
    if (!card) QVERIFY(spec.columns.size() > 1 && spec.columns[1].stretch);
}

void TestInventoryDesks::rowActions_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QStringList>("form");
    QTest::addColumn<QDate>("testDue"); // CYL-FLT: the hydro-test date typed; others: none
    QTest::addColumn<QList<Step>>("steps");

    // 2026-03-02 is the fixture's today.
    QTest::newRow("CYL-FLT an expired vessel is refused for dispatch, then re-certified")
        << "cylinder_fleet_hydro" << QStringList{"serial=k-lpg-50kg-9921"} << QDate(2025, 6, 30)
        << QList<Step>{
               again(1, {"customer=Serena Hotel"}, "Dispatch Blocked",
                     "Safety Block: Hydrostatic pressure test expired on 2025-06-30"),
               click(0, {}, true, "Hydro-Test Re-Certified — CYL-FLT-0001", "K-LPG-50KG-9921",
                     {"3=Depot Refill Floor", "4=2031-03-02 (1826d)"}),
               click(1, {"customer=  Serena Hotel "}, true, {}, {}, {"3=Serena Hotel"}),
               click(2, {}, true, {}, {}, {"3=Depot Refill Floor"}),
           };
    // A name of blanks counts as no name. The vessel must still stand on the depot floor with its
    // test date untouched: from 2026-03-02 to 2029-01-01 are 1,036 days.
    QTest::newRow("CYL-FLT a dispatch without a customer stores nothing")
        << "cylinder_fleet_hydro" << QStringList{"serial=IBC-1000-77"} << QDate(2029, 1, 1)
        << QList<Step>{click(1, {"customer=   "}, false, "Dispatch Client", "Customer",
                             {"3=Depot Refill Floor", "4=2029-01-01 (1036d)"})};
    // The second release is handed the rows loaded before the first one, in which the lot is still
    // unbilled. The refusal therefore has to come from what is stored now and not from what the
    // table showed.
    QTest::newRow("WHS-STR released once, a second release refused")
        << "third_party_storage_billing" << QStringList{"depositor=Mara Fresh Exporters", "commodity=Hass Avocados"}
        << QDate()
        << QList<Step>{click(0, {"days=30"}, true, "Storage Billed — WHS-STR-0001", "Invoice ",
                             {"2=25 × 30d", "3=KES 49,000"}),
                       again(0, {"days=30"}, "Storage Release Blocked",
                             "This 3PL storage lot has already been released and billed.")};
    QTest::newRow("SAW-KIL 12.0 % is at the target and releases")
        << "sawmill_kiln_batches" << QStringList{"species=Cypress Structural 4x2"} << QDate()
        << QList<Step>{click(0, {"moisture=12.0"}, true, "Released to Retail Yard — SAW-KIL-0001",
                             "Cypress Structural 4x2", {"3=12.0% (Target <= 12.0%)", "-1=✓ In Retail Stock"}),
                       again(0, {"moisture=11"}, "Kiln Gate Blocked",
                             "This seasoned timber batch is already in the retail yard.")};
    // A refusal that still writes: the cell moves from the 22.0% a new batch shows to the 12.1%
    // just measured, while the action cell shows no finished mark.
    QTest::newRow("SAW-KIL 12.1 % stays in the kiln with the reading kept")
        << "sawmill_kiln_batches" << QStringList{"species=Cypress Structural 4x2"} << QDate()
        << QList<Step>{click(0, {"moisture=12.1"}, false, "Kiln Gate Blocked",
                             "Timber moisture is 12.1% vs target <= 12.0%", {"3=12.1% (Target <= 12.0%)", "-1="})};
    // An emptied reading must not pass as 0 %, which would lie below the target. The cell keeps
    // its 22.0%, so nothing was recorded either.
    QTest::newRow("SAW-KIL no reading taken releases nothing")
        << "sawmill_kiln_batches" << QStringList{"species=Cypress Structural 4x2"} << QDate()
        << QList<Step>{click(0, {"moisture="}, false, "Test MC", "Measured moisture %",
                             {"3=22.0% (Target <= 12.0%)", "-1="})};
    // The first release takes 50 of the 80 units and leaves 30.0; the second takes those last 30
    // although a full step is 50. The third uses rows in which 30 were still held, and even one
    // unit is more than the nothing that is left.
    QTest::newRow("BND-WHS the last partial lot clears the bond")
        << "bonded_customs_warehouse" << QStringList{"importer=Athi River Steel Ltd", "units=80"} << QDate()
        << QList<Step>{click(0, {"entry=EXB-2026-000114"}, true, "Ex-Bond Released", "Invoice ",
                             {"2=30.0 / 80.0", "3=KES 126,000", "4=Under Customs Bond"}),
                       click(0, {"entry=EXB-2026-000131"}, true, "Ex-Bond Released", "Invoice ",
                             {"2=0.0 / 80.0", "4=Fully Ex-Bonded", "-1=✓ Cleared"}),
                       again(0, {"entry=EXB-2026-000140", "units=1"}, "Ex-Bond Blocked",
                             "exceeds remaining cargo under customs bond")};
    // The same omission on both roads: through the button the question refuses under its own
    // title, and handed straight to the binding the desk's rule refuses it.
    QTest::newRow("BND-WHS an empty entry reference releases nothing")
        << "bonded_customs_warehouse" << QStringList{"importer=Athi River Steel Ltd"} << QDate()
        << QList<Step>{click(0, {"entry=  "}, false, "Ex-Bond 50u", "Ex-Bond Entry Ref", {"2=200.0 / 200.0"}),
                       again(0, {"entry="}, "Ex-Bond Blocked", "Paid Customs Ex-Bond Entry Ref is mandatory")};
    QTest::newRow("RAD-IMG released under the sign-off typed in the form")
        << "diagnostic_radiology"
        << QStringList{"patient=Achieng Otieno · MRI Lumbar Spine", "signoff= KMPDC-RAD-881 "} << QDate()
        << QList<Step>{click(0, {}, true, "Radiology Report Released", "RAD-IMG-0001",
                             {"2=Co-Pay KES 5700 · Ins 22800", "3=✓ KMPDC-RAD-881", "-1=✓ Released"})};
    QTest::newRow("RAD-IMG no sign-off typed releases nothing")
        << "diagnostic_radiology" << QStringList{"patient=Achieng Otieno · MRI Lumbar Spine"} << QDate()
        << QList<Step>{click(0, {}, false, "Radiology Sign-Off Gate Blocked", "Licensed radiologist",
                             {"3=Pending Radiologist", "-1="})};
    // The second payment names no tender, so answersFor supplies the first one listed; the refusal
    // must be about the settled bonus and not about a missing answer.
    QTest::newRow("FAC-GRD the bonus is paid once")
        << "factory_produce_grading" << QStringList{"grower=Wanjiku Mwangi"} << QDate()
        << QList<Step>{click(0, {"tender=Cash"}, true, "Grower Bonus Paid", "Voucher EXP-"),
                       again(0, {}, "Bonus Blocked", "has already been settled")};
}

void TestInventoryDesks::rowActions()
{
    QFETCH(QString, desk);
    QFETCH(QStringList, form);
    QFETCH(QDate, testDue);
    QFETCH(QList<Step>, steps);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    fillForm(f.dialog(), form);
    if (testDue.isValid()) f.input<QDateEdit>(QStringLiteral("hydro"))->setDate(testDue);
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    // Loaded once the record is saved, so that a list of steps beginning with a stale one has a
    // row to act on.
    std::unique_ptr<DeskRows> before = f.dialog()->spec().binding->load(*f.vault(), f.dialog()->scope());
    for (const Step &step : steps) {
        // Toasts of the step before are cleared first, or deskToast could report an old one as
        // this step's answer.
        dropDeskToasts(f.dialog());
        DeskReply reply;
        if (step.stale) {
            const DeskSpec &spec = f.dialog()->spec();
            const DeskQuestion question = spec.binding->question(*before, 0, step.action, f.dialog()->scope());
            reply = spec.binding->act(*f.vault(), f.dialog()->scope(), *before, 0, step.action,
                                      answersFor(question, step.answers));
        } else {
            // Loaded afresh just before the click and then left alone. A stale step that follows
            // thus holds the rows as they stood before this click changed the record.
            before = f.dialog()->spec().binding->load(*f.vault(), f.dialog()->scope());
            const QStringList answers = step.answers;
            f.answers.answer = answerWith([answers](QDialog *question) { fillForm(question, answers); });
            QVERIFY2(f.clickRowButton(0, step.action), "the row offers the step");
            const QStringList toast = deskToast(f.dialog());
            reply.title = toast.value(0);
            reply.message = toast.value(1);
            // An empty title passes the startsWith check below whatever the toast says, so the
            // silence has to be demanded here.
            if (step.title.isEmpty()) QVERIFY2(toast.isEmpty(), qPrintable(toast.join(QLatin1Char('|'))));
        }
        if (step.stale) QVERIFY(!reply.ok);
        QVERIFY2(reply.title.startsWith(step.title), qPrintable(reply.title));
        QVERIFY2(reply.message.contains(step.message), qPrintable(reply.message));
        compareCells(f, step.cells);
    }
}

// "Service Now" posts the preventive service with the reading and moves the
// next service 250 hours on; without it the kept due reading is overdue.
void TestInventoryDesks::runtimeServiceNow()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("equipment_runtime_meters")));
    f.type(QStringLiteral("equipment"), QStringLiteral("250kVA Perkins Generator"));
    f.clickPrimary();
    QCOMPARE(f.cell(0, 2), QStringLiteral("+260.0 hrs (at 1260.0h)"));
    QCOMPARE(f.cell(0, 3), QStringLiteral("2.00 L/hr"));
    QCOMPARE(f.cell(0, 4), QStringLiteral("OVERDUE SERVICE!"));
    QCOMPARE(f.dialog()->model()->index(0, 4).data(Qt::ForegroundRole).value<QColor>(), QColor("#DC2626"));
    // Without the service box ticked nothing may reach the books, which makes the single expense
    // found further down the work of the second entry alone.
    QVERIFY(f.vault()->listExpenseBills(f.vault()->currentTenantId(), QStringLiteral("expense")).empty());

    f.input<QCheckBox>(QStringLiteral("service"))->click();
    f.type(QStringLiteral("equipment"), QStringLiteral("Borehole Pump #1"));
    f.clickPrimary();
    QCOMPARE(f.rows(), 2);
    // The reading of 1,260 hours plus 250 gives 1,510.
    QCOMPARE(f.cell(0, 4), QStringLiteral("Next @ 1,510h"));
    QCOMPARE(f.dialog()->model()->index(0, 4).data(Qt::ForegroundRole).value<QColor>(), QColor("#059669"));
    const std::vector<ExpenseBill> expenses =
        f.vault()->listExpenseBills(f.vault()->currentTenantId(), QStringLiteral("expense"));
    QCOMPARE(int(expenses.size()), 1);
    QCOMPARE(expenses.front().total_amount, 18000.0);
    QCOMPARE(expenses.front().expense_account_code, QStringLiteral("6300"));
}

void TestInventoryDesks::screens_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QStringList>("form");
    QTest::addColumn<bool>("dark");
    for (bool dark : {false, true}) {
        const char *theme = dark ? "dark" : "light";
        QTest::addRow("weighbridge, %s", theme) << "weighbridge_tonnage" << QStringList{"plate=KDG 719T"} << dark;
        QTest::addRow("cylinders, %s", theme) << "cylinder_fleet_hydro" << QStringList{"serial=K-LPG-50KG-9921"} << dark;
        QTest::addRow("bonded warehouse, %s", theme)
            << "bonded_customs_warehouse" << QStringList{"importer=Athi River Steel Ltd"} << dark;
    }
}

void TestInventoryDesks::screens()
{
    QFETCH(QString, desk);
    QFETCH(QStringList, form);
    QFETCH(bool, dark);
    applyTheme(qApp, dark);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    f.enter(form);
    QCOMPARE(f.rows(), 1);
    f.enter(form);
    saveDeskShot(f.dialog(), desk, dark, shotFolder());
    // The theme belongs to the whole application, so it is put back to light for the tests that
    // follow.
    applyTheme(qApp, false);
}

// The roastery's form asks which materials the roast used: a line is added,
// its product typed and picked and its quantity set, as an operator would.
// The desk's defaults roast 41 kg into 164 packs at 420 (68,880); the shop's
// flour is held at 150 a unit.
void TestInventoryDesks::aRoastNamesTheMaterialsItUsed_data()
{
    QTest::addColumn<double>("used");         // units of flour named; 0: no line
    QTest::addColumn<bool>("saved");
    QTest::addColumn<double>("flourLeft");
    QTest::addColumn<double>("differences"); // Stock Differences moved by, debit positive
    QTest::addColumn<bool>("dark");
    // The figures are 164 packs at 420 = 68,880. With no materials named all of it is credited to
    // Stock Differences. Naming 100 units of flour at 150 accounts for 15,000 of it and leaves
    // 53,880.
    QTest::newRow("no materials named: the whole roast on Stock Differences")
        << 0.0 << true << 200.0 << -68880.0 << false;
    QTest::newRow("100 units of flour named") << 100.0 << true << 100.0 << -53880.0 << false;
    QTest::newRow("100 units of flour named, dark") << 100.0 << true << 100.0 << -53880.0 << true;
    // 250 units against 200 on the shelf: the roast is refused whole, so neither the flour nor the
    // account moves.
    QTest::newRow("more flour than the shelf holds") << 250.0 << false << 200.0 << 0.0 << false;
}

void TestInventoryDesks::aRoastNamesTheMaterialsItUsed()
{
    QFETCH(double, used);
    QFETCH(bool, saved);
    QFETCH(double, flourLeft);
    QFETCH(double, differences);
    QFETCH(bool, dark);
    applyTheme(qApp, dark);
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    QVERIFY(stockShop(*f.vault(), tenant));
    QVERIFY(f.open(QStringLiteral("coffee_roastery_batches")));
    auto *materials = qobject_cast<DeskMaterialsInput *>(f.dialog()->input(QStringLiteral("used")));
    QVERIFY(materials);
    if (used > 0) {
        QTest::mouseClick(materials->addButton(), Qt::LeftButton);
        QCOMPARE(materials->lineCount(), 1);
        QTest::keyClicks(materials->picker(0), QStringLiteral("Flour 2kg"));
        QVERIFY(materials->picker(0)->pick(QStringLiteral("stock-flour")));
        materials->quantity(0)->setValue(used);
    }
    // Read after the shop is stocked and before the roast is saved, so that the difference taken
    // at the end holds the roast's own posting and no earlier balance.
    const double before = debitBalances(*f.vault(), tenant)[QStringLiteral("1290")];
    if (used > 0 && saved) saveDeskShot(f.dialog(), QStringLiteral("coffee_roastery_batches_materials"), dark, shotFolder());
    f.clickPrimary();
    QCOMPARE(f.rows(), saved ? 1 : 0);
    if (!saved) {
        QCOMPARE(deskToast(f.dialog()).value(0), QStringLiteral("Roastery QC Blocked"));
        QCOMPARE(materials->lineCount(), 1); // kept, to be put right
    } else {
        QCOMPARE(materials->lineCount(), 0); // the next roast names its own
    }
    InventoryItem flour;
    for (const InventoryItem &item : f.vault()->listInventoryItems(tenant, false))
        if (item.id == QLatin1String("stock-flour")) flour = item;
    QCOMPARE(flour.stock_qty, flourLeft);
    QCOMPARE(debitBalances(*f.vault(), tenant)[QStringLiteral("1290")] - before, differences);
    applyTheme(qApp, false);
}

// Supplies main() with the application object the widgets need. The moc file is included below it
// because a class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestInventoryDesks)
#include "tst_inventorydesks.moc"
