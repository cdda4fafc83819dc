// Every industry family's declaration, reader and writer, one data row per
// family: defaults, round trip, the fallback of every member on a missing key
// and on each wrong JSON type, floors, and exactly the declared keys written
// with their JSON types. The checks run on the families' run-time description,
// so the test compiles as one small unit however many families there are.

#include "records/industry/IndustryFamily.h"

#include "records/industry/ChamaWelfareLedgerEntry.h"
#include "records/industry/DiagnosticRadiologyOrder.h"
#include "records/industry/LaundryGarmentTicket.h"
#include "records/industry/RegulatedPrescription.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QTest>

#include <cmath>

using namespace solvanta;

namespace {

QString jsonText(const QJsonValue &v)
{
    if (v.isUndefined()) return QStringLiteral("absent");
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// A JSON value written as JSON text ("12", "\"x\"", "null", "[1]").
QJsonValue jsonValue(const QString &text)
{
    return QJsonDocument::fromJson(QStringLiteral("[%1]").arg(text).toUtf8()).array().at(0);
}

// The members' values that the declaration gives a new record.
QJsonValue newValueOf(const IndustryMember &m)
{
    switch (m.kind) {
    case FieldKind::Text:
        return QString::fromUtf8(m.text);
    case FieldKind::Number:
        return m.value;
    case FieldKind::Integer:
        return qint64(m.value);
    case FieldKind::Flag:
        return m.value != 0;
    }
    return {};
}

// What the reader gives a member when no key supplies a value.
QJsonValue readDefaultOf(const IndustryFamily &family, qsizetype index)
{
    const FlatField &f = family.fields[std::size_t(index)];
    if (!f.hasReadDefault) return newValueOf(family.members[std::size_t(index)]);
    if (f.kind == FieldKind::Text) return QString::fromUtf8(f.textReadDefault);
    if (f.kind == FieldKind::Integer) return qint64(f.numberReadDefault);
    return f.numberReadDefault;
}

QJsonObject newRecordExpected(const IndustryFamily &family)
{
    QJsonObject o;
    for (const IndustryMember &m : family.members)
        o.insert(QLatin1String(m.key), newValueOf(m));
    return o;
}

QJsonObject readDefaultsExpected(const IndustryFamily &family)
{
    QJsonObject o;
    for (qsizetype i = 0; i < qsizetype(family.members.size()); ++i)
        o.insert(QLatin1String(family.members[std::size_t(i)].key), readDefaultOf(family, i));
    return o;
}

// Every member away from its default and from the others; texts carry blanks
// at both ends, a line break and non-ASCII signs, which must come back as they are.
QJsonObject sampleOf(const IndustryFamily &family)
{
    QJsonObject o;
    int n = 0;
    for (const IndustryMember &m : family.members) {
        ++n;
        const QJsonValue dflt = newValueOf(m);
        switch (m.kind) {
        case FieldKind::Text:
            o.insert(QLatin1String(m.key), QStringLiteral(" %1 · 4°C — line\nbreak ").arg(n));
            break;
        case FieldKind::Number:
            o.insert(QLatin1String(m.key), dflt.toDouble() + 1.25 + n);
            break;
        case FieldKind::Integer:
            o.insert(QLatin1String(m.key), qint64(dflt.toDouble()) + 3 + n);
            break;
        case FieldKind::Flag:
            o.insert(QLatin1String(m.key), !dflt.toBool());
            break;
        }
    }
    return o;
}

QStringList differences(const QJsonObject &got, const QJsonObject &want, const QString &context)
{
    QStringList out;
    QStringList keys = got.keys() + want.keys();
    keys.removeDuplicates();
    for (const QString &k : std::as_const(keys)) {
        if (got.value(k) != want.value(k))
            out << QStringLiteral("%1: %2 is %3, expected %4")
                       .arg(context, k, jsonText(got.value(k)), jsonText(want.value(k)));
    }
    return out;
}

QList<QJsonValue> wrongTypesFor(FieldKind kind)
{
    const QJsonValue null(QJsonValue::Null);
    switch (kind) {
    case FieldKind::Text:
        return {QJsonValue(42), QJsonValue(true), null, QJsonArray{}, QJsonObject{}};
    case FieldKind::Number:
        return {QJsonValue(QStringLiteral("250")), QJsonValue(true), null, QJsonArray{3}, QJsonObject{}};
    case FieldKind::Integer:
        return {QJsonValue(2.5),  QJsonValue(QStringLiteral("3")),
                QJsonValue(5e9),  QJsonValue(-3e9),
                QJsonValue(true), null,
                QJsonArray{3},    QJsonObject{}};
    case FieldKind::Flag:
        return {QJsonValue(1),
                QJsonValue(0),
                QJsonValue(QStringLiteral("true")),
                QJsonValue(QStringLiteral("false")),
                null,
                QJsonArray{true},
                QJsonObject{}};
    }
    return {};
}

bool hasTypeOf(FieldKind kind, const QJsonValue &v)
{
    switch (kind) {
    case FieldKind::Text:
        return v.isString();
    case FieldKind::Number:
        return v.isDouble();
    case FieldKind::Integer: {
        const double d = v.toDouble();
        return v.isDouble() && std::trunc(d) == d && d >= -2147483648.0 && d <= 2147483647.0;
    }
    case FieldKind::Flag:
        return v.isBool();
    }
    return false;
}

const IndustryFamily &familyNamed(const QString &name)
{
    const IndustryFamily *f = findIndustryFamily(name);
    if (!f) qFatal("no industry family %s", qPrintable(name));
    return *f;
}

void familyRows()
{
    QTest::addColumn<QString>("family");
    for (const IndustryFamily &f : industryFamilies())
        QTest::newRow(f.name) << QString::fromLatin1(f.name);
}

#define REPORT(failures) QVERIFY2((failures).isEmpty(), qPrintable((failures).join(QLatin1Char('\n'))))

} // namespace

class IndustryRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void declaration_data() { familyRows(); }
    void declaration();
    void defaults_data() { familyRows(); }
    void defaults();
    void roundTrip_data() { familyRows(); }
    void roundTrip();
    void fallbacks_data() { familyRows(); }
    void fallbacks();
    void floors_data() { familyRows(); }
    void floors();
    void writer_data() { familyRows(); }
    void writer();

