// What a desk stores is what its operator saw. A reference, certificate or
// serial is typed by whoever holds it: the sample a field shows greyed is
// never stored and answers no "not blank". A product's name, cost or price,
// a rate or a fee, the vehicle sold is an input the operator sees and can
// change, starting at the table's value, and so is one the record type's own
// default would put there. The tables are the desks' own (every block of the
// .desks tables, every record type they keep), so a desk added there is
// checked here.
#include "DeskFixture.h"

#include "data/workflows/WorkflowEntries.h"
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
    // The pattern matches whole words between underscores, not fragments. "unit_cost_per_pail"
    // counts because "cost" stands between underscores, and "fee_per_head" because "fee" opens the
    // name, while "costume_size" or "priced_by" would not. A money field named with a word outside
    // this list goes unchecked, so a new kind of charge needs its word added here. Being static,
    // the expression is built once for all rows.
    static const QRegularExpression money(QStringLiteral(
        "(^|_)(price|prices|cost|costs|rate|fee|fees|tariff|premium|charge|charges|levy|allowance|deposit|"
        "amount|salary|wage|commission|duty|payout|credit|budget|retainer|rent|fare|value|backcharge|penalty|extras|"
        "addon|surcharge|royalty|bonus|coverage)(_|$)"));
    // The search is not anchored, so the money word may stand at the start, in the middle or at
    // the end of the name.
    return money.match(field).hasMatch();
}

// A text a person reads (a name, a description), not a stored key
// ("catalogued_open").
bool isShownText(const QString &value)
{
    // The value is expected as a JSON literal with its quotes still on. Lower-case letters, digits
    // and underscores alone make a key, so "catalogued_open" and the empty text "" are both keys,
    // while a capital, a space or a punctuation mark makes a shown text, as in "Weekend Gym Only".
    static const QRegularExpression key(QStringLiteral("^\"[a-z0-9_]*\"$"));
    // A number, true or false has no leading quote and so is never a shown text; the caller judges
    // numbers by their field's name instead.
    return value.startsWith(QLatin1Char('"')) && !key.match(value).hasMatch();
}

// Every record the vault keeps in the industry families and every document,
// as text: where a value stored anywhere would show.
QString everythingStored(VaultDatabase &vault)
{
    // A family's records are stored under its collection name followed by the tenant id.
    // recordsHolding leans on the same shape when it asks for the keys ending with that id.
    const QString tenant = vault.currentTenantId();
    QString all;
    // The stored text is taken raw, without parsing, so a value is found whichever field or nested
    // object holds it.
    for (const IndustryFamily &family : industryFamilies())
        all += vault.readSecureValue(QString::fromLatin1(family.collection) + tenant);
    // A desk may also write its value into a document it issues, so the documents are searched as
    // well as the records.
    for (const FinancialDocument &doc : vault.listDocuments(tenant, QString())) {
        // Of a document only the notes, customer name, metadata and line names are gathered, so a
        // value kept in some other document field would not be seen. The pieces are joined without
        // separators, which suits a search for one distinctive text and not a count or a split.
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
    // Selecting keys by their ending reaches lists that belong to no industry family, which
    // everythingStored does not read. A record written by hand is found this way too.
    for (const QString &key : vault.secureKeysEndingWith(vault.currentTenantId())) {
        // A stored value that is no JSON array (a plain setting, a single object, unreadable text)
        // turns into an empty array here, so such keys drop out without an error.
        const QJsonArray list = QJsonDocument::fromJson(vault.readSecureValue(key).toUtf8()).array();
        // An element that is not an object converts to an empty one and fails the test. Only the
        // presence of the key counts, so a record holding the field at 0 or as empty text is still
        // returned.
        for (const QJsonValue &v : list)
            if (v.toObject().contains(field)) found << v.toObject();
    }
    // The same record type may appear under several keys, and a field name may be shared between
    // types. A caller that wants one particular record must check the count, as
    // theOperatorsValueIsTheOneStored does.
    return found;
}

// Fills the open form's required inputs with the text "Typed " and the input's name, passing over
// the one called `left`, which the caller then leaves alone or types itself. Given QString(), it
// passes over none. The text differs from input to input, so a stored value can be traced back to
// where it was typed.
void typeAllRequiredBut(DeskFixture &f, const QString &left)
{
    // Only required inputs are touched. An optional one keeps what the form opened with, so
    // starting values reach the record unless the test changes them.
    for (const DeskInput *input : requiredInputs(f.dialog()->spec()))
        if (input->name != left) fill(f, *input, QStringLiteral("Typed ") + input->name);
}

// A money field a desk starts at 0 and one of its own row actions moves
// later (a deposit refunded so far) is the record's running state, not a
// price: shown by taking an entry in as the form opens and running each
// action its row offers, the questions answered as they stand.
bool aRowActionMoves(const DeskSpec &spec, const QString &field)
{
    // One action is tried per fixture, on a newly taken entry. Run one after another on the same
    // row, an earlier action could change the row's state and decide what a later one is able to
    // do.
    for (size_t action = 0; action < spec.actions.size(); ++action) {
        DeskFixture f;
        // When the desk cannot be opened the answer is false, which makes the caller report the
        // field as a fixed price. A broken setup therefore shows up as a failure and does not
        // excuse the field.
        if (!f.opened || !f.open(spec.name)) return false;
        // The answers are put in place before the first click, because taking the entry in may
        // itself ask something, not only the row action after it.
        f.answers.yes = true;
        f.answers.answer = answerWith(nullptr);
        typeAllRequiredBut(f, QString());
        f.clickPrimary();
        // The action is pressed on row 0, so the entry must be the only row. An entry refused, or
        // a button that could not be pressed, proves nothing about the field, and the next action
        // is tried.
        if (f.rows() != 1 || !f.clickRowButton(0, int(action))) continue;
        for (const QJsonObject &record : recordsHolding(*f.vault(), field))
            if (record.value(field).toDouble() != 0) return true;
    }
    // No action moved the field: a 0 in the desk's table is then a figure the operator never sees,
    // and the caller lists it.
    return false;
}

} // namespace

// Four table-driven tests. Qt Test runs the slot ending in _data first and then its namesake once
// per row, so the two names must be changed together. The first test reads mainly what the desks
// declare; the other three drive a desk's form and look at what was stored. A DeskFixture is made
// within each run, so rows do not depend on one another's entries.
class TestDeskValues : public QObject {
    Q_OBJECT

private slots:
    void noDeskStoresAValueNoInputCarries_data();
    void noDeskStoresAValueNoInputCarries();
    void aSampleNeverReachesARecord_data();
    void aSampleNeverReachesARecord();
    void theOperatorsValueIsTheOneStored_data();
    void theOperatorsValueIsTheOneStored();
    void aNewProductIsCostedAndPricedAsTyped_data();
    void aNewProductIsCostedAndPricedAsTyped();
};

// No desk is filtered out here, not even one that opens a dialog of its own, since the check needs
// the desk's declaration and not its form.
void TestDeskValues::noDeskStoresAValueNoInputCarries_data()
{
    QTest::addColumn<QString>("desk");
    for (const DeskSpec *spec : declaredDesks()) QTest::newRow(qPrintable(spec->name)) << spec->name;
}

