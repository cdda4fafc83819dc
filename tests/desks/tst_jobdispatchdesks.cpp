// The workshop's job cards and the delivery dispatch as a cashier meets
// them: a spare part picked at intake leaves stock and is billed on
// collection (an invoice on credit, a receipt otherwise); the printed job
// card is read back by pdftotext and its QR code by ZBar; the recipient's
// code is shown once, at creation, and a delivery settles only with it.
#include "DeskFixture.h"
#include "ShotFolder.h"

#include "../services/PdfText.h"
#include "PdfHeadings.h"

#include "data/desks/ServiceJobFigures.h"
#include "data/staff/StaffPinHash.h"
#include "desks/engine/DeskProductPicker.h"
#include "desks/pos/hooks/ServiceHooks.h"
#include "records/Documents.h"
#include "records/Plans.h"
#include "records/Products.h"
#include "records/SalesModules.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/Theme.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QStringListModel>
#include <QTemporaryDir>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Builds a taxable 16 % catalogue item without saving it; the caller hands it to
// saveInventoryItem. The sku is the id in capitals, so "p-pad" gets "P-PAD". The price is before
// tax: a part at 1,000 adds 1,160 to a bill.
InventoryItem part(const QString &tenant, const QString &id, const QString &name, double price, double stock)
{
    InventoryItem p;
    p.id = id;
    p.tenant_id = tenant;
    p.name = name;
    p.sku = id.toUpper();
    p.unit_price = price;
    p.stock_qty = stock;
    p.tax_rate = 16;
    p.is_taxable = true;
    return p;
}

// Reads stock from the vault and not from the desk, so a test sees what was stored. An id that is
// not listed gives -1, which cannot be mistaken for a product that has sold out.
double stockOf(VaultDatabase *vault, const QString &id)
{
    for (const InventoryItem &p : vault->listInventoryItems(vault->currentTenantId(), false))
        if (p.id == id) return p.stock_qty;
    return -1;
}

// Picks a product in a picker as a person would: its name typed, the
// suggestion highlighted, Return.
void pickProduct(DeskProductPicker *picker, const QString &typed, const QString &name)
{
    // A failed check in a helper marks the test as failed but returns from the helper alone; the
    // calling test carries on with its next line.
    QVERIFY(picker);
    picker->clear();
    // Sent as key events because a line edit runs its completer on typing, not on text set by
    // code.
    QTest::keyClicks(picker, typed);
    QAbstractItemView *popup = picker->completer()->popup();
    const QStringList labels = picker->suggestions()->stringList();
    int row = -1;
    // The dash after the name makes it match whole: "Brake Pads" does not take a label that starts
    // "Brake Pads Rear — ". The index found here is used as the row in the popup below, so
    // suggestions and popup must list the same entries in the same order.
    for (int i = 0; i < labels.size(); ++i)
        if (labels[i].startsWith(name + QStringLiteral(" — "))) row = i;
    QVERIFY2(row >= 0, qPrintable(labels.join(QLatin1Char('|'))));
    popup->setCurrentIndex(popup->model()->index(row, 0));
    QTest::keyClick(popup, Qt::Key_Return);
    // Waits for the text to become the bare product name, as the choice may reach the field only
    // after events have been processed.
    QTRY_COMPARE(picker->text(), name);
}

// A job card taken in at the desk: labour 1,500 and one brake pad set of
// 1,000 at 16 % from stock.
void intakeJob(DeskFixture &f, const QString &customer)
{
    // The catalogue must already hold "Brake Pads", or the pick below finds no suggestion. With it
    // the card comes to 1,500 + 1,000 × 1.16 = 2,660, the total the tests expect in the table, on
    // the bill and in the PDF.
    fillForm(f.dialog(), {QStringLiteral("customer=") + customer, QStringLiteral("phone=0711000222"),
                          QStringLiteral("asset=Toyota Prado"), QStringLiteral("serial=KDM 110A"),
                          QStringLiteral("fault=Brakes squeal"), QStringLiteral("labour=1500")});
    // The part is picked through the suggestions and not written by fillForm, since a name that
    // matches no product gets the card refused. The lower-case "pads" also shows that a word from
    // inside the name is enough to find it.
    pickProduct(f.input<DeskProductPicker>(QStringLiteral("part")), QStringLiteral("pads"),
                QStringLiteral("Brake Pads"));
    f.clickPrimary();
}

// The code the dispatch desk showed once, read off its dialog.
struct CodeWatch {
    // Gathers one entry for each answered dialog that holds a RecipientCode label, so its size
    // tells how many times a code was shown and its entries which codes they were.
    QStringList shown;
    std::function<int(QDialog *)> answer()
    {
        // The returned function keeps a pointer to this object, so the CodeWatch has to stay
        // alive, and in place, for as long as the fixture may still call the answer.
        return [this](QDialog *dialog) {
            // Dialogs without the label pass through unrecorded, so the same answer can stay
            // installed for a whole test, whatever else the desk asks.
            if (auto *code = dialog->findChild<QLabel *>(QStringLiteral("RecipientCode"))) shown << code->text();
            return answerWith(nullptr)(dialog);
        };
    }
};

