/*
 * Builds an IndustryHubPage on a newly opened vault and checks what it lists, draws, stores and
 * launches, using the real widgets and not a mock of the page. One test reads just the module
 * registry; the others hand the page a lookup from TestDesks, which decides which modules have a
 * desk and records the desks that were run. Selections and roles travel through the vault's secure
 * values and role records, so a test that needs stored state must write it before it builds the
 * page. Widget state is read back through the helpers in the anonymous namespace, which run the
 * event loop first because the page finishes part of its work on later turns. The theme belongs to
 * the shared application object, so tests that change it put the light theme back at their end.
 */
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "pages/hub/IndustryHubPage.h"
#include "records/access/Permissions.h"
#include "records/access/StaffRole.h"
#include "uikit/FormWidgets.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <map>
#include <memory>
#include <set>

using namespace solvanta;
using solvanta::test::FreshVault;

// The page's launch signal carries a std::function<void()>, and QSignalSpy keeps signal arguments
// as QVariants, so the type has to be known to the meta-type system.
Q_DECLARE_METATYPE(std::function<void()>)

namespace {

// Serves both as the tenant of the test role and as the ending of the secure value names, which
// must agree with the tenant the page reads for.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Desks for the given keys (all keys when empty), counting what they open.
struct TestDesks {
    QSet<QString> keys; // empty: every module has a desk
    QStringList opened;
    // The returned function holds a pointer to this object, so a TestDesks must stay in place and
    // outlive the page using it. The keys are read at each call and not copied, which is why a
    // desk added later shows up once the page asks again.
    IndustryHubPage::LauncherLookup lookup()
    {
        return [this](const QString &key) -> std::function<void()> {
            // An empty std::function is the answer for "no desk"; the page then leaves the module
            // out of its list.
            if (!keys.isEmpty() && !keys.contains(key)) return {};
            // The key is captured by value because the launcher is kept and run long after the
            // lookup's argument is gone.
            return [this, key]() { opened.append(key); };
        };
    }
};

QStringList allKeys()
{
    QStringList keys;
    for (const IndustryModuleRow &row : industryModuleTable())
        keys.append(QString::fromUtf8(row.key));
    return keys;
}

// Starts from full access and changes just the named rights, so a test shows the effect of that
// right alone. Call it before building the page whose rights are under test.
void becomeRole(VaultDatabase &vault, const QHash<QString, int> &levels)
{
    PermissionMap map = fullAccessPermissionMap();
    for (auto it = levels.cbegin(); it != levels.cend(); ++it)
        setPermissionLevel(map, it.key(), it.value(), true);
    QJsonObject json;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        json.insert(it.key(), it.value());
    StaffRole role;
    role.id = QStringLiteral("hub-test-role");
    role.tenant_id = kTenant;
    role.name = role.id;
    // The role record keeps its rights as JSON text, one number for each permission key, so the
    // map is turned into an object and written in compact form.
    role.permissions_json = QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
    QVERIFY(vault.saveRole(role, false));
    // Saving the role does not make it the current one; the override does. An empty id later takes
    // the override away again.
    vault.setActiveRoleOverride(role.id);
}

// Widgets a rebuild adds to a shown page are shown on the next turn of the event loop.
QStringList chipTexts(const IndustryHubPage &hub)
{
    QCoreApplication::processEvents();
    QStringList texts;
    for (QPushButton *chip : hub.chipStrip()->findChildren<QPushButton *>())
        if (chip->isVisibleTo(hub.chipStrip())) texts.append(chip->text());
    return texts;
}

// Reads the pinned strip the way chipTexts reads the chips. The texts are shortened for long
// titles, so compare them with the badge form and not with a module's full title.
QStringList badgeTexts(const IndustryHubPage &hub)
{
    QCoreApplication::processEvents();
    QStringList texts;
    for (QPushButton *badge : hub.pinnedStrip()->findChildren<QPushButton *>())
        if (badge->isVisibleTo(hub.pinnedStrip())) texts.append(badge->text());
    return texts;
}

// The titles of the cards on show, in grid order.
QStringList shownTitles(const IndustryHubPage &hub)
{
    // Cards past the first screenful are filled in the next turns of the event loop.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    // The grid layout is nested as the first item of the container's own layout. Should the cast
    // fail, the loop below does not run and the result is an empty list.
    auto *grid = qobject_cast<QGridLayout *>(hub.gridContainer()->layout()->itemAt(0)->layout());
    // Keyed by row and then column, so walking the map gives reading order whatever order the
    // layout holds its items in: (0, 2) comes before (1, 0).
    std::map<std::pair<int, int>, QString> byPlace;
    for (int i = 0; grid && i < grid->count(); ++i) {
        QWidget *card = grid->itemAt(i)->widget();
        // Cards are reused, so ones left over from a longer list can still sit in the layout while
        // hidden. isHidden looks at the card's own state and works on a page that is not shown.
        if (!card || card->isHidden() || card->objectName() != QLatin1String("Card")) continue;
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        // The title label is told from the card's other labels by its minimum height of 38.
        // Changing that height in the page empties these lists.
        for (QLabel *l : card->findChildren<QLabel *>())
            if (l->minimumHeight() == 38) byPlace[{row, column}] = l->text();
    }
    QStringList titles;
    for (const auto &[place, title] : byPlace)
        titles.append(title);
    return titles;
}

// Looks a chip up by its filterKey property, since the visible text also holds a count and doubled
// ampersands. Returns null when no visible chip has the key, which the tests use to show that a
// sector is not offered.
QPushButton *chip(const IndustryHubPage &hub, const QString &filterKey)
{
    QCoreApplication::processEvents();
    for (QPushButton *c : hub.chipStrip()->findChildren<QPushButton *>())
        if (c->isVisibleTo(hub.chipStrip()) && c->property("filterKey").toString() == filterKey) return c;
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as tests in the order declared here. A slot whose name ends in
// _data is not a test itself: it fills the table of rows for the slot of the same name, which then
// runs once per row.
class TestIndustryHub : public QObject {
    Q_OBJECT
private slots:
    void registryFollowsItsRules();
    void onlyBuiltDesksAreListed();
    void storedSelections_data();
    void storedSelections();
    void rightsDecideWhatIsListedAndHowItOpens_data();
    void rightsDecideWhatIsListedAndHowItOpens();
    void switchesNeedTheRightAndReportFailure();
    void gridSearchAndEnter();
    void compactViewAndResize();
    void refilledCardsMeasureTheirOwnTexts();
    void cardLabelsPaintWhatQLabelPaints_data();
    void cardLabelsPaintWhatQLabelPaints();
    void pinningAndBadges();
    void laidOutWholeFromTheFirstPaint_data();
    void laidOutWholeFromTheFirstPaint();
    void cardsPastTheFirstScreenful();
    void quickLauncher();
    void launcherPutsAWholeCodeFirst();
    void launchPath();
    void screenshots();
};

void TestIndustryHub::registryFollowsItsRules()
{
    const auto table = industryModuleTable();
    // The total is the sum of the three pages: 97 for POS, 68 for Inventory and 48 for Documents.
    // Other tests rely on these figures, so adding a module means changing them there too.
    QCOMPARE(int(table.size()), 213);
    QSet<QString> keys, titles;
    std::map<QString, std::map<QString, int>> perSector;
    const QRegularExpression codeForm(QStringLiteral("^[A-Z0-9-]{2,8}$"));
    std::map<QString, int> codes;
    for (const IndustryModuleRow &row : table) {
        const IndustryModule m = industryModuleOf(row);
        const int position = row.position;
        // Positions count from 1 without gaps. The index comes from the row's address within the
        // table, so the loop must take rows by reference; a copy would have an unrelated address.
        QCOMPARE(position, int(&row - table.data()) + 1);
        // The table is ordered by page: positions 1 to 97 are POS, 98 to 165 Inventory and 166 to
        // 213 Documents.
        const QString page = position <= 97 ? QStringLiteral("POS") : position <= 165 ? QStringLiteral("Inventory")
                                                                                      : QStringLiteral("Documents");
        QCOMPARE(m.page, page);
        // The key's prefix follows from the page, so "Inventory" wants keys starting with
        // "inventory_".
        const QString prefix = page == QLatin1String("POS") ? QStringLiteral("pos_") : page.toLower() + u'_';
        QVERIFY2(m.key.startsWith(prefix), qPrintable(m.key));
        QVERIFY2(!keys.contains(m.key), qPrintable(m.key));
        QVERIFY2(!titles.contains(m.title), qPrintable(m.title));
        keys.insert(m.key);
        titles.insert(m.title);
        QVERIFY2(codeForm.match(m.code).hasMatch(), qPrintable(m.code));
        // Codes are counted and not required to be unique as keys and titles are, because some
        // desks share one.
        ++codes[m.code];
        QVERIFY2(m.title.size() >= 35 && m.title.size() <= 94, qPrintable(m.title));
        QVERIFY(industrySectorList().contains(m.sector));
        QCOMPARE(m.accentColor, industrySectorAccent(m.sector));
        // The search text has a fixed order: code, title, sector, page, then the key without its
        // page prefix. Searches for a word such as "openStockTakeDialog" depend on that last part.
        QCOMPARE(m.searchText, QStringList({m.code, m.title, m.sector, m.page, m.key.mid(prefix.size())})
                                   .join(QLatin1Char(' ')));
        ++perSector[m.sector][m.page];
    }
    QCOMPARE(industryModuleOf(table[0]).searchText,
             QStringLiteral("M001 Lipa Pole Pole — Customer Layaway & Installment Bookings Hospitality, Events & "
                            "Retail POS openLayawayDialog"));
    // Modules per sector and page: POS, Inventory, Documents.
    const std::map<QString, std::array<int, 3>> expected{
        {QStringLiteral("Healthcare, Labs & Pharma"), {21, 8, 5}},
        {QStringLiteral("Agro, Mills & Export"), {9, 26, 5}},
        {QStringLiteral("Energy, Water & Utilities"), {9, 6, 11}},
        {QStringLiteral("Aviation, Marine & Rail"), {20, 3, 3}},
        {QStringLiteral("Construction, Mining & Fab"), {5, 10, 14}},
        {QStringLiteral("Telecom, Cyber & Pro Services"), {9, 1, 7}},
        {QStringLiteral("Hospitality, Events & Retail"), {24, 3, 0}},
        {QStringLiteral("Inventory & Warehouse"), {0, 11, 3}},
    };
    // Reading with operator[] makes an absent pair count as 0, which is what the rows with a zero
    // expect. The expected columns add up to 97, 68 and 48, the same split as the position ranges
    // above.
    for (const auto &[sector, counts] : expected) {
        QCOMPARE(perSector[sector][QStringLiteral("POS")], counts[0]);
        QCOMPARE(perSector[sector][QStringLiteral("Inventory")], counts[1]);
        QCOMPARE(perSector[sector][QStringLiteral("Documents")], counts[2]);
    }
    // Codes held by two modules. The launcher test works out such sharing for itself and expects
    // both desks at the top of the list.
    for (const char *shared : {"ST", "BTL-WTR", "PHR-GMP"})
        QCOMPARE(codes[QString::fromLatin1(shared)], 2);
    QCOMPARE(industrySectorAccent(QStringLiteral("Agro, Mills & Export")), QStringLiteral("#15803D"));
}

void TestIndustryHub::onlyBuiltDesksAreListed()
{
    // The vault and the desks are declared before the page in these tests, because the page works
    // through pointers to both and locals are destroyed in reverse order.
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TestDesks desks;
    desks.keys = {QStringLiteral("pos_openLayawayDialog"), QStringLiteral("pos_openCashDrawerSafeDropDialog"),
                  QStringLiteral("documents_openRecurringInvoicesDialog")};
    // A module switched on while its desk was there stays stored without it.
    QVERIFY(fresh->writeSecureValue(QStringLiteral("active_hub_modules_") + kTenant,
                                    QStringLiteral("[\"pos_openJobCardsDialog\",\"pos_openLayawayDialog\"]")));
    IndustryHubPage hub(fresh.get(), desks.lookup());
    // The list is the registry cut down to the modules for which the lookup gave a launcher, here
    // the three keys set above.
    QCOMPARE(int(hub.modules().size()), 3);
    QCOMPARE(hub.countBadge()->text(), QStringLiteral("3 Modules · 244 Packs"));
    QVERIFY(chipTexts(hub).contains(QStringLiteral("All (3)")));
    // The chips count what is listed: the switch left on without its desk is not shown, nor counted.
    QVERIFY(chipTexts(hub).contains(QStringLiteral("✓ Active in Menu (1)")));
    QCOMPARE(shownTitles(hub).size(), 3);
    // Two of the six default pins have desks.
    QCOMPARE(badgeTexts(hub).size(), 2);
    QVERIFY(chipTexts(hub).contains(QStringLiteral("★ Pinned (2)")));
    // The sector chips name only sectors with a listed module.
    QVERIFY(!chip(hub, QStringLiteral("Agro, Mills & Export")));
    QVERIFY(chip(hub, QStringLiteral("Hospitality, Events & Retail")));
    hub.searchBox()->setText(QStringLiteral("job cards"));
    QVERIFY(shownTitles(hub).isEmpty());
    // Two keys are stored as active, but this list leaves out the one without a desk. The stored
    // text itself is not what is checked here.
    QCOMPARE(int(hub.activeHubModules().size()), 1);
    // Launching by key goes through the listed modules as well, so a module without a desk is
    // refused with false.
    QVERIFY(!hub.launchModuleByKey(QStringLiteral("pos_openJobCardsDialog")));

    // Its desk lands: it is back, with the switch the business left on.
    desks.keys.insert(QStringLiteral("pos_openJobCardsDialog"));
    // The search text still reads "job cards"; it is cleared so that the counts checked next
    // belong to the unfiltered page.
    hub.searchBox()->clear();
    // The page does not watch the lookup. A refresh asks it again about the modules, and TestDesks
    // now answers for the added key.
    hub.refresh();
    QCOMPARE(int(hub.modules().size()), 4);
    QCOMPARE(int(hub.activeHubModules().size()), 2);
    // The active list keeps the stored order. Layaway comes first in the registry, yet job cards
    // leads here because it was stored first.
    QCOMPARE(hub.activeHubModules().front().key, QStringLiteral("pos_openJobCardsDialog"));
    QVERIFY(chipTexts(hub).contains(QStringLiteral("✓ Active in Menu (2)")));
    // Job cards is one of the default pins too, so its desk raises the count from two to three.
    QVERIFY(chipTexts(hub).contains(QStringLiteral("★ Pinned (3)")));
    QVERIFY(hub.launchModuleByKey(QStringLiteral("pos_openJobCardsDialog")));
    QCOMPARE(desks.opened, QStringList{QStringLiteral("pos_openJobCardsDialog")});
}

// Each row gives one stored text and what the page should make of it. Text that is not a JSON list
// counts as nothing stored: no active modules and the default pins.
void TestIndustryHub::storedSelections_data()
{
    QTest::addColumn<QString>("stored"); // the null text: nothing stored
    QTest::addColumn<QStringList>("active");
    QTest::addColumn<QStringList>("pinned");
    const QStringList defaults = IndustryHubPage::defaultPinnedModuleKeys();
    const QString key = QStringLiteral("pos_openJobCardsDialog");
    QTest::addRow("nothing stored") << QString() << QStringList() << defaults;
    QTest::addRow("blank") << QStringLiteral("   ") << QStringList() << defaults;
    QTest::addRow("not JSON") << QStringLiteral("pos_openJobCardsDialog") << QStringList() << defaults;
    QTest::addRow("not a list") << QStringLiteral("{\"a\":1}") << QStringList() << defaults;
    // Entries are trimmed before they are compared: the second one becomes equal to the first and
    // is dropped, the number 7 is no text, and the last two are blank. One key is left of five
    // entries.
    QTest::addRow("duplicates, spaces, numbers, blanks")
        << QStringLiteral("[\"pos_openJobCardsDialog\", \"  pos_openJobCardsDialog \", 7, \"\", \"  \"]")
        << QStringList{key} << QStringList{key};
    // A stored empty list is a choice and is kept, unlike a missing value. Without that difference
    // the default pins would return as soon as the last one was removed.
    QTest::addRow("emptied") << QStringLiteral("[]") << QStringList() << QStringList();
}

void TestIndustryHub::storedSelections()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, active);
    QFETCH(QStringList, pinned);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // A null QString stands for a value that was not written at all. The "blank" row is not null,
    // so it is stored and takes the path through the reader.
    if (!stored.isNull()) {
        QVERIFY(fresh->writeSecureValue(QStringLiteral("active_hub_modules_") + kTenant, stored));
        // The same text goes under both names, so one row covers the reading of switches and of
        // pins, which differ in what they fall back to.
        QVERIFY(fresh->writeSecureValue(QStringLiteral("pinned_industry_packs_") + kTenant, stored));
    }
    TestDesks desks;
    IndustryHubPage hub(fresh.get(), desks.lookup());
    QCOMPARE(hub.activeModuleKeys(), active);
    QCOMPARE(hub.pinnedModuleKeys(), pinned);
    // Each module has a desk here, so the chip's count equals the number of pinned keys. With
    // desks missing it would be lower.
    QVERIFY(chipTexts(hub).contains(QStringLiteral("★ Pinned (%1)").arg(pinned.size())));
    if (pinned.isEmpty()) {
        const QList<QLabel *> labels = hub.pinnedStrip()->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *l) {
            return l->text().startsWith(QLatin1String("No pinned modules yet"));
        }));
    }
}

