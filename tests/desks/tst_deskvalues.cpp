// What a desk stores is what its operator saw. A reference, certificate or
// serial is typed by whoever holds it: the sample a field shows greyed is
// never stored and answers no "not blank". A product's name, cost or price,
// a rate or a fee, the vehicle sold is an input the operator sees and can
// change, starting at the table's value. The tables are the desks' own
// (every block of the .desks tables), so a desk added there is checked here.
#include "DeskFixture.h"

#include "records/industry/IndustryFamily.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The fields a record keeps money in: what a fixed figure there would
// charge, pay or price for every operator alike.
bool holdsMoney(const QString &field)
{
    static const QRegularExpression money(QStringLiteral(
        "(^|_)(price|prices|cost|costs|rate|fee|fees|tariff|premium|charge|charges|levy|allowance|deposit|"
        "amount|salary|wage|commission|duty|payout|credit|budget|retainer|rent|fare|value|backcharge|penalty|extras|"
        "addon|surcharge|royalty|bonus|coverage)(_|$)"));
    return money.match(field).hasMatch();
}

// A text a person reads (a name, a description), not a stored key
// ("catalogued_open").
bool isShownText(const QString &value)
{
    static const QRegularExpression key(QStringLiteral("^\"[a-z0-9_]*\"$"));
    return value.startsWith(QLatin1Char('"')) && !key.match(value).hasMatch();
}

// Every record the vault keeps in the industry families and every document,
// as text: where a value stored anywhere would show.
QString everythingStored(VaultDatabase &vault)
{
    const QString tenant = vault.currentTenantId();
    QString all;
    for (const IndustryFamily &family : industryFamilies())
        all += vault.readSecureValue(QString::fromLatin1(family.collection) + tenant);
    for (const FinancialDocument &doc : vault.listDocuments(tenant, QString())) {
        all += doc.notes + doc.customer_name + doc.metadata;
        for (const DocumentLineItem &line : doc.line_items) all += line.name;
    }
    return all;
}

// The stored records of every list the business keeps (the industry
// families, the till's own registers) that hold `field`, as objects.
QList<QJsonObject> recordsHolding(VaultDatabase &vault, const QString &field)
{
    QList<QJsonObject> found;
    for (const QString &key : vault.secureKeysEndingWith(vault.currentTenantId())) {
        const QJsonArray list = QJsonDocument::fromJson(vault.readSecureValue(key).toUtf8()).array();
        for (const QJsonValue &v : list)
            if (v.toObject().contains(field)) found << v.toObject();
    }
    return found;
}

void typeAllRequiredBut(DeskFixture &f, const QString &left)
{
    for (const DeskInput *input : requiredInputs(f.dialog()->spec()))
        if (input->name != left) fill(f, *input, QStringLiteral("Typed ") + input->name);
}

// A money field a desk starts at 0 and one of its own row actions moves
// later (a deposit refunded so far) is the record's running state, not a
// price: shown by taking an entry in as the form opens and running each
// action its row offers, the questions answered as they stand.
bool aRowActionMoves(const DeskSpec &spec, const QString &field)
{
    for (size_t action = 0; action < spec.actions.size(); ++action) {
        DeskFixture f;
        if (!f.opened || !f.open(spec.name)) return false;
        f.answers.yes = true;
        f.answers.answer = answerWith(nullptr);
        typeAllRequiredBut(f, QString());
        f.clickPrimary();
        if (f.rows() != 1 || !f.clickRowButton(0, int(action))) continue;
        for (const QJsonObject &record : recordsHolding(*f.vault(), field))
            if (record.value(field).toDouble() != 0) return true;
    }
    return false;
}

} // namespace

class TestDeskValues : public QObject {
    Q_OBJECT

private slots:
    void noDeskStoresAValueNoInputCarries_data();
    void noDeskStoresAValueNoInputCarries();
    void aSampleNeverReachesARecord_data();
    void aSampleNeverReachesARecord();
    void theOperatorsValueIsTheOneStored_data();
    void theOperatorsValueIsTheOneStored();
};

void TestDeskValues::noDeskStoresAValueNoInputCarries_data()
{
    QTest::addColumn<QString>("desk");
    for (const DeskSpec *spec : declaredDesks()) QTest::newRow(qPrintable(spec->name)) << spec->name;
}

void TestDeskValues::noDeskStoresAValueNoInputCarries()
{
    QFETCH(QString, desk);
    const DeskSpec *spec = declaredDesk(desk);
    QVERIFY(spec);
    QCOMPARE(spec->fixedValues.size(), spec->fixedFields.size());
    QStringList fixed;
    for (int i = 0; i < spec->fixedFields.size(); ++i) {
        const QString &field = spec->fixedFields.at(i);
        const QString &value = spec->fixedValues.at(i);
        const bool money = !value.startsWith(QLatin1Char('"')) && value != QLatin1String("true") &&
                           value != QLatin1String("false") && holdsMoney(field);
        if (money && value == QLatin1String("0") && aRowActionMoves(*spec, field)) continue;
        if (isShownText(value) || money) fixed << field + QLatin1Char('=') + value;
    }
    QVERIFY2(fixed.isEmpty(), qPrintable(fixed.join(QLatin1String(", "))));
}

