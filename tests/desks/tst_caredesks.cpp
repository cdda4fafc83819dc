// The till's care desks as the person at the counter meets them: a gym pass
// receipted in the tender paid, frozen and unfrozen with the turnstile's
// verdict; a prescription's fills counted until a new one is needed; a lens
// order's deposit and its handover, which takes the balance in the tender
// paid; and the water kiosk's shift, receipted at the kiosk's own tariffs.
// Every refusal stores nothing.
#include "DeskFixture.h"
#include "ShotFolder.h"

#include "desks/pos/hooks/CareHooks.h"
#include "records/BookRules.h"
#include "records/Documents.h"
#include "records/industry/GymCoworkAccessPass.h"
#include "records/industry/OpticalRefractionLabOrder.h"
#include "records/industry/RegulatedPrescription.h"
#include "records/industry/WaterKioskShiftLog.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Gives the toast as one line, its parts joined with a bar, for the failure text of QVERIFY2. When
// an entry adds no row, the test log then shows what the desk said instead of just a wrong row
// count.
QString toastLine(const DeskFixture &f)
{
    return deskToast(f.dialog()).join(QLatin1Char('|'));
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the _data slot of the same name,
// whose rows it feeds to the test one by one. The tests build their own DeskFixture, and so does
// every data row, which is why numbers such as GYM-ACC-0001 and OPT-LEN-0001 can be written out as
// constants. A fixture shared between slots would break them.
class TestCareDesks : public QObject {
    Q_OBJECT

private slots:
    void gymEnrolment_data();
    void gymEnrolment();
    void gymEnrolmentRefused_data();
    void gymEnrolmentRefused();
    void gymFreezeAndUnfreeze();
    void gymGateByDay_data();
    void gymGateByDay();
    void gymPassGoneIsRefused();
    void gymLockerKeyBack_data();
    void gymLockerKeyBack();
    void prescriptionFills_data();
    void prescriptionFills();
    void prescriptionRefused_data();
    void prescriptionRefused();
    void prescriptionKeepsPrescriber();
    void refillOfRowExhaustedElsewhere();
    void opticalBalanceLabel_data();
    void opticalBalanceLabel();
    void opticalOrder_data();
    void opticalOrder();
    void opticalBlankPatientRefused();
    void opticalHandover_data();
    void opticalHandover();
    void opticalHandoverDeclinedOrStale();
    void kioskShift_data();
    void kioskShift();
    void shots_data();
    void shots();
};

// ---- gym and co-working passes

void TestCareDesks::gymEnrolment_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("member");
    // The text of the desk's money column, which is fee plus deposit rounded to whole shillings.
    // The exact sum is kept apart in the receipted column.
    QTest::addColumn<QString>("feeAndDeposit");
    QTest::addColumn<QString>("tender");
    QTest::addColumn<double>("receipted");
    // The form opens with a fee of 6,500 and a deposit of 1,000, so 7,500 is receipted in one sum.
    // The blanks around the typed name must be gone from the row.
    QTest::newRow("defaults, fee and deposit")
        << QStringList{"name=  Achieng Otieno  ", "locker=L-08"} << "Achieng Otieno · Locker L-08"
        << "KES 7,500"
        << "M-Pesa" << 7500.0;
    // An empty locker shows as a dash. The fee has cents on purpose: the cell reads KES 4,200
    // while the receipt must still carry 4200.40.
    QTest::newRow("no locker, no deposit, by cash")
        << QStringList{"name=Brian", "locker=", "deposit=0", "fee=4200.40", "tender=Cash"}
        << "Brian · Locker -"
        << "KES 4,200"
        << "Cash" << 4200.40;
    QTest::newRow("card, own locker")
        << QStringList{"name=Co-Work Desk 4", "locker=C-12", "fee=12000", "deposit=2500", "tender=Card"}
        << "Co-Work Desk 4 · Locker C-12"
        << "KES 14,500"
        << "Card" << 14500.0;
}

// Enrols one member through the form, then follows the pass from the table row to the stored
// record and on to the receipt that the record names. All three have to agree on the money, and
// the receipt on the tender.
void TestCareDesks::gymEnrolment()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, member);
    QFETCH(QString, feeAndDeposit);
    QFETCH(QString, tender);
    QFETCH(double, receipted);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("gym_cowork_passes")));
    f.enter(typed);
    QVERIFY2(f.rows() == 1, qPrintable(toastLine(f)));
    QCOMPARE(f.cell(0, 0), QStringLiteral("GYM-ACC-0001"));
    QCOMPARE(f.cell(0, 1), member);
    // Thirty days from the clock's today (2 March).
    QCOMPARE(f.cell(0, 2), QStringLiteral("2026-04-01"));
    QCOMPARE(f.cell(0, 3), feeAndDeposit);
    QCOMPARE(f.cell(0, 4), QStringLiteral("✓ OPEN (active)"));

    // The first element can be read without a size check of its own because the test has already
    // returned if the desk did not show exactly one row.
    const GymCoworkAccessPass stored = f.vault()->loadGymCoworkAccessPasses(f.vault()->currentTenantId())[0];
    QCOMPARE(stored.plan_title, QStringLiteral("Monthly Unlimited Gym + Co-Work"));
    // The receipt is found through the number kept on the pass, so this also proves the link
    // between the two records. Comparing the number again shows that the lookup returned that very
    // document.
    const FinancialDocument receipt = f.receiptNumbered(stored.receipt_doc_number);
    QCOMPARE(receipt.doc_number, stored.receipt_doc_number);
    // Compared within half a cent, since the total is a sum of doubles and 4200.40 has no exact
    // binary form.
    QVERIFY2(qAbs(receipt.grand_total - receipted) < 0.005, qPrintable(QString::number(receipt.grand_total)));
    QCOMPARE(receipt.payment_method, tender);
    QCOMPARE(deskToast(f.dialog()),
             (QStringList{"Access Pass Enrolled — GYM-ACC-0001", "Receipt " + receipt.doc_number}));
    // Only the name is cleared: the next member often takes the same plan.
    QVERIFY(f.input<QLineEdit>(QStringLiteral("name"))->text().isEmpty());
    QCOMPARE(f.input<QComboBox>(QStringLiteral("tender"))->currentText(), tender);
}

