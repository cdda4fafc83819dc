/*
 * Checks the permission catalogue and the functions that read and change a PermissionMap, where 0
 * is locked, 1 is view only and 2 is full access. Reading through permissionLevel caps a submenu
 * by its menu and treats absent keys as open, while setPermissionLevel with cascading rewrites the
 * related entries as well. The tables use small hand-written maps for single rules and
 * uniformPermissionMap where every catalogue key has to be present. Keys outside the catalogue are
 * tested throughout, since they take no part in the menu rules.
 */
#include "records/access/Permissions.h"

#include <QtTest>

using namespace solvanta;

namespace {

PermissionMap mapOf(std::initializer_list<std::pair<const char *, int>> entries)
{
    PermissionMap map;
    for (const auto &[key, level] : entries)
        map.insert(QString::fromLatin1(key), level);
    return map;
}

} // namespace

Q_DECLARE_METATYPE(PermissionMap)

class TestPermissions : public QObject {
    Q_OBJECT

private slots:
    void catalogueShape()
    {
        const auto &catalog = permissionCatalog();
        // The 56 entries are the 13 menus counted below plus 43 submenus. A new entry changes this
        // number and the 57 in setAllKeepsForeignKeys.
        QCOMPARE(catalog.size(), 56);
        int menus = 0;
        QString currentMenu;
        for (const auto &def : catalog) {
            if (def.isMenu) {
                ++menus;
                // Remembering the latest menu lets the loop check order as well as naming:
                // "staff.roles" passes only while "staff" is the last menu seen.
                currentMenu = def.key;
                QVERIFY(def.parentKey.isEmpty());
                QVERIFY(!def.key.contains(QLatin1Char('.')));
            } else {
                // Each submenu follows its own menu directly.
                QCOMPARE(def.parentKey, currentMenu);
                QVERIFY(def.key.startsWith(currentMenu + QLatin1Char('.')));
            }
        }
        QCOMPARE(menus, 13);
        QCOMPARE(catalog.first().key, QStringLiteral("dashboard"));
        QCOMPARE(catalog.last().key, QStringLiteral("settings.security"));
        const PermissionDefinition *roles = findPermissionDefinition(QStringLiteral("staff.roles"));
        QVERIFY(roles);
        QCOMPARE(roles->title, QStringLiteral("Roles & Access Permissions"));
        QCOMPARE(roles->description,
                 QStringLiteral("Create custom roles and lock/unlock menus and read/write rules"));
        // Key lookup is case-sensitive, and an unmatched key gives a null pointer.
        QVERIFY(!findPermissionDefinition(QStringLiteral("Staff.roles")));
    }

