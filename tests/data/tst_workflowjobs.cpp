// One-step jobs and batches on the workflow engine, driven through their
// table entries as the desks fill them: every worked case of the service
// desks with its exact document (kind, lines, total, texts), every gate and
// input rule refusing with nothing stored, the processing batches with their
// new stock items and supplier payouts, and a fault at any of an action's
// writes leaving none of them.
#include "FreshVault.h"
#include "WorkflowFixture.h"

#include "data/VaultDatabase.h"
#include "records/LedgerAccounts.h"

#include <QTest>

#include <cmath>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The desk's sample record with the case's own values over it.
QJsonObject recordFor(const QString &operation, const QString &overrides)
{
    QJsonObject record = sampleRecord(operation);
    const QJsonObject extra = QJsonDocument::fromJson(overrides.toUtf8()).object();
    for (auto it = extra.begin(); it != extra.end(); ++it) record.insert(it.key(), it.value());
    return record;
}

WorkflowArgs argsFor(bool gate, const QString &method)
{
    WorkflowArgs args;
    args.flag[0] = gate;
    args.text[0] = method;
    return args;
}

// A document's lines as "qty×price; …", the way the cases write them.
QString linesOf(const FinancialDocument &doc)
{
    QStringList out;
    for (const DocumentLineItem &line : doc.line_items)
        out << QStringLiteral("%1×%2").arg(QString::number(line.qty, 'g', 10), QString::number(line.unit_price, 'g', 10));
    return out.join(QStringLiteral("; "));
}

struct Run {
    bool ok = false;
    QString error;
    QJsonObject record;
    FinancialDocument doc;
};

Run runEntry(VaultDatabase &vault, const QString &operation, const QString &overrides, bool gate,
             const QString &method = QStringLiteral("M-Pesa"))
{
    Run run;
    run.record = recordFor(operation, overrides);
    const WorkflowEntry *entry = findWorkflowEntry(operation);
    if (!entry || !entry->create) {
        run.error = QStringLiteral("no create row named %1").arg(operation);
        return run;
    }
    run.ok = entry->create(vault, kTenant, run.record, argsFor(gate, method), &run.doc, &run.error);
    return run;
}

} // namespace

class TestWorkflowJobs : public QObject {
    Q_OBJECT

private slots:
    void workedJob_data();
    void workedJob();
    void refusedWithNothingStored_data();
    void refusedWithNothingStored();
    void stockedBatch_data();
    void stockedBatch();
    void faultLeavesNothingOfAJob_data();
    void faultLeavesNothingOfAJob();
};