void TestCareDesks::gymEnrolmentRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("blank name") << "";
    QTest::newRow("spaces only") << "    ";
}

// A name of spaces counts as blank. The refusal must leave no row, no stored pass and no receipt,
// and the locker number typed beside it stays in the form so that it need not be typed again.
void TestCareDesks::gymEnrolmentRefused()
{
    QFETCH(QString, name);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("gym_cowork_passes")));
    f.enter({QStringLiteral("name=") + name, QStringLiteral("locker=L-99")});
    QCOMPARE(deskToast(f.dialog()),
             (QStringList{"Pass Blocked", "Enter member name and membership pass fee."}));
    QCOMPARE(f.rows(), 0);
    QVERIFY(f.vault()->loadGymCoworkAccessPasses(f.vault()->currentTenantId()).empty());
    QVERIFY(f.receipts().empty());
    QCOMPARE(f.input<QLineEdit>(QStringLiteral("locker"))->text(), QStringLiteral("L-99"));
}

// Takes one pass through active, frozen and active again. The row actions are run through the
// dialog, so the reply, the toast, the table cells and the stored record can be checked against
// each other after a step.
void TestCareDesks::gymFreezeAndUnfreeze()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("gym_cowork_passes")));
    f.enter({QStringLiteral("name=Wanjiku")});
    QCOMPARE(f.rows(), 1);
    const DeskSpec &spec = f.dialog()->spec();
    // deskActionNamed turns a label into the action's index in the spec. The same index serves to
    // run the action and as its bit position in the action mask below.
    const int freeze = deskActionNamed(spec, QStringLiteral("Freeze +7d"));
    const int unfreeze = deskActionNamed(spec, QStringLiteral("Unfreeze"));
    // Counted after the enrolment, whose own receipt is therefore part of the figure. The last
    // check of this test compares against it to show that freezing and unfreezing added none.
    const int receipts = int(f.receipts().size());

    // Frozen: a week on the expiry, the turnstile shut; said plainly, not as a failure.
    const DeskReply frozen = f.dialog()->runRowAction(0, freeze);
    QVERIFY(frozen.ok);
    QVERIFY(!frozen.warning);
    QCOMPARE(deskToast(f.dialog()),
             (QStringList{"Pass Frozen +7 Days",
                          "Turnstile Gate Blocked: Membership pass GYM-ACC-0001 is currently frozen."}));
    // The seven days are added to the old expiry, not to today: 1 April becomes 8 April.
    QCOMPARE(f.cell(0, 2), QStringLiteral("2026-04-08"));
    QCOMPARE(f.cell(0, 4), QStringLiteral("⛔ BLOCKED (frozen)"));
    // The mask is read from the row's action column and has bit n set while action n is offered.
    // It is compared as a whole further down, so a second freeze offered on a frozen pass would
    // fail the test as surely as a missing Unfreeze.
    const quint32 frozenMask = f.dialog()
                                   ->model()
                                   ->index(0, f.dialog()->model()->actionColumn())
                                   .data(DeskTableModel::ActionMaskRole)
                                   .toUInt();
    // The locker key deposit is still held, so its return stays offered.
    const int locker = deskActionNamed(spec, QStringLiteral("Return Locker Key"));
    QCOMPARE(frozenMask, (1u << unfreeze) | (1u << locker));
    GymCoworkAccessPass stored = f.vault()->loadGymCoworkAccessPasses(f.vault()->currentTenantId())[0];
    QCOMPARE(stored.freeze_days_applied, 7);

    // Removes the toast left by the freeze, so that the check after unfreezing can only read the
    // new one.
    dropDeskToasts(f.dialog());
    const DeskReply reply = f.dialog()->runRowAction(0, unfreeze);
    QVERIFY(reply.ok);
    QVERIFY(!reply.warning);
    QCOMPARE(deskToast(f.dialog()), (QStringList{"Pass Unfrozen", "Turnstile Access Active"}));
    QCOMPARE(f.cell(0, 4), QStringLiteral("✓ OPEN (active)"));
    // Unfreezing opens the gate but does not take the extra week back, so the expiry stays at 8
    // April.
    QCOMPARE(f.cell(0, 2), QStringLiteral("2026-04-08"));
    // Freezing takes no money.
    QCOMPARE(int(f.receipts().size()), receipts);
}

void TestCareDesks::gymGateByDay_data()
{
    // Days are counted from 2 March 2026, the day of enrolment. Day 30 is 1 April, the expiry
    // itself, and day 31 is 2 April. With a week's freeze the expiry is 8 April, so day 36 (7
    // April) lies inside it and day 38 (9 April) beyond it.
    QTest::addColumn<int>("daysLater");
    QTest::addColumn<bool>("frozenFirst");
    QTest::addColumn<QString>("gate");
    QTest::addColumn<QString>("unfrozeTo"); // status after Unfreeze; empty: not frozen
    QTest::newRow("expiry day: open") << 30 << false << "✓ OPEN (active)"
                                      << "";
    // The stored status is still active here while the gate is shut: the verdict comes from the
    // date, and the passing of the expiry alone does not rewrite the status shown in brackets.
    QTest::newRow("day after expiry: blocked") << 31 << false << "⛔ BLOCKED (active)"
                                               << "";
    QTest::newRow("unfrozen within the week on") << 36 << true << "⛔ BLOCKED (frozen)"
                                                 << "active";
    QTest::newRow("unfrozen past the week on: expired") << 38 << true << "⛔ BLOCKED (frozen)"
                                                        << "expired";
}

