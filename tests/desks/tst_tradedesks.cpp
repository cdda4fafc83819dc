// The till's trade desks as a cashier meets them: the figures a desk works
// out live and lists (laundry balance, chargeable weight, crew split,
// milling yield, kiosk jerrycans and bowser volume), and the driving
// school's exam gate, which takes no money while lessons are missing and
// logs only the lessons actually driven.
#include "DeskFixture.h"
#include "ShotFolder.h"

#include "records/BookRules.h"
#include "records/Documents.h"
#include "records/FinanceModules.h"
#include "records/industry/DrivingPracticalLogbook.h"
#include "records/industry/LaundryGarmentTicket.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Called before and after an action so that a test checks the difference and not the total, since
// saving the entry may already have made receipts. The cast to int lets QCOMPARE, which wants both
// sides of one type, take that difference beside an int column.
int receipts(const DeskFixture &f)
{
    return int(f.receipts().size());
}

} // namespace

// Each test opens a desk in a DeskFixture of its own, types an entry as "field=text" pairs, saves
// it with the primary button and reads the stored row back by cell. Row actions run by their place
// in the desk's spec, and the forms they ask with are answered by f.answers.answer, which has to
// be set before the action runs. No test relies on the order of the slots or on rows another one
// left.
class TestTradeDesks : public QObject {
    Q_OBJECT

private slots:
    // Qt Test does not run a slot ending in _data as a test: it calls it first to fill the table
    // for the slot of the same name, which then runs once per row.
    void figures_data();
    void figures();
    void examGate_data();
    void examGate();
    void lessonsAskedUpToWhatRemains();
    void punchPassVisits();
    void paygoInstalmentsUpToBalance();
    void paygoInstalmentAtLeast50();
    void splitClaimSettledWithRemittance();
    void collectionInTenderPaid_data();
    void collectionInTenderPaid();
    void rowSteps_data();
    void rowSteps();
    void shots_data();
    void shots();
};

