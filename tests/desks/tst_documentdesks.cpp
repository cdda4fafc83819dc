// The documents page's billing desks as an operator meets them: every job's
// amount cell reads the figure its invoice bills (a stored quantity below the
// family's floor billed at the floor, the cell rounded to whole units), the
// second steps run from a row with the evidence and figures they ask for and
// refuse what the vault refuses, and screens of a one-shot, a two-step and a
// gated-job desk in both themes are saved to be looked at.
#include "DeskFixture.h"
#include "ShotFolder.h"

#include "records/Documents.h"
#include "records/industry/ArchitecturalDesignMilestone.h"
#include "records/industry/BiogasDigesterPlantProject.h"
#include "records/industry/BiomedicalWasteAutoclaveLot.h"
#include "records/industry/CarbonCreditMrvBatch.h"
#include "records/industry/EvBatterySwapLog.h"
#include "records/industry/EwasteItadManifest.h"
#include "records/industry/LandSurveyDeedJob.h"
#include "records/industry/MarineDredgingPilingJob.h"
#include "records/industry/QuarryAggregateDispatch.h"
#include "records/industry/SmartGridBessCommissionJob.h"
#include "uikit/Theme.h"

using namespace solvanta;
using namespace solvanta::test;

namespace {

// A job stored the way no form could type it (a quantity under the floor, a
// rate the record carries), through the family's own workflow.
struct StoredJob {
    const char *tag;
    const char *desk;
    std::function<bool(VaultDatabase &, const QString &, FinancialDocument *, QString *)> store;
    int amountColumn;
    const char *cell;
    double billed;
};

template <class Record> Record inKes()
{
    Record r;
    r.currency = QStringLiteral("KES");
    return r;
}

const std::vector<StoredJob> &storedJobs()
{
    static const std::vector<StoredJob> jobs = {
        {"e-waste under a kilogram billed as one", "ewaste_itad_manifests",
         [](VaultDatabase &v, const QString &t, FinancialDocument *d, QString *e) {
             auto r = inKes<EwasteItadManifest>();
             r.corporate_client_name = QStringLiteral("Safaricom Data Centre");
             r.nist_data_wipe_cert_ref = QStringLiteral("NIST-800-88-WIPE-2026");
             r.nema_ewaste_permit_cleared = true;
             r.gross_ewaste_weight_kg = 0.4;
             return v.recordEwasteItadManifest(t, r, true, d, e);
         },
         3, "KES 140", 140},
        {"quarry cess on a part tonne, rounded in the cell", "quarry_aggregate_dispatch",
         [](VaultDatabase &v, const QString &t, FinancialDocument *d, QString *e) {
             auto r = inKes<QuarryAggregateDispatch>();
             r.contractor_client_name = QStringLiteral("China Wu Yi Roads");
             r.weighbridge_cert_ref = QStringLiteral("WM-CAL-2026-884");
             r.gross_truck_tonnes = 20.3;
             r.tare_truck_tonnes = 12;
             r.rate_per_tonne = 1850.25;
             return v.recordQuarryAggregateDispatch(t, r, true, d, e);
         },
         3, "KES 16,602", 8.3 * 1850.25 + 8.3 * 150},
        {"battery swaps of none billed as one", "ev_battery_swap_station",
         [](VaultDatabase &v, const QString &t, FinancialDocument *d, QString *e) {
             auto r = inKes<EvBatterySwapLog>();
             r.rider_or_fleet_account = QStringLiteral("Ampersand Fleet");
             r.battery_pack_serial_id = QStringLiteral("LFP-72V-PACK-8812");
             r.swaps_billed_count = 0;
             return v.recordEvBatterySwapLog(t, r, true, d, e);
         },
         3, "KES 250", 250},
        {"survey of a small plot at the tenth-acre floor", "land_survey_deed_jobs",
         [](VaultDatabase &v, const QString &t, FinancialDocument *d, QString *e) {
             auto r = inKes<LandSurveyDeedJob>();
             r.land_owner_or_developer = QStringLiteral("Kamau Holdings");
             r.licensed_surveyor_isk_ref = QStringLiteral("Surv. P. Njoroge · ISK-LS-402");
             r.beacons_verified_cleared = true;
             r.acres_surveyed = 0.05;
             return v.recordLandSurveyDeedJob(t, r, true, d, e);
         },
         3, "KES 26,800", 26800},
        {"bio-waste by the fractional kilogram, rounded in the cell", "biomedical_waste",
         [](VaultDatabase &v, const QString &t, FinancialDocument *d, QString *e) {
             auto r = inKes<BiomedicalWasteAutoclaveLot>();
             r.hospital_or_clinic_client = QStringLiteral("Aga Khan Hospital");
             r.nema_bio_destruction_cert_ref = QStringLiteral("NEMA-BIOWST-2026-309");
             r.autoclave_spore_test_passed = true;
             r.gross_weight_kg = 420.25;
             return v.recordBiomedicalWasteAutoclaveLot(t, r, true, d, e);
         },
         3, "KES 69,341", 420.25 * 165},
        {"design fee above its cap billed at twenty percent", "architectural_design",
         [](VaultDatabase &v, const QString &t, FinancialDocument *d, QString *e) {
             auto r = inKes<ArchitecturalDesignMilestone>();
             r.developer_client_name = QStringLiteral("Two Rivers Dev");
             r.boraqs_architect_stamp_ref = QStringLiteral("Arch. S. Achieng · BORAQS-A1092");
             r.nca_county_drawings_approved = true;
             r.milestone_fee_percent = 25;
             return v.recordArchitecturalDesignMilestone(t, r, true, d, e);
         },
         3, "KES 24,000,000", 24000000},
        {"carbon vintage under a tonne billed as one", "carbon_credit_mrv",
         [](VaultDatabase &v, const QString &t, FinancialDocument *d, QString *e) {
             auto r = inKes<CarbonCreditMrvBatch>();
             r.offset_buyer_or_corporate_esg = QStringLiteral("EABL ESG Desk");
             r.verra_registry_serial_ref = QStringLiteral("VCS-KE-2026-0001-2500");
             r.independent_mrv_and_serial_retired = true;
             r.verified_tonnes_co2e = 0.4;
             return v.recordCarbonCreditMrvBatch(t, r, true, d, e);
         },
         3, "KES 181,400", 181400},
        {"digester under five cubic metres billed at five", "biogas_digester_plant",
         [](VaultDatabase &v, const QString &t, FinancialDocument *d, QString *e) {
             auto r = inKes<BiogasDigesterPlantProject>();
             r.farm_or_agro_industrial_client = QStringLiteral("Githunguri Dairy");
             r.nema_commissioning_ref = QStringLiteral("NEMA-BIOGAS-2026-309");
             r.nema_gas_leak_pressure_passed = true;
             r.digester_volume_m3 = 2;
             return v.recordBiogasDigesterPlantProject(t, r, true, d, e);
         },
         3, "KES 752,500", 752500},
        {"dredging under a cubic metre, plain digits", "marine_dredging_piling",
         [](VaultDatabase &v, const QString &t, FinancialDocument *d, QString *e) {
             auto r = inKes<MarineDredgingPilingJob>();
             r.port_authority_or_terminal_client = QStringLiteral("KPA Berth 19");
             r.kpa_hydrographer_cert_ref = QStringLiteral("KPA-BATHY-15M-2026-218");
             r.achieved_channel_depth_meters = 15.2;
             r.cubic_meters_dredged = 0.5;
             return v.recordMarineDredgingPilingJob(t, r, true, d, e);
         },
         3, "KES 360420", 360420},
        {"storage size kept fractional", "smart_grid_bess",
         [](VaultDatabase &v, const QString &t, FinancialDocument *d, QString *e) {
             auto r = inKes<SmartGridBessCommissionJob>();
             r.grid_utility_or_industrial_park_client = QStringLiteral("KETRACO Suswa");
             r.epra_grid_witness_cert_ref = QStringLiteral("EPRA-BESS-1547-2026-905");
             r.ieee1547_anti_islanding_signed = true;
             r.megawatt_hours_commissioned = 12.5;
             return v.recordSmartGridBessCommissionJob(t, r, true, d, e);
         },
         3, "KES 3650000", 3650000},
    };
    return jobs;
}

// "column=text" pairs: each cell of the first row as it must read.
void compareCells(const DeskFixture &f, const QStringList &cells)
{
    for (const QString &pair : cells) {
        const int column = pair.section(QLatin1Char('='), 0, 0).toInt();
        QCOMPARE(f.cell(0, column), pair.section(QLatin1Char('='), 1));
    }
}

} // namespace

