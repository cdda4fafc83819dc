// Memberships and clinic counters: driving logbooks paid in instalments and
// cleared for the test only with every lesson done and the tuition paid (a
// refused booking takes no money), gym passes frozen, unfrozen and checked at
// the turnstile, their locker key deposits handed back by the tender picked,
// optical orders handed over only after the lab check with the
// balance covered, and dental procedures split between patient and insurer.
#include "FreshVault.h"
#include "WorkflowFixture.h"

#include "data/VaultDatabase.h"
#include "records/BookRules.h"
#include "records/LedgerAccounts.h"
#include "records/industry/DentalToothChartProcedure.h"
#include "records/industry/DrivingPracticalLogbook.h"
#include "records/industry/GymCoworkAccessPass.h"
#include "records/industry/OpticalRefractionLabOrder.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Key prefixes under which the vault keeps the three record lists. The full key is the prefix
// followed by the tenant, as the tests that rewrite a stored list by hand build it. A prefix that
// differs from the vault's own key would make such a rewrite land where no load reads it.
const char *kLogbooks = "driving_practical_logbooks_";
const char *kPasses = "gym_cowork_access_passes_";
const char *kOrders = "optical_refraction_lab_orders_";

// Counts documents of type receipt and nothing else, so the credit notes of returned deposits and
// the invoices to insurers never enter the figure. The cast gives QCOMPARE the same type on both
// sides.
int receiptCount(VaultDatabase &vault)
{
    return int(vault.listDocuments(kTenant, QStringLiteral("receipt")).size());
}

// Builds an unsaved logbook for a course of 18000. With 20 required lessons one lesson is worth
// 900, the rate behind the drawn amounts expected below. Number and status are left unset here,
// because enrolment fills them in on the object it is given.
DrivingPracticalLogbook logbook(int required, int completed, double paid)
{
    DrivingPracticalLogbook l;
    l.learner_full_name = QStringLiteral("Kevin Mutua");
    l.learner_phone = QStringLiteral("0712 345 678");
    l.license_category = QStringLiteral("Class B Light Vehicle");
    l.required_practical_lessons = required;
    l.completed_practical_lessons = completed;
    l.course_tuition_total = 18000;
    l.tuition_paid_to_date = paid;
    return l;
}

// Builds an unsaved pass with the fee fixed at 6500. The expiry is text rather than a date, so a
// test can also hand in a blank, a date with a time or a word that is no date.
GymCoworkAccessPass pass(const QString &expiry, double deposit, const QString &locker)
{
    GymCoworkAccessPass p;
    p.member_name = QStringLiteral("Aisha");
    p.plan_title = QStringLiteral("Monthly Unlimited Gym + Co-Work");
    p.membership_fee = 6500;
    p.locker_deposit_held = deposit;
    p.locker_number = locker;
    p.expiry_date = expiry;
    return p;
}

// Builds an unsaved order priced at 14500. A deposit of 6000 therefore leaves 8500 to pay, the
// balance the dispense rows are built around.
OpticalRefractionLabOrder opticalOrder(double pd, double deposit, bool checked)
{
    OpticalRefractionLabOrder o;
    o.patient_name = QStringLiteral("Mzee Otieno");
    o.od_rx_spec = QStringLiteral("OD: -1.75 / -0.50 x 180");
    o.os_rx_spec = QStringLiteral("OS: -2.00 / -0.25 x 175");
    o.pupillary_distance_mm = pd;
    o.frame_and_lens_package = QStringLiteral("Titanium Rimless");
    o.total_order_price = 14500;
    o.deposit_paid = deposit;
    o.lab_ready_verified = checked;
    return o;
}