// Moves the vault's clock forward and looks at the gate on that day. Rows that were frozen first
// go on to unfreeze, where the expiry decides whether the pass comes back active or expired.
void TestCareDesks::gymGateByDay()
{
    QFETCH(int, daysLater);
    QFETCH(bool, frozenFirst);
    QFETCH(QString, gate);
    QFETCH(QString, unfrozeTo);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("gym_cowork_passes")));
    f.enter({QStringLiteral("name=Kamau")});
    QCOMPARE(f.rows(), 1);
    // The freeze has to happen before the clock is moved, while the pass is still in its first
    // month. That is what gives the later days an expiry of 8 April to be measured against.
    if (frozenFirst)
        QVERIFY(f.dialog()
                    ->runRowAction(0, deskActionNamed(f.dialog()->spec(), QStringLiteral("Freeze +7d")))
                    .ok);
    // The desk is opened again after the clock is set, so that the cell read next belongs to the
    // new day and not to the table filled on 2 March.
    f.vault()->setFixedNow(QDateTime(QDate(2026, 3, 2).addDays(daysLater), QTime(9, 30), Qt::UTC));
    QVERIFY(f.open(QStringLiteral("gym_cowork_passes")));
    QCOMPARE(f.cell(0, 4), gate);
    if (unfrozeTo.isEmpty()) return;
    const DeskReply reply =
        f.dialog()->runRowAction(0, deskActionNamed(f.dialog()->spec(), QStringLiteral("Unfreeze")));
    // The reply is ok for an expired pass too. Lifting the freeze worked, and the closed gate is
    // told in the message and in the status, not as a failed action.
    QVERIFY(reply.ok);
    const GymCoworkAccessPass stored = f.vault()->loadGymCoworkAccessPasses(f.vault()->currentTenantId())[0];
    QCOMPARE(stored.status, unfrozeTo);
    if (unfrozeTo == QLatin1String("expired")) {
        QCOMPARE(reply.message,
                 QStringLiteral("Turnstile Gate Blocked: Access pass GYM-ACC-0001 expired on 2026-04-08."));
        QCOMPARE(f.cell(0, 4), QStringLiteral("⛔ BLOCKED (expired)"));
        // An expired pass can still be frozen (a member away may extend it).
        const quint32 mask = f.dialog()
                                 ->model()
                                 ->index(0, f.dialog()->model()->actionColumn())
                                 .data(DeskTableModel::ActionMaskRole)
                                 .toUInt();
        // Its locker key deposit can still go back.
        QCOMPARE(mask, (1u << deskActionNamed(f.dialog()->spec(), QStringLiteral("Freeze +7d")))
                           | (1u << deskActionNamed(f.dialog()->spec(), QStringLiteral("Return Locker Key"))));
    } else {
        QCOMPARE(reply.message, QStringLiteral("Turnstile Access Active"));
        QCOMPARE(f.cell(0, 4), QStringLiteral("✓ OPEN (active)"));
    }
}

void TestCareDesks::gymLockerKeyBack_data()
{
    // An empty choice leaves the refund box as the question opens it, and the credit note then
    // follows the tender of the enrolment, which is Card in this test. A named choice overrides
    // that tender.
    QTest::addColumn<QString>("picked"); // the refund's choice; empty: as the question offers it
    QTest::addColumn<QString>("method"); // the credit note's tender
    // The fee and the deposit came by card.
    QTest::newRow("left as deposited") << "" << "Card";
    QTest::newRow("cash picked") << "Cash" << "Cash";
    QTest::newRow("M-Pesa picked") << "M-Pesa" << "M-Pesa";
}

// The member hands the key back: the desk asks how the deposit goes back,
// the credit note pays it in that tender and the row holds no deposit after,
// so it offers the action no more.
void TestCareDesks::gymLockerKeyBack()
{
    QFETCH(QString, picked);
    QFETCH(QString, method);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("gym_cowork_passes")));
    f.enter({QStringLiteral("name=Wanjiku"), QStringLiteral("deposit=1500"), QStringLiteral("tender=Card")});
    QCOMPARE(f.rows(), 1);
    // The default fee of 6,500 and the typed deposit of 1,500 make 8,000. Once the key is back the
    // same cell must fall to 6,500, the fee alone.
    QCOMPARE(f.cell(0, 3), QStringLiteral("KES 8,000"));
    const DeskSpec &spec = f.dialog()->spec();
    const int locker = deskActionNamed(spec, QStringLiteral("Return Locker Key"));
    // The index is used as a shift count further down, and shifting by a negative number is
    // undefined in C++, so a label that is not found must stop the test here.
    QVERIFY(locker >= 0);

    // The answer has to be in place before the button is clicked, because the question is put and
    // answered within that click.
    f.answers.answer = answerWith([picked](QDialog *dialog) {
        if (!picked.isEmpty()) choose(dialog->findChild<QComboBox *>(QStringLiteral("refund")), picked);
    });
    QVERIFY(f.clickRowButton(0, locker));
    QVERIFY(f.answers.shown.contains(QStringLiteral("As Deposited")));
    const auto notes = f.vault()->listDocuments(f.vault()->currentTenantId(), QStringLiteral("credit_note"));
    // One credit note and no more, for the deposit of 1,500 and not for the 8,000 of the enrolment
    // receipt. The size check also has to pass before the first note is read.
    QCOMPARE(notes.size(), size_t(1));
    QCOMPARE(notes[0].payment_method, method);
    QCOMPARE(notes[0].grand_total, 1500.0);
    QCOMPARE(deskToast(f.dialog()),
             (QStringList{"Locker Deposit Returned — GYM-ACC-0001", "Credit Note " + notes[0].doc_number}));
    QCOMPARE(f.cell(0, 3), QStringLiteral("KES 6,500"));
    const quint32 mask = f.dialog()
                             ->model()
                             ->index(0, f.dialog()->model()->actionColumn())
                             .data(DeskTableModel::ActionMaskRole)
                             .toUInt();
    // Tests the locker bit alone, so this check does not depend on which other actions an active
    // pass offers.
    QCOMPARE(mask & (1u << locker), 0u);
    QCOMPARE(f.vault()->loadGymCoworkAccessPasses(f.vault()->currentTenantId())[0].locker_deposit_held, 0.0);
}