class TestDocumentDesks : public QObject {
    Q_OBJECT

private slots:
    void defaultJobBillsItsCell_data();
    void defaultJobBillsItsCell();
    void storedJobAmount_data();
    void storedJobAmount();
    void measuredGate_data();
    void measuredGate();
    void secondSteps_data();
    void secondSteps();
    void screens_data();
    void screens();
};

void TestDocumentDesks::defaultJobBillsItsCell_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("cell"); // the amount cell of the form's defaults
    QTest::addColumn<int>("amountColumn");
    QTest::addColumn<int>("invoiceColumn");
    QTest::addColumn<QString>("status"); // of the invoice
    QTest::newRow("BLD-IPC net") << "building_contractor_ipc" << "KES 2,340,000" << 2 << -1 << "sent";
    QTest::newRow("QRY-BAL") << "quarry_aggregate_dispatch" << "KES 40,000" << 3 << 4 << "sent";
    QTest::newRow("CLD-DTA") << "colocation_data_center" << "KES 266,000" << 3 << 4 << "sent";
    QTest::newRow("LND-MNT") << "site_maintenance_dosing" << "KES 57,000" << 3 << 4 << "sent";
    QTest::newRow("EWS-ITD") << "ewaste_itad_manifests" << "KES 44,800" << 3 << 4 << "sent";
    QTest::newRow("EVB-SWP") << "ev_battery_swap_station" << "KES 7,500" << 3 << 4 << "sent";
    QTest::newRow("GIS-SRV") << "land_survey_deed_jobs" << "KES 115,000" << 3 << 4 << "sent";
    QTest::newRow("DRL-BHL") << "borehole_drilling_jobs" << "KES 1,647,000.00" << 3 << 4 << "sent";
    QTest::newRow("WST-SKP") << "waste_skip_disposal" << "KES 46,700" << 2 << 4 << "sent";
    QTest::newRow("MTR-CAL") << "metrology_calibration" << "KES 32,500" << 3 << 4 << "sent";
    QTest::newRow("FIR-EXT") << "fire_safety_service" << "KES 43,200" << 3 << 4 << "sent";
    QTest::newRow("BIO-WST") << "biomedical_waste" << "KES 69,300" << 3 << 4 << "sent";
    QTest::newRow("ENV-LAB") << "environmental_water_lab" << "KES 51,000" << 3 << 4 << "sent";
    QTest::newRow("GEO-SPT") << "geotech_soil_core" << "KES 391,000" << 3 << 4 << "sent";
    QTest::newRow("ARC-DSN") << "architectural_design" << "KES 1,800,000" << 3 << 4 << "sent";
    QTest::newRow("ASY-LAB") << "mineral_assay_lab" << "KES 127,000" << 3 << 4 << "unpaid";
    QTest::newRow("BIO-GAS") << "biogas_digester_plant" << "KES 2,420,000" << 3 << 4 << "unpaid";
    QTest::newRow("CRB-MRV") << "carbon_credit_mrv" << "KES 3,680,000" << 3 << 4 << "unpaid";
    QTest::newRow("TRM-INS") << "thermal_boiler_lagging" << "KES 1,100,000" << 3 << 4 << "unpaid";
    QTest::newRow("APY-HNY") << "apiary_honey_batch" << "KES 358,000" << 3 << 4 << "unpaid";
    QTest::newRow("STP-DES") << "wastewater_ro_plant" << "KES 3,650,000" << 3 << 4 << "unpaid";
    QTest::newRow("RDW-ASP") << "asphalt_road_paving" << "KES 8,000,000" << 3 << 4 << "unpaid";
    QTest::newRow("MNR-BLS") << "quarry_mining_blast" << "KES 750,000" << 3 << 4 << "unpaid";
    QTest::newRow("SPR-FIR") << "fire_sprinkler_system" << "KES 1,850,000" << 3 << 4 << "unpaid";
    QTest::newRow("MRN-DRG") << "marine_dredging_piling" << "KES 5400000" << 3 << 4 << "unpaid";
    QTest::newRow("SUB-CBL") << "subsea_cable_landing" << "KES 2100000" << 3 << 4 << "unpaid";
    QTest::newRow("RLY-TRK") << "railway_locomotive" << "KES 2300000" << 3 << 4 << "unpaid";
    QTest::newRow("SMR-GRD") << "smart_grid_bess" << "KES 5600000" << 3 << 4 << "unpaid";
    QTest::newRow("TNL-BRG") << "bridge_post_tension" << "KES 4800000" << 3 << 4 << "unpaid";
}