void TestWorkflowJobs::workedJob_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("overrides");
    QTest::addColumn<bool>("gate");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("kind"); // empty: no document
    QTest::addColumn<QString>("paidBy"); // the document's payment method; empty: not checked
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("audit");
    QTest::addColumn<QString>("status");
    const QString mpesa = QStringLiteral("M-Pesa");

    QTest::newRow("quarry 32 t gross, 12 t tare")
        << "recordQuarryAggregateDispatch" << R"({"aggregate_grade_and_truck":"20mm Ballast · KCB 123X","mining_royalty_cess_per_tonne":150})"
        << true << mpesa << "invoice" << "" << 40000.0 << "20×1850; 20×150"
        << "Quarry Weighbridge Dispatch QRY-BAL-0001 (20mm Ballast · KCB 123X · 20.0t net · Cert WM-7781)"
        << "Dispatched QRY-BAL-0001 (20.0t · KES 40000)" << "dispatched_billed";
    QTest::newRow("quarry negative tare, no cess")
        << "recordQuarryAggregateDispatch" << R"({"aggregate_grade_and_truck":"Dust","tare_truck_tonnes":-3,"mining_royalty_cess_per_tonne":0})"
        << true << mpesa << "invoice" << "" << 59200.0 << "32×1850"
        << "Quarry Weighbridge Dispatch QRY-BAL-0001 (Dust · 32.0t net · Cert WM-7781)"
        << "Dispatched QRY-BAL-0001 (32.0t · KES 59200)" << "dispatched_billed";

    const char *berth = R"({"berth_pier_and_slip":"Pier 2 · Slip 14","shore_power_kwh_used":150,"rate_per_shore_kwh":35,"slipway_haul_out_fee":18000)";
    QTest::newRow("marina 42 ft for 5 nights")
        << "recordMarinaYachtBerth" << QString::fromUtf8(berth) + "}" << true << mpesa << "receipt" << "M-Pesa" << 48450.0 << "1×48450"
        << "Marina Berth & Shore Power MAR-BRH-0001 (Pier 2 · Slip 14 · 42ft × 5n · Clearance KMA-DEP-88)"
        << "Cleared MAR-BRH-0001 (MV Kilindini · Capt Ali · KES 48450)" << "cleared_departed";
    QTest::newRow("marina under a foot, no nights read as one")
        << "recordMarinaYachtBerth" << QString::fromUtf8(berth) + R"(,"vessel_length_overall_ft":0.4,"mooring_nights":0})" << true << mpesa
        << "receipt" << "" << 23370.0 << "1×23370"
        << "Marina Berth & Shore Power MAR-BRH-0001 (Pier 2 · Slip 14 · 0ft × 1n · Clearance KMA-DEP-88)"
        << "Cleared MAR-BRH-0001 (MV Kilindini · Capt Ali · KES 23370)" << "cleared_departed";
    QTest::newRow("marina gate off, no clearance")
        << "recordMarinaYachtBerth" << QString::fromUtf8(berth) + R"(,"harbor_master_clearance_ref":"  "})" << false << mpesa
        << "receipt" << "" << 48450.0 << "1×48450"
        << "Marina Berth & Shore Power MAR-BRH-0001 (Pier 2 · Slip 14 · 42ft × 5n · Clearance   )"
        << "Cleared MAR-BRH-0001 (MV Kilindini · Capt Ali · KES 48450)" << "cleared_departed";

    QTest::newRow("advocate fee note beside the escrow")
        << "recordAdvocateClientTrustMatter" << R"({"client_trust_escrow_held":500000})" << true << mpesa << "invoice" << "" << 155000.0 << "1×155000"
        << "Advocate Fee Note LAW-TRN-0001 (PC Adv Mwangi · LSK/2026/118 · Client Escrow Held: KES 500000 · Trust Bal Remaining: 345000)"
        << "Billed LAW-TRN-0001 (PC Adv Mwangi · LSK/2026/118 · Fee 155000 · Trust Rem 345000)" << "scale_fee_billed";
    QTest::newRow("advocate negative fee, small escrow")
        << "recordAdvocateClientTrustMatter"
        << R"({"client_trust_escrow_held":200,"advocate_scale_legal_fee":-500,"court_and_registry_disbursements":1000})" << true << mpesa
        << "invoice" << "" << 1000.0 << "1×1000"
        << "Advocate Fee Note LAW-TRN-0001 (PC Adv Mwangi · LSK/2026/118 · Client Escrow Held: KES 200 · Trust Bal Remaining: 0)"
        << "Billed LAW-TRN-0001 (PC Adv Mwangi · LSK/2026/118 · Fee 1000 · Trust Rem 0)" << "scale_fee_billed";

    const char *folio = R"({"tent_or_cottage_label":"Tent 4","child_guests_count":1,"child_per_night_rate":9000,"conservancy_park_levy_per_person_night":4000,"game_drive_and_bush_dinner_extras":14000)";
    QTest::newRow("lodge 2 adults, 1 child, 3 nights")
        << "recordSafariLodgeFolio" << QString::fromUtf8(folio) + "}" << false << mpesa << "receipt" << "M-Pesa" << 185000.0
        << "1×135000; 1×36000; 1×14000" << "Safari Lodge Guest Folio LDG-SAF-0001 (Tent 4 · 2A/1C × 3n)"
        << "Settled LDG-SAF-0001 (The Mullers · DE · KES 185000)" << "checked_out_settled";
    QTest::newRow("lodge no adults read as one, no levy, a cent of extras")
        << "recordSafariLodgeFolio"
        << QString::fromUtf8(folio) + R"(,"adult_guests_count":0,"child_guests_count":0,"conservancy_park_levy_per_person_night":0,"game_drive_and_bush_dinner_extras":0.01})"
        << false << mpesa << "receipt" << "" << 54000.01 << "1×54000" << "Safari Lodge Guest Folio LDG-SAF-0001 (Tent 4 · 1A/0C × 3n)"
        << "Settled LDG-SAF-0001 (The Mullers · DE · KES 54000)" << "checked_out_settled";

    QTest::newRow("charging 48 kWh, 10 idle minutes billed")
        << "recordEvChargingSession"
        << R"({"charger_bay_and_connector":"Bay 3 · CCS2","idle_overstay_minutes":20,"idle_grace_minutes":10,"idle_penalty_per_minute":25})"
        << false << "" << "receipt" << "M-Pesa" << 2410.0 << "48×45; 10×25"
        << "EV Fast-Charge Session EVS-CHG-0001 (Bay 3 · CCS2 · 48.0 kWh · 10 billable idle min)"
        << "Settled EVS-CHG-0001 (48.0 kWh · KES 2410)" << "settled_disconnected";
    QTest::newRow("charging no energy, negative grace")
        << "recordEvChargingSession"
        << R"({"charger_bay_and_connector":"Bay 1","kwh_energy_delivered":0,"idle_overstay_minutes":20,"idle_grace_minutes":-5,"idle_penalty_per_minute":25})"
        << false << mpesa << "receipt" << "" << 500.0 << "20×25"
        << "EV Fast-Charge Session EVS-CHG-0001 (Bay 1 · 0.0 kWh · 20 billable idle min)"
        << "Settled EVS-CHG-0001 (0.0 kWh · KES 500)" << "settled_disconnected";

    const char *colo = R"({"rack_cage_and_u_count":"Hall A · R14","sla_breach_credit_percent":10,"sla_target_uptime_percent":99.95,"measured_uptime_percent":)";
    QTest::newRow("colocation within the SLA")
        << "recordColocationDatacenterLease" << QString::fromUtf8(colo) + "99.98}" << false << mpesa << "invoice" << "" << 266000.0 << "1×266000"
        << "Data Center Colocation CLD-DTA-0001 (Hall A · R14 · 6.0 kW × PUE 1.40 · Uptime 99.98% · SLA Credit 0)"
        << "Billed CLD-DTA-0001 (Uptime 99.98% · Net 266000)" << "billed_sla_compliant";
    QTest::newRow("colocation short by less than the tolerance")
        << "recordColocationDatacenterLease" << QString::fromUtf8(colo) + "99.949995}" << false << mpesa << "invoice" << "" << 266000.0
        << "1×266000" << "Data Center Colocation CLD-DTA-0001 (Hall A · R14 · 6.0 kW × PUE 1.40 · Uptime 99.95% · SLA Credit 0)"
        << "Billed CLD-DTA-0001 (Uptime 99.95% · Net 266000)" << "billed_sla_compliant";
    QTest::newRow("colocation breach, 80 % credit is half")
        << "recordColocationDatacenterLease" << QString::fromUtf8(colo) + R"(99.94,"sla_breach_credit_percent":80})" << false << mpesa << "invoice"
        << "" << 133000.0 << "1×133000"
        << "Data Center Colocation CLD-DTA-0001 (Hall A · R14 · 6.0 kW × PUE 1.40 · Uptime 99.94% · SLA Credit 133000)"
        << "Billed CLD-DTA-0001 (Uptime 99.94% · Net 133000)" << "billed_with_sla_credit";
    QTest::newRow("colocation breach, negative credit")
        << "recordColocationDatacenterLease" << QString::fromUtf8(colo) + R"(99.9,"sla_breach_credit_percent":-5})" << false << mpesa << "invoice"
        << "" << 266000.0 << "1×266000"
        << "Data Center Colocation CLD-DTA-0001 (Hall A · R14 · 6.0 kW × PUE 1.40 · Uptime 99.90% · SLA Credit 0)"
        << "Billed CLD-DTA-0001 (Uptime 99.90% · Net 266000)" << "billed_with_sla_credit";
    QTest::newRow("colocation PUE below one")
        << "recordColocationDatacenterLease" << QString::fromUtf8(colo) + R"(99.98,"pue_multiplier":0.8})" << false << mpesa << "invoice" << ""
        << 230000.0 << "1×230000" << "Data Center Colocation CLD-DTA-0001 (Hall A · R14 · 6.0 kW × PUE 0.80 · Uptime 99.98% · SLA Credit 0)"
        << "Billed CLD-DTA-0001 (Uptime 99.98% · Net 230000)" << "billed_sla_compliant";

    QTest::newRow("aviation fuel, hangar and VIP handling")
        << "recordAviationFboHandlingTicket" << R"({"hangar_parking_nights":2,"hangar_nightly_rate":22000,"vip_apron_handling_fee":30000})"
        << true << "" << "receipt" << "Bank Transfer" << 308000.0 << "1×308000"
        << "Aviation FBO Ground Handling AVI-FBO-0001 (CAA KCAA-FP-5521 · 1200L Jet-A1 · 2n Hangar)"
        << "Cleared AVI-FBO-0001 (5Y-SKL · Safarilink · CAA KCAA-FP-5521 · KES 308000)" << "cleared_released";
    QTest::newRow("aviation negative nights read as none")
        << "recordAviationFboHandlingTicket" << R"({"hangar_parking_nights":-2,"hangar_nightly_rate":22000,"vip_apron_handling_fee":30000})"
        << true << mpesa << "receipt" << "M-Pesa" << 264000.0 << "1×264000"
        << "Aviation FBO Ground Handling AVI-FBO-0001 (CAA KCAA-FP-5521 · 1200L Jet-A1 · 0n Hangar)"
        << "Cleared AVI-FBO-0001 (5Y-SKL · Safarilink · CAA KCAA-FP-5521 · KES 264000)" << "cleared_released";

    const char *bus = R"({"route_zone_and_bus":"Zone B · Bus 03","term_label":"Term 2 2026","one_way_term_tariff":11000,)";
    QTest::newRow("school bus paid in full")
        << "recordSchoolBusTransportPass" << QString::fromUtf8(bus) + R"("amount_paid":18000})" << true << mpesa << "receipt" << "M-Pesa" << 18000.0
        << "1×18000" << "School Bus Term Pass SCH-BUS-0001 (Zone B · Bus 03 · Term 2 2026 · Two-Way (Morning & Evening))"
        << "Cleared SCH-BUS-0001 (Imani · Mrs Odera · Zone B · Bus 03)" << "boarding_cleared";
    QTest::newRow("school bus overpaid receipts the tariff")
        << "recordSchoolBusTransportPass" << QString::fromUtf8(bus) + R"("amount_paid":20000})" << true << mpesa << "receipt" << "" << 18000.0
        << "1×18000" << "School Bus Term Pass SCH-BUS-0001 (Zone B · Bus 03 · Term 2 2026 · Two-Way (Morning & Evening))"
        << "Cleared SCH-BUS-0001 (Imani · Mrs Odera · Zone B · Bus 03)" << "boarding_cleared";
    QTest::newRow("school bus One_Way is not one way")
        << "recordSchoolBusTransportPass" << QString::fromUtf8(bus) + R"("trip_direction_mode":"One_Way","amount_paid":11000})" << false << mpesa
        << "receipt" << "" << 11000.0 << "1×11000" << "School Bus Term Pass SCH-BUS-0001 (Zone B · Bus 03 · Term 2 2026 · Two-Way (Morning & Evening))"
        << "Cleared SCH-BUS-0001 (Imani · Mrs Odera · Zone B · Bus 03)" << "balance_pending";
    QTest::newRow("school bus less than a cent owed passes")
        << "recordSchoolBusTransportPass" << QString::fromUtf8(bus) + R"("amount_paid":17999.995})" << true << mpesa << "receipt" << "" << 17999.995
        << "1×17999.995" << "School Bus Term Pass SCH-BUS-0001 (Zone B · Bus 03 · Term 2 2026 · Two-Way (Morning & Evening))"
        << "Cleared SCH-BUS-0001 (Imani · Mrs Odera · Zone B · Bus 03)" << "boarding_cleared";
    QTest::newRow("school bus nothing paid, gate off")
        << "recordSchoolBusTransportPass" << QString::fromUtf8(bus) + R"("amount_paid":0})" << false << mpesa << "" << "" << 0.0 << "" << ""
        << "Cleared SCH-BUS-0001 (Imani · Mrs Odera · Zone B · Bus 03)" << "balance_pending";

    QTest::newRow("tow invoiced to the insurer")
        << "recordRoadsideTowDispatch" << R"({"broken_vehicle_plate_and_location":"KDA 123X · Thika Rd"})" << false << mpesa << "invoice"
        << "Insurer Rescue Claim" << 22000.0 << "1×22000" << "Roadside Flatbed Recovery TOW-RCV-0001 (KDA 123X · Thika Rd · 55.0 km)"
        << "Recovered TOW-RCV-0001 (KDA 123X · Thika Rd · KES 22000)" << "recovered_billed";
    QTest::newRow("tow paid by the owner")
        << "recordRoadsideTowDispatch" << R"({"broken_vehicle_plate_and_location":"KDA 123X · Thika Rd","settlement_mode":"direct_owner_receipt"})"
        << false << "" << "receipt" << "M-Pesa" << 22000.0 << "1×22000"
        << "Roadside Flatbed Recovery TOW-RCV-0001 (KDA 123X · Thika Rd · 55.0 km)"
        << "Recovered TOW-RCV-0001 (KDA 123X · Thika Rd · KES 22000)" << "recovered_billed";

    QTest::newRow("donation against a pledge")
        << "recordChurchNgoDonorEntry" << R"({"tax_exempt_cert_ref":"KRA-TE-118","restricted_fund":false})" << false << mpesa << "receipt" << "M-Pesa" << 40000.0
        << "1×40000" << "Tax-Exempt Donor Receipt CHR-DNR-0001 (Building Fund · Unrestricted Fund · Cert KRA-TE-118)"
        << "Logged CHR-DNR-0001 (Building Fund · Given 40000 · Bal 60000)" << "pledge_active";
    QTest::newRow("restricted gift above the pledge")
        << "recordChurchNgoDonorEntry" << R"({"tax_exempt_cert_ref":"KRA-TE-118","restricted_fund":true,"amount_given_to_date":120000})" << false
        << mpesa << "receipt" << "" << 120000.0 << "1×120000"
        << "Tax-Exempt Donor Receipt CHR-DNR-0001 (Building Fund · Restricted Fund · Cert KRA-TE-118)"
        << "Logged CHR-DNR-0001 (Building Fund · Given 120000 · Bal 0)" << "pledge_fulfilled";
    QTest::newRow("pledge without a gift")
        << "recordChurchNgoDonorEntry" << R"({"amount_given_to_date":-50})" << false << mpesa << "" << "" << 0.0 << "" << ""
        << "Logged CHR-DNR-0001 (Building Fund · Given 0 · Bal 100000)" << "pledge_active";

    QTest::newRow("golf fourball") << "recordGolfClubTeeBooking" << R"({"tee_slot_and_course":"Hole 1 · 07:30"})" << true << mpesa << "receipt"
                                   << "M-Pesa" << 18000.0 << "1×18000"
                                   << "Golf Club Tee Ticket GLF-CLB-0001 (Hole 1 · 07:30 · 4 players · Handicap OK)"
                                   << "Checked-in GLF-CLB-0001 (Karen Fourball · 4 players · KES 18000)" << "checked_in_teed_off";
    QTest::newRow("golf no players read as one")
        << "recordGolfClubTeeBooking" << R"({"tee_slot_and_course":"Hole 1 · 07:30","players_count":0})" << true << mpesa << "receipt" << "" << 7500.0
        << "1×7500" << "Golf Club Tee Ticket GLF-CLB-0001 (Hole 1 · 07:30 · 1 players · Handicap OK)"
        << "Checked-in GLF-CLB-0001 (Karen Fourball · 1 players · KES 7500)" << "checked_in_teed_off";

    QTest::newRow("pet five nights with grooming")
        << "recordPetBoardingKennelStay" << R"({"breed_and_kennel_suite":"Labrador · Suite 3","grooming_spa_addon":3000})" << true << mpesa << "receipt"
        << "M-Pesa" << 15500.0 << "1×15500" << "Pet Boarding & Spa PET-BRD-0001 (Labrador · Suite 3 · 5 nights · Vaccinations Verified)"
        << "Checked-in PET-BRD-0001 (Wanjiru · Simba · 5 nights · KES 15500)" << "checked_in_paid";
    QTest::newRow("pet no nights read as one")
        << "recordPetBoardingKennelStay" << R"({"breed_and_kennel_suite":"Labrador · Suite 3","grooming_spa_addon":0,"nights_booked":0})" << true << mpesa
        << "receipt" << "" << 2500.0 << "1×2500" << "Pet Boarding & Spa PET-BRD-0001 (Labrador · Suite 3 · 1 nights · Vaccinations Verified)"
        << "Checked-in PET-BRD-0001 (Wanjiru · Simba · 1 nights · KES 2500)" << "checked_in_paid";

    QTest::newRow("glazing four openings")
        << "recordGlassAluminumFabOrder" << R"({"profile_and_glass_spec":"KS 50 · 6mm tempered"})" << true << mpesa << "invoice" << "" << 275000.0
        << "22×12500" << "Glass & Aluminum Fabrication GLS-ALU-0001 (KS 50 · 6mm tempered · 22.0 sqm incl. 10% offcut)"
        << "Billed GLS-ALU-0001 (22.0 sqm · KES 275000)" << "certified_glazing_billed";
    QTest::newRow("glazing margin of 55 is 40, no openings is one")
        << "recordGlassAluminumFabOrder" << R"({"profile_and_glass_spec":"KS 50","offcut_waste_margin_pct":55,"window_units_count":0})" << true << mpesa
        << "invoice" << "" << 87500.0 << "7×12500" << "Glass & Aluminum Fabrication GLS-ALU-0001 (KS 50 · 7.0 sqm incl. 55% offcut)"
        << "Billed GLS-ALU-0001 (7.0 sqm · KES 87500)" << "certified_glazing_billed";

    QTest::newRow("site maintenance month")
        << "recordSiteMaintenanceDosingLog" << R"({"service_scope_label":"Pool & Gardens"})" << true << mpesa << "invoice" << "" << 57000.0 << "1×57000"
        << "Site, Pool & Grounds Maintenance LND-MNT-0001 (Pool & Gardens · Signed J. Kariuki)"
        << "Serviced LND-MNT-0001 (Serena Beach · KES 57000)" << "serviced_invoiced";
    QTest::newRow("site maintenance unsigned, gate off")
        << "recordSiteMaintenanceDosingLog" << R"({"service_scope_label":"Pool","supervisor_site_sign_off":"","chemical_dosing_material_fee":-100})"
        << false << mpesa << "invoice" << "" << 45000.0 << "1×45000" << "Site, Pool & Grounds Maintenance LND-MNT-0001 (Pool · Signed )"
        << "Serviced LND-MNT-0001 (Serena Beach · KES 45000)" << "serviced_invoiced";

    QTest::newRow("rug of 120 sq ft") << "recordCarpetRugCleaningTicket" << R"({"rug_material_and_roll_tag":"Persian wool · Tag 77"})" << true << ""
                                      << "receipt" << "M-Pesa" << 11700.0 << "1×11700"
                                      << "Carpet & Rug Cleaning CRP-CLN-0001 (Persian wool · Tag 77 · 120 sq-ft)"
                                      << "Logged CRP-CLN-0001 (Halima · 0722 000111 · 120 sq-ft · KES 11700)" << "washed_tagged_ready";
    QTest::newRow("rug under a foot is one")
        << "recordCarpetRugCleaningTicket" << R"({"rug_material_and_roll_tag":"Mat","area_sq_feet":0.4})" << true << mpesa << "receipt" << "" << 1585.0
        << "1×1585" << "Carpet & Rug Cleaning CRP-CLN-0001 (Mat · 0 sq-ft)" << "Logged CRP-CLN-0001 (Halima · 0722 000111 · 0 sq-ft · KES 1585)"
        << "washed_tagged_ready";

    QTest::newRow("e-waste 320 kg") << "recordEwasteItadManifest" << R"({"asset_lot_summary":"40 laptops"})" << true << mpesa << "invoice" << ""
                                    << 44800.0 << "320×140"
                                    << "ITAD E-Waste Manifest EWS-ITD-0001 (40 laptops · NIST NIST-800-88-441 · NEMA Cleared)"
                                    << "Certified EWS-ITD-0001 (Bidii Bank · 320 kg · NIST NIST-800-88-441)" << "wiped_destroyed_invoiced";
    QTest::newRow("e-waste under a kilo, gate off")
        << "recordEwasteItadManifest" << R"({"asset_lot_summary":"2 phones","gross_ewaste_weight_kg":0.4,"nist_data_wipe_cert_ref":""})" << false
        << mpesa << "invoice" << "" << 140.0 << "1×140" << "ITAD E-Waste Manifest EWS-ITD-0001 (2 phones · NIST  · NEMA Cleared)"
        << "Certified EWS-ITD-0001 (Bidii Bank · 0 kg · NIST )" << "wiped_destroyed_invoiced";

    QTest::newRow("cnc six hours and material")
        << "recordCncFabBureauJob" << R"({"cad_file_and_material_spec":"bracket.step · Al 6061"})" << true << mpesa << "invoice" << "" << 35000.0
        << "1×35000" << "CNC / 3D Fab Order CNC-FAB-0001 (bracket.step · Al 6061 · 6.0 hrs · QC QC Otieno)"
        << "Invoiced CNC-FAB-0001 (Eng. Mutua · 6.0 hrs · KES 35000)" << "qc_passed_invoiced";
    QTest::newRow("cnc a tenth of an hour is a quarter")
        << "recordCncFabBureauJob" << R"({"cad_file_and_material_spec":"pin.stl","spindle_or_print_hours":0.1,"material_stock_mass_fee":0})" << true
        << mpesa << "invoice" << "" << 1125.0 << "1×1125" << "CNC / 3D Fab Order CNC-FAB-0001 (pin.stl · 0.1 hrs · QC QC Otieno)"
        << "Invoiced CNC-FAB-0001 (Eng. Mutua · 0.1 hrs · KES 1125)" << "qc_passed_invoiced";

    QTest::newRow("thirty swaps") << "recordEvBatterySwapLog" << "{}" << true << mpesa << "invoice" << "" << 7500.0 << "30×250"
                                  << "E-Mobility Battery Swap Sub EVB-SWP-0001 (Pack PK-2231 · SOH 88% · 30 swaps)"
                                  << "Dispatched EVB-SWP-0001 (PK-2231 · SOH 88% · KES 7500)" << "healthy_pack_dispatched";
    QTest::newRow("no swaps read as one, pack at exactly 70 %")
        << "recordEvBatterySwapLog" << R"({"swaps_billed_count":0,"measured_soh_percent":70.0})" << true << mpesa << "invoice" << "" << 250.0 << "1×250"
        << "E-Mobility Battery Swap Sub EVB-SWP-0001 (Pack PK-2231 · SOH 70% · 1 swaps)"
        << "Dispatched EVB-SWP-0001 (PK-2231 · SOH 70% · KES 250)" << "healthy_pack_dispatched";

    QTest::newRow("survey of five acres") << "recordLandSurveyDeedJob" << R"({"parcel_lr_and_acreage_spec":"LR 209/1123 · 5 ac"})" << true << mpesa
                                          << "invoice" << "" << 115000.0 << "1×115000"
                                          << "Cadastral Land Survey GIS-SRV-0001 (LR 209/1123 · 5 ac · 5.0 acres · ISK ISK-0921)"
                                          << "Certified GIS-SRV-0001 (Kiambu Developers · 5.0 acres · KES 115000)" << "beacons_certified_invoiced";
    QTest::newRow("survey under a tenth of an acre")
        << "recordLandSurveyDeedJob" << R"({"parcel_lr_and_acreage_spec":"Plot 7","acres_surveyed":0.05})" << true << mpesa << "invoice" << "" << 26800.0
        << "1×26800" << "Cadastral Land Survey GIS-SRV-0001 (Plot 7 · 0.1 acres · ISK ISK-0921)"
        << "Certified GIS-SRV-0001 (Kiambu Developers · 0.1 acres · KES 26800)" << "beacons_certified_invoiced";

    QTest::newRow("cold store twelve pallets, fourteen days")
        << "recordColdStoragePalletLog" << R"({"commodity_and_chamber_id":"Avocado · BF-2"})" << true << mpesa << "invoice" << "" << 85100.0 << "1×85100"
        << "Blast-Freezer Storage CLD-PLT-0001 (Avocado · BF-2 · 12 pallets × 14 days · Core -19.0°C)"
        << "Verified CLD-PLT-0001 (Sunripe Exports · Core -19.0°C · KES 85100)" << "cold_chain_verified_billed";
    QTest::newRow("cold store at exactly -18, no pallets or days read as one")
        << "recordColdStoragePalletLog" << R"({"commodity_and_chamber_id":"Fish · BF-1","core_temp_celsius":-18.0,"pallets_stored_count":0,"days_in_cold_storage":0})"
        << true << mpesa << "invoice" << "" << 9950.0 << "1×9950" << "Blast-Freezer Storage CLD-PLT-0001 (Fish · BF-1 · 1 pallets × 1 days · Core -18.0°C)"
        << "Verified CLD-PLT-0001 (Sunripe Exports · Core -18.0°C · KES 9950)" << "cold_chain_verified_billed";
}

