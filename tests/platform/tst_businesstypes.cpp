/*
 * Pins down the catalogue of business types and the functions that keep the active ones in the
 * vault's secure values. The list of types is stored as a JSON array of ids and the verticals
 * switch as the text "true" or "false"; the tests write or read those texts directly to check each
 * direction apart from the other. Reading falls back to "general" whenever nothing usable is
 * stored. The list itself keeps its stored order, while the modules and the label derived from it
 * follow the catalogue. Each test opens a vault of its own, so no test depends on what another one
 * stored.
 */
#include "platform/business/BusinessTypes.h"

#include "FreshVault.h"
#include "vault/VaultCore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// The keys under which the values lie in the vault. They are spelled out here so that a renamed
// key, which would lose the settings of existing vaults, makes the tests fail.
const QString kModulesKey = QStringLiteral("active_business_modules");
const QString kVerticalsKey = QStringLiteral("enterprise_verticals_enabled");

// Reduces modules to their ids in the given order, so that a failed comparison prints readable
// lists.
QStringList moduleIds(const std::vector<BusinessModule> &modules)
{
    QStringList ids;
    for (const BusinessModule &module : modules)
        ids << module.id;
    return ids;
}

} // namespace

class TestBusinessTypes : public QObject {
    Q_OBJECT

private slots:
    void catalogue();
    void modulesOfEachType_data();
    void modulesOfEachType();
    void findType();
    void withoutVault();
    void storedActiveList_data();
    void storedActiveList();
    void storeActiveList_data();
    void storeActiveList();
    void toggles();
    void packModulesFollowCatalogueOrder();
    void everyTypeActiveGivesAllModules();
    void verticalsFlag_data();
    void verticalsFlag();
    void labelWithVerticals();
    void settersSayWhetherTheyStored_data();
    void settersSayWhetherTheyStored();

private:
    // The raw text, not the parsed list. It shows whether a fallback to "general" was written down
    // or is only made up on reading.
    QString stored(VaultCore *vault) { return vault->readSecureValue(kModulesKey); }
};

// The order of the types is checked as well as their content, because module lists and labels are
// built in that order.
void TestBusinessTypes::catalogue()
{
    const std::vector<BusinessType> &catalog = businessTypeCatalog();
    QCOMPARE(catalog.size(), std::size_t(10));
    // Comparing addresses shows that both calls return the same catalogue rather than equal
    // copies, so pointers into it stay usable.
    QVERIFY(&businessTypeCatalog() == &catalog);
    QStringList ids;
    QSet<QString> moduleKeys;
    std::size_t moduleCount = 0;
    for (const BusinessType &type : catalog) {
        ids << type.id;
        // "general" must be recommended and every other type must not be.
        QCOMPARE(type.recommended, type.id == QLatin1String("general"));
        // Colours need the hash sign and exactly six digits in capitals; #1a2b3c would fail.
        QVERIFY(QRegularExpression(QStringLiteral("^#[0-9A-F]{6}$")).match(type.accentColor).hasMatch());
        for (const BusinessModule &module : type.modules) {
            moduleKeys.insert(module.id);
            // A module may belong to one of these three pages only. The id is printed on failure,
            // since the loop would not tell which module was wrong.
            QVERIFY2(QStringList({"pos", "inventory", "documents"}).contains(module.pageKey),
                     qPrintable(module.id));
            QVERIFY(module.iconCodePoint > 0);
        }
        moduleCount += type.modules.size();
    }
    QCOMPARE(ids, QStringList({"general", "retail_shop", "restaurant_hotel", "pharmacy_clinic", "auto_garage",
                               "salon_laundry", "hardware_construction", "property_services", "agro_coop",
                               "school_church_ngo"}));
    // The sum counts each module per type and the set counts different ids. Both being 36 means
    // that no module id occurs twice, not even under two types.
    QCOMPARE(moduleCount, std::size_t(36));
    QCOMPARE(moduleKeys.size(), 36);

    const BusinessType &general = catalog.front();
    QCOMPARE(general.title, QStringLiteral("General Business (Everyday Shop)"));
    QCOMPARE(general.badge, QStringLiteral("Recommended if Unsure"));
    QCOMPARE(general.iconCodePoint, 0xF54E);
    QVERIFY(general.modules.empty());
    const BusinessType &school = catalog.back();
    QCOMPARE(school.title, school.shortTitle);
    QCOMPARE(school.description,
             QStringLiteral("Adds school booklist & uniform quotes, school bus term passes, and "
                            "church/mosque/NGO tithes, pledges & donor receipts."));
    // Positions count from 0, so this is the second module of the fourth type, pharmacy_clinic.
    const BusinessModule &claims = catalog.at(3).modules.at(1);
    QCOMPARE(claims.id, QStringLiteral("insurance_claims"));
    QCOMPARE(claims.title, QStringLiteral("Insurance & SHIF Claims"));
    QCOMPARE(claims.iconCodePoint, 0xE4F0);
}