// Calls the freeze directly with a pass that was never stored, since no table row could lead to
// it. The title is the same as for a successful freeze, so a caller has to go by ok and the
// message to tell the two apart. The vault must still be empty afterwards: freezing does not
// create the missing pass.
void TestCareDesks::gymPassGoneIsRefused()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("gym_cowork_passes")));
    GymCoworkAccessPass gone;
    gone.id = QStringLiteral("no-such-pass");
    gone.pass_number = QStringLiteral("GYM-ACC-0042");
    const DeskReply reply = freezeGymPass(*f.vault(), f.dialog()->scope(), gone, {});
    QVERIFY(!reply.ok);
    QCOMPARE(reply.title, QStringLiteral("Pass Frozen +7 Days"));
    QCOMPARE(reply.message, QStringLiteral("Access pass not found."));
    QVERIFY(f.vault()->loadGymCoworkAccessPasses(f.vault()->currentTenantId()).empty());
}

// ---- regulated prescriptions

void TestCareDesks::prescriptionFills_data()
{
    // The number of fills authorised, with the one handed out at intake included. Three allowed
    // therefore reads 2 left (1/3) straight after the entry, and one allowed is used up at once.
    QTest::addColumn<int>("allowed");
    QTest::addColumn<QStringList>("afterEachFill"); // "Refills Remaining" after the intake, then each refill
    QTest::newRow("three fills") << 3 << QStringList{"2 left (1/3)", "1 left (2/3)", "0 left (3/3)"};
    QTest::newRow("one fill: exhausted at once") << 1 << QStringList{"0 left (1/1)"};
}

void TestCareDesks::prescriptionFills()
{
    QFETCH(int, allowed);
    QFETCH(QStringList, afterEachFill);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("regulated_prescriptions")));
    f.enter({QStringLiteral("patient=Halima Noor"), QStringLiteral("category=Agro-Chemical Permit"),
               QStringLiteral("prescriber=PCPB-2291"), QStringLiteral("dosage=Paraquat 1L × 2"),
               QStringLiteral("refills=") + QString::number(allowed)});
    QVERIFY2(f.rows() == 1, qPrintable(toastLine(f)));
    QCOMPARE(deskToast(f.dialog()), (QStringList{"Dispense Logged — RX-DISP-0001", "Halima Noor"}));
    QCOMPARE(f.cell(0, 0), QStringLiteral("RX-DISP-0001"));
    QCOMPARE(f.cell(0, 1), QStringLiteral("Halima Noor\nPCPB-2291"));
    QCOMPARE(f.cell(0, 2), QStringLiteral("Paraquat 1L × 2"));
    // The category is picked by its label on the form but stored under a key of its own, so a
    // change to the label must not reach the stored value.
    QCOMPARE(f.vault()->loadRegulatedPrescriptions(f.vault()->currentTenantId())[0].category_type,
             QStringLiteral("agrochem_permit"));
    const int refill = deskActionNamed(f.dialog()->spec(), QStringLiteral("Dispense Refill"));
    // The cell is checked before the click, and the loop leaves before clicking after the last
    // text. Three texts thus make two refills on top of the intake, 1/3 to 2/3 to 3/3, and a
    // single text makes none.
    for (int fill = 0; fill < afterEachFill.size(); ++fill) {
        QCOMPARE(f.cell(0, 3), afterEachFill[fill]);
        if (fill + 1 == afterEachFill.size()) break;
        QVERIFY(f.clickRowButton(0, refill));
        QCOMPARE(deskToast(f.dialog()), (QStringList{"Refill Dispensed — RX-DISP-0001", "Halima Noor"}));
    }
    // Used up: no button, only the way on.
    QVERIFY(!f.clickRowButton(0, refill));
    QCOMPARE(f.actionText(0), QStringLiteral("Exhausted — New Rx Req"));
    // The stored count must equal the number allowed, which shows that the failed click above did
    // not dispense once more.
    QCOMPARE(f.vault()->loadRegulatedPrescriptions(f.vault()->currentTenantId())[0].dispenses_completed,
             allowed);
    // No money changes hands here.
    QVERIFY(f.receipts().empty());
}

void TestCareDesks::prescriptionRefused_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("message");
    // Shared by three rows. The form with nothing filled in also lacks a prescriber, yet it gets
    // this message, which fixes the order of the checks: name and dosage come before the
    // prescriber.
    const QString nameAndDosage = QStringLiteral(
        "Enter patient/buyer name and prescription dosage, diopter spec, or agro-permit details.");
    QTest::newRow("no prescriber") << QStringList{"patient=Otieno", "dosage=Amoxicillin 500mg"}
                                   << "Enter licensed prescriber registration # or agro-chemical permit #.";
    QTest::newRow("all blank: name and dosage first") << QStringList{} << nameAndDosage;
    QTest::newRow("name of spaces") << QStringList{"patient=   ", "dosage=Amoxicillin",
                                                   "prescriber=Dr. KMPDC-4421"}
                                    << nameAndDosage;
    QTest::newRow("no dosage") << QStringList{"patient=Otieno", "prescriber=Dr. KMPDC-4421"} << nameAndDosage;
}

void TestCareDesks::prescriptionRefused()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("regulated_prescriptions")));
    f.enter(typed);
    QCOMPARE(deskToast(f.dialog()), (QStringList{"Rx Compliance Blocked", message}));
    QCOMPARE(f.rows(), 0);
    QVERIFY(f.vault()->loadRegulatedPrescriptions(f.vault()->currentTenantId()).empty());
    // What was typed stays for the correction.
    for (const QString &pair : typed)
        QCOMPARE(f.input<QLineEdit>(pair.section(QLatin1Char('='), 0, 0))->text(),
                 pair.section(QLatin1Char('='), 1));
}