void TestWorkflowJobs::workedJob()
{
    QFETCH(QString, operation);
    QFETCH(QString, overrides);
    QFETCH(bool, gate);
    QFETCH(QString, method);
    QFETCH(QString, kind);
    QFETCH(QString, paidBy);
    QFETCH(double, total);
    QFETCH(QString, lines);
    QFETCH(QString, notes);
    QFETCH(QString, audit);
    QFETCH(QString, status);
    const WorkflowEntry &entry = *findWorkflowEntry(operation);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    const Run run = runEntry(*fresh, operation, overrides, gate, method);
    QVERIFY2(run.ok, qPrintable(run.error));
    const QJsonArray list = storedListOf(*fresh, entry);
    QCOMPARE(list.size(), 1);
    const QJsonObject stored = list.at(0).toObject();
    QCOMPARE(stored.value(QLatin1String("status")).toString(), status);
    QCOMPARE(newestAudit(*fresh).event_type, QString::fromUtf8(entry.auditEvent));
    QCOMPARE(newestAudit(*fresh).summary, audit);
    const Postings p = postingsOf(*fresh);
    QCOMPARE(p.expenses, 0);
    QCOMPARE(p.products, 0);
    if (kind.isEmpty()) {
        QCOMPARE(p.documents, 0);
        QVERIFY(run.doc.doc_number.isEmpty());
        return;
    }
    QCOMPARE(p.documents, 1);
    const FinancialDocument &doc = run.doc;
    QCOMPARE(doc.doc_type, kind);
    QCOMPARE(doc.status, kind == QLatin1String("receipt") ? QStringLiteral("paid") : QStringLiteral("sent"));
    if (!paidBy.isEmpty()) QCOMPARE(doc.payment_method, paidBy);
    QVERIFY2(std::abs(doc.grand_total - total) < 1e-6, qPrintable(QString::number(doc.grand_total, 'f', 4)));
    QCOMPARE(doc.subtotal, doc.grand_total);
    QCOMPARE(doc.tax_total, 0.0);
    QCOMPARE(linesOf(doc), lines);
    QCOMPARE(doc.notes, notes);
    QCOMPARE(doc.customer_name, stored.value(QLatin1String(entry.party)).toString());
    QCOMPARE(stored.value(QLatin1String(entry.link)).toString(), doc.doc_number);
    // The stored document is the one handed back.
    const std::vector<FinancialDocument> listed = fresh->listDocuments(kTenant, kind);
    QCOMPARE(int(listed.size()), 1);
    QCOMPARE(listed.front().doc_number, doc.doc_number);
    QCOMPARE(listed.front().grand_total, doc.grand_total);
}

