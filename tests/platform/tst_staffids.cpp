/*
 * Exercises staff ID numbering from its text helpers up to the counter kept in the vault. The
 * early tests cover pure functions: segments and initials feed formatEmployeeNumber, and
 * firstFreeEmployeeNumber tries its results against the IDs already held. The later tests open a
 * fresh vault and follow the full cycle, in which nextEmployeeNumber proposes an ID without
 * storing anything and commitEmployeeNumber then moves the stored counter on. Dates are passed in,
 * so the expected IDs do not depend on the day of the run.
 */
#include "platform/staffids/EmployeeNumbering.h"

#include "FreshVault.h"
#include "vault/VaultCore.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// The two dates differ in year and month, so an ID built from the wrong one is noticed: 2026 and
// 11 for joining, 2031 and 03 for today.
const QDate kJoin(2026, 11, 5);
const QDate kToday(2031, 3, 9);

// Changes only the scheme. The remaining defaults show in the expected IDs: prefix EMP, separator
// "-", four digits, and numbering from 1.
EmployeeNumberConfig schemeConfig(const QString &scheme)
{
    EmployeeNumberConfig config;
    config.scheme = scheme;
    return config;
}

} // namespace

// The slots run in declaration order, but none relies on another: each test that needs an open
// vault creates its own.
class TestStaffIds : public QObject {
    Q_OBJECT

private slots:
    void schemes();
    void cleanSegment_data();
    void cleanSegment();
    void initials_data();
    void initials();
    void configFromJson_data();
    void configFromJson();
    void configToJson();
    void format_data();
    void format();
    void invalidJoinDateUsesToday();
    void randomCodes();
    void validation_data();
    void validation();
    void freeSearch_data();
    void freeSearch();
    void searchGivesUpInsteadOfRepeating();
    void manualMakesNothing();
    void firstIdThenCommit();
    void staffCountRaisesFirstSequence();
    void contextFromTenantAndUser();
    void contextWithoutVault();
    void storedConfig();
    void saveRefusesPatternWithoutSequence();
    void saveWithoutVault();
    void nextRefusesTakenFixedId();
    void commitIgnoresBlankId();
};

void TestStaffIds::schemes()
{
    // The ids are what a stored configuration holds in its "scheme" key, so renaming one would
    // leave saved settings pointing at an unknown scheme.
    const QVector<EmployeeNumberScheme> schemes = employeeNumberSchemes();
    QStringList ids;
    for (const EmployeeNumberScheme &scheme : schemes)
        ids << scheme.id;
    QCOMPARE(ids, QStringList({"prefix_seq", "company_seq", "year_seq", "year_month_seq", "dept_seq",
                               "role_seq", "country_dept_year_seq", "numeric_payroll", "prefix_random",
                               "custom_pattern", "manual"}));
    QCOMPARE(schemes.at(6).title, QStringLiteral("Country + Dept + Year + Sequence"));
    QCOMPARE(schemes.at(9).example, QStringLiteral("{COMP}/{DEPT}/{YY}/{SEQ}"));
    QCOMPARE(schemes.last().title, QStringLiteral("Manual Entry Only (Type Each ID)"));
}

// A segment keeps ASCII letters and digits, raises them, cuts them to the width and fills up with
// X. The fallback is used only when nothing is left after cleaning.
void TestStaffIds::cleanSegment_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("expected");
    QTest::addRow("long department") << "Sales & Point of Sale" << 3 << "GEN"
                                     << "SAL";
    QTest::addRow("padded with X") << "HR" << 3 << "GEN"
                                   << "HRX";
    QTest::addRow("empty gives fallback") << "" << 3 << "GEN"
                                          << "GEN";
    QTest::addRow("only symbols") << "& / -" << 3 << "STF"
                                  << "STF";
    // The dash is removed before the cut: "a1-b2" becomes A1B2 and then A1B.
    QTest::addRow("digits kept, lower case raised") << "a1-b2" << 3 << "GEN"
                                                    << "A1B";
    // The accented letter is removed, not turned into a plain E, so CAF remains and one X fills
    // the fourth place.
    QTest::addRow("accents dropped") << "Café" << 4 << "GEN"
                                     << "CAFX";
    // The fallback skips both the raising and the padding: "ke" stays in lower case and two
    // characters long at width 3. Callers have to pass it in its final form.
    QTest::addRow("fallback unchanged") << "" << 3 << "ke"
                                        << "ke";
}

void TestStaffIds::cleanSegment()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    QCOMPARE(cleanCodeSegment(text, width, fallback), expected);
}

// Initials take one letter from each counted word, up to the limit. A single word gives its
// leading letters instead.
void TestStaffIds::initials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The "&" supplies no letter, and the limit of three is reached at Sons, so Ltd adds nothing.
    QTest::addRow("several words") << "Mama Mboga & Sons Ltd"
                                   << "MMS";
    QTest::addRow("skips the, of, and") << "The House of Tea"
                                        << "HT";
    QTest::addRow("one word") << "Jamii"
                              << "JAM";
    // Unlike a code segment, a short result is not filled up with X.
    QTest::addRow("one short word") << "Jo"
                                    << "JO";
    // When each word is one of the skipped ones, the leading letters of the text are used, so the
    // result is THE and not the fallback.
    QTest::addRow("only skipped words") << "The Of And"
                                        << "THE";
    QTest::addRow("blank") << "   "
                           << "SD";
    QTest::addRow("default company") << "Solvanta Desk"
                                     << "SD";
    QTest::addRow("stops at three") << "alpha beta gamma delta"
                                    << "ABG";
}