void TestIndustryHub::rightsDecideWhatIsListedAndHowItOpens_data()
{
    // The right has three levels: 2 opens desks in full, 1 lists them but opens them for viewing,
    // and 0 takes the page's modules off the list.
    QTest::addColumn<int>("inventory");
    QTest::addColumn<int>("listedFromInventory"); // of the inventory page's 68
    QTest::addColumn<bool>("viewOnly");
    QTest::addRow("full access") << 2 << 68 << false;
    QTest::addRow("view only") << 1 << 68 << true;
    QTest::addRow("locked") << 0 << 0 << false;
}

void TestIndustryHub::rightsDecideWhatIsListedAndHowItOpens()
{
    QFETCH(int, inventory);
    QFETCH(int, listedFromInventory);
    QFETCH(bool, viewOnly);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // The role has to be in force before the page is built, as the page makes its list from the
    // rights it finds then.
    becomeRole(*fresh, {{QStringLiteral("inventory"), inventory}});
    TestDesks desks;
    IndustryHubPage hub(fresh.get(), desks.lookup());
    const auto fromInventory = std::count_if(hub.modules().begin(), hub.modules().end(), [](const IndustryModule &m) {
        return m.page == QLatin1String("Inventory");
    });
    QCOMPARE(int(fromInventory), listedFromInventory);
    // The POS and Documents parts stay whole whatever the inventory right is, so the total is 213
    // with it and 97 + 0 + 48 = 145 when it is locked.
    QCOMPARE(int(hub.modules().size()), 97 + listedFromInventory + 48);

    // The signal's arguments are, in order, the module's key, its title, the launcher and whether
    // the desk opens for viewing only. The checks below pick them by these positions.
    QSignalSpy launches(&hub, &IndustryHubPage::moduleLaunchRequested);
    const bool launched = hub.launchModuleByKey(QStringLiteral("inventory_openStockTakeDialog"));
    // The result tells whether the launch went out. For the locked row the module is not listed,
    // so the call returns false and the signal must not be looked at.
    QCOMPARE(launched, listedFromInventory > 0);
    if (launched) {
        QCOMPARE(launches.count(), 1);
        QCOMPARE(launches.at(0).at(3).toBool(), viewOnly);
        QCOMPARE(launches.at(0).at(0).toString(), QStringLiteral("inventory_openStockTakeDialog"));
    }
    // A till desk opens at Full Access whatever the inventory right.
    QVERIFY(hub.launchModuleByKey(QStringLiteral("pos_openLayawayDialog")));
    QCOMPARE(launches.last().at(3).toBool(), false);
    QCOMPARE(launches.last().at(1).toString(),
             QStringLiteral("Lipa Pole Pole — Customer Layaway & Installment Bookings"));
    // Emptied so that the count at the end comes from the Enter key alone.
    launches.clear();
    // Enter in the search box follows the same list.
    hub.searchBox()->setText(QStringLiteral("openStockTakeDialog"));
    QTest::keyClick(hub.searchBox(), Qt::Key_Return);
    QCOMPARE(launches.count(), launched ? 1 : 0);
}