// Takes a delivery in at the open desk; a cod of 0 makes it prepaid. The recipient's name carries
// &, < and > so that the gate pass test can tell whether such characters survive the way to the
// page.
void createDispatch(DeskFixture &f, double cod)
{
    // The amount is written with two decimals, so 1200 is typed as "1200.00" and 0 as "0.00".
    fillForm(f.dialog(), {QStringLiteral("recipient=Achieng & Co <Ltd>"), QStringLiteral("phone=0722333444"),
                          QStringLiteral("address=Kilimani, Argwings Kodhek Rd"), QStringLiteral("vehicle=KMFD 412T"),
                          QStringLiteral("cod=") + QString::number(cod, 'f', 2)});
    // The rider is a combo box that takes free text: the name is typed into its line edit, which
    // is cleared first so that nothing preset runs into it.
    auto *rider = f.input<QComboBox>(QStringLiteral("rider"));
    rider->lineEdit()->clear();
    QTest::keyClicks(rider->lineEdit(), QStringLiteral("Brian Rider"));
    f.clickPrimary();
}

} // namespace

// The tests drive a desk through its form, row actions and dialogs, then check both the table and
// the vault behind it, as a right-looking row proves nothing about what was stored. What would
// stop for a person, such as a question or a file chooser, is answered by functions set
// beforehand.
class TestJobDispatchDesks : public QObject {
    Q_OBJECT

private slots:
    void init() { setSaveFileChooserForTests(nullptr); }
    void cleanup()
    {
        // The hooks outlive the test that set them, while their functions refer to that test's
        // local variables. QtTest runs cleanup even after a check has failed and returned early,
        // so no later test can call into a finished one.
        setSaveFileChooserForTests(nullptr);
        setServiceDocumentOpenerForTests(nullptr);
    }
    // QtTest finds the tests through these slots and pairs them by name: a slot with a _data
    // partner runs once for each row the partner adds, and one without runs once. Renaming one of
    // a pair must rename the other.
    void jobCardPartAndBill_data();
    void jobCardPartAndBill();
    void jobCardStatusInRow_data();
    void jobCardStatusInRow();
    void jobCardUnknownPartRefused();
    void jobCardSearch_data();
    void jobCardSearch();
    void jobCardFormOpensClean_data();
    void jobCardFormOpensClean();
    void jobCardHeaderAndSearchBox();
    void jobCardPdf();
    void dispatchCodeShownOnce();
    void dispatchDelivery_data();
    void dispatchDelivery();
    void shots_data();
    void shots();
};

void TestJobDispatchDesks::jobCardPartAndBill_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("docType");
    QTest::addColumn<QString>("status");
    // docType names the list of documents searched after billing, so a bill filed under the wrong
    // type leaves that list empty and fails the count.
    QTest::newRow("cash: a paid receipt") << "Cash" << "receipt" << "paid";
    QTest::newRow("M-Pesa: a paid receipt") << "M-Pesa" << "receipt" << "paid";
    QTest::newRow("on credit: an unpaid invoice") << "On Credit" << "invoice" << "unpaid";
}