// Gathers "field=value" for whatever the desk would store without the operator having seen it,
// from two sources: the fixed values of the desk's table, then the defaults of its record type.
// The list must end empty. Collecting first and checking once at the end lets one run name all the
// offending fields of a desk.
void TestDeskValues::noDeskStoresAValueNoInputCarries()
{
    QFETCH(QString, desk);
    const DeskSpec *spec = declaredDesk(desk);
    // The rest of the test reads through this pointer, so an unknown desk name has to stop here.
    QVERIFY(spec);
    // The two lists are parallel: the value at an index belongs to the field at that index.
    // Unequal lengths would pair values with the wrong fields or index past the end of the shorter
    // list.
    QCOMPARE(spec->fixedValues.size(), spec->fixedFields.size());
    QStringList fixed;
    for (int i = 0; i < spec->fixedFields.size(); ++i) {
        const QString &field = spec->fixedFields.at(i);
        const QString &value = spec->fixedValues.at(i);
        // Table values are literals kept as text: a leading quote marks a string, true and false
        // are flags, and what is left is taken as a number. So 250 under "unit_price" is money,
        // while 250 under "batch_size" is not, because the name carries no money word.
        const bool money = !value.startsWith(QLatin1Char('"')) && value != QLatin1String("true") &&
                           value != QLatin1String("false") && holdsMoney(field);
        // Only the literal 0 may be excused as a running balance; a fixed 5 never is. The cheap
        // tests come first because aRowActionMoves builds a fixture for the actions it tries,
        // which would be slow to do for the other fields.
        if (money && value == QLatin1String("0") && aRowActionMoves(*spec, field)) continue;
        // Keys, flags and numbers outside money fields may be fixed by the table. A name or
        // description, or a figure somebody pays, may not.
        if (isShownText(value) || money) fixed << field + QLatin1Char('=') + value;
    }
    // The record type's own defaults stand in every field the form leaves:
    // one that a rate, a price or a text a person reads would put into what
    // is stored, unless the operation fills or updates it itself.
    static const QStringList kept = {QStringLiteral("id"), QStringLiteral("tenant_id"), QStringLiteral("currency"),
                                     QStringLiteral("status"), QStringLiteral("created_at"),
                                     QStringLiteral("recorded_at")};
    // The record type decides where the defaults come from: a family lists them in its members,
    // while a type without a family must supply them through recordDefaults.
    const IndustryFamily *family = findIndustryFamily(spec->recordType);
    if (!family) {
        // A record written by hand: its defaults as a new one is stored.
        QVERIFY2(spec->recordDefaults, qPrintable(spec->recordType));
        // An empty set of defaults would let the loop below pass without looking at anything,
        // which is why it is refused on the next line.
        const QJsonObject defaults = spec->recordDefaults();
        QVERIFY2(!defaults.isEmpty(), qPrintable(spec->recordType));
        for (auto it = defaults.begin(); it != defaults.end(); ++it) {
            const QString field = it.key();
            // Three groups are passed over: the housekeeping fields in `kept`, the fields the form
            // feeds, and the fixed fields, which were judged in the loop above and would otherwise
            // be listed twice.
            if (kept.contains(field) || spec->fedFields.contains(field) || spec->fixedFields.contains(field))
                continue;
            // Text and numbers are judged apart. A flag, a null, a list or a nested object meets
            // neither branch and is let through.
            if (it->isString()) {
                const QString value = it->toString();
                // The quotes are put back because isShownText expects a literal. A default of
                // Standard Plan is tested as "Standard Plan" and reported, while one of monthly is
                // tested as "monthly", passes as a key and is let through.
                if (!value.isEmpty() && isShownText(QLatin1Char('"') + value + QLatin1Char('"')))
                    fixed << field + QStringLiteral("=\"") + value + QLatin1Char('"');
            } else if (it->isDouble() && it->toDouble() != 0 && holdsMoney(field)) {
                // A default of 0 in a money field is accepted here, unlike a 0 written in the
                // desk's own table, which has to be shown moving by a row action.
                fixed << field + QLatin1Char('=') + QString::number(it->toDouble());
            }
        }
    }
    // The family's branch applies the same two rules as the one above, reading them from the
    // member table instead of a JSON object.
    if (family) {
        QStringList filled;
        // One record type may have several workflow entries. The fields they fill are pooled, so a
        // field filled by any one of them is excused for the desk, whichever entry the desk itself
        // runs.
        for (const WorkflowEntry &entry : workflowEntries())
            if (spec->recordType == QLatin1String(entry.record))
                for (const char *field : entry.fills) filled << QString::fromLatin1(field);
        // The walk starts at index 3, so a family's first three members are never judged.
        // Reordering members across that boundary changes what this test covers.
        for (size_t m = 3; m < family->members.size(); ++m) {
            const IndustryMember &member = family->members[m];
            const QString field = QString::fromLatin1(member.key);
            // A filled field is excused because the operation overwrites the default, which
            // therefore does not stay in the stored record.
            if (kept.contains(field) || spec->fedFields.contains(field) || spec->fixedFields.contains(field) ||
                filled.contains(field))
                continue;
            if (member.kind == FieldKind::Text) {
                // A text member may have no default at all; the null pointer is read as an empty
                // text, which is never reported.
                const QString value = QString::fromUtf8(member.text ? member.text : "");
                if (!value.isEmpty() && isShownText(QLatin1Char('"') + value + QLatin1Char('"')))
                    fixed << field + QStringLiteral("=\"") + value + QLatin1Char('"');
            } else if (member.kind != FieldKind::Flag && member.value != 0 && holdsMoney(field)) {
                // Kinds other than Text and Flag all arrive here with their default in `value`. A
                // default of 250 on "rate_per_sqm" is listed as rate_per_sqm=250, and a default of
                // 0 or a count such as "crew_size" is not.
                fixed << field + QLatin1Char('=') + QString::number(member.value);
            }
        }
    }
    // The failure message is the list itself, for example plan_title="Weekend Gym Only",
    // rate_per_sqm=250, so the fields to turn into inputs can be read straight from the test log.
    QVERIFY2(fixed.isEmpty(), qPrintable(fixed.join(QLatin1String(", "))));
}

void TestDeskValues::aSampleNeverReachesARecord_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("input");
    // Desks and inputs are read from the declarations, so giving an input a sample adds its row
    // here without a change to this test. An input without one has nothing to leak and gets no
    // row.
    for (const DeskSpec *spec : declaredDesks())
        for (const DeskInput &input : spec->inputs)
            if (!input.sample.isEmpty())
                QTest::addRow("%s %s", qPrintable(spec->name), qPrintable(input.name)) << spec->name << input.name;
}

// Runs in two steps on one open form. The entry is first submitted with the sampled field left
// empty, and the sample must be nowhere in the store. If the field is required, that entry must
// also have been refused, and the same form must go through once a reference is typed.
void TestDeskValues::aSampleNeverReachesARecord()
{
    QFETCH(QString, desk);
    QFETCH(QString, input);
    DeskFixture f;
    QVERIFY(f.opened);
    // Cleared before the desk is opened, because the checks that follow need the sampled field
    // still empty. No other test in this file changes this setting.
    f.typeReferences = false;
    QVERIFY(f.open(desk));
    f.answers.yes = true;
    const DeskInput *declared = nullptr;
    // The declaration is fetched from the open dialog's own spec because both the sample text and
    // the required flag are needed later. The pointer refers into that spec and is good only while
    // the dialog's spec stands.
    for (const DeskInput &i : f.dialog()->spec().inputs)
        if (i.name == input) declared = &i;
    QVERIFY(declared);
    auto *field = qobject_cast<QLineEdit *>(f.dialog()->input(input));
    // A sample may belong to a plain line edit or to a combo the operator can type in. A combo
    // that is not editable has no line edit, so the check on the next lines stops the test before
    // a null pointer is used.
    if (!field) {
        auto *combo = qobject_cast<QComboBox *>(f.dialog()->input(input));
        QVERIFY(combo && combo->lineEdit());
        field = combo->lineEdit();
    }
    // The field starts empty, the sample shown greyed in it.
    QVERIFY(field->text().isEmpty());
    // The placeholder has to contain the sample, not equal it, so other words may stand around it.
    QVERIFY2(field->placeholderText().contains(declared->sample), qPrintable(field->placeholderText()));

    // The other required inputs are filled so that the field under test is the only possible
    // reason for a refusal.
    typeAllRequiredBut(f, input);
    // Counted after opening, so rows the desk already lists do not disturb the comparison.
    const int before = f.rows();
    f.clickPrimary();
    // Checked whether or not the entry was accepted: an optional field left empty may let it
    // through, and even then the sample must not have been written in its place.
    QVERIFY2(!everythingStored(*f.vault()).contains(declared->sample), qPrintable(declared->sample));
    // For an optional input an accepted entry is a proper outcome, so nothing is asserted about
    // the row count.
    if (!declared->required) return;
    // The operation needs it typed: the sample is no answer, and the same
    // form with the reference typed goes through.
    QCOMPARE(f.rows(), before);
    // Typed into the same form, which must have kept the other answers after the refusal. The
    // reference is unlike the texts typeAllRequiredBut types, so finding it later shows that this
    // field reached the store.
    QTest::keyClicks(field, QStringLiteral("REF-TYPED-0001"));
    f.clickPrimary();
    // Exactly one row more: the refused click may not have left an entry behind that only appears
    // now.
    QVERIFY2(f.rows() == before + 1, qPrintable(deskToast(f.dialog()).join(QLatin1Char('|'))));
    QVERIFY(everythingStored(*f.vault()).contains(QStringLiteral("REF-TYPED-0001")));
}