    void readingRules_data();
    void readingRules();
    void gatesFailClosed();
    void sampleReferencesAreNotStored_data();
    void sampleReferencesAreNotStored();
    void hintsStandForEmptyMembers();
    void newRecordValuesThatReadingDoesNotGive();
    void referencesAndCollectionsAreDistinct();
    void modelHoldsEveryMember();
    void typedRecords();
};

// The flat table that reads and writes a family matches its declaration: the
// same keys in the same order, and member types of the declared kinds.
void IndustryRecordsTest::declaration()
{
    QFETCH(QString, family);
    const IndustryFamily &f = familyNamed(family);
    QStringList failures;
    QCOMPARE(f.fields.size(), f.members.size());
    for (std::size_t i = 0; i < f.fields.size(); ++i) {
        if (f.fields[i].jsonKey() != QLatin1String(f.members[i].key) || f.fields[i].kind != f.members[i].kind)
            failures << QStringLiteral("member %1 is %2 in the table, %3 in the declaration")
                            .arg(i)
                            .arg(f.fields[i].jsonKey(), QLatin1String(f.members[i].key));
    }
    REPORT(failures);
    QCOMPARE(QLatin1String(f.members[0].key), QLatin1String("id"));
    QCOMPARE(QLatin1String(f.members[1].key), QLatin1String("tenant_id"));
    QVERIFY(QLatin1String(f.collection).endsWith(QLatin1Char('_')));
    QVERIFY(QLatin1String(f.referenceFormat).endsWith(QLatin1String("-%1")));
}

void IndustryRecordsTest::defaults()
{
    QFETCH(QString, family);
    const IndustryFamily &f = familyNamed(family);
    QStringList failures = differences(f.newRecord(), newRecordExpected(f), QStringLiteral("new record"));
    failures << differences(f.readBack(QJsonObject()), readDefaultsExpected(f), QStringLiteral("{}"));
    failures << differences(f.readBack(f.newRecord()), f.newRecord(), QStringLiteral("new record read back"));
    REPORT(failures);
}

