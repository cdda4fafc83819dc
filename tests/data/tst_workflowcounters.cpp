// The counter workflows: clinic claims and prescriptions, vaccination cards,
// punch passes, funeral cases, tailoring, booklists, laundry, the wash bay,
// the print shop, hotel folios and the rent roll, with their exact figures and
// the rules that keep money from being taken twice or not at all.
#include "FreshVault.h"
#include "WorkflowFixture.h"

#include "data/VaultDatabase.h"
#include "data/workflows/WorkflowFamilies.h"
#include "records/BookRules.h"
#include "records/industry/CarWashBayTicket.h"
#include "records/industry/FuneralParlourCase.h"
#include "records/industry/HotelRoomFolio.h"
#include "records/industry/LaundryGarmentTicket.h"
#include "records/industry/PrepaidSessionPunchPass.h"
#include "records/industry/PrintingPressEstimate.h"
#include "records/industry/PropertyLeaseUnit.h"
#include "records/industry/RegulatedPrescription.h"
#include "records/industry/SchoolBooklistQuote.h"
#include "records/industry/TailoringFittingCard.h"
#include "records/industry/VeterinaryVaccinationCard.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The zero-padded year-month-day text lets an expected QDate be compared with a stored date field
// by plain string equality. An invalid date comes out as an empty string.
QString isoDate(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// The figures add up to a bill the funeral tests count on: 5 days at 1,500 is 7,500, and the
// 45,000 package makes 52,500. Changing any of them moves the balances, the release gate amounts
// and the audit text expected below.
FuneralParlourCase funeralCase()
{
    FuneralParlourCase c;
    c.deceased_full_name = QStringLiteral("Mzee Joseph Kamau");
    c.next_of_kin_name = QStringLiteral("Grace Kamau");
    c.next_of_kin_phone = QStringLiteral("0722000111");
    c.preservation_days = 5;
    c.daily_preservation_rate = 1500;
    c.casket_and_hearse_package_amount = 45000;
    return c;
}

// The tenant name is built from the label, so a test can pick out one unit's invoice by its
// customer name, as in "Tenant of Shop 3 (Shop 3)". The yearly escalation is left at its default;
// rentRisesOnceAYear sets its own.
PropertyLeaseUnit leaseUnit(const QString &label, double rent, double cam)
{
    PropertyLeaseUnit u;
    u.unit_label = label;
    u.lessee_tenant_name = QStringLiteral("Tenant of ") + label;
    u.monthly_base_rent = rent;
    u.monthly_cam_service_charge = cam;
    return u;
}

} // namespace

// Each test, and each data row of one, opens a vault of its own. That is why the record numbers
// expected here can start at 0001 and why counts of documents, journal entries and signals can be
// exact. A vault shared between tests would break both.
class TestWorkflowCounters : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in "_data" and runs it once for
    // each row built there. Renaming one of the two without the other leaves QFETCH with no data.
    void splitClaim_data();
    void splitClaim();
    void prescriptionRefills();
    void vaccinationCard();
    void punchPassRecognisesEachSession();

    void funeralPaymentThenRelease();
    void refusedReleaseTakesNoMoney();

    void paddedCollectionStillTakesThePayment_data();
    void paddedCollectionStillTakesThePayment();
    void olderTailoringCardIsCollectedAsItWasWritten();
    void booklistConvertsOnce();

    void laundryDepositAndPickup();
    void carWashCommission();
    void billedPrintJobStaysBilled();

    void hotelStay();
    void hotelDeposit_data();
    void hotelDeposit();
    void hotelDepositStepsRollBackWhole();

    void rentRollBillsAMonthOnce();
    void rentRollRefusesAMalformedMonth_data();
    void rentRollRefusesAMalformedMonth();
    void rentRisesOnceAYear();
};

// ---- clinics ----

void TestWorkflowCounters::splitClaim_data()
{
    QTest::addColumn<double>("gross");
    QTest::addColumn<double>("copay");
    QTest::addColumn<QString>("policy");
    QTest::addColumn<int>("receipts");
    QTest::addColumn<int>("invoices");
    QTest::addColumn<QString>("status");
    // Of 5,000 the member pays 500 on a receipt and the panel is invoiced for the other 4,500, so
    // the claim stays "submitted" until the panel pays.
    QTest::newRow("co-pay and panel") << 5000.0 << 500.0 << "POL-77" << 1 << 1 << "submitted";
    // With no co-pay there is nothing to receipt. The policy number is empty here as well, which
    // takes the invoice's customer name down its fallback to the claim number.
    QTest::newRow("no co-pay: all to the panel") << 5000.0 << 0.0 << "" << 0 << 1 << "submitted";
    QTest::newRow("the member pays it all") << 5000.0 << 5000.0 << "POL-77" << 1 << 0 << "settled";
    // An excess of 0.01 counts as rounding and is accepted. The end of splitClaim sends 0.02 over
    // and expects a refusal, so the two together fix where the tolerance stops.
    QTest::newRow("a cent over the bill is still settled") << 5000.0 << 5000.01 << "" << 1 << 0 << "settled";
}

void TestWorkflowCounters::splitClaim()
{
    QFETCH(double, gross);
    QFETCH(double, copay);
    QFETCH(QString, policy);
    QFETCH(int, receipts);
    QFETCH(int, invoices);
    QFETCH(QString, status);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    InsuranceSplitClaim claim;
    claim.patient_or_client_name = QStringLiteral("Amina Hassan");
    claim.insurer_panel_name = QStringLiteral("Jubilee Health");
    claim.member_policy_number = policy;
    claim.gross_bill_amount = gross;
    claim.client_copay_amount = copay;
    FinancialDocument receipt, invoice;
    QString error;
    // The claim is updated in place as well as stored: the status and the document numbers
    // compared below are read from this same object, not from a reload.
    QVERIFY2(fresh->recordInsuranceSplitClaim(kTenant, claim, &receipt, &invoice, &error), qPrintable(error));
    QCOMPARE(claim.status, status);
    QCOMPARE(int(fresh->listDocuments(kTenant, QStringLiteral("receipt")).size()), receipts);
    QCOMPARE(int(fresh->listDocuments(kTenant, QStringLiteral("invoice")).size()), invoices);
    if (invoices) {
        QCOMPARE(invoice.grand_total, gross - copay);
        QCOMPARE(claim.panel_invoice_number, invoice.doc_number);
        // The brackets on the panel's invoice hold the policy number, or the claim number when no
        // policy was given, so the insurer has a reference to quote either way.
        QCOMPARE(invoice.customer_name, QStringLiteral("Jubilee Health — Amina Hassan [%1]")
                                            .arg(policy.isEmpty() ? claim.claim_number : policy));
        QCOMPARE(invoice.line_items.front().name,
                 QStringLiteral("Clinical / Optical / Panel Covered Services (Insurer / Panel Claim Portion)"));
    } else {
        // A claim with no panel portion has nobody left to wait for, so it is settled at the
        // moment it is created and both stamps must be equal.
        QCOMPARE(claim.settled_at, claim.created_at);
    }
    if (receipts) {
        QCOMPARE(receipt.grand_total, copay);
        QCOMPARE(claim.copay_receipt_number, receipt.doc_number);
        // The receipt treats a missing policy differently from the invoice: it prints "N/A" and
        // does not fall back to the claim number. The last data row is the one that reaches this,
        // with an empty policy and a co-pay.
        QVERIFY(receipt.notes.endsWith(policy.isEmpty() ? QStringLiteral("Policy N/A)") : QStringLiteral("Policy POL-77)")));
    }
    // The copy drops its id so that it is not taken for the claim already stored, and the amounts
    // are then what the refusal is about. With a gross bill of 5,000 the co-pay sent is 5,000.02.
    InsuranceSplitClaim over = claim;
    over.id.clear();
    over.client_copay_amount = gross + 0.02;
    QVERIFY(!fresh->recordInsuranceSplitClaim(kTenant, over, nullptr, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Gross bill must be positive and client co-pay cannot exceed gross bill."));
}

void TestWorkflowCounters::prescriptionRefills()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    RegulatedPrescription rx;
    rx.patient_or_buyer_name = QStringLiteral("Otieno");
    rx.medication_or_spec_summary = QStringLiteral("Amoxicillin 500mg");
    rx.prescriber_or_permit_ref = QStringLiteral("KMPDC-1123");
    rx.authorized_refills = 3;
    rx.dispenses_completed = 5; // more than authorised: cut to the three allowed
    QString error;
    // Recording the prescription also counts as handing it out: the last dispensing stamp must
    // equal the creation stamp, and the count sent in is cut to the authorised three.
    QVERIFY(fresh->dispenseRegulatedPrescription(kTenant, rx, &error));
    QCOMPARE(rx.dispenses_completed, 3);
    QCOMPARE(rx.last_dispensed_at, rx.created_at);

    // A second prescription is made from the first by clearing what identifies it: id, number and
    // creation stamp. It gets the number RX-DISP-0002, and with one of three dispenses used it has
    // exactly two refills to give.
    RegulatedPrescription course = rx;
    course.id.clear();
    course.rx_number.clear();
    course.created_at.clear();
    course.dispenses_completed = 1;
    QVERIFY(fresh->dispenseRegulatedPrescription(kTenant, course, &error));
    // The refill takes the count from 1 to 2 of 3, which leaves 1, as the audit line says. The
    // local copy is not touched, since only its id is passed.
    QVERIFY(fresh->refillRegulatedPrescription(kTenant, course.id, &error));
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Dispensed Refill 2/3 on RX-DISP-0002 (Otieno · Remaining: 1)"));
    QVERIFY(fresh->refillRegulatedPrescription(kTenant, course.id, &error));
    // The raw stored text is captured after the third and last dispense. Comparing it again after
    // the refusal shows that the refused refill changed no field of the list, stamps included.
    const QString stored = fresh->readSecureValue(QStringLiteral("regulated_prescriptions_") + kTenant);
    QVERIFY(!fresh->refillRegulatedPrescription(kTenant, course.id, &error));
    QCOMPARE(error, QStringLiteral("All authorized prescription refills have been exhausted — new clinician Rx required."));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("regulated_prescriptions_") + kTenant), stored);
    // Ids are matched by exact case. A lookup that ignored case would find the exhausted course
    // and answer with the message about refills instead of "not found".
    QVERIFY(!fresh->refillRegulatedPrescription(kTenant, course.id.toUpper(), &error));
    QCOMPARE(error, QStringLiteral("Prescription record not found."));
}