// Covers the switches from two sides: a role that may not manage modules, and a write that the
// database refuses. In both cases the switch on screen must end up agreeing with what is stored.
void TestIndustryHub::switchesNeedTheRightAndReportFailure()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TestDesks desks;
    const QString activeKey = QStringLiteral("active_hub_modules_") + kTenant;
    {
        // Level 1 is too low for this right: the page must then disable the switches and also the
        // stars used for pinning.
        becomeRole(*fresh, {{QStringLiteral("modules.manage"), 1}});
        IndustryHubPage hub(fresh.get(), desks.lookup());
        // The list holds hidden switches of unused cards as well, so the loops below check
        // visibility before they judge the state.
        const QList<ModernToggle *> toggles = hub.gridContainer()->findChildren<ModernToggle *>();
        QVERIFY(!toggles.isEmpty());
        for (ModernToggle *t : toggles)
            if (t->isVisibleTo(hub.gridContainer())) QVERIFY(!t->isEnabled());
        for (QPushButton *star : hub.gridContainer()->findChildren<QPushButton *>())
            if (star->isVisibleTo(hub.gridContainer())) QVERIFY(!star->isEnabled());
        // Toggled anyway (the switch checks again): nothing stored.
        toggles.front()->setEnabled(true);
        toggles.front()->click();
        QVERIFY(!toggles.front()->isChecked());
        // The fallback text tells a value that was not written from one that was written empty.
        QCOMPARE(fresh->readSecureValue(activeKey, QStringLiteral("<absent>")), QStringLiteral("<absent>"));
    }
    // An empty id ends the test role, and a second page is built because the first one was made
    // under the lower right. The inner block has destroyed that first page by now.
    fresh->setActiveRoleOverride(QString());
    IndustryHubPage hub(fresh.get(), desks.lookup());
    QSignalSpy changed(&hub, &IndustryHubPage::activeHubModulesChanged);
    ModernToggle *first = hub.gridContainer()->findChildren<ModernToggle *>().front();
    // Looks for a switch a user could really press; the first child found may belong to a hidden
    // card.
    for (ModernToggle *t : hub.gridContainer()->findChildren<ModernToggle *>())
        if (t->isVisibleTo(hub.gridContainer()) && t->isEnabled()) {
            first = t;
            break;
        }
    first->click();
    QVERIFY(first->isChecked());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(hub.activeModuleKeys().size(), 1);
    // Kept from before the failing write, to be compared with the stored text after it.
    const QString stored = fresh->readSecureValue(activeKey);
    // A write that fails: the switch goes back and nothing changes.
    {
        // The raw connection is used directly, so the vault's mutex is held for it. The block ends
        // before the next click, which writes through the vault itself.
        QMutexLocker lock(&fresh->mutex());
        // The first click has created the row, so the next write is an update and sets off this
        // trigger, whose ABORT makes the statement fail. A TEMP trigger lives in this connection
        // alone and disappears with it.
        QCOMPARE(sqlite3_exec(fresh->connection(),
                              "CREATE TEMP TRIGGER refuse_hub BEFORE UPDATE ON main.secure_kv WHEN "
                              "new.k LIKE 'active_hub_modules_%' BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
    }
    // This click would switch the module off. As the write is refused, the switch must return to
    // on, no second change signal may go out and the active list must keep its one key.
    first->click();
    QVERIFY(first->isChecked());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(fresh->readSecureValue(activeKey), stored);
    QCOMPARE(hub.activeModuleKeys().size(), 1);
}

// Shows the two ways of matching side by side. The grid asks for each word separately, while Enter
// asks for the typed phrase as one piece.
void TestIndustryHub::gridSearchAndEnter()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TestDesks desks;
    IndustryHubPage hub(fresh.get(), desks.lookup());
    hub.resize(1400, 900);
    // The grid: every word anywhere, in any order, any case.
    hub.searchBox()->setText(QStringLiteral("  Crown  zzq "));
    QVERIFY(shownTitles(hub).isEmpty());
    // The title has "Dental" before "Crown", and the query has them reversed with extra spaces. It
    // still matches because the query is split into words first.
    hub.searchBox()->setText(QStringLiteral("  Crown   DENTAL "));
    QCOMPARE(shownTitles(hub),
             QStringList{QStringLiteral("Dental Clinic Tooth-Chart (FDI 11–48), Crown Lab & Insurer Split (DNT-CHR)")});
    QCOMPARE(hub.statusLabel()->text(), QStringLiteral("Showing 1 matching module in All"));
    // Enter wants the whole phrase as typed: "crown dental" is in no search text.
    QTest::keyClick(hub.searchBox(), Qt::Key_Return);
    QVERIFY(desks.opened.isEmpty());
    // These two words stand next to each other in the title, so the phrase is found and Enter
    // launches its desk.
    hub.searchBox()->setText(QStringLiteral("dental clinic"));
    QTest::keyClick(hub.searchBox(), Qt::Key_Return);
    QCOMPARE(desks.opened, QStringList{QStringLiteral("pos_openDentalToothChartDialog")});
    hub.searchBox()->setText(QStringLiteral("no such module anywhere"));
    QCOMPARE(hub.statusLabel()->text(),
             QStringLiteral("0 matching industry modules — try another keyword or select All Sectors."));
}