// A row names the desk, the input on its form, what is typed there, and the field of the stored
// record that must hold it. Numbers are written as text and converted by the test. To add a row,
// type something other than the input's starting value, otherwise the row would pass even if the
// typing were ignored.
void TestDeskValues::theOperatorsValueIsTheOneStored_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("typed"); // a number for a number input
    // The field name also serves to find the record: exactly one stored record may carry it after
    // the entry, so a name shared with another record written by the same entry would not do.
    QTest::addColumn<QString>("field");
    // The document the entry issues bills the figure typed (its total is
    // not the one the starting figure gives) or names the text typed.
    QTest::addColumn<bool>("onDocument");
    // Read as: on chemical_paint_batches, 3150 typed into "pailcost" must be stored as the number
    // 3150 in unit_cost_per_pail. The closing false leaves the issued documents out of the check.
    QTest::newRow("a pail's cost") << "chemical_paint_batches" << "pailcost" << "3150" << "unit_cost_per_pail" << false;
    QTest::newRow("a pail's price") << "chemical_paint_batches" << "pailprice" << "5600" << "wholesale_price_per_pail" << false;
    QTest::newRow("a keg's cost") << "craft_brewery_batches" << "kegcost" << "7100" << "unit_cost_per_keg" << false;
    QTest::newRow("a keg's price") << "craft_brewery_batches" << "kegprice" << "14000" << "wholesale_price_per_keg" << false;
    // A desk may have several rows. Each runs on its own fixture with one input changed, so the
    // excise rate is tested with the keg's cost and price at their starting values.
    QTest::newRow("the excise rate") << "craft_brewery_batches" << "excise" << "150" << "excise_duty_per_liter" << false;
    // The vehicle sold is chosen from stock; the one traded in is typed.
    QTest::newRow("the vehicle traded in") << "car_dealership_deals" << "traded" << "2018 Subaru Forester · JF1-SJ5"
                                           << "traded_vehicle" << false;
    // A literal streamed into a QString column is decoded as UTF-8, so the middle dot in these
    // texts arrives intact, both for typing and for comparing with the stored text.
    QTest::newRow("the honey's floral source") << "apiary_honey_batches" << "floral" << "Manuka Highland · Kitui"
                                               << "floral_source_and_region" << false;
    QTest::newRow("a jar's price") << "apiary_honey_batches" << "jar" << "990" << "retail_price_per_jar" << false;
    QTest::newRow("the milk's tank and route") << "dairy_chilling_plant" << "tankroute"
                                               << "Tank C · Ol Kalou Evening Route" << "chiller_tank_and_route" << false;
    QTest::newRow("chilled milk's price") << "dairy_chilling_plant" << "sell" << "81" << "bulk_chilled_sell_price_per_liter" << false;
    QTest::newRow("a pack's cost") << "coffee_roastery_batches" << "packcost" << "400" << "unit_cost_per_pack" << false;
    QTest::newRow("a case's price") << "bottled_water_plant" << "caseprice" << "500" << "wholesale_price_per_case" << false;
    QTest::newRow("a bottle's cost") << "compounding_gmp_batches" << "bottlecost" << "390" << "unit_cost_per_bottle" << false;
    QTest::newRow("a hide's grade") << "tannery_hide_curing" << "grade" << "Goat Skin · Grade II" << "species_and_quality_grade" << false;
    QTest::newRow("sawn timber's price") << "sawmill_kiln_batches" << "sawnprice" << "30000"
                                         << "sawn_unit_selling_price_per_cubic_m" << false;
    QTest::newRow("sorted produce's price") << "factory_produce_grading" << "sortedprice" << "90" << "sorted_sell_price_per_kg" << false;
    QTest::newRow("dressed meat's price") << "livestock_feedlot_fcr" << "meatprice" << "450" << "selling_price_per_dressed_kg" << false;
    QTest::newRow("an ambulance's rate a km") << "ambulance_dispatch" << "kmrate" << "300" << "rate_per_loaded_km" << false;
    QTest::newRow("a vend's tariff band") << "prepaid_kwh_token_vending" << "band" << "Commercial Flat"
                                          << "tariff_band" << false;
    QTest::newRow("a bond's commodity") << "bonded_customs_warehouse" << "commodity" << "Bonded Steel Coils"
                                        << "commodity_description" << false;
    QTest::newRow("a bond's storage fee") << "bonded_customs_warehouse" << "storage" << "700"
                                          << "bonded_storage_fee_per_unit_released" << false;
    QTest::newRow("a milk powder lot's spec") << "camel_milk_spray_dry" << "spec" << "Goat Milk Powder · 200x 1kg Tins"
                                              << "species_and_tin_pack_spec" << false;
    QTest::newRow("refined oil's price a tonne") << "edible_oil_refinery" << "tonneprice" << "170000"
                                                 << "price_per_refined_tonne" << false;
    QTest::newRow("a green fee") << "golf_country_club" << "greenfee" << "3800" << "green_fee_per_player" << false;
    QTest::newRow("a flight's aircraft and route") << "charter_aviation_flight" << "spec"
                                                   << "5Y-ZZZ Cessna 208 · Wilson -> Lamu"
                                                   << "aircraft_tail_and_route_spec" << false;
    QTest::newRow("a duct's rate a metre") << "kitchen_duct_cleaning" << "meterrate" << "3000"
                                           << "rate_per_linear_meter" << false;
    QTest::newRow("a cylinder's custody holder") << "cylinder_fleet_hydro" << "holder" << "Industrial Area Depot"
                                                 << "current_custody_holder" << false;
    QTest::newRow("a VSAT job's dish and modem") << "vsat_satellite_link" << "spec" << "2.4m C-Band VSAT + Mast"
                                                 << "dish_and_modem_rf_spec" << false;
    QTest::newRow("a fiber rate a metre") << "fiber_optic_osp" << "meterrate" << "700" << "rate_per_meter" << false;
    QTest::newRow("a mortuary's daily rate") << "funeral_cases" << "dailyrate" << "1800" << "daily_preservation_rate" << false;
    QTest::newRow("a glazing spec") << "glass_aluminum_fab" << "spec" << "UPVC · 6mm Laminated Clear"
                                    << "profile_and_glass_spec" << false;
    QTest::newRow("a glazing rate a square metre") << "glass_aluminum_fab" << "sqmrate" << "13000"
                                                   << "rate_per_sq_meter_installed" << false;
    QTest::newRow("a pass's plan") << "gym_cowork_passes" << "plan" << "Weekend Gym Only" << "plan_title" << false;
    QTest::newRow("a hire's diesel back-charge") << "heavy_plant_hire" << "diesel" << "3000"
                                                 << "site_diesel_backcharge_amount" << false;
    QTest::newRow("a bus pass's term") << "school_bus_transport" << "term" << "Term 3 2026" << "term_label" << false;
    QTest::newRow("a kiosk's jerrycan rate") << "water_kiosk_shifts" << "jerrycanrate" << "6" << "kiosk_20l_rate" << false;
    QTest::newRow("a solar kit's daily rate") << "paygo_solar_kits" << "dailyrate" << "120" << "daily_rate_for_unlock" << false;
    // The gate desks' description of the job and the rates and fees they bill at.
    QTest::newRow("the cryo-tank's gas grade") << "cryogenic_gas_tank" << "grade"
                                               << "Industrial LIN 99.9% · 20-Tonne ISO Cryo-Tank" << "gas_grade_and_iso_tank_spec" << false;
    QTest::newRow("a man-hour's rate") << "aircraft_mro_ccheck" << "rate" << "11250" << "rate_per_man_hour" << false;
    QTest::newRow("a turbine's penstock fee") << "small_hydro_turbine" << "fee" << "95000" << "penstock_and_grid_sync_fee" << false;
    QTest::newRow("the case brief") << "forensic_litigation" << "brief" << "Insolvency Tracing · High Court Milimani"
                                    << "case_brief_and_court_spec" << false;
    QTest::newRow("a crane's hourly rate") << "heavy_crane_hire" << "rate" << "41500" << "hourly_crane_rate" << false;
    QTest::newRow("a hearing aid's price") << "audiology_hearing_aid" << "price" << "98000" << "price_per_hearing_aid" << false;
    QTest::newRow("the studio room and engineer") << "music_studio_sessions" << "room" << "Studio B Neve Console · Eng. A. Achieng"
                                                  << "studio_room_and_engineer" << false;
    QTest::newRow("the semester") << "student_hostel_rooms" << "semester" << "Sem 2 2026" << "semester_label" << false;
    // A percentage is stored as typed, 7.5 and not 0.075, so a desk that divides by 100 must do so
    // when it calculates and not when it stores.
    QTest::newRow("the platform's commission") << "event_ticketing_desk" << "commission" << "7.5" << "platform_commission_percent" << false;
    QTest::newRow("the theatre fee") << "medical_ward_admissions" << "theatre" << "31000" << "theatre_and_consumables_fee" << false;
    QTest::newRow("a therapy session's fee") << "pediatric_therapy_iep" << "fee" << "4400" << "fee_per_session" << false;
    QTest::newRow("the drone job's crop and fleet") << "agri_drone_spray" << "fleet"
                                                    << "DJI Agras T50 · 80-Acre Maize Herbicide" << "crop_and_drone_fleet_spec" << false;
    QTest::newRow("a sprayed acre's rate") << "agri_drone_spray" << "rate" << "1350" << "rate_per_acre" << false;
    QTest::newRow("the translation's documents") << "sworn_translation_desk" << "docs"
                                                 << "Swahili -> English · Land Title Deed" << "language_pair_and_doc_spec" << false;
    QTest::newRow("a vaccinated head's fee") << "livestock_vet_vaccination" << "fee" << "520" << "fee_per_head" << false;
    QTest::newRow("the audit's filing scope") << "cpa_audit_engagement" << "scope"
                                              << "FY2026 Interim Review & VAT Returns" << "statutory_filing_scope" << false;
    QTest::newRow("a cake tier's price") << "custom_event_cake" << "tier" << "16000" << "price_per_tier" << false;
    QTest::newRow("the yacht's berth") << "marina_yacht_berths" << "berth" << "Kilifi Pier B · Slip 14"
                                       << "berth_pier_and_slip" << false;
    // A dry box has no reefer fee; a refrigerated one is charged what is typed.
    QTest::newRow("a reefer's daily fee") << "container_depot_demurrage" << "reefer" << "1200" << "reefer_plugin_daily_fee" << false;
    QTest::newRow("Jet-A1's rate a litre") << "aviation_fbo_handling" << "fuelrate" << "201.5" << "jet_a1_rate_per_liter" << false;
    // The add-ons, surcharges, penalties, shares and bonus rates a desk charges or pays by.
    QTest::newRow("an idle minute's penalty") << "ev_charging_station" << "idlerate" << "40" << "idle_penalty_per_minute" << false;
    QTest::newRow("a lodge's drives and dinner") << "safari_lodge_folios" << "extras" << "9500"
                                                << "game_drive_and_bush_dinner_extras" << false;
    QTest::newRow("an AWB's fuel surcharge") << "air_freight_awb" << "fuel" << "12.5" << "fuel_surcharge_percent" << false;
    QTest::newRow("a rug's stain treatment") << "carpet_rug_cleaning" << "stain" << "2200" << "stain_treatment_addon" << false;
    // A typed 0 is an answer like any other. The record is found by the presence of the field and
    // not by its value, so the 0 must be stored explicitly; a desk that dropped it or put its
    // default back would fail.
    QTest::newRow("a kennel's grooming spa") << "pet_boarding_kennel" << "spa" << "0" << "grooming_spa_addon" << false;
    QTest::newRow("a pour's pump hire") << "readymix_concrete" << "pump" << "18500" << "pump_hire_addon" << false;
    QTest::newRow("a scan's insurer cover") << "diagnostic_radiology" << "cover" << "60" << "insurer_coverage_percent" << false;
    QTest::newRow("a producer's royalty split") << "music_studio_sessions" << "royalty" << "20" << "producer_royalty_split_pct" << false;
    QTest::newRow("a graded kilo's bonus") << "factory_produce_grading" << "bonus" << "21.5" << "accrued_bonus_pool_per_net_kg" << false;
    // The rates, fees, prices, costs and descriptions the records' own
    // defaults used to store unseen, and the samples that stood typed in.
    QTest::newRow("ISP-FBR plan title and mbps") << "isp_fiber_subscribers" << "plan" << "Typed At The Counter" << "plan_title_and_mbps" << true;
    QTest::newRow("AUC-LOT buyers premium percent") << "auction_hammer_desk" << "premium" << "12.5" << "buyers_premium_percent" << false;
    QTest::newRow("AUC-LOT seller commission percent") << "auction_hammer_desk" << "commission" << "7.5" << "seller_commission_percent" << false;
    // For a figure with true at the end, the document's total must differ from the total the
    // starting figure gives. The figure typed therefore has to differ from the start, and the
    // entry's starting quantities have to let the rate count towards the total.
    QTest::newRow("DRL-BHL rate per casing meter") << "borehole_drilling_jobs" << "casingrate" << "3360" << "rate_per_casing_meter" << true;
    QTest::newRow("DRL-BHL test pumping and hydro fee") << "borehole_drilling_jobs" << "fee" << "102000" << "test_pumping_and_hydro_fee" << true;
    QTest::newRow("CIT-BAG custodian crew lead") << "cash_in_transit_manifests" << "crew" << "Typed At The Counter · No. 7731" << "custodian_crew_lead" << false;
    QTest::newRow("CNF-JOB demurrage rate per day") << "clearing_forwarding_jobs" << "rate" << "10200" << "demurrage_rate_per_day" << false;
    QTest::newRow("BIO-GAS digester dome and chp spec") << "biogas_digester_plant" << "spec" << "Typed At The Counter" << "digester_dome_and_chp_spec" << true;
    QTest::newRow("BIO-GAS cost per cubic meter") << "biogas_digester_plant" << "cost" << "17400" << "cost_per_cubic_meter" << true;
    QTest::newRow("BIO-GAS chp genset and scrubber fee") << "biogas_digester_plant" << "fee" << "816000" << "chp_genset_and_scrubber_fee" << true;
    QTest::newRow("CRB-MRV vintage and registry spec") << "carbon_credit_mrv" << "spec" << "Typed At The Counter" << "vintage_and_registry_spec" << true;
    QTest::newRow("CRB-MRV price per tonne co2e") << "carbon_credit_mrv" << "price" << "1680" << "price_per_tonne_co2e" << true;
    QTest::newRow("CRB-MRV mrv audit and registry fee") << "carbon_credit_mrv" << "fee" << "216000" << "mrv_audit_and_registry_fee" << true;
    QTest::newRow("TRM-INS insulation and refractory spec") << "thermal_boiler_lagging" << "spec" << "Typed At The Counter" << "insulation_and_refractory_spec" << true;
    QTest::newRow("TRM-INS rate per sqm") << "thermal_boiler_lagging" << "rate" << "7800" << "rate_per_sqm" << true;
    QTest::newRow("TRM-INS dosh hydro test and refractory fee") << "thermal_boiler_lagging" << "fee" << "228000" << "dosh_hydro_test_and_refractory_fee" << true;
    QTest::newRow("APY-HNY floral source and pack spec") << "apiary_honey_batch" << "spec" << "Typed At The Counter" << "floral_source_and_pack_spec" << true;
    QTest::newRow("APY-HNY price per kilogram") << "apiary_honey_batch" << "price" << "1020" << "price_per_kilogram" << true;
    QTest::newRow("APY-HNY filtering and kebs lab fee") << "apiary_honey_batch" << "fee" << "21600" << "filtering_and_kebs_lab_fee" << true;
    QTest::newRow("STP-DES membrane and stp capacity spec") << "wastewater_ro_plant" << "spec" << "Typed At The Counter" << "membrane_and_stp_capacity_spec" << true;
    QTest::newRow("STP-DES cost per m3 capacity") << "wastewater_ro_plant" << "cost" << "38400" << "cost_per_m3_capacity" << true;
    QTest::newRow("STP-DES scada and membrane skid fee") << "wastewater_ro_plant" << "fee" << "540000" << "scada_and_membrane_skid_fee" << true;
    QTest::newRow("RDW-ASP paving and marking spec") << "asphalt_road_paving" << "spec" << "Typed At The Counter" << "paving_and_marking_spec" << true;
    QTest::newRow("RDW-ASP rate per sqm") << "asphalt_road_paving" << "rate" << "2880" << "rate_per_sqm" << true;
    QTest::newRow("RDW-ASP bitumen tack and marking fee") << "asphalt_road_paving" << "fee" << "384000" << "bitumen_tack_and_marking_fee" << true;
    QTest::newRow("MNR-BLS drill and emulsion spec") << "quarry_mining_blast" << "spec" << "Typed At The Counter" << "drill_and_emulsion_spec" << true;
    QTest::newRow("MNR-BLS rate per kg blasted") << "quarry_mining_blast" << "rate" << "500" << "rate_per_kg_blasted" << true;
    QTest::newRow("MNR-BLS drilling and seismo monitor fee") << "quarry_mining_blast" << "fee" << "194400" << "drilling_and_seismo_monitor_fee" << true;
    QTest::newRow("SPR-FIR zone and clean agent spec") << "fire_sprinkler_system" << "spec" << "Typed At The Counter" << "zone_and_clean_agent_spec" << true;
    QTest::newRow("SPR-FIR fee per zone") << "fire_sprinkler_system" << "zonefee" << "252000" << "fee_per_zone" << true;
    QTest::newRow("SPR-FIR jockey pump and hydro test fee") << "fire_sprinkler_system" << "testfee" << "204000" << "jockey_pump_and_hydro_test_fee" << true;
    QTest::newRow("MRN-DRG berth and seabed spec") << "marine_dredging_piling" << "spec" << "Typed At The Counter" << "berth_and_seabed_spec" << true;
    QTest::newRow("MRN-DRG rate per cubic meter") << "marine_dredging_piling" << "rate" << "500" << "rate_per_cubic_meter" << true;
    QTest::newRow("MRN-DRG mobilization and hydro survey fee") << "marine_dredging_piling" << "fee" << "432000" << "mobilization_and_hydro_survey_fee" << true;
    QTest::newRow("SUB-CBL route and capacity spec") << "subsea_cable_landing" << "spec" << "Typed At The Counter" << "route_and_capacity_spec" << true;
    QTest::newRow("SUB-CBL monthly rate per 100g") << "subsea_cable_landing" << "rate" << "576000" << "monthly_rate_per_100g" << true;
    QTest::newRow("SUB-CBL cross connect and otdr fee") << "subsea_cable_landing" << "fee" << "216000" << "cross_connect_and_otdr_fee" << true;
    QTest::newRow("RLY-TRK loco class and bogie spec") << "railway_locomotive" << "spec" << "Typed At The Counter" << "loco_class_and_bogie_spec" << true;
    QTest::newRow("RLY-TRK rate per axle overhaul") << "railway_locomotive" << "rate" << "408000" << "rate_per_axle_overhaul" << true;
    QTest::newRow("RLY-TRK ultrasonic ndt and wheel turn fee") << "railway_locomotive" << "fee" << "312000" << "ultrasonic_ndt_and_wheel_turn_fee" << true;
    QTest::newRow("SMR-GRD bess mwh and scada relay spec") << "smart_grid_bess" << "spec" << "Typed At The Counter" << "bess_mwh_and_scada_relay_spec" << true;
    QTest::newRow("SMR-GRD rate per mwh commission") << "smart_grid_bess" << "rate" << "312000" << "rate_per_mwh_commission" << true;
    QTest::newRow("SMR-GRD scada relay and witness test fee") << "smart_grid_bess" << "fee" << "480000" << "scada_relay_and_witness_test_fee" << true;
    QTest::newRow("TNL-BRG span and tendon stress spec") << "bridge_post_tension" << "spec" << "Typed At The Counter" << "span_and_tendon_stress_spec" << true;
    QTest::newRow("TNL-BRG rate per bridge span") << "bridge_post_tension" << "rate" << "1740000" << "rate_per_bridge_span" << true;
    QTest::newRow("TNL-BRG load deflection and grouting fee") << "bridge_post_tension" << "fee" << "540000" << "load_deflection_and_grouting_fee" << true;
    QTest::newRow("MTR-CAL instrument and serial spec") << "metrology_calibration" << "instrument" << "Typed At The Counter · No. 7731" << "instrument_and_serial_spec" << true;
    QTest::newRow("MTR-CAL fee per instrument") << "metrology_calibration" << "fee" << "7800" << "fee_per_instrument" << true;
    QTest::newRow("FIR-EXT equipment scope spec") << "fire_safety_service" << "spec" << "Typed At The Counter" << "equipment_scope_spec" << true;
    QTest::newRow("FIR-EXT service refill fee per unit") << "fire_safety_service" << "fee" << "2160" << "service_refill_fee_per_unit" << true;
    QTest::newRow("BIO-WST waste class and bin count") << "biomedical_waste" << "waste" << "Typed At The Counter" << "waste_class_and_bin_count" << true;
    QTest::newRow("BIO-WST treatment fee per kg") << "biomedical_waste" << "fee" << "200" << "treatment_fee_per_kg" << true;
    QTest::newRow("ENV-LAB sample type and source") << "environmental_water_lab" << "source" << "Typed At The Counter · No. 7731" << "sample_type_and_source" << true;
    QTest::newRow("ENV-LAB fee per sample suite") << "environmental_water_lab" << "fee" << "10200" << "fee_per_sample_suite" << true;
    QTest::newRow("GEO-SPT borehole and lab spec") << "geotech_soil_core" << "spec" << "Typed At The Counter" << "borehole_and_lab_spec" << true;
    QTest::newRow("GEO-SPT rate per meter drilled") << "geotech_soil_core" << "rate" << "5040" << "rate_per_meter_drilled" << true;
    QTest::newRow("GEO-SPT triaxial lab report fee") << "geotech_soil_core" << "fee" << "66000" << "triaxial_lab_report_fee" << true;
    QTest::newRow("ARC-DSN project stage and drawing spec") << "architectural_design" << "spec" << "Typed At The Counter" << "project_stage_and_drawing_spec" << true;
    // The spin box must be able to hold the figure: a number beyond its range could not be entered
    // as typed, and the comparison with the stored value would fail.
    QTest::newRow("ARC-DSN construction budget estimate") << "architectural_design" << "budget" << "144000000" << "construction_budget_estimate" << true;
    QTest::newRow("ASY-LAB mineral and method spec") << "mineral_assay_lab" << "spec" << "Typed At The Counter" << "mineral_and_method_spec" << true;
    QTest::newRow("ASY-LAB fee per sample") << "mineral_assay_lab" << "samplefee" << "10200" << "fee_per_sample" << true;
    QTest::newRow("ASY-LAB bullion cert and seal fee") << "mineral_assay_lab" << "sealfee" << "30000" << "bullion_cert_and_seal_fee" << true;
    QTest::newRow("LND-PLT stamp duty and transfer fee") << "land_plot_sales" << "fee" << "54000" << "stamp_duty_and_transfer_fee" << false;
    QTest::newRow("QRY-BAL aggregate grade and truck") << "quarry_aggregate_dispatch" << "load" << "Typed At The Counter · No. 7731" << "aggregate_grade_and_truck" << true;
    QTest::newRow("QRY-BAL rate per tonne") << "quarry_aggregate_dispatch" << "rate" << "2220" << "rate_per_tonne" << true;
    QTest::newRow("QRY-BAL mining royalty cess per tonne") << "quarry_aggregate_dispatch" << "cess" << "180" << "mining_royalty_cess_per_tonne" << true;
    QTest::newRow("CLD-DTA rack cage and u count") << "colocation_data_center" << "rack" << "Typed At The Counter · No. 7731" << "rack_cage_and_u_count" << true;
    QTest::newRow("CLD-DTA monthly rack space fee") << "colocation_data_center" << "rackfee" << "168000" << "monthly_rack_space_fee" << true;
    QTest::newRow("CLD-DTA rate per kw month") << "colocation_data_center" << "kwrate" << "18000" << "rate_per_kw_month" << true;
    // This desk's other rows ask for the document; the credit percentage is checked in the record
    // alone.
    QTest::newRow("CLD-DTA sla breach credit percent") << "colocation_data_center" << "credit" << "12.5" << "sla_breach_credit_percent" << false;
    QTest::newRow("LND-MNT service scope label") << "site_maintenance_dosing" << "service" << "Typed At The Counter" << "service_scope_label" << true;
    QTest::newRow("LND-MNT chemical dosing material fee") << "site_maintenance_dosing" << "fee" << "14400" << "chemical_dosing_material_fee" << true;
    QTest::newRow("EWS-ITD asset lot summary") << "ewaste_itad_manifests" << "asset" << "Typed At The Counter" << "asset_lot_summary" << true;
    QTest::newRow("EWS-ITD disposal fee per kg") << "ewaste_itad_manifests" << "fee" << "170" << "disposal_fee_per_kg" << true;
    QTest::newRow("EVB-SWP fee per swap") << "ev_battery_swap_station" << "fee" << "300" << "fee_per_swap" << true;
    QTest::newRow("GIS-SRV parcel lr and acreage spec") << "land_survey_deed_jobs" << "parcel" << "Typed At The Counter · No. 7731" << "parcel_lr_and_acreage_spec" << true;
    QTest::newRow("GIS-SRV survey fee per acre") << "land_survey_deed_jobs" << "acrefee" << "21600" << "survey_fee_per_acre" << true;
    QTest::newRow("GIS-SRV mutation and deed plan fee") << "land_survey_deed_jobs" << "deedfee" << "30000" << "mutation_and_deed_plan_fee" << true;
    QTest::newRow("WST-SKP skip bin size and truck") << "waste_skip_disposal" << "skip" << "Typed At The Counter · No. 7731" << "skip_bin_size_and_truck" << true;
    QTest::newRow("WST-SKP rate per skip swap") << "waste_skip_disposal" << "rate" << "16800" << "rate_per_skip_swap" << true;
    QTest::newRow("WST-SKP tipping fee per tonne") << "waste_skip_disposal" << "fee" << "2640" << "tipping_fee_per_tonne" << true;
    QTest::newRow("GLV-CTN steel profile and coating spec") << "hot_dip_galvanizing" << "spec" << "Typed At The Counter" << "steel_profile_and_coating_spec" << true;
    QTest::newRow("GLV-CTN rate per metric tonne") << "hot_dip_galvanizing" << "rate" << "81600" << "rate_per_metric_tonne" << true;
    QTest::newRow("GLV-CTN acid pickle and passivation fee") << "hot_dip_galvanizing" << "fee" << "50400" << "acid_pickle_and_passivation_fee" << true;
    QTest::newRow("OIL-MIL oil grade and drum spec") << "edible_oil_mill" << "spec" << "Typed At The Counter" << "oil_grade_and_drum_spec" << true;
    QTest::newRow("OIL-MIL price per drum") << "edible_oil_mill" << "price" << "110400" << "price_per_drum" << true;
    QTest::newRow("OIL-MIL nitrogen flush and ffa lab fee") << "edible_oil_mill" << "fee" << "36000" << "nitrogen_flush_and_ffa_lab_fee" << true;
    QTest::newRow("SED-HYB hybrid variety and pack spec") << "hybrid_seed_plant" << "spec" << "Typed At The Counter" << "hybrid_variety_and_pack_spec" << true;
    QTest::newRow("SED-HYB price per packet") << "hybrid_seed_plant" << "price" << "670" << "price_per_packet" << true;
    QTest::newRow("SED-HYB seed dressing and kephis tag fee") << "hybrid_seed_plant" << "fee" << "96000" << "seed_dressing_and_kephis_tag_fee" << true;
    QTest::newRow("FRT-FLR flour and fortification spec") << "fortified_flour_mill" << "spec" << "Typed At The Counter" << "flour_and_fortification_spec" << true;
    QTest::newRow("FRT-FLR price per metric tonne") << "fortified_flour_mill" << "price" << "98400" << "price_per_metric_tonne" << true;
    QTest::newRow("FRT-FLR premix dosing and kebs lab fee") << "fortified_flour_mill" << "fee" << "60000" << "premix_dosing_and_kebs_lab_fee" << true;
    QTest::newRow("PHR-CMO dosage form and lot spec") << "pharma_gmp_batch" << "lot" << "Typed At The Counter · No. 7731" << "dosage_form_and_lot_spec" << true;
    QTest::newRow("PHR-CMO unit contract price") << "pharma_gmp_batch" << "price" << "72" << "unit_contract_price" << true;
    QTest::newRow("PHR-CMO stability assay and qp release fee") << "pharma_gmp_batch" << "fee" << "180000" << "stability_assay_and_qp_release_fee" << true;
    QTest::newRow("TEA-FCT grade and paper sack spec") << "tea_factory_auction" << "spec" << "Typed At The Counter" << "grade_and_paper_sack_spec" << true;
    QTest::newRow("TEA-FCT auction price per kg") << "tea_factory_auction" << "price" << "430" << "auction_price_per_kg" << true;
    QTest::newRow("TEA-FCT warehousing and tasting fee") << "tea_factory_auction" << "fee" << "86400" << "warehousing_and_tasting_fee" << true;
    QTest::newRow("ROS-PHY cultivar and cold box spec") << "flower_cold_chain_export" << "spec" << "Typed At The Counter" << "cultivar_and_cold_box_spec" << true;
    QTest::newRow("ROS-PHY fob price per carton") << "flower_cold_chain_export" << "price" << "8160" << "fob_price_per_carton" << true;
    QTest::newRow("ROS-PHY vacuum precool and phyto fee") << "flower_cold_chain_export" << "fee" << "81600" << "vacuum_precool_and_phyto_fee" << true;
    QTest::newRow("SUG-MIL cane zone and sugar grade spec") << "sugar_mill_crushing" << "spec" << "Typed At The Counter" << "cane_zone_and_sugar_grade_spec" << true;
    QTest::newRow("SUG-MIL mill gate price per bag") << "sugar_mill_crushing" << "price" << "7440" << "mill_gate_price_per_bag" << true;
    QTest::newRow("SUG-MIL cane lab and afa levy fee") << "sugar_mill_crushing" << "fee" << "96000" << "cane_lab_and_afa_levy_fee" << true;
    QTest::newRow("GLS-BOT mould and annealing spec") << "glass_bottle_furnace" << "spec" << "Typed At The Counter" << "mould_and_annealing_spec" << true;
    QTest::newRow("GLS-BOT price per glass pallet") << "glass_bottle_furnace" << "price" << "81600" << "price_per_glass_pallet" << true;
    QTest::newRow("GLS-BOT annealing and burst test fee") << "glass_bottle_furnace" << "fee" << "96000" << "annealing_and_burst_test_fee" << true;
    QTest::newRow("CTN-GIN lint grade and bale spec") << "cotton_ginnery_export" << "spec" << "Typed At The Counter" << "lint_grade_and_bale_spec" << true;
    QTest::newRow("CTN-GIN price per lint bale") << "cotton_ginnery_export" << "price" << "40800" << "price_per_lint_bale" << true;
    QTest::newRow("CTN-GIN hvi grading and afa levy fee") << "cotton_ginnery_export" << "fee" << "120000" << "hvi_grading_and_afa_levy_fee" << true;
    QTest::newRow("CAS-NUT kernel style and vac pack spec") << "nut_kernel_roast_export" << "spec" << "Typed At The Counter" << "kernel_style_and_vac_pack_spec" << true;
    QTest::newRow("CAS-NUT fob price per carton") << "nut_kernel_roast_export" << "price" << "18240" << "fob_price_per_carton" << true;
    QTest::newRow("CAS-NUT peroxide lab and afa levy fee") << "nut_kernel_roast_export" << "fee" << "120000" << "peroxide_lab_and_afa_levy_fee" << true;
    QTest::newRow("CNC-FAB cad file and material spec") << "cnc_fab_bureau" << "cadfile" << "Typed At The Counter · No. 7731" << "cad_file_and_material_spec" << true;
    QTest::newRow("CNC-FAB hourly machine rate") << "cnc_fab_bureau" << "rate" << "5400" << "hourly_machine_rate" << true;
    QTest::newRow("CNC-FAB material stock mass fee") << "cnc_fab_bureau" << "fee" << "9600" << "material_stock_mass_fee" << true;
    QTest::newRow("CLD-PLT commodity and chamber id") << "cold_storage_pallet" << "commodity" << "Typed At The Counter · No. 7731" << "commodity_and_chamber_id" << true;
    QTest::newRow("CLD-PLT rate per pallet day") << "cold_storage_pallet" << "rate" << "540" << "rate_per_pallet_day" << true;
    QTest::newRow("CLD-PLT blast freeze cycle fee") << "cold_storage_pallet" << "fee" << "11400" << "blast_freeze_cycle_fee" << true;
    QTest::newRow("NRS-GRW variety and rootstock spec") << "seedling_nursery" << "spec" << "Typed At The Counter" << "variety_and_rootstock_spec" << true;
    QTest::newRow("NRS-GRW price per tray") << "seedling_nursery" << "price" << "420" << "price_per_tray" << true;
    QTest::newRow("GRN-SLO grain commodity and silo") << "grain_silo_conditioning" << "grain" << "Typed At The Counter · No. 7731" << "grain_commodity_and_silo" << true;
    QTest::newRow("TXT-DYE fabric and pantone shade") << "textile_dye_house" << "fabric" << "Typed At The Counter" << "fabric_and_pantone_shade" << true;
    QTest::newRow("TXT-DYE rate per yard") << "textile_dye_house" << "rate" << "170" << "rate_per_yard" << true;
    QTest::newRow("PKG-MNF carton and substrate spec") << "packaging_print_run" << "spec" << "Typed At The Counter" << "carton_and_substrate_spec" << true;
    QTest::newRow("PKG-MNF unit print price") << "packaging_print_run" << "price" << "49" << "unit_print_price" << true;
    QTest::newRow("PKG-MNF flexo plate and die setup fee") << "packaging_print_run" << "fee" << "33600" << "flexo_plate_and_die_setup_fee" << true;
    QTest::newRow("NDT-WLD pipeline and weld spec") << "industrial_welding_ndt" << "spec" << "Typed At The Counter" << "pipeline_and_weld_spec" << true;
    QTest::newRow("NDT-WLD fee per weld and ndt") << "industrial_welding_ndt" << "fee" << "4560" << "fee_per_weld_and_ndt" << true;
    QTest::newRow("AQP-FNG species and grade spec") << "aquaculture_hatchery" << "spec" << "Typed At The Counter" << "species_and_grade_spec" << true;
    QTest::newRow("AQP-FNG price per fingerling") << "aquaculture_hatchery" << "price" << "19" << "price_per_fingerling" << true;
    QTest::newRow("AQP-FNG oxygenated transport bag fee") << "aquaculture_hatchery" << "fee" << "10200" << "oxygenated_transport_bag_fee" << true;
    QTest::newRow("IRR-DRP drip line and fertigation spec") << "drip_irrigation_system" << "spec" << "Typed At The Counter" << "drip_line_and_fertigation_spec" << true;
    QTest::newRow("IRR-DRP cost per acre") << "drip_irrigation_system" << "cost" << "174000" << "cost_per_acre" << true;
    QTest::newRow("IRR-DRP fertigation injector fee") << "drip_irrigation_system" << "fee" << "114000" << "fertigation_injector_fee" << true;
    QTest::newRow("BTL-FIL bottle sku and pallet spec") << "bottled_water_line" << "spec" << "Typed At The Counter" << "bottle_sku_and_pallet_spec" << true;
    QTest::newRow("BTL-FIL price per case") << "bottled_water_line" << "price" << "380" << "price_per_case" << true;
    QTest::newRow("BTL-FIL palletizing and kebs stamp fee") << "bottled_water_line" << "fee" << "18000" << "palletizing_and_kebs_stamp_fee" << true;
    QTest::newRow("WTR-DRL casing and yield spec") << "borehole_drilling" << "spec" << "Typed At The Counter" << "casing_and_yield_spec" << true;
    QTest::newRow("WTR-DRL rate per meter") << "borehole_drilling" << "rate" << "9000" << "rate_per_meter" << true;
    QTest::newRow("WTR-DRL hydro survey and pump test fee") << "borehole_drilling" << "fee" << "300000" << "hydro_survey_and_pump_test_fee" << true;
    QTest::newRow("WB-CGO origin hub") << "cargo_parcel_waybills" << "origin" << "Typed At The Counter" << "origin_hub" << true;
    QTest::newRow("WB-CGO base handling fee") << "cargo_parcel_waybills" << "handling" << "180" << "base_handling_fee" << true;
    // These four figures go into the milling record here. That they also become the cost and price
    // of the products put in stock is checked by aNewProductIsCostedAndPricedAsTyped.
    QTest::newRow("MIL-TOL flour unit cost") << "grain_milling_runs" << "flourcost" << "55" << "flour_unit_cost" << false;
    QTest::newRow("MIL-TOL flour sell price") << "grain_milling_runs" << "flourprice" << "72" << "flour_sell_price" << false;
    QTest::newRow("MIL-TOL bran unit cost") << "grain_milling_runs" << "brancost" << "25" << "bran_unit_cost" << false;
    QTest::newRow("MIL-TOL bran sell price") << "grain_milling_runs" << "branprice" << "35" << "bran_sell_price" << false;
    QTest::newRow("PAYG-SOL kit description") << "paygo_solar_kits" << "kit" << "Typed At The Counter" << "kit_description" << true;
    QTest::newRow("OPT-LEN os rx spec") << "optical_lens_orders" << "osrx" << "Typed At The Counter · No. 7731" << "os_rx_spec" << true;
    QTest::newRow("OPT-LEN frame and lens package") << "optical_lens_orders" << "frame" << "Typed At The Counter" << "frame_and_lens_package" << true;
    QTest::newRow("EVT-BEO hall or venue name") << "banquet_event_orders" << "hall" << "Typed At The Counter" << "hall_or_venue_name" << false;
    QTest::newRow("TNK-DIP unit cost per liter") << "bulk_tank_dips" << "cost" << "220" << "unit_cost_per_liter" << false;
    QTest::newRow("BKR-YLD unit production cost") << "bakery_yield_markdown" << "cost" << "97" << "unit_production_cost" << false;
    // The input's name and the stored field's name differ: "shelf" is what the form calls it,
    // selling_price_per_kg is where it is kept. The new-produce row of the last test types into
    // the same input.
    QTest::newRow("OUT-GRW selling price per kg") << "outgrower_produce" << "shelf" << "140" << "selling_price_per_kg" << false;
    QTest::newRow("AMC-SLA covered equipment model") << "equipment_amc_sla" << "asset" << "Typed At The Counter · No. 7731" << "covered_equipment_model" << true;
    // The valuer's appraisal, never a factor of the advance; the consigned
    // unit's shelf price, never a factor of the payout. Neither bills at intake.
    QTest::newRow("PWN-PLG appraised market value") << "collateral_pledges" << "appraised" << "41000" << "appraised_market_value" << false;
    QTest::newRow("CSG-IN retail selling price") << "consignment_in_stock" << "sell" << "1240" << "retail_selling_price" << false;
}