void TestWorkflowCounters::vaccinationCard()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    VeterinaryVaccinationCard card;
    card.owner_name = QStringLiteral("Kiprop");
    card.animal_or_herd_id = QStringLiteral("Herd 7");
    card.vaccine_or_treatment_name = QStringLiteral("FMD vaccine");
    card.meat_milk_withdrawal_days = 21;
    card.consultation_and_dose_fee = 1500;
    FinancialDocument receipt;
    QString error;
    // The pay mode is passed empty and the booster date is left unset, so this call covers both
    // defaults: M-Pesa as the tender and a booster six months on.
    QVERIFY2(fresh->recordVeterinaryVaccinationCard(kTenant, card, QString(), &receipt, &error), qPrintable(error));
    // The expected date starts from the vault's own today(), not from the system clock, so both
    // sides of the comparison use the same notion of the day.
    const QDate today = fresh->today();
    QCOMPARE(card.next_booster_due_date, isoDate(today.addMonths(6)));
    QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(receipt.notes, QStringLiteral("Veterinary Card VET-VAC-0001 (Herd 7 · FMD vaccine · Withdrawal 21d)"));
    QCOMPARE(card.receipt_doc_number, receipt.doc_number);
    // The date on which meat and milk may be used again is counted from the card's creation stamp,
    // whose first ten characters are the date. A card created on 2026-05-01 with 21 days of
    // withdrawal gives 2026-05-22.
    const QString created = card.created_at.left(10);
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Logged VET-VAC-0001 (Herd 7 · FMD vaccine · Safe %1)")
                 .arg(isoDate(QDate::fromString(created, QStringLiteral("yyyy-MM-dd")).addDays(21))));
}

void TestWorkflowCounters::punchPassRecognisesEachSession()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    PrepaidSessionPunchPass pass;
    pass.client_name = QStringLiteral("Zawadi");
    pass.package_title = QStringLiteral("Six deep-tissue massages");
    pass.total_sessions = 6;
    pass.package_price_paid = 3000;
    // A pass being sold cannot arrive partly used. The three redeemed sessions and the "exhausted"
    // status set here must be overwritten with 0 and "active", otherwise the client would pay for
    // six sessions and get fewer.
    pass.redeemed_sessions = 3;
    pass.status = QStringLiteral("exhausted");
    FinancialDocument receipt;
    QString error;
    QVERIFY2(fresh->sellPrepaidSessionPunchPass(kTenant, pass, QString(), &receipt, &error), qPrintable(error));
    QCOMPARE(pass.redeemed_sessions, 0);
    QCOMPARE(pass.status, QStringLiteral("active"));
    QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
    // The sale is the only thing posted so far, so the first journal entry is the deferral. It
    // puts the 3,000 into account 2400 as money owed in sessions, not into income.
    const JournalEntry deferral = fresh->listJournalEntries(kTenant).front();
    // The money came in as the receipt says: by M-Pesa.
    QCOMPARE(deferral.lines.at(0).account_code, QStringLiteral("1020"));
    QCOMPARE(deferral.lines.at(1).account_code, QStringLiteral("2400"));
    // Each punch recognises an equal share of the price as income: 3,000 over 6 sessions is 500.
    // After the sixth the whole 3,000 has been moved, and the pass is exhausted.
    for (int i = 1; i <= 6; ++i) {
        JournalEntry j;
        QVERIFY2(fresh->redeemPrepaidSessionPunch(kTenant, pass.id, QStringLiteral("Lead Therapist"), &j, &error),
                 qPrintable(error));
        QCOMPARE(j.total_debit, 500.0);
        QCOMPARE(j.lines.at(1).account_name, QStringLiteral("Service & Labour Income"));
    }
    // The status is read back from the vault because redeeming is given only the pass id, which
    // leaves the local object as it was after the sale.
    QCOMPARE(fresh->loadPrepaidSessionPunchPasses(kTenant).front().status, QStringLiteral("exhausted"));
    QVERIFY(!fresh->redeemPrepaidSessionPunch(kTenant, pass.id, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("All prepaid sessions on this punch-pass have already been redeemed."));
    // One entry for the sale and six for the punches. A refused seventh punch that still posted
    // income would make this eight.
    QCOMPARE(int(fresh->listJournalEntries(kTenant).size()), 7);
}

// ---- funeral cases ----