void IndustryRecordsTest::roundTrip()
{
    QFETCH(QString, family);
    const IndustryFamily &f = familyNamed(family);
    const QJsonObject sample = sampleOf(f);
    QStringList failures = differences(f.readBack(sample), sample, QStringLiteral("round trip"));
    // Keys the family does not declare are ignored, so are keys that differ
    // from a declared one only by case or a trailing blank.
    QJsonObject extra = sample;
    extra.insert(QStringLiteral("ID"), QStringLiteral("other"));
    extra.insert(QStringLiteral("id "), QStringLiteral("other"));
    extra.insert(QStringLiteral("unknown_key"), QJsonArray{1, 2});
    failures << differences(f.readBack(extra), sample, QStringLiteral("with extra keys"));
    REPORT(failures);
}

// Each member, missing and then of each wrong type, takes its read default;
// every other member keeps what was stored.
void IndustryRecordsTest::fallbacks()
{
    QFETCH(QString, family);
    const IndustryFamily &f = familyNamed(family);
    const QJsonObject sample = sampleOf(f);
    QStringList failures;
    for (qsizetype i = 0; i < qsizetype(f.members.size()); ++i) {
        const IndustryMember &m = f.members[std::size_t(i)];
        const QString key = QString::fromLatin1(m.key);
        QJsonObject want = sample;
        want.insert(key, readDefaultOf(f, i));
        QJsonObject missing = sample;
        missing.remove(key);
        failures << differences(f.readBack(missing), want, QStringLiteral("without %1").arg(key));
        for (const QJsonValue &bad : wrongTypesFor(m.kind)) {
            QJsonObject ill = sample;
            ill.insert(key, bad);
            failures << differences(f.readBack(ill), want, QStringLiteral("%1 = %2").arg(key, jsonText(bad)));
        }
    }
    REPORT(failures);
}

// A floor raises any value below it, read or defaulted; numbers without a
// floor pass through, negative ones included.
void IndustryRecordsTest::floors()
{
    QFETCH(QString, family);
    const IndustryFamily &f = familyNamed(family);
    QStringList failures;
    for (const FlatField &field : f.fields) {
        if (field.kind != FieldKind::Number && field.kind != FieldKind::Integer) continue;
        const QString key = field.jsonKey();
        QList<QPair<double, double>> cases; // stored, read
        if (field.hasFloor) {
            const double lo = field.floor;
            cases = {{lo - 1, lo}, {lo - 1000, lo}, {lo, lo}, {lo + 2, lo + 2}, {0, std::max(0.0, lo)}};
            if (field.kind == FieldKind::Number)
                cases << qMakePair(lo - 0.5, lo) << qMakePair(lo + 0.5, lo + 0.5);
        } else {
            cases = {{-7, -7}, {0, 0}};
            if (field.kind == FieldKind::Number) cases << qMakePair(-7.25, -7.25) << qMakePair(1.2e3, 1200.0);
        }
        for (const auto &[stored, read] : std::as_const(cases)) {
            const QJsonValue got = f.readBack(QJsonObject{{key, stored}}).value(key);
            if (got.toDouble() != read)
                failures << QStringLiteral("%1 = %2 read as %3, expected %4")
                                .arg(key)
                                .arg(stored)
                                .arg(jsonText(got))
                                .arg(read);
        }
    }
    REPORT(failures);
}

// The writer emits exactly the declared keys, each with its JSON type, also
// for empty texts, zeros and false.
void IndustryRecordsTest::writer()
{
    QFETCH(QString, family);
    const IndustryFamily &f = familyNamed(family);
    QSet<QString> declared;
    for (const IndustryMember &m : f.members)
        declared.insert(QString::fromLatin1(m.key));

    QJsonObject blank;
    for (const IndustryMember &m : f.members) {
        const QString key = QString::fromLatin1(m.key);
        switch (m.kind) {
        case FieldKind::Text:
            blank.insert(key, QString());
            break;
        case FieldKind::Number:
        case FieldKind::Integer:
            blank.insert(key, 0);
            break;
        case FieldKind::Flag:
            blank.insert(key, false);
            break;
        }
    }

    QStringList failures;
    const QList<QPair<QString, QJsonObject>> written = {{QStringLiteral("new record"), f.newRecord()},
                                                        {QStringLiteral("sample"), f.readBack(sampleOf(f))},
                                                        {QStringLiteral("blank"), f.readBack(blank)}};
    for (const auto &[what, o] : written) {
        const QStringList keys = o.keys();
        if (QSet<QString>(keys.begin(), keys.end()) != declared)
            failures << QStringLiteral("%1: written keys differ from the declared ones").arg(what);
        for (const IndustryMember &m : f.members) {
            if (!hasTypeOf(m.kind, o.value(QLatin1String(m.key))))
                failures << QStringLiteral("%1: %2 written as %3")
                                .arg(what, QLatin1String(m.key), jsonText(o.value(QLatin1String(m.key))));
        }
    }
    REPORT(failures);
}

