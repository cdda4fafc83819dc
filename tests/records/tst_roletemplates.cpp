/*
 * Checks the built-in role defaults, the slugs that select them and the JSON text that stores
 * permissions. A role name is reduced to a slug, the slug picks one of nine groups, and the group
 * gives a level from 0 to 2 for 56 menu and submenu keys. Reading stored text reconciles menus
 * with their submenus, so a few defaults come back changed. The last cases join these parts:
 * stored text decides a role's permissions, except for the built-in owner. The level columns and
 * the group slugs share one order and must change together.
 */
#include "records/access/RoleTemplates.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

using namespace solvanta;

namespace {

// Default levels per key, columns in group order: owner, manager, supervisor, cashier,
// accountant, hr_admin, storekeeper, auditor, other.
struct DefaultRow {
    // A key without a dot is a menu; a dotted key is a submenu of the menu named before the dot.
    const char *key;
    // Level 0 is locked, 1 is view only and 2 is full access.
    int levels[9];
};

// The table is written out by hand so that a changed default shows up as a failure. A new
// permission key needs a row here, and the expected counts of 56 further down must follow.
const DefaultRow kDefaults[] = {
    {"dashboard", {2, 2, 1, 0, 1, 0, 0, 1, 0}},
    {"dashboard.kpis", {2, 2, 0, 0, 0, 0, 0, 0, 0}},
    {"pos", {2, 2, 2, 2, 0, 0, 0, 0, 2}},
    {"pos.catalog", {2, 2, 2, 2, 0, 0, 0, 0, 2}},
    {"pos.checkout", {2, 2, 2, 2, 0, 0, 0, 0, 2}},
    {"inventory", {2, 2, 2, 0, 1, 0, 2, 1, 1}},
    {"inventory.catalog", {2, 2, 2, 0, 1, 0, 2, 1, 1}},
    {"inventory.categories", {2, 2, 2, 0, 0, 0, 2, 0, 0}},
    {"inventory.stock_adjust", {2, 2, 2, 0, 0, 0, 2, 0, 0}},
    {"documents", {2, 2, 2, 1, 2, 0, 1, 1, 0}},
    {"documents.invoices", {2, 2, 2, 1, 2, 0, 1, 0, 0}},
    {"documents.payments", {2, 2, 2, 0, 2, 0, 0, 0, 0}},
    {"accounting", {2, 2, 2, 0, 2, 0, 0, 1, 0}},
    {"accounting.expenses", {2, 2, 2, 0, 2, 0, 0, 0, 0}},
    {"accounting.vendors", {2, 2, 2, 0, 2, 0, 0, 0, 0}},
    {"accounting.coa", {2, 2, 0, 0, 2, 0, 0, 0, 0}},
    {"accounting.reconcile", {2, 2, 0, 0, 2, 0, 0, 0, 0}},
    {"accounting.quickbooks", {2, 2, 0, 0, 2, 0, 0, 0, 0}},
    {"customers", {2, 2, 2, 2, 1, 0, 0, 0, 1}},
    {"customers.directory", {2, 2, 2, 2, 1, 0, 0, 0, 1}},
    {"customers.campaigns", {2, 2, 0, 0, 0, 0, 0, 0, 0}},
    {"staff", {2, 2, 2, 0, 2, 2, 0, 1, 0}},
    {"staff.directory", {2, 2, 1, 0, 1, 2, 0, 0, 0}},
    {"staff.cards", {2, 2, 0, 0, 0, 2, 0, 0, 0}},
    {"staff.attendance", {2, 2, 2, 0, 1, 2, 0, 0, 0}},
    {"staff.tasks", {2, 2, 2, 0, 0, 2, 0, 0, 0}},
    {"staff.payroll", {2, 2, 0, 0, 2, 2, 0, 1, 0}},
    {"staff.roles", {2, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"reports", {2, 2, 2, 0, 2, 1, 1, 1, 0}},
    {"reports.register_xyz", {2, 2, 2, 0, 1, 0, 0, 1, 0}},
    {"reports.z_close", {2, 2, 2, 0, 0, 0, 0, 0, 0}},
    {"reports.financial", {2, 2, 0, 0, 2, 0, 0, 1, 0}},
    {"reports.operational", {2, 2, 1, 0, 2, 1, 1, 1, 0}},
    {"analytics", {2, 2, 0, 0, 2, 0, 0, 1, 0}},
    {"analytics.revenue", {2, 2, 0, 0, 2, 0, 0, 0, 0}},
    {"analytics.fx", {2, 2, 0, 0, 2, 0, 0, 0, 0}},
    {"sync", {2, 2, 0, 0, 0, 0, 0, 0, 0}},
    {"sync.monitor", {2, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"sync.cloud", {2, 2, 0, 0, 0, 0, 0, 0, 0}},
    {"sync.backups", {2, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"modules", {2, 2, 2, 2, 1, 0, 0, 1, 0}},
    {"modules.use", {2, 2, 2, 2, 1, 0, 0, 1, 0}},
    {"modules.manage", {2, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"devices", {2, 2, 2, 2, 1, 0, 0, 1, 0}},
    {"devices.capture", {2, 2, 2, 2, 0, 0, 0, 0, 0}},
    {"devices.cameras", {2, 2, 1, 0, 0, 0, 0, 1, 0}},
    {"devices.iot", {2, 2, 1, 0, 1, 0, 0, 1, 0}},
    {"devices.displays", {2, 2, 2, 1, 0, 0, 0, 0, 0}},
    {"devices.network", {2, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"settings", {2, 2, 0, 0, 0, 2, 0, 0, 0}},
    {"settings.business", {2, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"settings.hardware", {2, 2, 0, 0, 0, 0, 0, 0, 0}},
    {"settings.integrations", {2, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"settings.fiscal", {2, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"settings.numbering", {2, 1, 0, 0, 0, 2, 0, 0, 0}},
    {"settings.security", {2, 2, 0, 0, 0, 0, 0, 0, 0}},
};

// The position in this list is the column number in the table above. The ninth slug stands for any
// role without a group of its own.
const char *const kGroupSlugs[9] = {"owner",    "manager",     "supervisor", "cashier",         "accountant",
                                    "hr_admin", "storekeeper", "auditor",    "some_custom_role"};

// The column indexes the levels directly without a check, so it must lie between 0 and 8.
PermissionMap expectedDefaults(int column)
{
    PermissionMap map;
    for (const DefaultRow &row : kDefaults)
        map.insert(QString::fromLatin1(row.key), row.levels[column]);
    return map;
}

} // namespace

Q_DECLARE_METATYPE(PermissionMap)

class TestRoleTemplates : public QObject {
    Q_OBJECT

private slots:
    // Letters become lower case, a run of anything but ASCII letters and digits becomes one
    // underscore, and underscores at the ends are removed.
    void slugs_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("slug");
        QTest::addRow("two words") << "Store Supervisor"
                                   << "store_supervisor";
        QTest::addRow("ampersand") << "HR & Operations"
                                   << "hr_operations";
        // The blank, slash and blank between the words form one run and so give a single
        // underscore.
        QTest::addRow("slash") << "Owner / Administrator"
                               << "owner_administrator";
        QTest::addRow("hyphen") << "Read-Only Auditor"
                                << "read_only_auditor";
        QTest::addRow("surrounding blanks") << "  Cashier  "
                                            << "cashier";
        // When nothing is left after the clean-up, the slug is custom_role, so the result is not
        // empty.
        QTest::addRow("blank") << "   "
                               << "custom_role";
        QTest::addRow("empty") << ""
                               << "custom_role";
        QTest::addRow("punctuation only") << "&&/--"
                                          << "custom_role";
        // The accented letter is not turned into "e"; together with the blank after it, it forms
        // one run, giving caf_staff.
        QTest::addRow("non-ascii letters") << QString::fromUtf8("Caf\u00e9 Staff") << "caf_staff";
        QTest::addRow("digits kept") << "Shift 2 Lead"
                                     << "shift_2_lead";
        QTest::addRow("edge underscores") << "__admin__"
                                          << "admin";
    }
    void slugs()
    {
        QFETCH(QString, input);
        QFETCH(QString, slug);
        QCOMPARE(roleSlug(input), slug);
    }

    void defaultsMatchTable_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("column");
        // The nine group slugs are tested against their own columns first, and the aliases after
        // them.
        for (int column = 0; column < 9; ++column)
            QTest::addRow("%s", kGroupSlugs[column]) << QString::fromLatin1(kGroupSlugs[column]) << column;
        // Aliases and display names land in the same groups.
        QTest::addRow("admin") << "admin" << 0;
        QTest::addRow("super admin") << "Super Admin" << 0;
        QTest::addRow("owner display name") << "Owner / Administrator" << 0;
        QTest::addRow("general manager") << "General Manager" << 1;
        // Despite its name, this alias belongs to the supervisor group, column 2, and not to the
        // managers in column 1.
        QTest::addRow("store manager") << "store_manager" << 2;
        QTest::addRow("store supervisor name") << "Store Supervisor" << 2;
        QTest::addRow("pos cashier") << "pos_cashier" << 3;
        QTest::addRow("sales associate") << "Sales Associate" << 3;
        QTest::addRow("finance") << "Finance" << 4;
        QTest::addRow("hr") << "HR" << 5;
        QTest::addRow("hr display name") << "HR & Operations" << 5;
        QTest::addRow("warehouse") << "warehouse" << 6;
        QTest::addRow("inventory clerk") << "Inventory Clerk" << 6;
        QTest::addRow("viewer") << "viewer" << 7;
        QTest::addRow("read only auditor name") << "Read-Only Auditor" << 7;
        // A name with no usable characters gets the defaults of an unknown role, which are column
        // 8 and not all zeros.
        QTest::addRow("blank name") << "  " << 8;
        QTest::addRow("punctuation name") << "!!" << 8;
    }
    void defaultsMatchTable()
    {
        QFETCH(QString, role);
        QFETCH(int, column);
        const PermissionMap actual = defaultPermissionsForRole(role);
        const PermissionMap expected = expectedDefaults(column);
        // The loop below visits just the expected keys, so the size check is what catches an extra
        // one.
        QCOMPARE(actual.size(), 56);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(actual.value(it.key(), -1) == it.value(), qPrintable(it.key()));
    }

    void cashierLocksEightMenus()
    {
        // A menu at level 1, such as documents for the cashier, is open for viewing and does not
        // count as locked.
        const PermissionMap cashier = defaultPermissionsForRole(QStringLiteral("cashier"));
        QStringList locked;
        // Keys are collected in catalog order, so the comparison below also checks the order of
        // the menus.
        for (const auto &def : permissionCatalog()) {
            if (def.isMenu && cashier.value(def.key) == 0) locked << def.key;
        }
        QCOMPARE(locked, (QStringList{"dashboard", "inventory", "accounting", "staff", "reports", "analytics",
                                      "sync", "settings"}));
    }

    void templates()
    {
        const std::vector<StaffRole> roles = builtInRoleTemplates(QStringLiteral("tenant-1"));
        QCOMPARE(int(roles.size()), 8);
        const QStringList slugs = {"owner",      "manager",  "supervisor",  "cashier",
                                   "accountant", "hr_admin", "storekeeper", "auditor"};
        const QStringList names = {
            "Owner / Administrator", "General Manager", "Store Supervisor", "Cashier", "Accountant",
            "HR & Operations",       "Storekeeper",     "Read-Only Auditor"};
        QCOMPARE(builtInRoleSlugs(), slugs);
        // The stamp must be in UTC with whole seconds; a fraction or an offset in place of the Z
        // would not match.
        const QRegularExpression secondStamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));
        // Ids go into a set, so a repeated one would leave fewer than eight.
        QSet<QString> ids;
        int systemRoles = 0;
        for (int i = 0; i < int(roles.size()); ++i) {
            const StaffRole &role = roles.at(i);
            QCOMPARE(role.slug, slugs.at(i));
            QCOMPARE(role.name, names.at(i));
            QCOMPARE(role.tenant_id, QStringLiteral("tenant-1"));
            // All templates of one call carry the same stamp, which a clock read per role could
            // not promise.
            QCOMPARE(role.updated_at, roles.front().updated_at);
            QVERIFY2(secondStamp.match(role.updated_at).hasMatch(), qPrintable(role.updated_at));
            // Thirty-six characters is a UUID with hyphens but without the braces that Qt adds by
            // default.
            QCOMPARE(role.id.size(), 36);
            QVERIFY(!role.id.contains(QLatin1Char('{')));
            ids.insert(role.id);
            systemRoles += role.is_system ? 1 : 0;
            // The stored text must be exactly what the writer makes from the defaults of the
            // role's own slug, so templates and defaults cannot drift apart.
            QCOMPARE(role.permissions_json, permissionMapToJson(defaultPermissionsForRole(role.slug)));
        }
        QCOMPARE(ids.size(), 8);
        // Together with the next check this makes the first role, the owner, the one system role.
        QCOMPARE(systemRoles, 1);
        QVERIFY(roles.front().is_system);
        QCOMPARE(
            roles.at(3).description,
            QStringLiteral(
                "Point of Sale checkout, receipt reprints, and customer directory only (7 menus locked)"));
        // A second call for the same tenant creates new ids, so calling it again does not give
        // back the same roles.
        QVERIFY(builtInRoleTemplates(QStringLiteral("tenant-1")).front().id != roles.front().id);
    }

    void departments()
    {
        // The order of the names is part of the check, not just their presence.
        QCOMPARE(defaultDepartmentNames(),
                 (QStringList{"Management & Executive", "Sales & Point of Sale", "Inventory & Warehouse",
                              "Finance & Accounts", "Human Resources & Admin", "Customer Support",
                              "Operations & Logistics", "IT & Technical"}));
    }

    void jsonWriter()
    {
        PermissionMap map;
        // Keys are added in reverse alphabetical order on purpose: the writer must return them
        // sorted and without spaces, so that equal maps give equal text.
        map.insert(QStringLiteral("pos"), 2);
        map.insert(QStringLiteral("dashboard"), 0);
        QCOMPARE(permissionMapToJson(map), QStringLiteral("{\"dashboard\":0,\"pos\":2}"));
        QCOMPARE(permissionMapToJson(PermissionMap()), QStringLiteral("{}"));
    }

    void jsonReader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<int>>("levels");

        // The probe takes one menu with both its submenus, to see levels move between them, and
        // two unrelated keys that must stay at 0.
        const QStringList probe = {"pos", "pos.catalog", "pos.checkout", "dashboard", "settings.security"};
        // A stored map that says nothing grants nothing.
        QTest::addRow("empty text") << "" << probe << QList<int>{0, 0, 0, 0, 0};
        QTest::addRow("blank text") << "   " << probe << QList<int>{0, 0, 0, 0, 0};
        QTest::addRow("not json") << "{oops" << probe << QList<int>{0, 0, 0, 0, 0};
        QTest::addRow("garbage") << "garbage" << probe << QList<int>{0, 0, 0, 0, 0};
        QTest::addRow("null") << "null" << probe << QList<int>{0, 0, 0, 0, 0};
        QTest::addRow("array") << "[\"pos\"]" << probe << QList<int>{0, 0, 0, 0, 0};
        QTest::addRow("empty array") << "[]" << probe << QList<int>{0, 0, 0, 0, 0};
        QTest::addRow("empty object") << "{}" << probe << QList<int>{0, 0, 0, 0, 0};
        QTest::addRow("empty groups")
            << "{\"menus\":{},\"submenus\":{}}" << probe << QList<int>{0, 0, 0, 0, 0};
        // Keys outside the catalog are ignored and do not appear in the result.
        QTest::addRow("only foreign members")
            << "{\"custom\":2,\"x.y\":1}" << probe << QList<int>{0, 0, 0, 0, 0};
        // Submenus the text does not mention take the level of a fully open menu, so "pos" at 2
        // gives 2, 2, 2.
        QTest::addRow("menu without submenus opens them")
            << "{\"pos\":2}" << probe << QList<int>{2, 2, 2, 0, 0};
        // Level 1 is not passed down. Both submenus stay at 0, and a menu with no open submenu is
        // then locked too.
        QTest::addRow("view-only menu without submenus ends locked")
            << "{\"pos\":1}" << probe << QList<int>{0, 0, 0, 0, 0};
        // Submenus stated as 0 are not overruled by the menu; with both locked, the menu drops
        // from 2 to 0.
        QTest::addRow("open menu with locked submenus ends locked")
            << "{\"pos\":2,\"pos.catalog\":0,\"pos.checkout\":0}" << probe << QList<int>{0, 0, 0, 0, 0};
        // The menu is raised to 1 to match its open submenu, while the sibling stays at 0.
        QTest::addRow("submenu opens absent menu")
            << "{\"pos.checkout\":1}" << probe << QList<int>{1, 0, 1, 0, 0};
        // An explicit 0 on the menu does not hold against an open submenu, which lifts it to 1.
        QTest::addRow("submenu opens locked menu")
            << "{\"pos\":0,\"pos.checkout\":1}" << probe << QList<int>{1, 0, 1, 0, 0};
        // The grouped 2 replaces the flat 0. Checkout keeps its own 1, and the catalog, not
        // mentioned, takes 2 from the menu.
        QTest::addRow("grouped overrides flat")
            << "{\"pos\":0,\"menus\":{\"pos\":2},\"submenus\":{\"pos.checkout\":1}}" << probe
            << QList<int>{2, 2, 1, 0, 0};
        // A "menus" member of the wrong type is skipped without spoiling the flat keys beside it.
        QTest::addRow("grouped member not an object")
            << "{\"menus\":[1],\"pos\":2}" << probe << QList<int>{2, 2, 2, 0, 0};
        // The 7 is cut to 2 first and then opens the submenus like an ordinary 2.
        QTest::addRow("level clamped high") << "{\"pos\":7}" << probe << QList<int>{2, 2, 2, 0, 0};
        // The -3 counts as 0 for that submenu alone; its sibling still takes 2 from the menu.
        QTest::addRow("negative level")
            << "{\"pos\":2,\"pos.catalog\":-3}" << probe << QList<int>{2, 0, 2, 0, 0};
        // A level must be a whole JSON number: the text "2", 1.5 and true all count as 0, with no
        // conversion or rounding.
        QTest::addRow("level as text") << "{\"pos\":\"2\"}" << probe << QList<int>{0, 0, 0, 0, 0};
        QTest::addRow("fractional level") << "{\"pos\":1.5}" << probe << QList<int>{0, 0, 0, 0, 0};
        QTest::addRow("boolean level") << "{\"pos\":true}" << probe << QList<int>{0, 0, 0, 0, 0};
    }
    void jsonReader()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, keys);
        QFETCH(QList<int>, levels);
        const PermissionMap map = permissionMapFromJson(text);
        // The reader fills in the whole catalog whatever the text holds, so callers get a level
        // for each known key.
        QCOMPARE(map.size(), 56);
        for (int i = 0; i < keys.size(); ++i)
            QVERIFY2(map.value(keys.at(i), -1) == levels.at(i), qPrintable(keys.at(i)));
    }

    void defaultsRoundTrip_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QStringList>("menusLockedOnReread");
        // For these roles, each open menu has at least one open submenu, so reading changes
        // nothing.
        for (const char *slug :
             {"owner", "manager", "cashier", "hr_admin", "storekeeper", "some_custom_role"})
            QTest::addRow("%s", slug) << QString::fromLatin1(slug) << QStringList();
        // The supervisor has dashboard at 1 but dashboard.kpis at 0, so reading locks the menu.
        QTest::addRow("supervisor") << "supervisor" << QStringList{"dashboard"};
        QTest::addRow("accountant") << "accountant" << QStringList{"dashboard"};
        // The auditor may view these four menus while all their submenus are locked, so the four
        // end at 0 after reading.
        QTest::addRow("auditor") << "auditor"
                                 << QStringList{"dashboard", "documents", "accounting", "analytics"};
    }
    void defaultsRoundTrip()
    {
        QFETCH(QString, slug);
        QFETCH(QStringList, menusLockedOnReread);
        PermissionMap expected = defaultPermissionsForRole(slug);
        for (const QString &menu : menusLockedOnReread) {
            // This first confirms that the default really is 1, so a row that has become outdated
            // fails here instead of being quietly patched.
            QCOMPARE(expected.value(menu), 1);
            expected.insert(menu, 0);
        }
        QCOMPARE(permissionMapFromJson(permissionMapToJson(defaultPermissionsForRole(slug))), expected);
    }