// The form as it opens, a client typed: the amount cell is the invoice's total.
void TestDocumentDesks::defaultJobBillsItsCell()
{
    QFETCH(QString, desk);
    QFETCH(QString, cell);
    QFETCH(int, amountColumn);
    QFETCH(int, invoiceColumn);
    QFETCH(QString, status);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    f.type(f.dialog()->spec().inputs.front().name, QStringLiteral("Nairobi Works Ltd"));
    f.clickPrimary();
    const QStringList toast = deskToast(f.dialog());
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.cell(0, amountColumn), cell);
    // The invoice the toast names bills what the cell shows (to the unit it is rounded to).
    FinancialDocument doc;
    const QString number = toast.value(1).section(QLatin1Char(' '), -1);
    QVERIFY2(f.vault()->findDocumentByNumber(f.vault()->currentTenantId(), number, &doc), qPrintable(toast.join(QLatin1Char('|'))));
    if (invoiceColumn >= 0) QCOMPARE(f.cell(0, invoiceColumn), QStringLiteral("✓ ") + number);
    QCOMPARE(doc.doc_type, QStringLiteral("invoice"));
    QCOMPARE(doc.status, status);
    QCOMPARE(doc.customer_name, QStringLiteral("Nairobi Works Ltd"));
    const double shown = cell.section(QLatin1Char(' '), 1).remove(QLatin1Char(',')).toDouble();
    QVERIFY2(qAbs(doc.grand_total - shown) < 0.5, qPrintable(QString::number(doc.grand_total, 'f', 2)));
}

