// Contract billing and paid intakes on the workflow engine: plant hire,
// airtime campaigns with their make-good gate, maintenance contracts and their
// response-time breaches, auction lots against the reserve, fish landings paid
// and stocked in one step, courier cash-on-delivery, prepaid meter vends with
// keyed tokens and flower export batches, with exact figures and texts, and a
// fault at any of an intake's writes leaving none of them.
#include "FreshVault.h"
#include "WorkflowFixture.h"

#include "data/VaultDatabase.h"
#include "records/LedgerAccounts.h"
#include "records/industry/AdvertisingSpotCampaign.h"
#include "records/industry/AmbulanceDispatchCase.h"
#include "records/industry/ApiaryHoneyBatch.h"
#include "records/industry/AuctionConsignmentLot.h"
#include "records/industry/CarParkBarrierTicket.h"
#include "records/industry/CoffeeRoasteryBatch.h"
#include "records/industry/ContainerDepotReleaseOrder.h"
#include "records/industry/DairyChillingIntake.h"
#include "records/industry/EquipmentAmcSlaContract.h"
#include "records/industry/FisheryCatchLanding.h"
#include "records/industry/FloricultureExportBatch.h"
#include "records/industry/HeavyPlantHireContract.h"
#include "records/industry/MedicalWardAdmission.h"
#include "records/industry/PrepaidSubmeterVend.h"
#include "records/industry/RiderCodRemittance.h"
#include "records/industry/SolarEpcCocProject.h"
#include "records/industry/StudentHostelAllocation.h"
#include "records/industry/StudioGearRental.h"
#include "records/industry/WasteSkipManifest.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Builds a contract of 40 units at 6500, so the hire alone is worth 260000 before extras. Mode,
// mobilisation fee and diesel are left to the caller because they decide the wording, the number
// of lines and the total. Nothing is stored here; the id stays empty until the contract is
// recorded.
HeavyPlantHireContract plantHire(const QString &mode, double loader, double diesel)
{
    HeavyPlantHireContract c;
    c.contractor_client_name = QStringLiteral("Bidii Builders");
    c.machine_and_reg = QStringLiteral("CAT 320D · KHMA-552C");
    c.hire_mode = mode;
    c.worked_hours_or_days = 40;
    c.rate_per_hour_or_day = 6500;
    // Both extras are passed through unchecked, so a test can hand in a fraction of a cent or a
    // negative figure and see what the recording call makes of it.
    c.low_loader_mobilization_fee = loader;
    c.site_diesel_backcharge_amount = diesel;
    return c;
}

// A booking of 20 spots at 4500, worth 90000 when billed in full. The billing tests rely on the
// 20: 18 aired leaves 2 to make good, and 25 aired is 5 more than was sold.
AdvertisingSpotCampaign campaign()
{
    AdvertisingSpotCampaign c;
    c.advertiser_agency_name = QStringLiteral("Scanad");
    c.channel_or_billboard_title = QStringLiteral("Prime Time FM · 30s");
    c.booked_spots_count = 20;
    c.rate_per_spot = 4500;
    return c;
}

// The two fours are separate terms. One is the number of visits a year, the other the response
// limit in hours that amcVisits measures against, and the invoice note prints them as "4.0h" and
// "4 visits/yr".
EquipmentAmcSlaContract amc()
{
    EquipmentAmcSlaContract c;
    c.client_facility_name = QStringLiteral("Upper Hill Towers");
    c.covered_equipment_model = QStringLiteral("Otis Gen2 · SN-4410");
    c.annual_contract_fee = 180000;
    c.contracted_quarterly_visits = 4;
    c.sla_max_response_hours = 4;
    return c;
}

// The reserve of 500000 sits below the 600000 hammer used in the settlement test, so that sale
// passes the reserve gate. The default percentages suit tests that are about something else than
// the fees.
AuctionConsignmentLot lot(double premium = 10, double commission = 5)
{
    AuctionConsignmentLot l;
    l.consignor_seller_name = QStringLiteral("Ole Sankale");
    l.lot_description = QStringLiteral("12 steers");
    l.reserve_price_floor = 500000;
    l.buyers_premium_percent = premium;
    l.seller_commission_percent = commission;
    return l;
}

// A whole catch of 200 kg at 320 costs 64000. With the default loss of 35 percent it yields 200 x
// 0.65 = 130 kg of fillets, the figures the paying and stocking test expects.
FisheryCatchLanding landing(double loss = 35)
{
    FisheryCatchLanding l;
    l.boat_or_fisherman_name = QStringLiteral("MV Baraka");
    l.species_name = QStringLiteral("Nile Perch");
    l.whole_catch_gross_kg = 200;
    l.ice_and_gutting_loss_pct = loss;
    l.buy_rate_per_whole_kg = 320;
    l.fillet_sell_price_per_kg = 780;
    return l;
}

// The merchant's part is gross less fee: 48000 with a fee of 3600 leaves 44400. What the rider
// handed in is a third, separate amount, and it is measured against the gross and not against that
// net part.
RiderCodRemittance remittance(double gross, double fee, double remitted)
{
    RiderCodRemittance r;
    r.rider_name = QStringLiteral("Kevo");
    r.merchant_client_name = QStringLiteral("Duka Online");
    r.parcels_delivered_count = 12;
    r.gross_cod_collected = gross;
    r.courier_delivery_fee_total = fee;
    r.rider_cash_remitted = remitted;
    return r;
}

// Energy bought is the tender less the standing charge, divided by the rate of 25: 1500 with a
// charge of 150 gives 1350 / 25 = 54 kWh. The token field is left for the recording call to fill.
PrepaidSubmeterVend vend(double tendered, double standing)
{
    PrepaidSubmeterVend v;
    v.meter_serial_number = QStringLiteral("STS-3728-9901");
    v.tenant_or_unit_name = QStringLiteral("Unit B4");
    v.tariff_band = QStringLiteral("Domestic Stepped");
    v.amount_tendered = tendered;
    v.standing_charge_deducted = standing;
    v.rate_per_kwh = 25;
    return v;
}

// Export stems are gross less rejected, and boxes are the whole number of times the box size goes
// into them: 10000 less 600 is 9400, which at 200 a box is 47 boxes.
FloricultureExportBatch flowers(int gross, int rejected, int perBox, double fob)
{
    FloricultureExportBatch b;
    b.buyer_or_auction_consignee = QStringLiteral("Royal FloraHolland");
    b.variety_and_length_grade = QStringLiteral("Red Naomi 60cm");
    b.harvested_stems_gross = gross;
    b.rejected_defect_stems = rejected;
    b.stems_per_export_box = perBox;
    b.fob_price_per_stem = fob;
    return b;
}

// Copies the lines into a vector so that a test can count them and reach the second one by index.
// The copy no longer depends on the document it was taken from.
std::vector<DocumentLineItem> linesOf(const FinancialDocument &doc)
{
    return std::vector<DocumentLineItem>(doc.line_items.begin(), doc.line_items.end());
}

} // namespace

// Each private slot is run by Qt Test in the order declared here. The tests share no member state:
// each opens a new vault of its own, which is why the expected numbers start at 0001 and why the
// counts of documents, expenses and journals can be exact.
class TestWorkflowContracts : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its rows by name: the slot ending in _data fills the table, then
    // the slot without the ending runs once for each row. Renaming one of a pair without the other
    // leaves the test without its columns, and QFETCH then aborts it.
    void plantHireInvoice_data();
    void plantHireInvoice();
    void plantHireInputs();

    void campaignBooking_data();
    void campaignBooking();
    void campaignBilling_data();
    void campaignBilling();
    void billedCampaignIsRefused();

    void amcEnrolment();
    void amcVisits_data();
    void amcVisits();

    void auctionSettlement_data();
    void auctionSettlement();
    void auctionPercentagesRefused_data();
    void auctionPercentagesRefused();
    void auctionRefusals();

    void fishLandingPaysAndStocks();
    void fishLandingLoss_data();
    void fishLandingLoss();
    void fishLandingPaidFromFollowsMethod_data();
    void fishLandingPaidFromFollowsMethod();
    void faultLeavesNothingOfALanding_data();
    void faultLeavesNothingOfALanding();

    void codRemittance_data();
    void codRemittance();
    void codMerchantPayout_data();
    void codMerchantPayout();
    void codPayoutRefusals();

    void meterVend_data();
    void meterVend();
    void meterTokensAreKeyedPerBusiness();

    void flowerExport_data();
    void flowerExport();

    void ambulanceCharges_data();
    void ambulanceCharges();
    void ambulanceDocumentFollowsMode_data();
    void ambulanceDocumentFollowsMode();

    void coffeeRoast_data();
    void coffeeRoast();
    void faultLeavesNothingOfARoast();
    void carParkTariff_data();
    void carParkTariff();
    void solarMilestones_data();
    void solarMilestones();
    void solarCommissioningRefusals();

    void gearRental_data();
    void gearRental();
    void wardStay_data();
    void wardStay();
    void wardRefusals();

    void wasteManifest_data();
    void wasteManifest();
    void honeyBatch_data();
    void honeyBatch();
    void hostelStay_data();
    void hostelStay();

    void depotRelease_data();
    void depotRelease();
    void dairyIntake_data();
    void dairyIntake();
    void faultLeavesNothingOfAMilkIntake_data();
    void faultLeavesNothingOfAMilkIntake();
};

// ---- plant hire ----

void TestWorkflowContracts::plantHireInvoice_data()
{
    // Values are streamed into a row in the order the columns are added, and each must have its
    // column's exact type, or Qt Test aborts. That is why whole amounts are written as 45000.0 and
    // not 45000.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("loader");
    QTest::addColumn<double>("diesel");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("total");
    // 40 x 6500 = 260000 for the hire, plus 45000 for mobilisation and 12000 for diesel, makes
    // 317000 on three lines. The mode key must match exactly for the wet-hire wording.
    QTest::newRow("wet, every charge") << QStringLiteral("wet_hire") << 45000.0 << 12000.0
                                       << QStringLiteral("Heavy Plant Wet-Hire Contract CRN-HIR-0001 (CAT 320D · KHMA-552C)")
                                       << QStringLiteral("CRN-HIR-0001 — CAT 320D · KHMA-552C (Wet Hire w/ Operator)") << 3
                                       << 317000.0;
    // Any other spelling is dry hire; half a cent of mobilisation bills no
    // line but still counts, a negative back-charge counts for nothing.
    QTest::newRow("dry, a tiny fee and a negative diesel")
        << QStringLiteral("Wet_Hire") << 0.005 << -500.0
        << QStringLiteral("Heavy Plant Dry-Hire Contract CRN-HIR-0001 (CAT 320D · KHMA-552C)")
        << QStringLiteral("CRN-HIR-0001 — CAT 320D · KHMA-552C (Dry Hire)") << 1 << 260000.005;
}

// Records the row's contract, then checks the same event from three sides: the invoice handed
// back, the contract as reloaded from the vault, and the newest audit entry. The invoice number
// must agree in all of them.
void TestWorkflowContracts::plantHireInvoice()
{
    QFETCH(QString, mode);
    QFETCH(double, loader);
    QFETCH(double, diesel);
    QFETCH(QString, notes);
    QFETCH(QString, firstLine);
    QFETCH(int, lines);
    QFETCH(double, total);
    FreshVault<VaultDatabase> fresh;
    // An empty answer from openFor counts as success here. QVERIFY2 leaves the test at once when
    // it fails, printing lastError, so none of the calls below run on a vault that did not open.
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    HeavyPlantHireContract c = plantHire(mode, loader, diesel);
    FinancialDocument invoice;
    QString error;
    QVERIFY2(fresh->recordHeavyPlantHireContract(kTenant, c, &invoice, &error), qPrintable(error));
    QCOMPARE(invoice.doc_type, QStringLiteral("invoice"));
    QCOMPARE(invoice.status, QStringLiteral("sent"));
    // The recording call has no parameter for a payment method, yet the invoice is still expected
    // to name one. It carries Cash while its status is sent, so the method alone does not say that
    // money came in.
    QCOMPARE(invoice.payment_method, QStringLiteral("Cash"));
    QCOMPARE(invoice.customer_name, QStringLiteral("Bidii Builders"));
    QCOMPARE(invoice.notes, notes);
    QCOMPARE(invoice.line_items.size(), lines);
    QCOMPARE(invoice.line_items.front().name, firstLine);
    QCOMPARE(invoice.line_items.front().unit, QStringLiteral("hrs"));
    QCOMPARE(invoice.line_items.front().qty, 40.0);
    // QCOMPARE on doubles allows about one part in 10^12, which near 260000 is some 2.6e-7. This
    // absolute bound is tighter, and still leaves room for the rounding of 0.005, which binary
    // cannot hold exactly.
    QVERIFY(std::abs(invoice.grand_total - total) < 1e-9);
    // Reloading shows what was saved and not what the caller's copy holds. The vault has a single
    // contract, so front() can be no other.
    const HeavyPlantHireContract stored = fresh->loadHeavyPlantHireContracts(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("completed_billed"));
    QCOMPARE(stored.invoice_doc_number, invoice.doc_number);
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Billed CRN-HIR-0001 (CAT 320D · KHMA-552C -> %1)").arg(invoice.doc_number));
}