// Writes a date in the form the stored expiry uses, for expected values that depend on the day the
// test runs.
QString isoDay(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// Qt Test runs the private slots in turn and calls a test once for each row its _data partner
// fills in. Each test opens its own FreshVault, again for each row, which is why the first record
// of a kind is expected to carry number 0001 and why no row depends on what another stored.
class TestWorkflowMemberships : public QObject {
    Q_OBJECT

private slots:
    void logbookEnrolment_data();
    void logbookEnrolment();
    void lessonsAndInstalments_data();
    void lessonsAndInstalments();
    void examGate_data();
    void examGate();
    void clearedForExamWithTheLastInstalment();
    void failedInstalmentReceiptStoresNothing();

    void passEnrolment_data();
    void passEnrolment();
    void turnstile_data();
    void turnstile();
    void freezeIsKeptThoughTheTurnstileRefuses();
    void plainCheckWritesNothing();
    void lockerDepositHandedBack_data();
    void lockerDepositHandedBack();
    void lockerWithNoDepositIsRefused();

    void opticalOrderOpened_data();
    void opticalOrderOpened();
    void dispense_data();
    void dispense();
    void dispensedOnce();
    void depositTakenAsASaleIsNotDrawn();

    void dentalSplitBilling_data();
    void dentalSplitBilling();
    void dentalCoverRefusals_data();
    void dentalCoverRefusals();
    void failedClaimInvoiceKeepsNoCopay();
};

// ---- driving logbooks ----

void TestWorkflowMemberships::logbookEnrolment_data()
{
    QTest::addColumn<int>("required");
    QTest::addColumn<double>("deposit");
    // The lesson count expected after enrolment. It differs from the input for 0 lessons, which is
    // raised to 1, so a stored course has at least one lesson to divide the tuition over.
    QTest::addColumn<int>("storedRequired");
    QTest::addColumn<bool>("receipted");
    QTest::newRow("a deposit") << 20 << 5000.0 << 20 << true;
    QTest::newRow("no lessons required is one") << 0 << 5000.0 << 1 << true;
    // The threshold for a receipt lies above 0.01: the cent is still kept as tuition paid, but no
    // document is issued for it.
    QTest::newRow("a cent is no deposit") << 20 << 0.01 << 20 << false;
    // Enrolment does not cut the deposit to the price: 20000 against a course of 18000 is stored
    // and receipted as 20000. An instalment taken later is cut to what is owed.
    QTest::newRow("more than the course is receipted in full") << 20 << 20000.0 << 20 << true;
}

void TestWorkflowMemberships::logbookEnrolment()
{
    QFETCH(int, required);
    QFETCH(double, deposit);
    QFETCH(int, storedRequired);
    QFETCH(bool, receipted);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    DrivingPracticalLogbook l = logbook(required, 0, deposit);
    // Both fields start with leftovers to show how enrolment treats them. The status is reset to
    // in_training whatever it was, while the receipt number is replaced only when a receipt is
    // really issued; the one-cent row must still find RCP-EARLIER.
    l.last_receipt_number = QStringLiteral("RCP-EARLIER");
    l.status = QStringLiteral("cleared_for_exam");
    FinancialDocument receipt;
    QString error;
    // The logbook is filled in place, so the checks after this read the number, status and lesson
    // count from the same object. The empty tender passed here must come out as M-Pesa on the
    // receipt.
    QVERIFY2(fresh->enrollDrivingPracticalLogbook(kTenant, l, QString(), &receipt, &error),
             qPrintable(error));
    QCOMPARE(l.logbook_number, QStringLiteral("DRV-LOG-0001"));
    QCOMPARE(l.status, QStringLiteral("in_training"));
    QCOMPARE(l.required_practical_lessons, storedRequired);
    QCOMPARE(l.tuition_paid_to_date, deposit);
    QCOMPARE(receiptCount(*fresh), receipted ? 1 : 0);
    if (receipted) {
        // QCOMPARE on doubles allows a tiny relative difference, far smaller than a cent at these
        // amounts. Against an expected 0.0 there is no such slack and the value has to be exactly
        // zero.
        QCOMPARE(receipt.grand_total, deposit);
        QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
        QCOMPARE(receipt.customer_phone, QStringLiteral("0712 345 678"));
        QCOMPARE(receipt.notes,
                 QStringLiteral("Driving Course Deposit DRV-LOG-0001 (Class B Light Vehicle)"));
        QCOMPARE(receipt.line_items.front().name,
                 QStringLiteral("DRV-LOG-0001 — Class B Light Vehicle Tuition Deposit"));
        QCOMPARE(l.last_receipt_number, receipt.doc_number);
    } else {
        QCOMPARE(l.last_receipt_number, QStringLiteral("RCP-EARLIER"));
    }
    // The newest audit row has to be the enrolment's own, so anything logged for the receipt must
    // come before it.
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Enrolled DRV-LOG-0001 (Kevin Mutua · Class B Light Vehicle)"));
}

void TestWorkflowMemberships::lessonsAndInstalments_data()
{
    QTest::addColumn<int>("completed");
    QTest::addColumn<int>("lessons");
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("payment");
    QTest::addColumn<int>("storedLessons");
    QTest::addColumn<double>("receipted"); // 0: no receipt
    // What the call draws of the tuition held, at 900 a lesson given (18000
    // over 20 lessons), never beyond what was paid: 0, no drawing receipt.
    // The lessons given at enrolment drew theirs then.
    QTest::addColumn<double>("drawn");
    // 17 + 5 would be 22, cut to the 20 lessons of the course. Nothing is drawn in this call: at
    // enrolment 17 lessons were worth 15300, more than the 5000 paid, so the whole 5000 was drawn
    // then.
    QTest::newRow("five lessons stop at the course") << 17 << 5 << 5000.0 << 0.0 << 20 << 0.0 << 0.0;
    // A negative count is taken as no lessons, so the stored 10 do not fall to 7. The lessons
    // given can only be raised through this call.
    QTest::newRow("negative lessons change nothing") << 10 << -3 << 5000.0 << 0.0 << 10 << 0.0 << 0.0;
    // Ten lessons are worth 9000, of which enrolment could draw only the 5000 paid. The new 4000
    // brings the tuition paid to 9000, so it is receipted as held and drawn in the same call,
    // which makes two receipts.
    QTest::newRow("an instalment") << 10 << 0 << 5000.0 << 4000.0 << 10 << 4000.0 << 4000.0;
    // 18000 less 5000 leaves 13000 owed, so 7000 of the 20000 offered is not taken. Of the tuition
    // now held, the ten lessons given account for 9000; with 5000 already drawn, 4000 is drawn now
    // and the rest stays held.
    QTest::newRow("an overpayment is cut to what is owed")
        << 10 << 0 << 5000.0 << 20000.0 << 10 << 13000.0 << 4000.0;
    // The course is paid up, so the 500 offered is cut to 0 and the call still succeeds. The 9000
    // for ten lessons was drawn at enrolment and no lesson is added, which leaves nothing to draw
    // either.
    QTest::newRow("nothing owed takes nothing") << 10 << 0 << 18000.0 << 500.0 << 10 << 0.0 << 0.0;
    // The case where the lessons, not the money, set the limit: two lessons drew 1800 at
    // enrolment, five are worth 4500, and the difference of 2700 is drawn now. The 9000 paid
    // covers it.
    QTest::newRow("lessons draw what they were paid for") << 2 << 3 << 9000.0 << 0.0 << 5 << 0.0 << 2700.0;
}

void TestWorkflowMemberships::lessonsAndInstalments()
{
    QFETCH(int, completed);
    QFETCH(int, lessons);
    QFETCH(double, paid);
    QFETCH(double, payment);
    QFETCH(int, storedLessons);
    QFETCH(double, receipted);
    QFETCH(double, drawn);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    DrivingPracticalLogbook l = logbook(20, completed, paid);
    QString error;
    QVERIFY(fresh->enrollDrivingPracticalLogbook(kTenant, l, QString(), nullptr, &error));
    QVERIFY(l.tuition_held);
    // Lessons already given at enrolment are drawn at once, limited by what was paid. For 17
    // lessons and 5000 paid this is min(5000, 15300) = 5000; for 2 lessons and 9000 paid it is
    // 1800.
    QCOMPARE(l.tuition_drawn, std::min(paid, 900.0 * completed));
    // Counted after enrolment, because enrolling already issued the deposit's receipt and, where
    // lessons had been given, a drawing receipt. The difference later is then the work of the
    // update alone.
    const int before = receiptCount(*fresh);
    FinancialDocument receipt;
    QVERIFY2(fresh->updateDrivingPracticalLogbook(kTenant, l.id, lessons, false, QStringLiteral("Cash"),
                                                  payment, &receipt, &error),
             qPrintable(error));
    // The update is addressed by id and changes the stored logbook, not the local one. So the
    // result is loaded again, while l keeps the state at enrolment and serves as the baseline for
    // the drawn amount below.
    const DrivingPracticalLogbook stored = fresh->loadDrivingPracticalLogbooks(kTenant).front();
    QCOMPARE(stored.completed_practical_lessons, storedLessons);
    // The paid total grows by what was receipted, not by what was offered. In the overpayment row
    // it is 5000 + 13000 = 18000, although 20000 was handed over.
    QCOMPARE(stored.tuition_paid_to_date, paid + receipted);
    QCOMPARE(stored.status, QStringLiteral("in_training"));
    // One call can issue two receipts, one for the money taken and one for the lessons drawn from
    // what is held. Either can occur without the other, so they are counted separately.
    QCOMPARE(receiptCount(*fresh), before + (receipted > 0 ? 1 : 0) + (drawn > 0 ? 1 : 0));
    QCOMPARE(stored.tuition_drawn, l.tuition_drawn + drawn);
    if (receipted > 0) {
        QCOMPARE(receipt.grand_total, receipted);
        QCOMPARE(receipt.payment_method, QStringLiteral("Cash"));
        QCOMPARE(receipt.line_items.front().name,
                 QStringLiteral("DRV-LOG-0001 — Practical Tuition Settlement"));
        QCOMPARE(stored.last_receipt_number, receipt.doc_number);
        // Paid ahead of its lessons, the instalment is held for the learner.
        QCOMPARE(metadataOf(receipt).value(QLatin1String("deposit_held")).toDouble(), receipted);
    }
    if (drawn > 0) {
        // The lessons given are sold, paid by the tuition held; the caller
        // gets the instalment's receipt, never this one.
        const std::vector<FinancialDocument> receipts =
            fresh->listDocuments(kTenant, QStringLiteral("receipt"));
        // The sale is searched for rather than taken by position, so the order of the list does
        // not matter. The lesson count sets it apart from the enrolment's draw when lessons were
        // added; when none were, the amount does, as in the instalment row with 5000 drawn at
        // enrolment and 4000 now. Amounts match within half a cent.
        const auto sale = std::find_if(receipts.begin(), receipts.end(), [&](const FinancialDocument &d) {
            return d.payment_method == QLatin1String("Deposit") && std::abs(d.grand_total - drawn) < 0.005 &&
                   d.notes.contains(QStringLiteral("(%1/20 lessons)").arg(storedLessons));
        });
        // Has to stand before the iterator is used: with no matching receipt it is the end of the
        // list and must not be dereferenced.
        QVERIFY(sale != receipts.end());
        QCOMPARE(sale->notes,
                 QStringLiteral("Driving Lessons Given DRV-LOG-0001 (%1/20 lessons)").arg(storedLessons));
        QCOMPARE(sale->line_items.front().name,
                 QStringLiteral("DRV-LOG-0001 — Class B Light Vehicle Practical Lessons Given"));
        QVERIFY(sale->doc_number != receipt.doc_number);
    }
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Updated DRV-LOG-0001 -> in_training (%1/20 lessons)").arg(storedLessons));
}

// A refused booking stores nothing of the call: not its lessons and not its
// instalment, so the money offered is not taken and a retry takes it once;
// the refusal names what is owed, the payment offered not taken off it.
void TestWorkflowMemberships::examGate_data()
{
    // In these rows the booking is asked for in the same call that brings lessons or money. The
    // two are treated differently in the refusal text: the lessons offered are counted before it
    // says how many are missing, the payment is not.
    QTest::addColumn<int>("completed");
    QTest::addColumn<int>("lessons");
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("payment");
    QTest::addColumn<QString>("refusal");
    // 18 lessons and the one reported now make 19 of 20, so one is missing. The tuition is fully
    // paid, and the text still names it as KES 0.00.
    QTest::newRow("a lesson missing, tuition paid") << 18 << 1 << 18000.0 << 0.0
                                                    << "Exam Gate Blocked: Learner needs 1 more lesson(s) "
                                                       "and KES 0.00 tuition clearance before test booking!";
    // The 3000 offered would bring the tuition paid to 8000 and leave 10000. The refusal still
    // says 13000, which is 18000 less the 5000 stored, because the refused call does not take the
    // money.
    QTest::newRow("lessons done, part of the tuition offered")
        << 20 << 0 << 5000.0 << 3000.0
        << "Exam Gate Blocked: Learner needs 0 more lesson(s) and KES 13000.00 tuition clearance before test "
           "booking!";
    // Both conditions fail at once and are reported together: 10 + 5 lessons leave 5 missing, and
    // 13000 is owed without the 1000 offered.
    QTest::newRow("both short") << 10 << 5 << 5000.0 << 1000.0
                                << "Exam Gate Blocked: Learner needs 5 more lesson(s) and KES 13000.00 "
                                   "tuition clearance before test booking!";
}

void TestWorkflowMemberships::examGate()
{
    QFETCH(int, completed);
    QFETCH(int, lessons);
    QFETCH(double, paid);
    QFETCH(double, payment);
    QFETCH(QString, refusal);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    DrivingPracticalLogbook l = logbook(20, completed, paid);
    QString error;
    QVERIFY(fresh->enrollDrivingPracticalLogbook(kTenant, l, QString(), nullptr, &error));
    // The snapshot is taken after enrolment and before the refused call. Comparing the whole
    // stored list afterwards catches a change in any field, not just in the lessons and the
    // tuition.
    const QJsonArray before = storedList(*fresh, kLogbooks);
    const int receipts = receiptCount(*fresh);
    FinancialDocument receipt;
    QVERIFY(!fresh->updateDrivingPracticalLogbook(kTenant, l.id, lessons, true, QString(), payment, &receipt,
                                                  &error));
    QCOMPARE(error, refusal);
    QCOMPARE(storedList(*fresh, kLogbooks), before);
    QCOMPARE(receiptCount(*fresh), receipts);
    // The caller's receipt object must stay untouched. An id in it would make the caller believe
    // that money was receipted.
    QVERIFY(receipt.id.isEmpty());
    // The count is for the update action alone, so the audit row written by the enrolment does not
    // disturb it.
    QCOMPARE(auditCount(*fresh, QStringLiteral("driving_logbook_updated")), 0);
}

// The gate is judged with the payment of the same call included: 5000 stored and 13000 paid now
// make the 18000 needed, so the last instalment and the clearance need just one call. If the gate
// looked at the stored tuition first, this booking would be refused.
void TestWorkflowMemberships::clearedForExamWithTheLastInstalment()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    DrivingPracticalLogbook l = logbook(20, 20, 5000);
    QString error;
    QVERIFY(fresh->enrollDrivingPracticalLogbook(kTenant, l, QString(), nullptr, &error));
    FinancialDocument receipt;
    QVERIFY2(fresh->updateDrivingPracticalLogbook(kTenant, l.id, 0, true, QStringLiteral("M-Pesa"), 13000,
                                                  &receipt, &error),
             qPrintable(error));
    const DrivingPracticalLogbook stored = fresh->loadDrivingPracticalLogbooks(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("cleared_for_exam"));
    QCOMPARE(stored.tuition_paid_to_date, 18000.0);
    QCOMPARE(receipt.grand_total, 13000.0);
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Updated DRV-LOG-0001 -> cleared_for_exam (20/20 lessons)"));
    // An id that is not stored is reported as an error of its own, and the call accepts a null
    // receipt pointer.
    QVERIFY(!fresh->updateDrivingPracticalLogbook(kTenant, QStringLiteral("no-such"), 1, false, QString(), 0,
                                                  nullptr, &error));
    QCOMPARE(error, QStringLiteral("Driving practical logbook not found."));
}