void TestJobDispatchDesks::jobCardPartAndBill()
{
    QFETCH(QString, method);
    QFETCH(QString, docType);
    QFETCH(QString, status);
    // A new fixture for each row of data: the number JOB-0001 and the single table row expected
    // below hold only if no card was taken in before.
    DeskFixture f;
    QVERIFY(f.opened);
    const QString t = f.vault()->currentTenantId();
    // Two products are in the catalogue but one is picked, so the stock checks can tell a right
    // deduction (6 to 5) from one that hits the wrong product.
    QVERIFY(f.vault()->saveInventoryItem(part(t, "p-pad", "Brake Pads", 1000, 6), false));
    QVERIFY(f.vault()->saveInventoryItem(part(t, "p-oil", "Engine Oil", 3500, 9), false));
    QVERIFY(f.open(QStringLiteral("service_job_cards")));
    intakeJob(f, QStringLiteral("Wanjiru Motors"));
    // The toast comes as a list, title first. value(0) gives an empty text when there is no toast,
    // so the comparison fails cleanly where a plain index would run past the end.
    QCOMPARE(deskToast(f.dialog()).value(0), QStringLiteral("Job Card Created — JOB-0001"));
    // The part left stock at intake, the other product did not move.
    QCOMPARE(stockOf(f.vault(), "p-pad"), 5.0);
    QCOMPARE(stockOf(f.vault(), "p-oil"), 9.0);
    QCOMPARE(f.rows(), 1);
    // 1,500 labour + 1,000 × 1.16.
    QCOMPARE(f.cell(0, 4), QStringLiteral("KES 2,660.00"));
    QCOMPARE(f.cell(0, 2), QStringLiteral("Toyota Prado [KDM 110A]\nBrakes squeal"));

    const DeskSpec &spec = f.dialog()->spec();
    // Has to be set before the action runs, because the payment question opens and is answered
    // inside runRowAction.
    f.answers.answer = answerWith([&](QDialog *ask) { fillForm(ask, {QStringLiteral("method=") + method}); });
    const DeskReply reply = f.dialog()->runRowAction(0, deskActionNamed(spec, QStringLiteral("Bill & Collect")));
    QVERIFY2(reply.ok, qPrintable(reply.message));
    // Read from the vault again, because the reply alone does not prove that a document was
    // posted.
    const std::vector<FinancialDocument> docs = f.vault()->listDocuments(t, docType);
    QCOMPARE(docs.size(), size_t(1));
    QCOMPARE(docs[0].status, status);
    QCOMPARE(docs[0].grand_total, 2660.0);
    QCOMPARE(reply.title, QStringLiteral("Job Completed — ") + docs[0].doc_number);
    // Collected: billed once, its status greyed out, only the PDF left to
    // offer and the bill's number in a green pill beside it.
    const QAbstractItemModel *model = f.dialog()->model();
    QCOMPARE(f.cell(0, 3), QStringLiteral("Collected"));
    QVERIFY(model->index(0, 3).data(DeskTableModel::ChoiceLockedRole).toBool());
    const QModelIndex actions = model->index(0, f.dialog()->model()->actionColumn());
    // The mask holds one bit for each action, at the action's index in the spec: index 2 would be
    // 1u << 2 = 4. Comparing the whole mask, and not one bit of it, proves that no other action is
    // still offered.
    QCOMPARE(actions.data(DeskTableModel::ActionMaskRole).toUInt(),
             1u << deskActionNamed(spec, QStringLiteral("Export / Print A4 Job Card PDF")));
    QCOMPARE(actions.data(DeskTableModel::PillTextRole).toString(), docs[0].doc_number);
    QCOMPARE(actions.data(DeskTableModel::PillColourRole).value<QColor>(), QColor(QStringLiteral("#059669")));
    // rgba(16, 185, 129, 0.14)
    QCOMPARE(actions.data(DeskTableModel::PillWashRole).value<QColor>().name(QColor::HexArgb), QStringLiteral("#2410b981"));
    QCOMPARE(actions.data(DeskTableModel::PillGlyphRole).toInt(), 0xF00C);
    QCOMPARE(f.vault()->loadServiceJobCards(t)[0].status, QStringLiteral("collected"));
    // Still 5 and not 4: the part left stock at intake, and billing must not take it a second
    // time.
    QCOMPARE(stockOf(f.vault(), "p-pad"), 5.0);
}

void TestJobDispatchDesks::jobCardStatusInRow_data()
{
    // The caption in the row and the value in the vault differ, as "In Progress" and "in_progress"
    // do, so both are given. "Received" has no row because a new card starts there.
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("stored");
    QTest::newRow("diagnosing") << "Diagnosing" << "diagnosing";
    QTest::newRow("in progress") << "In Progress" << "in_progress";
    QTest::newRow("ready") << "Ready" << "ready";
    // Handed back without a bill.
    QTest::newRow("collected") << "Collected" << "collected";
}

// The status is picked in the card's own row: saved at once and shown there,
// with no toast; the rest of the row stays as drawn until the table is read
// again, when a collected card's status is greyed out and its bill button gone.
void TestJobDispatchDesks::jobCardStatusInRow()
{
    QFETCH(QString, picked);
    QFETCH(QString, stored);
    DeskFixture f;
    QVERIFY(f.opened);
    const QString t = f.vault()->currentTenantId();
    QVERIFY(f.open(QStringLiteral("service_job_cards")));
    // A customer and an asset are enough for a card to be accepted; phone, fault, labour and part
    // may stay empty.
    fillForm(f.dialog(), {QStringLiteral("customer=Peter Kamau"), QStringLiteral("asset=HP EliteBook 840")});
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.cell(0, 3), QStringLiteral("Received"));
    // Clears the toast left by the intake, so that the later check for no toast speaks of the
    // status change alone.
    dropDeskToasts(f.dialog());

    // A click on the drop-down opens it over the cell, every status offered in workflow order.
    QTableView *view = f.dialog()->table();
    const QModelIndex status = f.dialog()->model()->index(0, 3);
    // The click goes to the viewport because a table view takes its mouse events there, and
    // visualRect gives the cell in the viewport's coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(status).center());
    auto *combo = view->findChild<QComboBox *>(QStringLiteral("DeskRowChoice"));
    QVERIFY(combo);
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
    QCOMPARE(offered, (QStringList{"Received", "Diagnosing", "In Progress", "Ready", "Collected"}));
    QCOMPARE(combo->currentText(), QStringLiteral("Received"));
    // Setting the index from code does not emit activated, which Qt keeps for a choice made by the
    // user, so the next line emits it by hand.
    combo->setCurrentIndex(combo->findText(picked));
    emit combo->activated(combo->currentIndex());
    // Carries out pending deleteLater calls now, so that an editor closed by the choice is really
    // gone before the row is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(f.vault()->loadServiceJobCards(t).at(0).status, stored);
    QCOMPARE(f.cell(0, 3), picked);
    QVERIFY(deskToast(f.dialog()).isEmpty());
    const int bill = deskActionNamed(f.dialog()->spec(), QStringLiteral("Bill & Collect"));
    // Asks the model afresh at each call, as the mask is compared before and after the reload; a
    // value kept from the first call would hide the change.
    const auto offers = [&] {
        return f.dialog()->model()->index(0, f.dialog()->model()->actionColumn()).data(DeskTableModel::ActionMaskRole)
            .toUInt();
    };
    // Holds for the "collected" row too: the choice alone does not redraw the actions, so the bill
    // button goes with the reload that follows.
    QVERIFY(offers() & (1u << bill));
    f.dialog()->reload();
    QCOMPARE(f.cell(0, 3), picked);
    const bool collected = stored == QLatin1String("collected");
    // The masked value is the bit itself, 4 for index 2 and not 1, so it is turned into a bool
    // before being compared with one.
    QCOMPARE(bool(offers() & (1u << bill)), !collected);
    QCOMPARE(f.dialog()->model()->index(0, 3).data(DeskTableModel::ChoiceLockedRole).toBool(), collected);
    // A card handed back unbilled carries no bill's number.
    QVERIFY(f.dialog()->model()->index(0, f.dialog()->model()->actionColumn())
                .data(DeskTableModel::PillTextRole).toString().isEmpty());
}