void TestDeskValues::aSampleNeverReachesARecord_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("input");
    for (const DeskSpec *spec : declaredDesks())
        for (const DeskInput &input : spec->inputs)
            if (!input.sample.isEmpty())
                QTest::addRow("%s %s", qPrintable(spec->name), qPrintable(input.name)) << spec->name << input.name;
}

void TestDeskValues::aSampleNeverReachesARecord()
{
    QFETCH(QString, desk);
    QFETCH(QString, input);
    DeskFixture f;
    QVERIFY(f.opened);
    f.typeReferences = false;
    QVERIFY(f.open(desk));
    f.answers.yes = true;
    const DeskInput *declared = nullptr;
    for (const DeskInput &i : f.dialog()->spec().inputs)
        if (i.name == input) declared = &i;
    QVERIFY(declared);
    auto *field = qobject_cast<QLineEdit *>(f.dialog()->input(input));
    if (!field) {
        auto *combo = qobject_cast<QComboBox *>(f.dialog()->input(input));
        QVERIFY(combo && combo->lineEdit());
        field = combo->lineEdit();
    }
    // The field starts empty, the sample shown greyed in it.
    QVERIFY(field->text().isEmpty());
    QVERIFY2(field->placeholderText().contains(declared->sample), qPrintable(field->placeholderText()));

    typeAllRequiredBut(f, input);
    const int before = f.rows();
    f.clickPrimary();
    QVERIFY2(!everythingStored(*f.vault()).contains(declared->sample), qPrintable(declared->sample));
    if (!declared->required) return;
    // The operation needs it typed: the sample is no answer, and the same
    // form with the reference typed goes through.
    QCOMPARE(f.rows(), before);
    QTest::keyClicks(field, QStringLiteral("REF-TYPED-0001"));
    f.clickPrimary();
    QVERIFY2(f.rows() == before + 1, qPrintable(deskToast(f.dialog()).join(QLatin1Char('|'))));
    QVERIFY(everythingStored(*f.vault()).contains(QStringLiteral("REF-TYPED-0001")));
}