void TestIndustryHub::compactViewAndResize()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TestDesks desks;
    IndustryHubPage hub(fresh.get(), desks.lookup());
    hub.resize(1000, 800);
    hub.show();
    // The page has to be on screen, because cards after the first screenful are made once the grid
    // has been drawn.
    QVERIFY(QTest::qWaitForWindowExposed(&hub));
    // Without a search the grid stops at 36 cards, and the button below it switches to the
    // complete list and back.
    QCOMPARE(shownTitles(hub).size(), 36);
    QCOMPARE(hub.statusLabel()->text(),
             QStringLiteral("Showing 36 of 213 modules in All (type to search all 213 packs instantly)"));
    QVERIFY(hub.showAllButton()->isVisible());
    QCOMPARE(hub.showAllButton()->text(), QStringLiteral("Show All 213 Modules"));
    QTest::mouseClick(hub.showAllButton(), Qt::LeftButton);
    QCOMPARE(shownTitles(hub).size(), 213);
    QCOMPARE(hub.showAllButton()->text(), QStringLiteral("Show Compact View (36)"));
    // A sector chip: its count is the number of matches.
    QTest::mouseClick(chip(hub, QStringLiteral("Agro, Mills & Export")), Qt::LeftButton);
    QCOMPARE(hub.statusLabel()->text(),
             QStringLiteral("Showing 36 of 40 modules in Agro, Mills & Export (type to search all 213 packs instantly)"));
    // A single ampersand in a button's text marks a shortcut letter and is not drawn, so the chip
    // doubles it. The status label above shows the sector's name as it is.
    QVERIFY2(chipTexts(hub).contains(QStringLiteral("Agro, Mills && Export (40)")), qPrintable(chipTexts(hub).join(u'|')));

    // A resize within one column count rebuilds nothing; across one it does.
    const int columns = hub.gridColumnCount();
    const int rebuilds = hub.gridRebuilds();
    // Ten pixels more stay within the same number of columns, so the rebuild counter must not
    // move. Going to 1500 crosses into four columns and must raise it.
    hub.resize(1010, 800);
    QCoreApplication::processEvents();
    QCOMPARE(hub.gridRebuilds(), rebuilds);
    hub.resize(1500, 800);
    QCoreApplication::processEvents();
    QVERIFY(hub.gridRebuilds() > rebuilds);
    QVERIFY(hub.gridColumnCount() != columns);
    QCOMPARE(hub.gridColumnCount(), 4);
}