void TestStaffIds::initials()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // The limit of three and the fallback SD are given by the caller; only the blank row has to
    // use the fallback, since "Solvanta Desk" gives SD by its own initials.
    QCOMPARE(companyInitials(name, 3, QStringLiteral("SD")), expected);
}

// Reading repairs values instead of rejecting them: padding is held between 2 and 8, the start is
// at least 1, and the next sequence is never below the start.
void TestStaffIds::configFromJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("next");
    QTest::addColumn<bool>("manualOverride");

    QTest::addRow("empty object") << QByteArray("{}") << "prefix_seq" << 4 << 1 << 1 << true;
    QTest::addRow("padding too wide")
        << QByteArray(R"({"padding_digits":12})") << "prefix_seq" << 8 << 1 << 1 << true;
    QTest::addRow("padding zero") << QByteArray(R"({"padding_digits":0})") << "prefix_seq" << 2 << 1 << 1
                                  << true;
    QTest::addRow("start negative") << QByteArray(R"({"start_number":-3,"next_sequence":0})") << "prefix_seq"
                                    << 4 << 1 << 1 << true;
    // Without a stored counter, numbering begins at the start number, so 500 appears in both
    // columns.
    QTest::addRow("next absent takes start")
        << QByteArray(R"({"start_number":500})") << "prefix_seq" << 4 << 500 << 500 << true;
    // A counter of 7 lies below the start of 50 and is raised to 50; the row after it shows that 9
    // above a start of 5 is left alone.
    QTest::addRow("next below start raised")
        << QByteArray(R"({"start_number":50,"next_sequence":7})") << "prefix_seq" << 4 << 50 << 50 << true;
    QTest::addRow("next kept") << QByteArray(R"({"start_number":5,"next_sequence":9})") << "prefix_seq" << 4
                               << 5 << 9 << true;
    // A value of the wrong kind counts as absent. The text "6" gives the default padding of 4, and
    // 2.5 is not a whole number, so the start stays 1.
    QTest::addRow("number as text ignored")
        << QByteArray(R"({"padding_digits":"6","start_number":2.5})") << "prefix_seq" << 4 << 1 << 1 << true;
    // The text "false" is not a JSON boolean, so the flag keeps its default of true.
    QTest::addRow("ill-typed scheme and flag")
        << QByteArray(R"({"scheme":7,"allow_manual_override":"false"})") << "prefix_seq" << 4 << 1 << 1
        << true;
    QTest::addRow("all set") << QByteArray(R"({"scheme":"dept_seq","padding_digits":5,"start_number":3,)"
                                           R"("next_sequence":11,"allow_manual_override":false})")
                             << "dept_seq" << 5 << 3 << 11 << false;
}

void TestStaffIds::configFromJson()
{
    QFETCH(QByteArray, json);
    // QJsonDocument::object() returns an empty object when the text does not hold one, so such
    // text takes the same path as "{}".
    const EmployeeNumberConfig config =
        EmployeeNumberConfig::fromJson(QJsonDocument::fromJson(json).object());
    // QTEST compares the value with the column of that name in the current row, so no QFETCH is
    // needed for the expected values.
    QTEST(config.scheme, "scheme");
    QTEST(config.padding_digits, "padding");
    QTEST(config.start_number, "start");
    QTEST(config.next_sequence, "next");
    QTEST(config.allow_manual_override, "manualOverride");
}

void TestStaffIds::configToJson()
{
    EmployeeNumberConfig config;
    config.prefix = QStringLiteral(" ops ");
    // An empty separator is a valid choice that joins the parts directly. It has to survive the
    // round trip below and not turn back into the default dash.
    config.separator = QString();
    const QJsonObject json = config.toJson();
    // Every setting under its own key, nothing more.
    const QStringList keys = {"allow_manual_override",
                              "custom_pattern",
                              "next_sequence",
                              "padding_digits",
                              "prefix",
                              "scheme",
                              "separator",
                              "start_number"};
    // QJsonObject::keys() returns the keys sorted, which is why the expected list is alphabetical.
    // A new setting has to be added at its sorted place.
    QCOMPARE(json.keys(), keys);
    QCOMPARE(json.value("prefix").toString(), QStringLiteral(" ops ")); // stored as typed
    QCOMPARE(json.value("separator").toString(), QString());
    QCOMPARE(json.value("custom_pattern").toString(), QStringLiteral("{PREFIX}-{DEPT}-{YYYY}-{SEQ}"));
    const EmployeeNumberConfig back = EmployeeNumberConfig::fromJson(json);
    QCOMPARE(back.prefix, config.prefix);
    QCOMPARE(back.separator, QString());
}