// Fields a row does not type keep what the form offers, so several expected figures rest on the
// form's own presets as well as on the text here. A row with an empty label name skips the live
// label, and one with no cells checks the label and that a row was stored.
void TestTradeDesks::figures_data()
{
    // The column names and types have to match the QFETCH lines in figures(), and each row streams
    // its values in this order.
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("labelText");
    QTest::addColumn<QStringList>("cells"); // "column=text" of the stored row

    // The deposit is capped at the total: 1,500 against 1,000 lists a deposit of 1,000 and a
    // balance of 0, not minus 500.
    QTest::newRow("laundry deposit above the total")
        << "laundry_tickets" << QStringList{"name=Njeri", "garments=2pc Suit", "total=1000", "deposit=1500"}
        << "balance" << "Balance Due on Pickup: KES 0"
        << QStringList{"3=KES 1,000\nDep: KES 1,000", "4=KES 0.00"};
    // The live label drops the cents (KES 2,300) while the stored row keeps them (KES 2,300.00),
    // so the two texts are expected separately.
    QTest::newRow("laundry balance grouped")
        << "laundry_tickets" << QStringList{"name=Njeri", "garments=Duvet", "total=2800", "deposit=500"}
        << "balance" << "Balance Due on Pickup: KES 2,300" << QStringList{"4=KES 2,300.00"};
    // The greater of the two weights is charged: 12.8 kg by volume beats 5.0 kg on the scale. Both
    // waybill rows fit KES 150 plus 120 a kilo: 12.8 × 120 + 150 = 1,686 here, and 20 × 120 + 150
    // = 2,550 in the next.
    QTest::newRow("waybill volumetric above actual")
        << "cargo_parcel_waybills" << QStringList{"sender=Otieno", "receiver=Amina"} << "chargeable"
        << "Chargeable: 12.80 kg · Freight KES 1,686.00"
        << QStringList{QString::fromUtf8("1=Otieno → Amina\n(Nairobi CBD → Mombasa Hub)"),
                       QString::fromUtf8("2=Act 5.0 kg · Vol 12.8 kg"), "3=12.80 kg", "4=KES 1,686.00"};
    // The same rule from the other side: a cube of 30 gives 30 × 30 × 30 / 5,000 = 5.4 kg, below
    // the 20 kg typed, so the actual weight is charged.
    QTest::newRow("waybill actual above volumetric")
        << "cargo_parcel_waybills" << QStringList{"sender=Otieno", "receiver=Amina", "weight=20", "cube=30"}
        << "chargeable" << "Chargeable: 20.00 kg · Freight KES 2,550.00"
        << QStringList{QString::fromUtf8("2=Act 20.0 kg · Vol 5.4 kg"), "3=20.00 kg", "4=KES 2,550.00"};
    // The split is a percentage of the fee: 30% of 1,000 is 300 for the crew and 700 for the shop.
    // The plate is typed in small letters and has to be listed in capitals.
    QTest::newRow("car wash crew split")
        << "car_wash_bays" << QStringList{"plate=kda 482p", "fee=1000", "split=30"} << "crew"
        << "Crew Payout: KES 300  ·  Shop Net: KES 700"
        << QStringList{"1=KDA 482P (Bay 1)", "3=KES 1,000 (Crew: 300)"};
    // A split of 0 is a valid entry: the crew's share reads 0 and the shop keeps the whole 600.
    QTest::newRow("car wash no split")
        << "car_wash_bays" << QStringList{"plate=KBZ 100A", "fee=600", "split=0", "washer=Juma"} << "crew"
        << "Crew Payout: KES 0  ·  Shop Net: KES 600"
        << QStringList{"2=Executive Full Wash & Vacuum · Juma", "3=KES 600 (Crew: 0)"};
    // Yield is flour plus bran over the grain put in: (76 + 12) / 90 = 97.8%. The weights are the
    // form's presets, as only the batch is typed.
    QTest::newRow("milling yield") << "grain_milling_runs" << QStringList{"batch=Mama Wanjiku"} << "yield"
                                   << "Calculated Total Extraction Yield: 97.8%"
                                   << QStringList{"1=[TOLL] Mama Wanjiku", "2=90.0 -> 76.0 + 12.0 kg", "3=97.8%"};
    // The mode changes the tag from [TOLL] to [OWN] and sends flour and bran to stock, while the
    // yield stays the same. A fee of 0 must not stop the entry.
    QTest::newRow("milling own grain into stock")
        << "grain_milling_runs"
        << QStringList{"mode=Own-Grain Milling (Flour + Bran Stock)", "batch=Batch 7", "fee=0"} << "yield"
        << "Calculated Total Extraction Yield: 97.8%"
        << QStringList{"1=[OWN] Batch 7", QString::fromUtf8("4=✓ Flour + Bran Intaked to Stock")};
    // An emptied rack field is accepted and listed as a dash, not as a blank cell.
    QTest::newRow("laundry without a rack slot")
        << "laundry_tickets" << QStringList{"name=Njeri", "garments=Duvet", "rack="} << "" << ""
        << QStringList{QString::fromUtf8("2=—")};
    // A fractional quantity has to survive the sum: 500.5 × 12 = 6,006, where a quantity cut to
    // 500 would give 6,000.
    QTest::newRow("print estimate awaiting its proof")
        << "printing_estimates" << QStringList{"client=Baraka", "job=Flyers", "quantity=500.5", "rate=12", "setup=0"}
        << "estimate" << "Estimate: KES 6,006"
        << QStringList{"2=KES 6,006", QString::fromUtf8("3=⏳ Awaiting Proof")};
    // Here (120 + 30) / 200 = 75.0%, so a poor yield is still stored and listed.
    QTest::newRow("milling low yield")
        << "grain_milling_runs" << QStringList{"batch=Kamau", "raw=200", "flour=120", "bran=30"} << "yield"
        << "Calculated Total Extraction Yield: 75.0%" << QStringList{"3=75.0%"};
    // What the bowser did not take is counted as jerrycans: 30 m³ metered less 10 m³ leaves 20 m³,
    // or 1,000 cans of 20 litres. At 5 a can and 180 a cubic metre that is 5,000 + 1,800 = 6,800.
    QTest::newRow("kiosk jerrycans and bowser")
        << "water_kiosk_shifts" << QStringList{} << "expected"
        << "1000 jerrycans + 10.0 m³ bowser · Expected KES 6,800"
        << QStringList{"2=30.0 m³ (1000 × 20L + 10.0 m³ bowser)", "3=KES 6,800 / 6,800"};
    // The bowser's 8 m³ exceeds the 5 m³ metered, so the jerrycans stop at 0 instead of going
    // negative, and the money expected is the bowser's alone: 8 × 180 = 1,440.
    QTest::newRow("kiosk bowser above the meter")
        << "water_kiosk_shifts" << QStringList{"closing=1205", "bowser=8"} << "expected"
        << "0 jerrycans + 8.0 m³ bowser · Expected KES 1,440"
        << QStringList{"2=5.0 m³ (0 × 20L + 8.0 m³ bowser)", "3=KES 1,440 / 1,440"};
    // The typed tariffs replace the presets in both the label and the row: 1,000 × 6 + 10 × 200 =
    // 8,000.
    QTest::newRow("kiosk at its own tariffs")
        << "water_kiosk_shifts" << QStringList{"jerrycanrate=6", "bowserrate=200"} << "expected"
        << "1000 jerrycans + 10.0 m³ bowser · Expected KES 8,000"
        << QStringList{"2=30.0 m³ (1000 × 20L + 10.0 m³ bowser)", "3=KES 8,000 / 8,000"};
    // The balance stops at 0 when the deposit of 7,000 passes the fee of 6,000.
    QTest::newRow("tailoring deposit above the fee")
        << "tailoring_fittings" << QStringList{"name=Halima", "garment=Kitenge Dress", "fee=6000", "deposit=7000"}
        << "balance" << "Balance Due on Collection: KES 0" << QStringList{"3=KES 6,000 (Bal: 0)"};
    // The price of one visit is the pack's price over its visits: 24,000 / 6 = 4,000.
    QTest::newRow("punch pass per visit")
        << "punch_passes" << QStringList{"client=Grace", "bundle=Laser Pack"} << "" << ""
        << QStringList{"2=0 / 6 (6 left)", "3=KES 24,000 (4,000/visit)"};
    QTest::newRow("print estimate") << "printing_estimates" << QStringList{"client=Baraka", "job=PVC Banner"}
                                    << "estimate" << "Estimate: KES 25,100" << QStringList{"2=KES 25,100"};
    // The insurer's share is the gross less the copay, 8,500 - 1,700 = 6,800, and its cell carries
    // the number of the invoice raised for it.
    QTest::newRow("split claim shares")
        << "insurance_split_claims" << QStringList{"patient=Wanjiku", "gross=8500", "copay=1700"} << ""
        << "" << QStringList{"2=KES 8,500.00", "4=KES 6,800.00\nINV-202603-0001"};
    // Only the live total is checked here: 50,000 rent + 5,000 cam = 55,000.
    QTest::newRow("rent roll's monthly total")
        << "property_rent_roll" << QStringList{"unit=Shop G-04", "lessee=Amina", "rent=50000", "cam=5000"} << "total"
        << "Total Monthly Invoice: KES 55,000" << QStringList{};
    QTest::newRow("paygo down payment unlocks its days")
        << "paygo_solar_kits" << QStringList{"customer=Wafula", "serial=sol-200w-4419"} << "" << ""
        << QStringList{"1=Wafula (SOL-200W-4419)", "2=KES 6,000 / 36,000", "3=2026-05-01"};
}