void TestWorkflowJobs::refusedWithNothingStored_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("overrides");
    QTest::addColumn<bool>("gate");
    QTest::addColumn<QString>("message");
    const auto row = [](const char *name, const char *op, const char *overrides, bool gate, const char *message) {
        QTest::newRow(name) << QString::fromUtf8(op) << QString::fromUtf8(overrides) << gate << QString::fromUtf8(message);
    };
    const char *tannery = "Enter abattoir/butcher supplier, accepted hide count (>0), and buy rate per hide.";
    row("tannery, brine not verified", "recordTanneryHideLot", R"({"salt_curing_brine_verified":false})", true,
        "Tannery Curing Gate Blocked: Raw hides must pass salt-curing preservation check before wet-blue drum intake.");
    row("tannery, every hide rejected", "recordTanneryHideLot", R"({"rejected_putrefied_count":100})", true, tannery);
    row("tannery, a cent a hide", "recordTanneryHideLot", R"({"buy_rate_per_accepted_hide":0.01})", true, tannery);
    row("quarry, tare above gross", "recordQuarryAggregateDispatch", R"({"tare_truck_tonnes":40})", true,
        "Enter contractor client name and valid gross/tare weighbridge tonnage.");
    row("quarry, no weighbridge ticket", "recordQuarryAggregateDispatch", R"({"weighbridge_cert_ref":" "})", true,
        "Quarry Weighbridge Gate Blocked: Valid Weights & Measures calibration / NEMA quarry ticket reference is mandatory.");
    const char *water = "Water Lab QC Blocked: Batch failed ozone microbiological check or TDS reading %1 ppm exceeds safe KEBS limit 250 ppm.";
    row("water, ozone failed", "recordBottledWaterMicroplantBatch", R"({"ozone_micro_lab_passed":false})", true,
        QString::fromUtf8(water).arg(110).toUtf8().constData());
    row("water, just over the limit", "recordBottledWaterMicroplantBatch", R"({"tds_lab_reading_ppm":250.001})", true,
        QString::fromUtf8(water).arg(250).toUtf8().constData());
    row("water, negative reading", "recordBottledWaterMicroplantBatch", R"({"tds_lab_reading_ppm":-4})", true,
        QString::fromUtf8(water).arg(-4).toUtf8().constData());
    row("water, 23 bottles are no case", "recordBottledWaterMicroplantBatch", R"({"pet_preforms_fed_count":23,"blown_reject_preforms":0})", true,
        "Enter water brand/pack size and valid PET preform blow count yielding >= 1 case.");
    const char *gmp =
        "GMP Stability Gate Blocked: Passed stability test and licensed Pharmacist/QA sign-off are mandatory before releasing compounded units.";
    row("compounding, sign-off of spaces", "recordCompoundingGmpBatch", R"({"pharmacist_qa_sign_off":"   "})", true, gmp);
    row("compounding, stability failed", "recordCompoundingGmpBatch", R"({"gmp_stability_passed":false})", true, gmp);
    row("compounding, loss above the bulk", "recordCompoundingGmpBatch", R"({"fill_loss_and_qc_sample_ml":7000})", true,
        "Enter formula name/strength and valid compounded bulk ml yielding >= 1 unit.");
    row("compounding, fill of a cent", "recordCompoundingGmpBatch", R"({"bottle_fill_volume_ml":0.01})", true,
        "Enter formula name/strength and valid compounded bulk ml yielding >= 1 unit.");
    const char *sds = "Chemical SDS Gate Blocked: Verified Material Safety Data Sheet (SDS) & safe flashpoint (>= 21C) required before filling drums.";
    row("paint, flashpoint 20.9", "recordChemicalPaintBatch", R"({"flashpoint_celsius":20.9})", true, sds);
    row("paint, sheet not verified", "recordChemicalPaintBatch", R"({"sds_safety_sheet_verified":false})", true, sds);
    row("paint, 19 L for a 20 L pail", "recordChemicalPaintBatch", R"({"total_blended_liters":59,"tank_wash_shrinkage_liters":40})", true,
        "Enter paint/chemical formula and blended liters yielding >= 1 drum/pail.");
    row("brewery, stamps of spaces", "recordCraftBreweryExciseBatch", R"({"egms_excise_stamp_batch_ref":"  "})", true,
        "Brewery Excise Gate Blocked: Valid KRA EGMS excise stamp batch reference is mandatory before racking/bottling.");
    row("brewery, negative tank", "recordCraftBreweryExciseBatch", R"({"bright_tank_volume_liters":-60})", true,
        "Enter beer/wine style and bright tank volume yielding >= 1 keg/case.");
    row("marina, clearance of spaces", "recordMarinaYachtBerth", R"({"harbor_master_clearance_ref":"  "})", true,
        "Marina Port Clearance Gate Blocked: Harbor Master / KMA departure clearance sign-off is required.");
    row("marina, nothing to bill", "recordMarinaYachtBerth", R"({"rate_per_foot_per_night":0,"rate_per_shore_kwh":0,"slipway_haul_out_fee":0})", false,
        "Enter vessel/captain name and valid berth/slipway tariff.");
    row("advocate, no practising certificate", "recordAdvocateClientTrustMatter", R"({"advocate_name_and_lsk_pc_ref":""})", true,
        "Advocate Practice Gate Blocked: Active LSK Practicing Certificate reference is mandatory before issuing legal fee notes.");
    row("advocate, a cent of disbursements", "recordAdvocateClientTrustMatter",
        R"({"advocate_scale_legal_fee":0,"court_and_registry_disbursements":0.01})", true,
        "Enter client matter title and valid advocate scale fee / disbursements.");
    row("lodge, nothing to bill", "recordSafariLodgeFolio", R"({"adult_per_night_sharing_rate":0,"child_per_night_rate":0,"conservancy_park_levy_per_person_night":0,"game_drive_and_bush_dinner_extras":0})", false,
        "Enter guest name/origin and valid safari lodge room/conservancy tariff.");
    row("charging, no tag", "recordEvChargingSession", R"({"driver_or_fleet_rfid_tag":" "})", false,
        "Enter driver/fleet RFID tag and valid EV kWh session energy.");
    row("colocation, no rack and no power", "recordColocationDatacenterLease", R"({"monthly_rack_space_fee":0,"metered_power_kw_draw":0})", false,
        "Enter enterprise colocation tenant and valid rack/power tariff.");
    const char *fbo = "Aviation FBO Safety Gate Blocked: Jet-A1 water-detection test pass and valid KCAA/CAA flight-plan clearance reference are mandatory.";
    row("aviation, water in the fuel", "recordAviationFboHandlingTicket", R"({"fuel_water_test_passed":false})", true, fbo);
    row("aviation, clearance of spaces", "recordAviationFboHandlingTicket", R"({"caa_flight_plan_clearance_ref":"   "})", true, fbo);
    row("school bus, balance owed", "recordSchoolBusTransportPass", R"({"amount_paid":17000})", true,
        "School Bus Boarding Gate Blocked: Term transport balance KES 1000 remains unpaid.");
    row("tow, nothing to bill", "recordRoadsideTowDispatch",
        R"({"base_hookup_fee":0,"winch_extraction_fee":0,"loaded_tow_distance_km":0})", false,
        "Enter vehicle owner/insurer and valid hook-up / tow distance tariff.");
    row("donation, a cent and no pledge", "recordChurchNgoDonorEntry", R"({"amount_given_to_date":0.01,"pledged_amount":0})", false,
        "Enter donor/member name and valid contribution or pledge amount.");
    row("golf, handicap not verified", "recordGolfClubTeeBooking", R"({"handicap_card_verified":false})", true,
        "Golf Handicap Gate Blocked: Verified member/guest handicap card is required before tee check-in.");
    row("pet, vaccination not verified", "recordPetBoardingKennelStay", R"({"vaccination_cert_verified":false})", true,
        "Pet Vaccination Gate Blocked: Valid Rabies/DHPP vaccination clearance is required before kennel check-in.");
    row("glazing, not certified", "recordGlassAluminumFabOrder", R"({"tempered_safety_certified":false})", true,
        "Glazing Safety Gate Blocked: Toughened / Laminated safety glass certification is mandatory before site dispatch.");
    row("glazing, no rate", "recordGlassAluminumFabOrder", R"({"rate_per_sq_meter_installed":0})", false,
        "Enter client/site name and valid glazing dimensions/rate.");
    const char *dosing = "Site Dosing Safety Gate Blocked: Safe chemical/pH dosing pass and supervisor sign-off are required before billing.";
    row("site, dosing failed", "recordSiteMaintenanceDosingLog", R"({"chlorine_or_pesticide_safe_passed":false})", true, dosing);
    row("site, sign-off of spaces", "recordSiteMaintenanceDosingLog", R"({"supervisor_site_sign_off":"  "})", true, dosing);
    row("rug, inspection not signed", "recordCarpetRugCleaningTicket", R"({"pre_wash_inspection_signed":false})", true,
        "Rug Pre-Inspection Gate Blocked: Signed pre-wash stain & fabric condition inspection is required before intake.");
    row("rug, nothing to bill", "recordCarpetRugCleaningTicket", R"({"rate_per_sq_foot":0,"stain_treatment_addon":0})", true,
        "Enter client name and valid carpet/rug cleaning area and rate.");
    row("e-waste, no wipe certificate", "recordEwasteItadManifest", R"({"nist_data_wipe_cert_ref":""})", true,
        "ITAD Wipe & NEMA Gate Blocked: Valid NIST/DoD wipe certificate and NEMA e-waste permit clearance are required.");
    row("cnc, sign-off of spaces", "recordCncFabBureauJob", R"({"qc_inspector_sign_off":"  "})", true,
        "CAD Tolerance QC Gate Blocked: Passed dimensional tolerance inspection and engineer sign-off are required.");
    row("battery at 69.9 %", "recordEvBatterySwapLog", R"({"measured_soh_percent":69.9})", true,
        "Battery SOH Safety Gate Blocked: Pack State-of-Health below 70% must be quarantined instead of dispatched.");
    row("survey, no surveyor", "recordLandSurveyDeedJob", R"({"licensed_surveyor_isk_ref":""})", true,
        "Surveyor Beacon Gate Blocked: Verified cadastral beacons and Licensed Surveyor (ISK) sign-off are required.");
    row("cold store at -17.9", "recordColdStoragePalletLog", R"({"core_temp_celsius":-17.9})", true,
        "Cold-Chain Core Temp Gate Blocked: Core product temperature must be <= -18.0°C before blast-freezer dispatch.");
    row("cold store, nothing to bill before the gate", "recordColdStoragePalletLog",
        R"({"rate_per_pallet_day":0,"blast_freeze_cycle_fee":0,"core_temp_celsius":5})", true,
        "Enter food exporter/client name and valid pallet-day cold storage fee.");
}