void TestWorkflowCounters::funeralPaymentThenRelease()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FuneralParlourCase c = funeralCase();
    // A stay of zero days is charged as one. This case therefore owes 1,500 plus 45,000, which is
    // the 46,500 paid at the end of the test.
    c.preservation_days = 0;
    QString error;
    QVERIFY(fresh->createFuneralParlourCase(kTenant, c, &error));
    QCOMPARE(c.preservation_days, 1);
    FuneralParlourCase five = funeralCase();
    // The second case is listed ahead of the first when the cases are loaded, so below front() is
    // this one and back() is the one with a single day.
    QVERIFY(fresh->createFuneralParlourCase(kTenant, five, &error));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Admitted MRT-CAS-0002 (Mzee Joseph Kamau · Total KES 52500.00)"));

    // A payment above the balance receipts the balance only.
    FinancialDocument receipt;
    QVERIFY2(fresh->updateFuneralParlourCase(kTenant, five.id, false, QString(), 60000, &receipt, &error),
             qPrintable(error));
    // The family hands over 60,000 against 52,500 owed. The receipt and the contributions on the
    // case both stop at the balance, so the extra 7,500 is never booked.
    QCOMPARE(receipt.grand_total, 52500.0);
    QCOMPARE(receipt.customer_name, QStringLiteral("Grace Kamau (Family of Mzee Joseph Kamau)"));
    FuneralParlourCase stored = fresh->loadFuneralParlourCases(kTenant).front();
    QCOMPARE(stored.family_contributions_paid, 52500.0);
    QCOMPARE(stored.clearance_receipt_number, receipt.doc_number);
    // Paying in full does not release anyone by itself. The status changes only when the release
    // flag is passed, so clearing the bill and handing over stay two separate decisions.
    QCOMPARE(stored.status, QStringLiteral("in_parlour"));
    // Then the release, with nothing owed.
    QVERIFY2(fresh->updateFuneralParlourCase(kTenant, five.id, true, QString(), 0, nullptr, &error), qPrintable(error));
    QCOMPARE(fresh->loadFuneralParlourCases(kTenant).front().status, QStringLiteral("cleared_released"));
    // The release brought no money with it, so the one receipt is still the one from the payment.
    // A zero-value receipt here would make two.
    QCOMPARE(int(fresh->listDocuments(kTenant, QStringLiteral("receipt")).size()), 1);
    // A released case is closed to payments as well as to a second release, so a late 100 is
    // refused and not added to a settled bill.
    QVERIFY(!fresh->updateFuneralParlourCase(kTenant, five.id, false, QString(), 100, nullptr, &error));
    QCOMPARE(error, QStringLiteral("This funeral parlour case has already been cleared and released."));

    // A payment of the whole balance with the release in one call.
    QVERIFY(fresh->updateFuneralParlourCase(kTenant, c.id, true, QStringLiteral("Cash"), 46500, &receipt, &error));
    // The payment is counted before the balance is tested for release. Tested the other way round,
    // the gate would still see 46,500 owed and refuse a family that is paying in full.
    QCOMPARE(receipt.grand_total, 46500.0);
    QCOMPARE(fresh->loadFuneralParlourCases(kTenant).back().status, QStringLiteral("cleared_released"));
}

// The payment and the release travel in one call, so a refusal at the gate has to undo the payment
// too. The stored case, the documents and the audit trail are checked separately, because any one
// of them could be written ahead of the others.
void TestWorkflowCounters::refusedReleaseTakesNoMoney()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FuneralParlourCase c = funeralCase();
    QString error;
    QVERIFY(fresh->createFuneralParlourCase(kTenant, c, &error));
    const QString before = fresh->readSecureValue(QStringLiteral("funeral_parlour_cases_") + kTenant);
    // 52500 owed, 52499.98 paid with the release: 0.02 would remain.
    QVERIFY(!fresh->updateFuneralParlourCase(kTenant, c.id, true, QString(), 52499.98, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Clearance Gate Blocked: Outstanding balance of KES 0.02 must be settled before release!"));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("funeral_parlour_cases_") + kTenant), before);
    QCOMPARE(postingsOf(*fresh).documents, 0);
    QCOMPARE(auditCount(*fresh, QStringLiteral("funeral_parlour_update")), 0);
    // The same payment without the release is taken.
    QVERIFY(fresh->updateFuneralParlourCase(kTenant, c.id, false, QString(), 52499.98, nullptr, &error));
    // Without the release flag there is no gate to pass, so the same 52,499.98 is accepted and
    // receipted as a part payment.
    QCOMPARE(postingsOf(*fresh).documents, 1);
    // A contribution of a cent receipts nothing; the release at 0.02 owed is refused.
    QVERIFY(fresh->updateFuneralParlourCase(kTenant, c.id, false, QString(), 0.01, nullptr, &error));
    // The call succeeds although it issues no receipt, so a caller cannot take a true result as
    // proof that a document exists.
    QCOMPARE(postingsOf(*fresh).documents, 1);
    QVERIFY(!fresh->updateFuneralParlourCase(kTenant, c.id, true, QString(), 0, nullptr, &error));
}

// ---- made to order ----

void TestWorkflowCounters::paddedCollectionStillTakesThePayment_data()
{
    // The first column is the status exactly as a caller sends it, blanks included; "stored" is
    // what must be found on the card afterwards, and "collects" says whether the final receipt is
    // due.
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("collects");
    QTest::addColumn<QString>("stored");
    QTest::newRow("collected") << "collected" << true << "collected";
    // The blanks have to go before the status is compared, not just before it is stored. Otherwise
    // the card would read "collected" while the payment step, having compared the padded text, was
    // skipped.
    QTest::newRow("collected with blanks") << " collected " << true << "collected";
    QTest::newRow("a fitting") << "  ready_for_fitting " << false << "ready_for_fitting";
    // A status of blanks only is treated as no status: the card stays ready for fitting and
    // nothing is receipted.
    QTest::newRow("blank") << "   " << false << "ready_for_fitting";
}

void TestWorkflowCounters::paddedCollectionStillTakesThePayment()
{
    QFETCH(QString, status);
    QFETCH(bool, collects);
    QFETCH(QString, stored);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    TailoringFittingCard card;
    card.client_name = QStringLiteral("Halima");
    card.garment_description = QStringLiteral("Wedding gown");
    // Two decimals on purpose: the collection note prints the length to one place, so 3.14 must
    // appear there as 3.1.
    card.fabric_yardage_meters = 3.14;
    card.agreed_tailoring_price = 8000;
    card.deposit_paid = 2000;
    QString error;
    // The accounts are set up first because the checks below look balances up by account code.
    fresh->ensureDefaultChartOfAccounts(kTenant);
    QVERIFY(fresh->createTailoringFittingCard(kTenant, card, &error));
    QCOMPARE(card.fitting_date, isoDate(fresh->today().addDays(7)));
    // The deposit is receipted as it is taken, and held for the client.
    QCOMPARE(postingsOf(*fresh).documents, 1);
    // The balances are computed afresh at each call, so the same helper serves before and after
    // the collection. A code that is not in the chart reads as 0.0, just as an account with no
    // postings does.
    const auto balance = [&](const char *code) {
        for (const LedgerAccount &a : fresh->computeAccountBalances(kTenant))
            if (a.code == QLatin1String(code)) return a.balance;
        return 0.0;
    };
    // With no tender named, the 2,000 deposit goes into cash (1000) and is owed to the client in
    // 2400. Income in 4000 stays at zero, because nothing has been sold until the gown is
    // collected.
    QCOMPARE(balance("1000"), 2000.0);
    QCOMPARE(balance("2400"), 2000.0);
    QCOMPARE(balance("4000"), 0.0);
    FinancialDocument receipt;
    QVERIFY2(fresh->updateTailoringFittingCardStatus(kTenant, card.id, status, QString(), &receipt, &error),
             qPrintable(error));
    const TailoringFittingCard after = fresh->loadTailoringFittingCards(kTenant).front();
    QCOMPARE(after.status, stored);
    // The deposit's receipt is there in every row. Collection adds one more, and any other status
    // adds none.
    QCOMPARE(postingsOf(*fresh).documents, collects ? 2 : 1);
    if (collects) {
        // The sale is the agreed 8,000; the deposit pays 2,000 of it and the
        // 6,000 that came in now came by M-Pesa.
        QCOMPARE(receipt.grand_total, 8000.0);
        // "Split" marks a receipt paid from two sources, here the held deposit and the pay mode.
        // The pay mode is passed empty, so the remaining 6,000 falls to M-Pesa and lands in 1020,
        // while the 2,000 in cash does not move again.
        QCOMPARE(receipt.payment_method, QStringLiteral("Split"));
        QCOMPARE(balance("2400"), 0.0);
        QCOMPARE(balance("4000"), 8000.0);
        QCOMPARE(balance("1000"), 2000.0);
        QCOMPARE(balance("1020"), 6000.0);
        QCOMPARE(receipt.notes, QStringLiteral("Tailoring & Bespoke Collection TLR-FIT-0001 (Wedding gown · 3.1 m)"));
        QCOMPARE(after.collection_receipt_number, receipt.doc_number);
        // Asking again with the plain status is refused outright, so the 8,000 cannot be receipted
        // twice.
        QVERIFY(!fresh->updateTailoringFittingCardStatus(kTenant, card.id, QStringLiteral("collected"), QString(),
                                                         nullptr, &error));
        QCOMPARE(error, QStringLiteral("This bespoke garment fitting card has already been collected."));
    }
}

// A card written before its deposit was held carries no "deposit_held": no
// receipt took its deposit then, so nothing is held to draw. Its collection
// receipts the agreed price in the pay mode, as it did when it was written,
// and leaves what is held for other clients as it was.
void TestWorkflowCounters::olderTailoringCardIsCollectedAsItWasWritten()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->ensureDefaultChartOfAccounts(kTenant);
    // Another client's deposit, held as it should be.
    TailoringFittingCard held;
    held.client_name = QStringLiteral("Halima");
    held.garment_description = QStringLiteral("Wedding gown");
    held.agreed_tailoring_price = 8000;
    held.deposit_paid = 2000;
    QString error;
    QVERIFY2(fresh->createTailoringFittingCard(kTenant, held, &error), qPrintable(error));
    QVERIFY(held.deposit_held);
    // The older card, as that build stored it, beside the new one.
    QJsonArray cards = storedList(*fresh, "tailoring_fitting_cards_");
    // The card just created must really carry the "deposit_held" key. If the vault stopped writing
    // it, the absence of the key on the older card below would no longer tell the two kinds apart.
    QCOMPARE(cards.size(), 1);
    QVERIFY(cards.at(0).toObject().contains(QLatin1String("deposit_held")));
    // The object is built by hand without "deposit_held", since creating it through the vault
    // would set the flag and post a deposit. Its number 0000 keeps clear of the 0001 already given
    // out.
    cards.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("card-older")},
                             {QStringLiteral("tenant_id"), kTenant},
                             {QStringLiteral("fitting_card_number"), QStringLiteral("TLR-FIT-0000")},
                             {QStringLiteral("client_name"), QStringLiteral("Otieno")},
                             {QStringLiteral("garment_description"), QStringLiteral("Three-piece suit")},
                             {QStringLiteral("fabric_yardage_meters"), 3.5},
                             {QStringLiteral("agreed_tailoring_price"), 18500},
                             {QStringLiteral("deposit_paid"), 8000},
                             {QStringLiteral("status"), QStringLiteral("ready_for_fitting")},
                             {QStringLiteral("currency"), QStringLiteral("KES")}});
    // The key holds the whole list for the tenant, so the array must go back with the newer card
    // still in it. Writing the older one alone would erase Halima's.
    QVERIFY(fresh->writeSecureValue(QStringLiteral("tailoring_fitting_cards_") + kTenant,
                                    QString::fromUtf8(QJsonDocument(cards).toJson(QJsonDocument::Compact))));
    const auto balance = [&](const char *code) {
        for (const LedgerAccount &a : fresh->computeAccountBalances(kTenant))
            if (a.code == QLatin1String(code)) return a.balance;
        return 0.0;
    };
    // Writing the list directly posts nothing to the ledger, so 2400 still holds just the other
    // client's 2,000 and none of this card's 8,000.
    QCOMPARE(balance("2400"), 2000.0);
    FinancialDocument receipt;
    QVERIFY2(fresh->updateTailoringFittingCardStatus(kTenant, QStringLiteral("card-older"),
                                                     QStringLiteral("collected"), QStringLiteral("M-Pesa"),
                                                     &receipt, &error),
             qPrintable(error));
    // The receipt is for the full 18,500, not for the 10,500 left after the 8,000 deposit, because
    // no earlier receipt accounts for that deposit.
    QCOMPARE(receipt.grand_total, 18500.0);
    QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
    QVERIFY(metadataOf(receipt).value(QLatin1String("split_tenders")).isUndefined());
    QCOMPARE(receipt.notes,
             QStringLiteral("Tailoring & Bespoke Collection TLR-FIT-0000 (Three-piece suit · 3.5 m)"));
    // This is the figure that guards the other client. Drawing 8,000 that was never held would
    // take the account from 2,000 to minus 6,000.
    QCOMPARE(balance("2400"), 2000.0);
    QCOMPARE(balance("4000"), 18500.0);
    QCOMPARE(balance("1020"), 18500.0);
    const std::vector<TailoringFittingCard> stored = fresh->loadTailoringFittingCards(kTenant);
    // The card is found by its id, so the check does not depend on where a card appended by hand
    // ends up in the loaded list.
    const auto older = std::find_if(stored.begin(), stored.end(), [](const TailoringFittingCard &c) {
        return c.id == QLatin1String("card-older");
    });
    QVERIFY(older != stored.end());
    QCOMPARE(older->status, QStringLiteral("collected"));
    QCOMPARE(older->collection_receipt_number, receipt.doc_number);
    // The missing key reads as false, and collecting the card must not turn it on: the flag tells
    // how the deposit was booked, not whether the card is finished.
    QVERIFY(!older->deposit_held);
}