// Cards are filled again with other modules on every chip; what each label
// reports for its size must be what its own text measures, not a size kept
// from an earlier text or width.
void TestIndustryHub::refilledCardsMeasureTheirOwnTexts()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TestDesks desks;
    IndustryHubPage hub(fresh.get(), desks.lookup());
    hub.resize(1000, 800);
    hub.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hub));
    // The sector comes twice with "All" in between, so cards that were filled, measured and filled
    // with other texts return to the first ones. A size kept from before would show up on the way
    // back.
    for (const QString &filter : {QStringLiteral("Agro, Mills & Export"), QStringLiteral("All"),
                                  QStringLiteral("Agro, Mills & Export")}) {
        QTest::mouseClick(chip(hub, filter), Qt::LeftButton);
        // The width changes along with the filter, 900 for the sector and 1500 for "All", so that
        // heights kept for an old width are caught too.
        hub.resize(filter == QLatin1String("All") ? 1500 : 900, 800);
        QVERIFY(!shownTitles(hub).isEmpty());
        int measured = 0;
        for (QLabel *label : hub.gridContainer()->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(hub.gridContainer()) || label->text().isEmpty()) continue;
            // Naming the base class skips the label's own override, so this sets the page's label
            // against QLabel's fresh measurement of the same text.
            QCOMPARE(label->sizeHint(), label->QLabel::sizeHint());
            QCOMPARE(label->minimumSizeHint(), label->QLabel::minimumSizeHint());
            // Fixed widths from narrow to wide make the text wrap differently, and the current
            // width is the one the layout really uses.
            for (int width : {90, 160, 240, 320, label->width()})
                QCOMPARE(label->heightForWidth(width), label->QLabel::heightForWidth(width));
            ++measured;
        }
        // Guards against a loop that skipped each label and so proved nothing.
        QVERIFY(measured > 0);
    }
}

// The card labels draw their text from a pixmap they keep: each must paint
// what a plain QLabel with its text, style and place paints, after the cards
// were shown for other chips, widths, themes and switched states.
void TestIndustryHub::cardLabelsPaintWhatQLabelPaints_data()
{
    // The last two columns ask for a change while the cards are on show: a switch turned on, or
    // the theme replaced. A label that keeps a drawn pixmap must notice both.
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("switchFirst");
    QTest::addColumn<bool>("themeChanged");
    QTest::newRow("light, all, four columns") << false << QStringLiteral("All") << 1500 << false << false;
    QTest::newRow("dark, one sector, three columns")
        << true << QStringLiteral("Agro, Mills & Export") << 1000 << false << false;
    QTest::newRow("light, back to all, two columns, a switch turned on")
        << false << QStringLiteral("All") << 800 << true << false;
    QTest::newRow("dark after light while shown") << true << QStringLiteral("All") << 1200 << false << true;
    QTest::newRow("light after dark while shown, one sector")
        << false << QStringLiteral("Agro, Mills & Export") << 1200 << false << true;
}

void TestIndustryHub::cardLabelsPaintWhatQLabelPaints()
{
    QFETCH(bool, dark);
    QFETCH(QString, filter);
    QFETCH(int, width);
    QFETCH(bool, switchFirst);
    QFETCH(bool, themeChanged);
    // For the rows that change the theme the page starts in the opposite one, so the later change
    // arrives at the theme named by the row.
    applyTheme(qApp, themeChanged ? !dark : dark);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TestDesks desks;
    IndustryHubPage hub(fresh.get(), desks.lookup());
    hub.resize(1200, 900);
    hub.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hub));
    // Painted once for another chip and width first, so kept pixmaps are in play.
    QTest::mouseClick(chip(hub, QStringLiteral("Agro, Mills & Export")), Qt::LeftButton);
    QVERIFY(!shownTitles(hub).isEmpty());
    // Grabbing paints the page, which is what gives the labels pixmaps to keep before the filter
    // and width change.
    hub.grab();
    QTest::mouseClick(chip(hub, filter), Qt::LeftButton);
    hub.resize(width, 900);
    QVERIFY(!shownTitles(hub).isEmpty());
    hub.grab();
    if (themeChanged) {
        applyTheme(qApp, dark);
        QVERIFY(!shownTitles(hub).isEmpty());
    }
    if (switchFirst) {
        for (ModernToggle *t : hub.gridContainer()->findChildren<ModernToggle *>())
            if (t->isVisibleTo(hub.gridContainer())) {
                t->click();
                break;
            }
        // Makes sure the click really turned a module on, as the comparison would otherwise run on
        // cards in their former state.
        QCOMPARE(hub.activeModuleKeys().size(), 1);
        QVERIFY(!shownTitles(hub).isEmpty());
    }
    int compared = 0;
    // The list of labels is taken once, before the loop, so the twins added to the cards below are
    // not visited themselves.
    for (QLabel *label : hub.gridContainer()->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(hub.gridContainer()) || label->text().isEmpty() ||
            label->parentWidget()->objectName() != QLatin1String("Card"))
            continue;
        // What the card shows in the label's place, with the label and with
        // a plain QLabel there instead.
        QWidget *card = label->parentWidget();
        // The picture is taken from the card and not from the label, so it includes the card's
        // background behind the text. Both pictures are brought to one pixel format before they
        // are compared.
        const QImage ours = card->grab(label->geometry()).toImage().convertToFormat(QImage::Format_ARGB32);
        // The twin is a local with the card as its parent: it takes itself out of the card when
        // the round ends, before the next label is compared.
        QLabel twin(label->text(), card);
        twin.setObjectName(label->objectName());
        // The style sheet can choose colours by object name and by these properties, so the twin
        // needs them before it is first shown and styled.
        for (const char *name : {"sector", "active"})
            twin.setProperty(name, label->property(name));
        twin.setWordWrap(label->wordWrap());
        twin.setGeometry(label->geometry());
        twin.show();
        QSizePolicy kept = label->sizePolicy();
        // Hiding a widget normally lets the layout close the gap. Keeping its size holds the
        // card's other contents still, so the two pictures can differ in this label alone.
        kept.setRetainSizeWhenHidden(true);
        label->setSizePolicy(kept);
        label->hide();
        const QImage plain = card->grab(label->geometry()).toImage().convertToFormat(QImage::Format_ARGB32);
        label->show();
        // The images must be equal in each pixel; there is no tolerance for small differences in
        // colour or position.
        QVERIFY2(ours == plain, qPrintable(QStringLiteral("%1 \"%2\" paints otherwise than a QLabel")
                                               .arg(label->objectName(), label->text())));
        ++compared;
    }
    QVERIFY(compared > 0);
    applyTheme(qApp, false);
}