// After an entry the patient and dosage are cleared, while prescriber, category and number of
// fills stay. The second entry types just the two cleared fields and so proves that the kept
// values are really used, not merely displayed.
void TestCareDesks::prescriptionKeepsPrescriber()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("regulated_prescriptions")));
    f.enter({QStringLiteral("patient=Amina"), QStringLiteral("category=Optical Diopters"),
               QStringLiteral("prescriber=Dr. KMPDC-4421"), QStringLiteral("dosage=-1.25 DS"),
               QStringLiteral("refills=2")});
    QCOMPARE(f.rows(), 1);
    QVERIFY(f.input<QLineEdit>(QStringLiteral("patient"))->text().isEmpty());
    QVERIFY(f.input<QLineEdit>(QStringLiteral("dosage"))->text().isEmpty());
    QCOMPARE(f.input<QLineEdit>(QStringLiteral("prescriber"))->text(), QStringLiteral("Dr. KMPDC-4421"));
    QCOMPARE(f.input<QComboBox>(QStringLiteral("category"))->currentText(),
             QStringLiteral("Optical Diopters"));
    QCOMPARE(f.input<QSpinBox>(QStringLiteral("refills"))->value(), 2);
    // The next patient of the same prescriber needs only their own lines.
    f.enter({QStringLiteral("patient=Baraka"), QStringLiteral("dosage=-2.00 DS")});
    QCOMPARE(f.rows(), 2);
    // The newest entry stands at the top, so row 0 is now Baraka and no longer Amina.
    QCOMPARE(f.cell(0, 0), QStringLiteral("RX-DISP-0002"));
    QCOMPARE(f.cell(0, 1), QStringLiteral("Baraka\nDr. KMPDC-4421"));
    // Two fills allowed were typed for the first patient only, so the 1/2 here comes from the
    // value left in the form.
    QCOMPARE(f.cell(0, 3), QStringLiteral("1 left (1/2)"));
}

void TestCareDesks::refillOfRowExhaustedElsewhere()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("regulated_prescriptions")));
    // Two fills are allowed and the intake uses the first, which leaves exactly one for the other
    // till to take.
    f.enter({QStringLiteral("patient=Juma"), QStringLiteral("prescriber=Dr. KMPDC-1"),
               QStringLiteral("dosage=Metformin 500mg"), QStringLiteral("refills=2")});
    QCOMPARE(f.rows(), 1);
    const QString t = f.vault()->currentTenantId();
    // Another till fills the last one while this desk still shows the button.
    QVERIFY(f.vault()->refillRegulatedPrescription(t, f.vault()->loadRegulatedPrescriptions(t)[0].id));
    // The click must find a button, because the table was not reloaded after the vault changed.
    // The refusal then has to come from the stored count and not from the stale row, and that
    // count stays at 2 instead of rising to 3.
    QVERIFY(f.clickRowButton(0, deskActionNamed(f.dialog()->spec(), QStringLiteral("Dispense Refill"))));
    QCOMPARE(deskToast(f.dialog()),
             (QStringList{
                 "Refill Blocked",
                 "All authorized prescription refills have been exhausted — new clinician Rx required."}));
    QCOMPARE(f.vault()->loadRegulatedPrescriptions(t)[0].dispenses_completed, 2);
}

// ---- optical lens orders

void TestCareDesks::opticalBalanceLabel_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("text");
    // The form opens with a price of 14,500 and a deposit of 6,000, which leaves 8,500.
    QTest::newRow("defaults") << QStringList{} << "Balance Due on Pickup: KES 8,500";
    QTest::newRow("deposit covers the price")
        << QStringList{"deposit=14500"} << "Balance Due on Pickup: KES 0";
    // The difference would be minus 15,500. The label stops at zero, so the desk never announces a
    // negative balance for this form.
    QTest::newRow("deposit above the price")
        << QStringList{"deposit=30000"} << "Balance Due on Pickup: KES 0";
    QTest::newRow("grouped thousands")
        << QStringList{"total=125000", "deposit=1250"} << "Balance Due on Pickup: KES 123,750";
}

void TestCareDesks::opticalBalanceLabel()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, text);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("optical_lens_orders")));
    // The form is filled but not submitted, as the label has to follow the fields while they are
    // being typed.
    fillForm(f.dialog(), typed);
    QVERIFY(f.dialog()->liveLabel(QStringLiteral("balance")));
    QCOMPARE(f.dialog()->liveLabel(QStringLiteral("balance"))->text(), text);
}

void TestCareDesks::opticalOrder_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("tender");    // of the deposit receipt; empty: none issued
    QTest::addColumn<double>("deposit");    // as stored
    // Names just the columns that matter to the row, by number. The text after the first equals
    // sign must match the whole cell.
    QTest::addColumn<QStringList>("cells"); // "column=text"
    QTest::newRow("defaults, deposit by M-Pesa")
        << QStringList{"patient=Wanjiru Mwangi", "rx=OD -1.75 / OS -2.00"} << "M-Pesa" << 6000.0
        << QStringList{"1=Wanjiru Mwangi · OD -1.75 / OS -2.00 (PD 63.0mm)", "2=KES 14,500", "3=KES 8,500",
                       "4=In Optical Lab"};
    QTest::newRow("insurance pays the deposit")
        << QStringList{"patient=Otieno", "rx=OD +0.50 / OS +0.75 ADD 2.00", "pd=61.5", "tender=Insurance"}
        << "Insurance" << 6000.0 << QStringList{"1=Otieno · OD +0.50 / OS +0.75 ADD 2.00 (PD 61.5mm)"};
    // Without a deposit the full price stays due, and no receipt is issued for a sum of zero.
    QTest::newRow("no deposit, no receipt")
        << QStringList{"patient=Amina", "deposit=0"} << "" << 0.0 << QStringList{"3=KES 14,500"};
    // Of the 12,000 typed, 9,000 is kept and receipted, because the deposit cannot exceed the
    // price. The balance is then exactly zero.
    QTest::newRow("deposit above the price is held at the price")
        << QStringList{"patient=Kamau", "total=9000", "deposit=12000", "tender=Cash"} << "Cash" << 9000.0
        << QStringList{"2=KES 9,000", "3=KES 0"};
    QTest::newRow("PD at the edges") << QStringList{"patient=Njoroge", "rx=OD -1.75 / OS -2.00", "pd=80"} << "M-Pesa" << 6000.0
                                     << QStringList{"1=Njoroge · OD -1.75 / OS -2.00 (PD 80.0mm)"};
}