void TestWorkflowCounters::booklistConvertsOnce()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    SchoolBooklistQuote quote;
    quote.grade_or_class_title = QStringLiteral("Grade 4 — Hillside");
    // A name made of blanks counts as no name. The walk-in label that replaces it is stored on the
    // quote and later becomes the customer on the receipt.
    quote.parent_or_student_name = QStringLiteral("  ");
    quote.total_checklist_items = 15;
    quote.selected_checklist_items = 12;
    // The payable amount is what gets billed. The 12 of 15 items only describe the choice, and the
    // quote is worth 3,500 whatever the counts say.
    quote.selected_payable_amount = 3500;
    QString error;
    QVERIFY(fresh->quoteSchoolBooklist(kTenant, quote, &error));
    QCOMPARE(quote.parent_or_student_name, QStringLiteral("Walk-in Parent / Guardian"));
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Quoted BKL-TRM-0001 (Grade 4 — Hillside · 12/15 items · KES 3500.00)"));
    FinancialDocument receipt;
    QVERIFY(fresh->convertSchoolBooklistQuote(kTenant, quote.id, QString(), &receipt, &error));
    QCOMPARE(receipt.grand_total, 3500.0);
    QCOMPARE(receipt.customer_name, QStringLiteral("Walk-in Parent / Guardian"));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Converted BKL-TRM-0001 -> Receipt %1").arg(receipt.doc_number));
    // The snapshot is taken once the quote is converted, so the comparison at the end shows that a
    // second attempt leaves the receipt link and the status untouched.
    const QString stored = fresh->readSecureValue(QStringLiteral("school_booklist_quotes_") + kTenant);
    QVERIFY(!fresh->convertSchoolBooklistQuote(kTenant, quote.id, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("This school booklist bundle has already been converted to a paid sale."));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("school_booklist_quotes_") + kTenant), stored);
}

// ---- counter services ----

