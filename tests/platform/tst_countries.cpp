/*
 * Checks the country table, the free-text country lookup, the list of selectable countries and the
 * currency list against fixed expected values. The first tests cover the table itself; the lookup
 * tests then feed names and codes through countryProfileFor and compare the row that comes back.
 * The choices test ties the parts together, since a selectable name has to return from the lookup
 * under its own name and code. Row order matters: a loose match goes to the first fitting row, and
 * empty input goes to the first row of the table.
 */
#include "platform/localisation/CountryChoices.h"
#include "platform/localisation/CountryProfiles.h"
#include "platform/localisation/UiLanguages.h"

#include <QSet>
#include <QtTest>

using namespace solvanta;

// Qt Test calls the private slots in the order declared here. A slot whose name ends in _data is
// not a test of its own; it supplies the rows for the slot of the same name without the suffix.
class TestCountries : public QObject {
    Q_OBJECT

private slots:
    void tableInvariants();
    void kenyaRow();
    void lookup_data();
    void lookup();
    void everyNameFindsItsOwnRow();
    void genericProfile();
    void choices();
    void currencies();
};

void TestCountries::tableInvariants()
{
    const QVector<CountryProfile> profiles = countryProfiles();
    QCOMPARE(profiles.size(), 36);
    QSet<QString> codes, names, languages;
    // The language codes come from the list in UiLanguages.h, so a profile whose default language
    // is not offered there fails below.
    for (const UiLanguage &language : supportedLanguages())
        languages.insert(language.code);
    // A profile with a mode outside this set fails, so a new mode has to be added here together
    // with its first row.
    const QSet<QString> fiscalModes = {"kra_vscu",     "ug_ura_efris",  "tz_tra_vfd",     "rw_rra_ebm",
                                       "zm_zra_smart", "zw_zimra_fdms", "sa_zatca",       "in_gst_irp",
                                       "de_tse",       "eu_peppol",     "kra_etims_lite", "generic_fiscal"};
    QHash<QString, int> perMode;
    for (const CountryProfile &p : profiles) {
        codes.insert(p.code);
        names.insert(p.name);
        QVERIFY2(fiscalModes.contains(p.fiscalModeId), qPrintable(p.code));
        QVERIFY2(languages.contains(p.defaultLanguage), qPrintable(p.code));
        // The label repeats the currency code before the dash, as in "SSP — South Sudanese Pound",
        // so changing a row's currency means changing both fields.
        QVERIFY2(p.currencyLabel.startsWith(p.currencyCode + QStringLiteral(" — ")), qPrintable(p.code));
        QVERIFY(p.dialCode.startsWith('+'));
        ++perMode[p.fiscalModeId];
    }
    // A set drops duplicates, so 36 entries from 36 rows prove that no two countries share a code;
    // the next line does the same for names.
    QCOMPARE(codes.size(), 36);
    QCOMPARE(names.size(), 36);
    // The four modes counted here cover 18 + 4 + 4 + 2 = 28 rows, which leaves 8 rows for the
    // other modes of the set.
    QCOMPARE(perMode.value("kra_etims_lite"), 18);
    QCOMPARE(perMode.value("eu_peppol"), 4);
    QCOMPARE(perMode.value("generic_fiscal"), 4);
    QCOMPARE(perMode.value("sa_zatca"), 2);
    // These spot checks go by position, so inserting or moving a row breaks them even when its
    // contents are right.
    QCOMPARE(profiles.at(8).currencyLabel, QStringLiteral("SSP — South Sudanese Pound"));
    QCOMPARE(profiles.at(22).name, QStringLiteral("Cote d'Ivoire"));
    QCOMPARE(profiles.at(23).vatRate, 19.25);
    QCOMPARE(profiles.at(5).vatRate, 7.5);
    QCOMPARE(profiles.at(25).currencyLabel, QStringLiteral("SAR — Saudi Riyal (﷼)"));
    QCOMPARE(profiles.last().taxIdExample, QStringLiteral("12.345.678/0001-90"));
}

void TestCountries::kenyaRow()
{
    const CountryProfile ke = countryProfileFor(QStringLiteral("Kenya"));
    QCOMPARE(ke.code, QStringLiteral("KE"));
    QCOMPARE(ke.currencyCode, QStringLiteral("KES"));
    QCOMPARE(ke.currencyLabel, QStringLiteral("KES — Kenyan Shilling (KSh)"));
    QCOMPARE(ke.dialCode, QStringLiteral("+254"));
    QCOMPARE(ke.taxAuthority, QStringLiteral("KRA eTIMS (Kenya Revenue Authority)"));
    QCOMPARE(ke.taxIdLabel, QStringLiteral("KRA PIN"));
    QCOMPARE(ke.taxIdExample, QStringLiteral("P051234567X"));
    QCOMPARE(ke.vatRate, 16.0);
    QCOMPARE(ke.fiscalModeId, QStringLiteral("kra_vscu"));
    QCOMPARE(ke.paymentChannels, QStringLiteral("M-Pesa (Safaricom Daraja STK Push & Till/Paybill)"));
    QCOMPARE(ke.defaultLanguage, QStringLiteral("en"));
    QCOMPARE(ke.statutorySummary,
             QStringLiteral("VAT 16% • KRA eTIMS QR • SHIF 2.75% / NSSF / Housing Levy 1.5% / PAYE"));
}