// The values of each row are streamed in the order of these columns. Several neighbours share a
// type, so two swapped strings would compile and only show as a wrong ID.
void TestStaffIds::format_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("sequence");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("expected");

    // Only the custom_pattern scheme reads the pattern; the other rows pass the default text to
    // fill the column.
    const QString pat = QStringLiteral("{PREFIX}-{DEPT}-{YYYY}-{SEQ}");
    QTest::addRow("prefix default") << "prefix_seq"
                                    << "EMP"
                                    << "-" << 4 << 1 << pat << 1 << ""
                                    << "KE"
                                    << "HQ"
                                    << ""
                                    << ""
                                    << "EMP-0001";
    // Trimming and raising happen when the ID is made: " ops " becomes OPS, and 7 in three digits
    // gives 007.
    QTest::addRow("prefix trimmed and raised") << "prefix_seq"
                                               << " ops "
                                               << "/" << 3 << 1 << pat << 7 << ""
                                               << "KE"
                                               << "HQ"
                                               << ""
                                               << ""
                                               << "OPS/007";
    // A prefix of blanks counts as not set, and EMP takes its place.
    QTest::addRow("blank prefix") << "prefix_seq"
                                  << "  "
                                  << "-" << 4 << 1 << pat << 2 << ""
                                  << "KE"
                                  << "HQ"
                                  << ""
                                  << ""
                                  << "EMP-0002";
    // Padding is a minimum width, so 123 keeps its three digits although two are configured.
    // Cutting it would produce repeated IDs.
    QTest::addRow("padding not cut") << "prefix_seq"
                                     << "EMP"
                                     << "-" << 2 << 1 << pat << 123 << ""
                                     << "KE"
                                     << "HQ"
                                     << ""
                                     << ""
                                     << "EMP-123";
    // A sequence of 0 is treated as 1.
    QTest::addRow("sequence below one") << "prefix_seq"
                                        << "EMP"
                                        << "-" << 4 << 1 << pat << 0 << ""
                                        << "KE"
                                        << "HQ"
                                        << ""
                                        << ""
                                        << "EMP-0001";
    QTest::addRow("empty separator") << "prefix_seq"
                                     << "EMP"
                                     << "" << 4 << 1 << pat << 5 << ""
                                     << "KE"
                                     << "HQ"
                                     << ""
                                     << ""
                                     << "EMP0005";
    // The company initials replace the prefix, so the configured EMP does not appear.
    QTest::addRow("company") << "company_seq"
                             << "EMP"
                             << "-" << 4 << 1 << pat << 1 << "Mama Mboga & Sons Ltd"
                             << "KE"
                             << "HQ"
                             << ""
                             << ""
                             << "MMS-0001";
    // With no company name, SD stands in for the initials.
    QTest::addRow("company blank") << "company_seq"
                                   << "EMP"
                                   << "-" << 4 << 1 << pat << 1 << ""
                                   << "KE"
                                   << "HQ"
                                   << ""
                                   << ""
                                   << "SD-0001";
    QTest::addRow("year") << "year_seq"
                          << "EMP"
                          << "-" << 4 << 1 << pat << 1 << ""
                          << "KE"
                          << "HQ"
                          << ""
                          << ""
                          << "EMP-2026-0001";
    // The year and month form one block without a separator between them: 202611.
    QTest::addRow("year month") << "year_month_seq"
                                << "EMP"
                                << "-" << 4 << 1 << pat << 1 << ""
                                << "KE"
                                << "HQ"
                                << ""
                                << ""
                                << "EMP-202611-0001";
    QTest::addRow("department") << "dept_seq"
                                << "EMP"
                                << "-" << 4 << 1 << pat << 2 << ""
                                << "KE"
                                << "HQ"
                                << "Finance"
                                << ""
                                << "FIN-0002";
    // An empty department gives GEN; an empty role two rows further down gives STF.
    QTest::addRow("department blank") << "dept_seq"
                                      << "EMP"
                                      << "-" << 4 << 1 << pat << 2 << ""
                                      << "KE"
                                      << "HQ"
                                      << ""
                                      << ""
                                      << "GEN-0002";
    QTest::addRow("role") << "role_seq"
                          << "EMP"
                          << "-" << 4 << 1 << pat << 1 << ""
                          << "KE"
                          << "HQ"
                          << ""
                          << "Cashier"
                          << "CAS-0001";
    QTest::addRow("role blank") << "role_seq"
                                << "EMP"
                                << "-" << 4 << 1 << pat << 1 << ""
                                << "KE"
                                << "HQ"
                                << ""
                                << ""
                                << "STF-0001";
    // This scheme uses the two-digit year, so 2026 appears as 26, and the configured prefix is
    // left out.
    QTest::addRow("country dept year") << "country_dept_year_seq"
                                       << "EMP"
                                       << "-" << 4 << 1 << pat << 1 << ""
                                       << "KE"
                                       << "HQ"
                                       << "Sales"
                                       << ""
                                       << "KE-SAL-26-0001";
    // The country is trimmed, raised and cut to three characters but does not go through the
    // segment cleaning, so the dots stay: " k.e.n " becomes K.E.N and then K.E.
    QTest::addRow("country cut to three, not cleaned") << "country_dept_year_seq"
                                                       << "EMP"
                                                       << "-" << 4 << 1 << pat << 1 << ""
                                                       << " k.e.n "
                                                       << "HQ"
                                                       << "Sales"
                                                       << ""
                                                       << "K.E-SAL-26-0001";
    QTest::addRow("country blank") << "country_dept_year_seq"
                                   << "EMP"
                                   << "-" << 4 << 1 << pat << 1 << ""
                                   << ""
                                   << "HQ"
                                   << "Sales"
                                   << ""
                                   << "KE-SAL-26-0001";
    // Payroll numbers have no prefix, separator or padding. With a start of 1, a sequence below
    // 1000 has 10000 added, so 1 becomes 10001.
    QTest::addRow("payroll small") << "numeric_payroll"
                                   << "EMP"
                                   << "-" << 4 << 1 << pat << 1 << ""
                                   << "KE"
                                   << "HQ"
                                   << ""
                                   << ""
                                   << "10001";
    QTest::addRow("payroll 999") << "numeric_payroll"
                                 << "EMP"
                                 << "-" << 4 << 1 << pat << 999 << ""
                                 << "KE"
                                 << "HQ"
                                 << ""
                                 << ""
                                 << "10999";
    // From 1000 on, the sequence is used as it is. With the row above this marks the boundary: 999
    // gives 10999 and 1000 gives 1000.
    QTest::addRow("payroll 1000") << "numeric_payroll"
                                  << "EMP"
                                  << "-" << 4 << 1 << pat << 1000 << ""
                                  << "KE"
                                  << "HQ"
                                  << ""
                                  << ""
                                  << "1000";
    QTest::addRow("payroll start 1000") << "numeric_payroll"
                                        << "EMP"
                                        << "-" << 4 << 1000 << pat << 1000 << ""
                                        << "KE"
                                        << "HQ"
                                        << ""
                                        << ""
                                        << "1000";
    // With the start at 1000 nothing is added, even to a small sequence. The padding of 4 does not
    // apply either, so the result is "5" and not "0005".
    QTest::addRow("payroll large start keeps small sequence") << "numeric_payroll"
                                                              << "EMP"
                                                              << "-" << 4 << 1000 << pat << 5 << ""
                                                              << "KE"
                                                              << "HQ"
                                                              << ""
                                                              << ""
                                                              << "5";
    // The dashes here come from the pattern itself. The department is cleaned to three characters,
    // which turns the long name into SAL.
    QTest::addRow("custom default pattern") << "custom_pattern"
                                            << "EMP"
                                            << "-" << 4 << 1 << pat << 3 << ""
                                            << "KE"
                                            << "HQ"
                                            << "Sales & Point of Sale"
                                            << "Cashier"
                                            << "EMP-SAL-2026-0003";
    // Placeholders are recognized in any case, so {dept} works like {DEPT}.
    QTest::addRow("custom lower-case tokens") << "custom_pattern"
                                              << "EMP"
                                              << "-" << 4 << 1 << "{comp}/{dept}/{yy}/{seq}" << 1 << "Jamii"
                                              << "KE"
                                              << "HQ"
                                              << "Sales"
                                              << ""
                                              << "JAM/SAL/26/0001";
    // Covers the ten placeholders in one go. The blanks around the pattern are trimmed, the prefix
    // x and country ug are raised, HR is filled up to HRX, and 4 in three digits gives 004.
    QTest::addRow("custom all tokens")
        << "custom_pattern"
        << "x"
        << "-" << 3 << 1 << " {PREFIX}.{COMP}.{COUNTRY}.{BRANCH}.{DEPT}.{ROLE}.{YYYY}.{YY}.{MM}.{SEQ} " << 4
        << "The House of Tea"
        << "ug"
        << "Westlands"
        << "HR"
        << "Manager"
        << "X.HT.UG.WES.HRX.MAN.2026.26.11.004";
    // A name in braces that is not a known placeholder stays in the ID as written, and the others
    // around it are still replaced.
    QTest::addRow("custom unknown token stays") << "custom_pattern"
                                                << "EMP"
                                                << "-" << 4 << 1 << "{FOO}-{SEQ}" << 1 << ""
                                                << "KE"
                                                << "HQ"
                                                << ""
                                                << ""
                                                << "{FOO}-0001";
    // A blank pattern is read as prefix and sequence joined by a dash. The ":" set as the
    // separator does not appear in the result.
    QTest::addRow("custom blank pattern") << "custom_pattern"
                                          << "EMP"
                                          << ":" << 4 << 1 << "  " << 9 << ""
                                          << "KE"
                                          << "HQ"
                                          << ""
                                          << ""
                                          << "EMP-0009";
    // Without a branch name the country is used as it stands, so UG is not filled up to three
    // characters as the HQ branch is in the next row.
    QTest::addRow("branch blank takes country") << "custom_pattern"
                                                << "EMP"
                                                << "-" << 4 << 1 << "{BRANCH}-{SEQ}" << 1 << ""
                                                << "UG"
                                                << ""
                                                << ""
                                                << ""
                                                << "UG-0001";
    QTest::addRow("branch hq") << "custom_pattern"
                               << "EMP"
                               << "-" << 4 << 1 << "{BRANCH}-{SEQ}" << 1 << ""
                               << "KE"
                               << "HQ"
                               << ""
                               << ""
                               << "HQX-0001";
    // An unknown scheme is formatted like prefix_seq, so a configuration with an unfamiliar id
    // still produces usable numbers.
    QTest::addRow("unknown scheme") << "something_new"
                                    << "EMP"
                                    << "-" << 4 << 1 << pat << 12 << ""
                                    << "KE"
                                    << "HQ"
                                    << ""
                                    << ""
                                    << "EMP-0012";
    // DEPT_SEQ is not the same as dept_seq and is treated as unknown, so the department Sales has
    // no effect and the prefix appears.
    QTest::addRow("scheme id is case-sensitive") << "DEPT_SEQ"
                                                 << "EMP"
                                                 << "-" << 4 << 1 << pat << 1 << ""
                                                 << "KE"
                                                 << "HQ"
                                                 << "Sales"
                                                 << ""
                                                 << "EMP-0001";
}