// Opens one lens order and checks the row, the stored order and the deposit receipt. The expected
// tender steers the test: when it is empty there must be no receipt and no number on the order,
// and the toast is its title alone.
void TestCareDesks::opticalOrder()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, tender);
    QFETCH(double, deposit);
    QFETCH(QStringList, cells);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("optical_lens_orders")));
    f.enter(typed);
    QVERIFY2(f.rows() == 1, qPrintable(toastLine(f)));
    QCOMPARE(f.cell(0, 0), QStringLiteral("OPT-LEN-0001"));
    for (const QString &pair : cells)
        QCOMPARE(f.cell(0, pair.section(QLatin1Char('='), 0, 0).toInt()), pair.section(QLatin1Char('='), 1));
    const OpticalRefractionLabOrder stored =
        f.vault()->loadOpticalRefractionLabOrders(f.vault()->currentTenantId())[0];
    QCOMPARE(stored.deposit_paid, deposit);
    QCOMPARE(stored.status, QStringLiteral("in_optical_lab"));
    // The record's other eye and package stay as they come: the one field holds both eyes.
    QCOMPARE(stored.os_rx_spec, QStringLiteral("OS: -2.00 / -0.25 x 175"));
    if (tender.isEmpty()) {
        QVERIFY(f.receipts().empty());
        QVERIFY(stored.deposit_receipt_doc.isEmpty());
        QCOMPARE(deskToast(f.dialog()), QStringList{"Optical Order Opened — OPT-LEN-0001"});
    } else {
        const FinancialDocument receipt = f.receiptNumbered(stored.deposit_receipt_doc);
        QCOMPARE(receipt.doc_number, stored.deposit_receipt_doc);
        QCOMPARE(receipt.grand_total, deposit);
        QCOMPARE(receipt.payment_method, tender);
        QCOMPARE(deskToast(f.dialog()),
                 (QStringList{"Optical Order Opened — OPT-LEN-0001", receipt.doc_number}));
    }
    QVERIFY(f.input<QLineEdit>(QStringLiteral("patient"))->text().isEmpty());
}

void TestCareDesks::opticalBlankPatientRefused()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("optical_lens_orders")));
    // The prescription text differs from what a fresh form would hold after a successful order, so
    // finding it again at the end shows that the refusal left the form as typed.
    f.enter({QStringLiteral("patient=   "), QStringLiteral("rx=OD -3.00 / OS -3.25")});
    QCOMPARE(deskToast(f.dialog()),
             (QStringList{
                 "Rx Order Blocked",
                 "Enter patient name, valid pupillary distance PD (40–80 mm), and eyewear package price."}));
    QCOMPARE(f.rows(), 0);
    QVERIFY(f.vault()->loadOpticalRefractionLabOrders(f.vault()->currentTenantId()).empty());
    QVERIFY(f.receipts().empty());
    QCOMPARE(f.input<QLineEdit>(QStringLiteral("rx"))->text(), QStringLiteral("OD -3.00 / OS -3.25"));
}

void TestCareDesks::opticalHandover_data()
{
    // All rows use the default price of 14,500, so the balance is 14,500 less this deposit: 8,500,
    // then 500, then nothing.
    QTest::addColumn<double>("deposit");
    QTest::addColumn<QString>("tender"); // empty: nothing owed, nothing asked
    QTest::addColumn<double>("balanceReceipted");
    QTest::newRow("balance by cash") << 6000.0 << "Cash" << 8500.0;
    QTest::newRow("balance by insurance") << 14000.0 << "Insurance" << 500.0;
    QTest::newRow("deposit covered it all") << 14500.0 << "" << 0.0;
}