void TestDocumentDesks::storedJobAmount_data()
{
    QTest::addColumn<int>("job");
    for (int i = 0; i < int(storedJobs().size()); ++i)
        QTest::newRow(storedJobs()[size_t(i)].tag) << i;
}

void TestDocumentDesks::storedJobAmount()
{
    QFETCH(int, job);
    const StoredJob &j = storedJobs()[size_t(job)];
    DeskFixture f;
    QVERIFY(f.opened);
    FinancialDocument doc;
    QString error;
    QVERIFY2(j.store(*f.vault(), f.vault()->currentTenantId(), &doc, &error), qPrintable(error));
    QVERIFY(f.open(QString::fromLatin1(j.desk)));
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.cell(0, j.amountColumn), QString::fromUtf8(j.cell));
    QVERIFY(qAbs(doc.grand_total - j.billed) < 0.005);
}

void TestDocumentDesks::measuredGate_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("refusal"); // empty: billed
    const QString c = QStringLiteral("client=Nairobi Works Ltd");
    QTest::newRow("pH on the low bound") << "environmental_water_lab" << QStringList{c, "gate=6.5"} << "";
    QTest::newRow("pH under the band") << "environmental_water_lab" << QStringList{c, "gate=6.4"}
                                       << "NEMA Environmental Lab Gate Blocked: Effluent pH (6.5-8.5)";
    QTest::newRow("pH on the high bound") << "environmental_water_lab" << QStringList{c, "gate=8.5"} << "";
    QTest::newRow("pH over the band") << "environmental_water_lab" << QStringList{c, "gate=8.6"}
                                      << "NEMA Environmental Lab Gate Blocked:";
    QTest::newRow("honey moisture at its limit") << "apiary_honey_batch" << QStringList{c, "gate=20"} << "";
    QTest::newRow("honey too wet") << "apiary_honey_batch" << QStringList{c, "gate=20.5"}
                                   << "KEBS Honey Moisture Gate Blocked:";
    QTest::newRow("permeate TDS at its limit") << "wastewater_ro_plant" << QStringList{c, "gate=500"} << "";
    QTest::newRow("permeate TDS over") << "wastewater_ro_plant" << QStringList{c, "gate=501"}
                                       << "NEMA Effluent / Permeate TDS Gate Blocked:";
    QTest::newRow("compaction at its limit") << "asphalt_road_paving" << QStringList{c, "gate=98"} << "";
    QTest::newRow("compaction short") << "asphalt_road_paving" << QStringList{c, "gate=97.5"}
                                      << "Asphalt Compaction MDD Gate Blocked:";
    QTest::newRow("blast vibration at its limit") << "quarry_mining_blast" << QStringList{c, "gate=12"} << "";
    QTest::newRow("blast vibration over") << "quarry_mining_blast" << QStringList{c, "gate=12.5"}
                                          << "Quarry Seismograph & Blaster Gate Blocked:";
    QTest::newRow("sprinkler pressure at its limit") << "fire_sprinkler_system" << QStringList{c, "gate=14"} << "";
    QTest::newRow("sprinkler pressure short") << "fire_sprinkler_system" << QStringList{c, "gate=13.5"}
                                              << "Fire-Sprinkler Hydrostatic Gate Blocked:";
    QTest::newRow("channel depth at its limit") << "marine_dredging_piling" << QStringList{c, "gate=14"} << "";
    QTest::newRow("channel too shallow") << "marine_dredging_piling" << QStringList{c, "gate=13.5"}
                                         << "Marine Bathymetric Depth Gate Blocked:";
    QTest::newRow("fibre loss at its limit") << "subsea_cable_landing" << QStringList{c, "gate=0.22"} << "";
    QTest::newRow("fibre loss over") << "subsea_cable_landing" << QStringList{c, "gate=0.24"}
                                     << "Subsea CLS OTDR Attenuation Gate Blocked:";
    QTest::newRow("passing measurement, no reference") << "subsea_cable_landing" << QStringList{c, "ref= "}
                                                       << "Subsea CLS OTDR Attenuation Gate Blocked:";
    QTest::newRow("battery health at its limit") << "ev_battery_swap_station" << QStringList{c, "soh=70"} << "";
    QTest::newRow("battery health under") << "ev_battery_swap_station" << QStringList{c, "soh=69.99"}
                                          << "Battery SOH Safety Gate Blocked:";
    QTest::newRow("blank client before a failing value") << "quarry_mining_blast"
                                                         << QStringList{"client= ", "gate=30"}
                                                         << "Enter quarry/mine operator";
}