// Shows that lessons and money are stored together or not at all. The call brings five lessons and
// 4000; the receipt cannot be written, so the lessons may not be kept either, although they need
// no document of their own to be valid.
void TestWorkflowMemberships::failedInstalmentReceiptStoresNothing()
{
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    DrivingPracticalLogbook l = logbook(20, 10, 5000);
    QString error;
    QVERIFY(fresh->enrollDrivingPracticalLogbook(kTenant, l, QString(), nullptr, &error));
    const QJsonArray before = storedList(*fresh, kLogbooks);
    // The fault is switched on only after the enrolment, which has to write its own deposit
    // receipt to the same table.
    QVERIFY(fresh->failWritesTo("documents"));
    QVERIFY(!fresh->updateDrivingPracticalLogbook(kTenant, l.id, 5, false, QString(), 4000, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Failed to issue the tuition instalment receipt; nothing was saved."));
    QCOMPARE(storedList(*fresh, kLogbooks), before);
}

// ---- gym and co-working passes ----

void TestWorkflowMemberships::passEnrolment_data()
{
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<double>("deposit");
    QTest::addColumn<QString>("locker");
    QTest::addColumn<QString>("storedExpiry");
    QTest::addColumn<QString>("lockerLine"); // empty: one line only, and no deposit held
    // An expiry of spaces counts as blank. The expected date comes from the current day because
    // enrolment is given no date to count from. With no locker number the line falls back to the
    // text #L-01; a locker that is named appears without the # sign.
    QTest::newRow("blank expiry is thirty days on, unnumbered locker")
        << "  " << 1000.0 << QString() << isoDay(QDate::currentDate().addDays(30))
        << "Locker #L-01 Key & Security Deposit";
    QTest::newRow("its own expiry and locker") << "2026-12-31" << 1000.0 << "L-17"
                                               << "2026-12-31"
                                               << "Locker L-17 Key & Security Deposit";
    QTest::newRow("half a cent of deposit is no line") << "2026-12-31" << 0.005 << "L-17"
                                                       << "2026-12-31" << QString();
    QTest::newRow("no locker deposit") << "2026-12-31" << 0.0 << "L-17" << "2026-12-31" << QString();
}

void TestWorkflowMemberships::passEnrolment()
{
    QFETCH(QString, expiry);
    QFETCH(double, deposit);
    QFETCH(QString, locker);
    QFETCH(QString, storedExpiry);
    QFETCH(QString, lockerLine);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    GymCoworkAccessPass p = pass(expiry, deposit, locker);
    // Enrolment makes the pass active whatever the object says, so a pass cannot be enrolled as
    // frozen. The turnstile tests have to work around this to get other starting states.
    p.status = QStringLiteral("frozen");
    FinancialDocument receipt;
    QString error;
    QVERIFY2(fresh->enrollGymCoworkAccessPass(kTenant, p, QString(), &receipt, &error), qPrintable(error));
    QCOMPARE(p.pass_number, QStringLiteral("GYM-ACC-0001"));
    QCOMPARE(p.status, QStringLiteral("active"));
    QCOMPARE(p.expiry_date, storedExpiry);
    // Set in each row, unlike the receipt number of a logbook, because the fee of 6500 is charged
    // even when no deposit is taken.
    QCOMPARE(p.receipt_doc_number, receipt.doc_number);
    QCOMPARE(receipt.grand_total, 6500 + deposit);
    QCOMPARE(receipt.line_items.size(), lockerLine.isEmpty() ? 1 : 2);
    QCOMPARE(receipt.line_items.front().name,
             QStringLiteral("GYM-ACC-0001 — Monthly Unlimited Gym + Co-Work"));
    if (!lockerLine.isEmpty()) QCOMPARE(receipt.line_items.at(1).name, lockerLine);
    // The locker deposit is held for the member, untaxed, not sold; the
    // receipt as stored says so.
    const std::vector<FinancialDocument> stored = fresh->listDocuments(kTenant, QStringLiteral("receipt"));
    QCOMPARE(int(stored.size()), 1);
    QCOMPARE(stored.front().doc_number, receipt.doc_number);
    QCOMPARE(stored.front().grand_total, 6500 + deposit);
    const QJsonObject meta = metadataOf(stored.front());
    if (lockerLine.isEmpty()) {
        // With no deposit held the key must be missing, not present with a zero.
        QVERIFY(!meta.contains(QLatin1String(kDepositHeldKey)));
    } else {
        // Comparing JSON values checks the type as well: a deposit stored as text would fail here.
        QCOMPARE(meta.value(QLatin1String(kDepositHeldKey)), QJsonValue(deposit));
        QCOMPARE(stored.front().line_items.at(1).tax_rate, 0.0);
        QCOMPARE(stored.front().line_items.at(1).lineTotal(), deposit);
    }
    QCOMPARE(stored.front().payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(
        receipt.notes,
        QStringLiteral("Gym / Co-Work Pass GYM-ACC-0001 (Monthly Unlimited Gym + Co-Work · Valid thru %1)")
            .arg(storedExpiry));
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Enrolled GYM-ACC-0001 (Aisha · Exp %1)").arg(storedExpiry));
}

// The expiry dates are chosen around 10 May 2026, the day that turnstile() passes to the check. A
// row gives the stored expiry and status, the freeze days and unfreeze flag of the call, and what
// must be stored afterwards; a refused check can still have changed the pass.
void TestWorkflowMemberships::turnstile_data()
{
    const QDate today(2026, 5, 10);
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("freeze");
    QTest::addColumn<bool>("unfreeze");
    QTest::addColumn<QString>("storedStatus");
    QTest::addColumn<QString>("storedExpiry");
    QTest::addColumn<QString>("refusal"); // empty: let through
    // The expiry day itself still counts as valid; the pass is refused from the day after, as the
    // next row shows.
    QTest::newRow("expires today") << "2026-05-10"
                                   << "active" << 0 << false << "active"
                                   << "2026-05-10" << QString();
    // Finding an active pass past its date also changes it: the stored status becomes expired,
    // while the date stays as it was.
    QTest::newRow("expired yesterday")
        << "2026-05-09"
        << "active" << 0 << false << "expired"
        << "2026-05-09"
        << "Turnstile Gate Blocked: Access pass GYM-ACC-0001 expired on 2026-05-09.";
    // The date part decides and the time is ignored. The text is stored back unchanged, so a check
    // does not rewrite the expiry into another form.
    QTest::newRow("a date with its time") << "2026-05-20T08:00:00"
                                          << "active" << 0 << false << "active"
                                          << "2026-05-20T08:00:00" << QString();
    // A date that cannot be read is refused as if it had expired, and the text is quoted in the
    // message. The status stays active, since nothing shows that the pass has really run out.
    QTest::newRow("an unreadable date")
        << "soon"
        << "active" << 0 << false << "active"
        << "soon"
        << "Turnstile Gate Blocked: Access pass GYM-ACC-0001 expired on soon.";
    // Freezing by 7 days moves the expiry from the 20th to the 27th, so the member loses no paid
    // days. The same call then refuses entry, because the pass is frozen from that moment.
    QTest::newRow("frozen for a week")
        << "2026-05-20"
        << "active" << 7 << false << "frozen"
        << "2026-05-27"
        << "Turnstile Gate Blocked: Membership pass GYM-ACC-0001 is currently frozen.";
    QTest::newRow("unfrozen") << "2026-05-20"
                              << "frozen" << 0 << true << "active"
                              << "2026-05-20" << QString();
    // The freeze days are added even though the pass ends up active, so a freeze can be recorded
    // at the moment it is lifted: the expiry goes to the 27th and the member is let through.
    QTest::newRow("freeze days with unfreeze move the date on") << "2026-05-20"
                                                                << "frozen" << 7 << true << "active"
                                                                << "2026-05-27" << QString();
    // With no readable date to extend, the new expiry is counted from the system's current day and
    // not from the 10 May handed to the call. The expected value is therefore computed when the
    // rows are built. The unreadable text is replaced by a proper date.
    QTest::newRow("an unreadable date frozen from the current date")
        << "soon"
        << "active" << 7 << false << "frozen" << isoDay(QDate::currentDate().addDays(7))
        << "Turnstile Gate Blocked: Membership pass GYM-ACC-0001 is currently frozen.";
    // The date decides, not the stored status: a pass marked expired with ten days left is let
    // through. The check does not set the status back to active, so it stays expired.
    QTest::newRow("an expired status with a valid date passes") << "2026-05-20"
                                                                << "expired" << 0 << false << "expired"
                                                                << "2026-05-20" << QString();
}

void TestWorkflowMemberships::turnstile()
{
    QFETCH(QString, expiry);
    QFETCH(QString, status);
    QFETCH(int, freeze);
    QFETCH(bool, unfreeze);
    QFETCH(QString, storedStatus);
    QFETCH(QString, storedExpiry);
    QFETCH(QString, refusal);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    GymCoworkAccessPass p = pass(expiry, 0, QString());
    QString error;
    QVERIFY(fresh->enrollGymCoworkAccessPass(kTenant, p, QString(), nullptr, &error));
    // Enrolment stores a pass as active, so the starting status of the row is written straight
    // into the stored JSON. The list is read, its one entry changed and put back, and the whole
    // list saved under the tenant's key.
    QJsonArray list = storedList(*fresh, kPasses);
    QJsonObject stored = list.at(0).toObject();
    stored.insert(QStringLiteral("status"), status);
    list.replace(0, stored);
    fresh->writeSecureValue(QString::fromUtf8(kPasses) + kTenant,
                            QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    // When the member is let through, the expected refusal is empty and is compared with this
    // string. Clearing it first means any text found there was set by the check itself.
    error.clear();
    const bool through =
        fresh->updateGymCoworkAccessPass(kTenant, p.id, freeze, unfreeze, QDate(2026, 5, 10), &error);
    QCOMPARE(through, refusal.isEmpty());
    QCOMPARE(error, refusal);
    const GymCoworkAccessPass after = fresh->loadGymCoworkAccessPasses(kTenant).front();
    QCOMPARE(after.status, storedStatus);
    QCOMPARE(after.expiry_date, storedExpiry);
    // Only a positive number of days is recorded; the other rows expect 0.
    QCOMPARE(after.freeze_days_applied, freeze > 0 ? freeze : 0);
}

// What the call changed is saved with its audit row even when the turnstile
// then refuses: a freeze, and an active pass found expired.
void TestWorkflowMemberships::freezeIsKeptThoughTheTurnstileRefuses()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    GymCoworkAccessPass p = pass(QStringLiteral("2026-05-20"), 0, QString());
    QString error;
    QVERIFY(fresh->enrollGymCoworkAccessPass(kTenant, p, QString(), nullptr, &error));
    // Attached after the enrolment, so the signals counted belong to the updates. The freeze must
    // announce itself once even though the call returns false.
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QVERIFY(!fresh->updateGymCoworkAccessPass(kTenant, p.id, 7, false, QDate(2026, 5, 10), &error));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Updated GYM-ACC-0001 -> status=frozen exp=2026-05-27"));
    // Checked again while frozen: nothing changes, nothing is written.
    const QJsonArray frozen = storedList(*fresh, kPasses);
    const int audits = auditCount(*fresh, QStringLiteral("gym_pass_updated"));
    // A return value of false therefore does not tell the caller whether something was saved. The
    // freeze before was refused and stored, while this repeated check is refused with nothing to
    // store.
    QVERIFY(!fresh->updateGymCoworkAccessPass(kTenant, p.id, 0, false, QDate(2026, 5, 10), &error));
    QCOMPARE(error,
             QStringLiteral("Turnstile Gate Blocked: Membership pass GYM-ACC-0001 is currently frozen."));
    QCOMPARE(storedList(*fresh, kPasses), frozen);
    QCOMPARE(auditCount(*fresh, QStringLiteral("gym_pass_updated")), audits);
    // Unfrozen after the new expiry: the same call marks it expired, saves it and refuses.
    QVERIFY(!fresh->updateGymCoworkAccessPass(kTenant, p.id, 0, true, QDate(2026, 6, 1), &error));
    // The call lifts the freeze first and then compares the date: 1 June is after 27 May, so the
    // refusal speaks of the expiry and no longer of the freeze. The stored status goes straight
    // from frozen to expired.
    QCOMPARE(error,
             QStringLiteral("Turnstile Gate Blocked: Access pass GYM-ACC-0001 expired on 2026-05-27."));
    QCOMPARE(fresh->loadGymCoworkAccessPasses(kTenant).front().status, QStringLiteral("expired"));
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Updated GYM-ACC-0001 -> status=expired exp=2026-05-27"));
}

void TestWorkflowMemberships::plainCheckWritesNothing()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    GymCoworkAccessPass p = pass(QStringLiteral("2026-05-20"), 0, QString());
    QString error;
    QVERIFY(fresh->enrollGymCoworkAccessPass(kTenant, p, QString(), nullptr, &error));
    const QJsonArray before = storedList(*fresh, kPasses);
    // Together with the snapshot and the audit count this shows that a member walking through
    // leaves no trace: no signal, no changed list and no audit row.
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    // Unfreezing a pass that is not frozen is a plain check too.
    for (bool unfreeze : {false, true})
        QVERIFY2(fresh->updateGymCoworkAccessPass(kTenant, p.id, 0, unfreeze, QDate(2026, 5, 10), &error),
                 qPrintable(error));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(storedList(*fresh, kPasses), before);
    QCOMPARE(auditCount(*fresh, QStringLiteral("gym_pass_updated")), 0);
    // An unknown pass is an error with its own text, so it is not confused with a refusal at the
    // gate.
    QVERIFY(!fresh->updateGymCoworkAccessPass(kTenant, QStringLiteral("no-such"), 0, false,
                                              QDate(2026, 5, 10), &error));
    QCOMPARE(error, QStringLiteral("Access pass not found."));
}

// The locker key back: the deposit leaves 2400 on a paid credit note, by the
// tender picked or, with none picked, the one it came by (cash for a pass
// whose tender was never kept), and the pass holds nothing after.
void TestWorkflowMemberships::lockerDepositHandedBack_data()
{
    QTest::addColumn<QString>("paidBy");   // the enrolment's tender
    QTest::addColumn<bool>("olderPass");   // stored before the deposit's tender was kept
    QTest::addColumn<QString>("picked");   // at the return; empty: as it came
    QTest::addColumn<QString>("refundBy");
    QTest::newRow("paid by M-Pesa, back as it came") << "M-Pesa" << false << "" << "M-Pesa";
    QTest::newRow("paid by card, back in cash") << "Card" << false << "Cash" << "Cash";
    QTest::newRow("no tender named at enrolment is M-Pesa") << "" << false << "" << "M-Pesa";
    // The tender picked is trimmed before it is used, so the note and the ledger see Bank Transfer
    // without the spaces.
    QTest::newRow("paid in cash, back by bank transfer") << "Cash" << false << " Bank Transfer " << "Bank Transfer";
    // The member paid by card, but the pass no longer says so, and the refund falls back to cash
    // rather than to the M-Pesa used when no tender is named at enrolment.
    QTest::newRow("an older pass goes back in cash") << "Card" << true << "" << "Cash";
}

void TestWorkflowMemberships::lockerDepositHandedBack()
{
    QFETCH(QString, paidBy);
    QFETCH(bool, olderPass);
    QFETCH(QString, picked);
    QFETCH(QString, refundBy);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // The balances read at the end belong to accounts of the chart, so the chart is set up before
    // the first document is issued.
    fresh->ensureDefaultChartOfAccounts(kTenant);
    GymCoworkAccessPass p = pass(QStringLiteral("2026-12-31"), 1000, QStringLiteral("L-17"));
    QString error;
    QVERIFY2(fresh->enrollGymCoworkAccessPass(kTenant, p, paidBy, nullptr, &error), qPrintable(error));
    // An older pass is imitated by enrolling a normal one and removing its stored tender. The key
    // has to be absent, since an empty picked tender otherwise falls back to the stored one.
    if (olderPass) {
        QJsonArray list = storedList(*fresh, kPasses);
        QJsonObject stored = list.at(0).toObject();
        stored.remove(QStringLiteral("deposit_payment_method"));
        list.replace(0, stored);
        fresh->writeSecureValue(QString::fromUtf8(kPasses) + kTenant,
                                QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    }

    FinancialDocument refund;
    QVERIFY2(fresh->returnGymLockerDeposit(kTenant, p.id, picked, &refund, &error), qPrintable(error));
    const std::vector<FinancialDocument> notes = fresh->listDocuments(kTenant, QStringLiteral("credit_note"));
    QCOMPARE(int(notes.size()), 1);
    const FinancialDocument &note = notes.front();
    QCOMPARE(note.id, refund.id);
    QCOMPARE(note.status, QStringLiteral("paid"));
    QCOMPARE(note.payment_method, refundBy);
    QCOMPARE(note.customer_name, QStringLiteral("Aisha"));
    // The credit note carries the deposit as a positive amount without tax. That the money goes
    // out follows from the document type, not from a minus sign.
    QCOMPARE(note.grand_total, 1000.0);
    QCOMPARE(note.tax_total, 0.0);
    QCOMPARE(note.line_items.size(), 1);
    QCOMPARE(note.line_items.front().name, QStringLiteral("Locker L-17 Key Deposit returned — GYM-ACC-0001"));
    // The amount returned and the tender are also kept in the note's metadata, next to the payment
    // method on the note itself. Both places have to name the same tender.
    QCOMPARE(metadataOf(note).value(QLatin1String(kDepositReturnedKey)), QJsonValue(1000.0));
    QCOMPARE(metadataOf(note).value(QLatin1String("refund_method")), QJsonValue(refundBy));
    // The stored pass must drop to zero along with the note, as this amount is what prevents a
    // second refund.
    QCOMPARE(fresh->loadGymCoworkAccessPasses(kTenant).front().locker_deposit_held, 0.0);
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Locker L-17 key returned on GYM-ACC-0001 (Aisha · KES 1000.00)"));

    // The books: nothing held any more; the fee and deposit came in on the
    // tender paid, the deposit left by the one it went back by.
    const QString inCode = ledgerCodeForPaymentMethod(paidBy.isEmpty() ? QStringLiteral("M-Pesa") : paidBy);
    const QString outCode = ledgerCodeForPaymentMethod(refundBy);
    // Balances by account code. A code that is not in the table reads as 0.0, the default that
    // QHash::value gives for a double.
    QHash<QString, double> balance;
    for (const LedgerAccount &a : fresh->computeAccountBalances(kTenant)) balance.insert(a.code, a.balance);
    QCOMPARE(balance.value(QStringLiteral("2400")), 0.0);
    // The account codes are compared and not the tender names, so the right branch is taken even
    // if two tenders share an account. On one account the movements are netted: 7500 in and 1000
    // out leave 6500.
    if (inCode == outCode) {
        QCOMPARE(balance.value(inCode), 6500.0);
    } else {
        // On different accounts nothing is netted. Paid by card and returned in cash, the card
        // account keeps the full 7500 and the cash account stands at -1000, as this vault has seen
        // no other cash.
        QCOMPARE(balance.value(inCode), 7500.0);
        QCOMPARE(balance.value(outCode), -1000.0);
    }
}

// A pass whose key deposit went back, or that never held one, gives nothing
// back and writes nothing.
void TestWorkflowMemberships::lockerWithNoDepositIsRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    GymCoworkAccessPass p = pass(QStringLiteral("2026-12-31"), 1000, QStringLiteral("L-17"));
    QString error;
    QVERIFY2(fresh->enrollGymCoworkAccessPass(kTenant, p, QStringLiteral("Cash"), nullptr, &error), qPrintable(error));
    QVERIFY2(fresh->returnGymLockerDeposit(kTenant, p.id, QString(), nullptr, &error), qPrintable(error));
    // Counted after the first return, which succeeds and writes its own row. The refused second
    // return must add none.
    const int audits = auditCount(*fresh, QStringLiteral("gym_locker_deposit_returned"));
    QVERIFY(!fresh->returnGymLockerDeposit(kTenant, p.id, QStringLiteral("Cash"), nullptr, &error));
    QCOMPARE(error, QStringLiteral("No locker key deposit is held on GYM-ACC-0001."));
    QCOMPARE(int(fresh->listDocuments(kTenant, QStringLiteral("credit_note")).size()), 1);
    QCOMPARE(auditCount(*fresh, QStringLiteral("gym_locker_deposit_returned")), audits);

    // The second pass in this vault, hence number 0002 in the message. A pass that never had a
    // deposit gets the same refusal as one whose deposit went back; in both cases the amount held
    // is zero.
    GymCoworkAccessPass bare = pass(QStringLiteral("2026-12-31"), 0, QStringLiteral("L-18"));
    QVERIFY2(fresh->enrollGymCoworkAccessPass(kTenant, bare, QString(), nullptr, &error), qPrintable(error));
    QVERIFY(!fresh->returnGymLockerDeposit(kTenant, bare.id, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("No locker key deposit is held on GYM-ACC-0002."));
    QVERIFY(!fresh->returnGymLockerDeposit(kTenant, QStringLiteral("no-such-pass"), QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Access pass not found."));
    QCOMPARE(int(fresh->listDocuments(kTenant, QStringLiteral("credit_note")).size()), 1);
}

// ---- optical orders ----

void TestWorkflowMemberships::opticalOrderOpened_data()
{
    QTest::addColumn<double>("pd");
    QTest::addColumn<double>("deposit");
    // The -1 can mark a refusal because no accepted order stores a negative deposit: one below
    // zero is raised to 0.
    QTest::addColumn<double>("storedDeposit"); // -1: refused
    QTest::newRow("narrowest PD") << 40.0 << 6000.0 << 6000.0;
    QTest::newRow("widest PD") << 80.0 << 6000.0 << 6000.0;
    QTest::newRow("PD too narrow") << 39.9 << 6000.0 << -1.0;
    QTest::newRow("PD too wide") << 80.1 << 6000.0 << -1.0;
    // Opening cuts the deposit to the price of 14500 and goes on. At dispense a payment above the
    // balance is refused instead of cut.
    QTest::newRow("a deposit above the price is cut to it") << 63.0 << 20000.0 << 14500.0;
    QTest::newRow("a negative deposit is none") << 63.0 << -50.0 << 0.0;
    // The cent is stored on the order but not receipted. The test repeats the limit as a strict
    // comparison, so exactly 0.01 yields no receipt.
    QTest::newRow("a cent is no deposit") << 63.0 << 0.01 << 0.01;
}

void TestWorkflowMemberships::opticalOrderOpened()
{
    QFETCH(double, pd);
    QFETCH(double, deposit);
    QFETCH(double, storedDeposit);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    OpticalRefractionLabOrder o = opticalOrder(pd, deposit, false);
    // A number from before the call, to show that it is overwritten only when opening the order
    // issues a receipt.
    o.deposit_receipt_doc = QStringLiteral("RCP-EARLIER");
    FinancialDocument receipt;
    QString error;
    const bool opened = fresh->openOpticalRefractionLabOrder(kTenant, o, QString(), &receipt, &error);
    QCOMPARE(opened, storedDeposit >= 0);
    if (!opened) {
        QCOMPARE(
            error,
            QStringLiteral(
                "Enter patient name, valid pupillary distance PD (40–80 mm), and eyewear package price."));
        // A refused order leaves nothing in the list. The message is one text for the name, the
        // distance and the price together, so it does not tell which of them failed.
        QVERIFY(storedList(*fresh, kOrders).isEmpty());
        return;
    }
    QCOMPARE(o.order_number, QStringLiteral("OPT-LEN-0001"));
    QCOMPARE(o.status, QStringLiteral("in_optical_lab"));
    QCOMPARE(o.deposit_paid, storedDeposit);
    const bool receipted = storedDeposit > 0.01;
    QCOMPARE(receiptCount(*fresh), receipted ? 1 : 0);
    QCOMPARE(o.deposit_receipt_doc, receipted ? receipt.doc_number : QStringLiteral("RCP-EARLIER"));
    if (receipted) {
        QCOMPARE(receipt.grand_total, storedDeposit);
        QCOMPARE(receipt.notes,
                 QStringLiteral(
                     "Optical Lab Deposit OPT-LEN-0001 (OD: -1.75 / -0.50 x 180 · OS: -2.00 / -0.25 x 175 · "
                     "PD %1mm)")
                     .arg(pd, 0, 'f', 1));
        QCOMPARE(receipt.line_items.front().name,
                 QStringLiteral("OPT-LEN-0001 — Eyewear Rx Deposit (Titanium Rimless)"));
    }
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Opened OPT-LEN-0001 (Mzee Otieno · PD %1mm)").arg(pd, 0, 'f', 1));
}

void TestWorkflowMemberships::dispense_data()
{
    QTest::addColumn<double>("deposit");
    QTest::addColumn<bool>("checkedBefore");
    QTest::addColumn<bool>("checkedNow");
    QTest::addColumn<double>("payment");
    QTest::addColumn<QString>("refusal"); // empty: handed over
    // 6000 held and 8500 paid cover the 14500 exactly. The lab check was not stored before;
    // confirming it in the handover call is enough, and it is stored with the order then.
    QTest::newRow("balance paid, check done now") << 6000.0 << false << true << 8500.0 << QString();
    // The deposit is 0.005 short of the price and nothing is paid, which is still let through as
    // covered. It also shows that a check stored earlier need not be confirmed again.
    QTest::newRow("short by under a cent, nothing paid") << 14499.995 << true << false << 0.0 << QString();
    // A payment above the balance is no sale of more than was ordered.
    QTest::newRow("overpaid")
        << 6000.0 << true << false << 9000.0 << "Optical Dispense Blocked: The payment is more than the balance due.";
    // The money would cover the balance in full, so the missing check alone blocks the handover
    // and the payment is not taken.
    QTest::newRow("no lab check")
        << 6000.0 << false << false << 8500.0
        << "Optical Dispense Blocked: Verify lensometer Rx & PD check before patient handover.";
    // 6000 and 8000 make 14000, which is 500 short. The check confirmed in this call is lost with
    // the refusal and has to be confirmed again next time.
    QTest::newRow("balance short")
        << 6000.0 << false << true << 8000.0
        << "Optical Dispense Blocked: Clear remaining eyewear balance before handover.";
}

void TestWorkflowMemberships::dispense()
{
    QFETCH(double, deposit);
    QFETCH(bool, checkedBefore);
    QFETCH(bool, checkedNow);
    QFETCH(double, payment);
    QFETCH(QString, refusal);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->ensureDefaultChartOfAccounts(kTenant);
    // Works out the balances anew on each call, so the same lambda can be asked before and after
    // the handover. An account that is not found counts as 0.0.
    const auto balance = [&](const char *code) {
        for (const LedgerAccount &a : fresh->computeAccountBalances(kTenant))
            if (a.code == QLatin1String(code)) return a.balance;
        return 0.0;
    };
    OpticalRefractionLabOrder o = opticalOrder(63, deposit, checkedBefore);
    QString error;
    QVERIFY(fresh->openOpticalRefractionLabOrder(kTenant, o, QString(), nullptr, &error));
    // The deposit is held for the patient until the eyewear is dispensed.
    QCOMPARE(balance("2400"), deposit);
    // No sale is booked while the order is still in the lab: the deposit is owed to the patient,
    // not yet earned.
    QCOMPARE(balance("4000"), 0.0);
    // Both snapshots come after the opening, since that stored the order and issued the deposit's
    // receipt.
    const QJsonArray before = storedList(*fresh, kOrders);
    const int receipts = receiptCount(*fresh);
    FinancialDocument receipt;
    const bool handed =
        fresh->dispenseOpticalEyewear(kTenant, o.id, checkedNow, QString(), payment, &receipt, &error);
    QCOMPARE(handed, refusal.isEmpty());
    if (!handed) {
        QCOMPARE(error, refusal);
        // Not even the lab check confirmed in the refused call is stored.
        QCOMPARE(storedList(*fresh, kOrders), before);
        QCOMPARE(receiptCount(*fresh), receipts);
        return;
    }
    const OpticalRefractionLabOrder stored = fresh->loadOpticalRefractionLabOrders(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("dispensed_collected"));
    QVERIFY(stored.lab_ready_verified);
    QCOMPARE(stored.deposit_paid, deposit + payment);
    // The eyewear is sold as it is handed over: the deposit drawn and the balance paid.
    QCOMPARE(receiptCount(*fresh), receipts + 1);
    // The receipt covers the whole sale, not just the money paid today: with 6000 held and 8500
    // paid it reads 14500. The 6000 was receipted before as held, so only the ledger shows that it
    // is not income twice.
    QCOMPARE(receipt.grand_total, deposit + payment);
    QCOMPARE(receipt.notes, QStringLiteral("Optical Fitting Balance Settlement — OPT-LEN-0001"));
    // The name of the line depends on whether money changed hands. In the row with nothing paid
    // the sale rests on the deposit alone and the line says so.
    QCOMPARE(receipt.line_items.front().name,
             payment > 0.01 ? QStringLiteral("OPT-LEN-0001 — Final Eyewear Balance (Titanium Rimless)")
                            : QStringLiteral("OPT-LEN-0001 — Eyewear Rx Deposit Applied (Titanium Rimless)"));
    QCOMPARE(stored.balance_receipt_doc, receipt.doc_number);
    QCOMPARE(balance("2400"), 0.0);
    // What leaves account 2400 arrives in 4000 together with the payment: from 6000 and 0 the two
    // accounts go to 0 and 14500.
    QCOMPARE(balance("4000"), deposit + payment);
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Dispensed OPT-LEN-0001 (Mzee Otieno)"));
}

// An order opened by an earlier build took its deposit as a sale: at
// dispense only the balance is receipted, and nothing is drawn from what is
// held for customers.
void TestWorkflowMemberships::depositTakenAsASaleIsNotDrawn()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->ensureDefaultChartOfAccounts(kTenant);
    OpticalRefractionLabOrder o = opticalOrder(63, 6000, true);
    QString error;
    QVERIFY(fresh->openOpticalRefractionLabOrder(kTenant, o, QString(), nullptr, &error));
    QJsonArray stored = storedList(*fresh, kOrders);
    QJsonObject earlier = stored.at(0).toObject();
    // The flag in the stored order tells a deposit that is held from one already sold. Removing it
    // makes the order look like an earlier one, although the deposit receipt in this vault was
    // still issued as held.
    earlier.remove(QStringLiteral("deposit_held"));
    stored[0] = earlier;
    fresh->writeSecureValue(QString::fromUtf8(kOrders) + kTenant,
                            QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
    FinancialDocument receipt;
    QVERIFY2(fresh->dispenseOpticalEyewear(kTenant, o.id, false, QStringLiteral("Cash"), 8500, &receipt, &error),
             qPrintable(error));
    // Without the flag the receipt is for the balance of 8500 alone. Adding the 6000 here would
    // sell the same deposit a second time.
    QCOMPARE(receipt.grand_total, 8500.0);
    QCOMPARE(receipt.payment_method, QStringLiteral("Cash"));
    double held = 0;
    for (const LedgerAccount &a : fresh->computeAccountBalances(kTenant))
        if (a.code == QLatin1String("2400")) held = a.balance;
    QCOMPARE(held, 6000.0); // the deposit receipt of this test's own build, never drawn
}

void TestWorkflowMemberships::dispensedOnce()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // The deposit covers the full price and the check is already stored, so the first handover
    // needs no payment and no confirmation.
    OpticalRefractionLabOrder o = opticalOrder(63, 14500, true);
    QString error;
    QVERIFY(fresh->openOpticalRefractionLabOrder(kTenant, o, QString(), nullptr, &error));
    QVERIFY2(fresh->dispenseOpticalEyewear(kTenant, o.id, false, QString(), 0, nullptr, &error),
             qPrintable(error));
    // The second call brings nothing that the other conditions could object to, as the order is
    // paid and checked. Only the stored status can refuse it.
    QVERIFY(!fresh->dispenseOpticalEyewear(kTenant, o.id, true, QString(), 0, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Eyewear order OPT-LEN-0001 has already been dispensed."));
    QVERIFY(!fresh->dispenseOpticalEyewear(kTenant, QStringLiteral("no-such"), true, QString(), 0, nullptr,
                                           &error));
    QCOMPARE(error, QStringLiteral("Optical lab order not found."));
}

// ---- dental split billing ----

namespace {

// Builds an unsaved procedure from the fee and the insurer's share. The patient's co-pay is not
// set, because recording works it out as the difference.
DentalToothChartProcedure procedure(double gross, double cover)
{
    DentalToothChartProcedure p;
    p.patient_name = QStringLiteral("Njoki");
    p.fdi_tooth_numbers = QStringLiteral("FDI #16, #26");
    p.clinical_procedure_and_lab = QStringLiteral("Zirconia Crown");
    p.gross_treatment_fee = gross;
    p.insurer_approved_cover = cover;
    return p;
}

} // namespace

void TestWorkflowMemberships::dentalSplitBilling_data()
{
    QTest::addColumn<double>("cover");
    QTest::addColumn<QString>("insurer");
    QTest::addColumn<double>("copay");   // 0: no receipt
    QTest::addColumn<double>("claimed"); // 0: no invoice
    QTest::addColumn<QString>("billedTo");
    // The patient pays 28000 - 18000 = 10000. An insurer of spaces counts as not named, so the
    // claim goes to the default name; a given name is trimmed, as the next row shows.
    QTest::newRow("split, the insurer by default")
        << 18000.0 << "  " << 10000.0 << 18000.0 << "SHIF / Corporate Dental";
    QTest::newRow("split, a named insurer")
        << 18000.0 << " Jubilee Health " << 10000.0 << 18000.0 << "Jubilee Health";
    QTest::newRow("cover in full") << 28000.0 << QString() << 0.0 << 28000.0 << "SHIF / Corporate Dental";
    // A cover 0.00005 above the fee is accepted as rounding. The co-pay must then be nothing, with
    // no receipt, and the claim is billed with the cover as given. QCOMPARE is fine enough at this
    // size to tell it from a plain 28000.
    QTest::newRow("cover a twentieth of a cent over the fee")
        << 28000.00005 << QString() << 0.0 << 28000.00005 << "SHIF / Corporate Dental";
    // Without cover the patient pays the whole fee and no claim is raised, so no insurer is
    // expected.
    QTest::newRow("no cover") << 0.0 << QString() << 28000.0 << 0.0 << QString();
}

void TestWorkflowMemberships::dentalSplitBilling()
{
    QFETCH(double, cover);
    QFETCH(QString, insurer);
    QFETCH(double, copay);
    QFETCH(double, claimed);
    QFETCH(QString, billedTo);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    DentalToothChartProcedure p = procedure(28000, cover);
    FinancialDocument receipt, invoice;
    QString error;
    QVERIFY2(
        fresh->recordDentalToothChartProcedure(kTenant, p, insurer, QString(), &receipt, &invoice, &error),
        qPrintable(error));
    QCOMPARE(p.procedure_number, QStringLiteral("DNT-CHR-0001"));
    QCOMPARE(p.status, QStringLiteral("completed_split_billed"));
    QCOMPARE(receiptCount(*fresh), copay > 0 ? 1 : 0);
    QCOMPARE(int(fresh->listDocuments(kTenant, QStringLiteral("invoice")).size()), claimed > 0 ? 1 : 0);
    if (copay > 0) {
        QCOMPARE(receipt.grand_total, copay);
        QCOMPARE(receipt.customer_name, QStringLiteral("Njoki"));
        QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
        QCOMPARE(receipt.notes, QStringLiteral("Dental Co-Pay DNT-CHR-0001 (FDI #16, #26 · Zirconia Crown)"));
        QCOMPARE(receipt.line_items.front().name,
                 QStringLiteral("DNT-CHR-0001 — Patient Co-Pay (FDI #16, #26 · Zirconia Crown)"));
        QCOMPARE(p.patient_copay_receipt_doc, receipt.doc_number);
    } else {
        QVERIFY(receipt.id.isEmpty());
    }
    if (claimed > 0) {
        QCOMPARE(invoice.doc_type, QStringLiteral("invoice"));
        // The claim is sent and not paid, as the insurer still owes it. The patient's share is
        // settled on the spot and is therefore a receipt.
        QCOMPARE(invoice.status, QStringLiteral("sent"));
        QCOMPARE(invoice.grand_total, claimed);
        QCOMPARE(invoice.customer_name, billedTo);
        QCOMPARE(invoice.notes,
                 QStringLiteral(
                     "Dental Insurer Claim DNT-CHR-0001 (Patient: Njoki · FDI #16, #26 · Zirconia Crown)"));
        QCOMPARE(invoice.line_items.front().name,
                 QStringLiteral("DNT-CHR-0001 — Insurer Approved Dental Cover (Njoki · FDI #16, #26)"));
        QCOMPARE(p.insurer_claim_invoice_doc, invoice.doc_number);
    } else {
        QVERIFY(invoice.id.isEmpty());
    }
    // The numbers of both documents must be on the stored procedure as well, not just on the
    // object the caller holds. Where a document was not issued, the two sides are compared all the
    // same.
    const DentalToothChartProcedure stored = fresh->loadDentalToothChartProcedures(kTenant).front();
    QCOMPARE(stored.patient_copay_receipt_doc, p.patient_copay_receipt_doc);
    QCOMPARE(stored.insurer_claim_invoice_doc, p.insurer_claim_invoice_doc);
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Recorded DNT-CHR-0001 (Njoki · FDI #16, #26)"));
}

void TestWorkflowMemberships::dentalCoverRefusals_data()
{
    QTest::addColumn<double>("cover");
    QTest::newRow("negative cover") << -1.0;
    // One cent over the fee is refused, while 0.00005 over is accepted above, so the tolerance
    // lies between the two.
    QTest::newRow("cover above the fee") << 28000.01;
}

void TestWorkflowMemberships::dentalCoverRefusals()
{
    QFETCH(double, cover);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    DentalToothChartProcedure p = procedure(28000, cover);
    QString error;
    QVERIFY(
        !fresh->recordDentalToothChartProcedure(kTenant, p, QString(), QString(), nullptr, nullptr, &error));
    QCOMPARE(
        error,
        QStringLiteral(
            "Enter patient name, FDI tooth chart #, gross fee, and valid insurer cover (<= gross fee)."));
    // The refusal comes before anything is issued: neither a receipt nor an invoice may exist.
    QCOMPARE(postingsOf(*fresh).documents, 0);
}

// The co-pay receipt is not left behind when the insurer's claim cannot be
// saved: the procedure is billed whole or not at all, so recording it again
// takes the co-pay once.
void TestWorkflowMemberships::failedClaimInvoiceKeepsNoCopay()
{
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // The fault hits invoices alone, so a co-pay receipt can still be written and has to be undone
    // when the claim fails. A fault on the whole table would stop the receipt too and prove less.
    // A temporary trigger belongs to this connection and does not become part of the stored
    // database.
    QVERIFY(fresh->exec("CREATE TEMP TRIGGER fault_claim BEFORE INSERT ON main.documents "
                        "WHEN NEW.doc_type = 'invoice' BEGIN SELECT RAISE(ABORT, 'injected fault'); END;"));
    DentalToothChartProcedure p = procedure(28000, 18000);
    FinancialDocument receipt;
    QString error;
    QVERIFY(
        !fresh->recordDentalToothChartProcedure(kTenant, p, QString(), QString(), &receipt, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Failed to generate dental insurer claim invoice."));
    // The caller's receipt must be empty as well, or it could be printed for money that is not
    // recorded.
    QVERIFY(receipt.id.isEmpty());
    QCOMPARE(postingsOf(*fresh).documents, 0);
    QVERIFY(fresh->loadDentalToothChartProcedures(kTenant).empty());
    // With the fault gone the same object is recorded again. The failed attempt must not have left
    // it in a state that blocks the retry.
    QVERIFY(fresh->exec("DROP TRIGGER fault_claim;"));
    QVERIFY2(
        fresh->recordDentalToothChartProcedure(kTenant, p, QString(), QString(), &receipt, nullptr, &error),
        qPrintable(error));
    // One receipt over both attempts: the patient has paid the co-pay a single time.
    QCOMPARE(receiptCount(*fresh), 1);
}

// Runs the tests with a core application and no window system, which is enough because nothing
// here draws. The moc file is included after it because the class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestWorkflowMemberships)
#include "tst_workflowmemberships.moc"
