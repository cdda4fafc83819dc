/*
 * Pins down the interface phrase tables from uiTranslations() and the lookup translateUi() makes
 * in them. One group of tests walks the tables directly: which languages have one, how many
 * phrases it holds, and how its keys relate to the Swahili ones. The other group runs
 * translateUi() over data rows of text, language code and expected result. A phrase or a code
 * without a match gives the text back as it came, so many rows expect their own input. The counts
 * and the three extra keys are fixed here, so adding or dropping a phrase in a table means
 * changing this test as well.
 */
#include "platform/localisation/UiLanguages.h"
#include "platform/localisation/UiTranslation.h"

#include <QtTest>

using namespace solvanta;

class TestTranslation : public QObject {
    Q_OBJECT

private slots:
    void tables();
    void translate_data();
    void translate();
    void swahiliAndFrenchShareTheirKeys();
    void everyOtherTableIsASubset();
};

void TestTranslation::tables()
{
    const UiTranslationMap &map = uiTranslations();
    // Exact phrase counts per language code. They differ because a table may be partial: a phrase
    // it lacks is shown in English, as the "clock in not in german" row checks.
    const QHash<QString, int> expected = {{"sw", 67}, {"fr", 67}, {"ar", 43}, {"es", 42}, {"pt", 32},
                                          {"de", 24}, {"zh", 30}, {"hi", 24}, {"am", 13}, {"lg", 12},
                                          {"rw", 12}, {"so", 12}, {"id", 24}, {"tr", 24}};
    // Equal sizes here, together with the contains() check for each expected code below, prove
    // that both sets of codes are the same. Without this line an additional table would go
    // unnoticed.
    QCOMPARE(map.size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // value() on a missing code returns an empty table, which would fail below as a wrong
        // count. Checking first makes the failure name the absent language.
        QVERIFY2(map.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(map.value(it.key()).size(), it.value());
    }
    // Every table belongs to an interface language; none holds an empty key or value.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // The key must come back unchanged from normalisation. Otherwise a lookup by the
        // normalised code would miss the table.
        QCOMPARE(normalizeLanguageCode(it.key()).code, it.key());
        for (auto phrase = it->cbegin(); phrase != it->cend(); ++phrase) {
            // Padding around a caption is taken off before the lookup, as the rows with spaces
            // show, so a key that itself had padding could not be matched.
            QVERIFY(!phrase.key().isEmpty() && phrase.key() == phrase.key().trimmed());
            QVERIFY(!phrase.value().isEmpty());
        }
    }
    // Both calls must return the same object, not merely equal ones: the tables are shared and not
    // built again per call.
    QVERIFY(&uiTranslations() == &map);
}