void TestWorkflowCounters::laundryDepositAndPickup()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->ensureDefaultChartOfAccounts(kTenant);
    const auto balance = [&](const char *code) {
        for (const LedgerAccount &a : fresh->computeAccountBalances(kTenant))
            if (a.code == QLatin1String(code)) return a.balance;
        return 0.0;
    };
    LaundryGarmentTicket t;
    t.customer_name = QStringLiteral("Wafula");
    t.garment_summary = QStringLiteral("2 suits, 1 coat");
    // Two values in this ticket need correcting: zero pieces becomes one, and a deposit of 5,000
    // on a charge of 1,200 becomes 1,200, so the shop never holds more than the work costs.
    t.piece_count = 0;
    t.total_charge = 1200;
    t.deposit_paid = 5000;
    FinancialDocument deposit;
    QString error;
    QVERIFY(fresh->createLaundryGarmentTicket(kTenant, t, QString(), &deposit, &error));
    QCOMPARE(t.piece_count, 1);
    QCOMPARE(t.deposit_paid, 1200.0); // cut to the charge
    QCOMPARE(deposit.grand_total, 1200.0);
    QCOMPARE(t.promised_ready_date, isoDate(fresh->today().addDays(2)));

    // The second ticket is a copy without id, tag number and receipt number, so it is stored as
    // new and tagged LND-TAG-0002. It keeps the charge of 1,200 and holds only 200, which leaves
    // 1,000 to pay at pickup.
    LaundryGarmentTicket part = t;
    part.id.clear();
    part.tag_number.clear();
    part.deposit_paid = 200;
    part.receipt_doc_number.clear();
    QVERIFY(fresh->createLaundryGarmentTicket(kTenant, part, QString(), nullptr, &error));
    // Both deposits are held for the customer, no sale yet.
    QCOMPARE(balance("2400"), 1200 + 200.0);
    QCOMPARE(balance("4000"), 0.0);
    FinancialDocument pickup;
    QVERIFY(fresh->updateLaundryGarmentTicketStatus(kTenant, part.id, QStringLiteral("collected"), QStringLiteral("   "),
                                                    QStringLiteral("Cash"), &pickup, &error));
    // The work is sold at pickup: the 200 held pays its part and 1,000 came in cash.
    QCOMPARE(pickup.grand_total, 1200.0);
    QCOMPARE(pickup.payment_method, QStringLiteral("Split"));
    // Of the 1,400 held, pickup draws this ticket's 200 and leaves 1,200, the deposit of the
    // ticket that is still waiting.
    QCOMPARE(balance("2400"), 1200.0);
    QCOMPARE(balance("4000"), 1200.0);
    // Only the 1,000 paid at pickup is in cash. The two deposits were taken with no pay mode, and
    // they must not appear in this account.
    QCOMPARE(balance("1000"), 1000.0);
    // The rack was passed as blanks. The receipt then sends the customer to the "Counter", while
    // the audit line below records "N/A".
    QCOMPARE(pickup.notes, QStringLiteral("Laundry Pickup Balance — LND-TAG-0002 (Rack Counter)"));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Updated LND-TAG-0002 -> collected (Rack: N/A)"));
    const int documents = postingsOf(*fresh).documents;
    // Unlike the tailoring card, a ticket already collected accepts the same status again and
    // reports success. What must not happen is a second sale, so the number of documents is
    // compared instead of an error.
    QVERIFY(fresh->updateLaundryGarmentTicketStatus(kTenant, part.id, QStringLiteral("collected"), QString(), QString(),
                                                    nullptr, &error));
    QCOMPARE(postingsOf(*fresh).documents, documents); // at most one pickup receipt
    QCOMPARE(fresh->loadLaundryGarmentTickets(kTenant).front().deposit_paid, 1200.0);
}

void TestWorkflowCounters::carWashCommission()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    CarWashBayTicket t;
    // The plate is trimmed and put in capitals, and the space inside it is kept. The cleaned plate
    // is then used for the customer's name, as none was given.
    t.vehicle_plate_number = QStringLiteral("  kda 123x ");
    t.package_price = 800;
    // 150 percent of 800 would be 1,200. The commission is capped at the price, so the crew is
    // never paid more than the wash brought in, though the note still quotes the percentage as
    // entered.
    t.washer_commission_percent = 150;
    QString error;
    QVERIFY(fresh->createCarWashBayTicket(kTenant, t, &error));
    QCOMPARE(t.vehicle_plate_number, QStringLiteral("KDA 123X"));
    QCOMPARE(t.customer_name, QStringLiteral("Motorist (KDA 123X)"));
    FinancialDocument receipt;
    ExpenseBill commission;
    QVERIFY2(fresh->completeCarWashBayTicket(kTenant, t.id, QString(), &receipt, &commission, &error), qPrintable(error));
    QCOMPARE(receipt.grand_total, 800.0);
    QCOMPARE(commission.total_amount, 800.0); // capped at the whole price
    QCOMPARE(commission.notes, QStringLiteral("Washer Commission (150%) on CAR-WSH-0001 (KDA 123X)"));
    QCOMPARE(commission.vendor_name, QStringLiteral("Auto-Bay Washer Crew"));
    QCOMPARE(commission.paid_from_account_code, QStringLiteral("1000"));
    // Completing a wash both receipts the customer and books the crew's pay, so a repeat would
    // double the income and the expense. The second call is refused before either.
    QVERIFY(!fresh->completeCarWashBayTicket(kTenant, t.id, QString(), nullptr, nullptr, &error));
    QCOMPARE(error, QStringLiteral("This vehicle wash bay ticket is already completed."));
}

void TestWorkflowCounters::billedPrintJobStaysBilled()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    PrintingPressEstimate e;
    e.client_name = QStringLiteral("Bidii Ltd");
    e.job_title = QStringLiteral("Roll-up banners");
    // The bill is quantity times rate plus the fixed fee: 100 at 180 is 18,000, and 3,500 on top
    // gives the 21,500 receipted below.
    e.quantity_or_sqft = 100;
    e.rate_per_unit_or_sqft = 180;
    e.plate_setup_and_finishing_fee = 3500;
    QString error;
    QVERIFY(fresh->createPrintingPressEstimate(kTenant, e, &error));
    QCOMPARE(e.status, QStringLiteral("awaiting_proof"));
    // The steps have a fixed order: the client's proof is approved first, and only then can the
    // job be printed and billed. Here the second step is tried on its own and must be refused.
    QVERIFY(!fresh->updatePrintingPressEstimateStatus(kTenant, e.id, QStringLiteral("print_and_bill"), QString(), nullptr,
                                                      &error));
    QCOMPARE(error, QStringLiteral("Proof Gate Blocked: Client artwork proof must be approved before press run & billing!"));
    QVERIFY(fresh->updatePrintingPressEstimateStatus(kTenant, e.id, QStringLiteral("approve_proof"), QString(), nullptr,
                                                     &error));
    FinancialDocument receipt;
    QVERIFY(fresh->updatePrintingPressEstimateStatus(kTenant, e.id, QStringLiteral("print_and_bill"), QString(), &receipt,
                                                     &error));
    QCOMPARE(receipt.grand_total, 21500.0);
    // The estimate is captured as billed. Both actions tried below must leave it as it is, because
    // a proof approved again would put the job back to a state from which it could be billed once
    // more.
    const QString stored = fresh->readSecureValue(QStringLiteral("printing_press_estimates_") + kTenant);
    // Neither a second bill nor a reopened proof: the job is billed once.
    for (const QString &action : {QStringLiteral("approve_proof"), QStringLiteral("print_and_bill")}) {
        QVERIFY(!fresh->updatePrintingPressEstimateStatus(kTenant, e.id, action, QString(), nullptr, &error));
        QCOMPARE(error, QStringLiteral("This printing press job has already been billed."));
    }
    QCOMPARE(fresh->readSecureValue(QStringLiteral("printing_press_estimates_") + kTenant), stored);
    // Of all the calls made on this job, only the one successful billing left a document behind.
    QCOMPARE(postingsOf(*fresh).documents, 1);
}

// ---- lodging ----