void IndustryRecordsTest::readingRules_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored"); // JSON text; empty: the key is absent
    QTest::addColumn<QString>("read");   // JSON text

    auto row = [](const char *name, const char *family, const char *key, const char *stored,
                  const char *read) {
        QTest::newRow(name) << QString::fromLatin1(family) << QString::fromLatin1(key)
                            << QString::fromUtf8(stored) << QString::fromUtf8(read);
    };
    row("empty text stays empty", "AcademyFeeEnrollment", "term_label", R"("")", R"("")");
    row("absent text reads its default", "AcademyFeeEnrollment", "term_label", "", R"("Term 1")");
    row("null text", "AcademyFeeEnrollment", "term_label", "null", R"("Term 1")");
    row("number for text", "AcademyFeeEnrollment", "term_label", "2", R"("Term 1")");
    row("number for empty text", "AcademyFeeEnrollment", "student_name", "5", R"("")");
    row("whole number", "AcademyFeeEnrollment", "amount_paid", "500", "500");
    row("fraction", "AcademyFeeEnrollment", "amount_paid", "12.75", "12.75");
    row("negative amount as read", "AcademyFeeEnrollment", "amount_paid", "-40", "-40");
    row("digits as text", "AcademyFeeEnrollment", "exam_clearance_threshold_percent", R"("95")", "80");
    row("exponent", "ConsignmentInBatch", "qty_received", "1.2e3", "1200");
    row("empty id", "AcademyFeeEnrollment", "id", R"("")", R"("")");
    row("piece count 3", "LaundryGarmentTicket", "piece_count", "3", "3");
    row("piece count 3.0", "LaundryGarmentTicket", "piece_count", "3.0", "3");
    row("piece count 1e2", "LaundryGarmentTicket", "piece_count", "1e2", "100");
    row("piece count 2.5", "LaundryGarmentTicket", "piece_count", "2.5", "1");
    row("piece count as text", "LaundryGarmentTicket", "piece_count", R"("3")", "1");
    row("piece count true", "LaundryGarmentTicket", "piece_count", "true", "1");
    row("piece count 3e10", "LaundryGarmentTicket", "piece_count", "3e10", "1");
    row("piece count 0", "LaundryGarmentTicket", "piece_count", "0", "1");
    row("piece count -4", "LaundryGarmentTicket", "piece_count", "-4", "1");
    row("headcount absent", "BanquetEventOrder", "pax_headcount", "", "100");
    row("headcount 2.5", "BanquetEventOrder", "pax_headcount", "2.5", "100");
    row("headcount 0", "BanquetEventOrder", "pax_headcount", "0", "1");
    row("headcount -20", "BanquetEventOrder", "pax_headcount", "-20", "1");
    row("headcount 250", "BanquetEventOrder", "pax_headcount", "250", "250");
    row("refills 0", "RegulatedPrescription", "authorized_refills", "0", "1");
    row("refills -3", "RegulatedPrescription", "authorized_refills", "-3", "1");
    row("dispenses absent", "RegulatedPrescription", "dispenses_completed", "", "1");
    row("dispenses -2", "RegulatedPrescription", "dispenses_completed", "-2", "0");
    row("dispenses 0", "RegulatedPrescription", "dispenses_completed", "0", "0");
    row("dispenses 2.5", "RegulatedPrescription", "dispenses_completed", "2.5", "1");
    row("cut pieces -5", "DimensionalCutOrder", "pieces_count", "-5", "1");
    row("cut pieces as text", "DimensionalCutOrder", "pieces_count", R"("4")", "1");
    row("cut pieces 4", "DimensionalCutOrder", "pieces_count", "4", "4");
    row("cut minimum absent", "DimensionalCutOrder", "min_chargeable_units_per_piece", "", "0.25");
    row("kerf is not limited", "DimensionalCutOrder", "kerf_wastage_percent", "80", "80");
    row("cold reading absent", "ColdChainTempLog", "recorded_temp_c", "", "4.5");
    row("cold band low absent", "ColdChainTempLog", "min_allowed_temp_c", "", "2");
    row("cold band high absent", "ColdChainTempLog", "max_allowed_temp_c", "", "8");
    row("freezer reading", "ColdChainTempLog", "recorded_temp_c", "-18.5", "-18.5");
    row("entry type absent", "ChamaWelfareLedgerEntry", "entry_type", "", R"("share_contribution")");
    row("unknown entry type as read", "ChamaWelfareLedgerEntry", "entry_type", R"("gift")", R"("gift")");
    row("payment method absent", "ChamaWelfareLedgerEntry", "payment_method", "", R"("M-Pesa")");
    row("unlock rate 0.5", "PaygoAssetAccount", "daily_rate_for_unlock", "0.5", "1");
    row("unlock rate 250.5", "PaygoAssetAccount", "daily_rate_for_unlock", "250.5", "250.5");
    row("unlock rate absent", "PaygoAssetAccount", "daily_rate_for_unlock", "", "100");
    row("retreatment 3 days", "FumigationComplianceSchedule", "retreatment_interval_days", "3", "7");
    row("retreatment 30 days", "FumigationComplianceSchedule", "retreatment_interval_days", "30", "30");
    row("cartons 50", "PackagingPrintRunOrder", "carton_units_ordered", "50", "100");
    row("fingerlings 99", "AquacultureHatcheryBatch", "fingerlings_count", "99", "100");
    row("sessions booked absent", "PhysioRehabCarePlan", "sessions_booked_count", "", "10");
    row("sessions completed beyond booked", "PhysioRehabCarePlan", "sessions_completed_count", "12", "12");
    row("coverage beyond 100", "DiagnosticRadiologyOrder", "insurer_coverage_percent", "130", "130");
    row("nights 2.5", "PetBoardingKennelStay", "nights_booked", "2.5", "5");
    row("hours 2.5", "CncFabBureauJob", "spindle_or_print_hours", "2.5", "2.5");
    row("negative swap fee", "EvBatterySwapLog", "fee_per_swap", "-5", "-5");
    row("report not released", "DiagnosticRadiologyOrder", "report_released", "", "false");
    row("restricted fund absent", "ChurchNgoDonorEntry", "restricted_fund", "", "true");
    row("restricted fund 0", "ChurchNgoDonorEntry", "restricted_fund", "0", "true");
    row("restricted fund as text", "ChurchNgoDonorEntry", "restricted_fund", R"("false")", "true");
    row("restricted fund false", "ChurchNgoDonorEntry", "restricted_fund", "false", "false");
    row("crew lead absent", "CitBagManifest", "custodian_crew_lead", "", R"("Cmdr. Onyango")");
    row("crew lead empty", "CitBagManifest", "custodian_crew_lead", R"("")", R"("")");
    row("tea grade absent", "TeaFactoryAuctionLot", "grade_and_paper_sack_spec", "",
        R"x("BP1 Highland CTC Black Tea · 80 Paper Sacks (4,800 kg)")x");
    row("golf players absent", "GolfClubTeeBooking", "players_count", "", "4");
    row("golf status absent", "GolfClubTeeBooking", "status", "", R"("checked_in_teed_off")");
}