void TestJobDispatchDesks::jobCardUnknownPartRefused()
{
    DeskFixture f;
    QVERIFY(f.opened);
    const QString t = f.vault()->currentTenantId();
    QVERIFY(f.vault()->saveInventoryItem(part(t, "p-pad", "Brake Pads", 1000, 6), false));
    QVERIFY(f.open(QStringLiteral("service_job_cards")));
    // "Brake Caliper" is put in the field without picking a suggestion, and the catalogue holds
    // nothing by that name.
    fillForm(f.dialog(), {QStringLiteral("customer=Wanjiru Motors"), QStringLiteral("asset=Toyota Prado"),
                          QStringLiteral("labour=800"), QStringLiteral("part=Brake Caliper")});
    f.clickPrimary();
    const QStringList toast = deskToast(f.dialog());
    QCOMPARE(toast.value(0), QStringLiteral("Job Card Blocked"));
    QVERIFY2(toast.value(1).startsWith(QStringLiteral("Enter a spare part")), qPrintable(toast.value(1)));
    QCOMPARE(f.rows(), 0);
    // Checked in the vault as well as in the table, so a card that was saved but not listed would
    // still be caught.
    QVERIFY(f.vault()->loadServiceJobCards(t).empty());
    QCOMPARE(f.input<QLineEdit>(QStringLiteral("customer"))->text(), QStringLiteral("Wanjiru Motors"));
    // Cleared, the part is left out and the card is labour only.
    f.input<QLineEdit>(QStringLiteral("part"))->clear();
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.cell(0, 4), QStringLiteral("KES 800.00"));
    // Neither the refused card nor the labour-only one touched the stock, so all 6 remain.
    QCOMPARE(stockOf(f.vault(), "p-pad"), 6.0);
}

// The search reads the card's own fields, the technician's name among them
// (shown in no cell), and none of its diagnosis notes.
void TestJobDispatchDesks::jobCardSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("a technician") << "otieno" << QStringList{QStringLiteral("Wanjiku Auto Spares")};
    QTest::newRow("a plate, in other letters") << "kdm" << QStringList{QStringLiteral("Wanjiku Auto Spares")};
    QTest::newRow("a fault") << "screen cracked" << QStringList{QStringLiteral("Baraka Mobile")};
    // The expected names stand in alphabetical order because the test sorts what it finds before
    // comparing.
    QTest::newRow("a status both cards have") << "received"
                                             << QStringList{QStringLiteral("Baraka Mobile"),
                                                            QStringLiteral("Wanjiku Auto Spares")};
    QTest::newRow("a word of the notes only") << "rotor" << QStringList{};
    // Typed words must all be found on the same card. "otieno" is on the Wanjiku card and "screen"
    // on the Baraka one, so together they find nothing.
    QTest::newRow("a technician and another's fault") << "otieno screen" << QStringList{};
    QTest::newRow("nothing typed") << "" << QStringList{QStringLiteral("Baraka Mobile"),
                                                       QStringLiteral("Wanjiku Auto Spares")};
}