void TestTranslation::translate_data()
{
    // The column names must match the QFETCH names in translate(), and the values in a row must
    // follow this order.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");

    QTest::addRow("sw overview") << "Overview"
                                 << "sw"
                                 << "Muhtasari";
    // The code is trimmed and lower-cased before its table is chosen, so "  SW " works like "sw".
    QTest::addRow("code padded and upper case") << "Overview"
                                                << "  SW "
                                                << "Muhtasari";
    // This row and the next two fix the indent rule: leading spaces are put back in front of the
    // translation, but two at most. One space gives one, two give two and three give two.
    QTest::addRow("two leading spaces kept") << "  Overview"
                                             << "sw"
                                             << "  Muhtasari";
    QTest::addRow("one leading space kept") << " Overview"
                                            << "sw"
                                            << " Muhtasari";
    QTest::addRow("three leading spaces give two") << "   Overview"
                                                   << "sw"
                                                   << "  Muhtasari";
    QTest::addRow("trailing spaces dropped") << "Overview   "
                                             << "sw"
                                             << "Muhtasari";
    // The tab is stripped for the lookup, so the phrase is found, but only spaces count as indent
    // and it is not put back.
    QTest::addRow("leading tab not kept") << "\tOverview"
                                          << "sw"
                                          << "Muhtasari";
    // Keys are matched with their case. Captions shown in capitals, such as "DAILY SALES" or
    // "MANAGEMENT", therefore need entries of their own.
    QTest::addRow("lower case key unknown") << "overview"
                                            << "sw"
                                            << "overview";
    QTest::addRow("upper case key unknown") << "OVERVIEW"
                                            << "sw"
                                            << "OVERVIEW";
    QTest::addRow("english") << "Overview"
                             << "en"
                             << "Overview";
    QTest::addRow("empty code") << "Overview"
                                << ""
                                << "Overview";
    QTest::addRow("language without table") << "Overview"
                                            << "ja"
                                            << "Overview";
    // Normalising the code does not cut off a region: "sw-KE" finds no table and falls back to the
    // English text, although "sw" has one.
    QTest::addRow("tagged code") << "Overview"
                                 << "sw-KE"
                                 << "Overview";
    // Without a match the original text is returned, not the trimmed one, so the trailing space
    // survives here while "Overview   " loses its own.
    QTest::addRow("untranslated keeps spacing") << "  Unknown caption "
                                                << "sw"
                                                << "  Unknown caption ";
    QTest::addRow("clock in not in german") << "Clock In"
                                            << "de"
                                            << "Clock In";
    QTest::addRow("clock in arabic") << "Clock In"
                                     << "ar"
                                     << "تسجيل الحضور";
    QTest::addRow("plus new sale tr") << "+ New Sale"
                                      << "tr"
                                      << "+ Yeni Satış";
    QTest::addRow("new sale tr") << "New Sale"
                                 << "tr"
                                 << "Yeni Satış";
    QTest::addRow("empty text") << ""
                                << "sw"
                                << "";
    // Three spaces stay three. Had this text gone through the indent rule, only two would be left.
    QTest::addRow("spaces only") << "   "
                                 << "sw"
                                 << "   ";
    QTest::addRow("analytics not in sw") << "Analytics & FX"
                                         << "sw"
                                         << "Analytics & FX";
    QTest::addRow("analytics id") << "Analytics & FX"
                                  << "id"
                                  << "Analitik & Kurs";
    QTest::addRow("fr point of sale") << "Point of Sale"
                                      << "fr"
                                      << "Point de Vente (PDV)";
    QTest::addRow("hi overview") << "Overview"
                                 << "hi"
                                 << "सारांश (Overview)";
    QTest::addRow("ar overview") << "Overview"
                                 << "ar"
                                 << "نظرة عامة";
    QTest::addRow("zh settings") << "Settings"
                                 << "zh"
                                 << "系统设置";
    QTest::addRow("am settings") << "Settings"
                                 << "am"
                                 << "ቅንብሮች";
    QTest::addRow("lg reports") << "Reports Center"
                                << "lg"
                                << "Alipoota";
    QTest::addRow("rw products") << "Products & Stock"
                                 << "rw"
                                 << "Ibicuruzwa n'Ububiko";
    QTest::addRow("so customers") << "Customers"
                                  << "so"
                                  << "Macaamiisha";
    QTest::addRow("de daily sales") << "DAILY SALES"
                                    << "de"
                                    << "TAGESVERKÄUFE";
    QTest::addRow("es cloud") << "Cloud & Backups"
                              << "es"
                              << "Nube y Respaldos";
    QTest::addRow("pt team") << "Team & Payroll"
                             << "pt"
                             << "Equipa e Salários";
    QTest::addRow("tr devices") << "Devices & IoT"
                                << "tr"
                                << "Cihazlar ve IoT";
    // A translation may equal its key. The result then looks the same as the fallback, so this row
    // alone does not show that the phrase is in the table.
    QTest::addRow("fr value equals key") << "TOTAL"
                                         << "fr"
                                         << "TOTAL";
    QTest::addRow("sw date") << "DATE"
                             << "sw"
                             << "TAREHE";
    // "DATE" and "ISSUED" share one Swahili value, so a table cannot be turned round to find the
    // key for a translation.
    QTest::addRow("sw issued shares value") << "ISSUED"
                                            << "sw"
                                            << "TAREHE";
    QTest::addRow("fr party header") << "PARTY / VENDOR / CUSTOMER"
                                     << "fr"
                                     << "TIERS / FOURNISSEUR / CLIENT";
    QTest::addRow("headers only sw fr") << "BALANCE"
                                        << "ar"
                                        << "BALANCE";
    QTest::addRow("cloud not in lg") << "Cloud & Backups"
                                     << "lg"
                                     << "Cloud & Backups";
    QTest::addRow("cloud in am") << "Cloud & Backups"
                                 << "am"
                                 << "ክላውድ እና መጠባበቂያ";
    QTest::addRow("save changes not in so") << "Save Changes"
                                            << "so"
                                            << "Save Changes";
    QTest::addRow("danger zone not in es") << "Danger Zone"
                                           << "es"
                                           << "Danger Zone";
    QTest::addRow("management sw upper case") << "MANAGEMENT"
                                              << "sw"
                                              << "USIMAMIZI WA BIASHARA";
}

void TestTranslation::translate()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    // A plain comparison is enough because a missing translation is not an error: translateUi()
    // answers with text in either case.
    QCOMPARE(translateUi(text, code), expected);
}

void TestTranslation::swahiliAndFrenchShareTheirKeys()
{
    const UiTranslationMap &map = uiTranslations();
    // A hash hands out its keys in no fixed order, so both lists are sorted before they are
    // compared.
    QStringList sw = map.value("sw").keys(), fr = map.value("fr").keys();
    sw.sort();
    fr.sort();
    QCOMPARE(sw, fr);
}

void TestTranslation::everyOtherTableIsASubset()
{
    // Only Indonesian and Turkish hold keys of their own, and the same three.
    const UiTranslationMap &map = uiTranslations();
    // The map is const, so this lookup cannot add an empty "sw" table by accident.
    const QHash<QString, QString> &sw = map["sw"];
    // Must stay in sorted order, since it is compared with the sorted list of found keys.
    const QStringList extras = {"Analytics & FX", "Devices & IoT", "Sign Out"};
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QStringList own;
        // Swahili is compared with itself as well and yields nothing, so it needs no exception.
        for (const QString &key : it->keys()) {
            if (!sw.contains(key)) own << key;
        }
        own.sort();
        const bool hasExtras = it.key() == QLatin1String("id") || it.key() == QLatin1String("tr");
        // Compares the whole list, so Indonesian and Turkish must hold all three extras and the
        // other languages none. Of the 24 Indonesian phrases, 21 are thus shared with Swahili.
        QCOMPARE(own, hasExtras ? extras : QStringList());
    }
}

// Runs with a core application only, so the test needs no display. The .moc include below is
// required because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestTranslation)
#include "tst_translation.moc"