void TestStaffIds::format()
{
    EmployeeNumberConfig config;
    QFETCH(QString, scheme);
    QFETCH(QString, prefix);
    QFETCH(QString, separator);
    QFETCH(int, padding);
    QFETCH(int, start);
    QFETCH(QString, pattern);
    QFETCH(int, sequence);
    QFETCH(QString, company);
    QFETCH(QString, country);
    QFETCH(QString, branch);
    QFETCH(QString, department);
    QFETCH(QString, role);
    config.scheme = scheme;
    config.prefix = prefix;
    config.separator = separator;
    config.padding_digits = padding;
    config.start_number = start;
    config.custom_pattern = pattern;
    // The joining date supplies the year and month here; today's date is only a substitute, which
    // the next test covers.
    QTEST(formatEmployeeNumber(config, sequence, company, country, branch, department, role, kJoin, kToday),
          "expected");
}

void TestStaffIds::invalidJoinDateUsesToday()
{
    // A default QDate is invalid, so the month block comes from kToday: March 2031 gives 203103,
    // with the month in two digits.
    const QString id = formatEmployeeNumber(schemeConfig("year_month_seq"), 1, QString(), "KE", "HQ",
                                            QString(), QString(), QDate(), kToday);
    QCOMPARE(id, QStringLiteral("EMP-203103-0001"));
}