// Each row holds the typed query and the code and name expected back. Exact matches come first,
// then loose ones, then queries that fall through to the generic profile.
void TestCountries::lookup_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");

    // exact by name or code, any case, blanks around ignored
    QTest::addRow("name") << "Kenya"
                          << "KE"
                          << "Kenya";
    QTest::addRow("name lower") << "kenya"
                                << "KE"
                                << "Kenya";
    QTest::addRow("name upper") << "KENYA"
                                << "KE"
                                << "Kenya";
    QTest::addRow("name padded") << " Kenya "
                                 << "KE"
                                 << "Kenya";
    QTest::addRow("code lower") << "ke"
                                << "KE"
                                << "Kenya";
    QTest::addRow("code us") << "us"
                             << "US"
                             << "United States";
    QTest::addRow("accented name") << "cote d'ivoire"
                                   << "CI"
                                   << "Cote d'Ivoire";
    // looser names: a table name inside the query, or the query inside a name
    QTest::addRow("republic of kenya") << "Republic of Kenya"
                                       << "KE"
                                       << "Kenya";
    // Sudan has no row of its own, so the query is found inside "South Sudan". Congo, Niger and
    // Mali below resolve in the same way to a longer name.
    QTest::addRow("sudan") << "Sudan"
                           << "SS"
                           << "South Sudan";
    QTest::addRow("congo") << "Congo"
                           << "CD"
                           << "DR Congo";
    QTest::addRow("niger") << "Niger"
                           << "NG"
                           << "Nigeria";
    QTest::addRow("mali in somalia") << "Mali"
                                     << "SO"
                                     << "Somalia";
    // "South" is contained in both South Africa and South Sudan; the earlier row wins, so
    // reordering the table would change this answer.
    QTest::addRow("south is africa first") << "South"
                                           << "ZA"
                                           << "South Africa";
    // Two letters are enough for a loose match: "an" is no country code here, and Uganda is the
    // first row whose name contains it.
    QTest::addRow("an is uganda") << "an"
                                  << "UG"
                                  << "Uganda";
    QTest::addRow("emirates") << "emirates"
                              << "AE"
                              << "United Arab Emirates";
    // no row: the generic profile named after the query
    QTest::addRow("usa") << "USA"
                         << "US"
                         << "USA";
    QTest::addRow("uk") << "UK"
                        << "UK"
                        << "UK";
    QTest::addRow("italy") << "Italy"
                           << "IT"
                           << "Italy";
    // a selectable country without a profile keeps the code of the country list
    QTest::addRow("indonesia") << "Indonesia"
                               << "ID"
                               << "Indonesia";
    QTest::addRow("malaysia") << "Malaysia"
                              << "MY"
                              << "Malaysia";
    // The country list is searched without regard to case or outer blanks, giving KR rather than
    // SO. The name keeps the typed lower case and loses only the blanks.
    QTest::addRow("south korea, typed in lower case") << " south korea "
                                                      << "KR"
                                                      << "south korea";
    QTest::addRow("qatar") << "Qatar"
                           << "QA"
                           << "Qatar";
    // The derived code NA equals Namibia's, yet the name shows that the profile is still the
    // generic one. A derived code alone therefore does not identify a table row.
    QTest::addRow("nairobi is not namibia") << "Nairobi"
                                            << "NA"
                                            << "Nairobi";
    // With a single letter there is no second one to take, so the code is just "X".
    QTest::addRow("single letter") << "x"
                                   << "X"
                                   << "x";
    QTest::addRow("generic keeps case, trims") << "  freedonia "
                                               << "FR"
                                               << "freedonia";
    // nothing typed: the first row
    QTest::addRow("empty") << ""
                           << "KE"
                           << "Kenya";
    QTest::addRow("blank") << "   "
                           << "KE"
                           << "Kenya";
}

void TestCountries::lookup()
{
    QFETCH(QString, query);
    QFETCH(QString, code);
    QFETCH(QString, name);
    const CountryProfile profile = countryProfileFor(query);
    QCOMPARE(profile.code, code);
    QCOMPARE(profile.name, name);
}