void TestWorkflowJobs::refusedWithNothingStored()
{
    QFETCH(QString, operation);
    QFETCH(QString, overrides);
    QFETCH(bool, gate);
    QFETCH(QString, message);
    const WorkflowEntry &entry = *findWorkflowEntry(operation);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    const Run run = runEntry(*fresh, operation, overrides, gate);
    QVERIFY(!run.ok);
    QCOMPARE(run.error, message);
    // Refused before anything is read: the record comes back as it was sent.
    QVERIFY(run.record.value(QLatin1String("id")).toString().isEmpty());
    QCOMPARE(storedListOf(*fresh, entry).size(), 0);
    const Postings p = postingsOf(*fresh);
    QCOMPARE(p.documents, 0);
    QCOMPARE(p.expenses, 0);
    QCOMPARE(p.products, 0);
    QCOMPARE(auditCount(*fresh, QString::fromUtf8(entry.auditEvent)), 0);
}

void TestWorkflowJobs::stockedBatch_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("overrides");
    QTest::addColumn<QString>("sku");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("cost");
    QTest::addColumn<QString>("link");
    QTest::addColumn<double>("payout"); // 0: no expense
    QTest::addColumn<QString>("expenseNotes");
    QTest::addColumn<QString>("audit");
    const char *hides = R"({"species_and_quality_grade":"Bovine Ox Hide · Grade I")";
    QTest::newRow("tannery 100 hides, 6 rejected")
        << "recordTanneryHideLot" << QString::fromUtf8(hides) + "}" << "WBL-TNR-HID-0001" << "Wet-Blue Leather (Bovine Ox Hide · Grade I · TNR-HID-0001)"
        << "hides" << 94.0 << 1850.0 << 900.0 << "wet_blue_stock_item_id" << 84600.0
        << "Tannery Raw Hide Lot TNR-HID-0001 — 94/100 accepted (Bovine Ox Hide · Grade I)" << "Intaked TNR-HID-0001 (94 hides · Payout 84600)";
    QTest::newRow("tannery negative rejects, cheap leather priced at one")
        << "recordTanneryHideLot" << QString::fromUtf8(hides) + R"(,"rejected_putrefied_count":-3,"wet_blue_sell_price_per_hide":0.5})"
        << "WBL-TNR-HID-0001" << "Wet-Blue Leather (Bovine Ox Hide · Grade I · TNR-HID-0001)" << "hides" << 100.0 << 1.0 << 900.0
        << "wet_blue_stock_item_id" << 90000.0 << "Tannery Raw Hide Lot TNR-HID-0001 — 100/100 accepted (Bovine Ox Hide · Grade I)"
        << "Intaked TNR-HID-0001 (100 hides · Payout 90000)";
    const char *water = R"({"unit_cost_per_case":260,"wholesale_price_per_case":480)";
    QTest::newRow("water 100 cases") << "recordBottledWaterMicroplantBatch" << QString::fromUtf8(water) + "}" << "WTR-BTL-WTR-0001"
                                     << "Highland 500ml (BTL-WTR-0001 · TDS 110ppm)" << "cases" << 100.0 << 480.0 << 260.0
                                     << "packaged_stock_item_id" << 0.0 << "" << "QC Passed BTL-WTR-0001 (100 cases · TDS 110 ppm · Shrink 4.0%)";
    QTest::newRow("water 47 bottles, price under cost, reading at the limit")
        << "recordBottledWaterMicroplantBatch"
        << QString::fromUtf8(water) + R"(,"pet_preforms_fed_count":47,"blown_reject_preforms":0,"wholesale_price_per_case":200,"tds_lab_reading_ppm":250.00005})"
        << "WTR-BTL-WTR-0001" << "Highland 500ml (BTL-WTR-0001 · TDS 250ppm)" << "cases" << 1.0 << 260.0 << 260.0 << "packaged_stock_item_id" << 0.0
        << "" << "QC Passed BTL-WTR-0001 (1 cases · TDS 250 ppm · Shrink 0.0%)";
    const char *serum = R"({"unit_cost_per_bottle":380,"retail_price_per_bottle":1250)";
    QTest::newRow("compounding 190 units") << "recordCompoundingGmpBatch" << QString::fromUtf8(serum) + "}" << "GMP-PHR-GMP-0001"
                                           << "Vitamin C serum 10% (PHR-GMP-0001 · QA Dr Njoroge)" << "units" << 190.0 << 1250.0 << 380.0
                                           << "bottled_stock_item_id" << 0.0 << "" << "Released PHR-GMP-0001 (190 units · QA Dr Njoroge)";
    QTest::newRow("compounding remainder dropped")
        << "recordCompoundingGmpBatch" << QString::fromUtf8(serum) + R"(,"fill_loss_and_qc_sample_ml":0,"bottle_fill_volume_ml":35})"
        << "GMP-PHR-GMP-0001" << "Vitamin C serum 10% (PHR-GMP-0001 · QA Dr Njoroge)" << "units" << 171.0 << 1250.0 << 380.0
        << "bottled_stock_item_id" << 0.0 << "" << "Released PHR-GMP-0001 (171 units · QA Dr Njoroge)";
    const char *paint = R"({"unit_cost_per_pail":3200,"wholesale_price_per_pail":5400)";
    QTest::newRow("paint 50 pails") << "recordChemicalPaintBatch" << QString::fromUtf8(paint) + "}" << "PNT-CHM-PNT-0001"
                                    << "Weatherguard Ivory (20L Pail · CHM-PNT-0001)" << "pails" << 50.0 << 5400.0 << 3200.0
                                    << "packaged_stock_item_id" << 0.0 << "" << "Blended CHM-PNT-0001 (50 pails · FP 68C)";
    QTest::newRow("paint fraction dropped, flashpoint of exactly 21")
        << "recordChemicalPaintBatch" << QString::fromUtf8(paint) + R"(,"total_blended_liters":1099,"flashpoint_celsius":21})" << "PNT-CHM-PNT-0001"
        << "Weatherguard Ivory (20L Pail · CHM-PNT-0001)" << "pails" << 52.0 << 5400.0 << 3200.0 << "packaged_stock_item_id" << 0.0 << ""
        << "Blended CHM-PNT-0001 (52 pails · FP 21C)";
    const char *beer = R"({"original_gravity":1.056,"final_gravity":1.012,"unit_cost_per_keg":7500,"wholesale_price_per_keg":13500)";
    QTest::newRow("brewery 20 kegs at 5.8 %") << "recordCraftBreweryExciseBatch" << QString::fromUtf8(beer) + "}" << "BRW-BRW-KGG-0001"
                                              << "Savannah IPA (5.8% ABV · BRW-KGG-0001)" << "kegs" << 20.0 << 13500.0 << 7500.0
                                              << "keg_stock_item_id" << 0.0 << ""
                                              << "Racked BRW-KGG-0001 (5.8% ABV · 20 kegs · EGMS EGMS-2291)";
    QTest::newRow("brewery 599 L, gravity rose, price under cost")
        << "recordCraftBreweryExciseBatch"
        << QString::fromUtf8(beer) + R"(,"bright_tank_volume_liters":599,"final_gravity":1.06,"wholesale_price_per_keg":5000})" << "BRW-BRW-KGG-0001"
        << "Savannah IPA (0.0% ABV · BRW-KGG-0001)" << "kegs" << 19.0 << 7500.0 << 7500.0 << "keg_stock_item_id" << 0.0 << ""
        << "Racked BRW-KGG-0001 (0.0% ABV · 19 kegs · EGMS EGMS-2291)";
}