// The two lists of a row run in parallel: the page at a position belongs to the module at the same
// position. For retail, stock_take is the fifth module and "inventory" the fifth page.
void TestBusinessTypes::modulesOfEachType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("modules");
    QTest::addColumn<QStringList>("pages");
    QTest::addRow("general") << "general" << QStringList() << QStringList();
    QTest::addRow("retail") << "retail_shop"
                            << QStringList({"layaway", "promos", "delivery", "cargo_waybills", "stock_take"})
                            << QStringList({"pos", "pos", "pos", "pos", "inventory"});
    QTest::addRow("restaurant") << "restaurant_hotel"
                                << QStringList({"tables_kot", "hotel_folios", "banquet_catering"})
                                << QStringList({"pos", "pos", "pos"});
    QTest::addRow("pharmacy") << "pharmacy_clinic"
                              << QStringList({"prescriptions", "insurance_claims", "optical_lab",
                                              "dental_chart", "lab_specimens", "cold_chain"})
                              << QStringList({"pos", "pos", "pos", "pos", "pos", "inventory"});
    QTest::addRow("garage") << "auto_garage"
                            << QStringList({"job_cards", "car_wash", "service_amc", "tow_recovery"})
                            << QStringList({"pos", "pos", "pos", "pos"});
    QTest::addRow("salon") << "salon_laundry"
                           << QStringList({"appointments", "laundry_rack", "tailoring", "spa_passes"})
                           << QStringList({"pos", "pos", "pos", "pos"});
    QTest::addRow("hardware") << "hardware_construction"
                              << QStringList(
                                     {"cut_to_size", "equipment_hire", "project_billing", "weighbridge"})
                              << QStringList({"inventory", "inventory", "documents", "inventory"});
    QTest::addRow("property") << "property_services"
                              << QStringList(
                                     {"rent_roll", "sub_meters", "recurring_billing", "tenders_bonds"})
                              << QStringList({"documents", "documents", "documents", "documents"});
    QTest::addRow("agro") << "agro_coop" << QStringList({"grain_milling", "coop_weighments", "vet_cards"})
                          << QStringList({"pos", "inventory", "inventory"});
    QTest::addRow("school") << "school_church_ngo"
                            << QStringList({"school_booklists", "school_bus", "church_donor"})
                            << QStringList({"pos", "pos", "pos"});
}

void TestBusinessTypes::modulesOfEachType()
{
    QFETCH(QString, type);
    QFETCH(QStringList, modules);
    QFETCH(QStringList, pages);

    // open() returns an empty text on success and otherwise the reason, hence the check with
    // isEmpty().
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Only this one type is stored, so the modules must be its own, with none added by "general"
    // or left from another row.
    setActiveBusinessModules(fresh.get(), {type});
    const std::vector<BusinessModule> active = activePackModules(fresh.get());
    QCOMPARE(moduleIds(active), modules);
    QStringList activePages;
    for (const BusinessModule &module : active)
        activePages << module.pageKey;
    QCOMPARE(activePages, pages);
    // With one active type the label is simply that type's full title.
    QCOMPARE(activeBusinessModulesLabel(fresh.get()), findBusinessType(type)->title);
}