// Hands one order over and checks how the price was settled. One receipt over the full price is
// expected, split into the deposit held and the balance paid, or made up of the deposit alone when
// nothing was owed.
void TestCareDesks::opticalHandover()
{
    QFETCH(double, deposit);
    QFETCH(QString, tender);
    QFETCH(double, balanceReceipted);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("optical_lens_orders")));
    // QString::number writes a double with six significant digits by default, which is enough for
    // 14500. A deposit of a million would come out as 1e+06.
    f.enter({QStringLiteral("patient=Grace Wambui"), QStringLiteral("deposit=") + QString::number(deposit)});
    QCOMPARE(f.rows(), 1);
    // Includes the receipt of the deposit, so the handover must add exactly one to it.
    const int before = int(f.receipts().size());
    QList<double> shown;
    // The amount offered is recorded before the test tries to change it to 1. That attempt must
    // have no effect, which the receipt's parts confirm later: the balance leg is still 8500.00
    // and not 1.00.
    f.answers.answer = answerWith([&](QDialog *ask) {
        auto *payment = ask->findChild<QDoubleSpinBox *>(QStringLiteral("payment"));
        shown << payment->value();
        // Neither less nor more than the balance can be taken.
        payment->setValue(1);
        fillForm(ask, {QStringLiteral("tender=") + tender});
    });
    // The spec holds two neighbouring actions for the handover: the first asks for the balance,
    // the next is for an order with nothing left to pay. The label leads to the first and adding 1
    // reaches the second, so reordering them in the spec breaks this test and the optical
    // screenshot.
    const int action = tender.isEmpty() ? 1 : 0;
    QVERIFY(f.clickRowButton(0, deskActionNamed(f.dialog()->spec(), QStringLiteral("Verify QC & Dispense")) +
                                    action));
    const OpticalRefractionLabOrder stored =
        f.vault()->loadOpticalRefractionLabOrders(f.vault()->currentTenantId())[0];
    QCOMPARE(stored.status, QStringLiteral("dispensed_collected"));
    QVERIFY(stored.lab_ready_verified);
    // The paid amount on the order grows to the full price at handover, also where the deposit was
    // smaller, and this is what brings the balance cell to KES 0.
    QCOMPARE(stored.deposit_paid, 14500.0);
    QCOMPARE(f.cell(0, 3), QStringLiteral("KES 0"));
    QCOMPARE(f.cell(0, 4), QStringLiteral("✓ Dispensed"));
    QCOMPARE(f.actionText(0), QStringLiteral("✓ Collected"));
    // The eyewear is receipted whole as it is handed over: the deposit held
    // pays its part, the balance came by the tender asked.
    if (tender.isEmpty()) QVERIFY(f.answers.titles.isEmpty());
    else QCOMPARE(shown, QList<double>{balanceReceipted});
    // One new receipt in every case, even where no money was taken at the handover.
    QCOMPARE(int(f.receipts().size()), before + 1);
    const FinancialDocument receipt = f.receiptNumbered(stored.balance_receipt_doc);
    QCOMPARE(receipt.doc_number, stored.balance_receipt_doc);
    QCOMPARE(receipt.grand_total, 14500.0);
    // A receipt paid in several tenders carries its parts in the metadata. If none come back, the
    // receipt's own method and total stand in as the single part, so both kinds can be compared in
    // the same way below.
    std::vector<TenderLeg> legs = mixedTenderLegs(QJsonDocument::fromJson(receipt.metadata.toUtf8()).object());
    if (legs.empty()) legs.push_back({receipt.payment_method, receipt.grand_total});
    QStringList paid;
    for (const TenderLeg &leg : legs)
        paid << QStringLiteral("%1 %2").arg(leg.method).arg(leg.amount, 0, 'f', 2);
    // The order of the parts counts: the deposit first, then the tender of the balance. With 6,000
    // held and cash paid this gives Deposit 6000.00 and Cash 8500.00, which add up to 14,500.
    QStringList want{QStringLiteral("Deposit %1").arg(deposit, 0, 'f', 2)};
    if (!tender.isEmpty()) want << QStringLiteral("%1 %2").arg(tender).arg(balanceReceipted, 0, 'f', 2);
    QCOMPARE(paid, want);
    QCOMPARE(deskToast(f.dialog()), (QStringList{"Eyewear Dispensed", "Balance " + receipt.doc_number}));
}

// Covers two ways a handover can come to nothing on the same order: the question is cancelled, and
// later the order turns out to be collected already. The first must leave it untouched, or the
// second would not start from an open order.
void TestCareDesks::opticalHandoverDeclinedOrStale()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("optical_lens_orders")));
    f.enter({QStringLiteral("patient=Mwangi")});
    QCOMPARE(f.rows(), 1);
    const QString t = f.vault()->currentTenantId();
    const int dispense = deskActionNamed(f.dialog()->spec(), QStringLiteral("Verify QC & Dispense"));
    const int before = int(f.receipts().size());

    // The patient walks off before paying: the question is cancelled, nothing moves.
    f.answers.answer = nullptr;
    QVERIFY(f.dialog()->runRowAction(0, dispense).cancelled);
    QCOMPARE(f.vault()->loadOpticalRefractionLabOrders(t)[0].status, QStringLiteral("in_optical_lab"));
    QCOMPARE(int(f.receipts().size()), before);

    // Handed over at another till meanwhile: refused, no second receipt.
    const OpticalRefractionLabOrder order = f.vault()->loadOpticalRefractionLabOrders(t)[0];
    // Goes straight to the vault with the 8,500 owed, so the desk's table is not told and still
    // offers the handover.
    QVERIFY(f.vault()->dispenseOpticalEyewear(t, order.id, true, QStringLiteral("Cash"), 8500));
    const int afterElsewhere = int(f.receipts().size());
    // The question may now be accepted as it stands, so the refusal that follows cannot be
    // mistaken for a cancelled payment.
    f.answers.answer = answerWith(nullptr);
    const DeskReply reply = f.dialog()->runRowAction(0, dispense);
    QVERIFY(!reply.ok);
    QCOMPARE(deskToast(f.dialog()),
             (QStringList{"Dispense Blocked", "Eyewear order OPT-LEN-0001 has already been dispensed."}));
    QCOMPARE(int(f.receipts().size()), afterElsewhere);
    // The total paid stays at 14,500. A second balance added on top would have made it 23,000.
    QCOMPARE(f.vault()->loadOpticalRefractionLabOrders(t)[0].deposit_paid, 14500.0);
}

// ---- water kiosk shift

void TestCareDesks::kioskShift_data()
{
    QTest::addColumn<QStringList>("typed");
    // Zero marks a reading that must be refused, so such a row is checked for the message and for
    // empty records instead of a receipt.
    QTest::addColumn<double>("billed"); // 0: refused
    QTest::addColumn<QString>("tender");
    // The jerrycans bring 1,000 × 5 = 5,000 and the bowser 10 × 180 = 1,800, together 6,800.
    QTest::newRow("as the desk opens: 1000 jerrycans and 10 m³ bowser")
        << QStringList{} << 6800.0 << "M-Pesa";
    // The meter moves from 1200 to 1200.5, which is 500 litres or 25 jerrycans of 20 litres. At 5
    // each that makes 125.
    QTest::newRow("half a cubic metre at the tap, by cash")
        << QStringList{"closing=1200.5", "bowser=0", "tender=Cash"} << 125.0 << "Cash";
    // The meter shows 5 m³ but 8 m³ went to the bowser. The bowser is billed in full, 8 × 180 =
    // 1,440, and the missing 3 m³ do not count as negative jerrycans.
    QTest::newRow("bowser above the metered volume")
        << QStringList{"closing=1205", "bowser=8"} << 1440.0 << "M-Pesa";
    QTest::newRow("closing equal to opening: refused") << QStringList{"closing=1200"} << 0.0 << "";
    QTest::newRow("closing below opening: refused") << QStringList{"opening=1300"} << 0.0 << "";
}