// Checks the label before saving and the stored row after, so a figure right in one place and
// wrong in the other fails.
void TestTradeDesks::figures()
{
    QFETCH(QString, desk);
    QFETCH(QStringList, typed);
    QFETCH(QString, label);
    QFETCH(QString, labelText);
    QFETCH(QStringList, cells);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    fillForm(f.dialog(), typed);
    if (!label.isEmpty()) {
        // Checks that the label exists before reading it, so a wrong name fails the test instead
        // of dereferencing null.
        QVERIFY(f.dialog()->liveLabel(label));
        QCOMPARE(f.dialog()->liveLabel(label)->text(), labelText);
    }
    f.clickPrimary();
    // If the desk refuses the entry no row appears, and the toast's text becomes the failure
    // message, which tells why.
    QVERIFY2(f.rows() == 1, qPrintable(deskToast(f.dialog()).join(QLatin1Char('|'))));
    // Splits each pair at its first "=" only: the part before is the column, and everything after,
    // further "=" signs and line breaks included, is the expected text.
    for (const QString &pair : cells)
        QCOMPARE(f.cell(0, pair.section(QLatin1Char('='), 0, 0).toInt()), pair.section(QLatin1Char('='), 1));
}

// Each row is a state before "Clear Exam" is pressed and what has to hold after it: whether it
// went through, how many receipts that press alone added, and the tuition paid in the end.
void TestTradeDesks::examGate_data()
{
    QTest::addColumn<double>("paid");
    QTest::addColumn<int>("driven");
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<int>("newReceipts");
    QTest::addColumn<double>("paidAfter");
    // Required: 8 lessons; tuition 18,000. Paid ahead, tuition is held for
    // the learner: the lessons given draw it as far as it was paid, so the
    // tuition left, paid at the exam, comes with the sale of the lessons it
    // pays for.
    QTest::newRow("lessons missing, tuition due: nothing taken") << 9000.0 << 5 << false << 0 << 9000.0;
    // Tuition of 18,000 over 8 lessons is 2,250 each, so the 9,000 held covers 4 of them. The
    // other 9,000 paid at the exam makes one receipt in cash and a second, drawn from what is
    // held, for the remaining 4 lessons.
    QTest::newRow("lessons done, tuition due: paid and cleared") << 9000.0 << 8 << true << 2 << 18000.0;
    // With the tuition fully paid and every lesson driven, clearing takes no money and adds no
    // receipt.
    QTest::newRow("lessons done, nothing due") << 18000.0 << 8 << true << 0 << 18000.0;
    // Full payment does not buy the exam: with 0 of 8 lessons driven the gate still refuses.
    QTest::newRow("no lessons, nothing due: refused") << 18000.0 << 0 << false << 0 << 18000.0;
}