void IndustryRecordsTest::readingRules()
{
    QFETCH(QString, family);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, read);
    const IndustryFamily &f = familyNamed(family);
    QJsonObject object;
    if (!stored.isEmpty()) object.insert(key, jsonValue(stored));
    const QJsonObject once = f.readBack(object);
    QVERIFY2(once.contains(key), qPrintable(key));
    QCOMPARE(jsonText(once.value(key)), jsonText(jsonValue(read)));
    QCOMPARE(f.readBack(object), once); // reading is repeatable
}

// A sign-off or clearance flag reads true only from JSON true, and a new
// record starts with every gate shut. The one flag that defaults to true is
// not a gate: a donation to a restricted fund.
void IndustryRecordsTest::gatesFailClosed()
{
    QStringList failures;
    for (const IndustryFamily &f : industryFamilies()) {
        for (const IndustryMember &m : f.members) {
            if (m.kind != FieldKind::Flag) continue;
            const QString where = QStringLiteral("%1.%2").arg(QLatin1String(f.name), QLatin1String(m.key));
            const QString key = QString::fromLatin1(m.key);
            if (m.value != 0 && where != QLatin1String("ChurchNgoDonorEntry.restricted_fund"))
                failures << where + QStringLiteral(" starts open");
            if (!m.gate) continue;
            if (f.newRecord().value(key) != QJsonValue(false))
                failures << where + QStringLiteral(" new record");
            if (f.readBack({}).value(key) != QJsonValue(false)) failures << where + QStringLiteral(" absent");
            if (f.readBack({{key, true}}).value(key) != QJsonValue(true))
                failures << where + QStringLiteral(" true");
            for (const QJsonValue &v : wrongTypesFor(FieldKind::Flag)) {
                if (f.readBack({{key, v}}).value(key) != QJsonValue(false))
                    failures << where + QStringLiteral(" = ") + jsonText(v);
            }
        }
    }
    REPORT(failures);
    const IndustryFamily &golf = familyNamed(QStringLiteral("GolfClubTeeBooking"));
    QCOMPARE(golf.readBack({}).value(QStringLiteral("handicap_card_verified")), QJsonValue(false));
    const IndustryFamily &lens = familyNamed(QStringLiteral("OpticalRefractionLabOrder"));
    QCOMPARE(lens.readBack({}).value(QStringLiteral("lab_ready_verified")), QJsonValue(false));
}