    void storedTextThatSaysNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addRow("empty") << "" << false;
        QTest::addRow("blank") << " \n " << false;
        QTest::addRow("not json") << "{\"pos\":" << false;
        QTest::addRow("array") << "[]" << false;
        QTest::addRow("number") << "2" << false;
        // An object without members counts as saying nothing, just like blank or broken text.
        QTest::addRow("empty object") << "{}" << false;
        QTest::addRow("flat map") << "{\"pos\":1}" << true;
        // A member with an unknown key is enough to make the text readable, even though it grants
        // nothing.
        QTest::addRow("only foreign members") << "{\"x\":2}" << true;
    }
    void storedTextThatSaysNothing()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QCOMPARE(parseStoredPermissionMap(text).has_value(), readable);
    }

    // A role's stored text that is blank or unreadable never opens everything.
    void storedRolePermissions_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("system");
        QTest::addColumn<QString>("json");
        QTest::addColumn<PermissionMap>("expected");

        // Three clearly different maps make it plain which source was used: full access, nothing
        // at all, or the stored text.
        const PermissionMap full = fullAccessPermissionMap();
        const PermissionMap locked = uniformPermissionMap(0);
        const PermissionMap cashier = defaultPermissionsForRole(QStringLiteral("cashier"));
        const QString cashierJson = permissionMapToJson(cashier);
        // For the built-in owner the stored text is not consulted, so an edited or blank text
        // cannot lock the owner out.
        QTest::addRow("built-in owner ignores its text") << "owner" << true << cashierJson << full;
        QTest::addRow("built-in owner with blank text") << "owner" << true << "" << full;
        // The slug says manager but the text holds cashier levels, and the text wins.
        QTest::addRow("stored map applies") << "manager" << false << cashierJson << cashier;
        // No template stands in for a map that says nothing: the role grants nothing until edited.
        QTest::addRow("built-in slug, blank text") << "cashier" << false << "" << locked;
        QTest::addRow("built-in slug, unreadable text") << "cashier" << false << "not json" << locked;
        QTest::addRow("built-in slug, empty object") << "cashier" << false << "{}" << locked;
        QTest::addRow("manager slug, blank text") << "manager" << false << "" << locked;
        // The system flag is not enough by itself. Full access needs the slug "owner" as well, so
        // "admin" with blank text grants nothing.
        QTest::addRow("flagged built in, admin slug") << "admin" << true << "" << locked;
        QTest::addRow("flagged built in, super_admin slug, stored map")
            << "super_admin" << true << cashierJson << cashier;
        QTest::addRow("flagged built in, cashier slug, blank text") << "cashier" << true << "" << locked;
        QTest::addRow("custom slug, blank text") << "night_shift" << false << "  " << locked;
        QTest::addRow("custom slug, array text") << "night_shift" << false << "[1,2]" << locked;
        QTest::addRow("alias slug has no template") << "general_manager" << false << "" << locked;
        QTest::addRow("custom role with reserved slug, stored map")
            << "admin" << false << cashierJson << cashier;
        // The slug is not enough by itself either: without the system flag, an "owner" with blank
        // text stays locked.
        QTest::addRow("custom role with reserved slug, blank text") << "owner" << false << "" << locked;
        QTest::addRow("custom super_admin, unreadable") << "super_admin" << false << "{" << locked;
    }
    void storedRolePermissions()
    {
        QFETCH(QString, slug);
        QFETCH(bool, system);
        QFETCH(QString, json);
        QFETCH(PermissionMap, expected);
        StaffRole role;
        role.slug = slug;
        role.is_system = system;
        role.permissions_json = json;
        // The namespace is needed because this test slot has the same name and would otherwise
        // hide the function being tested.
        QCOMPARE(solvanta::storedRolePermissions(role), expected);
    }
};

// No display is needed, since the guiless main creates just a QCoreApplication.
QTEST_GUILESS_MAIN(TestRoleTemplates)
#include "tst_roletemplates.moc"
