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
        "amount|salary|wage|commission|duty|payout|credit|budget|retainer|rent|fare|value|backcharge)(_|$)"));
    return money.match(field).hasMatch();
}

// A text a person reads (a name, a description), not a stored key
// ("catalogued_open").
bool isShownText(const QString &value)
{
    static const QRegularExpression key(QStringLiteral("^\"[a-z0-9_]*\"$"));
    return value.startsWith(QLatin1Char('"')) && !key.match(value).hasMatch();
}

// The desks that still store a fixed name, description, price, rate or fee
// no input carries: each is to be given an input starting at that value.
const QSet<QString> &stillFixed()
{
    static const QSet<QString> desks = {
#include "tst_deskvalues/StillFixed.inc"
    };
    return desks;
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

// The stored records of every family that hold `field`, as objects.
QList<QJsonObject> recordsHolding(VaultDatabase &vault, const QString &field)
{
    QList<QJsonObject> found;
    const QString tenant = vault.currentTenantId();
    for (const IndustryFamily &family : industryFamilies()) {
        const QJsonArray list =
            QJsonDocument::fromJson(vault.readSecureValue(QString::fromLatin1(family.collection) + tenant).toUtf8())
                .array();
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
    for (const QString &name : stillFixed()) QVERIFY2(declaredDesk(name), qPrintable(name));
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
        if (isShownText(value) || (!value.startsWith(QLatin1Char('"')) && value != QLatin1String("true") &&
                                   value != QLatin1String("false") && holdsMoney(field)))
            fixed << field + QLatin1Char('=') + value;
    }
    if (stillFixed().contains(desk))
        QEXPECT_FAIL("", "still stores a fixed value no input carries", Continue);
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