    void levelNames_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("name");
        QTest::addRow("locked") << 0 << "Locked (Hidden)";
        QTest::addRow("view") << 1 << "View Only (Read)";
        QTest::addRow("full") << 2 << "Full Access (Read & Write)";
        // Levels outside 0 to 2 are named as view only, so an odd stored value is never shown as
        // full access or as locked.
        QTest::addRow("seven") << 7 << "View Only (Read)";
        QTest::addRow("negative") << -1 << "View Only (Read)";
    }
    void levelNames()
    {
        QFETCH(int, level);
        QFETCH(QString, name);
        QCOMPARE(accessLevelName(level), name);
    }

    void effectiveLevel_data()
    {
        // The expected value for a submenu is the lower of its own level and its menu's, with an
        // absent key counted as 2.
        QTest::addColumn<PermissionMap>("map");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("expected");
        QTest::addRow("empty map, menu") << PermissionMap() << "pos" << 2;
        QTest::addRow("empty map, submenu") << PermissionMap() << "pos.checkout" << 2;
        QTest::addRow("empty map, foreign key") << PermissionMap() << "custom.thing" << 2;
        QTest::addRow("locked menu locks absent submenu") << mapOf({{"pos", 0}}) << "pos.checkout" << 0;
        QTest::addRow("locked menu leaves other menus") << mapOf({{"pos", 0}}) << "inventory" << 2;
        QTest::addRow("submenu capped by menu")
            << mapOf({{"pos", 1}, {"pos.checkout", 2}}) << "pos.checkout" << 1;
        // The absent menu counts as 2, so the lower of 2 and 1 leaves the submenu at 1.
        QTest::addRow("submenu without menu") << mapOf({{"pos.checkout", 1}}) << "pos.checkout" << 1;
        QTest::addRow("menu absent reads full") << mapOf({{"pos.checkout", 1}}) << "pos" << 2;
        QTest::addRow("locked submenu under open menu")
            << mapOf({{"pos", 2}, {"pos.checkout", 0}}) << "pos.checkout" << 0;
        QTest::addRow("open menu over locked submenu")
            << mapOf({{"pos", 2}, {"pos.checkout", 0}}) << "pos" << 2;
        // The stored 2 has no effect under a locked menu, because the lower of 0 and 2 is 0.
        QTest::addRow("locked menu over open submenu")
            << mapOf({{"pos", 0}, {"pos.checkout", 2}}) << "pos.checkout" << 0;
        QTest::addRow("foreign key stored") << mapOf({{"custom.thing", 1}}) << "custom.thing" << 1;
        // The "pos." prefix alone does not make a submenu. This key is not in the catalogue, so
        // the lock on "pos" does not reach it.
        QTest::addRow("foreign key ignores locked prefix menu") << mapOf({{"pos", 0}}) << "pos.unknown" << 2;
        QTest::addRow("menu level returned unchanged") << mapOf({{"sync", 7}}) << "sync" << 7;
    }
    void effectiveLevel()
    {
        QFETCH(PermissionMap, map);
        QFETCH(QString, key);
        QFETCH(int, expected);
        QCOMPARE(permissionLevel(map, key), expected);
    }

    void cascade_data()
    {
        QTest::addColumn<PermissionMap>("start");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("level");
        QTest::addColumn<PermissionMap>("expectedEntries");

        const PermissionMap locked = uniformPermissionMap(0);
        const PermissionMap open = uniformPermissionMap(2);
        // Opening a menu for viewing only lowers submenus and never raises them, so those at 0
        // stay locked.
        QTest::addRow("view-only menu leaves locked submenus")
            << locked << "documents" << 1
            << mapOf({{"documents", 1}, {"documents.invoices", 0}, {"documents.payments", 0}});
        // Without this the submenu would stay unreachable, since a menu at 0 caps it to 0. The
        // menu rises only to the level needed, here 1.
        QTest::addRow("submenu raises its menu")
            << locked << "inventory.catalog" << 1 << mapOf({{"inventory", 1}, {"inventory.catalog", 1}});
        QTest::addRow("view-only menu lowers open submenus")
            << open << "sync" << 1
            << mapOf({{"sync", 1}, {"sync.monitor", 1}, {"sync.cloud", 1}, {"sync.backups", 1}});
        // The starting state comes from the function under test: closing "sync" to 1 brings its
        // submenus from 2 down to 1.
        PermissionMap syncViewOnly = open;
        setPermissionLevel(syncViewOnly, QStringLiteral("sync"), 1, true);
        QTest::addRow("reopened menu keeps view-only submenus")
            << syncViewOnly << "sync" << 2
            << mapOf({{"sync", 2}, {"sync.monitor", 1}, {"sync.cloud", 1}, {"sync.backups", 1}});
        // Here the menu is absent at the start, and setting it to 2 opens the locked submenu and
        // adds the missing ones. In the row above, submenus already at 1 keep that level.
        QTest::addRow("full menu opens locked and absent submenus")
            << mapOf({{"pos.catalog", 0}}) << "pos" << 2
            << mapOf({{"pos", 2}, {"pos.catalog", 2}, {"pos.checkout", 2}});
        QTest::addRow("locked menu locks every submenu")
            << open << "staff" << 0 << mapOf({{"staff", 0}, {"staff.roles", 0}, {"staff.payroll", 0}});
        // Once checkout drops to 0 no stored submenu is above 0, so the menu goes from 2 to 0 as
        // well.
        QTest::addRow("locking the last open submenu locks the menu")
            << mapOf({{"pos", 2}, {"pos.catalog", 0}, {"pos.checkout", 2}}) << "pos.checkout" << 0
            << mapOf({{"pos", 0}, {"pos.checkout", 0}});
        QTest::addRow("an open sibling keeps the menu")
            << mapOf({{"pos", 2}, {"pos.catalog", 1}, {"pos.checkout", 2}}) << "pos.checkout" << 0
            << mapOf({{"pos", 2}, {"pos.catalog", 1}, {"pos.checkout", 0}});
        // Read through permissionLevel, an absent sibling would count as 2. The cascade looks only
        // at stored entries, finds none open and locks the menu.
        QTest::addRow("an absent sibling does not count as open")
            << mapOf({{"pos", 2}}) << "pos.checkout" << 0 << mapOf({{"pos", 0}, {"pos.checkout", 0}});
        QTest::addRow("foreign key changes nothing else")
            << mapOf({{"pos", 1}}) << "pos.extra" << 0 << mapOf({{"pos", 1}, {"pos.extra", 0}});
        // Only 0, 1 and 2 cascade; a level such as 5 is stored as given and the submenu keeps its
        // 2.
        QTest::addRow("odd menu level touches no submenu")
            << mapOf({{"pos.catalog", 2}}) << "pos" << 5 << mapOf({{"pos", 5}, {"pos.catalog", 2}});
    }
    void cascade()
    {
        QFETCH(PermissionMap, start);
        QFETCH(QString, key);
        QFETCH(int, level);
        QFETCH(PermissionMap, expectedEntries);
        PermissionMap map = start;
        setPermissionLevel(map, key, level, true);
        // Only the listed entries are compared, so a row can name the few keys that matter. The
        // contains check comes first because value() returns 0 for a missing key, which would pass
        // as an expected lock.
        for (auto it = expectedEntries.cbegin(); it != expectedEntries.cend(); ++it) {
            QVERIFY2(map.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(map.value(it.key()), it.value());
        }
    }

    void withoutCascadeOnlyTheKeyChanges()
    {
        PermissionMap map = uniformPermissionMap(2);
        setPermissionLevel(map, QStringLiteral("pos"), 0, false);
        // The stored submenu level stays 2 while the effective level is already 0, because the cap
        // is applied on reading.
        QCOMPARE(map.value(QStringLiteral("pos.checkout")), 2);
        QCOMPARE(permissionLevel(map, QStringLiteral("pos.checkout")), 0);
    }

    void setAllKeepsForeignKeys()
    {
        PermissionMap map = mapOf({{"custom.thing", 1}});
        setAllPermissionLevels(map, 0);
        // The 56 catalogue keys are added next to the one foreign key, which keeps its level 1.
        QCOMPARE(map.size(), 57);
        QCOMPARE(map.value(QStringLiteral("custom.thing")), 1);
        QCOMPARE(map.value(QStringLiteral("settings.security")), 0);
        QCOMPARE(fullAccessPermissionMap(), uniformPermissionMap(2));
    }

    void submenusOfMenu_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("expected");
        // The list is compared in order, so it has to follow the catalogue's own sequence.
        QTest::addRow("staff") << "staff"
                               << QStringList{"staff.directory", "staff.cards",   "staff.attendance",
                                              "staff.tasks",     "staff.payroll", "staff.roles"};
        // Keys that are not menus, whether submenus or unknown, give an empty list.
        QTest::addRow("submenu key") << "staff.roles" << QStringList();
        QTest::addRow("foreign key") << "nothing" << QStringList();
    }
    void submenusOfMenu()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, expected);
        QStringList keys;
        for (const auto &def : submenuDefinitions(key))
            keys << def.key;
        QCOMPARE(keys, expected);
    }
};

QTEST_GUILESS_MAIN(TestPermissions)
#include "tst_permissions.moc"