void TestCareDesks::kioskShift()
{
    QFETCH(QStringList, typed);
    QFETCH(double, billed);
    QFETCH(QString, tender);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("water_kiosk_shifts")));
    // Filling and submitting are separate steps here, so the two meter readings can be taken from
    // the form in between and compared with what it holds after the shift is stored.
    fillForm(f.dialog(), typed);
    const double opening = f.input<QDoubleSpinBox>(QStringLiteral("opening"))->value();
    const double closing = f.input<QDoubleSpinBox>(QStringLiteral("closing"))->value();
    f.clickPrimary();
    const auto shifts = f.vault()->loadWaterKioskShiftLogs(f.vault()->currentTenantId());
    if (billed == 0.0) {
        QCOMPARE(
            deskToast(f.dialog()),
            (QStringList{"Water Shift Blocked", "Closing borehole meter (m³) must exceed opening meter."}));
        QVERIFY(shifts.empty());
        QVERIFY(f.receipts().empty());
        // The refused rows end here. Going on would read the first shift of an empty list.
        return;
    }
    QCOMPARE(int(shifts.size()), 1);
    QCOMPARE(shifts[0].kiosk_20l_rate, 5.0);
    QCOMPARE(shifts[0].bowser_bulk_rate_per_cubic_m, 180.0);
    // The exact comparison holds because the amounts are whole shillings, which a double stores
    // without rounding.
    QCOMPARE(shifts[0].cash_and_mpesa_remitted, billed);
    const FinancialDocument receipt = f.receiptNumbered(shifts[0].receipt_doc_number);
    QCOMPARE(receipt.grand_total, billed);
    QCOMPARE(receipt.payment_method, tender);
    QCOMPARE(deskToast(f.dialog()),
             (QStringList{"Shift Reconciled — WTR-KSK-0001", "Receipt " + receipt.doc_number}));
    // The readings stay for the next shift, which the attendant types over.
    QCOMPARE(f.input<QDoubleSpinBox>(QStringLiteral("opening"))->value(), opening);
    QCOMPARE(f.input<QDoubleSpinBox>(QStringLiteral("closing"))->value(), closing);
    QCOMPARE(f.input<QLineEdit>(QStringLiteral("kiosk"))->text(), QStringLiteral("Kiosk #1 Community Tap"));
}

// ---- screens

void TestCareDesks::shots_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<bool>("dark");
    const QStringList gym1{"name=Achieng Otieno"};
    const QStringList gym2{"name=Co-Work Desk 4 (Baraka Ltd)", "locker=", "deposit=0", "fee=12000"};
    const QStringList rx1{"patient=Halima Noor", "prescriber=Dr. KMPDC-4421",
                          "dosage=Amoxicillin 500mg TDS × 5 days"};
    const QStringList rx2{"patient=Kamau Farm Supplies", "category=Agro-Chemical Permit",
                          "prescriber=PCPB-2291", "dosage=Paraquat 1L × 2", "refills=1"};
    const QStringList opt1{"patient=Wanjiru Mwangi"};
    // The deposit equals the default price, so this order owes nothing and can be handed over in
    // the screenshot test without a payment question to answer.
    const QStringList opt2{"patient=Otieno & Sons Staff", "rx=OD +0.50 / OS +0.75 ADD 2.00", "deposit=14500"};
    // Four desks in light and dark give eight rows. addRow builds the row name from a format
    // string, so the theme can be read from the test log.
    for (bool dark : {false, true}) {
        QTest::addRow("gym %s", dark ? "dark" : "light") << "gym_cowork_passes" << gym1 << gym2 << dark;
        QTest::addRow("prescriptions %s", dark ? "dark" : "light")
            << "regulated_prescriptions" << rx1 << rx2 << dark;
        QTest::addRow("optical %s", dark ? "dark" : "light") << "optical_lens_orders" << opt1 << opt2 << dark;
        QTest::addRow("kiosk %s", dark ? "dark" : "light")
            << "water_kiosk_shifts" << QStringList{} << QStringList{"closing=1262.5", "tender=Cash"} << dark;
    }
}

void TestCareDesks::shots()
{
    QFETCH(QString, desk);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(bool, dark);
    // Made before the fixture and kept in a named object. Locals are destroyed in reverse order,
    // so the theme outlasts the desk, whereas an unnamed temporary would be gone before the desk
    // was even opened.
    const ShotTheme theme(dark);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openWith(desk, {first, second}));
    // One row moved on, so both kinds of row show.
    if (desk == QLatin1String("gym_cowork_passes"))
        QVERIFY(f.dialog()
                    ->runRowAction(1, deskActionNamed(f.dialog()->spec(), QStringLiteral("Freeze +7d")))
                    .ok);
    // Row 1 is the first entry, since new ones go on top. The second prescription allows a single
    // fill and is used up from the start, so the refill has to go to the first.
    if (desk == QLatin1String("regulated_prescriptions"))
        QVERIFY(f.dialog()
                    ->runRowAction(1, deskActionNamed(f.dialog()->spec(), QStringLiteral("Dispense Refill")))
                    .ok);
    if (desk == QLatin1String("optical_lens_orders"))
        QVERIFY(f.dialog()
                    ->runRowAction(
                        0, deskActionNamed(f.dialog()->spec(), QStringLiteral("Verify QC & Dispense")) + 1)
                    .ok);
    // Taken last, after the row actions, so that the picture shows the changed row beside the
    // unchanged one.
    saveDeskShot(f.dialog(), desk, dark, shotFolder());
}

// Supplies main and runs the class. The moc include after it is needed because a class with
// Q_OBJECT is defined in this source file and not in a header; without it the meta-object code
// would be missing at link time.
QTEST_MAIN(TestCareDesks)
#include "tst_caredesks.moc"