void TestCountries::everyNameFindsItsOwnRow()
{
    // Exact matches have to be tried over the whole table before loose ones. Otherwise Somalia's
    // code SO could stop at "South Africa", which contains the same two letters.
    for (const CountryProfile &row : countryProfiles()) {
        const CountryProfile byName = countryProfileFor(row.name);
        QCOMPARE(byName.code, row.code);
        QCOMPARE(byName.taxAuthority, row.taxAuthority);
        QCOMPARE(countryProfileFor(row.code).name, row.name);
    }
}

// Only the code and name follow the query. The other fields are fixed defaults, so Italy gets US
// dollars, dial code +1 and a rate of 15 here.
void TestCountries::genericProfile()
{
    const CountryProfile generic = countryProfileFor(QStringLiteral("Italy"));
    QCOMPARE(generic.code, QStringLiteral("IT"));
    QCOMPARE(generic.name, QStringLiteral("Italy"));
    QCOMPARE(generic.currencyCode, QStringLiteral("USD"));
    QCOMPARE(generic.currencyLabel, QStringLiteral("USD — US Dollar ($)"));
    QCOMPARE(generic.dialCode, QStringLiteral("+1"));
    QCOMPARE(generic.taxAuthority, QStringLiteral("National Revenue & Tax Authority"));
    QCOMPARE(generic.taxIdLabel, QStringLiteral("Tax ID / VAT Registration Number"));
    QCOMPARE(generic.taxIdExample, QStringLiteral("TAX-00123456"));
    QCOMPARE(generic.vatRate, 15.0);
    QCOMPARE(generic.fiscalModeId, QStringLiteral("generic_fiscal"));
    QCOMPARE(generic.paymentChannels, QStringLiteral("Card, Bank Transfer & Mobile Wallet"));
    QCOMPARE(generic.defaultLanguage, QStringLiteral("en"));
    QCOMPARE(generic.statutorySummary,
             QStringLiteral("Standard VAT / Sales Tax • Double-Entry General Ledger"));
}

void TestCountries::choices()
{
    const QVector<CountryChoice> &choices = countryChoices();
    QCOMPARE(choices.size(), 50);
    // Both calls have to yield the same object, not equal copies, so that a reference kept by a
    // caller refers to the one shared list.
    QVERIFY(&countryChoices() == &choices);
    QCOMPARE(choices.first().name, QStringLiteral("Kenya"));
    QCOMPARE(choices.last().code, QStringLiteral("MX"));
    QSet<QString> codes, profileNames;
    for (const CountryProfile &profile : countryProfiles())
        profileNames.insert(profile.name);
    const QStringList currencies = supportedCurrencyCodes();
    for (const CountryChoice &choice : choices) {
        codes.insert(choice.code);
        QVERIFY2(currencies.contains(choice.currency), qPrintable(choice.name));
        // A selectable country reaches its own profile, or the generic one under its own
        // name; never the profile of a look-alike name.
        const CountryProfile profile = countryProfileFor(choice.name);
        // This fails for a choice whose name is merely contained in a longer table name: a
        // selectable "Niger" without its own row would come back as Nigeria.
        QCOMPARE(profile.name, choice.name);
        QCOMPARE(profile.code, choice.code);
        // The tax authority text serves as the mark of the generic profile for choices that have
        // no row in the table.
        if (!profileNames.contains(choice.name))
            QCOMPARE(profile.taxAuthority, QStringLiteral("National Revenue & Tax Authority"));
    }
    QCOMPARE(codes.size(), 50);
    // An unknown name yields a null string, so a renamed country shows up as a failed comparison
    // below.
    auto currencyOf = [&](const QString &name) {
        for (const CountryChoice &choice : choices) {
            if (choice.name == name) return choice.currency;
        }
        return QString();
    };
    QCOMPARE(currencyOf("Zimbabwe"), QStringLiteral("USD"));
    QCOMPARE(currencyOf("Cote d'Ivoire"), QStringLiteral("XOF"));
    QCOMPARE(currencyOf("Senegal"), QStringLiteral("XOF"));
    QCOMPARE(currencyOf("Switzerland"), QStringLiteral("CHF"));
}

void TestCountries::currencies()
{
    const QStringList codes = supportedCurrencyCodes();
    // There are fewer currencies than the 50 choices because countries can share one, as Cote
    // d'Ivoire and Senegal share XOF.
    QCOMPARE(codes.size(), 43);
    QCOMPARE(codes.first(), QStringLiteral("KES"));
    QCOMPARE(codes.last(), QStringLiteral("MXN"));
    // The set has to be as large as the list, which rules out a currency code listed twice.
    QCOMPARE(QSet<QString>(codes.cbegin(), codes.cend()).size(), 43);
}

// Runs the tests under QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCountries)
#include "tst_countries.moc"