void TestJobDispatchDesks::jobCardSearch()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    // Writes cards straight to the vault, past the form, so that a card can carry diagnosis notes.
    // The status is left at its default, which is what the "received" row of the data searches
    // for.
    const auto store = [&](const QString &customer, const QString &plate, const QString &fault,
                           const QString &technician, const QString &notes) {
        ServiceJobCard card;
        card.customer_name = customer;
        card.asset_description = QStringLiteral("Toyota Prado");
        card.serial_or_plate = plate;
        card.reported_fault = fault;
        card.technician_name = technician;
        card.diagnosis_notes = notes;
        return f.vault()->saveServiceJobCard(tenant, card, false);
    };
    QVERIFY(store(QStringLiteral("Wanjiku Auto Spares"), QStringLiteral("KDM 110A"), QStringLiteral("Brakes squeal"),
                  QStringLiteral("Otieno Mwangi"), QString()));
    QVERIFY(store(QStringLiteral("Baraka Mobile"), QString(), QStringLiteral("Screen cracked"),
                  QStringLiteral("Achieng"), QStringLiteral("Rotor warped, skim both discs")));
    QVERIFY(f.open(QStringLiteral("service_job_cards")));
    // With an empty text no key is sent, so that row checks the list as it stands before any
    // search.
    QTest::keyClicks(f.dialog()->searchField(), typed);
    QStringList listed;
    // The customer's name is the first line of column 1; what follows the line break is cut off
    // before comparing.
    for (int row = 0; row < f.rows(); ++row) listed << f.cell(row, 1).section(QLatin1Char('\n'), 0, 0);
    listed.sort();
    QCOMPARE(listed, found);
}

// The new card's form opens clean every time, as a new form does: after a
// card taken in and after a Cancel; a refused card keeps what was typed, to
// be put right.
void TestJobDispatchDesks::jobCardFormOpensClean_data()
{
    // ok tells whether the desk's question is accepted, stored how many cards the vault should
    // then hold, and kept whether the typed values should still be in the form.
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("kept");
    QTest::newRow("taken in") << true << QString() << 1 << false;
    QTest::newRow("cancelled") << false << QString() << 0 << false;
    // Accepted and yet not stored: the refusal comes from the part, not from the cashier, which is
    // why this row alone keeps the form.
    QTest::newRow("refused: a part not in the catalogue") << true << QStringLiteral("no such part") << 0 << true;
}

void TestJobDispatchDesks::jobCardFormOpensClean()
{
    QFETCH(bool, ok);
    QFETCH(QString, part);
    QFETCH(int, stored);
    QFETCH(bool, kept);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("service_job_cards")));
    // With an empty part this writes "part=", which leaves the field empty and the card labour
    // only.
    fillForm(f.dialog(), {QStringLiteral("customer=Wanjiku Auto Spares"), QStringLiteral("asset=Toyota Prado"),
                          QStringLiteral("fault=Brakes squeal"), QStringLiteral("technician=Otieno Mwangi"),
                          QStringLiteral("labour=1500"), QStringLiteral("part=") + part});
    // Pressing the button raises a question before the card is saved; rejecting it stands for
    // Cancel. The other rows keep the fixture's own answer.
    if (!ok) f.answers.answer = [](QDialog *) { return int(QDialog::Rejected); };
    f.clickPrimary();
    QCOMPARE(int(f.vault()->loadServiceJobCards(f.vault()->currentTenantId()).size()), stored);
    // What the form shows when it opens next.
    const QStringList typed = {QStringLiteral("Wanjiku Auto Spares"), QStringLiteral("Toyota Prado"),
                               QStringLiteral("Brakes squeal"), QStringLiteral("Otieno Mwangi")};
    const QStringList shown = {f.input<QLineEdit>(QStringLiteral("customer"))->text(),
                               f.input<QLineEdit>(QStringLiteral("asset"))->text(),
                               f.input<QLineEdit>(QStringLiteral("fault"))->text(),
                               f.input<QLineEdit>(QStringLiteral("technician"))->text()};
    // The cleared form is compared with four empty texts, one for each field read above, so a
    // field added to one list must be added to the other and to the count.
    QCOMPARE(shown, kept ? typed : QStringList(4, QString()));
    QCOMPARE(f.input<QDoubleSpinBox>(QStringLiteral("labour"))->value(), kept ? 1500.0 : 0.0);
    QCOMPARE(f.input<DeskProductPicker>(QStringLiteral("part"))->text(), kept ? part : QString());
}