// Enters the learner, logs the lessons driven, then tries the exam and compares the stored
// logbook, the row, the toast and the receipts with the data row.
void TestTradeDesks::examGate()
{
    QFETCH(double, paid);
    QFETCH(int, driven);
    QFETCH(bool, cleared);
    QFETCH(int, newReceipts);
    QFETCH(double, paidAfter);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("driving_logbooks")));
    fillForm(f.dialog(), {QStringLiteral("learner=Brian Otieno"), QStringLiteral("lessons=8"),
                          QStringLiteral("tuition=18000"), QStringLiteral("paid=") + QString::number(paid)});
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    const DeskSpec &spec = f.dialog()->spec();
    // With nothing driven the lesson action is left out, so the logbook reaches the gate
    // untouched.
    if (driven > 0) {
        // The answer captures local variables by reference, so the action that uses it has to run
        // within this test. It stays in place until the next assignment replaces it.
        f.answers.answer = answerWith([&](QDialog *ask) { fillForm(ask, {QStringLiteral("count=") + QString::number(driven)}); });
        QVERIFY(f.dialog()->runRowAction(0, deskActionNamed(spec, QStringLiteral("+ Lessons"))).ok);
        QCOMPARE(f.cell(0, 2), QStringLiteral("%1 / 8").arg(driven));
    }
    // Counted after the lessons are logged, because lessons draw on the held tuition and may add
    // receipts of their own. Taken earlier, the count would mix those with the exam's.
    const int before = receipts(f);
    f.answers.answer = answerWith([](QDialog *ask) { fillForm(ask, {QStringLiteral("tender=Cash")}); });
    const DeskReply reply = f.dialog()->runRowAction(0, deskActionNamed(spec, QStringLiteral("Clear Exam")));
    QCOMPARE(reply.ok, cleared);
    // Read again from the vault, so the checks below test what was saved and not what the desk
    // holds on screen.
    const DrivingPracticalLogbook stored =
        f.vault()->loadDrivingPracticalLogbooks(f.vault()->currentTenantId())[0];
    QCOMPARE(stored.tuition_paid_to_date, paidAfter);
    QCOMPARE(receipts(f) - before, newReceipts);
    QCOMPARE(stored.status, cleared ? QStringLiteral("cleared_for_exam") : QStringLiteral("in_training"));
    if (cleared) {
        QCOMPARE(f.cell(0, 4), QStringLiteral("✓ EXAM CLEARED"));
        // Looks for the two receipts by method and amount, not by position, so the order in which
        // the vault lists them does not matter.
        if (newReceipts) {
            const auto docs = f.vault()->listDocuments(f.vault()->currentTenantId(), QStringLiteral("receipt"));
            bool cash = false;
            for (const FinancialDocument &d : docs)
                cash = cash || (d.payment_method == QLatin1String("Cash") && d.grand_total == 9000.0);
            QVERIFY2(cash, "the tuition left is receipted in the tender chosen");
            bool drawn = false;
            for (const FinancialDocument &d : docs)
                drawn = drawn || (d.payment_method == QLatin1String("Deposit") && d.grand_total == 9000.0 &&
                                  d.notes.endsWith(QLatin1String("(8/8 lessons)")));
            QVERIFY2(drawn, "the lessons the tuition left pays for are sold from what is held");
        }
    } else {
        // A refusal has to say so in its toast and leave the count of lessons as it was.
        QCOMPARE(deskToast(f.dialog()).value(0), QStringLiteral("Exam Gate Blocked"));
        QCOMPARE(stored.completed_practical_lessons, driven);
    }
}

// The lesson form offers 5, or fewer if fewer remain, and its maximum is the number remaining. The
// test walks through 7 logged at once, then 6 logged as 4 and 2.
void TestTradeDesks::lessonsAskedUpToWhatRemains()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("driving_logbooks")));
    fillForm(f.dialog(), {QStringLiteral("learner=Amina Said"), QStringLiteral("lessons=7")});
    f.clickPrimary();
    // The action's place belongs to the desk's spec and not to a row, so this one value serves
    // both learners below.
    const int lessons = deskActionNamed(f.dialog()->spec(), QStringLiteral("+ Lessons"));
    QList<int> shown;
    f.answers.answer = answerWith([&](QDialog *ask) {
        auto *count = ask->findChild<QSpinBox *>(QStringLiteral("count"));
        // Records what the form offered before changing it; read afterwards, the preset would be
        // lost. The spin box then cuts the 9 to its maximum of 7, which is why the row reads 7 /
        // 7.
        shown << count->value() << count->maximum();
        // More than remain cannot be typed in.
        count->setValue(9);
    });
    QVERIFY(f.dialog()->runRowAction(0, lessons).ok);
    QCOMPARE(shown, (QList<int>{5, 7}));
    QCOMPARE(f.cell(0, 2), QStringLiteral("7 / 7"));
    // None left to log: the action is gone, the exam remains.
    const quint32 mask =
        f.dialog()->model()->index(0, f.dialog()->model()->actionColumn()).data(DeskTableModel::ActionMaskRole).toUInt();
    // Bit n of the mask stands for action n of the spec: a set bit means the row offers that
    // action.
    QCOMPARE(mask & (1u << lessons), 0u);
    QVERIFY(mask & (1u << deskActionNamed(f.dialog()->spec(), QStringLiteral("Clear Exam"))));

    // Two left: two preset, two at most.
    fillForm(f.dialog(), {QStringLiteral("learner=Juma Ali"), QStringLiteral("lessons=6")});
    // The new learner is listed first, so row 0 is now Juma and no longer Amina.
    f.clickPrimary();
    shown.clear();
    f.answers.answer = answerWith([&](QDialog *ask) {
        auto *count = ask->findChild<QSpinBox *>(QStringLiteral("count"));
        shown << count->value() << count->maximum();
        typeNumber(count, 4);
    });
    QVERIFY(f.dialog()->runRowAction(0, lessons).ok);
    // With 6 lessons to go the preset is still 5, as it is below the maximum. Four are typed
    // instead, to leave 2 for the next round.
    QCOMPARE(shown, (QList<int>{5, 6}));
    QCOMPARE(f.cell(0, 2), QStringLiteral("4 / 6"));
    shown.clear();
    f.answers.answer = answerWith([&](QDialog *ask) {
        auto *count = ask->findChild<QSpinBox *>(QStringLiteral("count"));
        shown << count->value() << count->maximum();
    });
    QVERIFY(f.dialog()->runRowAction(0, lessons).ok);
    // With 2 left the preset of 5 gives way to 2, and accepting the form unchanged finishes the
    // course.
    QCOMPARE(shown, (QList<int>{2, 2}));
    QCOMPARE(f.cell(0, 2), QStringLiteral("6 / 6"));
}