void TestDeskValues::theOperatorsValueIsTheOneStored_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("typed"); // a number for a number input
    QTest::addColumn<QString>("field");
    QTest::newRow("a pail's cost") << "chemical_paint_batches" << "pailcost" << "3150" << "unit_cost_per_pail";
    QTest::newRow("a pail's price") << "chemical_paint_batches" << "pailprice" << "5600" << "wholesale_price_per_pail";
    QTest::newRow("a keg's cost") << "craft_brewery_batches" << "kegcost" << "7100" << "unit_cost_per_keg";
    QTest::newRow("a keg's price") << "craft_brewery_batches" << "kegprice" << "14000" << "wholesale_price_per_keg";
    QTest::newRow("the excise rate") << "craft_brewery_batches" << "excise" << "150" << "excise_duty_per_liter";
    // The vehicle sold is chosen from stock; the one traded in is typed.
    QTest::newRow("the vehicle traded in") << "car_dealership_deals" << "traded" << "2018 Subaru Forester · JF1-SJ5"
                                           << "traded_vehicle";
    QTest::newRow("the honey's floral source") << "apiary_honey_batches" << "floral" << "Manuka Highland · Kitui"
                                               << "floral_source_and_region";
    QTest::newRow("a jar's price") << "apiary_honey_batches" << "jar" << "990" << "retail_price_per_jar";
    QTest::newRow("the milk's tank and route") << "dairy_chilling_plant" << "tankroute"
                                               << "Tank C · Ol Kalou Evening Route" << "chiller_tank_and_route";
    QTest::newRow("chilled milk's price") << "dairy_chilling_plant" << "sell" << "81" << "bulk_chilled_sell_price_per_liter";
    QTest::newRow("a pack's cost") << "coffee_roastery_batches" << "packcost" << "400" << "unit_cost_per_pack";
    QTest::newRow("a case's price") << "bottled_water_plant" << "caseprice" << "500" << "wholesale_price_per_case";
    QTest::newRow("a bottle's cost") << "compounding_gmp_batches" << "bottlecost" << "390" << "unit_cost_per_bottle";
    QTest::newRow("a hide's grade") << "tannery_hide_curing" << "grade" << "Goat Skin · Grade II" << "species_and_quality_grade";
    QTest::newRow("sawn timber's price") << "sawmill_kiln_batches" << "sawnprice" << "30000"
                                         << "sawn_unit_selling_price_per_cubic_m";
    QTest::newRow("sorted produce's price") << "factory_produce_grading" << "sortedprice" << "90" << "sorted_sell_price_per_kg";
    QTest::newRow("dressed meat's price") << "livestock_feedlot_fcr" << "meatprice" << "450" << "selling_price_per_dressed_kg";
    QTest::newRow("an ambulance's rate a km") << "ambulance_dispatch" << "kmrate" << "300" << "rate_per_loaded_km";
    QTest::newRow("a vend's tariff band") << "prepaid_kwh_token_vending" << "band" << "Commercial Flat"
                                          << "tariff_band";
    QTest::newRow("a bond's commodity") << "bonded_customs_warehouse" << "commodity" << "Bonded Steel Coils"
                                        << "commodity_description";
    QTest::newRow("a bond's storage fee") << "bonded_customs_warehouse" << "storage" << "700"
                                          << "bonded_storage_fee_per_unit_released";
    QTest::newRow("a milk powder lot's spec") << "camel_milk_spray_dry" << "spec" << "Goat Milk Powder · 200x 1kg Tins"
                                              << "species_and_tin_pack_spec";
    QTest::newRow("refined oil's price a tonne") << "edible_oil_refinery" << "tonneprice" << "170000"
                                                 << "price_per_refined_tonne";
    QTest::newRow("a green fee") << "golf_country_club" << "greenfee" << "3800" << "green_fee_per_player";
    QTest::newRow("a flight's aircraft and route") << "charter_aviation_flight" << "spec"
                                                   << "5Y-ZZZ Cessna 208 · Wilson -> Lamu"
                                                   << "aircraft_tail_and_route_spec";
    QTest::newRow("a duct's rate a metre") << "kitchen_duct_cleaning" << "meterrate" << "3000"
                                           << "rate_per_linear_meter";
    QTest::newRow("a cylinder's custody holder") << "cylinder_fleet_hydro" << "holder" << "Industrial Area Depot"
                                                 << "current_custody_holder";
    QTest::newRow("a VSAT job's dish and modem") << "vsat_satellite_link" << "spec" << "2.4m C-Band VSAT + Mast"
                                                 << "dish_and_modem_rf_spec";
    QTest::newRow("a fiber rate a metre") << "fiber_optic_osp" << "meterrate" << "700" << "rate_per_meter";
    QTest::newRow("a mortuary's daily rate") << "funeral_cases" << "dailyrate" << "1800" << "daily_preservation_rate";
    QTest::newRow("a glazing spec") << "glass_aluminum_fab" << "spec" << "UPVC · 6mm Laminated Clear"
                                    << "profile_and_glass_spec";
    QTest::newRow("a glazing rate a square metre") << "glass_aluminum_fab" << "sqmrate" << "13000"
                                                   << "rate_per_sq_meter_installed";
    QTest::newRow("a pass's plan") << "gym_cowork_passes" << "plan" << "Weekend Gym Only" << "plan_title";
    QTest::newRow("a hire's diesel back-charge") << "heavy_plant_hire" << "diesel" << "3000"
                                                 << "site_diesel_backcharge_amount";
    QTest::newRow("a bus pass's term") << "school_bus_transport" << "term" << "Term 3 2026" << "term_label";
    QTest::newRow("a kiosk's jerrycan rate") << "water_kiosk_shifts" << "jerrycanrate" << "6" << "kiosk_20l_rate";
    QTest::newRow("a solar kit's daily rate") << "paygo_solar_kits" << "dailyrate" << "120" << "daily_rate_for_unlock";
    // The gate desks' description of the job and the rates and fees they bill at.
    QTest::newRow("the cryo-tank's gas grade") << "cryogenic_gas_tank" << "grade"
                                               << "Industrial LIN 99.9% · 20-Tonne ISO Cryo-Tank" << "gas_grade_and_iso_tank_spec";
    QTest::newRow("a man-hour's rate") << "aircraft_mro_ccheck" << "rate" << "11250" << "rate_per_man_hour";
    QTest::newRow("a turbine's penstock fee") << "small_hydro_turbine" << "fee" << "95000" << "penstock_and_grid_sync_fee";
    QTest::newRow("the case brief") << "forensic_litigation" << "brief" << "Insolvency Tracing · High Court Milimani"
                                    << "case_brief_and_court_spec";
    QTest::newRow("a crane's hourly rate") << "heavy_crane_hire" << "rate" << "41500" << "hourly_crane_rate";
    QTest::newRow("a hearing aid's price") << "audiology_hearing_aid" << "price" << "98000" << "price_per_hearing_aid";
    QTest::newRow("the studio room and engineer") << "music_studio_sessions" << "room" << "Studio B Neve Console · Eng. A. Achieng"
                                                  << "studio_room_and_engineer";
    QTest::newRow("the semester") << "student_hostel_rooms" << "semester" << "Sem 2 2026" << "semester_label";
    QTest::newRow("the platform's commission") << "event_ticketing_desk" << "commission" << "7.5" << "platform_commission_percent";
    QTest::newRow("the theatre fee") << "medical_ward_admissions" << "theatre" << "31000" << "theatre_and_consumables_fee";
    QTest::newRow("a therapy session's fee") << "pediatric_therapy_iep" << "fee" << "4400" << "fee_per_session";
    QTest::newRow("the drone job's crop and fleet") << "agri_drone_spray" << "fleet"
                                                    << "DJI Agras T50 · 80-Acre Maize Herbicide" << "crop_and_drone_fleet_spec";
    QTest::newRow("a sprayed acre's rate") << "agri_drone_spray" << "rate" << "1350" << "rate_per_acre";
    QTest::newRow("the translation's documents") << "sworn_translation_desk" << "docs"
                                                 << "Swahili -> English · Land Title Deed" << "language_pair_and_doc_spec";
    QTest::newRow("a vaccinated head's fee") << "livestock_vet_vaccination" << "fee" << "520" << "fee_per_head";
    QTest::newRow("the audit's filing scope") << "cpa_audit_engagement" << "scope"
                                              << "FY2026 Interim Review & VAT Returns" << "statutory_filing_scope";
    QTest::newRow("a cake tier's price") << "custom_event_cake" << "tier" << "16000" << "price_per_tier";
    QTest::newRow("the yacht's berth") << "marina_yacht_berths" << "berth" << "Kilifi Pier B · Slip 14"
                                       << "berth_pier_and_slip";
    // A dry box has no reefer fee; a refrigerated one is charged what is typed.
    QTest::newRow("a reefer's daily fee") << "container_depot_demurrage" << "reefer" << "1200" << "reefer_plugin_daily_fee";
    QTest::newRow("Jet-A1's rate a litre") << "aviation_fbo_handling" << "fuelrate" << "201.5" << "jet_a1_rate_per_liter";
    // The add-ons, surcharges, penalties, shares and bonus rates a desk charges or pays by.
    QTest::newRow("an idle minute's penalty") << "ev_charging_station" << "idlerate" << "40" << "idle_penalty_per_minute";
    QTest::newRow("a lodge's drives and dinner") << "safari_lodge_folios" << "extras" << "9500"
                                                << "game_drive_and_bush_dinner_extras";
    QTest::newRow("an AWB's fuel surcharge") << "air_freight_awb" << "fuel" << "12.5" << "fuel_surcharge_percent";
    QTest::newRow("a rug's stain treatment") << "carpet_rug_cleaning" << "stain" << "2200" << "stain_treatment_addon";
    QTest::newRow("a kennel's grooming spa") << "pet_boarding_kennel" << "spa" << "0" << "grooming_spa_addon";
    QTest::newRow("a pour's pump hire") << "readymix_concrete" << "pump" << "18500" << "pump_hire_addon";
    QTest::newRow("a scan's insurer cover") << "diagnostic_radiology" << "cover" << "60" << "insurer_coverage_percent";
    QTest::newRow("a producer's royalty split") << "music_studio_sessions" << "royalty" << "20" << "producer_royalty_split_pct";
    QTest::newRow("a graded kilo's bonus") << "factory_produce_grading" << "bonus" << "21.5" << "accrued_bonus_pool_per_net_kg";
}

void TestDeskValues::theOperatorsValueIsTheOneStored()
{
    QFETCH(QString, desk);
    QFETCH(QString, input);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    f.answers.yes = true;
    typeAllRequiredBut(f, input);
    QWidget *widget = f.dialog()->input(input);
    QVERIFY(widget);
    bool number = false;
    const double amount = typed.toDouble(&number);
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget)) {
        QVERIFY(number);
        typeNumber(spin, amount, spin->decimals());
    } else {
        auto *edit = qobject_cast<QLineEdit *>(widget);
        QVERIFY(edit);
        edit->clear();
        QTest::keyClicks(edit, typed);
    }
    f.clickPrimary();
    const QList<QJsonObject> stored = recordsHolding(*f.vault(), field);
    QVERIFY2(stored.size() == 1, qPrintable(deskToast(f.dialog()).join(QLatin1Char('|'))));
    const QJsonValue value = stored.front().value(field);
    if (value.isDouble())
        QCOMPARE(value.toDouble(), amount);
    else
        QCOMPARE(value.toString(), typed);
}

QTEST_MAIN(TestDeskValues)
#include "tst_deskvalues.moc"