// A measured value exactly at its limit passes; past it the workflow refuses
// with its own words and nothing is stored.
void TestDocumentDesks::measuredGate()
{
    QFETCH(QString, desk);
    QFETCH(QStringList, inputs);
    QFETCH(QString, refusal);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    fillForm(f.dialog(), inputs);
    if (QTest::currentTestFailed()) return;
    f.clickPrimary();
    const QStringList toast = deskToast(f.dialog());
    f.dialog()->reload();
    if (refusal.isEmpty()) {
        QCOMPARE(f.rows(), 1);
        QVERIFY2(toast.value(1).startsWith(QStringLiteral("Invoice ")), qPrintable(toast.join(QLatin1Char('|'))));
        return;
    }
    QCOMPARE(f.rows(), 0);
    QVERIFY2(toast.value(1).startsWith(refusal), qPrintable(toast.join(QLatin1Char('|'))));
    QVERIFY2(toast.value(0).contains(QStringLiteral("Blocked")), qPrintable(toast.value(0)));
}

void TestDocumentDesks::secondSteps_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QStringList>("intake");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("outcome");    // "done", "blank" (the desk asks again) or the vault's refusal
    QTest::addColumn<QStringList>("cells");  // of the row after the step
    QTest::addColumn<QString>("document");   // "kind total" of the document the step issued; empty: none
    QTest::addColumn<QString>("again");      // the vault's refusal of a second run of the step

    QTest::newRow("IPC retention released on its certificate")
        << "building_contractor_ipc" << QStringList{"employer=Westlands Towers Ltd"}
        << QStringList{"certificate=DLP-CERT-0415"} << "done" << QStringList{"4=✓ Released"} << "invoice 260000"
        << "Retention for BLD-IPC-0001 has already been released.";
    QTest::newRow("IPC retention without a certificate")
        << "building_contractor_ipc" << QStringList{"employer=Westlands Towers Ltd"} << QStringList{"certificate= "}
        << "blank" << QStringList{"4=Held (DLP)"} << "" << "";
    QTest::newRow("tender bond released")
        << "tender_bond_guarantees" << QStringList{"entity=KeRRA", "tender=KeRRA/009/2026"} << QStringList{}
        << "done" << QStringList{"1=KeRRA\nKeRRA/009/2026", "4=2026-06-30 (120d)"} << ""
        << "Tender bond TND-BND-0001 has already been released; its collateral was freed then.";
    QTest::newRow("container cleared after six days of demurrage")
        << "clearing_forwarding_jobs" << QStringList{"importer=Bidco Africa", "container=msku9044120"}
        << QStringList{"dwell=20"} << "done"
        << QStringList{"1=Bidco Africa · MSKU9044120", "2=20d / 14d free (+6d dem)", "3=KES 231,000"}
        << "invoice 231000" << "This container clearing file has already been billed.";
    QTest::newRow("bag counted in full")
        << "cash_in_transit_manifests" << QStringList{"client=Naivas Westlands"}
        << QStringList{"counted=2500000", "officer=Vault Officer W. Mutua"} << "done"
        << QStringList{"2=KES 2,500,000"} << "invoice 8500" << "CIT bag CIT-BAG-0001 has already been verified and billed.";
    QTest::newRow("bag counted short")
        << "cash_in_transit_manifests" << QStringList{"client=Naivas Westlands"}
        << QStringList{"counted=2400000", "officer=Vault Officer W. Mutua"}
        << "CIT Dual-Custody Alert: Vault count variance of KES -100000.00 detected on CIT-BAG-0001 — supervisor "
           "override required."
        << QStringList{"4=Variance Flagged"} << "" << "";
    QTest::newRow("bag signed for by its own crew lead")
        << "cash_in_transit_manifests" << QStringList{"client=Naivas Westlands"}
        << QStringList{"counted=2500000", "officer=cmdr. onyango"}
        << "CIT Dual-Custody Gate Blocked: Receiving vault officer cannot be the same person as pickup crew lead."
        << QStringList{"4=In Transit (Sealed)"} << "" << "";
    QTest::newRow("bag without a count")
        << "cash_in_transit_manifests" << QStringList{"client=Naivas Westlands"}
        << QStringList{"officer=Vault Officer W. Mutua"} << "blank" << QStringList{"4=In Transit (Sealed)"} << ""
        << "";
    QTest::newRow("campaign aired in full")
        << "advertising_spot_campaigns" << QStringList{"client=Scanad Kenya"} << QStringList{"aired=20"} << "done"
        << QStringList{"3=20 + 0 MG"} << "invoice 90000" << "Campaign ADV-SPT-0001 is already verified and billed.";
    QTest::newRow("campaign short of its spots")
        << "advertising_spot_campaigns" << QStringList{"client=Scanad Kenya"} << QStringList{"aired=18"}
        << "Make-Good Airing Gate Blocked: 2 missed spot(s) on ADV-SPT-0001 must be aired as make-goods before "
           "agency billing."
        << QStringList{"3=0 + 0 MG"} << "" << "";
    QTest::newRow("campaign made good")
        << "advertising_spot_campaigns" << QStringList{"client=Scanad Kenya"}
        << QStringList{"aired=18", "makegood=2"} << "done" << QStringList{"3=18 + 2 MG"} << "invoice 90000" << "";
    QTest::newRow("campaign without its aired count")
        << "advertising_spot_campaigns" << QStringList{"client=Scanad Kenya"} << QStringList{} << "blank"
        << QStringList{"3=0 + 0 MG"} << "" << "";
    QTest::newRow("maintenance visit within its SLA")
        << "equipment_amc_sla" << QStringList{"client=Prism Towers"} << QStringList{"response=3.5"} << "done"
        << QStringList{"3=1 / 4 visits", "4=✓ Within SLA"} << "" << "";
    QTest::newRow("maintenance visit past its SLA")
        << "equipment_amc_sla" << QStringList{"client=Prism Towers"} << QStringList{"response=6"} << "done"
        << QStringList{"3=1 / 4 visits", "4=⚠ SLA BREACH"} << "" << "";
    QTest::newRow("maintenance visit without its response time")
        << "equipment_amc_sla" << QStringList{"client=Prism Towers"} << QStringList{} << "blank"
        << QStringList{"3=0 / 4 visits"} << "" << "";
    QTest::newRow("lot knocked down over its reserve")
        << "auction_hammer_desk" << QStringList{"client=Kajiado Ranchers"}
        << QStringList{"hammer=600000", "bidder=Paddle 14 · J. Ole Sankale", "tender=Cash"} << "done"
        << QStringList{"3=KES 600,000"} << "receipt 90000"
        << "Auction lot AUC-LOT-0001 has already been knocked down and settled.";
    QTest::newRow("lot bid under its reserve")
        << "auction_hammer_desk" << QStringList{"client=Kajiado Ranchers"}
        << QStringList{"hammer=450000", "bidder=Paddle 14 · J. Ole Sankale"}
        << "Auction Reserve Gate Blocked: Bid KES 450000 is below reserve floor KES 500000."
        << QStringList{"3=Open", "4=-"} << "" << "";
    QTest::newRow("lot without a bidder")
        << "auction_hammer_desk" << QStringList{"client=Kajiado Ranchers"} << QStringList{"hammer=600000"}
        << "blank" << QStringList{"3=Open"} << "" << "";
    QTest::newRow("solar commissioned on its certificate")
        << "solar_epc_coc_projects" << QStringList{"client=Garden City Mall"}
        << QStringList{"coc=COC-2026-0331", "engineer=Eng. R. Mutiso · EPRA T3"} << "done"
        << QStringList{"4=✓ CoC COC-2026-0331"} << "invoice 725000"
        << "Solar EPC project EPC-SOL-0001 is already commissioned and billed.";
    QTest::newRow("solar without its engineer")
        << "solar_epc_coc_projects" << QStringList{"client=Garden City Mall"} << QStringList{"coc=COC-2026-0331"}
        << "blank" << QStringList{"4=Installing"} << "" << "";
    QTest::newRow("plot paid off and transferred")
        << "land_plot_sales" << QStringList{"client=Achieng Otieno ID 2231004"}
        << QStringList{"beacon=SURV-BCN-0091", "deed=KJD/KONZA/4412"} << "done"
        << QStringList{"2=850,000 / 850,000 (100%)", "4=✓ Deed KJD/KONZA/4412"} << "invoice 45000"
        << "Plot sale LND-PLT-0001 title deed has already been transferred.";
    QTest::newRow("plot without its deed")
        << "land_plot_sales" << QStringList{"client=Achieng Otieno ID 2231004"} << QStringList{"beacon=SURV-BCN-0091"}
        << "blank" << QStringList{"4=Paying"} << "" << "";
    QTest::newRow("plot transfer short of the balance")
        << "land_plot_sales" << QStringList{"client=Achieng Otieno ID 2231004"}
        << QStringList{"beacon=SURV-BCN-0091", "deed=KJD/KONZA/4412", "payment=100000"}
        << "Land Title-Deed Gate Blocked: Plot balance KES 400000 remains unpaid (100% completion required)."
        << QStringList{"4=Paying"} << "" << "";
}