void TestBusinessTypes::findType()
{
    // The result is checked for null before the next line reads through it.
    QVERIFY(findBusinessType(QStringLiteral("retail_shop")));
    QCOMPARE(findBusinessType(QStringLiteral("retail_shop"))->shortTitle,
             QStringLiteral("Retail & Wholesale"));
    // Equal pointers: the function hands out the catalogue's entry, not a new object for each
    // call.
    QVERIFY(findBusinessType(QStringLiteral("retail_shop")) ==
            findBusinessType(QStringLiteral("retail_shop")));
    // The lookup is exact. Capitals, a leading space and an empty id find nothing. Trimming is
    // left to the code that reads and stores the list, as the rows further down show.
    QVERIFY(!findBusinessType(QStringLiteral("Retail_Shop")));
    QVERIFY(!findBusinessType(QStringLiteral(" retail_shop")));
    QVERIFY(!findBusinessType(QString()));
}

void TestBusinessTypes::withoutVault()
{
    // Without a vault the questions are answered as for a new shop: "general" active, no modules,
    // verticals off.
    QCOMPARE(activeBusinessModules(nullptr), QStringList({"general"}));
    QVERIFY(activePackModules(nullptr).empty());
    QCOMPARE(activeBusinessModulesLabel(nullptr), QStringLiteral("General Business (Everyday Shop)"));
    QVERIFY(!enterpriseVerticalsEnabled(nullptr));
    QVERIFY(isBusinessModuleActive(nullptr, QStringLiteral("general")));
    QVERIFY(!isBusinessModuleActive(nullptr, QStringLiteral("retail_shop")));
    // Nothing can be compared after these calls; the point is that they return without touching
    // the null vault.
    setActiveBusinessModules(nullptr, {QStringLiteral("retail_shop")});
    setBusinessModuleActive(nullptr, QStringLiteral("retail_shop"), true);
    setEnterpriseVerticalsEnabled(nullptr, true);

    // A vault object that is not open counts as no vault.
    VaultCore closed;
    // The setter must leave a closed vault alone, and the reads after it get the defaults.
    setActiveBusinessModules(&closed, {QStringLiteral("retail_shop")});
    QCOMPARE(activeBusinessModules(&closed), QStringList({"general"}));
    QVERIFY(!enterpriseVerticalsEnabled(&closed));
}

void TestBusinessTypes::storedActiveList_data()
{
    QTest::addColumn<QString>("storedText");
    QTest::addColumn<QStringList>("active");
    // A null text means that the test writes nothing at all, whereas the next row really stores
    // three spaces.
    QTest::addRow("absent") << QString() << QStringList({"general"});
    QTest::addRow("blank") << "   " << QStringList({"general"});
    QTest::addRow("empty array") << "[]" << QStringList({"general"});
    QTest::addRow("object") << R"({"retail_shop":true})" << QStringList({"general"});
    QTest::addRow("not json") << "retail_shop" << QStringList({"general"});
    // One entry survives out of six. The first is trimmed to "retail_shop", the second then
    // repeats it, the third differs in capitals, 5 is not a text, "unknown" is not in the
    // catalogue, and the last is empty.
    QTest::addRow("mixed elements") << R"([" retail_shop ","retail_shop","Retail_Shop",5,"unknown",""])"
                                    << QStringList({"retail_shop"});
    QTest::addRow("stored order kept")
        << R"(["pharmacy_clinic","retail_shop"])" << QStringList({"pharmacy_clinic", "retail_shop"});
    // "general" is an ordinary entry here and stays beside the others; it is not dropped once a
    // real type is active.
    QTest::addRow("general beside others")
        << R"(["general","agro_coop"])" << QStringList({"general", "agro_coop"});
}

void TestBusinessTypes::storedActiveList()
{
    QFETCH(QString, storedText);
    QFETCH(QStringList, active);
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // isNull() and not isEmpty(): an empty text would be a stored value, a null one stands for no
    // value.
    if (!storedText.isNull()) QVERIFY(fresh->writeSecureValue(kModulesKey, storedText));
    QCOMPARE(activeBusinessModules(fresh.get()), active);
}

void TestBusinessTypes::storeActiveList_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("storedText");
    // An empty list is not stored as "[]". The fallback is written out, so the vault names at
    // least one type after a save.
    QTest::addRow("empty") << QStringList() << R"(["general"])";
    QTest::addRow("only junk") << QStringList({" ", "unknown", "GENERAL"}) << R"(["general"])";
    // The second entry equals the first after trimming and is dropped, and the place of the first
    // is kept.
    QTest::addRow("trimmed and once each")
        << QStringList({"auto_garage", " auto_garage", "general"}) << R"(["auto_garage","general"])";
    QTest::addRow("input order kept")
        << QStringList({"school_church_ngo", "retail_shop"}) << R"(["school_church_ngo","retail_shop"])";
}