// Enters one value by hand, takes the entry in, and compares the stored field with it. Where the
// row asks for it, the document issued must then show the text, or bill a total that a second
// entry with the starting figure does not.
void TestDeskValues::theOperatorsValueIsTheOneStored()
{
    QFETCH(QString, desk);
    QFETCH(QString, input);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(bool, onDocument);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    f.answers.yes = true;
    // The other inputs are filled first, so nothing written for them afterwards can disturb the
    // value under test.
    typeAllRequiredBut(f, input);
    QWidget *widget = f.dialog()->input(input);
    QVERIFY(widget);
    bool number = false;
    // The flag tells whether the text was a number. For a row like "Weekend Gym Only" the amount
    // is 0 and goes unused, because the stored value is then a text.
    const double amount = typed.toDouble(&number);
    // The widget decides how the value is typed. Only a double spin box and a plain line edit are
    // handled; an input shown by any other widget stops at the check on the line edit below.
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget)) {
        QVERIFY(number);
        // Typed at the spin box's own number of decimals, so the input must allow enough of them
        // for the row: 201.5 needs at least one.
        typeNumber(spin, amount, spin->decimals());
    } else {
        auto *edit = qobject_cast<QLineEdit *>(widget);
        QVERIFY(edit);
        // Key clicks insert into what is already there. Without clearing, a field that starts at a
        // table value would end up with the old text and the new one together.
        edit->clear();
        QTest::keyClicks(edit, typed);
    }
    f.clickPrimary();
    const QList<QJsonObject> stored = recordsHolding(*f.vault(), field);
    // No record means the entry was refused or the field was not stored, and the desk's message is
    // printed to tell which. More than one would make the record read below a matter of chance.
    QVERIFY2(stored.size() == 1, qPrintable(deskToast(f.dialog()).join(QLatin1Char('|'))));
    const QJsonValue value = stored.front().value(field);
    // The kind of the stored value chooses the comparison. Numbers are compared as doubles, so
    // 3150 matches however it was written; a text must match to the letter, spaces and dots
    // included.
    if (value.isDouble())
        QCOMPARE(value.toDouble(), amount);
    else
        QCOMPARE(value.toString(), typed);
    if (!onDocument) return;
    // Read from the same vault straight after the entry. The list must not be empty, since the
    // first document is the one examined.
    const std::vector<FinancialDocument> issued = f.vault()->listDocuments(f.vault()->currentTenantId(), QString());
    QVERIFY(!issued.empty());
    if (!value.isDouble()) {
        const FinancialDocument &doc = issued.front();
        // The customer's name is left out, unlike in everythingStored: the typed text has to
        // appear where the goods or the service are described.
        QString text = doc.notes + doc.metadata;
        for (const DocumentLineItem &line : doc.line_items) text += line.name;
        QVERIFY2(text.contains(typed), qPrintable(text));
        // A text has no effect on the total to look for, so the comparison with a second entry
        // below is for figures only.
        return;
    }
    // The same entry with the figure left at its start bills another total.
    DeskFixture start;
    // The second entry runs on a fixture of its own while the first is still alive, so its
    // document is read from that fixture's vault and not mixed with the first one's.
    QVERIFY(start.opened);
    QVERIFY(start.open(desk));
    start.answers.yes = true;
    // Passes over the same input but types nothing into it, so its starting figure stands. All
    // else is filled as in the first entry, which leaves that one figure to account for a
    // different total.
    typeAllRequiredBut(start, input);
    start.clickPrimary();
    const std::vector<FinancialDocument> atStart =
        start.vault()->listDocuments(start.vault()->currentTenantId(), QString());
    QVERIFY(!atStart.empty());
    // Asks only that the totals differ beyond rounding, not that the new one has a particular
    // value, because quantities and other charges vary from desk to desk. If the document ignored
    // the input, both totals would be equal. The message prints two decimals to keep large totals
    // readable.
    QVERIFY2(!qFuzzyCompare(issued.front().grand_total, atStart.front().grand_total),
             qPrintable(QString::number(issued.front().grand_total, 'f', 2)));
}