void IndustryRecordsTest::sampleReferencesAreNotStored_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("hint");
    auto row = [](const char *family, const char *key, const char *hint) {
        QTest::addRow("%s.%s", family, key)
            << QString::fromLatin1(family) << QString::fromLatin1(key) << QString::fromUtf8(hint);
    };
    row("ChurchNgoDonorEntry", "tax_exempt_cert_ref", "KRA-EXEMPT-NGO-2026");
    row("PrepaidSubmeterVend", "meter_serial_number", "STS-3728-9901");
    row("TeaFactoryAuctionLot", "tea_taster_cup_grade_ref", "EATTA-MSA-BP1-2026-714");
    row("BottledWaterFillingBatch", "kebs_batch_lab_cert_ref", "KEBS-SM-WTR-2026-8812");
    row("BoreholeDrillingProject", "wra_permit_number", "WRA-DRL-NRB-2026-448");
    row("PhysioRehabCarePlan", "therapist_name_and_reg", "Dr. A. Wanjiru · KSP-2041");
    row("HeavyPlantHireContract", "machine_and_reg", "CAT 320D Excavator · KHMA-552C");
    row("CitBagManifest", "tamper_seal_serial", "SEAL-KE-99041");
}

// Sample references are hints, never data: a new record, and a record read
// without the key, leave the member empty.
void IndustryRecordsTest::sampleReferencesAreNotStored()
{
    QFETCH(QString, family);
    QFETCH(QString, key);
    QFETCH(QString, hint);
    const IndustryFamily &f = familyNamed(family);
    const IndustryMember *member = nullptr;
    for (const IndustryMember &m : f.members) {
        if (key == QLatin1String(m.key)) member = &m;
    }
    QVERIFY(member);
    QCOMPARE(QString::fromUtf8(member->hint), hint);
    QCOMPARE(f.newRecord().value(key), QJsonValue(QString()));
    QCOMPARE(f.readBack({}).value(key), QJsonValue(QString()));
}

// Wherever a sample is kept as a hint, the member itself starts empty.
void IndustryRecordsTest::hintsStandForEmptyMembers()
{
    QStringList failures;
    for (const IndustryFamily &f : industryFamilies()) {
        for (const IndustryMember &m : f.members) {
            if (!m.hint) continue;
            const QString key = QString::fromLatin1(m.key);
            if (QByteArrayView(m.hint).isEmpty() || f.newRecord().value(key) != QJsonValue(QString()) ||
                f.readBack({}).value(key) != QJsonValue(QString()))
                failures << QStringLiteral("%1.%2").arg(QLatin1String(f.name), key);
        }
    }
    REPORT(failures);
}