void TestIndustryHub::pinningAndBadges()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TestDesks desks;
    IndustryHubPage hub(fresh.get(), desks.lookup());
    hub.resize(1200, 900);
    hub.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hub));
    // With a desk for each module, the six default pins have their badges on a vault without
    // stored pins.
    QCOMPARE(badgeTexts(hub).size(), 6);
    // A title longer than 28 characters: 26 and an ellipsis.
    QVERIFY(badgeTexts(hub).contains(QStringLiteral("★ M001 · Lipa Pole Pole — Customer …")));
    // The search narrows the grid to the dental desk, so the hollow star found next is the one of
    // a known module.
    hub.searchBox()->setText(QStringLiteral("dental clinic"));
    QCoreApplication::processEvents();
    QPushButton *star = nullptr;
    for (QPushButton *b : hub.gridContainer()->findChildren<QPushButton *>())
        if (b->isVisibleTo(hub.gridContainer()) && b->text() == QStringLiteral("☆")) star = b;
    QVERIFY(star);
    QTest::mouseClick(star, Qt::LeftButton);
    // A new pin goes to the front of the list and not behind the defaults, and its badge comes
    // first as well.
    QCOMPARE(hub.pinnedModuleKeys().front(), QStringLiteral("pos_openDentalToothChartDialog"));
    QVERIFY(badgeTexts(hub).front().startsWith(QStringLiteral("★ DNT-CHR · ")));
    // Unpinning everything stores an empty list; the defaults do not come back.
    for (const QString &key : hub.pinnedModuleKeys()) {
        // Cuts the page prefix off, turning "pos_openDentalToothChartDialog" into
        // "openDentalToothChartDialog". That is the last part of the module's search text, so the
        // search leads to its card.
        hub.searchBox()->setText(key.section(u'_', 1));
        QCoreApplication::processEvents();
        for (QPushButton *b : hub.gridContainer()->findChildren<QPushButton *>())
            if (b->isVisibleTo(hub.gridContainer()) && b->text() == QStringLiteral("★")) {
                QTest::mouseClick(b, Qt::LeftButton);
                break;
            }
    }
    QCOMPARE(hub.pinnedModuleKeys(), QStringList());
    // The text "[]" has to be written out. A removed value would read as nothing stored and bring
    // the default pins back.
    QCOMPARE(fresh->readSecureValue(QStringLiteral("pinned_industry_packs_") + kTenant), QStringLiteral("[]"));
    QVERIFY(badgeTexts(hub).isEmpty());
}

// From the first paint on, at a laptop's width as on a wide screen, the chips
// and pinned badges show whole, the cards their least height and no wider
// than the grid's view, and a star keeps the height of its glyph when it is
// pinned and repolished.
void TestIndustryHub::laidOutWholeFromTheFirstPaint_data()
{
    QTest::addColumn<int>("width");
    // Widths of the page itself, smaller than the screens named in two of the rows. Between them
    // they cover the narrow and the wide arrangement of the grid.
    QTest::newRow("two columns") << 820;
    QTest::newRow("1280 x 720 laptop") << 1028;
    QTest::newRow("1366 x 768 laptop") << 1114;
    QTest::newRow("four columns") << 1500;
}

void TestIndustryHub::laidOutWholeFromTheFirstPaint()
{
    QFETCH(int, width);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TestDesks desks;
    IndustryHubPage hub(fresh.get(), desks.lookup());
    hub.resize(width, 700);
    hub.show();
    // No turn of the event loop yet: what the first paint would show.
    for (QWidget *strip : {hub.chipStrip(), hub.pinnedStrip()})
        for (QPushButton *b : strip->findChildren<QPushButton *>()) {
            // show() marks the children as visible at once, so isVisible can be asked before any
            // event has been handled.
            QVERIFY2(b->isVisible(), qPrintable(b->text()));
            QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
        }
    // A lambda rather than a list made once, so each use looks at the cards visible at that
    // moment.
    const auto cards = [&hub] {
        QList<QWidget *> shown;
        for (QWidget *w : hub.gridContainer()->findChildren<QFrame *>(QStringLiteral("Card")))
            if (w->isVisible()) shown.append(w);
        return shown;
    };
    QVERIFY(!cards().isEmpty());
    // Checks the size the layout has really given. A card below its minimum hint would cut off its
    // contents in the first picture.
    for (QWidget *card : cards()) QVERIFY(card->height() >= card->minimumSizeHint().height());

    QVERIFY(QTest::qWaitForWindowExposed(&hub));
    // Gives the remaining cards time to be made, since these can still change the width the grid
    // asks for.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    // A scroll area places its content inside a viewport widget, so the container's parent is the
    // viewport and the scroll area is one step further up. The next check confirms this before the
    // widths are compared.
    QWidget *view = hub.gridContainer()->parentWidget();
    QVERIFY(qobject_cast<QScrollArea *>(view->parentWidget()));
    QVERIFY2(hub.gridContainer()->width() <= view->width(),
             qPrintable(QStringLiteral("grid %1 px in a view of %2").arg(hub.gridContainer()->width()).arg(view->width())));
    const auto stars = [&hub] {
        QList<QPushButton *> shown;
        for (QPushButton *b : hub.gridContainer()->findChildren<QPushButton *>(QStringLiteral("HubStar")))
            if (b->isVisible()) shown.append(b);
        return shown;
    };
    const auto starsHaveTheirHeight = [&stars] {
        // The star needs the height of its font plus 4 pixels. Having no star at all counts as a
        // failure, so the check cannot pass on an empty grid.
        for (QPushButton *star : stars())
            if (star->height() < star->fontMetrics().height() + 4) return false;
        return !stars().isEmpty();
    };
    QVERIFY(starsHaveTheirHeight());
    QPushButton *unpinned = nullptr;
    for (QPushButton *star : stars())
        if (!unpinned && star->text() == QStringLiteral("☆")) unpinned = star;
    QVERIFY(unpinned);
    // Pinning changes the glyph and the style of the star, and the layout settles on later turns.
    // The height is therefore measured again only after the loop has run.
    QTest::mouseClick(unpinned, Qt::LeftButton);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    QVERIFY(starsHaveTheirHeight());
}