void TestWorkflowJobs::stockedBatch()
{
    QFETCH(QString, operation);
    QFETCH(QString, overrides);
    QFETCH(QString, sku);
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(double, qty);
    QFETCH(double, price);
    QFETCH(double, cost);
    QFETCH(QString, link);
    QFETCH(double, payout);
    QFETCH(QString, expenseNotes);
    QFETCH(QString, audit);
    const WorkflowEntry &entry = *findWorkflowEntry(operation);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    const Run run = runEntry(*fresh, operation, overrides, true, QStringLiteral("Cash"));
    QVERIFY2(run.ok, qPrintable(run.error));
    const std::vector<InventoryItem> items = fresh->listInventoryItems(kTenant, false);
    QCOMPARE(int(items.size()), 1);
    const InventoryItem &item = items.front();
    QCOMPARE(item.sku, sku);
    QCOMPARE(item.name, name);
    QCOMPARE(item.unit, unit);
    QCOMPARE(item.stock_qty, qty);
    QCOMPARE(item.unit_price, price);
    QCOMPARE(item.cost_price, cost);
    QVERIFY(item.track_inventory);
    const QJsonObject stored = storedListOf(*fresh, entry).at(0).toObject();
    QCOMPARE(stored.value(link).toString(), item.id);
    QCOMPARE(run.record.value(link).toString(), item.id);
    QCOMPARE(newestAudit(*fresh).summary, audit);
    QCOMPARE(postingsOf(*fresh).documents, 0);
    const std::vector<ExpenseBill> bills = fresh->listExpenseBills(kTenant, QString());
    if (payout == 0) {
        QCOMPARE(int(bills.size()), 0);
        return;
    }
    QCOMPARE(int(bills.size()), 1);
    const ExpenseBill &bill = bills.front();
    QCOMPARE(bill.total_amount, payout);
    QCOMPARE(bill.amount_paid, payout);
    QCOMPARE(bill.status, QStringLiteral("paid"));
    // The hides bought are stock at what was paid.
    QCOMPARE(bill.expense_account_code, QStringLiteral("1200"));
    QCOMPARE(bill.vendor_name, QStringLiteral("Dagoretti Abattoir"));
    // Paid in cash: the bill says so and the drawer paid it.
    QCOMPARE(bill.payment_method, QStringLiteral("Cash"));
    QCOMPARE(bill.paid_from_account_code, QStringLiteral("1000"));
    QCOMPARE(bill.notes, expenseNotes);
    QCOMPARE(stored.value(QLatin1String("payout_voucher_ref")).toString(), bill.ref_number);
}