void TestStaffIds::randomCodes()
{
    // The fixed seed makes each run draw the same codes, so a failure can be repeated.
    QRandomGenerator random(42);
    const EmployeeNumberConfig config = schemeConfig("prefix_random");
    // The first digit is never 0, so the codes lie between 10000 and 99999 and always have five
    // digits.
    const QRegularExpression shape(QStringLiteral("^EMP-([1-9][0-9]{4})$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = formatEmployeeNumber(config, 1, QString(), "KE", "HQ", QString(), QString(), kJoin,
                                                kToday, &random);
        QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
        seen.insert(id);
    }
    // Among 90000 possible codes, 200 draws rarely repeat one. The limit of 150 leaves ample room
    // and still catches a code that stays the same between calls.
    QVERIFY(seen.size() > 150); // a fresh draw per call, not one number
}

// Only the custom_pattern scheme can be invalid here, and only when its pattern lacks {SEQ}.
void TestStaffIds::validation_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("valid");
    QTest::addRow("pattern with seq") << "custom_pattern"
                                      << "{COMP}/{SEQ}" << true;
    QTest::addRow("pattern with lower-case seq") << "custom_pattern"
                                                 << "{comp}/{seq}" << true;
    // A blank pattern is replaced by one that contains the sequence, so it passes.
    QTest::addRow("blank pattern uses prefix and seq") << "custom_pattern"
                                                       << "  " << true;
    QTest::addRow("pattern without seq") << "custom_pattern"
                                         << "{PREFIX}-{DEPT}-{YYYY}" << false;
    // The braces are required: "SEQ" alone is plain text and would be the same in each ID.
    QTest::addRow("bare SEQ without braces") << "custom_pattern"
                                             << "EMP-SEQ" << false;
    // The same kind of pattern without {SEQ} is accepted when the scheme does not read it.
    QTest::addRow("pattern unused by scheme") << "prefix_seq"
                                              << "{PREFIX}" << true;
}

void TestStaffIds::validation()
{
    QFETCH(QString, scheme);
    QFETCH(QString, pattern);
    QFETCH(bool, valid);
    EmployeeNumberConfig config = schemeConfig(scheme);
    config.custom_pattern = pattern;
    QString error;
    QCOMPARE(validateEmployeeNumberConfig(config, &error), valid);
    if (valid) {
        // A valid configuration has to leave the error text empty, so callers can show the text
        // whenever it is set.
        QVERIFY(error.isEmpty());
    } else {
        QCOMPARE(error,
                 QStringLiteral("The staff ID pattern needs the {SEQ} placeholder, otherwise every new "
                                "team member would get the same ID."));
    }
}

// Each row gives the first sequence to try and the IDs already held. The search formats one
// candidate after another until it finds one that nobody holds.
void TestStaffIds::freeSearch_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("first");
    QTest::addColumn<QStringList>("staff");
    QTest::addColumn<QString>("expected");
    QTest::addRow("nobody") << "prefix_seq" << 1 << QStringList() << "EMP-0001";
    // Held IDs are compared without regard to case, so emp-0001 blocks EMP-0001.
    QTest::addRow("taken in lower case") << "prefix_seq" << 1 << QStringList({"emp-0001"}) << "EMP-0002";
    // Blanks around a held ID are ignored as well, and an empty entry, meaning a member without an
    // ID, blocks nothing.
    QTest::addRow("taken with blanks around")
        << "prefix_seq" << 1 << QStringList({"  EMP-0001 ", ""}) << "EMP-0002";
    // The search starts at 3, finds 3 and 4 held and stops at 5. The held 6 is not reached, and 1
    // lies before the start.
    QTest::addRow("run of taken ids")
        << "prefix_seq" << 3 << QStringList({"EMP-0003", "EMP-0004", "EMP-0006", "EMP-0001"}) << "EMP-0005";
    // The whole ID has to match, not just its number. For Sales, SAL-0001 is held, so the search
    // moves to 2; FIN-0002 has the same number but does not block SAL-0002.
    QTest::addRow("departments share one counter")
        << "dept_seq" << 1 << QStringList({"SAL-0001", "FIN-0002"}) << "SAL-0002";
}