// The desk's button stands in the header row beside the info panel, and the
// search box carries its glyph and the height it is given.
void TestJobDispatchDesks::jobCardHeaderAndSearchBox()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("service_job_cards")));
    QPushButton *button = f.dialog()->primaryButton();
    QFrame *panel = nullptr;
    // The name SubtlePanel may be shared by other frames, so the one taken must be visible and a
    // direct child of the dialog.
    for (QFrame *frame : f.dialog()->findChildren<QFrame *>(QStringLiteral("SubtlePanel")))
        if (frame->isVisible() && frame->parentWidget() == f.dialog()) panel = frame;
    QVERIFY(panel);
    // Both rectangles are mapped to the dialog's coordinates; positions relative to different
    // parents could not be compared.
    const QRect at(button->mapTo(f.dialog(), QPoint(0, 0)), button->size());
    const QRect beside(panel->mapTo(f.dialog(), QPoint(0, 0)), panel->size());
    // QRect's right() is the last column inside the rectangle, so being greater than it means that
    // the two do not share a pixel. The numbers in the message show the layout when the check
    // fails.
    QVERIFY2(at.left() > beside.right() && at.top() >= beside.top() && at.bottom() <= beside.bottom(),
             qPrintable(QStringLiteral("button at %1,%2 %3x%4, panel at %5,%6 %7x%8")
                            .arg(at.x())
                            .arg(at.y())
                            .arg(at.width())
                            .arg(at.height())
                            .arg(beside.x())
                            .arg(beside.y())
                            .arg(beside.width())
                            .arg(beside.height())));
    // Two pixels of play, as centres are whole numbers and heights of different parity cannot line
    // up exactly.
    QVERIFY(qAbs(at.center().y() - beside.center().y()) <= 2);
    QVERIFY(button->height() >= 42);
    QLineEdit *search = f.dialog()->searchField();
    QVERIFY(search->height() >= 38);
    QVERIFY(search->isClearButtonEnabled());
    // Its own glyph beside the clear button Qt adds.
    QList<QAction *> glyphs;
    // Qt lists its clear button among the field's actions under this internal name. If Qt changed
    // the name, the count below would become 2 although the desk had not changed.
    for (QAction *action : search->actions())
        if (action->objectName() != QLatin1String("_q_qlineeditclearaction")) glyphs << action;
    QCOMPARE(glyphs.size(), 1);
    QVERIFY(!glyphs.first()->icon().isNull());
}

void TestJobDispatchDesks::jobCardPdf()
{
    DeskFixture f;
    QVERIFY(f.opened);
    const QString t = f.vault()->currentTenantId();
    QVERIFY(f.vault()->saveInventoryItem(part(t, "p-pad", "Brake Pads", 1000, 6), false));
    QVERIFY(f.open(QStringLiteral("service_job_cards")));
    // The name carries &, < and >, which must come out in the PDF as typed, neither swallowed as
    // markup nor shown in escaped form.
    intakeJob(f, QStringLiteral("Otieno & Sons <Garage>"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("card.pdf"));
    QString proposed;
    // Takes the place of the save dialog: it notes the file name the desk proposes and answers
    // with a path in the temporary folder, which is deleted with its contents when the test ends.
    setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
        proposed = name;
        return path;
    });
    QStringList opened;
    // Records the path in place of starting a PDF viewer.
    setServiceDocumentOpenerForTests([&](const QString &p) { opened << p; });
    const DeskReply reply = f.dialog()->runRowAction(0, deskActionNamed(f.dialog()->spec(), QStringLiteral("Export / Print A4 Job Card PDF")));
    QVERIFY2(reply.ok, qPrintable(reply.message));
    QCOMPARE(reply.title, QStringLiteral("PDF saved"));
    QCOMPARE(proposed, QStringLiteral("JOB-0001_JobCard.pdf"));
    QCOMPARE(opened, QStringList{path});
    // Rounded to whole millimetres, as a PDF measures in points: an A4 width of 595 points is
    // about 209.9 mm, not exactly 210.
    QCOMPARE(pdfPageSizeMm(path).toSize(), QSize(210, 297));
    const QString text = pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("#JOB-0001")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Otieno & Sons <Garage>")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("KES 2,660.00")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Brake Pads")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("&amp;")));
    // The column headings must come out of the page with their words whole, so a column too narrow
    // for its heading fails here.
    const QStringList broken = headingWordsBroken(
        text, {QStringLiteral("ITEM / SERVICE DESCRIPTION"), QStringLiteral("QTY"), QStringLiteral("AMOUNT")});
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char(' ')) + QStringLiteral(" broken in:\n") + text));
    // The page as printed, to be looked at.
    QDir().mkpath(shotFolder());
    // With -singlefile the page number is left out of the name, so the picture is
    // jobcard-pdf-page.png.
    runPoppler(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-png"),
                                            QStringLiteral("-singlefile"), path,
                                            shotFolder() + QStringLiteral("/jobcard-pdf-page")});
    // The QR code carries the stored texts unescaped and the plain total.
    QCOMPARE(pdfQrCodes(path, 1, 300),
             QStringList{QStringLiteral("SOLVANTA-JOB|JOB-0001|Otieno & Sons <Garage>|KDM 110A|2660.00")});

    // An unwritable place: refused, nothing opened.
    opened.clear();
    // The folder "missing" was never created, so the file cannot be written there. The list of
    // opened files was emptied just before, so anything in it afterwards comes from this attempt.
    setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) {
        return dir.filePath(QStringLiteral("missing/folder/card.pdf"));
    });
    const DeskReply failed = f.dialog()->runRowAction(0, deskActionNamed(f.dialog()->spec(), QStringLiteral("Export / Print A4 Job Card PDF")));
    QVERIFY(!failed.ok);
    QVERIFY(opened.isEmpty());
}