// An input exactly at 0.01 is refused, so the lower bound is not zero and does not include one
// cent. The rest shows that the refusal left no trace.
void TestWorkflowContracts::plantHireInputs()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    HeavyPlantHireContract c = plantHire(QStringLiteral("wet_hire"), 0, 0);
    c.worked_hours_or_days = 0.01;
    QString error;
    // The caller may pass nullptr for the invoice when it does not want the document back; the
    // reason for the refusal still comes through the error string.
    QVERIFY(!fresh->recordHeavyPlantHireContract(kTenant, c, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Enter contractor client, machine registration, worked hours/days, and hire rate."));
    // The id is assigned in the course of recording, so an empty one shows that the caller's
    // record was not marked as saved by an attempt that failed.
    QVERIFY(c.id.isEmpty());
    QCOMPARE(postingsOf(*fresh).documents, 0);
    // Counts the stored list itself, beside the document count above, so a contract saved without
    // its invoice would also be caught.
    QCOMPARE(storedList(*fresh, "heavy_plant_hire_contracts_").size(), 0);
}

// ---- airtime ----

void TestWorkflowContracts::campaignBooking_data()
{
    // A booking needs at least one spot and a rate above one cent; the last row sits exactly on
    // that bound and is refused.
    QTest::addColumn<int>("spots");
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("booked");
    QTest::newRow("booked") << 20 << 4500.0 << true;
    QTest::newRow("no spots") << 0 << 4500.0 << false;
    QTest::newRow("a rate of one cent") << 20 << 0.01 << false;
}

// Books the row's campaign and checks that booking alone posts no document, whether it succeeds or
// not. The invoice comes only from the separate billing step.
void TestWorkflowContracts::campaignBooking()
{
    QFETCH(int, spots);
    QFETCH(double, rate);
    QFETCH(bool, booked);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    AdvertisingSpotCampaign c = campaign();
    // The channel title is emptied on purpose. The accepted row must still be booked, which shows
    // that the title is optional, in line with the refusal text that asks for the name, the count
    // and the rate.
    c.channel_or_billboard_title.clear();
    c.booked_spots_count = spots;
    c.rate_per_spot = rate;
    QString error;
    QCOMPARE(fresh->bookAdvertisingSpotCampaign(kTenant, c, &error), booked);
    QCOMPARE(postingsOf(*fresh).documents, 0);
    if (!booked) {
        QCOMPARE(error, QStringLiteral("Enter advertiser/agency name, booked spot count, and rate per spot."));
        QCOMPARE(storedList(*fresh, "advertising_spot_campaigns_").size(), 0);
        return;
    }
    QCOMPARE(fresh->loadAdvertisingSpotCampaigns(kTenant).front().status, QStringLiteral("scheduled_airing"));
    // The literal 20 holds because the one row that reaches this point books 20 spots. Another
    // accepted row with a different count would need the text built from the column.
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Booked ADV-SPT-0001 (Scanad · 20 spots)"));
}

void TestWorkflowContracts::campaignBilling_data()
{
    // With the gate on, aired plus make-good spots must reach the 20 booked. What is billed is
    // that sum, capped at the booking, while the aired count is stored as reported. A row with
    // refusal text expects no billing at all.
    QTest::addColumn<bool>("gate");
    QTest::addColumn<int>("aired");
    QTest::addColumn<int>("makeGood");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<double>("billedSpots");
    QTest::addColumn<int>("storedAired");
    QTest::newRow("make-goods fill the booking") << true << 18 << 2 << QString() << 20.0 << 18;
    // 20 booked less 18 aired and 0 made good gives the 2 missed spots in the message. The stored
    // aired count is expected to stay 0, so the 18 reported on the refused call is not kept.
    QTest::newRow("short, gate on")
        << true << 18 << 0
        << QStringLiteral("Make-Good Airing Gate Blocked: 2 missed spot(s) on ADV-SPT-0001 must be aired as make-goods "
                          "before agency billing.")
        << 0.0 << 0;
    // 25 spots aired against 20 booked bills 20 x 4500 = 90000. The stored count keeps the real
    // 25, so the cap acts on the invoice and not on the record of what was broadcast.
    QTest::newRow("over the booking bills the booking") << true << 25 << 0 << QString() << 20.0 << 25;
    // With the gate off the shortfall no longer blocks, but the customer pays for 18 x 4500 =
    // 81000 and not for the full booking.
    QTest::newRow("short, gate off bills what aired") << false << 18 << 0 << QString() << 18.0 << 18;
    // Negative counts are none, and an invoice of no spots is no invoice: an
    // invoice's lines are above zero, so nothing is billed or stored.
    QTest::newRow("negative counts are none") << false << -4 << -1
                                              << QStringLiteral("Failed to issue media campaign invoice.") << 0.0 << 0;
}

// Books the campaign, bills it with the row's counts, and reloads it before looking at the
// outcome, so the refused and the billed rows are both judged by what the vault holds.
void TestWorkflowContracts::campaignBilling()
{
    QFETCH(bool, gate);
    QFETCH(int, aired);
    QFETCH(int, makeGood);
    QFETCH(QString, refusal);
    QFETCH(double, billedSpots);
    QFETCH(int, storedAired);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    AdvertisingSpotCampaign c = campaign();
    QString error;
    // Booking fills in c.id, which the billing call below needs to find the campaign. Without a
    // successful booking the rest of the test would have nothing to act on.
    QVERIFY(fresh->bookAdvertisingSpotCampaign(kTenant, c, &error));
    FinancialDocument invoice;
    const bool billed = fresh->billAdvertisingSpotCampaign(kTenant, c.id, aired, makeGood, gate, &invoice, &error);
    const AdvertisingSpotCampaign stored = fresh->loadAdvertisingSpotCampaigns(kTenant).front();
    QCOMPARE(stored.verified_aired_spots_count, storedAired);
    if (!refusal.isEmpty()) {
        // A refused billing stores nothing: the campaign stays as booked.
        QVERIFY(!billed);
        QCOMPARE(error, refusal);
        QCOMPARE(stored.status, QStringLiteral("scheduled_airing"));
        QVERIFY(invoice.doc_number.isEmpty());
        QCOMPARE(postingsOf(*fresh).documents, 0);
        QCOMPARE(auditCount(*fresh, QStringLiteral("advertising_campaign_billed")), 0);
        return;
    }
    QVERIFY2(billed, qPrintable(error));
    QCOMPARE(stored.status, QStringLiteral("verified_billed"));
    QCOMPARE(stored.invoice_doc_number, invoice.doc_number);
    QCOMPARE(stored.make_good_spots_added, std::max(makeGood, 0));
    QCOMPARE(invoice.customer_name, QStringLiteral("Scanad"));
    QCOMPARE(invoice.line_items.size(), 1);
    QCOMPARE(invoice.line_items.front().name, QStringLiteral("ADV-SPT-0001 — Prime Time FM · 30s"));
    QCOMPARE(invoice.line_items.front().qty, billedSpots);
    // The total is quantity times the booked rate, so the billed quantity also fixes the amount:
    // 20 spots give 90000 and 18 give 81000.
    QCOMPARE(invoice.grand_total, billedSpots * 4500);
    QCOMPARE(invoice.notes, QStringLiteral("Verified Broadcast / Billboard Flight ADV-SPT-0001 (%1 aired + %2 make-good spots)")
                                .arg(std::max(aired, 0))
                                .arg(std::max(makeGood, 0)));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Verified & billed ADV-SPT-0001 -> ") + invoice.doc_number);
}

// A campaign can be billed once. The second attempt must leave the first figures and the single
// invoice as they are.
void TestWorkflowContracts::billedCampaignIsRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    AdvertisingSpotCampaign c = campaign();
    QString error;
    QVERIFY(fresh->bookAdvertisingSpotCampaign(kTenant, c, &error));
    QVERIFY(fresh->billAdvertisingSpotCampaign(kTenant, c.id, 20, 0, true, nullptr, &error));
    // Gate off with 30 aired and 5 made good would get past the airing check on its own, so the
    // refusal can come only from the campaign being billed already. The different counts also show
    // that nothing was overwritten.
    QVERIFY(!fresh->billAdvertisingSpotCampaign(kTenant, c.id, 30, 5, false, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Campaign ADV-SPT-0001 is already verified and billed."));
    QCOMPARE(fresh->loadAdvertisingSpotCampaigns(kTenant).front().verified_aired_spots_count, 20);
    QCOMPARE(postingsOf(*fresh).documents, 1);
}

// ---- maintenance contracts ----

void TestWorkflowContracts::amcEnrolment()
{
    // Enrolling bills the whole annual fee at once, so one call yields both the active contract
    // and an invoice for 180000, and the stored contract points back to that invoice.
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    EquipmentAmcSlaContract c = amc();
    FinancialDocument invoice;
    QString error;
    QVERIFY2(fresh->enrollEquipmentAmcSlaContract(kTenant, c, &invoice, &error), qPrintable(error));
    // Read from the caller's own record, not from a reload: the enrolling call is expected to set
    // the status on the object passed in.
    QCOMPARE(c.status, QStringLiteral("active_sla_compliant"));
    QCOMPARE(invoice.notes, QStringLiteral("Annual Maintenance Contract (AMC) AMC-SLA-0001 — Otis Gen2 · SN-4410 "
                                           "(SLA <= 4.0h · 4 visits/yr)"));
    QCOMPARE(invoice.line_items.front().name,
             QStringLiteral("AMC-SLA-0001 — Annual Maintenance & SLA Support (Otis Gen2 · SN-4410)"));
    QCOMPARE(invoice.grand_total, 180000.0);
    QCOMPARE(fresh->loadEquipmentAmcSlaContracts(kTenant).front().invoice_doc_number, invoice.doc_number);

    // The second contract differs from the first in nothing but its fee, so the refusal is due to
    // that fee. The document count at the end is still the one from the first enrolment.
    EquipmentAmcSlaContract noFee = amc();
    noFee.annual_contract_fee = 0;
    QVERIFY(!fresh->enrollEquipmentAmcSlaContract(kTenant, noFee, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Enter client facility name, covered equipment serial/model, and annual AMC fee."));
    QCOMPARE(postingsOf(*fresh).documents, 1);
}

// A response breaches the agreement when it is over 4 hours; exactly 4.0 complies. The completed
// flag decides whether the visit is counted, while the response time is judged in either case.
void TestWorkflowContracts::amcVisits_data()
{
    QTest::addColumn<bool>("completed");
    QTest::addColumn<double>("response");
    QTest::addColumn<int>("visits");
    QTest::addColumn<double>("storedResponse");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("summary");
    QTest::newRow("at the limit") << true << 4.0 << 1 << 4.0 << QStringLiteral("active_sla_compliant")
                                  << QStringLiteral("Logged AMC visit on AMC-SLA-0001 (4.0h -> active_sla_compliant)");
    // 4.0002 hours is a breach, yet the audit text prints one decimal and reads 4.0h, the same as
    // the compliant row. The status has to be compared as well, since the hours in the text cannot
    // tell the two apart.
    QTest::newRow("just over the limit") << true << 4.0002 << 1 << 4.0002 << QStringLiteral("sla_breach_flagged")
                                         << QStringLiteral("Logged AMC visit on AMC-SLA-0001 (4.0h -> sla_breach_flagged)");
    // The stored response is raised to 0, but the audit text shows the -1.0 that was entered.
    // Clamping before the text is built would break this row.
    QTest::newRow("a negative response is none") << true << -1.0 << 1 << 0.0 << QStringLiteral("active_sla_compliant")
                                                 << QStringLiteral("Logged AMC visit on AMC-SLA-0001 (-1.0h -> active_sla_compliant)");
    // A call-out that was not completed adds nothing to the visit count, though its 9.0 hours are
    // stored and flagged as a breach.
    QTest::newRow("a call-out not completed") << false << 9.0 << 0 << 9.0 << QStringLiteral("sla_breach_flagged")
                                              << QStringLiteral("Logged AMC visit on AMC-SLA-0001 (9.0h -> sla_breach_flagged)");
}

// Logs the row's visit on a newly enrolled contract and checks the stored state, then logs a
// second, prompt visit on the same contract to see the state move on from whatever the first one
// left.
void TestWorkflowContracts::amcVisits()
{
    QFETCH(bool, completed);
    QFETCH(double, response);
    QFETCH(int, visits);
    QFETCH(double, storedResponse);
    QFETCH(QString, status);
    QFETCH(QString, summary);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    EquipmentAmcSlaContract c = amc();
    QString error;
    QVERIFY(fresh->enrollEquipmentAmcSlaContract(kTenant, c, nullptr, &error));
    QVERIFY2(fresh->logEquipmentAmcSlaVisit(kTenant, c.id, completed, response, &error), qPrintable(error));
    EquipmentAmcSlaContract stored = fresh->loadEquipmentAmcSlaContracts(kTenant).front();
    QCOMPARE(stored.completed_visits_count, visits);
    QCOMPARE(stored.last_callout_response_hours, storedResponse);
    QCOMPARE(stored.status, status);
    QCOMPARE(newestAudit(*fresh).summary, summary);
    // Each visit is judged on its own: a prompt one clears a breach.
    QVERIFY(fresh->logEquipmentAmcSlaVisit(kTenant, c.id, true, 1.5, &error));
    // Loading returned a copy, so it has to be fetched again to see the second visit; the earlier
    // copy still holds the state after the first.
    stored = fresh->loadEquipmentAmcSlaContracts(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("active_sla_compliant"));
    // The second visit is completed and adds one to the row's own count: 1 becomes 2, and after
    // the call-out that was not completed 0 becomes 1.
    QCOMPARE(stored.completed_visits_count, visits + 1);
    // The one document is the enrolment invoice. Visits change the contract and the audit log but
    // bill nothing.
    QCOMPARE(postingsOf(*fresh).documents, 1);
}

// ---- auction lots ----

void TestWorkflowContracts::auctionSettlement_data()
{
    // All rows sell at 600000. The premium is charged to the buyer on top, the commission is taken
    // from the seller, so only the commission lowers the net payout: 600000 - 30000 = 570000
    // whether the premium is 10 percent or nothing.
    QTest::addColumn<double>("premium");
    QTest::addColumn<double>("commission");
    QTest::addColumn<double>("premiumFee");
    QTest::addColumn<double>("commissionFee");
    QTest::addColumn<QString>("net");
    QTest::newRow("ten and five percent") << 10.0 << 5.0 << 60000.0 << 30000.0 << QStringLiteral("570000");
    // 100 percent is the highest commission accepted. It takes the full 600000, so the seller's
    // net is 0 and must print as "0".
    QTest::newRow("all of the hammer as commission") << 10.0 << 100.0 << 60000.0 << 600000.0 << QStringLiteral("0");
    QTest::newRow("no premium") << 0.0 << 5.0 << 0.0 << 30000.0 << QStringLiteral("570000");
}

// The buyer's premium and the seller's commission are percentages: a lot
// with either below 0, above 100 or not a number is not catalogued.
void TestWorkflowContracts::auctionPercentagesRefused_data()
{
    QTest::addColumn<double>("premium");
    QTest::addColumn<double>("commission");
    QTest::addColumn<QString>("message");
    // NaN compares false with everything, so a bare check for below 0 or above 100 would let it
    // through. The rows expect it to be refused as not finite, with a message naming the field,
    // before the range is spoken of.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString range = QStringLiteral("The buyer's premium and the seller's commission are percentages from 0 to 100.");
    QTest::newRow("commission of 150 %") << 10.0 << 150.0 << range;
    QTest::newRow("commission above the hammer") << 10.0 << 120.0 << range;
    // Qt Test turns a plain string literal into a QString when it is streamed into a row, so these
    // two rows fit the QString column without a wrapper.
    QTest::newRow("premium not a number") << nan << 5.0 << "Buyers premium percent is not a finite number.";
    QTest::newRow("commission not a number") << 10.0 << nan << "Seller commission percent is not a finite number.";
    QTest::newRow("negative percentages") << -2.0 << -5.0 << range;
    // The upper bound itself is accepted in the settlement test, so this row and that one pin the
    // limit from both sides.
    QTest::newRow("premium of 100.01 %") << 100.01 << 5.0 << range;
}

// Tries to catalogue a lot with the row's percentages and expects the refusal at registration,
// before a sale could turn them into fees.
void TestWorkflowContracts::auctionPercentagesRefused()
{
    QFETCH(double, premium);
    QFETCH(double, commission);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    AuctionConsignmentLot l = lot(premium, commission);
    QString error;
    QVERIFY(!fresh->registerAuctionConsignmentLot(kTenant, l, &error));
    // QTEST compares the value with the named column of the current row directly, which is why the
    // message column has no QFETCH above.
    QTEST(error, "message");
    QVERIFY(fresh->loadAuctionConsignmentLots(kTenant).empty());
}

// Catalogues a lot, sells it at 600000 and follows the two fees from the percentages through the
// receipt lines, its total and its notes to the stored lot and the audit text.
void TestWorkflowContracts::auctionSettlement()
{
    QFETCH(double, premium);
    QFETCH(double, commission);
    QFETCH(double, premiumFee);
    QFETCH(double, commissionFee);
    QFETCH(QString, net);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    AuctionConsignmentLot l = lot(premium, commission);
    QString error;
    QVERIFY(fresh->registerAuctionConsignmentLot(kTenant, l, &error));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Catalogued AUC-LOT-0001 (Ole Sankale · Reserve 500000)"));
    FinancialDocument receipt;
    // The bidder name has spaces around it and the payment method is empty. The checks below
    // expect the name trimmed, on the receipt and on the stored lot, and M-Pesa used as the
    // method.
    QVERIFY2(fresh->settleAuctionConsignmentLot(kTenant, l.id, QStringLiteral("  Winning Floor Bidder "), QString(),
                                                600000, &receipt, &error),
             qPrintable(error));
    QCOMPARE(receipt.doc_type, QStringLiteral("receipt"));
    QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(receipt.customer_name, QStringLiteral("Winning Floor Bidder"));
    const auto lines = linesOf(receipt);
    // Two lines are expected in every row, so a premium of 0 percent still appears on the receipt,
    // as a line priced at 0.
    QCOMPARE(int(lines.size()), 2);
    // The percent sign after %1 is plain text: arg replaces the marker and leaves the sign, so 10
    // becomes "10.0% on Hammer". The line amounts follow as 600000 x 10 / 100 = 60000 and 600000 x
    // 5 / 100 = 30000.
    QCOMPARE(lines[0].name, QStringLiteral("AUC-LOT-0001 — Buyer's Premium (%1% on Hammer)").arg(premium, 0, 'f', 1));
    QCOMPARE(lines[0].unit_price, premiumFee);
    QCOMPARE(lines[1].name, QStringLiteral("AUC-LOT-0001 — Seller Consignment Commission (%1%)").arg(commission, 0, 'f', 1));
    QCOMPARE(lines[1].unit_price, commissionFee);
    // The receipt covers the two fees and not the hammer price: 60000 + 30000 = 90000 on a sale of
    // 600000.
    QCOMPARE(receipt.grand_total, premiumFee + commissionFee);
    QCOMPARE(receipt.notes, QStringLiteral("Auction Hammer Settlement AUC-LOT-0001 (Hammer KES 600000 · Net Seller Payout KES %1)")
                                .arg(net));
    const AuctionConsignmentLot stored = fresh->loadAuctionConsignmentLots(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("sold_hammer_settled"));
    QCOMPARE(stored.winning_bidder_name, QStringLiteral("Winning Floor Bidder"));
    QCOMPARE(stored.hammer_price, 600000.0);
    // The payout reference is a fixed prefix followed by the whole lot number, so AUC appears
    // twice. It is tied to the lot, which lets the payout be traced without a further counter.
    QCOMPARE(stored.seller_net_payout_ref, QStringLiteral("AUC-PAY-AUC-LOT-0001"));
    QCOMPARE(stored.commission_receipt_doc, receipt.doc_number);
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Knocked down AUC-LOT-0001 @ 600000 -> Commission ") + receipt.doc_number);
}

// Walks one lot through the refusals in order: no bidder, a bid under the floor, a sale at the
// floor, and a second sale. Each refusal must leave the lot fit for the next step.
void TestWorkflowContracts::auctionRefusals()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QString error;
    AuctionConsignmentLot cheap = lot();
    // A reserve of exactly one cent is refused. The next lot is still numbered 0001 further down,
    // so the refused one used up no number.
    cheap.reserve_price_floor = 0.01;
    QVERIFY(!fresh->registerAuctionConsignmentLot(kTenant, cheap, &error));
    QCOMPARE(error, QStringLiteral("Enter consignor seller name, lot description, and reserve price floor."));

    AuctionConsignmentLot l = lot();
    QVERIFY(fresh->registerAuctionConsignmentLot(kTenant, l, &error));
    const QString bidder = QStringLiteral("Winning Floor Bidder");
    // A name made of spaces counts as no name, although the price offered is above the reserve.
    // This shows that the name is trimmed before it is checked.
    QVERIFY(!fresh->settleAuctionConsignmentLot(kTenant, l.id, QStringLiteral("  "), QString(), 600000, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Enter winning bidder name and hammer price."));
    // One below the floor of 500000 is enough to block the sale. The lot must stay open and no
    // document may be posted, because the same lot is sold further down.
    QVERIFY(!fresh->settleAuctionConsignmentLot(kTenant, l.id, bidder, QString(), 499999, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Auction Reserve Gate Blocked: Bid KES 499999 is below reserve floor KES 500000."));
    QCOMPARE(fresh->loadAuctionConsignmentLots(kTenant).front().status, QStringLiteral("catalogued_open"));
    QCOMPARE(postingsOf(*fresh).documents, 0);
    // At the floor it sells; once.
    QVERIFY(fresh->settleAuctionConsignmentLot(kTenant, l.id, bidder, QString(), 500000, nullptr, &error));
    // The later bid is higher and would pass the reserve gate, so the refusal is due to the lot
    // being settled. The first price and the single receipt stay.
    QVERIFY(!fresh->settleAuctionConsignmentLot(kTenant, l.id, bidder, QString(), 700000, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Auction lot AUC-LOT-0001 has already been knocked down and settled."));
    QCOMPARE(fresh->loadAuctionConsignmentLots(kTenant).front().hammer_price, 500000.0);
    QCOMPARE(postingsOf(*fresh).documents, 1);
}

// ---- fish landings ----

void TestWorkflowContracts::fishLandingPaysAndStocks()
{
    // One call pays the fisherman and puts the fillets in stock. The test checks the voucher, the
    // stock item, the stored landing that links to both, and the audit entry, then lands a second
    // catch to see that products are not merged.
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FisheryCatchLanding l = landing();
    // A selling price of 0.5 is under the floor of 1.0 that the stocked item is expected to get,
    // so the unit price checked below shows the floor and not the figure entered.
    l.fillet_sell_price_per_kg = 0.5;
    ExpenseBill bill;
    // The error string starts with a known text so that the check after the call can show that a
    // successful landing writes nothing into it.
    QString error = QStringLiteral("untouched");
    QVERIFY2(fresh->recordFisheryCatchLanding(kTenant, l, QStringLiteral("M-Pesa"), &bill, &error), qPrintable(error));
    QCOMPARE(error, QStringLiteral("untouched"));

    // The fisherman is paid 200 kg at 320 for stock, from mobile money.
    QCOMPARE(bill.vendor_name, QStringLiteral("MV Baraka"));
    // The purchase is booked to the inventory account and not to a cost account, since the fish is
    // still held as stock after it was paid for.
    QCOMPARE(bill.expense_account_code, QStringLiteral("1200"));
    QCOMPARE(bill.expense_account_name, QStringLiteral("Merchandise Inventory Asset"));
    QCOMPARE(bill.paid_from_account_code, QStringLiteral("1020"));
    QCOMPARE(bill.payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(bill.status, QStringLiteral("paid"));
    QCOMPARE(bill.total_amount, 64000.0);
    QCOMPARE(bill.amount_paid, 64000.0);
    QCOMPARE(bill.notes, QStringLiteral("Fishery Catch Landing FSH-LND-0001 — 200.0 kg whole Nile Perch (130.0 kg fillets)"));
    const auto bills = fresh->listExpenseBills(kTenant, QString());
    QCOMPARE(int(bills.size()), 1);
    // The voucher handed back and the single one listed must carry the same reference, so the
    // caller was given the stored bill and not a separate one.
    QCOMPARE(bills.front().ref_number, bill.ref_number);

    // 35 % lost to ice and gutting: 130 kg of fillets, at no less than 1.0 a
    // kg, carried at what the whole catch cost.
    const auto items = fresh->listInventoryItems(kTenant, false);
    QCOMPARE(int(items.size()), 1);
    const InventoryItem &item = items.front();
    QCOMPARE(item.sku, QStringLiteral("FIL-FSH-LND-0001"));
    QCOMPARE(item.name, QStringLiteral("Cold Chilled Nile Perch Fillets (FSH-LND-0001)"));
    QCOMPARE(item.unit, QStringLiteral("kg"));
    QCOMPARE(item.stock_qty, 130.0);
    QCOMPARE(item.unit_price, 1.0);
    // Cost per kg is the payout spread over what is left: 64000 / 130 is about 492.31. Multiplied
    // by the 130 kg in stock it comes back to 64000, so the gutting loss raises the unit cost and
    // does not vanish from the books.
    QCOMPARE(item.cost_price, 64000.0 / 130.0);
    QVERIFY(item.track_inventory);

    const FisheryCatchLanding stored = fresh->loadFisheryCatchLandings(kTenant).front();
    QCOMPARE(stored.payout_voucher_ref, bill.ref_number);
    QCOMPARE(stored.fillet_stock_item_id, item.id);
    // The caller's own record must also learn the stock item's id, not just the stored copy, as
    // the comparison with the second landing further down reads it from there.
    QCOMPARE(l.fillet_stock_item_id, item.id);
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Landed FSH-LND-0001 (200.0 kg whole -> 130.0 kg fillets)"));

    // The next landing makes its own product, never tops this one up.
    FisheryCatchLanding next = landing();
    // The second landing has the same species, weight and boat as the first, so nothing but the
    // landing itself can account for the separate product.
    QVERIFY(fresh->recordFisheryCatchLanding(kTenant, next, QStringLiteral("M-Pesa"), nullptr, &error));
    QCOMPARE(int(fresh->listInventoryItems(kTenant, false).size()), 2);
    QVERIFY(next.fillet_stock_item_id != item.id);
}

// A loss from 0 up to but not including 80 percent is accepted. The rows 80.0 and 79.9 stand on
// either side of the upper bound, -0.5 and 0.0 on either side of the lower one.
void TestWorkflowContracts::fishLandingLoss_data()
{
    QTest::addColumn<double>("loss");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("80 % is refused") << 80.0 << false;
    QTest::newRow("79.9 % is taken") << 79.9 << true;
    QTest::newRow("a negative loss is refused") << -0.5 << false;
    QTest::newRow("no loss") << 0.0 << true;
}

// Lands 200 kg with the row's loss. A refusal must leave neither voucher nor product; an accepted
// loss must reach the stocked weight unrounded.
void TestWorkflowContracts::fishLandingLoss()
{
    QFETCH(double, loss);
    QFETCH(bool, accepted);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FisheryCatchLanding l = landing(loss);
    QString error;
    QCOMPARE(fresh->recordFisheryCatchLanding(kTenant, l, QStringLiteral("M-Pesa"), nullptr, &error), accepted);
    const Postings p = postingsOf(*fresh);
    if (!accepted) {
        QCOMPARE(error, QStringLiteral("Enter boat/fisherman name, gross catch kg, valid gutting/ice loss %, and buy rate/kg."));
        QCOMPARE(p.expenses, 0);
        QCOMPARE(p.products, 0);
        return;
    }
    QCOMPARE(p.products, 1);
    // For 79.9 percent the stock should be 200 x 0.201 = 40.2 kg. The small tolerance absorbs
    // binary rounding, which may differ with the order in which the engine multiplies.
    QVERIFY(std::abs(fresh->listInventoryItems(kTenant, false).front().stock_qty - 200 * (1 - loss / 100)) < 1e-9);
}

// The method picks the account the money leaves: 1020 for M-Pesa, 1000 for cash and 1010 for a
// bank transfer. An empty paidFrom marks the row in which the landing must be refused.
void TestWorkflowContracts::fishLandingPaidFromFollowsMethod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("paidFrom");
    QTest::addColumn<QString>("billMethod");
    QTest::newRow("mobile money") << QStringLiteral("M-Pesa") << QStringLiteral("1020") << QStringLiteral("M-Pesa");
    QTest::newRow("cash") << QStringLiteral("Cash") << QStringLiteral("1000") << QStringLiteral("Cash");
    QTest::newRow("bank") << QStringLiteral("Bank Transfer") << QStringLiteral("1010") << QStringLiteral("Bank Transfer");
    QTest::newRow("none given: refused") << QString() << QString() << QString();
}

// No method is assumed for a payout here, unlike the receipts elsewhere, which fall back to M-Pesa
// when none is given. Paying out from a guessed account would put the books wrong, so the call
// stops and saves nothing.
void TestWorkflowContracts::fishLandingPaidFromFollowsMethod()
{
    QFETCH(QString, method);
    QFETCH(QString, paidFrom);
    QFETCH(QString, billMethod);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FisheryCatchLanding l = landing();
    ExpenseBill bill;
    QString error;
    if (paidFrom.isEmpty()) {
        QVERIFY(!fresh->recordFisheryCatchLanding(kTenant, l, method, &bill, &error));
        QCOMPARE(error, QStringLiteral("Choose how the payout was paid (Cash, Bank Transfer or M-Pesa); nothing was saved."));
        // The output bill must also stay blank, so a caller who ignores the return value is not
        // left holding a voucher number for a payout that was never saved.
        QVERIFY(bill.ref_number.isEmpty());
        QCOMPARE(postingsOf(*fresh).expenses, 0);
        QCOMPARE(postingsOf(*fresh).products, 0);
        QCOMPARE(storedList(*fresh, "fishery_catch_landings_").size(), 0);
        return;
    }
    QVERIFY2(fresh->recordFisheryCatchLanding(kTenant, l, method, &bill, &error), qPrintable(error));
    QCOMPARE(bill.paid_from_account_code, paidFrom);
    QCOMPARE(bill.payment_method, billMethod);
}

// Each row names one table a landing writes to, so the failure strikes at a different stage: the
// voucher, the stock item, or the list of landings. What was written before that stage has to be
// undone too.
void TestWorkflowContracts::faultLeavesNothingOfALanding_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::newRow("the expense") << QStringLiteral("expenses_bills")
                                 << QStringLiteral("Failed to post boat catch landing payout voucher.");
    QTest::newRow("the stock item") << QStringLiteral("inventory_items")
                                    << QStringLiteral("Failed to add the landed fillets to stock.");
    // An empty message means the wording is not compared. The test then asks only that some error
    // text was given.
    QTest::newRow("the list write") << QStringLiteral("secure_kv") << QString();
}

// Makes the writes to one table fail, tries a landing, and checks that no part of it remains. Then
// it lifts the fault and lands the same record again to show that the failed try did no lasting
// harm.
void TestWorkflowContracts::faultLeavesNothingOfALanding()
{
    QFETCH(QString, table);
    QFETCH(QString, message);
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // The byte array made by toUtf8 lives until the end of this statement, so the pointer is valid
    // during the call but must not be kept for later use.
    QVERIFY(fresh->failWritesTo(table.toUtf8().constData()));
    FisheryCatchLanding l = landing();
    ExpenseBill bill;
    QString error;
    QVERIFY(!fresh->recordFisheryCatchLanding(kTenant, l, QStringLiteral("M-Pesa"), &bill, &error));
    QVERIFY(!error.isEmpty());
    if (!message.isEmpty()) QCOMPARE(error, message);
    QVERIFY(bill.ref_number.isEmpty());
    // The fault consists of triggers in SQLite's temp schema. They must be gone before the second
    // attempt at the end, which writes to the same table.
    QVERIFY(fresh->exec("DROP TRIGGER temp.fault_insert; DROP TRIGGER temp.fault_update;"));
    const Postings p = postingsOf(*fresh);
    QCOMPARE(p.expenses, 0);
    QCOMPARE(p.products, 0);
    QCOMPARE(storedList(*fresh, "fishery_catch_landings_").size(), 0);
    // An audit entry for a landing that was rolled back would claim something that did not happen,
    // so the log must be empty along with the data.
    QCOMPARE(auditCount(*fresh, QStringLiteral("fishery_landing_processed")), 0);
    // Tried again, it goes through whole.
    QVERIFY2(fresh->recordFisheryCatchLanding(kTenant, l, QStringLiteral("M-Pesa"), &bill, &error), qPrintable(error));
    QCOMPARE(postingsOf(*fresh).products, 1);
    QCOMPARE(postingsOf(*fresh).expenses, 1);
}

// ---- courier cash on delivery ----

void TestWorkflowContracts::codRemittance_data()
{
    // The columns vary the fee and the cash handed in while the gross stays at 48000. The first
    // text is for bad input, the second for the gate that compares the cash handed in with the
    // gross.
    QTest::addColumn<double>("fee");
    QTest::addColumn<double>("remitted");
    QTest::addColumn<QString>("refusal");
    const QString input = QStringLiteral("Enter rider name, merchant name, gross COD collected, and valid delivery fee.");
    // The trailing underscore is needed because short is a C++ keyword.
    const QString short_ = QStringLiteral("Rider COD Gate Blocked: Rider cash/M-Pesa remittance is short of gross COD collected.");
    QTest::newRow("handed in whole") << 3600.0 << 48000.0 << QString();
    // 0.005 below the gross still passes and 0.02 below does not, so the gate forgives rounding
    // but no real shortage. The exact limit lies between these two rows and is not fixed by them.
    QTest::newRow("half a cent short passes") << 3600.0 << 47999.995 << QString();
    QTest::newRow("two cents short") << 3600.0 << 47999.98 << short_;
    QTest::newRow("more than collected") << 3600.0 << 50000.0 << QString();
    // A fee equal to the gross is allowed and leaves nothing for the merchant. The row after it
    // exceeds the gross by 0.001 and is refused as bad input, before the cash gate matters, since
    // the cash there is complete.
    QTest::newRow("a fee of the whole takings") << 48000.0 << 48000.0 << QString();
    QTest::newRow("a fee above the takings") << 48000.001 << 48000.0 << input;
}

// Records a delivery run and checks that the courier's fee and the merchant's money part ways: the
// fee becomes a receipt, the rest becomes a journal entry on a holding account, and nothing is
// paid out yet.
void TestWorkflowContracts::codRemittance()
{
    QFETCH(double, fee);
    QFETCH(double, remitted);
    QFETCH(QString, refusal);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    RiderCodRemittance r = remittance(48000, fee, remitted);
    // A reference typed in beforehand must not survive. The stored one is expected to be built
    // from the run's own number, so a payout can be traced back to its run.
    r.merchant_payout_ref = QStringLiteral("MER-SET-TYPED");
    FinancialDocument receipt;
    QString error;
    const bool ok = fresh->recordRiderCodRemittance(kTenant, r, QString(), &receipt, &error);
    if (!refusal.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(error, refusal);
        QCOMPARE(postingsOf(*fresh).documents, 0);
        QCOMPARE(postingsOf(*fresh).journals, 0);
        QCOMPARE(storedList(*fresh, "rider_cod_remittances_").size(), 0);
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(receipt.doc_type, QStringLiteral("receipt"));
    QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(receipt.customer_name, QStringLiteral("Duka Online"));
    // The receipt is for the fee and not the cash collected: of 48000 taken, 3600 is the courier's
    // income and the other 44400 belongs to someone else.
    QCOMPARE(receipt.grand_total, fee);
    // The merchant's part came in by the rider's tender and is held for the
    // merchant: nothing goes out to them before the payout.
    const std::vector<JournalEntry> journals = fresh->listJournalEntries(kTenant);
    // With a fee of 3600 the remaining 44400 needs one journal entry. With a fee of 48000 nothing
    // remains, and no entry is expected. The 0.005 threshold keeps a rounding crumb from counting
    // as money held.
    QCOMPARE(int(journals.size()), 48000 - fee > 0.005 ? 1 : 0);
    if (!journals.empty()) {
        // The amounts are summed by account and by direction, so the check does not depend on the
        // order or number of lines. On 2450 a credit is money held and a debit is money paid out;
        // a line on any account but 2450 and 1020 fails.
        double held = 0, paidOut = 0, tenderIn = 0, tenderOut = 0;
        for (const JournalLine &l : journals.front().lines) {
            if (l.account_code == QLatin1String("2450")) {
                held += l.credit;
                paidOut += l.debit;
            } else {
                QCOMPARE(l.account_code, QStringLiteral("1020"));
                tenderIn += l.debit;
                tenderOut += l.credit;
            }
        }
        // The held sum is gross less fee even when the rider hands in more: with 50000 handed in
        // it is still 44400, so the surplus of 2000 is not credited to the merchant here.
        QCOMPARE(held, 48000 - fee);
        QCOMPARE(tenderIn, 48000 - fee);
        QCOMPARE(paidOut, 0.0);
        QCOMPARE(tenderOut, 0.0);
        QVERIFY2(journals.front().memo.contains(QStringLiteral("MER-SET-COD-RDR-0001")), qPrintable(journals.front().memo));
    }
    const QString net = QString::number(48000 - fee, 'f', 2);
    QCOMPARE(receipt.notes,
             QStringLiteral("Courier COD Delivery Fee COD-RDR-0001 (Rider Kevo · 12 parcels · Net Merchant Payout KES %1)").arg(net));
    QCOMPARE(receipt.line_items.front().name, QStringLiteral("COD-RDR-0001 — COD Last-Mile Delivery Commission (12 parcels)"));
    const RiderCodRemittance stored = fresh->loadRiderCodRemittances(kTenant).front();
    QCOMPARE(stored.merchant_payout_ref, QStringLiteral("MER-SET-COD-RDR-0001"));
    QCOMPARE(stored.status, QStringLiteral("reconciled_settled"));
    QCOMPARE(stored.delivery_fee_receipt_doc, receipt.doc_number);
    // Method and time of the payout stay blank until payOutRiderCodMerchant fills them, which is
    // how a held run can be told from a paid one, beside its status.
    QVERIFY(stored.merchant_payout_method.isEmpty());
    QVERIFY(stored.merchant_paid_out_at.isEmpty());
    // Money held for the merchant was never the courier's, so handing it on is not an expense and
    // no voucher may appear for it.
    QCOMPARE(postingsOf(*fresh).expenses, 0);
}

// The payout takes the merchant's money out of 2450 by the tender picked;
// with none picked, by the merchant's usual: the tender of their latest
// payout (their name as typed, any case), else M-Pesa.
void TestWorkflowContracts::codMerchantPayout_data()
{
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QStringList>("earlier"); // earlier payouts, oldest first: "merchant=tender"
    QTest::addColumn<QString>("paidBy");
    // The picked tender has spaces around it and is expected back as "Cash", so it is trimmed. It
    // also wins over the Bank Transfer used for this merchant before.
    QTest::addRow("picked") << " Cash " << QStringList{"Duka Online=Bank Transfer"} << "Cash";
    QTest::addRow("the usual: never paid before") << "" << QStringList{} << "M-Pesa";
    // The two earlier names differ in letter case, and the second has a space before the equals
    // sign that splitting keeps. Both must count as this merchant, and the later of the two
    // payouts decides.
    QTest::addRow("the usual: as last paid")
        << "" << QStringList{"Duka Online=Cash", "duka online =Bank Transfer"} << "Bank Transfer";
    QTest::addRow("another merchant's tender is not theirs") << "" << QStringList{"Jumia Stall=Cash"} << "M-Pesa";
}

// Sets up the merchant's history, records the run under test, pays it out and checks the journal,
// the balance of the holding account, the stored run and the audit count.
void TestWorkflowContracts::codMerchantPayout()
{
    QFETCH(QString, picked);
    QFETCH(QStringList, earlier);
    QFETCH(QString, paidBy);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QString error;
    // Earlier runs are recorded and paid out in list order, because the usual tender is taken from
    // the latest one. Each holds 10000 - 1000 = 9000 and clears it again, so none of it is left
    // when the balance is checked.
    for (const QString &payout : earlier) {
        RiderCodRemittance before = remittance(10000, 1000, 10000);
        before.merchant_client_name = payout.section(QLatin1Char('='), 0, 0);
        QVERIFY2(fresh->recordRiderCodRemittance(kTenant, before, QString(), nullptr, &error), qPrintable(error));
        QVERIFY2(fresh->payOutRiderCodMerchant(kTenant, before.id, payout.section(QLatin1Char('='), 1), nullptr, &error),
                 qPrintable(error));
    }
    RiderCodRemittance r = remittance(48000, 3600, 48000);
    QVERIFY2(fresh->recordRiderCodRemittance(kTenant, r, QStringLiteral("M-Pesa"), nullptr, &error), qPrintable(error));
    JournalEntry journal;
    QVERIFY2(fresh->payOutRiderCodMerchant(kTenant, r.id, picked, &journal, &error), qPrintable(error));

    // Out of the account that held it, by the payout's tender.
    double held = 0, paid = 0;
    for (const JournalLine &l : journal.lines) {
        if (l.account_code == QLatin1String("2450")) {
            QCOMPARE(l.credit, 0.0);
            held += l.debit;
        } else {
            // The account is derived from the expected tender through the same mapping the ledger
            // offers, so the row needs to name only the tender and not its account code.
            QCOMPARE(l.account_code, ledgerCodeForPaymentMethod(paidBy));
            QCOMPARE(l.debit, 0.0);
            paid += l.credit;
        }
    }
    // 48000 less the 3600 fee is 44400. It must leave 2450 as a debit and the tender's account as
    // a credit in equal amounts, or the entry would not balance.
    QCOMPARE(held, 44400.0);
    QCOMPARE(paid, 44400.0);
    // Only the start of the reference is compared, as the run's number depends on how many earlier
    // runs the row recorded before it.
    QVERIFY2(journal.memo.contains(QStringLiteral("MER-SET-COD-RDR-")), qPrintable(journal.memo));
    // 2450 holds nothing once every run is paid out.
    double balance = 0;
    // This adds up the journals of the whole vault, those made on recording as well as those made
    // on payout, so the earlier runs are part of the zero too.
    for (const JournalEntry &e : fresh->listJournalEntries(kTenant))
        for (const JournalLine &l : e.lines)
            if (l.account_code == QLatin1String("2450")) balance += l.credit - l.debit;
    QCOMPARE(balance, 0.0);
    // front() is expected to be the run recorded last, even in the rows with earlier ones, so the
    // list comes back newest first. The id comparison guards that assumption for the checks that
    // follow.
    const RiderCodRemittance stored = fresh->loadRiderCodRemittances(kTenant).front();
    QCOMPARE(stored.id, r.id);
    QCOMPARE(stored.status, QStringLiteral("merchant_paid_out"));
    QCOMPARE(stored.merchant_payout_method, paidBy);
    QVERIFY(!stored.merchant_paid_out_at.isEmpty());
    QCOMPARE(auditCount(*fresh, QStringLiteral("rider_cod_merchant_paid")), int(earlier.size()) + 1);
}

// A payout is made once, only of money held, and a payout whose journal
// cannot be written leaves the money held and the run as it was.
void TestWorkflowContracts::codPayoutRefusals()
{
    // Uses the vault that can be made to fail, though the first steps run on it without a fault.
    // The fault is switched on late, since recording a run has to succeed first.
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QString error;
    QVERIFY(!fresh->payOutRiderCodMerchant(kTenant, QStringLiteral("no-such-run"), QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Rider COD remittance not found."));

    RiderCodRemittance whole = remittance(48000, 48000, 48000); // the fee took it all
    QVERIFY2(fresh->recordRiderCodRemittance(kTenant, whole, QString(), nullptr, &error), qPrintable(error));
    // The fee took the whole 48000, so no money is held and there is nothing a payout could move.
    // The run exists, which separates this refusal from the one for an unknown id.
    QVERIFY(!fresh->payOutRiderCodMerchant(kTenant, whole.id, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Nothing is held for the merchant on COD-RDR-0001."));

    RiderCodRemittance r = remittance(48000, 3600, 48000);
    QVERIFY2(fresh->recordRiderCodRemittance(kTenant, r, QString(), nullptr, &error), qPrintable(error));
    // The whole stored list and the journal count are noted before the fault. Comparing complete
    // JSON catches a change to any field of either run, and not just to the status.
    const QJsonArray before = storedList(*fresh, "rider_cod_remittances_");
    const int journals = postingsOf(*fresh).journals;
    // The fault must be set after the run above is recorded, because recording writes a journal
    // entry as well and would otherwise fail before the payout is reached.
    QVERIFY(fresh->failWritesTo("journal_entries"));
    JournalEntry journal;
    QVERIFY(!fresh->payOutRiderCodMerchant(kTenant, r.id, QStringLiteral("Cash"), &journal, &error));
    QCOMPARE(error, QStringLiteral("Failed to post the merchant payout journal."));
    QVERIFY(journal.id.isEmpty());
    QCOMPARE(storedList(*fresh, "rider_cod_remittances_"), before);
    QCOMPARE(postingsOf(*fresh).journals, journals);
    QCOMPARE(auditCount(*fresh, QStringLiteral("rider_cod_merchant_paid")), 0);
    // The triggers are removed so that the same payout can be tried again. It then succeeds, which
    // shows that the failed attempt did not mark the run as paid.
    QVERIFY(fresh->exec("DROP TRIGGER fault_insert; DROP TRIGGER fault_update;"));

    QVERIFY2(fresh->payOutRiderCodMerchant(kTenant, r.id, QStringLiteral("Cash"), &journal, &error), qPrintable(error));
    QVERIFY(!fresh->payOutRiderCodMerchant(kTenant, r.id, QStringLiteral("Cash"), nullptr, &error));
    // This run has number 0002 because the one whose fee took everything was recorded first in the
    // same vault.
    QCOMPARE(error, QStringLiteral("The merchant payout of COD-RDR-0002 has already been made."));
    // One more entry than before the fault: the failed attempt and the repeated one add nothing,
    // and the single good payout adds its own.
    QCOMPARE(postingsOf(*fresh).journals, journals + 1);
}

// ---- prepaid meters ----

void TestWorkflowContracts::meterVend_data()
{
    // Energy is tender less standing charge, over 25. The lines column is 2 when a charge is
    // billed beside the energy and 1 when not; an empty audit text marks the row that must be
    // refused.
    QTest::addColumn<double>("tendered");
    QTest::addColumn<double>("standing");
    QTest::addColumn<double>("kwh");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("audit");
    QTest::newRow("after the standing charge") << 1500.0 << 150.0 << 54.0 << 2
                                               << QStringLiteral("Vended KWH-VND-0001 (54.0 kWh -> STS-3728-9901)");
    QTest::newRow("no standing charge") << 1000.0 << 0.0 << 40.0 << 1
                                        << QStringLiteral("Vended KWH-VND-0001 (40.0 kWh -> STS-3728-9901)");
    // If the negative charge were used as it stands, the customer would get 1050 / 25 = 42 kWh for
    // 1000. It counts as none, which leaves 40 kWh and a single line.
    QTest::newRow("a negative charge buys no more") << 1000.0 << -50.0 << 40.0 << 1
                                                    << QStringLiteral("Vended KWH-VND-0001 (40.0 kWh -> STS-3728-9901)");
    // The tender is above the charge by one cent, which is still not enough. The amount left for
    // energy has to exceed that cent, just as other amounts in these tests must exceed 0.01.
    QTest::newRow("one cent above the charge is refused") << 150.01 << 150.0 << 0.0 << 0 << QString();
}

// Sells energy for the row's tender and checks the token's form, the split of the receipt into
// energy and charge, and that the token on the receipt, in the caller's record and in the store is
// the same.
void TestWorkflowContracts::meterVend()
{
    QFETCH(double, tendered);
    QFETCH(double, standing);
    QFETCH(double, kwh);
    QFETCH(int, lines);
    QFETCH(QString, audit);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    PrepaidSubmeterVend v = vend(tendered, standing);
    // A well-formed token is put in beforehand. The checks below require a different one, so a
    // caller cannot choose the token and the recording call has to make its own.
    v.token_code_20_digit = QStringLiteral("0000-0000-0000-0000-0000");
    FinancialDocument receipt;
    QString error;
    const bool ok = fresh->recordPrepaidSubmeterVend(kTenant, v, QString(), &receipt, &error);
    if (audit.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(error, QStringLiteral("Enter meter serial, unit/tenant name, kWh tariff rate, and tendered amount > standing charge."));
        QCOMPARE(postingsOf(*fresh).documents, 0);
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    // The pattern is static, so it is compiled once and shared by the rows. Twenty digits in five
    // groups with four hyphens make the 24 characters checked next.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{4}-\\d{4}-\\d{4}-\\d{4}$"));
    QCOMPARE(v.token_code_20_digit.size(), 24);
    QVERIFY2(form.match(v.token_code_20_digit).hasMatch(), qPrintable(v.token_code_20_digit));
    QVERIFY(v.token_code_20_digit != QStringLiteral("0000-0000-0000-0000-0000"));
    // The receipt covers the whole tender: 54 kWh x 25 = 1350 plus the charge of 150 gives back
    // the 1500 paid. A negative charge must not alter that total either.
    QCOMPARE(receipt.grand_total, tendered);
    QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(receipt.customer_name, QStringLiteral("Unit B4"));
    QCOMPARE(receipt.notes, QStringLiteral("Prepaid Token KWH-VND-0001 | Meter STS-3728-9901 | %1 kWh | STS: %2")
                                .arg(kwh, 0, 'f', 2)
                                .arg(v.token_code_20_digit));
    const auto items = linesOf(receipt);
    QCOMPARE(int(items.size()), lines);
    QCOMPARE(items[0].name, QStringLiteral("KWH-VND-0001 — Prepaid Energy (%1 kWh · Domestic Stepped)").arg(kwh, 0, 'f', 2));
    QCOMPARE(items[0].qty, kwh);
    QCOMPARE(items[0].unit_price, 25.0);
    // The index is valid only when there are two lines, hence the condition; for a vend without a
    // charge there is no second line to look at.
    if (lines == 2) QCOMPARE(items[1].unit_price, standing);
    QCOMPARE(newestAudit(*fresh).summary, audit);
    QCOMPARE(fresh->loadPrepaidSubmeterVends(kTenant).front().token_code_20_digit, v.token_code_20_digit);
}

// Shows what a token depends on by changing one thing at a time against the first vend: nothing,
// then the energy, then the vault it is sold from.
void TestWorkflowContracts::meterTokensAreKeyedPerBusiness()
{
    // The same tenant, meter, vend number and energy give the same token in
    // one business and another in the next; another energy, another token.
    FreshVault<VaultDatabase> first, second;
    QVERIFY2(first.openFor(kTenant).isEmpty(), qPrintable(first.lastError));
    QVERIFY2(second.openFor(kTenant).isEmpty(), qPrintable(second.lastError));
    QString error;
    // The vend with 1525 buys 1375 / 25 = 55 kWh where the others buy 54, so it differs from the
    // first in the amount and the energy that follows from it.
    PrepaidSubmeterVend a = vend(1500, 150), again = vend(1500, 150), elsewhere = vend(1500, 150),
                        more = vend(1525, 150);
    // The vend number is fixed by hand so that it cannot be the cause of a different token. The
    // loop runs over pointers because looping over values would set the number on copies.
    for (PrepaidSubmeterVend *v : {&a, &again, &elsewhere, &more})
        v->vend_number = QStringLiteral("KWH-VND-0042");
    QVERIFY(first->recordPrepaidSubmeterVend(kTenant, a, QString(), nullptr, &error));
    QVERIFY(first->recordPrepaidSubmeterVend(kTenant, again, QString(), nullptr, &error));
    QVERIFY(first->recordPrepaidSubmeterVend(kTenant, more, QString(), nullptr, &error));
    // The second vault was opened for the same tenant and gets the same vend, so the differing
    // token can come only from something that belongs to the vault itself.
    QVERIFY(second->recordPrepaidSubmeterVend(kTenant, elsewhere, QString(), nullptr, &error));
    QCOMPARE(again.token_code_20_digit, a.token_code_20_digit);
    QVERIFY(more.token_code_20_digit != a.token_code_20_digit);
    QVERIFY(elsewhere.token_code_20_digit != a.token_code_20_digit);
    QCOMPARE(elsewhere.token_code_20_digit.size(), 24);
}

// ---- flower exports ----

void TestWorkflowContracts::flowerExport_data()
{
    // Stems are what is billed and boxes are for the text. The defect rate is taken on the gross:
    // 600 of 10000 is 6.0 percent. An empty reject text marks a row that must be refused.
    QTest::addColumn<int>("gross");
    QTest::addColumn<int>("rejected");
    QTest::addColumn<int>("perBox");
    QTest::addColumn<double>("fob");
    QTest::addColumn<int>("stems");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QString>("reject");
    QTest::newRow("whole boxes") << 10000 << 600 << 200 << 38.0 << 9400 << 47 << QStringLiteral("6.0");
    // 9450 stems at 200 a box make 47.25, shown as 47 boxes. The 50 stems left over are still
    // charged, so the invoice is for 9450 x 38 = 359100.
    QTest::newRow("a part box still billed") << 10000 << 550 << 200 << 38.0 << 9450 << 47 << QStringLiteral("5.5");
    QTest::newRow("no defects") << 400 << 0 << 200 << 38.0 << 400 << 2 << QStringLiteral("0.0");
    // Rejected stems must be fewer than the gross, so a batch in which they are equal is refused
    // and does not become an invoice for nothing.
    QTest::newRow("every stem a defect") << 400 << 400 << 200 << 38.0 << 0 << 0 << QString();
    // With a box size of 0 the number of boxes could not be worked out at all, so the input has to
    // be turned away before the division.
    QTest::newRow("no stems a box") << 400 << 0 << 0 << 38.0 << 0 << 0 << QString();
    QTest::newRow("a price of one cent") << 400 << 0 << 200 << 0.01 << 0 << 0 << QString();
}

// Records the batch and checks that the invoice, its notes, the audit text and the stored status
// agree on one count of stems and boxes. The refused rows share one message and post nothing.
void TestWorkflowContracts::flowerExport()
{
    QFETCH(int, gross);
    QFETCH(int, rejected);
    QFETCH(int, perBox);
    QFETCH(double, fob);
    QFETCH(int, stems);
    QFETCH(int, boxes);
    QFETCH(QString, reject);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FloricultureExportBatch b = flowers(gross, rejected, perBox, fob);
    FinancialDocument invoice;
    QString error;
    const bool ok = fresh->recordFloricultureExportBatch(kTenant, b, &invoice, &error);
    if (reject.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(error, QStringLiteral("Enter buyer/auction consignee, gross stems, valid defect count (< gross), stems/box, "
                                       "and FOB price."));
        QCOMPARE(postingsOf(*fresh).documents, 0);
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(invoice.doc_type, QStringLiteral("invoice"));
    QCOMPARE(invoice.notes, QStringLiteral("Floriculture Export Packhouse FLR-EXP-0001 (Red Naomi 60cm · %1 boxes · %2% defect reject)")
                                .arg(boxes)
                                .arg(reject));
    QCOMPARE(invoice.line_items.front().name,
             QStringLiteral("FLR-EXP-0001 — Graded Red Naomi 60cm (%1 cold boxes)").arg(boxes));
    // The quantity is stems and not boxes, because the price is set per stem; a part box would
    // otherwise go unbilled.
    QCOMPARE(invoice.line_items.front().qty, double(stems));
    QCOMPARE(invoice.grand_total, stems * fob);
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Packed FLR-EXP-0001 (%1 export stems · %2 boxes -> %3)").arg(stems).arg(boxes).arg(invoice.doc_number));
    QCOMPARE(fresh->loadFloricultureExportBatches(kTenant).front().status, QStringLiteral("packed_invoiced"));
}

// ---- ambulance dispatch ----

void TestWorkflowContracts::ambulanceCharges_data()
{
    // The units column lists the expected lines in order. With 120 litres at 15 adding 1800, the
    // first row is 8500 + 42 x 250 + 1800 + 4500 = 25300, and without a distance rate it is 14800.
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("km");
    QTest::addColumn<double>("kmRate");
    QTest::addColumn<double>("icu");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<double>("total");
    QTest::newRow("every charge") << 8500.0 << 42.0 << 250.0 << 4500.0
                                  << QStringList{"call", "km", "L", "case"} << 25300.0;
    QTest::newRow("a distance without a rate") << 8500.0 << 42.0 << 0.0 << 4500.0
                                               << QStringList{"call", "L", "case"} << 14800.0;
    // A hundredth of a km bills no line but its price still counts.
    QTest::newRow("a token distance") << 8500.0 << 0.01 << 250.0 << -300.0
                                      << QStringList{"call", "L"} << 10302.5;
    // The distance rate is set but nothing was driven, and the other charges are zero, so there is
    // no amount to bill and the case is refused.
    QTest::newRow("nothing to bill") << 0.0 << 0.0 << 250.0 << 0.0 << QStringList() << 0.0;
}

// Bills one transfer and compares which lines appear, in which order and with what total. A charge
// can be left off as a line and still be part of the total, so both have to be checked.
void TestWorkflowContracts::ambulanceCharges()
{
    QFETCH(double, base);
    QFETCH(double, km);
    QFETCH(double, kmRate);
    QFETCH(double, icu);
    QFETCH(QStringList, units);
    QFETCH(double, total);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    AmbulanceDispatchCase c;
    c.patient_or_insurer_name = QStringLiteral("AAR Insurance");
    c.ambulance_reg_and_crew = QStringLiteral("ICU-AMB-04 · KDJ 910A");
    c.base_dispatch_fee = base;
    c.loaded_patient_km = km;
    c.rate_per_loaded_km = kmRate;
    // The oxygen is tied to the units column: in the row that expects no lines it must be 0 too,
    // or its 1800 would make the case billable and the refusal would not come.
    c.oxygen_liters_consumed = units.isEmpty() ? 0 : 120;
    c.rate_per_oxygen_liter = 15;
    c.icu_paramedic_standby_fee = icu;
    FinancialDocument doc;
    QString error;
    const bool ok = fresh->recordAmbulanceDispatchCase(kTenant, c, QString(), &doc, &error);
    if (units.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(error, QStringLiteral("Enter patient/insurer name, ambulance unit, and positive transfer charges."));
        QCOMPARE(postingsOf(*fresh).documents, 0);
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    // The units identify the lines well enough here, as each kind of charge has its own.
    // Collecting them in order also fixes the order on the document.
    QStringList got;
    for (const DocumentLineItem &line : doc.line_items)
        got << line.unit;
    QCOMPARE(got, units);
    // For the short distance the sum is 8500 + 0.01 x 250 + 1800 = 10302.5, and the negative
    // standby fee of -300 takes nothing off.
    QVERIFY(std::abs(doc.grand_total - total) < 1e-9);
    QCOMPARE(doc.notes, QStringLiteral("Emergency Ambulance / ICU Transfer AMB-DSP-0001 (ICU-AMB-04 · KDJ 910A · %1 km · 120L O2)")
                            .arg(km, 0, 'f', 1));
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Billed AMB-DSP-0001 (AAR Insurance -> %1)").arg(doc.doc_number));
}

void TestWorkflowContracts::ambulanceDocumentFollowsMode_data()
{
    // The settlement mode chooses between a paid receipt and an invoice that is sent. The method
    // given matters for the receipt alone, where an empty one becomes M-Pesa.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("payment");
    QTest::newRow("patient pays, method given") << QStringLiteral("direct_patient_receipt") << QStringLiteral("Cash")
                                                << QStringLiteral("receipt") << QStringLiteral("paid") << QStringLiteral("Cash");
    QTest::newRow("patient pays, no method") << QStringLiteral("direct_patient_receipt") << QString()
                                             << QStringLiteral("receipt") << QStringLiteral("paid") << QStringLiteral("M-Pesa");
    // M-Pesa is passed in but the invoice is expected to say Cash: for an insurer nothing is paid
    // yet, so the caller's method is not carried over.
    QTest::newRow("insurer") << QStringLiteral("insurer_preauth_invoice") << QStringLiteral("M-Pesa")
                             << QStringLiteral("invoice") << QStringLiteral("sent") << QStringLiteral("Cash");
    QTest::newRow("no mode is the insurer") << QString() << QStringLiteral("M-Pesa") << QStringLiteral("invoice")
                                            << QStringLiteral("sent") << QStringLiteral("Cash");
}

// The case sets no charges and is still expected to be accepted, so this test leans on the amounts
// a new AmbulanceDispatchCase starts with. Changing those to zero would make it fail for a reason
// unrelated to the mode.
void TestWorkflowContracts::ambulanceDocumentFollowsMode()
{
    QFETCH(QString, mode);
    QFETCH(QString, method);
    QFETCH(QString, type);
    QFETCH(QString, status);
    QFETCH(QString, payment);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    AmbulanceDispatchCase c;
    c.patient_or_insurer_name = QStringLiteral("Jane Wambui");
    c.ambulance_reg_and_crew = QStringLiteral("ICU-AMB-04");
    c.settlement_mode = mode;
    FinancialDocument doc;
    QString error;
    QVERIFY2(fresh->recordAmbulanceDispatchCase(kTenant, c, method, &doc, &error), qPrintable(error));
    QCOMPARE(doc.doc_type, type);
    QCOMPARE(doc.status, status);
    QCOMPARE(doc.payment_method, payment);
    // The number series follows the document type, so a receipt numbered as an invoice would be
    // caught even when its type field is right.
    QVERIFY2(doc.doc_number.startsWith(type == QLatin1String("receipt") ? "RCP-" : "INV-"), qPrintable(doc.doc_number));
    // Listing by type gives exactly one document, which shows that it was stored under the type it
    // claims; the dispatch case must point to its number.
    const auto stored = fresh->listDocuments(kTenant, type);
    QCOMPARE(int(stored.size()), 1);
    QCOMPARE(fresh->loadAmbulanceDispatchCases(kTenant).front().doc_number, doc.doc_number);
}

// ---- coffee roasts ----

namespace {

// Fixes 50 kg of green beans and a cupping threshold of 80. Roasted to 41 kg, the loss is 9 / 50 =
// 18 percent, and in packs of 250 g that output makes 41000 / 250 = 164 packs.
CoffeeRoasteryBatch roast(double roasted, double score, double packGrams)
{
    CoffeeRoasteryBatch b;
    b.origin_and_roast_profile = QStringLiteral("Nyeri AA Medium");
    b.green_bean_input_kg = 50;
    b.roasted_output_kg = roasted;
    b.cupping_score_points = score;
    b.min_specialty_cupping_score = 80;
    b.pack_weight_grams = packGrams;
    b.unit_cost_per_pack = 420;
    b.retail_price_per_pack = 850;
    return b;
}

} // namespace

void TestWorkflowContracts::coffeeRoast_data()
{
    // A row with refusal text expects nothing to be saved. A row with 0 packs and no refusal
    // expects the roast to be saved without a stock item.
    QTest::addColumn<double>("roasted");
    QTest::addColumn<double>("score");
    QTest::addColumn<double>("packGrams");
    QTest::addColumn<bool>("gate");
    QTest::addColumn<double>("retail");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("packs");
    QTest::addColumn<QString>("audit");
    const QString input =
        QStringLiteral("Enter origin/roast profile, green bean kg, and valid roasted output (<= green input).");
    QTest::newRow("packed") << 41.0 << 86.0 << 250.0 << true << 850.0 << QString() << 164
                            << QStringLiteral("Roasted RST-COF-0001 (18.0% loss · 164 packs · Cupping 86.0)");
    // 79.99995 against 80 passes, while 79.9 in the next row does not. The score check allows for
    // rounding, and the audit text prints the accepted score as 80.0.
    QTest::newRow("just under the threshold passes") << 41.0 << 79.99995 << 250.0 << true << 850.0 << QString() << 164
                                                     << QStringLiteral("Roasted RST-COF-0001 (18.0% loss · 164 packs · Cupping 80.0)");
    QTest::newRow("held back on cupping")
        << 41.0 << 79.9 << 250.0 << true << 850.0
        << QStringLiteral("Roastery Cupping QC Blocked: Batch scored 79.9 pts vs specialty threshold 80.0 pts.") << 0
        << QString();
    QTest::newRow("gate off, any score") << 41.0 << 40.0 << 250.0 << false << 850.0 << QString() << 164
                                         << QStringLiteral("Roasted RST-COF-0001 (18.0% loss · 164 packs · Cupping 40.0)");
    // The output is above the 50 kg put in by 0.00005 kg and is taken as equal, with a loss of
    // 0.0. An excess of 0.001 kg in the row below is refused as impossible input.
    QTest::newRow("a hair over the green weight") << 50.00005 << 86.0 << 250.0 << true << 850.0 << QString() << 200
                                                  << QStringLiteral("Roasted RST-COF-0001 (0.0% loss · 200 packs · Cupping 86.0)");
    QTest::newRow("more out than in") << 50.001 << 86.0 << 250.0 << true << 850.0 << input << 0 << QString();
    // Dividing 41 kg by one gram would give 41000 packs, but the expected number is 0: a pack size
    // this small is not used, and the roast is recorded without making a product.
    QTest::newRow("packs of a gram make none") << 41.0 << 86.0 << 1.0 << true << 850.0 << QString() << 0
                                               << QStringLiteral("Roasted RST-COF-0001 (18.0% loss · 0 packs · Cupping 86.0)");
    // A retail price of 300 is below the pack cost of 420, so the item is expected to sell at 420.
    QTest::newRow("priced below cost sells at cost") << 41.0 << 86.0 << 250.0 << true << 300.0 << QString() << 164
                                                     << QStringLiteral("Roasted RST-COF-0001 (18.0% loss · 164 packs · Cupping 86.0)");
}

// Records the roast and sorts the rows into three outcomes: refused with nothing saved, saved
// without packs, and saved with a stock item. No document is posted in any of them, as roasting is
// not a sale.
void TestWorkflowContracts::coffeeRoast()
{
    QFETCH(double, roasted);
    QFETCH(double, score);
    QFETCH(double, packGrams);
    QFETCH(bool, gate);
    QFETCH(double, retail);
    QFETCH(QString, refusal);
    QFETCH(int, packs);
    QFETCH(QString, audit);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    CoffeeRoasteryBatch b = roast(roasted, score, packGrams);
    b.retail_price_per_pack = retail;
    QString error;
    const bool ok = fresh->recordCoffeeRoasteryBatch(kTenant, b, gate, &error);
    const auto items = fresh->listInventoryItems(kTenant, false);
    if (!refusal.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(error, refusal);
        QCOMPARE(int(items.size()), 0);
        QCOMPARE(storedList(*fresh, "coffee_roastery_batches_").size(), 0);
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(newestAudit(*fresh).summary, audit);
    const CoffeeRoasteryBatch stored = fresh->loadCoffeeRoasteryBatches(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("qc_approved_packed"));
    QCOMPARE(postingsOf(*fresh).documents, 0);
    // The roast itself is valid here, so its status is already checked above; only the product and
    // the link to it must be absent.
    if (packs == 0) {
        QCOMPARE(int(items.size()), 0);
        QVERIFY(stored.packaged_stock_item_id.isEmpty());
        return;
    }
    QCOMPARE(int(items.size()), 1);
    const InventoryItem &item = items.front();
    QCOMPARE(item.sku, QStringLiteral("COF-RST-COF-0001"));
    QCOMPARE(item.name, QStringLiteral("Nyeri AA Medium (250g Pack · RST-COF-0001)"));
    QCOMPARE(item.unit, QStringLiteral("packs"));
    QCOMPARE(item.stock_qty, double(packs));
    QCOMPARE(item.cost_price, 420.0);
    // The cost of 420 is a floor for the price: 850 is kept and 300 is raised to it.
    QCOMPARE(item.unit_price, std::max(retail, 420.0));
    QCOMPARE(stored.packaged_stock_item_id, item.id);
}

// This roast would pass both the weight check and the cupping gate, so the stock write is the one
// thing that can make it fail.
void TestWorkflowContracts::faultLeavesNothingOfARoast()
{
    // The packs cannot be stocked: the roast is not recorded as released
    // either, and saying so beats a batch that claims packs nobody can sell.
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->failWritesTo("inventory_items"));
    CoffeeRoasteryBatch b = roast(41, 86, 250);
    QString error;
    QVERIFY(!fresh->recordCoffeeRoasteryBatch(kTenant, b, true, &error));
    QCOMPARE(error, QStringLiteral("Failed to add the roasted packs to stock."));
    // The link to the stock item must stay empty in the caller's record too, or it would point to
    // an item that was rolled back.
    QVERIFY(b.packaged_stock_item_id.isEmpty());
    QCOMPARE(storedList(*fresh, "coffee_roastery_batches_").size(), 0);
    QCOMPARE(auditCount(*fresh, QStringLiteral("coffee_roast_batch_released")), 0);
}

// ---- car parks ----

void TestWorkflowContracts::carParkTariff_data()
{
    // Hours are rounded up to whole ones with a minimum of one, at 100 each: 3.5 gives 400, 0.2
    // and 0 give 100, and exactly 3 gives 300. The lost ticket and the season pass have fixed
    // prices, whatever the hours.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("hours");
    QTest::addColumn<double>("tariff");
    QTest::addColumn<QString>("tariffName"); // as the receipt names it
    QTest::newRow("started hours") << QStringLiteral("hourly_visitor") << 3.5 << 400.0 << "Hourly Visitor Tariff";
    QTest::newRow("a few minutes is an hour") << QStringLiteral("hourly_visitor") << 0.2 << 100.0 << "Hourly Visitor Tariff";
    QTest::newRow("no time is an hour") << QStringLiteral("hourly_visitor") << 0.0 << 100.0 << "Hourly Visitor Tariff";
    QTest::newRow("whole hours") << QStringLiteral("hourly_visitor") << 3.0 << 300.0 << "Hourly Visitor Tariff";
    QTest::newRow("lost ticket") << QStringLiteral("lost_ticket_penalty") << 7.0 << 2000.0 << "Lost Ticket Penalty";
    QTest::newRow("season pass") << QStringLiteral("monthly_season_pass") << 30.0 << 6500.0 << "Monthly Season Pass";
    // A mode that is not recognised falls back to the hourly tariff, both for the amount, 3
    // started hours x 100, and for the name on the receipt.
    QTest::newRow("any other mode is by the hour") << QStringLiteral("valet") << 2.5 << 300.0 << "Hourly Visitor Tariff";
}

// Settles an exit and checks amount, wording and the stored ticket, then offers a ticket that
// would cost nothing. The tariff name shown to people and the mode key that is stored are kept
// apart.
void TestWorkflowContracts::carParkTariff()
{
    QFETCH(QString, mode);
    QFETCH(double, hours);
    QFETCH(double, tariff);
    QFETCH(QString, tariffName);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    CarParkBarrierTicket t;
    // The plate is typed in small letters with spaces around it. The customer name on the receipt
    // is trimmed and in capitals, while the notes, the audit text and the stored ticket keep it
    // exactly as typed.
    t.vehicle_plate_number = QStringLiteral("  kdj 910a ");
    t.ticket_mode = mode;
    t.hours_parked = hours;
    // All three prices are set in every row, so the amount on the receipt shows which one the mode
    // selected.
    t.hourly_rate = 100;
    t.lost_ticket_penalty_fee = 2000;
    t.season_pass_monthly_fee = 6500;
    FinancialDocument receipt;
    QString error;
    QVERIFY2(fresh->recordCarParkBarrierTicket(kTenant, t, QStringLiteral("M-Pesa"), &receipt, &error), qPrintable(error));
    QCOMPARE(receipt.grand_total, tariff);
    QCOMPARE(receipt.customer_name, QStringLiteral("KDJ 910A"));
    QCOMPARE(receipt.notes, QStringLiteral("Car Park Barrier Exit PRK-TKT-0001 (  kdj 910a  · %1)").arg(tariffName));
    QCOMPARE(receipt.line_items.front().name,
             QStringLiteral("PRK-TKT-0001 — Parking Barrier Tariff (%1)").arg(tariffName));
    QCOMPARE(fresh->loadCarParkBarrierTickets(kTenant).front().ticket_mode, mode); // the stored key stays
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Exited PRK-TKT-0001 (  kdj 910a  · KES %1)").arg(tariff, 0, 'f', 0));
    const CarParkBarrierTicket stored = fresh->loadCarParkBarrierTickets(kTenant).front();
    QCOMPARE(stored.vehicle_plate_number, QStringLiteral("  kdj 910a "));
    QCOMPARE(stored.status, QStringLiteral("exited_paid"));
    QCOMPARE(stored.receipt_doc_number, receipt.doc_number);

    // Nothing to charge is refused.
    CarParkBarrierTicket free = t;
    // The copy was taken after the ticket had been recorded, so it carries that ticket's id and
    // number. Clearing both makes it a new ticket, and its refusal is then about the price.
    free.id.clear();
    free.ticket_number.clear();
    // Zeroing the three prices together makes the ticket free in whichever mode the row uses, so
    // this part holds for each of them.
    free.hourly_rate = free.lost_ticket_penalty_fee = free.season_pass_monthly_fee = 0;
    QVERIFY(!fresh->recordCarParkBarrierTicket(kTenant, free, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Enter vehicle plate number and valid parking tariff."));
    QCOMPARE(postingsOf(*fresh).documents, 1);
}

// ---- solar projects ----

void TestWorkflowContracts::solarMilestones_data()
{
    // The deposit is brought into the range from 0 to the contract sum of 1450000, and the balance
    // is what remains: 725000 down leaves 725000. A deposit of 2000000 is cut to the full sum and
    // leaves 0.
    QTest::addColumn<double>("deposit");
    QTest::addColumn<double>("storedDeposit");
    QTest::addColumn<double>("balance");
    QTest::newRow("half down") << 725000.0 << 725000.0 << 725000.0;
    QTest::newRow("a deposit above the contract") << 2000000.0 << 1450000.0 << 0.0;
    QTest::newRow("no deposit") << 0.0 << 0.0 << 1450000.0;
    QTest::newRow("a negative deposit is none") << -10.0 << 0.0 << 1450000.0;
}

// Follows a project from opening to commissioning. Each of the two milestones yields an invoice
// only if it has an amount, so the rows produce one or two documents while the project ends with
// the same status.
void TestWorkflowContracts::solarMilestones()
{
    QFETCH(double, deposit);
    QFETCH(double, storedDeposit);
    QFETCH(double, balance);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    SolarEpcCocProject p;
    p.client_premises_name = QStringLiteral("Kilifi Resort");
    p.inverter_serial_number = QStringLiteral("INV-88");
    p.system_capacity_kwp = 48.4;
    p.total_turnkey_contract_amount = 1450000;
    p.deposit_billed_amount = deposit;
    FinancialDocument first;
    // The text put in beforehand shows whether the call wrote to the document. Without a deposit
    // it must still be there afterwards.
    first.notes = QStringLiteral("untouched");
    QString error;
    QVERIFY2(fresh->openSolarEpcCocProject(kTenant, p, &first, &error), qPrintable(error));
    // The caller's record must hold the corrected deposit and not the one typed in, since the
    // final balance is worked out from the corrected figure.
    QCOMPARE(p.deposit_billed_amount, storedDeposit);
    QCOMPARE(p.status, QStringLiteral("installation_in_progress"));
    if (storedDeposit > 0) {
        QCOMPARE(first.grand_total, storedDeposit);
        QCOMPARE(first.notes, QStringLiteral("Solar EPC Deposit Milestone EPC-SOL-0001 (48.4 kWp · Inverter INV-88)"));
        QCOMPARE(p.deposit_invoice_doc, first.doc_number);
    } else {
        QCOMPARE(first.notes, QStringLiteral("untouched"));
        QVERIFY(p.deposit_invoice_doc.isEmpty());
    }
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Opened EPC-SOL-0001 (Kilifi Resort · 48.4 kWp)"));

    FinancialDocument last;
    // Certificate and engineer are passed with spaces around them and are expected to be trimmed
    // in the stored project and in the invoice text.
    QVERIFY2(fresh->commissionSolarEpcCocProject(kTenant, p.id, QStringLiteral(" COC-2291 "), QStringLiteral(" Eng. Mutiso "),
                                                 &last, &error),
             qPrintable(error));
    const SolarEpcCocProject stored = fresh->loadSolarEpcCocProjects(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("coc_commissioned_billed"));
    QCOMPARE(stored.coc_certificate_ref, QStringLiteral("COC-2291"));
    QCOMPARE(stored.epra_licensed_engineer, QStringLiteral("Eng. Mutiso"));
    // Counts one document for each milestone with an amount: two when half was paid down, one when
    // the deposit was nothing or covered the contract.
    QCOMPARE(postingsOf(*fresh).documents, int(storedDeposit > 0) + int(balance > 0));
    if (balance > 0) {
        QCOMPARE(last.grand_total, balance);
        QCOMPARE(last.notes, QStringLiteral("Solar EPC Final Commissioning & Net-Metering CoC EPC-SOL-0001 (CoC COC-2291 · Eng. Mutiso)"));
        QCOMPARE(last.line_items.front().name, QStringLiteral("EPC-SOL-0001 — Final Commissioning & CoC Sign-Off (COC-2291)"));
        QCOMPARE(stored.commissioning_invoice_doc, last.doc_number);
    } else {
        // With the contract fully paid by the deposit, commissioning still goes through but issues
        // no invoice, and the project has no final invoice number to point to.
        QVERIFY(last.doc_number.isEmpty());
        QVERIFY(stored.commissioning_invoice_doc.isEmpty());
    }
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Commissioned EPC-SOL-0001 (CoC COC-2291)"));
}

// Covers the order of the checks as well as their wording: sign-off first, then whether the
// project exists, then whether it was commissioned before.
void TestWorkflowContracts::solarCommissioningRefusals()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    const QString signOff = QStringLiteral("Solar CoC Commissioning Gate Blocked: Valid CoC Reference & Licensed Electrical "
                                           "Engineer sign-off are mandatory.");
    QString error;
    // The sign-off is asked for before any project is looked up.
    QVERIFY(!fresh->commissionSolarEpcCocProject(kTenant, QStringLiteral("no-such-id"), QStringLiteral("   "),
                                                 QStringLiteral("Eng. Mutiso"), nullptr, &error));
    QCOMPARE(error, signOff);
    // The same unknown id with a proper sign-off now reaches the lookup and gets the other
    // message, so the two refusals cannot be confused.
    QVERIFY(!fresh->commissionSolarEpcCocProject(kTenant, QStringLiteral("no-such-id"), QStringLiteral("COC-1"),
                                                 QStringLiteral("Eng. Mutiso"), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Solar EPC project not found."));
    SolarEpcCocProject p;
    p.client_premises_name = QStringLiteral("Kilifi Resort");
    p.inverter_serial_number = QStringLiteral("INV-88");
    p.total_turnkey_contract_amount = 1450000;
    // No deposit means that commissioning issues the one invoice, which is what the document count
    // at the end relies on.
    p.deposit_billed_amount = 0;
    QVERIFY(fresh->openSolarEpcCocProject(kTenant, p, nullptr, &error));
    QVERIFY(fresh->commissionSolarEpcCocProject(kTenant, p.id, QStringLiteral("COC-1"), QStringLiteral("Eng. Mutiso"),
                                                nullptr, &error));
    // The second sign-off is complete and names another certificate. It is refused, and the first
    // certificate stays on the project.
    QVERIFY(!fresh->commissionSolarEpcCocProject(kTenant, p.id, QStringLiteral("COC-2"), QStringLiteral("Eng. Mutiso"),
                                                 nullptr, &error));
    QCOMPARE(error, QStringLiteral("Solar EPC project EPC-SOL-0001 is already commissioned and billed."));
    QCOMPARE(fresh->loadSolarEpcCocProjects(kTenant).front().coc_certificate_ref, QStringLiteral("COC-1"));
    QCOMPARE(postingsOf(*fresh).documents, 1);
}

// ---- gear rentals ----

void TestWorkflowContracts::gearRental_data()
{
    // A late day costs 22500, which is 1.25 times the daily rate of 18000. Two days make 45000 and
    // use up the deposit of 30000; one day with 5000 damage makes 27500 and leaves 2500 to refund.
    QTest::addColumn<int>("late");
    QTest::addColumn<double>("damage");
    QTest::addColumn<double>("surcharge");
    QTest::addColumn<QString>("refund");
    QTest::newRow("two days late") << 2 << 0.0 << 45000.0 << QStringLiteral("0");
    QTest::newRow("a day late and a scratch") << 1 << 5000.0 << 27500.0 << QStringLiteral("2500");
    QTest::newRow("on time, undamaged") << 0 << 0.0 << 0.0 << QStringLiteral("30000");
    QTest::newRow("negative days and damage are none") << -3 << -100.0 << 0.0 << QStringLiteral("30000");
}

// Checks gear out, returns it with the row's delay and damage, and then tries to return it again.
// The deposit is kept out of the first receipt and comes into play as the refund at the end.
void TestWorkflowContracts::gearRental()
{
    QFETCH(int, late);
    QFETCH(double, damage);
    QFETCH(double, surcharge);
    QFETCH(QString, refund);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    StudioGearRental r;
    r.production_client_name = QStringLiteral("Nairobi Films");
    r.gear_kit_and_serials = QStringLiteral("ARRI Alexa kit");
    r.rental_days_booked = 3;
    r.daily_rental_rate = 18000;
    r.security_deposit_held = 30000;
    FinancialDocument checkout;
    QString error;
    QVERIFY2(fresh->checkOutStudioGearRental(kTenant, r, QString(), &checkout, &error), qPrintable(error));
    // The deposit is held, never charged.
    QCOMPARE(checkout.grand_total, 54000.0);
    QCOMPARE(checkout.notes, QStringLiteral("Studio Gear Checkout STU-GER-0001 (ARRI Alexa kit · Refundable Deposit Held: KES 30000)"));
    QCOMPARE(r.status, QStringLiteral("checked_out"));

    FinancialDocument settlement;
    // The text placed here shows that a return without extra charges leaves the caller's document
    // alone, where a return with charges replaces it.
    settlement.notes = QStringLiteral("untouched");
    QVERIFY2(fresh->returnStudioGearRental(kTenant, r.id, late, damage, QStringLiteral("Cash"), &settlement, &error),
             qPrintable(error));
    const StudioGearRental stored = fresh->loadStudioGearRentals(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("returned_settled"));
    QCOMPARE(stored.late_return_days, std::max(late, 0));
    QCOMPARE(stored.damage_assessment_deduction, std::max(damage, 0.0));
    // The text gives the surcharge in full and the refund with a floor of 0: at 45000 against
    // 30000 held, the refund prints as 0 and not as a negative sum.
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Returned STU-GER-0001 (Extra %1 · Refund %2)").arg(surcharge, 0, 'f', 0).arg(refund));
    if (surcharge > 0) {
        // The settlement is for the whole surcharge, even where it is larger than the deposit; the
        // deposit limits the refund and not the charge.
        QCOMPARE(settlement.grand_total, surcharge);
        QCOMPARE(settlement.payment_method, QStringLiteral("Cash"));
        QCOMPARE(settlement.notes, QStringLiteral("Studio Gear Late/Damage Deduction STU-GER-0001 (Deposit Refundable: KES %1)").arg(refund));
        QCOMPARE(stored.settlement_doc_number, settlement.doc_number);
        QCOMPARE(postingsOf(*fresh).documents, 2);
    } else {
        QCOMPARE(settlement.notes, QStringLiteral("untouched"));
        // A fixed marker takes the place of a document number when there was nothing to charge, so
        // the field is filled for settled rentals in both cases.
        QCOMPARE(stored.settlement_doc_number, QStringLiteral("CLEAN-REFUND"));
        QCOMPARE(postingsOf(*fresh).documents, 1);
    }
    // The repeated return names 5 late days. It must be refused, and the reload afterwards shows
    // that the first count was not replaced.
    QVERIFY(!fresh->returnStudioGearRental(kTenant, r.id, 5, 0, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Studio rental STU-GER-0001 has already been returned and settled."));
    QCOMPARE(fresh->loadStudioGearRentals(kTenant).front().late_return_days, std::max(late, 0));
}

// ---- ward admissions ----

void TestWorkflowContracts::wardStay_data()
{
    // The deposit pays the stay first, up to its full cost, and the balance document takes the
    // rest: 58000 with 20000 down leaves 38000. An empty type marks the row in which no balance
    // document is made.
    QTest::addColumn<double>("deposit");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("payment");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("audit");
    QTest::addColumn<double>("drawn"); // what the deposit held pays of the stay, on a receipt of its own
    // 4 days at 6500 with theatre 24000 and nursing 8000: 58000.
    QTest::newRow("cash, less the deposit")
        << 20000.0 << 4 << QStringLiteral("cash_receipt") << QStringLiteral("receipt")
        << QStringLiteral("M-Pesa") << 38000.0
        << QStringLiteral("Discharged WRD-ADM-0001 (Gross 58000 · Net Bal 38000 · By Attending Clinician)")
        << 20000.0;
    QTest::newRow("insurer")
        << 0.0 << 4 << QStringLiteral("insurer_invoice") << QStringLiteral("invoice")
        << QStringLiteral("Insurance / NHIF") << 58000.0
        << QStringLiteral("Discharged WRD-ADM-0001 (Gross 58000 · Net Bal 58000 · By Attending Clinician)")
        << 0.0;
    QTest::newRow("insurer beside a deposit")
        << 15000.0 << 4 << QStringLiteral("insurer_invoice") << QStringLiteral("invoice")
        << QStringLiteral("Insurance / NHIF") << 43000.0
        << QStringLiteral("Discharged WRD-ADM-0001 (Gross 58000 · Net Bal 43000 · By Attending Clinician)")
        << 15000.0;
    // The mode key is matched with its letter case, so this spelling is treated as a patient
    // paying in cash and gets a receipt, not an invoice.
    QTest::newRow("insurer in other letters is cash")
        << 0.0 << 4 << QStringLiteral("Insurer_Invoice") << QStringLiteral("receipt")
        << QStringLiteral("M-Pesa") << 58000.0
        << QStringLiteral("Discharged WRD-ADM-0001 (Gross 58000 · Net Bal 58000 · By Attending Clinician)")
        << 0.0;
    // A stay of 0 days is billed as 1, giving 6500 + 24000 + 8000 = 38500.
    QTest::newRow("no days is one")
        << 0.0 << 0 << QStringLiteral("cash_receipt") << QStringLiteral("receipt") << QStringLiteral("M-Pesa")
        << 38500.0
        << QStringLiteral("Discharged WRD-ADM-0001 (Gross 38500 · Net Bal 38500 · By Attending Clinician)")
        << 0.0;
    // The deposit pays the whole stay; the 22000 it holds beyond it goes back.
    QTest::newRow("covered by the deposit")
        << 80000.0 << 4 << QStringLiteral("cash_receipt") << QString() << QString() << 0.0
        << QStringLiteral("Discharged WRD-ADM-0001 (Gross 58000 · Net Bal 0 · By Attending Clinician)")
        << 58000.0;
}

// Follows the deposit through the books: held on admission, used and returned on discharge.
// Account balances are read before and after, since documents alone would not show whether the
// money was counted as a sale twice.
void TestWorkflowContracts::wardStay()
{
    QFETCH(double, deposit);
    QFETCH(int, days);
    QFETCH(QString, mode);
    QFETCH(QString, type);
    QFETCH(QString, payment);
    QFETCH(double, balance);
    QFETCH(QString, audit);
    QFETCH(double, drawn);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // The default accounts are set up before anything is posted, because the test reads balances
    // by account code and the helper below answers 0 for a code it does not find.
    fresh->ensureDefaultChartOfAccounts(kTenant);
    MedicalWardAdmission a;
    a.patient_name = QStringLiteral("Baraka Otieno");
    a.ward_and_bed_label = QStringLiteral("Ward 3 · Bed 12");
    a.daily_bed_rate = 6500;
    a.interim_deposit_paid = deposit;
    FinancialDocument admission;
    QString error;
    QVERIFY2(fresh->admitMedicalWardPatient(kTenant, a, QString(), &admission, &error), qPrintable(error));
    QCOMPARE(a.status, QStringLiteral("admitted"));
    QCOMPARE(a.interim_deposit_receipt_doc.isEmpty(), deposit <= 0);
    if (deposit > 0) QCOMPARE(admission.grand_total, deposit);
    // The deposit is held for the patient, no sale.
    QCOMPARE(a.deposit_held, deposit > 0);
    if (deposit > 0) QCOMPARE(metadataOf(admission).value(QLatin1String("deposit_held")).toDouble(), deposit);
    // Balances are computed afresh on each call, so the same helper shows the state after
    // admission and again after discharge. An account that is not in the list reads as 0.0.
    const auto account = [&](const char *code) {
        for (const LedgerAccount &l : fresh->computeAccountBalances(kTenant))
            if (l.code == QLatin1String(code)) return l.balance;
        return 0.0;
    };
    // After admission the whole deposit sits on 2400 and nothing on 4000: it is owed to the
    // patient until the stay is billed.
    QCOMPARE(account("2400"), deposit);
    QCOMPARE(account("4000"), 0.0);
    // The count so far is 1 with a deposit and 0 without. The later counts are taken relative to
    // it, so they cover only what the discharge added.
    const int before = postingsOf(*fresh).documents;

    FinancialDocument discharge, refund;
    QVERIFY2(fresh->dischargeMedicalWardPatient(kTenant, a.id, days, 24000, 8000,
                                                QStringLiteral(" Attending Clinician "), mode, QString(),
                                                &discharge, &refund, &error),
             qPrintable(error));
    const MedicalWardAdmission stored = fresh->loadMedicalWardAdmissions(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("discharged_cleared"));
    QCOMPARE(stored.bed_days_stayed, std::max(days, 1));
    QCOMPARE(stored.discharge_cleared_by, QStringLiteral("Attending Clinician"));
    QCOMPARE(newestAudit(*fresh).summary, audit);
    // The stay is a sale once: the deposit pays its part on a receipt paid by
    // "Deposit", the balance document the rest; what the deposit holds
    // beyond the stay goes back by the tender it came by.
    QCOMPARE(account("4000"), drawn + balance);
    QCOMPARE(account("2400"), 0.0);
    // What the deposit holds beyond the stay, 80000 - 58000 = 22000 in the one row that has an
    // excess. In the others the deposit is used up and no refund document may appear.
    const double returned = std::max(deposit, 0.0) - drawn;
    QCOMPARE(refund.doc_number.isEmpty(), returned <= 0);
    if (returned > 0) {
        QCOMPARE(refund.doc_type, QStringLiteral("credit_note"));
        QCOMPARE(refund.grand_total, returned);
        QCOMPARE(refund.payment_method, QStringLiteral("M-Pesa"));
        QCOMPARE(refund.notes, QStringLiteral("Ward Deposit Returned WRD-ADM-0001 (Ward 3 · Bed 12)"));
        QCOMPARE(metadataOf(refund).value(QLatin1String("deposit_returned")).toDouble(), returned);
        // The account took in the deposit and the balance and gave back the excess: 80000 + 0 -
        // 22000 = 58000, the price of the stay.
        QCOMPARE(account("1020"), deposit + balance - returned);
    }
    const std::vector<FinancialDocument> receipts = fresh->listDocuments(kTenant, QStringLiteral("receipt"));
    // The receipt for the drawn part is recognised by its payment method, as the admission receipt
    // and the balance receipt are of the same type. It must exist exactly when something was
    // drawn.
    const auto byDeposit = std::find_if(receipts.begin(), receipts.end(), [](const FinancialDocument &d) {
        return d.payment_method == QLatin1String("Deposit");
    });
    QCOMPARE(byDeposit != receipts.end(), drawn > 0);
    if (drawn > 0) {
        QCOMPARE(byDeposit->grand_total, drawn);
        QCOMPARE(byDeposit->customer_name, QStringLiteral("Baraka Otieno"));
        QCOMPARE(byDeposit->notes,
                 QStringLiteral("Ward Discharge Deposit Applied WRD-ADM-0001 (Ward 3 · Bed 12 · 4d)"));
        QCOMPARE(byDeposit->line_items.size(), 1);
        QCOMPARE(byDeposit->line_items.front().name,
                 QStringLiteral("WRD-ADM-0001 — Inpatient Stay Paid by Interim Deposit (%1)")
                     .arg(a.interim_deposit_receipt_doc));
        // The drawn part and the balance are separate documents even in an insurer's case, so the
        // insurer's invoice does not contain what the patient paid.
        QVERIFY(discharge.doc_number != byDeposit->doc_number);
    }
    // With the stay fully covered there is no balance to bill, so a marker is stored instead of a
    // number. The document count rises by one for the deposit's own receipt, and the credit note
    // is counted apart by its type.
    if (type.isEmpty()) {
        QCOMPARE(stored.discharge_settlement_doc, QStringLiteral("COVERED-BY-DEPOSIT"));
        QVERIFY(discharge.doc_number.isEmpty());
        QCOMPARE(postingsOf(*fresh).documents, before + 1);
        QCOMPARE(int(fresh->listDocuments(kTenant, QStringLiteral("credit_note")).size()), 1);
        return;
    }
    QCOMPARE(discharge.doc_type, type);
    QCOMPARE(discharge.status, type == QLatin1String("invoice") ? QStringLiteral("sent") : QStringLiteral("paid"));
    QCOMPARE(discharge.payment_method, payment);
    QCOMPARE(discharge.grand_total, balance);
    // A cash stay with a deposit leaves three receipts: the one for the deposit on admission, the
    // one for the part it paid, and the balance. Otherwise there is one document of the type asked
    // for.
    QCOMPARE(int(fresh->listDocuments(kTenant, type).size()),
             type == QLatin1String("receipt") && deposit > 0 ? 3 : 1);
    QCOMPARE(postingsOf(*fresh).documents, before + 1 + (drawn > 0 ? 1 : 0));
    QCOMPARE(stored.discharge_settlement_doc, discharge.doc_number);
    QCOMPARE(discharge.notes, QStringLiteral("Ward Discharge Final Clearance WRD-ADM-0001 (Ward 3 · Bed 12 · %1d · Cleared by "
                                             "Attending Clinician)")
                                  .arg(std::max(days, 1)));
}

// The refusals on admission and on discharge, in the order the checks are made. The stay is then
// discharged once, and a second discharge must not touch it.
void TestWorkflowContracts::wardRefusals()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QString error;
    MedicalWardAdmission cheap;
    cheap.patient_name = QStringLiteral("Baraka Otieno");
    cheap.ward_and_bed_label = QStringLiteral("Ward 3");
    cheap.daily_bed_rate = 0.01;
    QVERIFY(!fresh->admitMedicalWardPatient(kTenant, cheap, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Enter patient name, ward/bed label, and daily bed tariff."));
    // The clearance is asked for before any admission is looked up.
    QVERIFY(!fresh->dischargeMedicalWardPatient(kTenant, QStringLiteral("no-such-id"), 4, 0, 0,
                                                QStringLiteral("   "), QStringLiteral("cash_receipt"),
                                                QString(), nullptr, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Ward Discharge Gate Blocked: Attending clinician / nurse discharge clearance sign-off is required."));
    // A copy with a proper rate is admitted, so the rate was the only thing wrong with the first.
    // It gets number 0001, as the refused admission used none.
    MedicalWardAdmission a = cheap;
    a.daily_bed_rate = 6500;
    a.interim_deposit_paid = 0;
    QVERIFY(fresh->admitMedicalWardPatient(kTenant, a, QString(), nullptr, &error));
    QVERIFY(fresh->dischargeMedicalWardPatient(kTenant, a.id, 4, 0, 0, QStringLiteral("Nurse Achieng"),
                                               QStringLiteral("cash_receipt"), QString(), nullptr, nullptr,
                                               &error));
    // The second discharge claims 9 days. Had it been accepted, the stay would have grown and a
    // further receipt would exist; both are checked below.
    QVERIFY(!fresh->dischargeMedicalWardPatient(kTenant, a.id, 9, 0, 0, QStringLiteral("Nurse Achieng"),
                                                QStringLiteral("cash_receipt"), QString(), nullptr, nullptr,
                                                &error));
    QCOMPARE(error, QStringLiteral("Ward admission WRD-ADM-0001 is already discharged and cleared."));
    QCOMPARE(fresh->loadMedicalWardAdmissions(kTenant).front().bed_days_stayed, 4);
    QCOMPARE(postingsOf(*fresh).documents, 1);
}

// ---- waste skips ----

void TestWorkflowContracts::wasteManifest_data()
{
    // Swaps cost 14000 each and tipping 900 a tonne: 2 x 14000 + 6.5 x 900 = 33850. No swaps count
    // as one, so a collection is billed at least 14000.
    QTest::addColumn<int>("swaps");
    QTest::addColumn<double>("tonnes");
    QTest::addColumn<QString>("ticket");
    QTest::addColumn<bool>("gate");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("total");
    QTest::newRow("swaps and tipping") << 2 << 6.5 << QStringLiteral("DND-4471") << true << QString() << 2 << 33850.0;
    QTest::newRow("no swaps is one, no tipping") << 0 << 0.0 << QStringLiteral("DND-4471") << true << QString() << 1 << 14000.0;
    // 0.00001 tonnes is worth 0.009, too little for a line of its own, yet it is part of the
    // total. The invoice then has one line and a total of 14000.009.
    QTest::newRow("a trace of tipping bills no line") << 1 << 0.00001 << QStringLiteral("DND-4471") << true << QString() << 1
                                                      << 14000.009;
    // A ticket made only of spaces counts as none. With the gate off the next row is billed
    // without a ticket: 14000 + 900 = 14900.
    QTest::newRow("no ticket, gate on")
        << 1 << 1.0 << QStringLiteral("  ") << true
        << QStringLiteral("Waste Disposal Gate Blocked: Licensed landfill weighbridge / NEMA tipping ticket reference is "
                          "mandatory before billing.")
        << 0 << 0.0;
    QTest::newRow("no ticket, gate off") << 1 << 1.0 << QString() << false << QString() << 2 << 14900.0;
}

// Records a collection and checks that the gate stops it before anything is saved, or else that
// the invoice, the audit text and the stored manifest agree.
void TestWorkflowContracts::wasteManifest()
{
    QFETCH(int, swaps);
    QFETCH(double, tonnes);
    QFETCH(QString, ticket);
    QFETCH(bool, gate);
    QFETCH(QString, refusal);
    QFETCH(int, lines);
    QFETCH(double, total);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    WasteSkipManifest m;
    m.client_estate_or_factory = QStringLiteral("Athi River EPZ");
    m.skip_bin_size_and_truck = QStringLiteral("8m³ skip · KCB 221T");
    m.skip_swaps_count = swaps;
    m.rate_per_skip_swap = 14000;
    m.landfill_tipping_tonnes = tonnes;
    m.tipping_fee_per_tonne = 900;
    m.nema_disposal_ticket_ref = ticket;
    FinancialDocument invoice;
    QString error;
    const bool ok = fresh->recordWasteSkipManifest(kTenant, m, gate, &invoice, &error);
    if (!refusal.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(error, refusal);
        QCOMPARE(postingsOf(*fresh).documents, 0);
        QCOMPARE(storedList(*fresh, "waste_skip_manifests_").size(), 0);
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(invoice.doc_type, QStringLiteral("invoice"));
    QCOMPARE(invoice.line_items.size(), lines);
    QCOMPARE(invoice.line_items.front().qty, double(std::max(swaps, 1)));
    QVERIFY(std::abs(invoice.grand_total - total) < 1e-9);
    // The ticket is printed as it was given, so in the row with the gate off nothing follows the
    // word Ticket. The tonnes are shown to one decimal, where the trace amount reads 0.0.
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Disposed WST-SKP-0001 (Athi River EPZ · %1t · Ticket %2)")
                                              .arg(tonnes, 0, 'f', 1)
                                              .arg(ticket));
    QCOMPARE(fresh->loadWasteSkipManifests(kTenant).front().invoice_doc_number, invoice.doc_number);
}

// ---- honey ----

void TestWorkflowContracts::honeyBatch_data()
{
    // Jars are honey in grams over the jar size: 84000 / 500 = 168. Honey may exceed the 120 kg of
    // comb by a rounding error, as 120.00005 does, but not by a gram.
    QTest::addColumn<double>("honey");
    QTest::addColumn<double>("moisture");
    QTest::addColumn<double>("jarGrams");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("jars");
    const QString input = QStringLiteral("Enter beekeeper/apiary name, raw comb kg, extracted clean honey kg (<= comb kg), and buy rate.");
    QTest::newRow("bottled") << 84.0 << 17.5 << 500.0 << QString() << 168;
    QTest::newRow("as much honey as comb") << 120.00005 << 17.5 << 500.0 << QString() << 240;
    QTest::newRow("more honey than comb") << 120.001 << 17.5 << 500.0 << input << 0;
    // 19.0 is above the batch's limit of 18.5 and is refused. A reading of 0 in the next row is
    // taken as not measured and passes, although the gate is on.
    QTest::newRow("too moist")
        << 84.0 << 19.0 << 500.0
        << QStringLiteral("Honey Moisture QC Blocked: Refractometer reading 19.0% exceeds safe fermentation limit 18.5%.") << 0;
    QTest::newRow("no reading passes") << 84.0 << 0.0 << 500.0 << QString() << 168;
    QTest::newRow("no jar size, nothing stocked") << 84.0 << 17.5 << 0.0 << QString() << 0;
}

// Buys comb, bottles the honey and checks the voucher, the stock and the batch that links them.
// The gate is on in every row, so the moisture alone decides whether it blocks.
void TestWorkflowContracts::honeyBatch()
{
    QFETCH(double, honey);
    QFETCH(double, moisture);
    QFETCH(double, jarGrams);
    QFETCH(QString, refusal);
    QFETCH(int, jars);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    ApiaryHoneyBatch b;
    b.beekeeper_or_apiary_name = QStringLiteral("Kitui Beekeepers");
    b.floral_source_and_region = QStringLiteral("Acacia · Kitui");
    b.raw_comb_delivered_kg = 120;
    b.extracted_clean_honey_kg = honey;
    b.buy_rate_per_raw_comb_kg = 450;
    b.moisture_refractometer_pct = moisture;
    b.max_safe_moisture_pct = 18.5;
    b.jar_net_weight_grams = jarGrams;
    // The jar price of 0.5 is under the floor of 1.0, so the stocked item's price checked at the
    // end is the floor.
    b.retail_price_per_jar = 0.5;
    ExpenseBill bill;
    QString error;
    const bool ok = fresh->recordApiaryHoneyBatch(kTenant, b, true, QStringLiteral("M-Pesa"), &bill, &error);
    const Postings p = postingsOf(*fresh);
    if (!refusal.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(error, refusal);
        QCOMPARE(p.expenses, 0);
        QCOMPARE(p.products, 0);
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    // 120 kg of comb at 450: 54000 to the beekeeper, from mobile money.
    QCOMPARE(bill.total_amount, 54000.0);
    QCOMPARE(bill.vendor_name, QStringLiteral("Kitui Beekeepers"));
    // The comb bought is stock in its jars, at what was paid; a batch that
    // fills no jar enters no stock, so its purchase is a cost of goods.
    QCOMPARE(bill.expense_account_code, jars > 0 ? QStringLiteral("1200") : QStringLiteral("5000"));
    QCOMPARE(bill.paid_from_account_code, QStringLiteral("1020"));
    QCOMPARE(bill.notes, QStringLiteral("Apiary Raw Comb Purchase HNY-EXT-0001 — 120.0 kg comb -> %1 kg honey (%2% moisture · %3 jars)")
                             .arg(honey, 0, 'f', 1)
                             .arg(moisture, 0, 'f', 1)
                             .arg(jars));
    QCOMPARE(p.expenses, 1);
    QCOMPARE(p.documents, 0);
    const ApiaryHoneyBatch stored = fresh->loadApiaryHoneyBatches(kTenant).front();
    QCOMPARE(stored.payout_voucher_ref, bill.ref_number);
    QCOMPARE(stored.status, QStringLiteral("bottled_qc_passed"));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Extracted HNY-EXT-0001 (%1% moisture · %2 jars · Payout 54000)")
                                              .arg(moisture, 0, 'f', 1)
                                              .arg(jars));
    // A batch without a jar size is still paid for and saved as passed; only the stock item and
    // the link to it are absent.
    if (jars == 0) {
        QCOMPARE(p.products, 0);
        QVERIFY(stored.bottled_stock_item_id.isEmpty());
        return;
    }
    const InventoryItem item = fresh->listInventoryItems(kTenant, false).front();
    QCOMPARE(item.sku, QStringLiteral("HNY-HNY-EXT-0001"));
    QCOMPARE(item.name, QStringLiteral("Pure Acacia · Kitui Honey (500g Jar · HNY-EXT-0001)"));
    QCOMPARE(item.unit, QStringLiteral("jars"));
    QCOMPARE(item.stock_qty, double(jars));
    QCOMPARE(item.unit_price, 1.0);
    // The cost per jar is 54000 / 168, about 321.43, and does not come out even. Multiplied back
    // by the jars it must give the purchase price to within half a cent.
    QVERIFY(std::abs(item.cost_price * item.stock_qty - 54000.0) < 0.005);
    QCOMPARE(stored.bottled_stock_item_id, item.id);
}

// ---- hostels ----

void TestWorkflowContracts::hostelStay_data()
{
    // The refund is the caution money of 5000 less the damage, but not below 0: 1800 leaves 3200
    // and 7000 leaves nothing. A negative damage counts as none and returns it all.
    QTest::addColumn<double>("damage");
    QTest::addColumn<QString>("refund");
    QTest::newRow("damage within the caution") << 1800.0 << QStringLiteral("3200");
    QTest::newRow("damage above the caution") << 7000.0 << QStringLiteral("0");
    QTest::newRow("clean") << 0.0 << QStringLiteral("5000");
    QTest::newRow("a negative deduction is none") << -50.0 << QStringLiteral("5000");
}

// Allocates a bed, tries to clear it without a sign-off, clears it properly, and tries once more.
// The refused attempt in between must leave the allocation open for the real one.
void TestWorkflowContracts::hostelStay()
{
    QFETCH(double, damage);
    QFETCH(QString, refund);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    StudentHostelAllocation a;
    a.student_name_and_reg_no = QStringLiteral("Wanjiru · ENG-221");
    a.hostel_block_and_bed = QStringLiteral("Block C · Bed 4");
    a.semester_label = QStringLiteral("Sem 1 2027");
    a.semester_rent_fee = 28000;
    a.utilities_flat_fee = 3500;
    a.caution_deposit_held = 5000;
    FinancialDocument invoice;
    QString error;
    QVERIFY2(fresh->allocateStudentHostelRoom(kTenant, a, &invoice, &error), qPrintable(error));
    // Rent of 28000 and utilities of 3500 make 31500 on two lines. The caution money of 5000 is
    // named in the notes but not charged, because it is to be given back.
    QCOMPARE(invoice.grand_total, 31500.0);
    QCOMPARE(invoice.line_items.size(), 2);
    QCOMPARE(invoice.notes, QStringLiteral("Hostel Bed Allocation HST-RM-0001 (Block C · Bed 4 · Sem 1 2027 · Refundable Caution "
                                           "Deposit Held: KES 5000)"));
    QCOMPARE(a.status, QStringLiteral("allocated_active"));

    QVERIFY(!fresh->clearStudentHostelAllocation(kTenant, a.id, QStringLiteral("  "), damage, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Hostel Room Clearance Gate Blocked: Housekeeper / Warden room inspection sign-off is required."));
    FinancialDocument receipt;
    QVERIFY2(fresh->clearStudentHostelAllocation(kTenant, a.id, QStringLiteral(" Hostel Warden "), damage, QString(), &receipt,
                                                 &error),
             qPrintable(error));
    const StudentHostelAllocation stored = fresh->loadStudentHostelAllocations(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("cleared_checked_out"));
    QCOMPARE(stored.warden_clearance_sign_off, QStringLiteral("Hostel Warden"));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Cleared HST-RM-0001 (Damage %1 · Caution Refund %2 · Warden Hostel Warden)")
                                              .arg(std::max(damage, 0.0), 0, 'f', 0)
                                              .arg(refund));
    if (damage > 0) {
        // The receipt is for the full damage, 7000 in the second row, although only 5000 was held;
        // the deposit limits the refund and not the charge.
        QCOMPARE(receipt.grand_total, damage);
        QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
        QCOMPARE(receipt.notes, QStringLiteral("Hostel Room Clearance Damage Deduction HST-RM-0001 (Warden: Hostel Warden · "
                                               "Caution Refundable: KES %1)")
                                    .arg(refund));
        QCOMPARE(stored.clearance_settlement_doc, receipt.doc_number);
    } else {
        // With no damage no receipt is made, and a marker is stored where the receipt number would
        // be, so a cleared allocation has that field filled either way.
        QVERIFY(receipt.doc_number.isEmpty());
        QCOMPARE(stored.clearance_settlement_doc, QStringLiteral("CLEAN-CAUTION-REFUND"));
    }
    QVERIFY(!fresh->clearStudentHostelAllocation(kTenant, a.id, QStringLiteral("Hostel Warden"), 0, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Hostel allocation HST-RM-0001 has already been cleared."));
}

// ---- container depot ----

void TestWorkflowContracts::depotRelease_data()
{
    // The box stays 9 days. Days beyond the free ones cost 8500 each, and lifting costs 12000: 5 x
    // 8500 + 12000 = 54500. The number of chargeable days cannot go below 0 or above the days
    // stayed.
    QTest::addColumn<int>("freeDays");
    QTest::addColumn<double>("reefer");
    QTest::addColumn<QString>("ro");
    QTest::addColumn<bool>("gate");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("chargeable");
    QTest::addColumn<double>("charge");
    QTest::newRow("five days over") << 4 << 0.0 << QStringLiteral("KRA-RO-551") << true << QString() << 5 << 54500.0;
    // The cooling fee runs for all 9 days and not for the 5 chargeable ones: 9 x 1000 on top of
    // 54500 gives 63500.
    QTest::newRow("reefer every day") << 4 << 1000.0 << QStringLiteral("KRA-RO-551") << true << QString() << 5 << 63500.0;
    QTest::newRow("more free days than stayed") << 12 << 0.0 << QStringLiteral("KRA-RO-551") << true << QString() << 0 << 12000.0;
    QTest::newRow("negative free days are none") << -2 << 0.0 << QStringLiteral("KRA-RO-551") << true << QString() << 9 << 88500.0;
    QTest::newRow("no release order")
        << 4 << 0.0 << QStringLiteral(" ") << true
        << QStringLiteral("ICD Gate-Out Blocked: Valid Customs Release Order / DO reference is mandatory before container lift-off.")
        << 0 << 0.0;
    QTest::newRow("no release order, gate off") << 4 << 0.0 << QString() << false << QString() << 5 << 54500.0;
}

// Releases a container and checks that the receipt, its notes and the audit text use the same
// number of days and the same charge. A blank release order stops it while the gate is on.
void TestWorkflowContracts::depotRelease()
{
    QFETCH(int, freeDays);
    QFETCH(double, reefer);
    QFETCH(QString, ro);
    QFETCH(bool, gate);
    QFETCH(QString, refusal);
    QFETCH(int, chargeable);
    QFETCH(double, charge);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    ContainerDepotReleaseOrder o;
    o.consignee_or_clearing_agent = QStringLiteral("Siginon Freight");
    o.container_number_and_size = QStringLiteral("MSKU 1234567 · 40HC");
    o.free_storage_days_allowed = freeDays;
    o.total_days_in_yard = 9;
    o.daily_demurrage_rate = 8500;
    o.reefer_plugin_daily_fee = reefer;
    o.handling_lift_on_off_fee = 12000;
    o.customs_release_order_ref = ro;
    FinancialDocument receipt;
    QString error;
    const bool ok = fresh->recordContainerDepotReleaseOrder(kTenant, o, gate, QString(), &receipt, &error);
    if (!refusal.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(error, refusal);
        QCOMPARE(postingsOf(*fresh).documents, 0);
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(receipt.grand_total, charge);
    QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(receipt.notes, QStringLiteral("ICD Container Gate-Out ICD-CNT-0001 (MSKU 1234567 · 40HC · Customs RO %1 · %2 chargeable days)")
                                .arg(ro)
                                .arg(chargeable));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Gated out ICD-CNT-0001 (MSKU 1234567 · 40HC · RO %1 · KES %2)")
                                              .arg(ro)
                                              .arg(charge, 0, 'f', 0));
    // The release orders come back through a loader named after demurrage, so this is the call to
    // use when looking for stored ContainerDepotReleaseOrder records.
    QCOMPARE(fresh->loadContainerDepotDemurrage(kTenant).front().status, QStringLiteral("gated_out_cleared"));
}

// ---- dairy intake ----

namespace {

// A delivery of 400 litres at 52 costs 20800. The selling price is left at 0 so that the stocked
// item shows the floor price of 1.0, and the density and alcohol result decide whether the milk is
// taken.
DairyChillingIntake milk(double density, bool alcoholPassed, double loss)
{
    DairyChillingIntake m;
    m.farmer_or_coop_supplier_name = QStringLiteral("Githunguri Dairy");
    m.chiller_tank_and_route = QStringLiteral("Tank 2 · Route K");
    m.raw_milk_delivered_liters = 400;
    m.cooling_evap_loss_percent = loss;
    m.lactometer_density_reading = density;
    m.min_safe_lactometer_density = 1.028;
    m.alcohol_clot_test_passed = alcoholPassed;
    m.buy_rate_per_liter = 52;
    m.bulk_chilled_sell_price_per_liter = 0;
    return m;
}

} // namespace

void TestWorkflowContracts::dairyIntake_data()
{
    // Chilled volume is 400 litres less the loss: 2.5 percent leaves 390. The loss is held between
    // 0 and 25 percent, so 40 leaves 300 and -5 leaves the full 400.
    QTest::addColumn<double>("density");
    QTest::addColumn<bool>("alcohol");
    QTest::addColumn<double>("loss");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<double>("chilled");
    QTest::newRow("accepted") << 1.029 << true << 2.5 << QString() << 390.0;
    // 0.000005 below the minimum density still passes, whereas the 1.0279 of the next row is
    // 0.0001 below and does not.
    QTest::newRow("a hair under the minimum passes") << 1.027995 << true << 2.5 << QString() << 390.0;
    // The message prints three decimals, so 1.0279 reads as 1.028 and looks equal to the minimum
    // it failed. The decision is made on the unrounded reading.
    QTest::newRow("thin milk")
        << 1.0279 << true << 2.5
        << QStringLiteral("Dairy Quality Gate Blocked: Failed alcohol acidity test or lactometer density 1.028 below minimum 1.028.")
        << 0.0;
    QTest::newRow("a failed alcohol test")
        << 1.029 << false << 2.5
        << QStringLiteral("Dairy Quality Gate Blocked: Failed alcohol acidity test or lactometer density 1.029 below minimum 1.028.")
        << 0.0;
    QTest::newRow("loss capped at a quarter") << 1.029 << true << 40.0 << QString() << 300.0;
    QTest::newRow("a negative loss is none") << 1.029 << true << -5.0 << QString() << 400.0;
}

// Takes in one delivery and checks that payment, stock, stored intake and audit entry tell the
// same story. A refused delivery must be neither paid for nor stocked.
void TestWorkflowContracts::dairyIntake()
{
    QFETCH(double, density);
    QFETCH(bool, alcohol);
    QFETCH(double, loss);
    QFETCH(QString, refusal);
    QFETCH(double, chilled);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    DairyChillingIntake m = milk(density, alcohol, loss);
    ExpenseBill bill;
    QString error;
    const bool ok = fresh->recordDairyChillingIntake(kTenant, m, true, QStringLiteral("M-Pesa"), &bill, &error);
    const Postings p = postingsOf(*fresh);
    if (!refusal.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(error, refusal);
        QCOMPARE(p.expenses, 0);
        QCOMPARE(p.products, 0);
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    // 400 litres at 52 a litre, paid from the M-Pesa till.
    QCOMPARE(bill.total_amount, 20800.0);
    QCOMPARE(bill.vendor_name, QStringLiteral("Githunguri Dairy"));
    QCOMPARE(bill.payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(bill.paid_from_account_code, QStringLiteral("1020"));
    QCOMPARE(bill.notes, QStringLiteral("Dairy Chiller Raw Milk Intake DYR-CLG-0001 — 400.0L raw -> %1L chilled (SG %2)")
                             .arg(chilled, 0, 'f', 1)
                             .arg(density, 0, 'f', 3));
    const InventoryItem item = fresh->listInventoryItems(kTenant, false).front();
    QCOMPARE(item.sku, QStringLiteral("MLK-DYR-CLG-0001"));
    QCOMPARE(item.name, QStringLiteral("Chilled Bulk Milk 4C (Tank 2 · Route K · DYR-CLG-0001)"));
    QCOMPARE(item.unit, QStringLiteral("L"));
    QVERIFY(std::abs(item.stock_qty - chilled) < 1e-9);
    QCOMPARE(item.unit_price, 1.0);
    const DairyChillingIntake stored = fresh->loadDairyChillingIntakes(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("chilled_accepted"));
    QCOMPARE(stored.payout_voucher_ref, bill.ref_number);
    QCOMPARE(stored.chilled_stock_item_id, item.id);
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Chilled DYR-CLG-0001 (%1L net · SG %2 · Payout 20800)")
                                              .arg(chilled, 0, 'f', 1)
                                              .arg(density, 0, 'f', 3));
}

// The three tables stand for different stages of an intake. The last row breaks the audit entry,
// which shows that an intake that cannot be logged is not kept either.
void TestWorkflowContracts::faultLeavesNothingOfAMilkIntake_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::newRow("the expense") << QStringLiteral("expenses_bills")
                                 << QStringLiteral("Failed to post dairy farmer milk purchase voucher.");
    QTest::newRow("the stock item") << QStringLiteral("inventory_items") << QStringLiteral("Failed to add the chilled milk to stock.");
    QTest::newRow("the audit row") << QStringLiteral("security_audit_log") << QString();
}

// Breaks one write, tries an intake, and checks the caller's record as well as the vault for
// leftovers from the stages that had already gone through.
void TestWorkflowContracts::faultLeavesNothingOfAMilkIntake()
{
    QFETCH(QString, table);
    QFETCH(QString, message);
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->failWritesTo(table.toUtf8().constData()));
    // Density, alcohol result and loss are those of the accepted row in the intake test, so the
    // broken table is the only reason for this call to fail.
    DairyChillingIntake m = milk(1.029, true, 2.5);
    QString error;
    QVERIFY(!fresh->recordDairyChillingIntake(kTenant, m, true, QStringLiteral("M-Pesa"), nullptr, &error));
    if (!message.isEmpty()) QCOMPARE(error, message);
    // The voucher and stock references must be blank again in the caller's object, or a retry or a
    // screen showing it would refer to rows that were rolled back.
    QVERIFY(m.payout_voucher_ref.isEmpty());
    QVERIFY(m.chilled_stock_item_id.isEmpty());
    QVERIFY(fresh->exec("DROP TRIGGER temp.fault_insert; DROP TRIGGER temp.fault_update;"));
    const Postings p = postingsOf(*fresh);
    QCOMPARE(p.expenses, 0);
    QCOMPARE(p.products, 0);
    QCOMPARE(storedList(*fresh, "dairy_chilling_intakes_").size(), 0);
}

// The guiless variant starts only a core application, enough for tests without windows. The moc
// include that follows is needed because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestWorkflowContracts)
#include "tst_workflowcontracts.moc"