void TestBusinessTypes::storeActiveList()
{
    QFETCH(QStringList, input);
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    setActiveBusinessModules(fresh.get(), input);
    // QTEST compares with the column named here. The raw text is checked, so the array must be in
    // compact form, without spaces between the entries.
    QTEST(stored(fresh.get()), "storedText");
}

void TestBusinessTypes::toggles()
{
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultCore *vault = fresh.get();

    // Nothing is stored yet, so the switch starts from the implied "general" and adds to it: both
    // are written, in that order.
    setBusinessModuleActive(vault, QStringLiteral("retail_shop"), true);
    QCOMPARE(stored(vault), QStringLiteral(R"(["general","retail_shop"])"));
    QVERIFY(isBusinessModuleActive(vault, QStringLiteral("retail_shop")));
    setBusinessModuleActive(vault, QStringLiteral("retail_shop"), true); // already on: unchanged
    QCOMPARE(stored(vault), QStringLiteral(R"(["general","retail_shop"])"));
    setBusinessModuleActive(vault, QStringLiteral("retail_shop"), false);
    QCOMPARE(stored(vault), QStringLiteral(R"(["general"])"));
    // The last active type cannot be switched off: something is always on.
    setBusinessModuleActive(vault, QStringLiteral("general"), false);
    QCOMPARE(stored(vault), QStringLiteral(R"(["general"])"));

    // The same rule for another type: with agro_coop as the only one, switching it off leaves
    // "general" in its place.
    setActiveBusinessModules(vault, {QStringLiteral("agro_coop")});
    setBusinessModuleActive(vault, QStringLiteral("agro_coop"), false);
    QCOMPARE(activeBusinessModules(vault), QStringList({"general"}));

    // Ids that are not in the catalogue change nothing.
    setActiveBusinessModules(vault, {QStringLiteral("retail_shop")});
    // The three ids differ from real ones in capitals, in being unknown, or by a leading space.
    // Unlike the list setter, the switch does not trim, so " agro_coop" is refused too.
    setBusinessModuleActive(vault, QStringLiteral("RETAIL_SHOP"), false);
    setBusinessModuleActive(vault, QStringLiteral("bakery"), true);
    setBusinessModuleActive(vault, QStringLiteral(" agro_coop"), true);
    QCOMPARE(stored(vault), QStringLiteral(R"(["retail_shop"])"));
    // "general" is active only when it is listed or when the list would be empty. Here retail_shop
    // is stored alone.
    QVERIFY(!isBusinessModuleActive(vault, QStringLiteral("general")));
    QVERIFY(!isBusinessModuleActive(vault, QStringLiteral("Retail_shop")));
}

void TestBusinessTypes::packModulesFollowCatalogueOrder()
{
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Written straight into the vault in the reverse of the catalogue's order, so the two orders
    // can be told apart below.
    QVERIFY(fresh->writeSecureValue(kModulesKey, QStringLiteral(R"(["pharmacy_clinic","retail_shop"])")));
    QCOMPARE(activeBusinessModules(fresh.get()), QStringList({"pharmacy_clinic", "retail_shop"}));
    QCOMPARE(moduleIds(activePackModules(fresh.get())),
             QStringList({"layaway", "promos", "delivery", "cargo_waybills", "stock_take", "prescriptions",
                          "insurance_claims", "optical_lab", "dental_chart", "lab_specimens", "cold_chain"}));
    // The titles are joined with a comma and a space, in catalogue order. Both titles contain
    // commas themselves, so the label is for display and cannot be split back into types.
    QCOMPARE(activeBusinessModulesLabel(fresh.get()),
             QStringLiteral("Retail Shop, Supermarket & Wholesale, Pharmacy, Chemist, Clinic & Optical"));
}