void TestJobDispatchDesks::dispatchCodeShownOnce()
{
    DeskFixture f;
    QVERIFY(f.opened);
    CodeWatch watch;
    f.answers.answer = watch.answer();
    QVERIFY(f.open(QStringLiteral("delivery_dispatch")));
    createDispatch(f, 1200);
    QCOMPARE(deskToast(f.dialog()).value(0), QStringLiteral("Dispatch Created — DSP-0001"));
    QCOMPARE(watch.shown.size(), 1);
    const QString code = watch.shown[0];
    // Four digits with no leading zero, so 1000 to 9999; a code read as a number and written back
    // keeps its form.
    QVERIFY2(QRegularExpression(QStringLiteral("^[1-9][0-9]{3}$")).match(code).hasMatch(), qPrintable(code));
    // The table says a code is on file, never which.
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.cell(0, 3), QStringLiteral("Issued"));
    QCOMPARE(f.cell(0, 2), QStringLiteral("Brian Rider [KMFD 412T]"));
    // The code as a number of its own: a phone number or a hash may hold its digits by chance.
    const QRegularExpression shownCode(QStringLiteral("(?<![0-9])%1(?![0-9])").arg(code));
    // The digits must stand alone to count as the code. If it were 7223, the phone number
    // 0722333444 would not raise a false alarm, because digits stand on both sides of the match.
    for (int c = 0; c < f.dialog()->model()->columnCount(); ++c)
        QVERIFY2(!f.cell(0, c).contains(shownCode), qPrintable(f.cell(0, c)));
    const DeliveryDispatch stored = f.vault()->loadDeliveryDispatches(f.vault()->currentTenantId())[0];
    // The stored text is a hash and not the code, so it cannot be compared directly; checkStaffPin
    // decides whether the code shown belongs to it.
    QVERIFY2(stored.recipient_otp.startsWith(QLatin1String("s2$")), qPrintable(stored.recipient_otp));
    QVERIFY(checkStaffPin(code, stored.recipient_otp));
    QCOMPARE(stored.status, QStringLiteral("dispatched"));

    // The rider's gate pass: A5, the texts escaped as the page needs, no code.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pass.pdf"));
    setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
    setServiceDocumentOpenerForTests([](const QString &) {});
    const DeskReply pass =
        f.dialog()->runRowAction(0, deskActionNamed(f.dialog()->spec(), QStringLiteral("Gate Pass")));
    QVERIFY2(pass.ok, qPrintable(pass.message));
    QCOMPARE(pdfPageSizeMm(path).toSize(), QSize(148, 210));
    const QString text = pdfText(path);
    QVERIFY2(text.contains(QStringLiteral("Achieng & Co <Ltd>")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("DSP-0001")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("1,200.00")), qPrintable(text));
    QVERIFY2(!text.contains(shownCode), qPrintable(text));

    // Opened again, nothing shows the code.
    QVERIFY(f.open(QStringLiteral("delivery_dispatch")));
    QCOMPARE(f.cell(0, 3), QStringLiteral("Issued"));
    // The watch is still installed, so a second showing on reopening would have added an entry.
    QCOMPARE(watch.shown.size(), 1);
}

void TestJobDispatchDesks::dispatchDelivery_data()
{
    // tender is empty on the prepaid rows, where nothing is left to pay and the delivery form is
    // given no tender.
    QTest::addColumn<double>("cod");
    QTest::addColumn<bool>("rightCode");
    QTest::addColumn<QString>("tender");
    QTest::newRow("COD, right code, M-Pesa") << 1200.0 << true << "M-Pesa";
    QTest::newRow("COD, right code, bank") << 1200.0 << true << "Bank Transfer";
    QTest::newRow("COD, wrong code") << 1200.0 << false << "Cash";
    QTest::newRow("prepaid, right code") << 0.0 << true << "";
    QTest::newRow("prepaid, wrong code") << 0.0 << false << "";
}