// Each punch recognizes one visit's share of the pack's price, and the pass closes when none is
// left.
void TestTradeDesks::punchPassVisits()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("punch_passes")));
    fillForm(f.dialog(), {QStringLiteral("client=Grace Wambui"), QStringLiteral("bundle=Physio Rehab"),
                          QStringLiteral("visits=2"), QStringLiteral("pack=9000")});
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    const int punch = deskActionNamed(f.dialog()->spec(), QStringLiteral("Punch 1 Visit"));
    // One answer serves both punches of the loop, since it stays set until it is replaced.
    f.answers.answer = answerWith([](QDialog *ask) { fillForm(ask, {QStringLiteral("practitioner=Dr. Achieng")}); });
    for (int visit = 1; visit <= 2; ++visit) {
        const DeskReply reply = f.dialog()->runRowAction(0, punch);
        QVERIFY2(reply.ok, qPrintable(reply.message));
        // The 9,000 pack over 2 visits gives 4,500 for each. The bracket that follows has to hold
        // some text, which the next check makes sure of without fixing what it says.
        QVERIFY2(reply.message.startsWith(QStringLiteral("Recognized KES 4,500.00 (")), qPrintable(reply.message));
        QVERIFY(!reply.message.endsWith(QStringLiteral("()")));
        QCOMPARE(f.cell(0, 2), QStringLiteral("%1 / 2 (%2 left)").arg(visit).arg(2 - visit));
    }
    QCOMPARE(f.actionText(0), QStringLiteral("✓ Exhausted"));
    // A blank practitioner is asked for again; nothing is punched.
    fillForm(f.dialog(), {QStringLiteral("client=Jane"), QStringLiteral("bundle=Laser"), QStringLiteral("visits=3")});
    f.clickPrimary();
    f.answers.answer = answerWith([](QDialog *ask) { fillForm(ask, {QStringLiteral("practitioner=")}); });
    // Row 0 is now Jane's pass, the newest. The refused punch has to leave all 3 visits on it.
    QVERIFY(!f.dialog()->runRowAction(0, punch).ok);
    QCOMPARE(f.cell(0, 2), QStringLiteral("0 / 3 (3 left)"));
}

// An instalment is limited to what is owed: 10,000 less 2,000 down leaves 8,000. Paying that in
// one go must finish the contract and still mint a token.
void TestTradeDesks::paygoInstalmentsUpToBalance()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("paygo_solar_kits")));
    fillForm(f.dialog(), {QStringLiteral("customer=Wafula"), QStringLiteral("serial=SOL-1"),
                          QStringLiteral("contract=10000"), QStringLiteral("down=2000")});
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    // Kept to show further down that the payment minted a new token and did not repeat the one
    // given with the down payment.
    const QString firstToken = f.cell(0, 4);
    QVERIFY(!firstToken.isEmpty());
    const int mint = deskActionNamed(f.dialog()->spec(), QStringLiteral("Pay & Mint Token"));
    QList<double> shown;
    f.answers.answer = answerWith([&](QDialog *ask) {
        auto *amount = ask->findChild<QDoubleSpinBox *>(QStringLiteral("amount"));
        // The form offers 1,000 and allows 8,000, so the 50,000 set next is cut to 8,000.
        shown << amount->value() << amount->maximum();
        // More than is owed cannot be taken.
        amount->setValue(50000);
        fillForm(ask, {QStringLiteral("tender=Cash")});
    });
    const DeskReply reply = f.dialog()->runRowAction(0, mint);
    QVERIFY2(reply.ok, qPrintable(reply.message));
    QCOMPARE(shown, (QList<double>{1000, 8000}));
    QCOMPARE(f.cell(0, 2), QStringLiteral("KES 10,000 / 10,000"));
    QCOMPARE(f.cell(0, 3), QStringLiteral("OWNED FOREVER ✓"));
    QVERIFY(f.cell(0, 4) != firstToken);
    QCOMPARE(reply.title, QStringLiteral("Unlock Token Minted — ") + f.cell(0, 4));
    QCOMPARE(f.actionText(0), QStringLiteral("✓ Paid Off"));
    bool cash = false;
    // Compared within half a cent, as the amounts are floating point.
    for (const FinancialDocument &d : f.vault()->listDocuments(f.vault()->currentTenantId(), QStringLiteral("receipt")))
        cash = cash || (d.payment_method == QLatin1String("Cash") && qAbs(d.grand_total - 8000) < 0.005);
    QVERIFY(cash);
}