void TestStaffIds::freeSearch()
{
    QFETCH(QString, scheme);
    QFETCH(int, first);
    QFETCH(QStringList, staff);
    QString error;
    // The default context supplies no company details. The department is always Sales, which
    // matters only for the dept_seq row.
    const QString id = firstFreeEmployeeNumber(schemeConfig(scheme), first, EmployeeNumberContext(), staff,
                                               QStringLiteral("Sales"), QString(), kJoin, &error, kToday);
    QTEST(id, "expected");
    QVERIFY(error.isEmpty());
}

void TestStaffIds::searchGivesUpInsteadOfRepeating()
{
    // Every candidate of the search window is held by somebody.
    QStringList staff;
    // Fills EMP-0001 to EMP-5000, which is every candidate of a search that starts at 1 and tries
    // 5000 numbers.
    for (int i = 1; i <= 5000; ++i)
        staff << QStringLiteral("EMP-%1").arg(i, 4, 10, QLatin1Char('0'));
    QString error;
    QString id = firstFreeEmployeeNumber(EmployeeNumberConfig(), 1, EmployeeNumberContext(), staff, QString(),
                                         QString(), kJoin, &error, kToday);
    // Giving up returns a null string together with an error, so no ID that is already held is
    // handed out.
    QVERIFY(id.isNull());
    QCOMPARE(error,
             QStringLiteral("No free staff ID could be made: the next 5000 IDs of this numbering scheme are "
                            "already taken. Choose another scheme or type the ID."));

    // One more free number just inside the window is found.
    staff.removeLast();
    error.clear();
    id = firstFreeEmployeeNumber(EmployeeNumberConfig(), 1, EmployeeNumberContext(), staff, QString(),
                                 QString(), kJoin, &error, kToday);
    QCOMPARE(id, QStringLiteral("EMP-5000"));
    QVERIFY(error.isEmpty());

    // A pattern without a sequence can make a single ID; once it is held, nothing is handed out.
    EmployeeNumberConfig fixed = schemeConfig("custom_pattern");
    fixed.custom_pattern = QStringLiteral("{PREFIX}-{DEPT}");
    error.clear();
    // The next sequence would give the same text again, so the search reports the pattern as the
    // cause instead of a full range of numbers.
    id = firstFreeEmployeeNumber(fixed, 1, EmployeeNumberContext(), {"EMP-SAL"}, "Sales", QString(), kJoin,
                                 &error, kToday);
    QVERIFY(id.isNull());
    QCOMPARE(error,
             QStringLiteral("No free staff ID could be made: the staff ID pattern has no {SEQ} placeholder "
                            "and its only ID is already taken."));
    error.clear();
    // The same pattern is still good for one ID while nobody holds it. The search itself does not
    // demand {SEQ}; that check is made when a configuration is saved.
    QCOMPARE(firstFreeEmployeeNumber(fixed, 1, EmployeeNumberContext(), {}, "Sales", QString(), kJoin, &error,
                                     kToday),
             QStringLiteral("EMP-SAL"));

    // Random codes draw again on a clash and stay unique against the taken set.
    QRandomGenerator random(7);
    QStringList held;
    for (int i = 0; i < 50; ++i) {
        // The sequence stays at 1 because the drawn code takes its place. Each result joins the
        // held list, so a later draw that hits an earlier code has to be repeated.
        const QString drawn =
            firstFreeEmployeeNumber(schemeConfig("prefix_random"), 1, EmployeeNumberContext(), held,
                                    QString(), QString(), kJoin, &error, kToday, &random);
        QVERIFY(!drawn.isEmpty());
        QVERIFY(!held.contains(drawn));
        held << drawn;
    }
}

// With manual entry, a null ID and an empty error belong together: there is nothing to propose,
// but nothing has failed. Callers have to look at the error to tell this from a search that gave
// up.
void TestStaffIds::manualMakesNothing()
{
    const EmployeeNumberConfig manual = schemeConfig("manual");
    QVERIFY(formatEmployeeNumber(manual, 1, "Shop", "KE", "HQ", "Sales", "Cashier", kJoin, kToday).isNull());
    QString error;
    QVERIFY(firstFreeEmployeeNumber(manual, 1, EmployeeNumberContext(), {}, QString(), QString(), kJoin,
                                    &error, kToday)
                .isNull());
    QVERIFY(error.isEmpty());
    // The configuration is passed in directly, so this works without a vault.
    QVERIFY(nextEmployeeNumber(nullptr, {}, QString(), QString(), kJoin, &manual, &error, kToday).isNull());
    QVERIFY(error.isEmpty());
}

