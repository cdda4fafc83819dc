/*
 * Checks how a role reference and a role name are matched against a list of roles, and which slug,
 * display name and permissions result. The sample list feeds the two tables, while separate cases
 * use an empty list or build their own to test matching order and reserved slugs. Text that
 * matches no role can still give a slug and a display name. Permissions instead report the miss
 * and leave the caller's map as it was, so the returned flag must be read before the map.
 */
#include "records/access/RoleResolution.h"
#include "records/access/RoleTemplates.h"

#include <QtTest>

using namespace solvanta;

namespace {

StaffRole role(const QString &id, const QString &name, const QString &slug, const QString &json = QString(),
               bool system = false)
{
    StaffRole r;
    r.id = id;
    r.name = name;
    r.slug = slug;
    r.permissions_json = json;
    r.is_system = system;
    return r;
}

// System roles first, then by name, as the roles list comes from the vault.
std::vector<StaffRole> sampleRoles()
{
    // The stored texts are chosen to tell the sources apart: the owner's text denies the till yet
    // must be ignored, and the storekeeper's is blank although its slug has built-in defaults.
    return {role("r-owner", "Owner / Administrator", "owner", "{\"pos\":0}", true),
            role("r-cashier", "Cashier", "cashier", "{\"pos\":2}"),
            role("r-night", "Night Shift", "night_shift", "{\"documents\":1,\"documents.invoices\":1}"),
            role("r-store", "Storekeeper", "storekeeper", "")};
}

} // namespace

// Without this registration a PermissionMap could not be used as a column type in the test tables.
Q_DECLARE_METATYPE(PermissionMap)

class TestRoleResolution : public QObject {
    Q_OBJECT

private slots:
    void slugAndName_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("display");
        QTest::addRow("by id") << "r-night"
                               << ""
                               << "night_shift"
                               << "Night Shift";
        // Blanks around the reference are trimmed before it is compared with the ids.
        QTest::addRow("id with blanks") << "  r-night "
                                        << ""
                                        << "night_shift"
                                        << "Night Shift";
        // The reference equals no id or name, but its slug form, night_shift, equals the role's
        // slug.
        QTest::addRow("by slug of reference") << "Night-Shift"
                                              << ""
                                              << "night_shift"
                                              << "Night Shift";
        QTest::addRow("by name ignoring case") << "CASHIER"
                                               << ""
                                               << "cashier"
                                               << "Cashier";
        // The reference leads nowhere, so the separate role name decides, again ignoring case.
        QTest::addRow("by role name argument") << "deleted-role-id"
                                               << "night shift"
                                               << "night_shift"
                                               << "Night Shift";
        QTest::addRow("owner display name") << ""
                                            << "owner / administrator"
                                            << "owner"
                                            << "Owner / Administrator";
        // With no role found, the given name is trimmed for display and turned into a slug, and
        // the unmatched reference is not shown.
        QTest::addRow("no match uses name") << "gone"
                                            << " Floor Lead "
                                            << "floor_lead"
                                            << "Floor Lead";
        // The display name raises just the first letter and keeps the underscore.
        QTest::addRow("no match uses reference") << "hr_admin"
                                                 << ""
                                                 << "hr_admin"
                                                 << "Hr_admin";
        // A blank reference and name give an empty slug, not custom_role, though the display name
        // still becomes "Staff".
        QTest::addRow("nothing given") << " "
                                       << ""
                                       << ""
                                       << "Staff";
        // Text is present here but has no letters or digits, so the slug falls back to
        // custom_role.
        QTest::addRow("punctuation name") << ""
                                          << "&&"
                                          << "custom_role"
                                          << "&&";
    }
    void slugAndName()
    {
        QFETCH(QString, ref);
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QFETCH(QString, display);
        const auto roles = sampleRoles();
        QCOMPARE(resolveRoleSlug(roles, ref, name), slug);
        QCOMPARE(resolveRoleDisplayName(roles, ref, name), display);
    }

    void emptyListFallbacks()
    {
        QCOMPARE(resolveRoleDisplayName({}, QStringLiteral("hr_admin"), QString()),
                 QStringLiteral("Hr_admin"));
        QCOMPARE(resolveRoleDisplayName({}, QString(), QString()), QStringLiteral("Staff"));
        QCOMPARE(resolveRoleSlug({}, QString(), QString()), QString());
    }

    // Roles are tried one by one: a name match of an earlier role wins over a later id match.
    void earlierRoleWinsByName()
    {
        // The first role is named "r-2", which is also the id of the second. Looking through all
        // ids before any names would return "second".
        const std::vector<StaffRole> roles = {role("a", "r-2", "first"), role("r-2", "Second", "second")};
        QCOMPARE(resolveRoleSlug(roles, QStringLiteral("r-2"), QString()), QStringLiteral("first"));
    }

    void permissions_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<PermissionMap>("expected");
        QTest::addRow("built-in owner opens everything") << "owner"
                                                         << "" << true << fullAccessPermissionMap();
        QTest::addRow("stored map") << "r-night"
                                    << "" << true
                                    << permissionMapFromJson("{\"documents\":1,\"documents.invoices\":1}");
        QTest::addRow("blank text of built-in slug grants nothing") << "Storekeeper"
                                                                    << "" << true << uniformPermissionMap(0);
        QTest::addRow("no match") << "nobody"
                                  << "" << false << PermissionMap();
    }
    void permissions()
    {
        QFETCH(QString, ref);
        QFETCH(QString, name);
        QFETCH(bool, matched);
        QFETCH(PermissionMap, expected);
        PermissionMap out;
        // This marker shows what happens to the map: a match must replace its contents entirely,
        // and a miss must leave it alone.
        out.insert(QStringLiteral("untouched"), 1);
        QCOMPARE(resolveRolePermissions(sampleRoles(), ref, name, out), matched);
        if (matched)
            QCOMPARE(out, expected);
        else
            QCOMPARE(out.value(QStringLiteral("untouched")), 1);
    }

    // Only a built-in role may open everything by its slug.
    void customRoleWithReservedSlugUsesItsOwnMap()
    {
        const std::vector<StaffRole> roles = {role("x", "Admin", "admin", "{\"pos\":2}")};
        PermissionMap out;
        QVERIFY(resolveRolePermissions(roles, QStringLiteral("Admin"), QString(), out));
        QCOMPARE(out, permissionMapFromJson(QStringLiteral("{\"pos\":2}")));
        // The custom role has the slug "admin" but no system flag, so menus its own text does not
        // mention stay locked.
        QCOMPARE(permissionLevel(out, QStringLiteral("settings")), 0);
    }
};

QTEST_GUILESS_MAIN(TestRoleResolution)
#include "tst_roleresolution.moc"