// The intake, then the row's button as a person would press it, the question
// answered as given; a done step leaves no button and a second run of the
// same record as it was drawn is refused by the vault.
void TestDocumentDesks::secondSteps()
{
    QFETCH(QString, desk);
    QFETCH(QStringList, intake);
    QFETCH(QStringList, answers);
    QFETCH(QString, outcome);
    QFETCH(QStringList, cells);
    QFETCH(QString, document);
    QFETCH(QString, again);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    fillForm(f.dialog(), intake);
    if (QTest::currentTestFailed()) return;
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    const DeskSpec &spec = f.dialog()->spec();
    const std::unique_ptr<DeskRows> before = spec.binding->load(*f.vault(), f.dialog()->scope());

    f.answers.answer = answerWith([&](QDialog *d) { fillForm(d, answers); });
    dropDeskToasts(f.dialog());
    QVERIFY(f.clickRowButton(0, 0));
    const QStringList toast = deskToast(f.dialog());
    f.dialog()->reload();
    compareCells(f, cells);
    if (outcome == QLatin1String("blank")) {
        // Evidence nobody typed is never assumed: nothing reaches the vault.
        QVERIFY2(toast.value(1).startsWith(QStringLiteral("Enter ")), qPrintable(toast.join(QLatin1Char('|'))));
        QVERIFY(f.clickRowButton(0, 0));
        return;
    }
    if (outcome != QLatin1String("done")) {
        QCOMPARE(toast.value(1), outcome);
        QVERIFY(toast.value(0).contains(QStringLiteral("Blocked")));
        // Still waiting: its button is there to try again.
        f.answers.answer = {};
        QVERIFY(f.clickRowButton(0, 0));
        return;
    }
    QVERIFY2(toast.size() == 2 && !toast.value(0).contains(QStringLiteral("Blocked")),
             qPrintable(toast.join(QLatin1Char('|'))));
    if (!document.isEmpty()) {
        // The document the step issued is the one its toast names.
        FinancialDocument doc;
        const QString number = toast.value(1).section(QLatin1Char(' '), -1);
        QVERIFY2(f.vault()->findDocumentByNumber(f.vault()->currentTenantId(), number, &doc), qPrintable(number));
        QCOMPARE(doc.doc_type, document.section(QLatin1Char(' '), 0, 0));
        QCOMPARE(doc.grand_total, document.section(QLatin1Char(' '), 1).toDouble());
    }
    if (!again.isEmpty()) {
        QVERIFY(!f.clickRowButton(0, 0));
        DeskForm form;
        const DeskQuestion question = spec.binding->question(*before, 0, 0, f.dialog()->scope());
        // The answers that went through the first time, handed on again.
        for (const DeskInput &input : question.inputs) {
            QVariant value = input.kind == DeskInputKind::Text ? QVariant(input.initial) : QVariant(input.value);
            if (input.kind == DeskInputKind::Payment) value = input.items.value(0);
            for (const QString &pair : answers)
                if (pair.section(QLatin1Char('='), 0, 0) == input.name) value = pair.section(QLatin1Char('='), 1);
            form.values.push_back(value);
        }
        const DeskReply reply = spec.binding->act(*f.vault(), f.dialog()->scope(), *before, 0, 0, form);
        QVERIFY(!reply.ok);
        QCOMPARE(reply.message, again);
    }
}