void TestWorkflowCounters::hotelStay()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    HotelRoomFolio f;
    f.room_number = QStringLiteral("204");
    f.guest_full_name = QStringLiteral("Ms Achieng");
    // Zero nights is raised to one at check-in. The night audit then adds to that, which is how
    // the stay reaches two nights below.
    f.nights_stayed = 0;
    f.nightly_room_rate = 6500;
    f.deposit_paid = 5000;
    QString error;
    QVERIFY(fresh->checkInHotelRoomFolio(kTenant, f, &error));
    QCOMPARE(f.nights_stayed, 1);
    // This adds one night and 1,250 of extras, so the gross is 2 x 6,500 + 1,250 = 14,250.
    QVERIFY(fresh->postHotelFolioNightAudit(kTenant, f.id, 1, 1250, &error));
    // A negative extra is accepted as a call but takes nothing off: with no nights added and -300
    // sent, the gross stays at 14,250. Charges already posted cannot be reduced this way.
    QVERIFY(fresh->postHotelFolioNightAudit(kTenant, f.id, 0, -300, &error));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Night Audit HTL-FOL-0001 (204 · 2 night(s) · Gross KES 14250.00)"));
    FinancialDocument receipt;
    QVERIFY(fresh->checkOutHotelRoomFolio(kTenant, f.id, QString(), QString(), &receipt, nullptr, &error));
    QCOMPARE(receipt.grand_total, 14250.0); // the deposit is not taken off
    QCOMPARE(receipt.customer_name, QStringLiteral("Ms Achieng (204)"));
    // The room and the extras are billed on lines of their own: two nights at 6,500, then one line
    // of 1,250.
    QCOMPARE(receipt.line_items.size(), 2);
    QCOMPARE(receipt.line_items.at(0).qty, 2.0);
    QCOMPARE(receipt.line_items.at(1).unit_price, 1250.0);
    // After checkout the folio is closed to new nights. A night posted now would raise the gross
    // above what the guest was receipted for.
    QVERIFY(!fresh->postHotelFolioNightAudit(kTenant, f.id, 1, 0, &error));
    QCOMPARE(error, QStringLiteral("Cannot post Night Audit to a checked-out guest folio."));
    QVERIFY(!fresh->checkOutHotelRoomFolio(kTenant, f.id, QString(), QString(), nullptr, nullptr, &error));
    QCOMPARE(error, QStringLiteral("This guest folio is already checked out."));
}

// The advance deposit is receipted at check-in and held for the guest; at
// checkout it pays for the stay first (the tender "Deposit"), the pay mode
// the rest, and what is left of it is handed back on a credit note.
void TestWorkflowCounters::hotelDeposit_data()
{
    // In the rows below the two legs are zero wherever the receipt is not a split. That includes
    // stays paid wholly from the deposit, so a zero in "drawn" does not mean that the deposit went
    // unused.
    QTest::addColumn<double>("deposit");
    QTest::addColumn<QString>("payMode");
    QTest::addColumn<QString>("method");   // the checkout receipt's
    QTest::addColumn<double>("drawn");     // the deposit's leg of a split
    QTest::addColumn<double>("rest");      // the pay mode's leg of a split
    QTest::addColumn<double>("returned");  // 0: no credit note
    QTest::addColumn<QString>("refundMethod");
    QTest::addColumn<QString>("depositBy"); // the tender the deposit came by; empty: none named
    QTest::addColumn<QString>("receiptedIn"); // the check-in receipt's tender
    QTest::addColumn<QString>("refundBy");    // the tender picked for the refund; empty: as deposited
    // One night at 6,500.
    QTest::newRow("no deposit") << 0.0 << "Card" << "Card" << 0.0 << 0.0 << 0.0 << QString() << "" << "" << "";
    // 2,000 is held and the night costs 6,500, so the deposit pays 2,000 and the card the other
    // 4,500. Nothing is left to return.
    QTest::newRow("less than the stay") << 2000.0 << "Card" << "Split" << 2000.0 << 4500.0 << 0.0 << QString()
                                        << "" << "Cash" << "";
    // The boundary between the two outcomes: the deposit covers the stay to the cent, so there is
    // neither a second tender nor a credit note, and the card named at checkout is not charged.
    QTest::newRow("exactly the stay") << 6500.0 << "Card" << "Deposit" << 0.0 << 0.0 << 0.0 << QString() << ""
                                      << "Cash" << "";
    // 10,000 less 6,500 leaves 3,500 to hand back. No tender was named at check-in or for the
    // refund, so it goes back in cash, as the deposit was receipted.
    QTest::newRow("more than the stay, no pay mode: cash back")
        << 10000.0 << "" << "Deposit" << 0.0 << 0.0 << 3500.0 << "Cash" << "" << "Cash" << "";
    QTest::newRow("more than the stay, back by M-Pesa as picked")
        << 10000.0 << "Cash" << "Deposit" << 0.0 << 0.0 << 3500.0 << "M-Pesa" << "" << "Cash" << "M-Pesa";
    QTest::newRow("paid by M-Pesa, no pay mode: back by M-Pesa")
        << 10000.0 << "" << "Deposit" << 0.0 << 0.0 << 3500.0 << "M-Pesa" << "M-Pesa" << "M-Pesa" << "";
    // The refund follows the way the deposit came in, not the pay mode given at checkout. The
    // blanks around the tender check that it is trimmed before it is stored and reused.
    QTest::newRow("paid by bank transfer, back by it whatever the pay mode")
        << 10000.0 << "M-Pesa" << "Deposit" << 0.0 << 0.0 << 3500.0 << "Bank Transfer" << " Bank Transfer "
        << "Bank Transfer" << "";
    // A tender picked for the refund wins over the one the deposit came by, and it too is trimmed.
    QTest::newRow("paid by card, back in cash as picked")
        << 10000.0 << "M-Pesa" << "Deposit" << 0.0 << 0.0 << 3500.0 << "Cash" << "Card" << "Card" << " Cash ";
    // The refund tender is picked here although the deposit is used up by the stay. It must have
    // no effect: no credit note and no third leg.
    QTest::newRow("paid by card, part of the stay")
        << 2000.0 << "M-Pesa" << "Split" << 2000.0 << 4500.0 << 0.0 << QString() << "Card" << "Card" << " Cash ";
}