// The entry is one row at the desk's least width; an instalment is at least 50,
// and with less than 50 owed the 50 offered pays the balance off.
void TestTradeDesks::paygoInstalmentAtLeast50()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("paygo_solar_kits")));
    QCOMPARE(f.dialog()->minimumWidth(), 1020);
    // One declared row: a screen of the desk's width shows it on one line
    // (a narrower one lets the engine flow it onto more).
    const DeskSpec &spec = f.dialog()->spec();
    QCOMPARE(spec.buttonRow, 0);
    for (const DeskInput &input : spec.inputs) QVERIFY2(input.row == 0, qPrintable(input.name));
    fillForm(f.dialog(), {QStringLiteral("customer=Wafula"), QStringLiteral("serial=SOL-1"),
                          QStringLiteral("contract=10000"), QStringLiteral("down=9970")});
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    const int mint = deskActionNamed(f.dialog()->spec(), QStringLiteral("Pay & Mint Token"));
    // Filled in the order minimum, maximum, preset, step, then the value left after typing; the
    // comparison below relies on that order.
    QList<double> shown;
    f.answers.answer = answerWith([&](QDialog *ask) {
        auto *amount = ask->findChild<QDoubleSpinBox *>(QStringLiteral("amount"));
        shown << amount->minimum() << amount->maximum() << amount->value() << amount->singleStep();
        // Nothing under 50 can be typed.
        typeNumber(amount, 10);
        shown << amount->value();
    });
    const DeskReply reply = f.dialog()->runRowAction(0, mint);
    QVERIFY2(reply.ok, qPrintable(reply.message));
    // Owed is 10,000 - 9,970 = 30, less than the least instalment, so minimum, maximum and preset
    // all meet at 50.
    QCOMPARE(shown, (QList<double>{50, 50, 50, 1, 50}));
    QCOMPARE(f.cell(0, 2), QStringLiteral("KES 10,000 / 10,000"));
    QCOMPARE(f.cell(0, 3), QStringLiteral("OWNED FOREVER ✓"));
    // Though 50 was offered, the receipt has to be for the 30 owed, and the row must read 10,000
    // paid, not 10,020.
    bool thirty = false;
    for (const FinancialDocument &d : f.vault()->listDocuments(f.vault()->currentTenantId(), QStringLiteral("receipt")))
        thirty = thirty || qAbs(d.grand_total - 30) < 0.005;
    QVERIFY(thirty);
}

// One claim makes two documents: a receipt for the patient's 1,700 and an invoice for the
// insurer's 6,800. The claim then stays "submitted" until a remittance reference is given.
void TestTradeDesks::splitClaimSettledWithRemittance()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("insurance_split_claims")));
    fillForm(f.dialog(), {QStringLiteral("patient=Wanjiku Kamau"), QStringLiteral("policy=SHA-4410"),
                          QStringLiteral("gross=8500"), QStringLiteral("copay=1700"), QStringLiteral("method=Cash")});
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    const QString t = f.vault()->currentTenantId();
    const auto receiptsNow = f.vault()->listDocuments(t, QStringLiteral("receipt"));
    const auto invoices = f.vault()->listDocuments(t, QStringLiteral("invoice"));
    // The vault's lists report their size as size_t, and QCOMPARE wants both sides of the same
    // type. The count is also checked before element 0 is read.
    QCOMPARE(receiptsNow.size(), size_t(1));
    QCOMPARE(invoices.size(), size_t(1));
    QCOMPARE(receiptsNow[0].grand_total, 1700.0);
    QCOMPARE(receiptsNow[0].payment_method, QStringLiteral("Cash"));
    QCOMPARE(invoices[0].grand_total, 6800.0);
    QCOMPARE(f.cell(0, 3), QStringLiteral("KES 1,700.00\n") + receiptsNow[0].doc_number);
    // The insurer's share is blue while it is owed, green once remitted.
    const auto receivableColour = [&f] {
        // Reads the colour from the model on each call, so the same lambda shows the change after
        // the claim is settled.
        return f.dialog()->model()->index(0, 4).data(Qt::ForegroundRole).value<QColor>();
    };
    QCOMPARE(receivableColour(), QColor(QStringLiteral("#0284C7")));
    const int settle = deskActionNamed(f.dialog()->spec(), QStringLiteral("Settle Panel EFT"));
    // The reference starts as "EFT-" and the claim's number; emptied, it is
    // asked for again and nothing is settled.
    QString preset;
    f.answers.answer = answerWith([&preset](QDialog *ask) {
        auto *reference = ask->findChild<QLineEdit *>(QStringLiteral("reference"));
        preset = reference->text();
        reference->clear();
    });
    // The answer stores the preset while this call runs, so it can be compared only afterwards.
    QVERIFY(!f.dialog()->runRowAction(0, settle).ok);
    QCOMPARE(preset, QStringLiteral("EFT-") + f.cell(0, 0));
    // Asks the vault as well as the reply, so a claim settled in spite of the refusal would be
    // noticed.
    QCOMPARE(f.vault()->loadInsuranceSplitClaims(t)[0].status, QStringLiteral("submitted"));
    f.answers.answer = answerWith([](QDialog *ask) { fillForm(ask, {QStringLiteral("reference=EFT-88231")}); });
    QVERIFY(f.dialog()->runRowAction(0, settle).ok);
    QCOMPARE(f.actionText(0), QStringLiteral("✓ Settled (EFT-88231)"));
    QCOMPARE(receivableColour(), QColor(QStringLiteral("#059669")));
}