// The first screenful of cards is made for the first paint and the rest once
// the grid has been drawn. A card made then pins its module as any other, and
// the pinned badge opens the desk; a search reaches a module whose card was
// never made, and Enter opens it.
void TestIndustryHub::cardsPastTheFirstScreenful()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TestDesks desks;
    IndustryHubPage hub(fresh.get(), desks.lookup());
    hub.resize(1000, 800);
    hub.show();
    // Looked at without the page's own accessors, which make every card first.
    auto *grid = hub.findChild<QWidget *>(QStringLiteral("HubGrid"));
    QVERIFY(grid);
    // Goes by the label's object name and gives an empty text for a card without a title label.
    const auto titleOf = [](QFrame *card) {
        for (QLabel *l : card->findChildren<QLabel *>())
            if (l->objectName() == QLatin1String("HubTitle")) return l->text();
        return QString();
    };
    // Collects titles in the order in which the cards were created as children, without running
    // the event loop, so looking does not cause further cards to be made.
    const auto madeTitles = [&] {
        QStringList titles;
        for (QFrame *card : grid->findChildren<QFrame *>(QStringLiteral("Card")))
            if (card->isVisibleTo(grid)) titles.append(titleOf(card));
        return titles;
    };
    // Taken before any event is handled, so these are the cards made for the first paint. There
    // must be some, but fewer than the 36 of the compact view.
    const QStringList first = madeTitles();
    QVERIFY(!first.isEmpty());
    QVERIFY2(first.size() < 36, qPrintable(QString::number(first.size())));

    // A module far down the list, whose card is not made in the compact view.
    const IndustryModule far = hub.modules().back();
    QVERIFY(!madeTitles().contains(far.title));

    QVERIFY(QTest::qWaitForWindowExposed(&hub));
    QStringList all = madeTitles();
    // The rest of the cards come over several turns of the loop. The wait ends at 36 or after 50
    // turns, and then the check below fails instead of hanging.
    for (int i = 0; i < 50 && all.size() < 36; ++i) {
        QCoreApplication::processEvents();
        all = madeTitles();
    }
    QCOMPARE(all.size(), 36);
    // madeTitles gives the order of creation and shownTitles the order in the grid, so this also
    // checks that later cards continue where the first ones stopped.
    QCOMPARE(shownTitles(hub), all);
    QVERIFY(!all.contains(far.title));

    // A card made after the first paint: its star pins the module, whose badge opens it.
    QFrame *late = nullptr;
    for (QFrame *card : grid->findChildren<QFrame *>(QStringLiteral("Card")))
        if (!late && card->isVisibleTo(grid) && !first.contains(titleOf(card))) late = card;
    QVERIFY(late);
    const QString lateTitle = titleOf(late);
    QString lateKey;
    // A card does not tell its key, so the key is found through the title, which the registry test
    // shows to be unique.
    for (const IndustryModule &m : hub.modules())
        if (m.title == lateTitle) lateKey = m.key;
    QVERIFY(!lateKey.isEmpty());
    QPushButton *star = late->findChild<QPushButton *>(QStringLiteral("HubStar"));
    QVERIFY(star);
    QCOMPARE(star->text(), QStringLiteral("☆"));
    QTest::mouseClick(star, Qt::LeftButton);
    QCOMPARE(hub.pinnedModuleKeys().front(), lateKey);
    QPushButton *badge = nullptr;
    QCoreApplication::processEvents();
    // The badge's own text is shortened, so it is recognised by its tooltip, which starts with the
    // full title and a line break.
    for (QPushButton *b : hub.pinnedStrip()->findChildren<QPushButton *>())
        if (!badge && b->isVisibleTo(hub.pinnedStrip()) && b->toolTip().startsWith(lateTitle + u'\n')) badge = b;
    QVERIFY(badge);
    QTest::mouseClick(badge, Qt::LeftButton);
    // Nothing is connected to the launch signal in this test, so the page runs the desk itself and
    // the desk's key is recorded.
    QCOMPARE(desks.opened, QStringList{lateKey});

    // The far module by its code: found, its card made, and Enter opens it.
    hub.searchBox()->setText(far.code);
    // A code can be shared or occur inside other texts, so the far module must be among the
    // results but need not be the only one.
    QVERIFY2(shownTitles(hub).contains(far.title), qPrintable(shownTitles(hub).join(u'|')));
    hub.searchBox()->setText(far.title);
    QTest::keyClick(hub.searchBox(), Qt::Key_Return);
    QString firstHolding; // Enter opens the first module holding the whole phrase
    // Works out by hand which module Enter should choose: the first in list order whose search
    // text holds the phrase. If another module held this title earlier, the check below would say
    // so before the launch is compared.
    for (const IndustryModule &m : hub.modules())
        if (firstHolding.isEmpty() && m.searchText.toLower().contains(far.title.toLower())) firstHolding = m.key;
    QCOMPARE(firstHolding, far.key);
    // The extra parentheses keep the comma inside the braces from being read as a separator of
    // macro arguments.
    QCOMPARE(desks.opened, (QStringList{lateKey, far.key}));
}

void TestIndustryHub::quickLauncher()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TestDesks desks;
    IndustryHubPage hub(fresh.get(), desks.lookup());
    QStringList firstRows;
    int rows = 0;
    // openQuickLauncher returns after its dialog has closed, so the dialog can be worked on only
    // from inside its own event loop. The timer is set beforehand and fires there.
    QTimer::singleShot(0, [&]() {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto *list = dialog->findChild<QListWidget *>();
        // Counts and texts are copied out while the dialog exists and are compared after it has
        // closed.
        rows = list->count();
        for (int i = 0; i < 7; ++i)
            firstRows.append(list->item(i)->text());
        // Two words in either order, extra spaces and capitals: one result; Enter opens it.
        auto *search = dialog->findChild<QLineEdit *>();
        QTest::keyClicks(search, QStringLiteral("  CROWN  dental "));
        QCOMPARE(list->count(), 1);
        // Enter launches the single result and closes the dialog, which lets openQuickLauncher
        // return.
        QTest::keyClick(search, Qt::Key_Return);
    });
    hub.openQuickLauncher(nullptr);
    // With an empty search the launcher stops at 60 rows; the limit does not apply to a typed
    // search, as the second half shows.
    QCOMPARE(rows, 60);
    // The six default pins first, in registry order, starred.
    for (int i = 0; i < 6; ++i)
        QVERIFY2(firstRows.at(i).startsWith(QStringLiteral("★ [")), qPrintable(firstRows.at(i)));
    QCOMPARE(firstRows.at(0),
             QStringLiteral("★ [M001]  Lipa Pole Pole — Customer Layaway & Installment Bookings   ·   Hospitality, "
                            "Events & Retail"));
    // The seventh row is the first ordinary module, which shows that the stars end with the six
    // pins.
    QVERIFY(!firstRows.at(6).startsWith(QStringLiteral("★")));
    QCOMPARE(desks.opened, QStringList{QStringLiteral("pos_openDentalToothChartDialog")});

    // A query matching more than 60 shows them all; Close launches nothing.
    QTimer::singleShot(0, [&]() {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(), QStringLiteral("pos"));
        rows = dialog->findChild<QListWidget *>()->count();
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Close")) b->click();
    });
    hub.openQuickLauncher(nullptr);
    // The expected count comes from the registry by the same rule, a lower-case search for "pos".
    // It must exceed 60, or the missing limit would not be put to the test.
    const auto holdingPos = std::count_if(industryModuleTable().begin(), industryModuleTable().end(),
                                          [](const IndustryModuleRow &row) {
                                              return industryModuleOf(row).searchText.toLower().contains(u"pos");
                                          });
    QVERIFY(holdingPos > 60);
    QCOMPARE(rows, int(holdingPos));
    // Still the one desk from the first dialog: closing with the button has launched nothing.
    QCOMPARE(desks.opened.size(), 1);
}