// Each row gives a form as "input=value" pairs, the exact name of the product it should create,
// and the cost and price that product must carry.
void TestDeskValues::aNewProductIsCostedAndPricedAsTyped_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QStringList>("form");
    QTest::addColumn<QString>("product");
    // A negative figure cannot be a real cost, so it serves as the mark for leaving the cost
    // unchecked.
    QTest::addColumn<double>("cost"); // -1: what was paid for it, not typed
    QTest::addColumn<double>("price");
    // No simple ratio links 77 and 230, so a price worked out from the cost by a plain markup
    // would not match.
    const QStringList bake = {QStringLiteral("product=Rye Loaf"), QStringLiteral("price=230"),
                              QStringLiteral("cost=77")};
    // The mode has to be chosen, as it is the one in which the mill keeps flour and bran as stock.
    // The four figures all differ, so a cost put in place of a price, or the bran's figures on the
    // flour, would be caught.
    const QStringList milled = {QStringLiteral("mode=Own-Grain Milling (Flour + Bran Stock)"),
                                QStringLiteral("batch=Batch Nine"), QStringLiteral("flourcost=51"),
                                QStringLiteral("flourprice=73"), QStringLiteral("brancost=21"),
                                QStringLiteral("branprice=31")};
    QTest::newRow("a bake") << "bakery_yield_markdown" << bake << "Rye Loaf" << 77.0 << 230.0;
    // One milling run creates two products. This row and the next submit the same form, each
    // looking for one of them, and the batch name typed becomes part of both product names.
    QTest::newRow("the mill's own flour") << "grain_milling_runs" << milled
                                          << "Milled Flour / Cold-Pressed Oil (Batch Nine)" << 51.0 << 73.0;
    QTest::newRow("the mill's own bran") << "grain_milling_runs" << milled
                                         << "Milling Bran / Seed-Cake By-Product (Batch Nine)" << 21.0 << 31.0;
    // The cost is what was paid for the produce and so is not compared; the price must be the 133
    // typed as "shelf".
    QTest::newRow("a farmer's new produce")
        << "outgrower_produce"
        << QStringList{QStringLiteral("farmer=Wanjiku Mwangi"), QStringLiteral("commodity=Red Sorghum"),
                       QStringLiteral("shelf=133")}
        << "Red Sorghum" << -1.0 << 133.0;
}