void TestBusinessTypes::everyTypeActiveGivesAllModules()
{
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QStringList all, expected;
    // Walking the catalogue backwards gives a valid list of ten types whose order is wrong for the
    // modules throughout.
    for (auto it = businessTypeCatalog().crbegin(); it != businessTypeCatalog().crend(); ++it)
        all << it->id; // stored in reverse: the modules still come in catalogue order
    for (const BusinessType &type : businessTypeCatalog())
        expected << moduleIds(type.modules);
    setActiveBusinessModules(fresh.get(), all);
    QCOMPARE(activeBusinessModules(fresh.get()), all);
    QCOMPARE(moduleIds(activePackModules(fresh.get())), expected);
    // Guards the comparison above, which two empty lists would pass as well.
    QCOMPARE(expected.size(), 36);
}

// Only the exact text "true" switches the verticals on. Other spellings, a space in front and "1"
// all count as off, so an odd value cannot enable them.
void TestBusinessTypes::verticalsFlag_data()
{
    QTest::addColumn<QString>("storedText");
    QTest::addColumn<bool>("enabled");
    QTest::addRow("absent") << QString() << false;
    QTest::addRow("true") << "true" << true;
    QTest::addRow("false") << "false" << false;
    QTest::addRow("upper case") << "TRUE" << false;
    QTest::addRow("leading space") << " true" << false;
    QTest::addRow("one") << "1" << false;
}

void TestBusinessTypes::verticalsFlag()
{
    QFETCH(QString, storedText);
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    if (!storedText.isNull()) QVERIFY(fresh->writeSecureValue(kVerticalsKey, storedText));
    QTEST(enterpriseVerticalsEnabled(fresh.get()), "enabled");
}

void TestBusinessTypes::labelWithVerticals()
{
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // The round trip is checked at both ends, the text in the vault and the answer read from it.
    // Then the label must have the extra part after the titles and lose it again with the flag.
    setEnterpriseVerticalsEnabled(fresh.get(), true);
    QCOMPARE(fresh->readSecureValue(kVerticalsKey), QStringLiteral("true"));
    QVERIFY(enterpriseVerticalsEnabled(fresh.get()));
    QCOMPARE(activeBusinessModulesLabel(fresh.get()),
             QStringLiteral("General Business (Everyday Shop), Advanced Enterprise Verticals (200+ Packs)"));
    setEnterpriseVerticalsEnabled(fresh.get(), false);
    // Switching off writes "false" instead of removing the value; a missing value would read the
    // same.
    QCOMPARE(fresh->readSecureValue(kVerticalsKey), QStringLiteral("false"));
    QCOMPARE(activeBusinessModulesLabel(fresh.get()), QStringLiteral("General Business (Everyday Shop)"));
}

// The settings page tells the owner when a switch did not stick; that needs
// the setters to say so.
void TestBusinessTypes::settersSayWhetherTheyStored_data()
{
    // The third column is both the answer expected from the switch and the state expected
    // afterwards.
    QTest::addColumn<bool>("openVault");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("stored");
    QTest::addRow("a known type") << true << "retail_shop" << true;
    QTest::addRow("an unknown type") << true << "space_station" << false;
    QTest::addRow("no open vault") << false << "retail_shop" << false;
}

void TestBusinessTypes::settersSayWhetherTheyStored()
{
    QFETCH(bool, openVault);
    QFETCH(QString, type);
    // The macro needs a variable named like its column, so in this function "stored" means the
    // flag and hides the member function of the same name.
    QFETCH(bool, stored);
    FreshVault<VaultCore> fresh;
    VaultCore closed;
    // The row without an open vault uses an object that was never opened, not a null pointer, so
    // the setters have to look at its state.
    VaultCore *vault = &closed;
    if (openVault) {
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        vault = fresh.get();
    }
    QCOMPARE(setBusinessModuleActive(vault, type, true), stored);
    QCOMPARE(isBusinessModuleActive(vault, type), stored);
    // The two setters below depend on the vault alone, so they are compared with openVault. In the
    // row with the unknown type they succeed although the switch did not.
    QCOMPARE(setEnterpriseVerticalsEnabled(vault, true), openVault);
    // Comes last because it replaces the whole list, which would undo what the checks above look
    // at.
    QCOMPARE(setActiveBusinessModules(vault, {QStringLiteral("general")}), openVault);
}

// No window or widget is used, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestBusinessTypes)
#include "tst_businesstypes.moc"