// Every desk's code typed whole, in any case, puts that desk first (both of
// a code two desks share), ahead of pinned desks and of codes and titles
// that only hold it; Enter opens it.
void TestIndustryHub::launcherPutsAWholeCodeFirst()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TestDesks desks;
    IndustryHubPage hub(fresh.get(), desks.lookup());
    // Mismatches are gathered and judged after the dialog has closed, so one run can report
    // several codes and the dialog still gets the Enter that ends it.
    QStringList faults;
    QStringList codes;
    // Shared codes are taken once; how many desks hold a code is counted again inside the loop.
    for (const IndustryModule &m : hub.modules())
        if (!codes.contains(m.code)) codes << m.code;
    QVERIFY(codes.contains(QStringLiteral("RNT")) || codes.contains(QStringLiteral("COD")));
    QTimer::singleShot(0, [&]() {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto *search = dialog->findChild<QLineEdit *>();
        auto *list = dialog->findChild<QListWidget *>();
        for (const QString &code : std::as_const(codes)) {
            // This many rows at the top must carry the code: one for most desks, two for a code
            // such as "ST" that two modules share.
            const int sharing = int(std::count_if(hub.modules().begin(), hub.modules().end(),
                                                  [&](const IndustryModule &m) { return m.code == code; }));
            for (const QString &typed : {code, code.toLower()}) {
                search->clear();
                QTest::keyClicks(search, typed);
                for (int row = 0; row < sharing; ++row) {
                    // A list that is too short gives an empty text, which is noted as a mismatch
                    // and not read through a missing item.
                    const QString text = row < list->count() ? list->item(row)->text() : QString();
                    // Drops the star of a pinned row, so "★ [M001]  Lipa" becomes "[M001]  Lipa".
                    const QString shown = text.mid(text.indexOf(u'['));
                    // The closing bracket belongs to the comparison. Without it, a longer code
                    // that merely begins with the typed one would be accepted.
                    if (!shown.startsWith(u'[' + code + u']'))
                        faults << QStringLiteral("%1: row %2 reads \"%3\"").arg(typed).arg(row + 1).arg(text);
                }
            }
        }
        search->clear();
        // Ends the dialog and also shows what Enter does with a whole code in small letters: it
        // opens the desk that has the code, not one that only contains these letters.
        QTest::keyClicks(search, QStringLiteral("cod"));
        QTest::keyClick(search, Qt::Key_Return);
    });
    hub.openQuickLauncher(nullptr);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QCOMPARE(desks.opened, QStringList{QStringLiteral("pos_openDeliveryDispatchDialog")});
}

void TestIndustryHub::launchPath()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TestDesks desks;
    IndustryHubPage hub(fresh.get(), desks.lookup());
    // No receiver: the badge runs the desk itself.
    QPushButton *badge = hub.pinnedStrip()->findChildren<QPushButton *>().front();
    // The first badge belongs to layaway, the first default pin. Without a receiver for the
    // signal, the click leads straight to the recorded desk.
    QTest::mouseClick(badge, Qt::LeftButton);
    QCOMPARE(desks.opened, QStringList{QStringLiteral("pos_openLayawayDialog")});
    // A receiver: only the signal goes out, and it carries what opens the desk.
    std::function<void()> received;
    // Takes over the launcher without running it, as a window around the page would do before it
    // opens the desk.
    connect(&hub, &IndustryHubPage::moduleLaunchRequested, this,
            [&](const QString &, const QString &, const std::function<void()> &launcher, bool) { received = launcher; });
    QTest::mouseClick(hub.pinnedStrip()->findChildren<QPushButton *>().front(), Qt::LeftButton);
    // The count has not moved since the first click, so with a receiver connected the page leaves
    // the desk to it.
    QCOMPARE(desks.opened.size(), 1);
    QVERIFY(received);
    // Running the received function opens the same kind of desk as before, which proves that the
    // signal carries a working launcher and not just a name.
    received();
    QCOMPARE(desks.opened.size(), 2);
}

// Writes pictures for people to look at; the checks here cover just that the page opens and the
// files can be saved, not what is on them.
void TestIndustryHub::screenshots()
{
    // The hub with two desks and with all of them, at two, three and four columns.
    const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    for (const bool dark : {false, true}) {
        // Set before the page is built, so the page is made in this theme and does not have to
        // change over.
        applyTheme(qApp, dark);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        TestDesks few;
        few.keys = {QStringLiteral("pos_openCashDrawerSafeDropDialog"), QStringLiteral("pos_openPosReturnWizardDialog")};
        TestDesks all;
        // The first entry of each tuple goes into the file name and the number after "all" is the
        // count of columns, so "all-2" in the dark theme is saved as "hub-all-2-dark.png".
        for (const auto &[name, desks, width] :
             {std::tuple{"few", &few, 1200}, std::tuple{"all-2", &all, 800}, std::tuple{"all-3", &all, 1200},
              std::tuple{"all-4", &all, 1500}, std::tuple{"all-1366x768", &all, 1366}}) {
            IndustryHubPage hub(fresh.get(), desks->lookup());
            // The row 1366 wide takes the height of a laptop screen; the others use 900.
            hub.resize(width, width == 1366 ? 768 : 900);
            hub.show();
            QVERIFY(QTest::qWaitForWindowExposed(&hub));
            QCoreApplication::processEvents();
            QVERIFY(hub.grab().save(QStringLiteral("%1/hub-%2-%3.png")
                                        .arg(folder, QLatin1String(name),
                                             dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        // The quick launcher over the hub.
        IndustryHubPage hub(fresh.get(), all.lookup());
        QTimer::singleShot(0, [&]() {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCoreApplication::processEvents();
            QVERIFY(dialog->grab().save(QStringLiteral("%1/hub-launcher-%2.png")
                                            .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            // Closes the dialog without a launch. Without it openQuickLauncher would wait for a
            // user and the run would stop here.
            dialog->reject();
        });
        hub.openQuickLauncher(nullptr);
    }
    applyTheme(qApp, false);
}

// Supplies main() with the QApplication that the widgets need. The class with Q_OBJECT is declared
// in a source file, so the generated moc code has to be included after it.
QTEST_MAIN(TestIndustryHub)
#include "tst_industryhub.moc"