// A product an entry creates stands at the cost and the price the operator
// typed, never at a factor of another figure.
void TestDeskValues::aNewProductIsCostedAndPricedAsTyped()
{
    QFETCH(QString, desk);
    QFETCH(QStringList, form);
    QFETCH(QString, product);
    QFETCH(double, cost);
    QFETCH(double, price);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    f.answers.yes = true;
    // Only the row's pairs are filled in; typeAllRequiredBut is not called here. A row must
    // therefore name what the desk requires beyond its starting values.
    fillForm(f.dialog(), form);
    f.clickPrimary();
    // The desk must list exactly this one entry, so the test also counts on the desk being empty
    // when it opens.
    QVERIFY2(f.rows() == 1, qPrintable(deskToast(f.dialog()).join(QLatin1Char('|'))));
    bool found = false;
    for (const InventoryItem &item : f.vault()->listInventoryItems(f.vault()->currentTenantId(), false)) {
        // The name is compared whole, so a product spelled or labelled differently counts as not
        // created, and other items in stock are ignored.
        if (item.name != product) continue;
        found = true;
        // The loop does not stop at the first match: if the entry made two items of the same name,
        // both would have to carry the typed figures.
        QCOMPARE(item.unit_price, price);
        // Skipped for -1, where the cost comes from what was paid and no input holds it.
        if (cost >= 0) QCOMPARE(item.cost_price, cost);
    }
    // Without this check, an entry that created no such product would pass, since the comparisons
    // inside the loop would never run.
    QVERIFY2(found, qPrintable(product));
}

// Supplies main() with the application object that widgets need. The generated moc file is
// included after it because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestDeskValues)
#include "tst_deskvalues.moc"