void TestDocumentDesks::screens_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<bool>("dark");
    for (const char *desk : {"ewaste_itad_manifests", "cash_in_transit_manifests", "apiary_honey_batch",
                             "tender_bond_guarantees", "clearing_forwarding_jobs"}) {
        QTest::addRow("%s light", desk) << QString::fromLatin1(desk) << false;
        QTest::addRow("%s dark", desk) << QString::fromLatin1(desk) << true;
    }
}

// Each desk with two entries (on the two-step desk one of them done), in both
// themes; saved beside the test program (screenshots/) to be looked at.
void TestDocumentDesks::screens()
{
    QFETCH(QString, desk);
    QFETCH(bool, dark);
    applyTheme(qApp, dark);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    const QString first = f.dialog()->spec().inputs.front().name;
    const bool container = desk == QLatin1String("clearing_forwarding_jobs");
    if (container) f.type(QStringLiteral("container"), QStringLiteral("MSKU9044120"));
    f.type(first, QStringLiteral("Safaricom PLC Thika Road"));
    f.clickPrimary();
    if (desk == QLatin1String("cash_in_transit_manifests")) {
        f.answers.answer = answerWith([](QDialog *d) {
            fillForm(d, {QStringLiteral("counted=2500000"), QStringLiteral("officer=Vault Officer W. Mutua")});
        });
        QVERIFY(f.clickRowButton(0, 0));
    }
    if (container) f.type(QStringLiteral("container"), QStringLiteral("TGHU8812045"));
    f.type(first, QStringLiteral("Kenya Power Stima Plaza"));
    f.clickPrimary();
    QCOMPARE(f.rows(), 2);
    saveDeskShot(f.dialog(), desk, dark, shotFolder());
    f.close();
    applyTheme(qApp, false);
}

QTEST_MAIN(TestDocumentDesks)
#include "tst_documentdesks.moc"