void TestWorkflowCounters::hotelDeposit()
{
    QFETCH(double, deposit);
    QFETCH(QString, payMode);
    QFETCH(QString, method);
    QFETCH(double, drawn);
    QFETCH(double, rest);
    QFETCH(double, returned);
    QFETCH(QString, refundMethod);
    QFETCH(QString, depositBy);
    QFETCH(QString, receiptedIn);
    QFETCH(QString, refundBy);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    HotelRoomFolio f;
    f.room_number = QStringLiteral("204");
    f.guest_full_name = QStringLiteral("Ms Achieng");
    // The number of nights is left alone, and the stay still has to come to a single night at
    // 6,500, the sum that the rows above are worked out from.
    f.nightly_room_rate = 6500;
    f.deposit_paid = deposit;
    f.deposit_payment_method = depositBy;
    QString error;
    QVERIFY2(fresh->checkInHotelRoomFolio(kTenant, f, &error), qPrintable(error));
    std::vector<FinancialDocument> receipts = fresh->listDocuments(kTenant, QStringLiteral("receipt"));
    QCOMPARE(int(receipts.size()), deposit > 0 ? 1 : 0);
    if (deposit > 0) {
        // This reference points into the vector, which is filled again after checkout, so it is
        // used only inside this block.
        const FinancialDocument &taken = receipts.front();
        QCOMPARE(taken.status, QStringLiteral("paid"));
        QCOMPARE(taken.payment_method, receiptedIn);
        QCOMPARE(taken.customer_name, QStringLiteral("Ms Achieng (204)"));
        QCOMPARE(taken.grand_total, deposit);
        // The deposit is money held, not yet a sale, so its receipt carries no tax. The metadata
        // key checked below is what marks the amount as held.
        QCOMPARE(taken.tax_total, 0.0);
        QCOMPARE(taken.line_items.size(), 1);
        QCOMPARE(taken.line_items.front().name, QStringLiteral("204 — Advance Deposit"));
        QCOMPARE(taken.line_items.front().tax_rate, 0.0);
        QCOMPARE(taken.line_items.front().lineTotal(), deposit);
        QCOMPARE(metadataOf(taken).value(QLatin1String(kDepositHeldKey)), QJsonValue(deposit));
    }

    FinancialDocument receipt;
    FinancialDocument refund;
    QVERIFY2(fresh->checkOutHotelRoomFolio(kTenant, f.id, payMode, refundBy, &receipt, &refund, &error),
             qPrintable(error));
    QCOMPARE(receipt.doc_type, QStringLiteral("receipt"));
    QCOMPARE(receipt.status, QStringLiteral("paid"));
    // The receipt states the whole price of the stay whatever the deposit was. The deposit changes
    // how it is paid, not how much was sold.
    QCOMPARE(receipt.grand_total, 6500.0);
    QCOMPARE(receipt.payment_method, method);
    const QJsonObject meta = metadataOf(receipt);
    // Only the check-in receipt may carry the held mark. On the checkout receipt it would make the
    // same money look held a second time.
    QVERIFY(!meta.contains(QLatin1String(kDepositHeldKey)));
    if (drawn > 0) {
        // JSON arrays compare in order, so this also requires the deposit to be the first leg and
        // the pay mode the second.
        const QJsonArray legs{QJsonObject{{"method", kDepositTender}, {"amount", drawn}},
                              QJsonObject{{"method", payMode}, {"amount", rest}}};
        QCOMPARE(meta.value(QLatin1String("split_tenders")), QJsonValue(legs));
    } else {
        QVERIFY(!meta.contains(QLatin1String("split_tenders")));
    }
    receipts = fresh->listDocuments(kTenant, QStringLiteral("receipt"));
    // The advance and the stay have a receipt each. Checkout adds its own and does not rewrite the
    // one from check-in.
    QCOMPARE(int(receipts.size()), deposit > 0 ? 2 : 1);

    const std::vector<FinancialDocument> notes = fresh->listDocuments(kTenant, QStringLiteral("credit_note"));
    QCOMPARE(int(notes.size()), returned > 0 ? 1 : 0);
    // When there is nothing to return, the refund passed in stays without an id, which is how a
    // caller can tell that no credit note was issued.
    QCOMPARE(refund.id.isEmpty(), returned <= 0);
    if (returned > 0) {
        const FinancialDocument &note = notes.front();
        QCOMPARE(note.id, refund.id);
        QCOMPARE(note.doc_type, QStringLiteral("credit_note"));
        QVERIFY2(note.doc_number.startsWith(QLatin1String("CRN-")), qPrintable(note.doc_number));
        QCOMPARE(note.status, QStringLiteral("paid"));
        QCOMPARE(note.payment_method, refundMethod);
        QCOMPARE(note.grand_total, returned);
        QCOMPARE(note.tax_total, 0.0);
        QCOMPARE(note.line_items.size(), 1);
        QCOMPARE(note.line_items.front().name, QStringLiteral("Deposit returned — HTL-FOL-0001"));
        QCOMPARE(note.line_items.front().qty, 1.0);
        QCOMPARE(note.line_items.front().unit_price, returned);
        QCOMPARE(note.line_items.front().tax_rate, 0.0);
        // The returned amount is recorded under its own key, so the note can be told apart from a
        // credit note for returned goods.
        QCOMPARE(metadataOf(note).value(QLatin1String(kDepositReturnedKey)), QJsonValue(returned));
        QCOMPARE(metadataOf(note).value(QLatin1String("refund_method")), QJsonValue(refundMethod));
    }
    QCOMPARE(fresh->loadHotelRoomFolios(kTenant).front().status, QStringLiteral("checked_out"));
}

// A deposit receipt or a refund that cannot be written stores nothing of
// the step: no guest checked in, or the guest still in with no receipt.
void TestWorkflowCounters::hotelDepositStepsRollBackWhole()
{
    // FaultingVault lets the test run SQL on the vault's own connection. A TEMP trigger belongs to
    // that connection, so the injected fault reaches the vault's writes and is never stored in the
    // database file.
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    HotelRoomFolio f;
    f.room_number = QStringLiteral("204");
    f.guest_full_name = QStringLiteral("Ms Achieng");
    f.nightly_room_rate = 6500;
    f.deposit_paid = 10000;
    QString error;
    QVERIFY(fresh->exec("CREATE TEMP TRIGGER fault_receipt BEFORE INSERT ON main.documents "
                        "BEGIN SELECT RAISE(ABORT, 'injected fault'); END;"));
    // The attempt is made with a copy, so whatever the failed check-in writes into its argument
    // cannot leak into the check-in that follows with the original.
    HotelRoomFolio refused = f;
    QVERIFY(!fresh->checkInHotelRoomFolio(kTenant, refused, &error));
    QCOMPARE(error, QStringLiteral("Failed to issue the check-in deposit receipt."));
    // The folio and its deposit receipt are one step. A guest left checked in without the receipt
    // would show a deposit that the books know nothing about.
    QVERIFY(fresh->loadHotelRoomFolios(kTenant).empty());
    // The trigger has to go first, because the next check-in writes its own receipt to the same
    // table.
    QVERIFY(fresh->exec("DROP TRIGGER fault_receipt;"));

    QVERIFY2(fresh->checkInHotelRoomFolio(kTenant, f, &error), qPrintable(error));
    // The folio is captured with the guest checked in and the deposit held, the state that a
    // failed checkout must return to.
    const QJsonArray before = storedList(*fresh, "hotel_room_folios_");
    // Only the credit note fails: the checkout receipt before it goes too.
    QVERIFY(fresh->exec("CREATE TEMP TRIGGER fault_note BEFORE INSERT ON main.documents "
                        "WHEN NEW.doc_type = 'credit_note' BEGIN SELECT RAISE(ABORT, 'injected fault'); END;"));
    FinancialDocument receipt;
    FinancialDocument refund;
    // The 10,000 deposit exceeds the 6,500 stay, so checkout has to write a credit note of 3,500.
    // The trigger lets the receipt through and stops the note, which puts the failure in the
    // middle of the step.
    QVERIFY(!fresh->checkOutHotelRoomFolio(kTenant, f.id, QStringLiteral("Cash"), QString(), &receipt, &refund,
                                           &error));
    QCOMPARE(error, QStringLiteral("Failed to issue the deposit refund credit note."));
    // The documents handed to the caller must be empty as well. A receipt filled in before the
    // rollback would name a document that no longer exists.
    QVERIFY(receipt.id.isEmpty());
    QVERIFY(refund.id.isEmpty());
    QCOMPARE(storedList(*fresh, "hotel_room_folios_"), before);
    QCOMPARE(int(fresh->listDocuments(kTenant, QStringLiteral("receipt")).size()), 1); // the check-in's
    QVERIFY(fresh->listDocuments(kTenant, QStringLiteral("credit_note")).empty());
}

// ---- the rent roll ----