// Three deposits start at their usual amount on a new record, while a stored
// record without the key holds none.
void IndustryRecordsTest::newRecordValuesThatReadingDoesNotGive()
{
    const QList<std::tuple<const char *, const char *, double>> cases = {
        {"GymCoworkAccessPass", "locker_deposit_held", 1000},
        {"OpticalRefractionLabOrder", "deposit_paid", 6000},
        {"IspFiberSubscriber", "cpe_router_deposit_held", 3000}};
    for (const auto &[family, key, starts] : cases) {
        const IndustryFamily &f = familyNamed(QString::fromLatin1(family));
        QCOMPARE(f.newRecord().value(QLatin1String(key)).toDouble(), starts);
        QCOMPARE(f.readBack({}).value(QLatin1String(key)).toDouble(), 0.0);
        QCOMPARE(
            f.readBack({{QLatin1String(key), QStringLiteral("6000")}}).value(QLatin1String(key)).toDouble(),
            0.0);
        QCOMPARE(f.readBack(f.newRecord()).value(QLatin1String(key)).toDouble(), starts);
    }
}

// Every family numbers with its own prefix and keeps its own collection; no
// collection key prefix is the start of another, so no two families' keys can
// meet whatever the tenant ids.
void IndustryRecordsTest::referencesAndCollectionsAreDistinct()
{
    QSet<QString> formats, names;
    QStringList prefixes;
    for (const IndustryFamily &f : industryFamilies()) {
        QVERIFY2(!formats.contains(QLatin1String(f.referenceFormat)), f.referenceFormat);
        QVERIFY2(!names.contains(QLatin1String(f.name)), f.name);
        formats.insert(QLatin1String(f.referenceFormat));
        names.insert(QLatin1String(f.name));
        prefixes << QLatin1String(f.collection);
    }
    prefixes.sort();
    for (qsizetype i = 1; i < prefixes.size(); ++i)
        QVERIFY2(!prefixes[i].startsWith(prefixes[i - 1]), qPrintable(prefixes[i]));

    QCOMPARE(QLatin1String(familyNamed(QStringLiteral("BottledWaterMicroplantBatch")).referenceFormat),
             QLatin1String("BTL-WTR-%1"));
    QCOMPARE(QLatin1String(familyNamed(QStringLiteral("BottledWaterFillingBatch")).referenceFormat),
             QLatin1String("BTL-FIL-%1"));
    QCOMPARE(QLatin1String(familyNamed(QStringLiteral("CompoundingGmpBatch")).referenceFormat),
             QLatin1String("PHR-GMP-%1"));
    QCOMPARE(QLatin1String(familyNamed(QStringLiteral("PharmaGmpContractBatch")).referenceFormat),
             QLatin1String("PHR-CMO-%1"));
    QCOMPARE(QLatin1String(familyNamed(QStringLiteral("ContainerDepotReleaseOrder")).collection),
             QLatin1String("container_depot_demurrage_"));
}