// The amount is what is still to pay at collection, not the full price; the rows differ in desk,
// tender and whether a step has to come first.
void TestTradeDesks::collectionInTenderPaid_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("collect");
    QTest::addColumn<QString>("tender");
    QTest::addColumn<double>("amount");
    // What the collected row shows in a column of its amounts (-1: nothing to check).
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("settled");
    // The row's step before the money is taken (the garments hung, the proof approved); empty: none.
    QTest::addColumn<QString>("firstStep");
    // Of 1,800, 500 was paid as a deposit, so the card has to bring in 1,300, while the row
    // afterwards shows the whole 1,800 as paid.
    QTest::newRow("laundry balance by card")
        << "laundry_tickets" << QStringList{"name=Njeri", "garments=Duvet", "total=1800", "deposit=500"}
        << "Collect & Pay" << "Card" << 1300.0 << 3 << "KES 1,800\nPaid: KES 1,800" << "Hang Ready";
    QTest::newRow("tailoring by cash") << "tailoring_fittings"
                                       << QStringList{"name=Halima", "garment=Suit", "fee=18500", "deposit=0"}
                                       << "Collect & Pay" << "Cash" << 18500.0 << -1 << "" << "";
    // No fee is typed, so the 600 expected is the one the form offers.
    QTest::newRow("car wash by bank") << "car_wash_bays" << QStringList{"plate=KDA 482P"} << "Complete & Pay"
                                      << "Bank Transfer" << 600.0 << -1 << "" << "";
    // The fractional quantity again, this time up to the receipt: 500.5 × 12 = 6,006.
    QTest::newRow("print job by card")
        << "printing_estimates" << QStringList{"client=Baraka", "job=Flyers", "quantity=500.5", "rate=12", "setup=0"}
        << "Print & Bill" << "Card" << 6006.0 << -1 << "" << "Approve Proof";
    QTest::newRow("print job by bank")
        << "printing_estimates" << QStringList{"client=Baraka", "job=Banner", "quantity=10", "rate=850", "setup=0"}
        << "Print & Bill" << "Bank Transfer" << 8500.0 << -1 << "" << "Approve Proof";
}

// Runs the first step if there is one, collects in the chosen tender and then looks for the one
// receipt that shows the amount in that tender.
void TestTradeDesks::collectionInTenderPaid()
{
    QFETCH(QString, desk);
    QFETCH(QStringList, typed);
    QFETCH(QString, collect);
    QFETCH(QString, tender);
    QFETCH(double, amount);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    f.enter(typed);
    QCOMPARE(f.rows(), 1);
    // Counted before the first step, so the single new receipt expected below also means that
    // hanging the garments or approving the proof makes none.
    const int before = receipts(f);
    const int action = deskActionNamed(f.dialog()->spec(), collect);
    QFETCH(QString, firstStep);
    if (!firstStep.isEmpty())
        QVERIFY(f.dialog()->runRowAction(0, deskActionNamed(f.dialog()->spec(), firstStep)).ok);
    f.answers.answer = answerWith([&](QDialog *ask) { fillForm(ask, {QStringLiteral("tender=") + tender}); });
    const DeskReply reply = f.dialog()->runRowAction(0, action);
    QVERIFY2(reply.ok, qPrintable(reply.message));
    QCOMPARE(receipts(f) - before, 1);
    // The amount came in by the tender, as the receipt's one method or as its
    // leg beside a deposit drawn.
    bool found = false;
    // A receipt counts only if its number appears in the reply, which ties the money to this
    // collection and not to a deposit taken when the entry was saved.
    for (const FinancialDocument &d : f.vault()->listDocuments(f.vault()->currentTenantId(), QStringLiteral("receipt"))) {
        bool paid = d.payment_method == tender && qAbs(d.grand_total - amount) < 0.005;
        for (const TenderLeg &leg : mixedTenderLegs(QJsonDocument::fromJson(d.metadata.toUtf8()).object()))
            paid = paid || (leg.method == tender && qAbs(leg.amount - amount) < 0.005);
        found = found || (paid && reply.message.contains(d.doc_number));
    }
    QVERIFY2(found, qPrintable(reply.message));
    QFETCH(int, column);
    QFETCH(QString, settled);
    if (column >= 0) QCOMPARE(f.cell(0, column), settled);
}