void TestWorkflowCounters::rentRollBillsAMonthOnce()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QString error;
    PropertyLeaseUnit shop = leaseUnit(QStringLiteral("Shop 3"), 25000, 3500);
    PropertyLeaseUnit office = leaseUnit(QStringLiteral("Office 12"), 60000, 0);
    // A rent of 0.004 is above zero but less than half a cent, so it would bill nothing. Enrolment
    // refuses it, and that is why the run below counts two units and not three.
    PropertyLeaseUnit empty = leaseUnit(QStringLiteral("Kiosk"), 0.004, 0);
    QVERIFY(fresh->enrollPropertyLeaseUnit(kTenant, shop, &error));
    QVERIFY(fresh->enrollPropertyLeaseUnit(kTenant, office, &error));
    QVERIFY(!fresh->enrollPropertyLeaseUnit(kTenant, empty, &error));

    // The spy is attached after the units are enrolled, so it counts only the signals sent by
    // billing.
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    // Both start at -1, a value that no run can give, so a result that was never filled in cannot
    // pass for a real one.
    int count = -1;
    double total = -1;
    // The month is sent with blanks around it. It must be trimmed before use, since the invoice
    // lines, the audit text and the stamp on each unit all show "2026-05".
    QVERIFY2(fresh->billPropertyRentRoll(kTenant, QStringLiteral(" 2026-05 "), &count, &total, &error), qPrintable(error));
    QCOMPARE(count, 2);
    // 25,000 + 3,500 for the shop and 60,000 for the office. The single signal checked next covers
    // the whole run, not one for each invoice.
    QCOMPARE(total, 88500.0);
    QCOMPARE(changed.count(), 1);
    const auto invoices = fresh->listDocuments(kTenant, QStringLiteral("invoice"));
    QCOMPARE(int(invoices.size()), 2);
    // The invoices are told apart by customer name, so their order does not matter. The office has
    // no service charge and must get one line, not a second line of zero.
    for (const FinancialDocument &inv : invoices) {
        if (inv.customer_name == QLatin1String("Tenant of Shop 3 (Shop 3)")) {
            QCOMPARE(inv.line_items.size(), 2);
            QCOMPARE(inv.line_items.at(1).name, QStringLiteral("Shop 3 — CAM / Common Area Service Charge (2026-05)"));
            QCOMPARE(inv.grand_total, 28500.0);
        } else {
            QCOMPARE(inv.line_items.size(), 1);
        }
    }
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Generated 2 Rent Roll invoice(s) for 2026-05 (Total 88500.00)"));
    for (const PropertyLeaseUnit &u : fresh->loadPropertyLeaseUnits(kTenant))
        QCOMPARE(u.last_billed_year_month, QStringLiteral("2026-05"));

    // The same month again, an earlier month: nothing billed, nothing written.
    const QString stored = fresh->readSecureValue(QStringLiteral("property_lease_units_") + kTenant);
    // 2025-12 is there because its month number is higher though its year is earlier. Comparing
    // the month alone would bill it.
    for (const QString &month : {QStringLiteral("2026-05"), QStringLiteral("2026-04"), QStringLiteral("2025-12")}) {
        QVERIFY(fresh->billPropertyRentRoll(kTenant, month, &count, &total, &error));
        QCOMPARE(count, 0);
        QCOMPARE(total, 0.0);
    }
    // A run that bills nothing succeeds with zeros but sends no signal, so views listening to the
    // vault are not refreshed for nothing.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(fresh->readSecureValue(QStringLiteral("property_lease_units_") + kTenant), stored);
    QCOMPARE(int(fresh->listDocuments(kTenant, QStringLiteral("invoice")).size()), 2);
    // The next month bills both again.
    QVERIFY(fresh->billPropertyRentRoll(kTenant, QStringLiteral("2026-06"), &count, &total, &error));
    QCOMPARE(count, 2);
}

void TestWorkflowCounters::rentRollRefusesAMalformedMonth_data()
{
    QTest::addColumn<QString>("month");
    // A month without its leading zero is refused and not corrected. As text "2026-5" sorts after
    // "2026-12", which would upset any comparison of stored months.
    QTest::newRow("no leading zero") << "2026-5";
    QTest::newRow("month 13") << "2026-13";
    QTest::newRow("words") << "May 2026";
    QTest::newRow("a whole date") << "2026-05-01";
}

void TestWorkflowCounters::rentRollRefusesAMalformedMonth()
{
    QFETCH(QString, month);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    PropertyLeaseUnit shop = leaseUnit(QStringLiteral("Shop 3"), 25000, 0);
    QString error;
    QVERIFY(fresh->enrollPropertyLeaseUnit(kTenant, shop, &error));
    // A good month is billed first, so the unit has a stamp and one invoice to protect. It also
    // shows that the count and the total may be null.
    QVERIFY(fresh->billPropertyRentRoll(kTenant, QStringLiteral("2026-05"), nullptr, nullptr, &error));
    int count = -1;
    QVERIFY(!fresh->billPropertyRentRoll(kTenant, month, &count, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Choose the month to bill as yyyy-MM (for example 2026-05)."));
    // The count goes from -1 to 0 even on a refusal, so a caller that ignores the result does not
    // show a stale number of invoices.
    QCOMPARE(count, 0);
    QCOMPARE(int(fresh->listDocuments(kTenant, QStringLiteral("invoice")).size()), 1);
}

void TestWorkflowCounters::rentRisesOnceAYear()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    PropertyLeaseUnit shop = leaseUnit(QStringLiteral("Shop 3"), 20000, 0);
    // 7.5 percent on 20,000 gives the 21,500 seen in the audit line. The 250 percent on the other
    // unit is limited to 100, which doubles its 20,000 to 40,000 and no more.
    shop.annual_escalation_percent = 7.5;
    PropertyLeaseUnit wild = leaseUnit(QStringLiteral("Shop 4"), 20000, 0);
    wild.annual_escalation_percent = 250;
    QString error;
    QVERIFY(fresh->enrollPropertyLeaseUnit(kTenant, shop, &error));
    QVERIFY(fresh->enrollPropertyLeaseUnit(kTenant, wild, &error));

    QVERIFY2(fresh->escalatePropertyLeaseRent(kTenant, shop.id, &error), qPrintable(error));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Escalated PRP-RNT-0001 (Shop 3) by +7.5% -> KES 21500.00/mo"));
    const QString today = isoDate(fresh->today());
    // Captured after the first rise, so the refused second one can be shown to leave the rent and
    // its date as they were.
    const QString stored = fresh->readSecureValue(QStringLiteral("property_lease_units_") + kTenant);
    QVERIFY(!fresh->escalatePropertyLeaseRent(kTenant, shop.id, &error));
    QCOMPARE(error, QStringLiteral("The rent of PRP-RNT-0001 was last raised on %1; it can rise again from %2.")
                        .arg(today, isoDate(fresh->today().addMonths(12))));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("property_lease_units_") + kTenant), stored);

    // A rise a year ago or more (or never, as in older records) goes through.
    QJsonArray list = storedList(*fresh, "property_lease_units_");
    // The list is walked by index because at() gives a copy of the element: the edited object has
    // to be put back with replace(), or the change is lost.
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject o = list.at(i).toObject();
        if (o.value(QLatin1String("id")).toString() == shop.id)
            o.insert(QStringLiteral("last_escalated_on"), isoDate(fresh->today().addMonths(-12)));
        else
            o.remove(QStringLiteral("last_escalated_on"));
        list.replace(i, o);
    }
    fresh->writeSecureValue(QStringLiteral("property_lease_units_") + kTenant,
                            QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    // The last rise is now dated exactly twelve months back, the first day on which another is
    // allowed. This pins the edge: it goes through on that day, not on the day after.
    QVERIFY2(fresh->escalatePropertyLeaseRent(kTenant, shop.id, &error), qPrintable(error));
    QVERIFY(fresh->escalatePropertyLeaseRent(kTenant, wild.id, &error));
    for (const PropertyLeaseUnit &u : fresh->loadPropertyLeaseUnits(kTenant)) {
        QCOMPARE(u.last_escalated_on, today);
        // The second rise builds on the raised rent and not on the first one: 21,500 x 1.075 =
        // 23,112.50. The other unit rose once, from 20,000 to 40,000.
        QCOMPARE(u.monthly_base_rent, u.id == shop.id ? 21500.0 * 1.075 : 40000.0);
    }
}

// These tests need no window, so the main function made here uses a QCoreApplication and can run
// without a display. The .moc file is included because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestWorkflowCounters)
#include "tst_workflowcounters.moc"