namespace {

// Reads the stored text directly instead of through loadEmployeeNumberConfig, which would repair
// the values and hide what was actually written. Nothing stored, or text that is no JSON object,
// gives an empty object.
QJsonObject storedConfigObject(VaultCore *vault)
{
    return QJsonDocument::fromJson(vault->readSecureValue(QStringLiteral("emp_num_config")).toUtf8())
        .object();
}

} // namespace

void TestStaffIds::firstIdThenCommit()
{
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QString error;
    // With a null configuration pointer, the stored settings are used; the vault is still new
    // here, so the defaults apply.
    const QString first =
        nextEmployeeNumber(fresh.get(), {}, "Sales", "Cashier", kJoin, nullptr, &error, kToday);
    QCOMPARE(first, QStringLiteral("EMP-0001"));
    QVERIFY(error.isEmpty());
    // Previews store nothing.
    QVERIFY(fresh->readSecureValue(QStringLiteral("emp_num_config")).isEmpty());

    // Committing is the step that writes. The sequence 1 was used, so the stored counter becomes
    // 2, and the blanks around the ID do not matter.
    commitEmployeeNumber(fresh.get(), QStringLiteral(" EMP-0001 "), 1);
    QCOMPARE(storedConfigObject(fresh.get()).value("next_sequence").toInt(), 2);
    QCOMPARE(loadEmployeeNumberConfig(fresh.get()).next_sequence, 2);
    // The staff list now holds the first ID. The counter and the number of members both lead to 2
    // here; the next test separates them.
    QCOMPARE(nextEmployeeNumber(fresh.get(), {first}, "Sales", "Cashier", kJoin, nullptr, &error, kToday),
             QStringLiteral("EMP-0002"));
}

void TestStaffIds::staffCountRaisesFirstSequence()
{
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    EmployeeNumberConfig config;
    config.next_sequence = 2;
    QVERIFY(saveEmployeeNumberConfig(fresh.get(), config));
    // Three members, one without a staff ID: the count still moves numbering to 4.
    const QStringList staff = {"EMP-0001", "", "LEGACY-7"};
    // The first number tried is the larger of the counter, 2, and the number of members plus one,
    // 3 + 1 = 4. The null error pointer shows that a caller may leave out the message.
    QCOMPARE(nextEmployeeNumber(fresh.get(), staff, QString(), QString(), kJoin, nullptr, nullptr, kToday),
             QStringLiteral("EMP-0004"));

    // The counter wins when it is ahead of the count.
    commitEmployeeNumber(fresh.get(), QStringLiteral("EMP-0004"), 4);
    QCOMPARE(loadEmployeeNumberConfig(fresh.get()).next_sequence, 5);
    // A late commit with the lower sequence 2 does not pull the counter back; it still moves on
    // from 5 to 6.
    commitEmployeeNumber(fresh.get(), QStringLiteral("EMP-0005"), 2);
    QCOMPARE(loadEmployeeNumberConfig(fresh.get()).next_sequence, 6);
}

void TestStaffIds::contextFromTenantAndUser()
{
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TenantProfile tenant = fresh->loadTenantProfile();
    tenant.name = QStringLiteral("The House of Tea");
    tenant.country_code = QStringLiteral("UG");
    fresh->saveTenantProfile(tenant);
    UserProfile user = fresh->loadUserProfile();
    // An empty branch name makes {BRANCH} take the tenant's country, which is why UG appears twice
    // in the first expected ID.
    user.branch_name = QString();
    fresh->saveUserProfile(user);

    EmployeeNumberConfig config;
    config.scheme = QStringLiteral("custom_pattern");
    config.custom_pattern = QStringLiteral("{COMP}-{COUNTRY}-{BRANCH}-{DEPT}-{ROLE}-{SEQ}");
    // The given configuration is used although it was never saved, so settings can be previewed
    // before they are stored. The vault still supplies the company, country and branch.
    QCOMPARE(nextEmployeeNumber(fresh.get(), {}, "Finance", "Store Manager", kJoin, &config, nullptr, kToday),
             QStringLiteral("HT-UG-UG-FIN-STO-0001"));

    // The branch is read from the vault on each call, so the new name shows at once: Kisumu Road
    // is cleaned and cut to KIS.
    user.branch_name = QStringLiteral("Kisumu Road");
    fresh->saveUserProfile(user);
    QCOMPARE(nextEmployeeNumber(fresh.get(), {}, "Finance", "Store Manager", kJoin, &config, nullptr, kToday),
             QStringLiteral("HT-UG-KIS-FIN-STO-0001"));
}

void TestStaffIds::contextWithoutVault()
{
    EmployeeNumberConfig config;
    config.scheme = QStringLiteral("custom_pattern");
    config.custom_pattern = QStringLiteral("{COMP}-{COUNTRY}-{BRANCH}-{SEQ}");
    // Only the start is set, and the counter keeps its default of 1. Numbering still begins at 3,
    // because the start is a lower limit for the sequence.
    config.start_number = 3;
    // Without a vault the company gives SD, the country KE and the branch HQ, which is filled up
    // to HQX.
    QCOMPARE(nextEmployeeNumber(nullptr, {}, QString(), QString(), kJoin, &config, nullptr, kToday),
             QStringLiteral("SD-KE-HQX-0003"));
    // Defaults come back for a missing vault, and nothing can be saved.
    QCOMPARE(loadEmployeeNumberConfig(nullptr).scheme, QStringLiteral("prefix_seq"));
}