// Steps run in the order listed on the same row, each starting from the state the one before it
// left.
void TestTradeDesks::rowSteps_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QStringList>("typed");
    // Each step: the row button's caption as shown, then "=" and the title of
    // the toast it gives (its start); the last: what the finished row shows.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("done");
    QTest::newRow("waybill arrives, then is collected")
        << "cargo_parcel_waybills" << QStringList{"sender=Otieno", "receiver=Amina"}
        << QStringList{QString::fromUtf8("Mark Arrived=WB-CGO-0001 → Arrived at Hub"),
                       QString::fromUtf8("Mark Collected=WB-CGO-0001 → Collected")}
        << QString::fromUtf8("✓ Collected");
    // A status the toast names reads as its caption, not as it is stored.
    QTest::newRow("garment hung ready, then collected")
        << "laundry_tickets" << QStringList{"name=Amina Said", "garments=2pc Suit"}
        << QStringList{QString::fromUtf8("Hang Ready=Laundry Tag LND-TAG-0001 → Ready on Rack"),
                       QString::fromUtf8("Collect & Pay=Laundry Tag LND-TAG-0001 → Collected")}
        << QString::fromUtf8("✓ Collected");
    // "Print & Bill" comes twice on purpose: before approval it is refused with a toast and must
    // leave the job open, so the same button works once the proof is approved. The last text is
    // just the start of what the finished row shows.
    QTest::newRow("print job refused before its proof, billed after")
        << "printing_estimates" << QStringList{"client=Baraka", "job=PVC Banner"}
        << QStringList{"Print & Bill=Press Blocked", "Approve Proof=Proof Approved",
                       QString::fromUtf8("Print & Bill=Job Billed — PRT-EST-0001")}
        << QString::fromUtf8("✓ ");
}

// Clicks the row's button where the tests above call runRowAction, so the button itself has to be
// there and react.
void TestTradeDesks::rowSteps()
{
    QFETCH(QString, desk);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, steps);
    QFETCH(QString, done);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    f.enter(typed);
    QCOMPARE(f.rows(), 1);
    f.answers.answer = answerWith(nullptr);
    for (const QString &step : steps) {
        // The caption ends at the first "=", and what follows is the start of the expected title.
        const int action = deskActionNamed(f.dialog()->spec(), step.section(QLatin1Char('='), 0, 0));
        // Fails with the step's text if the desk has no action of that caption, before the value
        // is used as a place in the spec.
        QVERIFY2(action >= 0, qPrintable(step));
        // Clears the toasts of earlier steps, so the title read below can only come from this
        // click.
        dropDeskToasts(f.dialog());
        QVERIFY2(f.clickRowButton(0, action), qPrintable(step));
        // With no toast value(0) gives an empty string, which fails the comparison below instead
        // of reading past the list's end.
        const QString title = deskToast(f.dialog()).value(0);
        QVERIFY2(title.startsWith(step.section(QLatin1Char('='), 1)), qPrintable(step + QLatin1String(" | ") + title));
    }
    QVERIFY2(f.actionText(0).startsWith(done), qPrintable(f.actionText(0)));
}

void TestTradeDesks::shots_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<bool>("dark");
    const QStringList waybill1{"sender=Otieno Traders", "receiver=Amina Said"};
    const QStringList waybill2{"sender=Kamau & Sons", "receiver=Mwangi Hardware", "weight=20", "cube=30"};
    const QStringList driving1{"learner=Brian Otieno"};
    const QStringList driving2{"learner=Amina Said", "class=Class A2 Motorcycle", "lessons=10"};
    // Two desks in two themes make four rows, such as "waybills light" and "driving dark"; the
    // theme in the name keeps them apart.
    for (bool dark : {false, true}) {
        QTest::addRow("waybills %s", dark ? "dark" : "light") << "cargo_parcel_waybills" << waybill1 << waybill2 << dark;
        QTest::addRow("driving %s", dark ? "dark" : "light") << "driving_logbooks" << driving1 << driving2 << dark;
    }
}

// Opens the desk with two entries and saves a picture of it for a person to look at; nothing here
// compares the picture with another.
void TestTradeDesks::shots()
{
    QFETCH(QString, desk);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(bool, dark);
    // Made before the fixture and so destroyed after it: the desk is built, shown and closed while
    // this object is alive.
    const ShotTheme theme(dark);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openWith(desk, {first, second}));
    saveDeskShot(f.dialog(), desk, dark, shotFolder());
}

// Supplies main(), which runs the slots of the class. The .moc include after it is needed because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestTradeDesks)
#include "tst_tradedesks.moc"
