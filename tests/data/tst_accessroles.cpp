/*
 * Runs a freshly opened vault through its role, staff, department and position calls, then reads
 * back the stored rows, the outbox and the emitted signals. Tests opened with open() start from
 * eight seeded roles and an owner as operator, while those opened with openFor() start with no
 * roles or departments. Access is followed from a staff member or a previewed role, through the
 * role's stored permission map, to currentPermissions(). Where the current operator may not change
 * roles, a test calls actAs() with full access before the change and actAsSignedInOperator() after
 * it, so that later reads resolve the real operator again.
 */
#include "FreshVault.h"
#include "data/VaultDatabase.h"
#include "records/StaffRecords.h"
#include "records/access/Permissions.h"
#include "platform/access/RoleTemplates.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// Leaves id, slug and is_system at their defaults, so saveRole has to derive the slug from the
// name. A test that must point at the role later, from a staff member or a preview, sets the id
// itself before saving. Without json the role has no stored map, which reads as level 0 on each
// key.
StaffRole customRole(const QString &tenant, const QString &name, const QString &json = QString())
{
    StaffRole r;
    r.tenant_id = tenant;
    r.name = name;
    r.permissions_json = json;
    return r;
}

// The result points into the vector passed in, so that vector must be a local that outlives the
// pointer; the result of listRoles() passed directly would be gone by the next statement. Gives
// nullptr when no role has the slug.
const StaffRole *roleBySlug(const std::vector<StaffRole> &roles, const QString &slug)
{
    for (const StaffRole &r : roles) {
        if (r.slug == slug) return &r;
    }
    return nullptr;
}

} // namespace

// Each test builds its own vault, so no state passes between tests and their order does not
// matter. A slot ending in _data fills the rows for the slot of the same name, which then runs
// once per row.
class TestAccessRoles : public QObject {
    Q_OBJECT

private slots:
    // Checks the seeding twice: on an empty vault, and again when the same vault is opened a
    // second time.
    void openSeedsBuiltInRolesAndDepartments()
    {
        FreshVault<VaultDatabase> fresh;
        // open() returns an error text, so an empty result means success. QVERIFY2 leaves the test
        // at once on failure, which keeps the later lines from reading a vault that did not open.
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QString tenant = fresh->currentTenantId();
        const auto roles = fresh->listRoles(tenant);
        QCOMPARE(int(roles.size()), 8);
        // Built-in (system) role first, then by name.
        QStringList names;
        for (const StaffRole &r : roles)
            names << r.name;
        // The owner leads although "Accountant" sorts before it. Among the rest a space sorts
        // before a letter, so "Store Supervisor" comes ahead of "Storekeeper".
        QCOMPARE(names,
                 (QStringList{"Owner / Administrator", "Accountant", "Cashier", "General Manager",
                              "HR & Operations", "Read-Only Auditor", "Store Supervisor", "Storekeeper"}));
        QVERIFY(roles.front().is_system);
        // Seeding also writes the marker of the one-time permission reset, so a later
        // ensureBuiltInRoles() does not put edited built-in roles back to their defaults;
        // oneTimePermissionReset covers the tenants that lack it.
        QCOMPARE(fresh->readSecureValue(QStringLiteral("rbac_v3_migrated:") + tenant),
                 QStringLiteral("true"));
        QCOMPARE(int(fresh->listDepartments(tenant).size()), 8);
        // Seeding is not pushed to the cloud, and a second open adds nothing.
        QVERIFY(fresh->listOutbox(tenant, true).empty());
        // The second open finds the first one's rows. Seeding that did not look for them would
        // give 16 roles and 16 departments.
        fresh.recreate();
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        QCOMPARE(int(fresh->listRoles(tenant).size()), 8);
        QCOMPARE(int(fresh->listDepartments(tenant).size()), 8);
    }