void TestStaffIds::storedConfig()
{
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // This is valid JSON but an array, not an object, so loading has to return the defaults in
    // full.
    QVERIFY(fresh->writeSecureValue(QStringLiteral("emp_num_config"), QStringLiteral("[1,2]")));
    QCOMPARE(loadEmployeeNumberConfig(fresh.get()).toJson(), EmployeeNumberConfig().toJson());

    EmployeeNumberConfig config;
    config.scheme = QStringLiteral("role_seq");
    config.padding_digits = 12;
    config.start_number = 0;
    config.next_sequence = -4;
    config.allow_manual_override = false;
    // Saving repairs the values before they are written: padding 12 becomes 8, start 0 becomes 1
    // and counter -4 becomes 1. The checks below therefore read the raw stored object.
    QVERIFY(saveEmployeeNumberConfig(fresh.get(), config));
    const QJsonObject stored = storedConfigObject(fresh.get());
    QCOMPARE(stored.value("padding_digits").toInt(), 8);
    QCOMPARE(stored.value("start_number").toInt(), 1);
    QCOMPARE(stored.value("next_sequence").toInt(), 1);
    QCOMPARE(stored.value("scheme").toString(), QStringLiteral("role_seq"));
    // The default passed here is true, so the check also fails if the key is absent and not only
    // if its value is wrong.
    QCOMPARE(stored.value("allow_manual_override").toBool(true), false);
    QVERIFY(!fresh->readSecureValue(QStringLiteral("emp_num_config")).contains(' ')); // compact
}

void TestStaffIds::saveRefusesPatternWithoutSequence()
{
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    EmployeeNumberConfig good;
    good.scheme = QStringLiteral("custom_pattern");
    good.custom_pattern = QStringLiteral("{COMP}/{DEPT}/{YY}/{SEQ}");
    QString error;
    QVERIFY(saveEmployeeNumberConfig(fresh.get(), good, &error));
    QVERIFY(error.isEmpty());
    // Keeps the exact stored text, so the comparison after the refused save shows that not even a
    // part of the bad settings was written.
    const QString before = fresh->readSecureValue(QStringLiteral("emp_num_config"));

    // Differs from the good configuration only in the dropped {SEQ}, so nothing else can be the
    // cause of the refusal.
    EmployeeNumberConfig bad = good;
    bad.custom_pattern = QStringLiteral("{COMP}/{DEPT}/{YY}");
    QVERIFY(!saveEmployeeNumberConfig(fresh.get(), bad, &error));
    QCOMPARE(error,
             QStringLiteral("The staff ID pattern needs the {SEQ} placeholder, otherwise every new team "
                            "member would get the same ID."));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("emp_num_config")), before);
    // Loading still gives the earlier pattern, so numbering goes on as before after a refused
    // save.
    QCOMPARE(loadEmployeeNumberConfig(fresh.get()).custom_pattern, good.custom_pattern);
}

void TestStaffIds::saveWithoutVault()
{
    QString error;
    // A null vault and one that was never opened both have to refuse with a message. The wording
    // is left open, and only its presence is checked.
    QVERIFY(!saveEmployeeNumberConfig(nullptr, EmployeeNumberConfig(), &error));
    QVERIFY(!error.isEmpty());
    VaultCore closed;
    error.clear();
    QVERIFY(!saveEmployeeNumberConfig(&closed, EmployeeNumberConfig(), &error));
    QVERIFY(!error.isEmpty());
}

void TestStaffIds::nextRefusesTakenFixedId()
{
    // A configuration stored before patterns were checked still never repeats an ID.
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Written straight to the vault, because saveEmployeeNumberConfig refuses a pattern without
    // {SEQ}.
    QVERIFY(fresh->writeSecureValue(
        QStringLiteral("emp_num_config"),
        QStringLiteral(R"({"scheme":"custom_pattern","custom_pattern":"{PREFIX}-X"})")));
    QString error;
    // The fixed ID may be handed out once, as long as no member holds it.
    QCOMPARE(nextEmployeeNumber(fresh.get(), {}, QString(), QString(), kJoin, nullptr, &error, kToday),
             QStringLiteral("EMP-X"));
    QVERIFY(error.isEmpty());
    // The held ID differs only in case and still counts as the same one, so no second EMP-X is
    // proposed.
    const QString second =
        nextEmployeeNumber(fresh.get(), {"emp-x"}, QString(), QString(), kJoin, nullptr, &error, kToday);
    QVERIFY(second.isNull());
    // Only the opening words are compared, since the full text is already covered by the search
    // test.
    QVERIFY(error.startsWith(QStringLiteral("No free staff ID could be made")));
}

void TestStaffIds::commitIgnoresBlankId()
{
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // An ID of blanks means that the member got no number, so the counter must not move and no
    // configuration is written, even though a sequence of 3 is given.
    commitEmployeeNumber(fresh.get(), QStringLiteral("   "), 3);
    QVERIFY(fresh->readSecureValue(QStringLiteral("emp_num_config")).isEmpty());
    // A null vault has to be accepted without effect; the test passes if this call simply returns.
    commitEmployeeNumber(nullptr, QStringLiteral("EMP-0001"), 1);
}

// No widgets are used, so the tests run under QCoreApplication and work on a machine without a
// display.
QTEST_GUILESS_MAIN(TestStaffIds)
#include "tst_staffids.moc"