// A write that fails anywhere in an action (its document, expense, new
// product, audit row or the list itself) leaves none of the others; the
// same job sent again on a sound disk goes through.
void TestWorkflowJobs::faultLeavesNothingOfAJob_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message"); // empty: the store's own text
    const auto row = [](const char *op, const char *table, const char *message) {
        QTest::addRow("%s at %s", op, table) << QString::fromUtf8(op) << QString::fromUtf8(table) << QString::fromUtf8(message);
    };
    row("recordTanneryHideLot", "expenses_bills", "Failed to post butcher raw hide acquisition voucher.");
    row("recordTanneryHideLot", "inventory_items", "Failed to add the wet-blue hides to stock.");
    row("recordTanneryHideLot", "secure_kv", "");
    row("recordBottledWaterMicroplantBatch", "inventory_items", "Failed to add the bottled water cases to stock.");
    row("recordCompoundingGmpBatch", "inventory_items", "Failed to add the compounded units to stock.");
    row("recordChemicalPaintBatch", "inventory_items", "Failed to add the filled paint pails to stock.");
    row("recordCraftBreweryExciseBatch", "inventory_items", "Failed to add the racked kegs to stock.");
    row("recordCraftBreweryExciseBatch", "security_audit_log", "");
    row("recordQuarryAggregateDispatch", "documents", "Failed to issue quarry weighbridge dispatch invoice.");
    row("recordMarinaYachtBerth", "documents", "Failed to issue marina berth departure receipt.");
    row("recordRoadsideTowDispatch", "documents", "Failed to issue roadside recovery billing document.");
    row("recordColdStoragePalletLog", "security_audit_log", "");
    row("recordGolfClubTeeBooking", "secure_kv", "");
}