    // Follows one role through the save: the stored row, the two signals, the outbox entry, and
    // then a refused move to another business.
    void saveRole()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.openFor(QStringLiteral("t-1")).isEmpty(), qPrintable(fresh.lastError));
        // The spies are attached after opening, so they count the save's signals and none from the
        // opening.
        QSignalSpy perms(fresh.get(), &VaultDatabase::permissionsChanged);
        QSignalSpy committed(fresh.get(), &VaultDatabase::vaultCommitted);
        StaffRole role = customRole(QStringLiteral("t-1"), QStringLiteral("Shift Supervisor"),
                                    QStringLiteral("{\"pos\":2}"));
        // A time already set on the record is stored as given rather than replaced by the time of
        // saving.
        role.updated_at = QStringLiteral("2020-01-01T00:00:00.000Z");
        // The second argument queues the change for the cloud; saves made with false leave the
        // outbox as it was.
        QVERIFY(fresh->saveRole(role, true));
        QCOMPARE(perms.count(), 1);
        // The outer first() is the first emission and the inner one its first argument, the
        // message text.
        QCOMPARE(committed.first().first().toString(), QStringLiteral("Role permissions saved"));
        const auto roles = fresh->listRoles(QStringLiteral("t-1"));
        QCOMPARE(int(roles.size()), 1);
        // The slug was left empty, so it comes from the name: lower case, with the blank turned
        // into an underscore.
        QCOMPARE(roles.front().slug, QStringLiteral("shift_supervisor"));
        QCOMPARE(roles.front().updated_at, QStringLiteral("2020-01-01T00:00:00.000Z"));
        QCOMPARE(roles.front().permissions_json, QStringLiteral("{\"pos\":2}"));

        const auto outbox = fresh->listOutbox(QStringLiteral("t-1"), true);
        QCOMPARE(int(outbox.size()), 1);
        QCOMPARE(outbox.front().entity_type, QStringLiteral("role"));
        const QJsonObject payload = QJsonDocument::fromJson(outbox.front().payload.toUtf8()).object();
        // QJsonObject returns its keys in alphabetical order, so the expected list must be
        // alphabetical too. The payload carries neither the role's id nor its tenant.
        QCOMPARE(payload.keys(),
                 (QStringList{"description", "is_system", "name", "permissions_json", "slug"}));
        // The flag has to travel as a JSON boolean, not as the number 0 or 1.
        QVERIFY(payload.value(QStringLiteral("is_system")).isBool());

        // An update never replaces the business: naming another one, it is refused.
        StaffRole moved = roles.front();
        // The copy was read back from the vault and so carries the stored id; with another tenant
        // on it, the save would take the row away from t-1.
        moved.tenant_id = QStringLiteral("t-2");
        moved.name = QStringLiteral("Shift Lead");
        QVERIFY(!fresh->saveRole(moved, false));
        // Both businesses are read, since a refused save must neither rename the row in t-1 nor
        // create one in t-2.
        QCOMPARE(fresh->listRoles(QStringLiteral("t-1")).front().name, QStringLiteral("Shift Supervisor"));
        QVERIFY(fresh->listRoles(QStringLiteral("t-2")).empty());
    }

    // Each row gives the name, slug and flag asked for, and the slug that must be stored. "Admin"
    // would become "admin", which is reserved, so it is stored as "custom_admin"; "Owner /
    // Administrator" becomes "owner_administrator", which is not reserved and gets no prefix.
    void reservedSlugs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("system");
        QTest::addColumn<QString>("storedSlug");
        QTest::addRow("custom Admin") << "Admin"
                                      << "" << false << "custom_admin";
        QTest::addRow("custom Owner") << "Owner"
                                      << "" << false << "custom_owner";
        QTest::addRow("custom Super Admin") << "Super Admin"
                                            << "" << false << "custom_super_admin";
        // A slug given on the record is used in place of the name: "Boss" does not become "boss",
        // and the reserved "owner" gets the prefix.
        QTest::addRow("explicit owner slug on a custom role") << "Boss"
                                                              << "owner" << false << "custom_owner";
        QTest::addRow("owner-like name that opens nothing") << "Owner / Administrator"
                                                            << "" << false << "owner_administrator";
        // The built-in flag of a record is not believed: only the roles this desk seeds are built in.
        QTest::addRow("record claiming to be the built-in owner") << "Owner / Administrator"
                                                                  << "owner" << true << "custom_owner";
    }
    void reservedSlugs()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QFETCH(bool, system);
        QFETCH(QString, storedSlug);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.openFor(QStringLiteral("t-1")).isEmpty(), qPrintable(fresh.lastError));
        StaffRole role = customRole(QStringLiteral("t-1"), name);
        role.slug = slug;
        role.is_system = system;
        // A reserved slug is no reason to refuse the save: the role is accepted and stored under
        // another slug.
        QVERIFY(fresh->saveRole(role, false));
        // front() is the role just saved, as openFor() left the tenant without any.
        QCOMPARE(fresh->listRoles(QStringLiteral("t-1")).front().slug, storedSlug);
        QVERIFY(!fresh->listRoles(QStringLiteral("t-1")).front().is_system);
    }

    // The owner role this desk seeded stays built in when the roles editor saves it again.
    void seededOwnerStaysBuiltIn()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QString tenant = fresh->currentTenantId();
        // Built-in roles are listed first, so front() is the seeded owner. The copy keeps its
        // stored id, which makes the save below an update of that row.
        StaffRole owner = fresh->listRoles(tenant).front();
        QCOMPARE(owner.slug, QStringLiteral("owner"));
        owner.description = QStringLiteral("The shop's owner");
        owner.is_system = false; // an editor's copy that lost the flag changes nothing
        QVERIFY(fresh->saveRole(owner, false));
        const StaffRole stored = fresh->listRoles(tenant).front();
        // The same id shows that the seeded row was updated, not that a second owner was added in
        // front of it.
        QCOMPARE(stored.id, owner.id);
        QVERIFY(stored.is_system);
        QCOMPARE(stored.slug, QStringLiteral("owner"));
        QCOMPARE(stored.description, QStringLiteral("The shop's owner"));
    }

    // A role that arrives from a sync, an import or a restore marked built in with an all-access
    // slug is a custom role: its members get its stored map only, and it can be deleted.
    void builtInClaimFromOutsideIsNotTrusted()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QString tenant = fresh->currentTenantId();
        StaffRole pulled = customRole(tenant, QStringLiteral("Admin"), QStringLiteral("{\"pos\":2}"));
        // The id is set here because the staff member below refers to the role by it.
        pulled.id = QStringLiteral("r-pulled");
        pulled.slug = QStringLiteral("admin");
        pulled.is_system = true;
        QVERIFY(fresh->saveRole(pulled, false));
        StaffMember m;
        m.id = QStringLiteral("m-1");
        m.tenant_id = tenant;
        m.name = QStringLiteral("Amina");
        m.role_id = QStringLiteral("r-pulled");
        QVERIFY(fresh->saveStaffMember(m, false));
        // From here the current permissions are those of member m-1, resolved through the pulled
        // role.
        fresh->setActiveOperatorStaffId(QStringLiteral("m-1"));
        // The expected map goes through the same parser as the stored one, so keys that the parser
        // derives from "pos" are present on both sides.
        QCOMPARE(fresh->currentPermissions(), permissionMapFromJson(QStringLiteral("{\"pos\":2}")));
        QCOMPARE(fresh->currentRoleSlug(), QStringLiteral("custom_admin"));
        // The owner deletes it (the member may not).
        fresh->actAs(fullAccessPermissionMap());
        QVERIFY(fresh->deleteRole(tenant, QStringLiteral("r-pulled")));
        fresh->actAsSignedInOperator();
        // The count is back at the eight seeded roles, so the pulled role is gone even though it
        // was saved with the built-in flag.
        QCOMPARE(int(fresh->listRoles(tenant).size()), 8);
    }

    // Members of a deleted role keep its id and name, and get nothing until an owner assigns a
    // role; a role named "Admin" does not open everything once it is gone.
    void deletedRoleLeavesItsMembersLocked_data()
    {
        // The first two names would give reserved slugs; "Night Shift" is an ordinary name that
        // must behave in the same way.
        QTest::addColumn<QString>("roleName");
        QTest::addRow("custom Admin") << "Admin";
        QTest::addRow("custom Owner") << "Owner";
        QTest::addRow("custom Manager") << "Manager";
        QTest::addRow("custom Night Shift") << "Night Shift";
    }
    void deletedRoleLeavesItsMembersLocked()
    {
        QFETCH(QString, roleName);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QString tenant = fresh->currentTenantId();
        StaffRole role = customRole(tenant, roleName,
                                    QStringLiteral("{\"pos\":2,\"customers\":1,\"customers.directory\":1}"));
        role.id = QStringLiteral("r-custom");
        QVERIFY(fresh->saveRole(role, false));
        StaffMember m;
        m.id = QStringLiteral("m-1");
        m.tenant_id = tenant;
        m.name = QStringLiteral("Amina");
        m.role_id = role.id;
        m.role_name = roleName;
        QVERIFY(fresh->saveStaffMember(m, false));
        // The profile id "staff:" plus the member's id signs that member in. This is another route
        // to the operator than setActiveOperatorStaffId(), and actAsSignedInOperator() returns to
        // it after the deletion.
        UserProfile staffLogin = fresh->loadUserProfile();
        staffLogin.id = QStringLiteral("staff:m-1");
        fresh->saveUserProfile(staffLogin);

        // Counts the catalogue keys with a level above 0. It asks the vault again on each call, so
        // it follows the deletion.
        auto openKeys = [&] {
            int open = 0;
            const PermissionMap map = fresh->currentPermissions();
            for (const PermissionDefinition &def : permissionCatalog())
                open += permissionLevel(map, def.key) > 0 ? 1 : 0;
            return open;
        };
        // Three stored entries open five catalogue keys, because an entry such as "pos" also
        // reaches keys below it, for example pos.checkout. The count before the deletion shows
        // that the 0 afterwards is a real loss of access.
        QCOMPARE(openKeys(), 5);
        // The owner deletes the role (its member may not).
        fresh->actAs(fullAccessPermissionMap());
        QVERIFY(fresh->deleteRole(tenant, role.id));
        fresh->actAsSignedInOperator();
        // The member still names the deleted role, and that leads to level 0 on each key, not to
        // the defaults of a built-in role with a similar name.
        QCOMPARE(fresh->currentPermissions(), uniformPermissionMap(0));
        QCOMPARE(openKeys(), 0);
    }

    // A custom role named like an all-access role works with its own stored map only.
    void customAdminRoleIsNotFullAccess()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QString tenant = fresh->currentTenantId();
        // No permission map is passed, so nothing but the name "Admin" could open anything.
        StaffRole blank = customRole(tenant, QStringLiteral("Admin"));
        blank.id = QStringLiteral("r-admin");
        QVERIFY(fresh->saveRole(blank, false));
        // The preview is chosen by role id here; currentOperatorThroughTheVault chooses one by
        // slug.
        fresh->setActiveRoleOverride(QStringLiteral("r-admin"));
        QCOMPARE(fresh->currentPermissions(), uniformPermissionMap(0));
        QCOMPARE(fresh->currentRoleSlug(), QStringLiteral("custom_admin"));
        QCOMPARE(fresh->currentRoleLabel(), QStringLiteral("Admin (Preview)"));

        // The id is still r-admin, so the second save updates the previewed role and the preview
        // need not be set again.
        blank.permissions_json = QStringLiteral("{\"pos\":2}");
        // The owner edits the role it previews (the preview itself may not).
        fresh->actAs(fullAccessPermissionMap());
        QVERIFY(fresh->saveRole(blank, false));
        fresh->actAsSignedInOperator();
        // pos.checkout has no entry of its own and takes level 2 from "pos"; "settings" is not
        // covered by the map and stays at 0.
        QCOMPARE(permissionLevel(fresh->currentPermissions(), QStringLiteral("pos.checkout")), 2);
        QCOMPARE(permissionLevel(fresh->currentPermissions(), QStringLiteral("settings")), 0);
    }

    // Covers the three outcomes of a deletion: a built-in role that stays, a custom role that
    // goes, and an id that does not exist.
    void deleteRole()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QString tenant = fresh->currentTenantId();
        const StaffRole owner = fresh->listRoles(tenant).front();
        // The call answers true although the owner role stays, so its result does not prove a
        // deletion; the count of eight on the next line does.
        QVERIFY(fresh->deleteRole(tenant, owner.id));
        QCOMPARE(int(fresh->listRoles(tenant).size()), 8);

        StaffRole night = customRole(tenant, QStringLiteral("Night Shift"), QStringLiteral("{\"pos\":2}"));
        night.id = QStringLiteral("r-night");
        QVERIFY(fresh->saveRole(night, false));
        fresh->setActiveRoleOverride(QStringLiteral("r-night"));
        // Attached after the preview was set, so that change is not counted.
        QSignalSpy perms(fresh.get(), &VaultDatabase::permissionsChanged);
        QSignalSpy committed(fresh.get(), &VaultDatabase::vaultCommitted);
        // The owner deletes the role it previews (the preview itself may not).
        fresh->actAs(fullAccessPermissionMap());
        QVERIFY(fresh->deleteRole(tenant, QStringLiteral("r-night")));
        fresh->actAsSignedInOperator();
        QCOMPARE(int(fresh->listRoles(tenant).size()), 8);
        // Deleting the previewed role also ends the preview; otherwise the override would go on
        // naming a role that is gone.
        QVERIFY(fresh->activeRoleOverride().isEmpty());
        // A lower bound, as the changes of operator around the deletion fall within the counted
        // span too.
        QVERIFY(perms.count() >= 1);
        QCOMPARE(committed.count(), 0);
        // Deleting an unknown id counts as done, so a repeated deletion is not an error.
        QVERIFY(fresh->deleteRole(tenant, QStringLiteral("no-such-role")));
    }

    // Covers the identity rules of departments and positions, and what each save queues and
    // signals.
    void departmentsAndPositions()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.openFor(QStringLiteral("t-1")).isEmpty(), qPrintable(fresh.lastError));
        QSignalSpy data(fresh.get(), &VaultDatabase::dataChanged);
        QSignalSpy committed(fresh.get(), &VaultDatabase::vaultCommitted);
        // The first department is queued for the cloud and the second is not. They share a name,
        // which is allowed because the id tells them apart.
        QVERIFY(fresh->saveDepartment(Department{"d-1", "t-1", "Kitchen"}, true));
        QVERIFY(fresh->saveDepartment(Department{"d-2", "t-1", "Kitchen"}, false));
        // Naming another business, even over an id of this one, is refused.
        QVERIFY(!fresh->saveDepartment(Department{"d-1", "t-2", "Bakery"}, false));
        // One signal for each of the two accepted saves; the refused one adds none.
        QCOMPARE(data.count(), 2);
        // Even the queued save announces no commit here, unlike saveRole.
        QCOMPARE(committed.count(), 0);
        const auto departments = fresh->listDepartments(QStringLiteral("t-1"));
        QCOMPARE(int(departments.size()), 2);
        QCOMPARE(departments.at(0).name, QStringLiteral("Kitchen"));
        QCOMPARE(departments.at(1).name, QStringLiteral("Kitchen"));
        QVERIFY(fresh->listDepartments(QStringLiteral("t-2")).empty());
        // An id of blanks counts as no id, and the save is refused.
        QVERIFY(!fresh->saveDepartment(Department{"  ", "t-1", "No id"}, false));

        QVERIFY(fresh->saveStaffPosition(StaffPosition{"p-1", "t-1", "Barista"}, true));
        QCOMPARE(fresh->listStaffPositions(QStringLiteral("t-1")).front().name, QStringLiteral("Barista"));

        const auto outbox = fresh->listOutbox(QStringLiteral("t-1"), true);
        // Two entries, d-1 and p-1: the two records saved with true.
        QCOMPARE(int(outbox.size()), 2);
        QStringList types;
        for (const SyncOutboxEntry &e : outbox) {
            types << e.entity_type;
            QCOMPARE(QJsonDocument::fromJson(e.payload.toUtf8()).object().keys(), QStringList{"name"});
        }
        // Sorted so that the check does not depend on the order in which the outbox lists its
        // entries.
        types.sort();
        QCOMPARE(types, (QStringList{"department", "position"}));
    }

    // Only the exact text "true" marks the reset as done; "TRUE" counts as no marker, so the reset
    // runs.
    void oneTimePermissionReset_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<bool>("reset");
        QTest::addRow("no marker") << "" << true;
        QTest::addRow("marker in capitals") << "TRUE" << true;
        QTest::addRow("marker set") << "true" << false;
    }
    void oneTimePermissionReset()
    {
        QFETCH(QString, marker);
        QFETCH(bool, reset);
        FreshVault<VaultDatabase> fresh;
        const QString tenant = QStringLiteral("t-reset");
        QVERIFY2(fresh.openFor(tenant).isEmpty(), qPrintable(fresh.lastError));
        const QString edited = QStringLiteral("{\"pos\":1}");
        // One slug belongs to a built-in role and the other to none. Both start with the same
        // edited map, so any difference afterwards comes from the slug.
        for (const char *slug : {"cashier", "night_shift"}) {
            StaffRole r = customRole(tenant, QString::fromLatin1(slug), edited);
            r.slug = QString::fromLatin1(slug);
            // The cashier role gets a name other than the built-in one, which shows that the reset
            // finds it by slug and leaves the name alone.
            r.name = r.slug == QLatin1String("cashier") ? QStringLiteral("Till Staff")
                                                        : QStringLiteral("Night Shift");
            QVERIFY(fresh->saveRole(r, false));
        }
        fresh->writeSecureValue(QStringLiteral("rbac_v3_migrated:") + tenant, marker);
        // For the empty row the value just written is removed again, so the key is absent rather
        // than blank.
        if (marker.isEmpty()) fresh->deleteSecureValue(QStringLiteral("rbac_v3_migrated:") + tenant);

        fresh->ensureBuiltInRoles(tenant);
        const auto roles = fresh->listRoles(tenant);
        // A tenant that already has roles gets none of the seeded ones added, so there are two and
        // not eight.
        QCOMPARE(int(roles.size()), 2);
        const StaffRole *cashier = roleBySlug(roles, QStringLiteral("cashier"));
        QVERIFY(cashier);
        QCOMPARE(cashier->name, QStringLiteral("Till Staff"));
        QCOMPARE(cashier->permissions_json,
                 reset ? permissionMapToJson(defaultPermissionsForRole(QStringLiteral("cashier"))) : edited);
        // The reset leaves a custom role's map as edited in all three rows.
        QCOMPARE(roleBySlug(roles, QStringLiteral("night_shift"))->permissions_json, edited);
        QCOMPARE(fresh->readSecureValue(QStringLiteral("rbac_v3_migrated:") + tenant),
                 QStringLiteral("true"));
        // A business with roles but no departments still gets them.
        QCOMPARE(int(fresh->listDepartments(tenant).size()), 8);
    }

    void blankTenantSeedsNothing()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        // A tenant id of blanks is refused with false, and the reads below show that nothing was
        // stored under it.
        QVERIFY(!fresh->ensureBuiltInRoles(QStringLiteral("  ")));
        QVERIFY(fresh->listRoles(QStringLiteral("  ")).empty());
        QVERIFY(fresh->listDepartments(QStringLiteral("  ")).empty());
    }

    void currentOperatorThroughTheVault()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QString tenant = fresh->currentTenantId();
        // With no staff member chosen, the operator is the owner with full access.
        QCOMPARE(fresh->currentPermissions(), fullAccessPermissionMap());
        QCOMPARE(fresh->currentRoleSlug(), QStringLiteral("owner"));
        QCOMPARE(fresh->currentRoleLabel(), QStringLiteral("Owner / Administrator"));
        QCOMPARE(fresh->currentOperatorSubtitle(), QStringLiteral("Local Workspace"));

        const StaffRole *cashierRole = nullptr;
        // Kept in a local because roleBySlug returns pointers into it, and the auditor is looked
        // up in it again further down.
        const auto roles = fresh->listRoles(tenant);
        cashierRole = roleBySlug(roles, QStringLiteral("cashier"));
        QVERIFY(cashierRole);
        StaffMember m;
        m.id = QStringLiteral("m-1");
        m.tenant_id = tenant;
        m.name = QStringLiteral("Amina");
        m.employee_id = QStringLiteral("EMP-0002");
        m.role_id = cashierRole->id;
        m.role_name = cashierRole->name;
        QVERIFY(fresh->saveStaffMember(m, false));
        fresh->setActiveOperatorStaffId(QStringLiteral("m-1"));
        QCOMPARE(fresh->currentPermissions(), defaultPermissionsForRole(QStringLiteral("cashier")));
        QCOMPARE(fresh->currentRoleSlug(), QStringLiteral("cashier"));
        QCOMPARE(fresh->currentRoleLabel(), QStringLiteral("Cashier"));
        // Once a staff member is active, the subtitle is the employee number instead of the
        // workspace text.
        QCOMPARE(fresh->currentOperatorSubtitle(), QStringLiteral("EMP-0002"));

        // The preview is laid over the active cashier; it does not replace that member as the
        // operator.
        fresh->setActiveRoleOverride(QStringLiteral("auditor"));
        QCOMPARE(fresh->currentRoleLabel(), QStringLiteral("Read-Only Auditor (Preview)"));
        // The stored map of the built-in auditor role applies, as read back from
        // its text, but never above what the cashier holds: each key takes the lower.
        const PermissionMap auditor =
            permissionMapFromJson(roleBySlug(roles, QStringLiteral("auditor"))->permissions_json);
        const PermissionMap cashier = defaultPermissionsForRole(QStringLiteral("cashier"));
        for (const PermissionDefinition &def : permissionCatalog())
            QCOMPARE(permissionLevel(fresh->currentPermissions(), def.key),
                     std::min(permissionLevel(auditor, def.key), permissionLevel(cashier, def.key)));
        // Pins the auditor's own level at 1. The loop above takes that level from the stored map,
        // so it would not notice a change in the seeded role.
        QCOMPARE(permissionLevel(fresh->currentPermissions(), QStringLiteral("reports.financial")),
                 std::min(1, permissionLevel(cashier, QStringLiteral("reports.financial"))));
    }
};

// Runs the tests on a QCoreApplication, without a display. The .moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAccessRoles)
#include "tst_accessroles.moc"