// The model as a whole: nothing lost or added in the tables.
void IndustryRecordsTest::modelHoldsEveryMember()
{
    int families = 0, members = 0, text = 0, number = 0, integer = 0, flag = 0, readDefaults = 0;
    QMap<QString, int> floors; // "integer>=1", "number>=1", ...
    QMap<QString, int> ends;
    for (const IndustryFamily &f : industryFamilies()) {
        ++families;
        ends[QLatin1String(f.members.back().key)]++;
        for (const FlatField &field : f.fields) {
            ++members;
            text += field.kind == FieldKind::Text;
            number += field.kind == FieldKind::Number;
            integer += field.kind == FieldKind::Integer;
            flag += field.kind == FieldKind::Flag;
            readDefaults += field.hasReadDefault;
            if (field.hasFloor)
                floors[QStringLiteral("%1>=%2")
                           .arg(field.kind == FieldKind::Integer ? QLatin1String("integer")
                                                                 : QLatin1String("number"))
                           .arg(field.floor)]++;
        }
    }
    QCOMPARE(families, 185);
    QCOMPARE(members, 2626); // with the lease unit's date of its last rent rise, a lab report's release time,
                             // what the fiscal service answered for a queued invoice (code, number, QR link),
                             // the tender a hotel deposit and a locker deposit came by, the variant a
                             // consignment, a bake and a cut order take stock into or from, the tender
                             // and time a courier run's merchant was paid out, and whether a laundry tag's
                             // and an optical order's deposit is held for the customer, and the stocked
                             // vehicle a car deal sells with the one it takes in and the product that became
                             // and whether a ward's, a plot's, a course's and a garment's money paid ahead
                             // is held, with the tender a ward's deposit came by and what a course drew,
                             // and the VAT a car deal charges on the vehicle and a cut order on its material
    QCOMPARE(text, 1854);
    QCOMPARE(number, 582);
    QCOMPARE(integer, 110);
    QCOMPARE(flag, 80);
    QCOMPARE(readDefaults, 3);
    const QMap<QString, int> wantFloors = {{QStringLiteral("integer>=1"), 45},
                                           {QStringLiteral("integer>=0"), 28},
                                           {QStringLiteral("integer>=100"), 2},
                                           {QStringLiteral("integer>=7"), 1},
                                           {QStringLiteral("number>=1"), 1}};
    QCOMPARE(floors, wantFloors);
    // A courier run's payout and a cut order's VAT came after their members
    // were first laid down.
    const QMap<QString, int> wantEnds = {{QStringLiteral("created_at"), 181},
                                         {QStringLiteral("merchant_paid_out_at"), 1},
                                         {QStringLiteral("recorded_at"), 2},
                                         {QStringLiteral("vat_charged"), 1}};
    QCOMPARE(ends, wantEnds);
}

// The record types themselves: member types, defaults of a new record, the
// static and member writers and the generic list reader.
void IndustryRecordsTest::typedRecords()
{
    static_assert(std::is_same_v<decltype(LaundryGarmentTicket::piece_count), int>);
    static_assert(std::is_same_v<decltype(LaundryGarmentTicket::total_charge), double>);
    static_assert(std::is_same_v<decltype(DiagnosticRadiologyOrder::report_released), bool>);

    const RegulatedPrescription rx;
    QCOMPARE(rx.authorized_refills, 1);
    QCOMPARE(rx.category_type, QStringLiteral("pharmacy_rx"));
    QCOMPARE(RegulatedPrescription::fromJson(QJsonObject()), rx);
    QVERIFY(!RegulatedPrescription::toJson(rx).contains(QStringLiteral("currency")));

    LaundryGarmentTicket ticket;
    ticket.piece_count = 3;
    ticket.garment_summary = QStringLiteral("  2 suits — wool\n1 dress · silk ");
    QCOMPARE(LaundryGarmentTicket::toJson(ticket), ticket.toJson());
    QCOMPARE(LaundryGarmentTicket::fromJson(ticket.toJson()), ticket);

    // Whole numbers in stored text, a list as one compact array in order.
    LaundryGarmentTicket second;
    second.tag_number = QStringLiteral("LND-TAG-0002");
    const QByteArray text =
        QJsonDocument(listToJson(QList<LaundryGarmentTicket>{ticket, second})).toJson(QJsonDocument::Compact);
    QVERIFY(text.contains("\"piece_count\":3,"));
    const QList<LaundryGarmentTicket> back =
        listFromJson<LaundryGarmentTicket>(QJsonDocument::fromJson(text).array());
    QCOMPARE(back.size(), 2);
    QCOMPARE(back[0], ticket);
    QCOMPARE(back[1], second);

    const DiagnosticRadiologyOrder order;
    QCOMPARE(order.toJson().value(QStringLiteral("report_released")), QJsonValue(false));

    const ChamaWelfareLedgerEntry entry = ChamaWelfareLedgerEntry::fromJson(
        QJsonObject{{QStringLiteral("amount"), 1000}, {QStringLiteral("entry_type"), 5}});
    QCOMPARE(entry.amount, 1000.0);
    QCOMPARE(entry.entry_type, QStringLiteral("share_contribution"));
}

QTEST_GUILESS_MAIN(IndustryRecordsTest)
#include "tst_industryrecords.moc"