void TestWorkflowJobs::faultLeavesNothingOfAJob()
{
    QFETCH(QString, operation);
    QFETCH(QString, table);
    QFETCH(QString, message);
    const WorkflowEntry &entry = *findWorkflowEntry(operation);
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->failWritesTo(table.toUtf8().constData()));
    const Run run = runEntry(*fresh, operation, QStringLiteral("{}"), true);
    QVERIFY(!run.ok);
    QVERIFY(!run.error.isEmpty());
    if (!message.isEmpty()) QCOMPARE(run.error, message);
    QVERIFY(fresh->exec("DROP TRIGGER temp.fault_insert; DROP TRIGGER temp.fault_update;"));
    const Postings p = postingsOf(*fresh);
    QCOMPARE(p.documents, 0);
    QCOMPARE(p.expenses, 0);
    QCOMPARE(p.products, 0);
    QCOMPARE(storedListOf(*fresh, entry).size(), 0);
    QCOMPARE(auditCount(*fresh, QString::fromUtf8(entry.auditEvent)), 0);

    QJsonObject again = run.record;
    QString error;
    QVERIFY2(entry.create(*fresh, kTenant, again, argsFor(true, QStringLiteral("M-Pesa")), nullptr, &error), qPrintable(error));
    QCOMPARE(storedListOf(*fresh, entry).size(), 1);
    QCOMPARE(auditCount(*fresh, QString::fromUtf8(entry.auditEvent)), 1);
}

QTEST_GUILESS_MAIN(TestWorkflowJobs)
#include "tst_workflowjobs.moc"