void TestJobDispatchDesks::dispatchDelivery()
{
    QFETCH(double, cod);
    QFETCH(bool, rightCode);
    QFETCH(QString, tender);
    DeskFixture f;
    QVERIFY(f.opened);
    const QString t = f.vault()->currentTenantId();
    CodeWatch watch;
    f.answers.answer = watch.answer();
    QVERIFY(f.open(QStringLiteral("delivery_dispatch")));
    createDispatch(f, cod);
    QCOMPARE(watch.shown.size(), 1);
    QString code = watch.shown[0];
    // Makes a wrong code that still has four digits, so it is refused for its value and not for
    // its length: 4321 becomes 4322, while 9999 would become 10000 and turns to 1000 instead.
    if (!rightCode) code = QString::number(code.toInt() == 9999 ? 1000 : code.toInt() + 1);

    // The action's caption depends on whether money is due, so the test looks up the one that fits
    // its row and then checks that the table offers it.
    const QString caption = cod > 0 ? QStringLiteral("Deliver & COD") : QStringLiteral("Mark Delivered");
    const int action = deskActionNamed(f.dialog()->spec(), caption);
    QVERIFY(action >= 0);
    QCOMPARE(f.dialog()->model()->index(0, f.dialog()->model()->actionColumn()).data(DeskTableModel::ActionMaskRole).toUInt() & (1u << action),
             1u << action);
    // Replaces the watch's answer, as the next dialog asks for the code. It must be in place
    // before the action runs.
    f.answers.answer = answerWith([&](QDialog *ask) {
        QStringList pairs{QStringLiteral("code=") + code};
        if (!tender.isEmpty()) pairs << QStringLiteral("tender=") + tender;
        fillForm(ask, pairs);
    });
    const DeskReply reply = f.dialog()->runRowAction(0, action);
    const DeliveryDispatch stored = f.vault()->loadDeliveryDispatches(t)[0];
    const std::vector<FinancialDocument> receipts = f.vault()->listDocuments(t, QStringLiteral("receipt"));
    // A wrong code must leave everything as it was: the dispatch still on its way, the cash not
    // marked as collected and no receipt posted.
    if (!rightCode) {
        QVERIFY(!reply.ok);
        QCOMPARE(deskToast(f.dialog()).value(0), QStringLiteral("Delivery Blocked"));
        QCOMPARE(stored.status, QStringLiteral("dispatched"));
        QVERIFY(!stored.cod_collected);
        QVERIFY(receipts.empty());
        return;
    }
    QVERIFY2(reply.ok, qPrintable(reply.message));
    QCOMPARE(stored.status, QStringLiteral("delivered"));
    QCOMPARE(f.cell(0, 5), QStringLiteral("DELIVERED"));
    if (cod > 0) {
        QCOMPARE(receipts.size(), size_t(1));
        // The receipt must carry the tender picked in the form, which is why the COD rows use
        // different ones.
        QCOMPARE(receipts[0].payment_method, tender);
        QCOMPARE(receipts[0].grand_total, cod);
        QCOMPARE(reply.message, QStringLiteral("Receipt ") + receipts[0].doc_number + QStringLiteral(" posted."));
        QCOMPARE(f.cell(0, 4), QStringLiteral("KES 1,200.00 (PAID)"));
    } else {
        QVERIFY(receipts.empty());
        QCOMPARE(reply.message, QStringLiteral("Delivery completed."));
        QCOMPARE(f.cell(0, 4), QStringLiteral("Prepaid"));
    }
    // Delivered: only the gate pass is left.
    QCOMPARE(f.dialog()->model()->index(0, f.dialog()->model()->actionColumn()).data(DeskTableModel::ActionMaskRole).toUInt(), 1u);
}

void TestJobDispatchDesks::shots_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<bool>("dark");
    for (const char *desk : {"service_job_cards", "delivery_dispatch"}) {
        QTest::addRow("%s light", desk) << desk << false;
        QTest::addRow("%s dark", desk) << desk << true;
    }
}

void TestJobDispatchDesks::shots()
{
    QFETCH(QString, desk);
    QFETCH(bool, dark);
    // Applied before the fixture is built, so that the desk is drawn in the theme from the start.
    applyTheme(qApp, dark);
    DeskFixture f;
    QVERIFY(f.opened);
    const QString t = f.vault()->currentTenantId();
    QVERIFY(f.vault()->saveInventoryItem(part(t, "p-pad", "Brake Pads", 1000, 6), false));
    CodeWatch watch;
    f.answers.answer = watch.answer();
    QVERIFY(f.open(desk));
    if (desk == QLatin1String("service_job_cards")) {
        intakeJob(f, QStringLiteral("Wanjiru Motors"));
        fillForm(f.dialog(), {QStringLiteral("customer=Peter Kamau"), QStringLiteral("asset=HP EliteBook 840"),
                              QStringLiteral("fault=No display"), QStringLiteral("labour=2500")});
        f.clickPrimary();
        // The first card billed (its bill's number in a pill), the second being diagnosed.
        f.answers.answer = answerWith([](QDialog *ask) { fillForm(ask, {QStringLiteral("method=Cash")}); });
        // The newest card is listed first, so after two intakes the first card is in row 1 and the
        // second in row 0.
        QVERIFY(f.dialog()->runRowAction(1, deskActionNamed(f.dialog()->spec(), QStringLiteral("Bill & Collect"))).ok);
        // runChoice takes the stored value "diagnosing", not the caption shown in the row.
        QVERIFY(f.dialog()->runChoice(0, QStringLiteral("diagnosing")).ok);
        // Filled in but not submitted, so the picture shows the form with values in it.
        fillForm(f.dialog(), {QStringLiteral("customer=Grace Njeri"), QStringLiteral("asset=Samsung S24 Ultra"),
                              QStringLiteral("serial=IMEI 3569"), QStringLiteral("technician=Otieno")});
    } else {
        // One delivery with cash to collect and one prepaid, so the picture shows both kinds of
        // row.
        createDispatch(f, 1200);
        createDispatch(f, 0);
    }
    saveDeskShot(f.dialog(), desk, dark, shotFolder());
    // The theme belongs to the application, which all tests here share, so it is set back to
    // light.
    applyTheme(qApp, false);
}

// Supplies main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestJobDispatchDesks)
#include "tst_jobdispatchdesks.moc"
