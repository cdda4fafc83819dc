// What the workflow tests share: the tenant, the stored lists and postings of
// a vault, a vault whose writes to one table fail, and a sample record for
// each create row that declares its own arguments (every such row must have
// one: the table-driven tests fail for a row without).
#pragma once

#include "data/VaultDatabase.h"
#include "data/workflows/WorkflowEntries.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "records/industry/IndustryFamily.h"
#include "vault/SecurityAudit.h"
#include "vault/SqlHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <vector>

namespace solvanta::test {

// Serves both as the tenant passed to the vault's list calls and as the ending of the keys under
// which record lists are stored, so a test that writes under another tenant sees nothing through
// these helpers. Being inline, it is one object shared by all test sources that include this
// header.
inline const QString kTenant = QStringLiteral("tenant-work");

// Reads one record list straight from the vault's secure values, without going through the
// workflow code that wrote it. The prefix must end in its own underscore, because the key is plain
// concatenation: "insurance_split_claims_" gives "insurance_split_claims_tenant-work".
inline QJsonArray storedList(VaultDatabase &vault, const char *prefix)
{
    const QString text = vault.readSecureValue(QString::fromUtf8(prefix) + kTenant);
    // Empty text, malformed JSON and JSON that is not an array all come back as an empty array. A
    // test that expects no records therefore can't tell "nothing stored" from "stored in another
    // shape" by this result alone.
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

// The list key of an entry's family, the three families kept beside the
// business modules included.
inline const char *prefixOf(const WorkflowEntry &entry)
{
    // The family table is asked first, so a record found there takes its key from the table and
    // the names below are never compared. A key renamed in the table needs no change here.
    if (const IndustryFamily *f = findIndustryFamily(QString::fromLatin1(entry.record))) return f->collection;
    // These keys are spelled out because their records have no entry in the family table. They
    // must match, letter for letter, the keys the vault data is stored under; a mismatch shows up
    // as an empty list, not as an error.
    if (qstrcmp(entry.record, "DeferredRevenueSchedule") == 0) return "deferred_revenue_schedules_";
    if (qstrcmp(entry.record, "BusinessLoanFacility") == 0) return "business_loan_facilities_";
    if (qstrcmp(entry.record, "InsuranceSplitClaim") == 0) return "insurance_split_claims_";
    // The fallback for whatever matched nothing above. A new record that is neither in the family
    // table nor named here would be looked up in the outgrower list, so it needs its own
    // comparison before this line.
    return "outgrower_produce_deliveries_";
}

// Lets a table-driven test go from a workflow row to the list its record belongs in, without
// knowing the key. The list holds every record of that family for the tenant, not just those made
// by this row's operation.
inline QJsonArray storedListOf(VaultDatabase &vault, const WorkflowEntry &entry)
{
    return storedList(vault, prefixOf(entry));
}

// A document's metadata as an object (empty when it carries none).
inline QJsonObject metadataOf(const FinancialDocument &doc)
{
    // Malformed text, or JSON that is an array, also gives an empty object. Looking up a key in it
    // yields an undefined value, so a comparison with the expected value fails without a crash.
    return QJsonDocument::fromJson(doc.metadata.toUtf8()).object();
}

// Counts by exact, case-sensitive event type for the test tenant. The vault may hold events from
// earlier steps of the same test, so what an action wrote is the difference between a count taken
// before it and one taken after.
inline int auditCount(VaultDatabase &vault, const QString &eventType)
{
    int n = 0;
    // The type is filtered here, after the listing, so the 1000 passed to it covers events of all
    // types together. In a test that writes more than that, events of the wanted type can fall
    // outside the listing and go uncounted.
    for (const SecurityAuditEvent &e : vault.listSecurityAuditEvents(kTenant, 1000))
        if (e.event_type == eventType) ++n;
    return n;
}

// Meant to be called right after the action under test: any audit event written for the tenant in
// between takes its place.
inline SecurityAuditEvent newestAudit(VaultDatabase &vault)
{
    // Asking for a single event and taking the front one relies on the listing putting the newest
    // first. If that order changed, this would return an old event and the callers would compare
    // the wrong one.
    const auto events = vault.listSecurityAuditEvents(kTenant, 1);
    // With no events the result is a default-constructed one, because front() on an empty list is
    // undefined. Its fields match no real event, so a test fails on its comparison.
    return events.empty() ? SecurityAuditEvent() : events.front();
}

// A snapshot of how many rows of each kind the tenant has. Take one before an action and one
// after, then compare field by field: documents 3 then 4 with journals 5 then 5 means one document
// was added and nothing was journalled. As these are only counts, a row changed in place leaves
// them equal, and so does one row removed while another is added.
struct Postings {
    // Receipts and invoices added together. A receipt swapped for an invoice leaves the sum
    // unchanged, so a test that cares which of the two was written has to list them itself.
    int documents = 0;
    int journals = 0;
    int expenses = 0;
    int products = 0;
};

// Reads through the vault's public listings, so it sees what the application would see. The
// listings run one after another and not as one unit, so nothing else should be writing to the
// vault meanwhile.
inline Postings postingsOf(VaultDatabase &vault)
{
    Postings p;
    // Only the types "receipt" and "invoice" are asked for; a document of another type leaves this
    // number as it was. Two receipts and one invoice give 3.
    p.documents = int(vault.listDocuments(kTenant, QStringLiteral("receipt")).size() +
                      vault.listDocuments(kTenant, QStringLiteral("invoice")).size());
    // One per journal entry returned, whatever the number of lines or the amounts inside it, so a
    // balanced entry and a wrong one count the same.
    p.journals = int(vault.listJournalEntries(kTenant).size());
    p.expenses = int(vault.listExpenseBills(kTenant, QString()).size());
    p.products = int(vault.listInventoryItems(kTenant, false).size());
    return p;
}

// A vault whose writes to `table` fail, as a full disk or a broken sector
// would fail them: the fault lands inside the action's transaction.
class FaultingVault : public VaultDatabase {
public:
    // Plants two triggers that make inserts and updates on one table fail, while deletes and reads
    // still work. Call it after the vault is open and after the test has stored what it needs in
    // that table. The trigger names are fixed, so a second call on the same connection fails with
    // false: one table per connection. Check the result, since without the triggers the action
    // would simply succeed and the test would prove nothing.
    bool failWritesTo(const char *table)
    {
        // The triggers are created on the vault's own connection, so its mutex is held as long as
        // that connection is in use here; otherwise another thread's statement could run in the
        // middle.
        QMutexLocker lock(&mutex());
        // TEMP keeps the triggers in this connection's temporary schema: they are not written to
        // the vault file, other connections don't see them, and they vanish on close. "main." ties
        // them to the real table. RAISE(ABORT) undoes only the failing statement and leaves the
        // transaction open with its earlier writes, so it is up to the action to roll back; that
        // is what a test can check by comparing the postings before and after. The table name is
        // pasted in as it is and must be a plain identifier.
        const QByteArray sql = QByteArray("CREATE TEMP TRIGGER fault_insert BEFORE INSERT ON main.") + table +
                               " BEGIN SELECT RAISE(ABORT, 'injected fault'); END;"
                               "CREATE TEMP TRIGGER fault_update BEFORE UPDATE ON main." +
                               table + " BEGIN SELECT RAISE(ABORT, 'injected fault'); END;";
        return execSql(connection(), sql.constData());
    }
    // Runs a test's own SQL on the connection that carries the triggers, so inserts and updates on
    // the faulted table fail here too. It is also the place to lift the fault, for example with
    // "DROP TRIGGER temp.fault_insert". A separate connection to the same file could not do that,
    // because it does not see temporary triggers.
    bool exec(const char *sql)
    {
        QMutexLocker lock(&mutex());
        return execSql(connection(), sql);
    }
};

// The rows that declare their own arguments (their form is their kind).
inline std::vector<WorkflowEntry> customEntries()
{
    std::vector<WorkflowEntry> out;
    // The texts are compared, not the pointers: two equal literals need not share an address, so
    // == on them could miss rows.
    for (const WorkflowEntry &e : workflowEntries())
        if (qstrcmp(e.form, e.kind) == 0) out.push_back(e);
    // The entries are copies in table order, so a caller may keep or filter them without touching
    // the table.
    return out;
}

// A record each create row stores, with what its postings need.
inline QJsonObject sampleRecord(const QString &operation)
{
    // A parse error is not reported: a misplaced comma in a sample turns it into an empty object,
    // which looks just like an operation that has no sample. The text is parsed as UTF-8, and
    // several samples contain a middle dot, so this source has to stay saved as UTF-8.
    const auto json = [](const char *text) { return QJsonDocument::fromJson(text).object(); };
    // Built once, on the first call, and then shared by all callers, which get copies and can't
    // alter it. Keys are operation names and must match exactly, including case. If a key appears
    // twice, the later entry wins without a warning. The raw strings need no escaped quotes, but a
    // closing parenthesis followed directly by a quote ends the literal early. A value changed
    // here reaches each test that stores that operation's sample, so expected amounts worked out
    // from it have to change along with it.
    static const QHash<QString, QJsonObject> samples = {
        {QStringLiteral("createDeferredRevenueSchedule"),
         json(R"({"customer_name":"Acme","total_retainer_amount":1200,"term_months":12})")},
        {QStringLiteral("disburseBusinessLoan"),
         json(R"({"lender_name":"KCB","principal_amount":50000,"tenor_months":12})")},
        {QStringLiteral("recordPartnerEquityDistribution"),
         json(R"({"partner_name":"Wanjiru","gross_pool_or_call_amount":100000,"ownership_share_percent":30})")},
        {QStringLiteral("recordChamaWelfareLedgerEntry"),
         json(R"({"member_name":"Akinyi","amount":2500})")},
        {QStringLiteral("issueCollateralPledge"),
         json(R"({"pledgor_name":"Mwangi","collateral_description":"Gold ring","principal_disbursed":8000,"appraised_market_value":12000})")},
        {QStringLiteral("recordFxBureauCounterDeal"),
         json(R"({"foreign_amount":100,"counter_rate":131.5,"mid_reference_rate":129})")},
        {QStringLiteral("registerTenderBondGuarantee"),
         json(R"({"procuring_entity_name":"KeNHA","guarantee_amount":500000})")},
        {QStringLiteral("receiveConsignmentInBatch"),
         json(R"({"supplier_name":"Crafts Co","item_name":"Kiondo basket","qty_received":12,"supplier_payout_per_unit":100,"retail_selling_price":130})")},
        {QStringLiteral("enrollPaygoAssetAccount"),
         json(R"({"customer_name":"Njeri","device_serial_number":"sol-44","total_contract_price":36000,"amount_paid_to_date":3000,"daily_rate_for_unlock":100})")},
        {QStringLiteral("signStatutoryFiscalInvoice"),
         json(R"({"invoice_doc_number":"INV-202601-0001","taxable_amount":1000,"vat_amount":160})")},
        {QStringLiteral("recordInsuranceSplitClaim"),
         json(R"({"patient_or_client_name":"Amina","insurer_panel_name":"Jubilee","gross_bill_amount":5000,"client_copay_amount":500})")},
        {QStringLiteral("dispenseRegulatedPrescription"),
         json(R"({"patient_or_buyer_name":"Otieno","medication_or_spec_summary":"Amoxicillin 500mg","prescriber_or_permit_ref":"KMPDC-1123","authorized_refills":3})")},
        {QStringLiteral("recordVeterinaryVaccinationCard"),
         json(R"({"owner_name":"Kiprop","animal_or_herd_id":"Herd 7","vaccine_or_treatment_name":"FMD","consultation_and_dose_fee":1500})")},
        {QStringLiteral("sellPrepaidSessionPunchPass"),
         json(R"({"client_name":"Zawadi","package_title":"6 massages","total_sessions":6,"package_price_paid":3000})")},
        {QStringLiteral("createFuneralParlourCase"),
         json(R"({"deceased_full_name":"Mzee Kamau","next_of_kin_name":"Grace Kamau"})")},
        {QStringLiteral("createTailoringFittingCard"),
         json(R"({"client_name":"Halima","garment_description":"Wedding gown","agreed_tailoring_price":8000})")},
        {QStringLiteral("quoteSchoolBooklist"),
         json(R"({"grade_or_class_title":"Grade 4","selected_payable_amount":3500})")},
        {QStringLiteral("createLaundryGarmentTicket"),
         json(R"({"customer_name":"Wafula","garment_summary":"2 suits","total_charge":1200,"deposit_paid":500})")},
        {QStringLiteral("createCarWashBayTicket"),
         json(R"({"vehicle_plate_number":"kda 123x","package_price":800})")},
        {QStringLiteral("createPrintingPressEstimate"),
         json(R"({"client_name":"Bidii Ltd","job_title":"Banners"})")},
        {QStringLiteral("checkInHotelRoomFolio"),
         json(R"({"room_number":"204","guest_full_name":"Ms Achieng"})")},
        {QStringLiteral("dispatchCargoParcelWaybill"),
         json(R"({"sender_name":"Mutua","receiver_name":"Achieng","actual_weight_kg":2,"rate_per_chargeable_kg":120})")},
        {QStringLiteral("openClearingForwardingJob"),
         json(R"({"importer_client_name":"Imara Traders","container_number":"msku 1234567"})")},
        {QStringLiteral("recordOutgrowerProduceDelivery"),
         json(R"({"farmer_name":"Wanjiku","commodity_name":"Maize","gross_weight_kg":1000,"tare_weight_kg":100,"price_per_kg":50})")},
        {QStringLiteral("logCooperativeWeighment"),
         json(R"({"farmer_name":"Chelimo","morning_kg":12,"evening_kg":9,"rate_per_kg":55})")},
        {QStringLiteral("recordWeighbridgeTonnageTicket"),
         json(R"({"tipper_plate_number":"kbx 123a","gross_weight_tonnes":28.4,"tare_weight_tonnes":10.2,"rate_per_tonne":1450})")},
        {QStringLiteral("logBakeryKitchenYieldBatch"),
         json(R"({"product_name":"Bread 400g","actual_produced_units":90,"expected_yield_units":100})")},
        {QStringLiteral("recordDimensionalCutOrder"),
         json(R"({"material_name":"Glass 6mm","width_meters":1.2,"height_or_length_meters":2.4,"rate_per_unit":1500})")},
        {QStringLiteral("registerSerializedCylinder"),
         json(R"({"stamped_serial_number":"ab-123"})")},
        {QStringLiteral("recordEquipmentRuntimeMeterLog"),
         json(R"({"equipment_asset_name":"Genset 60kVA","previous_hour_meter":1000,"current_hour_meter":1260,"maintenance_expense_amount":18000})")},
        {QStringLiteral("enrollPropertyLeaseUnit"),
         json(R"({"unit_label":"Shop 3","lessee_tenant_name":"Mama Mboga Ltd","monthly_base_rent":25000})")},
        {QStringLiteral("recordHeavyPlantHireContract"),
         json(R"({"contractor_client_name":"Bidii Builders","machine_and_reg":"CAT 320D · KHMA-552C","worked_hours_or_days":40,"rate_per_hour_or_day":6500})")},
        {QStringLiteral("bookAdvertisingSpotCampaign"),
         json(R"({"advertiser_agency_name":"Scanad","booked_spots_count":20,"rate_per_spot":4500})")},
        {QStringLiteral("enrollEquipmentAmcSlaContract"),
         json(R"({"client_facility_name":"Upper Hill Towers","covered_equipment_model":"Otis Gen2 · SN-4410","annual_contract_fee":180000})")},
        {QStringLiteral("registerAuctionConsignmentLot"),
         json(R"({"consignor_seller_name":"Ole Sankale","lot_description":"12 steers","reserve_price_floor":500000})")},
        {QStringLiteral("recordFisheryCatchLanding"),
         json(R"({"boat_or_fisherman_name":"MV Baraka","whole_catch_gross_kg":200,"ice_and_gutting_loss_pct":35,"buy_rate_per_whole_kg":320,"fillet_sell_price_per_kg":780})")},
        {QStringLiteral("recordRiderCodRemittance"),
         json(R"({"rider_name":"Kevo","merchant_client_name":"Duka Online","gross_cod_collected":48000,"courier_delivery_fee_total":3600,"rider_cash_remitted":48000})")},
        {QStringLiteral("recordPrepaidSubmeterVend"),
         json(R"({"meter_serial_number":"STS-3728-9901","tenant_or_unit_name":"Unit B4","amount_tendered":1500,"standing_charge_deducted":150,"rate_per_kwh":25})")},
        {QStringLiteral("recordAmbulanceDispatchCase"),
         json(R"({"patient_or_insurer_name":"AAR Insurance","ambulance_reg_and_crew":"ICU-AMB-04 · KDJ 910A","base_dispatch_fee":8500})")},
        {QStringLiteral("recordCoffeeRoasteryBatch"),
         json(R"({"origin_and_roast_profile":"Nyeri AA Medium","green_bean_input_kg":50,"roasted_output_kg":41,"cupping_score_points":86,"min_specialty_cupping_score":80,"pack_weight_grams":250,"unit_cost_per_pack":420,"retail_price_per_pack":850})")},
        {QStringLiteral("recordCarParkBarrierTicket"),
         json(R"({"vehicle_plate_number":"kdj 910a","ticket_mode":"hourly_visitor","hours_parked":3.5,"hourly_rate":100})")},
        {QStringLiteral("openSolarEpcCocProject"),
         json(R"({"client_premises_name":"Kilifi Resort","inverter_serial_number":"INV-88","total_turnkey_contract_amount":1450000,"deposit_billed_amount":725000})")},
        {QStringLiteral("checkOutStudioGearRental"),
         json(R"({"production_client_name":"Nairobi Films","gear_kit_and_serials":"ARRI Alexa kit","rental_days_booked":3,"daily_rental_rate":18000,"security_deposit_held":30000})")},
        {QStringLiteral("admitMedicalWardPatient"),
         json(R"({"patient_name":"Baraka Otieno","ward_and_bed_label":"Ward 3 · Bed 12","daily_bed_rate":6500,"interim_deposit_paid":20000})")},
        {QStringLiteral("recordWasteSkipManifest"),
         json(R"({"client_estate_or_factory":"Athi River EPZ","skip_swaps_count":2,"rate_per_skip_swap":14000,"landfill_tipping_tonnes":6.5,"tipping_fee_per_tonne":900,"nema_disposal_ticket_ref":"DND-4471"})")},
        {QStringLiteral("recordApiaryHoneyBatch"),
         json(R"({"beekeeper_or_apiary_name":"Kitui Beekeepers","raw_comb_delivered_kg":120,"extracted_clean_honey_kg":84,"buy_rate_per_raw_comb_kg":450,"moisture_refractometer_pct":17.5,"max_safe_moisture_pct":18.5,"jar_net_weight_grams":500,"retail_price_per_jar":650})")},
        {QStringLiteral("allocateStudentHostelRoom"),
         json(R"({"student_name_and_reg_no":"Wanjiru · ENG-221","hostel_block_and_bed":"Block C · Bed 4","semester_rent_fee":28000,"utilities_flat_fee":3500,"caution_deposit_held":5000})")},
        {QStringLiteral("recordContainerDepotReleaseOrder"),
         json(R"({"consignee_or_clearing_agent":"Siginon Freight","container_number_and_size":"MSKU 1234567 · 40HC","free_storage_days_allowed":4,"total_days_in_yard":9,"daily_demurrage_rate":8500,"handling_lift_on_off_fee":12000,"customs_release_order_ref":"KRA-RO-551"})")},
        {QStringLiteral("recordDairyChillingIntake"),
         json(R"({"farmer_or_coop_supplier_name":"Githunguri Dairy","raw_milk_delivered_liters":400,"cooling_evap_loss_percent":2.5,"lactometer_density_reading":1.029,"min_safe_lactometer_density":1.028,"alcohol_clot_test_passed":true,"buy_rate_per_liter":52,"bulk_chilled_sell_price_per_liter":70})")},
        {QStringLiteral("openLandSubdivisionPlotSale"),
         json(R"({"buyer_full_name_and_id":"Otieno · ID 2231","project_and_plot_beacon_ref":"Konza Phase 3 · Plot 42","agreed_plot_price":850000,"amount_paid_to_date":350000})")},
        {QStringLiteral("createEventTicketingCampaign"),
         json(R"({"event_title_and_venue":"Blankets & Wine · Carnivore","promoter_client_name":"Sol Events","venue_capacity_ceiling":500})")},
        {QStringLiteral("certifyBuildingContractorIpc"),
         json(R"({"client_employer_name":"Imara Estates","boq_works_valuation":2400000,"approved_variation_orders":200000,"retention_percent":10,"qs_certifier_name_and_reg":"QS Wambua · BORAQS 441"})")},
        {QStringLiteral("recordAirFreightAwbShipment"),
         json(R"({"shipper_or_consignee_name":"Kakuzi Exports","actual_gross_weight_kg":18,"length_cm":60,"width_cm":50,"height_cm":40,"rate_per_chargeable_kg":850,"xray_security_cleared":true})")},
        {QStringLiteral("enrollPhysioRehabCarePlan"),
         json(R"({"patient_name_and_diagnosis":"Achieng · ACL rehab","sessions_booked_count":10,"fee_per_session":3500,"insurer_coverage_percent":80})")},
        {QStringLiteral("billDiagnosticRadiologyOrder"),
         json(R"({"patient_and_modality":"Kamau · MRI knee","scan_base_fee":24000,"contrast_media_consumable_fee":4500,"insurer_coverage_percent":80})")},
        {QStringLiteral("billMusicStudioSession"),
         json(R"({"artist_or_podcast_client":"Sauti Sol","session_hours_booked":8,"hourly_studio_rate":3500})")},
        {QStringLiteral("enrollPediatricTherapyIepPlan"),
         json(R"({"child_and_therapy_track":"Baraka · Speech","sessions_booked_count":12,"fee_per_session":4000,"insurer_coverage_percent":75})")},
        {QStringLiteral("recordTanneryHideLot"),
         json(R"({"abattoir_or_butcher_supplier":"Dagoretti Abattoir","raw_hides_delivered_count":100,"rejected_putrefied_count":6,"buy_rate_per_accepted_hide":900,"wet_blue_sell_price_per_hide":1850,"salt_curing_brine_verified":true})")},
        {QStringLiteral("recordQuarryAggregateDispatch"),
         json(R"({"contractor_client_name":"Bidii Builders","gross_truck_tonnes":32,"tare_truck_tonnes":12,"rate_per_tonne":1850,"weighbridge_cert_ref":"WM-7781"})")},
        {QStringLiteral("recordBottledWaterMicroplantBatch"),
         json(R"({"brand_and_bottle_size":"Highland 500ml","pet_preforms_fed_count":2500,"blown_reject_preforms":100,"bottles_per_retail_case":24,"tds_lab_reading_ppm":110,"max_safe_tds_ppm":250,"ozone_micro_lab_passed":true})")},
        {QStringLiteral("recordCompoundingGmpBatch"),
         json(R"({"formula_name_and_strength":"Vitamin C serum 10%","bulk_compounded_ml":6000,"fill_loss_and_qc_sample_ml":300,"bottle_fill_volume_ml":30,"gmp_stability_passed":true,"pharmacist_qa_sign_off":"Dr Njoroge"})")},
        {QStringLiteral("recordChemicalPaintBatch"),
         json(R"({"product_shade_and_formula":"Weatherguard Ivory","total_blended_liters":1040,"tank_wash_shrinkage_liters":40,"pail_size_liters":20,"flashpoint_celsius":68,"sds_safety_sheet_verified":true})")},
        {QStringLiteral("recordCraftBreweryExciseBatch"),
         json(R"({"beer_or_wine_style":"Savannah IPA","bright_tank_volume_liters":600,"keg_or_case_volume_liters":30,"egms_excise_stamp_batch_ref":"EGMS-2291"})")},
        {QStringLiteral("recordMarinaYachtBerth"),
         json(R"({"vessel_name_and_captain":"MV Kilindini · Capt Ali","vessel_length_overall_ft":42,"mooring_nights":5,"rate_per_foot_per_night":120,"harbor_master_clearance_ref":"KMA-DEP-88"})")},
        {QStringLiteral("recordAdvocateClientTrustMatter"),
         json(R"({"client_and_matter_title":"Wanjiku v. Imara","advocate_name_and_lsk_pc_ref":"Adv Mwangi · LSK/2026/118","advocate_scale_legal_fee":120000,"court_and_registry_disbursements":35000})")},
        {QStringLiteral("recordSafariLodgeFolio"),
         json(R"({"guest_name_and_origin":"The Mullers · DE","adult_guests_count":2,"nights_stayed":3,"adult_per_night_sharing_rate":18000})")},
        {QStringLiteral("recordEvChargingSession"),
         json(R"({"driver_or_fleet_rfid_tag":"RFID-0042","kwh_energy_delivered":48,"tariff_per_kwh":45})")},
        {QStringLiteral("recordColocationDatacenterLease"),
         json(R"({"enterprise_tenant_name":"Safari Fintech","monthly_rack_space_fee":140000,"metered_power_kw_draw":6,"rate_per_kw_month":15000,"pue_multiplier":1.4})")},
        {QStringLiteral("recordAviationFboHandlingTicket"),
         json(R"({"aircraft_tail_and_operator":"5Y-SKL · Safarilink","jet_a1_liters_uplifted":1200,"jet_a1_rate_per_liter":195,"fuel_water_test_passed":true,"caa_flight_plan_clearance_ref":"KCAA-FP-5521"})")},
        {QStringLiteral("recordSchoolBusTransportPass"),
         json(R"({"student_and_parent_name":"Imani · Mrs Odera","trip_direction_mode":"two_way","two_way_term_tariff":18000,"amount_paid":18000})")},
        {QStringLiteral("recordRoadsideTowDispatch"),
         json(R"({"vehicle_owner_or_insurer":"Britam","settlement_mode":"insurer_claim_invoice","base_hookup_fee":6500,"winch_extraction_fee":4500,"loaded_tow_distance_km":55,"rate_per_loaded_km":200})")},
        {QStringLiteral("recordChurchNgoDonorEntry"),
         json(R"({"donor_or_member_name":"Mama Njeri","fund_category":"Building Fund","pledged_amount":100000,"amount_given_to_date":40000})")},
        {QStringLiteral("recordGolfClubTeeBooking"),
         json(R"({"member_or_guest_name":"Karen Fourball","players_count":4,"green_fee_per_player":3500,"caddie_and_buggy_fee":4000,"handicap_card_verified":true})")},
        {QStringLiteral("recordPetBoardingKennelStay"),
         json(R"({"owner_and_pet_name":"Wanjiru · Simba","nights_booked":5,"nightly_boarding_rate":2500,"vaccination_cert_verified":true})")},
        {QStringLiteral("recordGlassAluminumFabOrder"),
         json(R"({"client_or_site_name":"Riverside Heights","opening_width_meters":2.5,"opening_height_meters":2,"window_units_count":4,"offcut_waste_margin_pct":10,"rate_per_sq_meter_installed":12500,"tempered_safety_certified":true})")},
        {QStringLiteral("recordSiteMaintenanceDosingLog"),
         json(R"({"client_estate_or_hotel":"Serena Beach","monthly_retainer_fee":45000,"chemical_dosing_material_fee":12000,"chlorine_or_pesticide_safe_passed":true,"supervisor_site_sign_off":"J. Kariuki"})")},
        {QStringLiteral("recordCarpetRugCleaningTicket"),
         json(R"({"client_name_and_phone":"Halima · 0722 000111","area_sq_feet":120,"rate_per_sq_foot":85,"stain_treatment_addon":1500,"pre_wash_inspection_signed":true})")},
        {QStringLiteral("recordEwasteItadManifest"),
         json(R"({"corporate_client_name":"Bidii Bank","gross_ewaste_weight_kg":320,"disposal_fee_per_kg":140,"nema_ewaste_permit_cleared":true,"nist_data_wipe_cert_ref":"NIST-800-88-441"})")},
        {QStringLiteral("recordCncFabBureauJob"),
         json(R"({"client_or_engineer_name":"Eng. Mutua","spindle_or_print_hours":6,"hourly_machine_rate":4500,"material_stock_mass_fee":8000,"cad_tolerance_qc_passed":true,"qc_inspector_sign_off":"QC Otieno"})")},
        {QStringLiteral("recordEvBatterySwapLog"),
         json(R"({"rider_or_fleet_account":"Ampersand Fleet","battery_pack_serial_id":"PK-2231","swaps_billed_count":30,"fee_per_swap":250,"measured_soh_percent":88})")},
        {QStringLiteral("recordLandSurveyDeedJob"),
         json(R"({"land_owner_or_developer":"Kiambu Developers","acres_surveyed":5,"survey_fee_per_acre":18000,"mutation_and_deed_plan_fee":25000,"licensed_surveyor_isk_ref":"ISK-0921","beacons_verified_cleared":true})")},
        {QStringLiteral("recordColdStoragePalletLog"),
         json(R"({"exporter_or_food_client":"Sunripe Exports","pallets_stored_count":12,"days_in_cold_storage":14,"rate_per_pallet_day":450,"blast_freeze_cycle_fee":9500,"core_temp_celsius":-19})")},
        {QStringLiteral("recordFloricultureExportBatch"),
         json(R"({"buyer_or_auction_consignee":"Royal FloraHolland","harvested_stems_gross":10000,"rejected_defect_stems":600,"stems_per_export_box":200,"fob_price_per_stem":38})")},
        {QStringLiteral("recordGrainMillingRun"),
         json(R"({"run_mode":"own_grain_production","customer_or_batch_name":"Batch 12","raw_grain_input_kg":90,"main_flour_or_oil_output_kg":76,"bran_or_cake_byproduct_kg":12})")},
        {QStringLiteral("gradeFactoryProduce"),
         json(R"({"grower_name":"Chepkoech","gross_delivered_kg":200,"moisture_tare_pct":8,"initial_advance_per_net_kg":24})")},
        {QStringLiteral("recordLivestockFeedlotBatch"),
         json(R"({"flock_or_herd_title":"Broilers B4","initial_head_count":500,"mortality_count":15})")},
        {QStringLiteral("enrollFranchiseRoyaltyContract"),
         json(R"({"franchisee_branch_name":"Java House Westlands","reported_monthly_gross_sales":1200000})")},
        {QStringLiteral("recordSafariVesselTourManifest"),
         json(R"({"lead_guest_or_group_name":"Mr Odhiambo","seat_capacity":7,"pax_booked_count":6})")},
        {QStringLiteral("enrollIspFiberSubscriber"),
         json(R"({"subscriber_name":"Wambui","ont_router_serial":"HW-GPON-88412","monthly_plan_tariff":4500})")},
        {QStringLiteral("logSawmillKilnBatch"),
         json(R"({"species_and_grade":"Cypress Grade A","roundwood_input_cubic_m":10,"sawn_timber_output_cubic_m":6.2})")},
        {QStringLiteral("recordReadymixConcreteTicket"),
         json(R"({"project_site_name":"Two Rivers Phase 2","measured_slump_mm":95,"dispatched_volume_cubic_m":8,"rate_per_cubic_m":12500})")},
        {QStringLiteral("recordScrapMetalTicket"),
         json(R"({"collector_name":"Juma","material_category":"Copper","gross_weight_kg":100,"contamination_or_moisture_pct":5,"buy_rate_per_net_kg":820})")},
        {QStringLiteral("recordFumigationComplianceSchedule"),
         json(R"({"client_premises_name":"Mombasa Grain Silo","chemical_active_agent_and_batch":"Phosphine · PH-12","treatment_fee":18500})")},
        {QStringLiteral("recordBoreholeDrillingJob"),
         json(R"({"client_site_name":"Kitengela Farm","drilled_depth_meters":180,"rate_per_drilled_meter":6500})")},
        {QStringLiteral("receiveThirdPartyStorageLot"),
         json(R"({"depositor_client_name":"Twiga Foods","commodity_description":"Frozen peas","pallet_or_bag_count":12})")},
        {QStringLiteral("registerBondedCustomsWarehouseLot"),
         json(R"({"importer_name":"Imara Traders","customs_entry_c_number":"C-2026-MSA-44109","total_bonded_units":200,"deferred_duty_per_unit":4200})")},
        {QStringLiteral("dispatchCitBagManifest"),
         json(R"({"client_branch_name":"Naivas Westlands","tamper_seal_serial":"SEAL-KE-99041","custodian_crew_lead":"Cmdr. Onyango","declared_cash_amount":2500000,"armored_run_service_fee":8500})")},
        {QStringLiteral("enrollSecurityGuardPostContract"),
         json(R"({"client_site_name":"Garden City Mall","day_guards_assigned":2,"night_guards_assigned":2,"monthly_rate_per_guard":28000})")},
        {QStringLiteral("enrollDrivingPracticalLogbook"),
         json(R"({"learner_full_name":"Kevin Mutua","course_tuition_total":18000,"tuition_paid_to_date":5000})")},
        {QStringLiteral("enrollGymCoworkAccessPass"),
         json(R"({"member_name":"Aisha","membership_fee":6500,"locker_deposit_held":1000})")},
        {QStringLiteral("openOpticalRefractionLabOrder"),
         json(R"({"patient_name":"Mzee Otieno","pupillary_distance_mm":63,"total_order_price":14500,"deposit_paid":6000})")},
        {QStringLiteral("recordDentalToothChartProcedure"),
         json(R"({"patient_name":"Njoki","fdi_tooth_numbers":"FDI 16","gross_treatment_fee":28000,"insurer_approved_cover":18000})")},
        {QStringLiteral("recordWaterKioskShiftLog"),
         json(R"({"kiosk_or_tap_name":"Community Tap 1","opening_meter_cubic_m":1200,"closing_meter_cubic_m":1230})")},
    };
    // An operation that isn't in the table gives an empty object and not an error, so a test
    // looping over the rows should check for emptiness first. Otherwise a missing sample shows up
    // later as a rejected record, far from its cause.
    return samples.value(operation);
}

// The arguments a create row takes besides its record (a commission, a method).
inline WorkflowArgs sampleArgs(const QString &operation)
{
    // One set of arguments serves all operations, and only the first slot of each kind is filled.
    // The other slots keep the defaults of WorkflowArgs, so a row that reads a second text, number
    // or flag needs it set here.
    WorkflowArgs args;
    // The payment method, given to each operation whether or not it reads the slot.
    args.text[0] = QStringLiteral("M-Pesa");
    // The tender bond gets 500 as its commission, so that the posting for it has an amount; other
    // operations get 0. A new row whose first number must not be zero has to be added to this
    // condition.
    args.number[0] = operation == QLatin1String("registerTenderBondGuarantee") ? 500 : 0;
    // True for each operation, so the case where the flag is off is not reached with these
    // arguments; a test for it has to clear the flag on its own copy.
    args.flag[0] = true;
    return args;
}

// Leaves the vault as it is for each operation, so a sample record and its arguments must be
// enough by themselves for the create to succeed. The parameters are unnamed because nothing reads
// them.
inline void prepareFor(VaultDatabase &, const QString &) {}

} // namespace solvanta::test
