/*
 * Checks which permissions, slug, label and subtitle OperatorAccess gives for a signed-in account,
 * a chosen staff operator or a role preview. Each table row describes one situation as a Setup,
 * which inputsFor turns into OperatorAccessInputs on top of one fixed set of roles and staff
 * members. The rows rely on the ids, blanks and order in those two lists, so a change there can
 * alter what a row proves. The last tests use a counting loader to check how often the staff list
 * is read.
 */
#include "records/access/OperatorAccess.h"
#include "records/access/RoleTemplates.h"

#include <QtTest>

using namespace solvanta;

namespace {

StaffRole role(const QString &id, const QString &name, const QString &slug, const QString &json,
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

const QString kCashierMap = QStringLiteral("{\"pos\":2,\"customers\":1,\"customers.directory\":1}");
const QString kNightMap = QStringLiteral("{\"documents\":1,\"documents.invoices\":1}");

std::vector<StaffRole> tenantRoles()
{
    // Three roles carry a special case: r-store has blank permissions, r-boss is named "Owner" but
    // holds only the night map, and r-owner is the one system role. No role is named "Admin",
    // "supervisor" or "trainee", which the rows for unresolved names depend on.
    return {role("r-owner", "Owner / Administrator", "owner", "", true),
            role("r-cashier", "Cashier", "cashier", kCashierMap),
            role("r-night", "Night Shift", "night_shift", kNightMap),
            role("r-store", "Storekeeper", "storekeeper", ""),
            role("r-boss", "Owner", "custom_owner", kNightMap)};
}

OperatorStaffRef member(const QString &id, const QString &employeeId, const QString &roleId,
                        const QString &roleName, const QString &position, const QString &email = QString())
{
    // The position comes before the role here but after it in the parameters. All the fields are
    // strings, so a swapped pair would still compile and quietly give a member the wrong role.
    return {id, employeeId, position, roleId, roleName, email};
}

std::vector<OperatorStaffRef> staffList()
{
    // Order matters for the three members who share an e-mail in different letter case: m-fay
    // without a role comes first, then m-gus with r-night, then m-hal with r-cashier. The blank
    // and padded strings are deliberate too, since they test trimming and fallbacks.
    return {member("m-amy", "EMP-0001", "r-night", "Night Shift", "Clerk", "amy@shop.test"),
            member("m-ben", "", "", "  ", "Cashier", "ben@shop.test"),
            member("m-cal", "", "", "", ""),
            member("m-dee", " ", "", "", "", "  dee@shop.test "),
            member("m-eve", "", "", "Admin", ""),
            member("m-fay", "", "", "", "", "SHARED@shop.test"),
            member("m-gus", "", "r-night", "Night Shift", "", "shared@shop.test"),
            member("m-hal", "", "r-cashier", "Cashier", "", "Shared@Shop.test"),
            member("m-ivy", "", "r-deleted", "Cashier", ""),
            member("m-joy", "", "r-boss", "Owner", "")};
}

// A field left empty means that input is absent. With nothing set, the case is an owner account
// without operator, preview or custom role, so a row only names what differs from that.
struct Setup {
    QString override;
    QString operatorId;
    QString accountId;
    QString email;
    QString role = QStringLiteral("owner");
    QString customId;
    QString customName;
};

OperatorAccessInputs inputsFor(const Setup &s, int *staffLoads = nullptr)
{
    OperatorAccessInputs in;
    in.roles = tenantRoles();
    in.roleOverride = s.override;
    in.activeOperatorStaffId = s.operatorId;
    // The loader keeps a copy of the pointer, not of the counter, so the caller's int has to
    // outlive the OperatorAccess object. Rows that do not count reads pass no pointer, hence the
    // null check.
    in.loadStaff = [staffLoads] {
        if (staffLoads) ++*staffLoads;
        return staffList();
    };
    in.accountId = s.accountId;
    in.accountEmail = s.email;
    in.accountRole = s.role;
    in.customRoleId = s.customId;
    in.customRoleName = s.customName;
    return in;
}

} // namespace

// Table columns and QFETCH carry values in a QVariant, which needs the type known to the meta-type
// system. The macro has to stand outside any namespace, so it follows the closing brace above.
Q_DECLARE_METATYPE(PermissionMap)
Q_DECLARE_METATYPE(Setup)

class TestOperatorAccess : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the setup and then the four expected answers, in the order of the columns.
    void identities_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<PermissionMap>("permissions");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("subtitle");

        const PermissionMap full = fullAccessPermissionMap();
        // A role reference that names no role of the business grants nothing.
        const PermissionMap locked = uniformPermissionMap(0);
        // Expected maps are parsed from the same JSON constants the roles store, so editing a
        // constant changes both sides together.
        const PermissionMap night = permissionMapFromJson(kNightMap);
        const PermissionMap cashierStored = permissionMapFromJson(kCashierMap);

        Setup nothing;
        QTest::addRow("plain owner") << nothing << full << "owner"
                                     << "Owner / Administrator"
                                     << "Local Workspace";

        // An account without a stored role is treated as the owner. The e-mail becomes the
        // subtitle with its outer spaces removed.
        Setup emptyRole;
        emptyRole.role = QString();
        emptyRole.email = QStringLiteral(" boss@shop.test ");
        QTest::addRow("stored role empty") << emptyRole << full << "owner"
                                           << "Owner / Administrator"
                                           << "boss@shop.test";

        // Blank stored permissions grant nothing here; they do not fall back to full access or to
        // defaults for the slug.
        Setup preview;
        preview.override = QStringLiteral("r-store");
        QTest::addRow("preview of a role with blank permissions") << preview << locked << "storekeeper"
                                                                  << "Storekeeper (Preview)"
                                                                  << "Local Workspace";

        // The override matches no role, so its own text serves as the slug and, capitalised, as
        // the label.
        Setup previewUnknown;
        previewUnknown.override = QStringLiteral("supervisor");
        QTest::addRow("preview naming no role") << previewUnknown << locked << "supervisor"
                                                << "Supervisor (Preview)"
                                                << "Local Workspace";

        // The operator still supplies the subtitle, EMP-0001, while permissions, slug and label
        // follow the preview.
        Setup previewBeatsOperator = previewUnknown;
        previewBeatsOperator.operatorId = QStringLiteral("m-amy");
        QTest::addRow("preview wins over the operator") << previewBeatsOperator << locked << "supervisor"
                                                        << "Supervisor (Preview)"
                                                        << "EMP-0001";

        // Choosing an operator narrows an owner account from full access to that member's night
        // map. The subtitle is the employee id, not the owner's e-mail.
        Setup ownerWithOperator;
        ownerWithOperator.operatorId = QStringLiteral("m-amy");
        ownerWithOperator.email = QStringLiteral("boss@shop.test");
        QTest::addRow("owner with a staff operator") << ownerWithOperator << night << "night_shift"
                                                     << "Night Shift"
                                                     << "EMP-0001";

        // With no role id and only spaces as role name, the position "Cashier" finds the stored
        // cashier map.
        Setup operatorByPosition;
        operatorByPosition.operatorId = QStringLiteral("m-ben");
        // The blank role name is skipped for permissions but chosen for slug and label.
        QTest::addRow("operator matched by position") << operatorByPosition << cashierStored << ""
                                                      << "Staff"
                                                      << "ben@shop.test";

        // A known member without any role is locked and does not inherit the owner account's
        // access. With no employee id, e-mail or role name either, the subtitle ends at "Staff
        // Operator".
        Setup operatorWithNothing;
        operatorWithNothing.operatorId = QStringLiteral("m-cal");
        QTest::addRow("operator with no role at all") << operatorWithNothing << locked << ""
                                                      << "Staff"
                                                      << "Staff Operator";

        // The employee id is a single space, which counts as blank, so the trimmed e-mail is shown
        // instead.
        Setup operatorEmailSubtitle;
        operatorEmailSubtitle.operatorId = QStringLiteral("m-dee");
        QTest::addRow("operator subtitle falls back to e-mail") << operatorEmailSubtitle << locked << ""
                                                                << "Staff"
                                                                << "dee@shop.test";

        // An operator id that matches no member is ignored, and the answers come from the account,
        // here the owner. This differs from a member who exists but whose role is gone, who is
        // locked.
        Setup deletedOperator;
        deletedOperator.operatorId = QStringLiteral("m-gone");
        deletedOperator.email = QStringLiteral("boss@shop.test");
        QTest::addRow("operator deleted") << deletedOperator << full << "owner"
                                          << "Owner / Administrator"
                                          << "boss@shop.test";

        // The role named "Admin" is gone; its name alone must not open everything.
        Setup operatorOfGoneAdmin;
        // This member has no role id, employee id or e-mail, so the name "Admin" supplies the
        // slug, the label and the subtitle but no permission.
        operatorOfGoneAdmin.operatorId = QStringLiteral("m-eve");
        QTest::addRow("operator whose Admin role is gone") << operatorOfGoneAdmin << locked << "admin"
                                                           << "Admin"
                                                           << "Admin";

        // The assigned role is gone; another role that carries its name does not stand in for it.
        Setup operatorOfGoneCashier;
        // The id r-deleted is set but matches nothing, which settles the result as locked. Trying
        // the name next would find r-cashier and grant its map.
        operatorOfGoneCashier.operatorId = QStringLiteral("m-ivy");
        QTest::addRow("operator whose assigned role is gone") << operatorOfGoneCashier << locked << "cashier"
                                                              << "Cashier"
                                                              << "Cashier";

        // A custom role named "Owner" is that role, not the built-in owner its name also fits.
        Setup operatorOfCustomOwner;
        // The id r-boss decides, so the night map and the slug custom_owner are used although the
        // account itself is an owner.
        operatorOfCustomOwner.operatorId = QStringLiteral("m-joy");
        QTest::addRow("operator of a custom role named Owner")
            << operatorOfCustomOwner << night << "custom_owner"
            << "Owner"
            << "Owner";

        // The member id follows the "staff:" prefix. The account role is still the default
        // "owner", so this row also shows that the member's role takes precedence over it. The
        // subtitle is the account e-mail, not the EMP-0001 shown when the same member is the
        // chosen operator.
        Setup staffLogin;
        staffLogin.accountId = QStringLiteral("staff:m-amy");
        staffLogin.email = QStringLiteral("amy@shop.test");
        QTest::addRow("staff sign-in") << staffLogin << night << "night_shift"
                                       << "Night Shift"
                                       << "amy@shop.test";

        // With a capital S the id is not taken as a staff sign-in, so the account role "owner"
        // applies and gives full access.
        Setup staffLoginPrefixCase = staffLogin;
        staffLoginPrefixCase.accountId = QStringLiteral("Staff:m-amy");
        QTest::addRow("staff prefix is case-sensitive") << staffLoginPrefixCase << full << "owner"
                                                        << "Owner / Administrator"
                                                        << "amy@shop.test";

        // The answers come from different sources: full access and the label follow the account
        // role, matched whatever its letter case, while the slug comes from the custom role
        // r-night.
        Setup adminWithCustom;
        adminWithCustom.role = QStringLiteral("Admin");
        adminWithCustom.customId = QStringLiteral("r-night");
        QTest::addRow("admin account with a custom role") << adminWithCustom << full << "night_shift"
                                                          << "Admin"
                                                          << "Local Workspace";

        Setup customRole;
        customRole.role = QStringLiteral("staff");
        customRole.customId = QStringLiteral("r-night");
        customRole.customName = QStringLiteral("Night Shift");
        QTest::addRow("custom role") << customRole << night << "night_shift"
                                     << "Night Shift"
                                     << "Local Workspace";

        // The copy keeps the role "staff" but points to an id that matches nothing. The stored
        // name still yields the slug "accountant" and the label, without granting anything.
        Setup customRoleGone = customRole;
        customRoleGone.customId = QStringLiteral("gone");
        customRoleGone.customName = QStringLiteral("Accountant");
        QTest::addRow("custom role id gone, nothing granted") << customRoleGone << locked << "accountant"
                                                              << "Accountant"
                                                              << "Local Workspace";

        // The match ignores letter case, and the member's role beats a lookup of the account role:
        // "cashier" would find r-cashier, yet the night map and label of m-gus are used. Only the
        // slug stays with the account role.
        Setup byEmail;
        byEmail.role = QStringLiteral("cashier");
        byEmail.email = QStringLiteral("shared@SHOP.test");
        // m-fay shares the e-mail but has no role; m-gus is the first with one.
        QTest::addRow("account matched to staff by e-mail") << byEmail << night << "cashier"
                                                            << "Night Shift"
                                                            << "shared@SHOP.test";

        // Without an e-mail there is no member to match, so "cashier" is looked up among the roles
        // and the stored map is used.
        Setup cashierNoMember;
        cashierNoMember.role = QStringLiteral("cashier");
        QTest::addRow("account role lookup") << cashierNoMember << cashierStored << "cashier"
                                             << "Cashier"
                                             << "Local Workspace";

        // An account role that matches no stored role gets the defaults for that name, whereas an
        // unmatched preview or custom role id is locked.
        Setup unknownAccountRole;
        unknownAccountRole.role = QStringLiteral("trainee");
        QTest::addRow("account role naming no role")
            << unknownAccountRole << defaultPermissionsForRole(QStringLiteral("trainee")) << "trainee"
            << "Trainee"
            << "Local Workspace";
    }
    void identities()
    {
        // QFETCH finds columns by name and type, so both have to agree with the addColumn calls.
        QFETCH(Setup, setup);
        QFETCH(PermissionMap, permissions);
        QFETCH(QString, slug);
        QFETCH(QString, label);
        QFETCH(QString, subtitle);
        const OperatorAccess access(inputsFor(setup));
        QCOMPARE(access.permissions(), permissions);
        QCOMPARE(access.roleSlug(), slug);
        QCOMPARE(access.roleLabel(), label);
        QCOMPARE(access.subtitle(), subtitle);
    }

    void noRolesStoredAtAll()
    {
        // Neither roles nor a staff loader are set. The owner keeps full access, but the label is
        // the plain "Owner", because "Owner / Administrator" is the name of the stored role
        // r-owner.
        OperatorAccessInputs in;
        in.accountRole = QStringLiteral("owner");
        const OperatorAccess access(in);
        QCOMPARE(access.permissions(), fullAccessPermissionMap());
        QCOMPARE(access.roleSlug(), QStringLiteral("owner"));
        QCOMPARE(access.roleLabel(), QStringLiteral("Owner"));
        QCOMPARE(access.subtitle(), QStringLiteral("Local Workspace"));
    }

    // An owner account never needs the staff list for its permissions.
    void ownerSkipsTheStaffRead()
    {
        // The counter is handed over before the object is built, so a read during construction
        // would be counted as well.
        int loads = 0;
        const OperatorAccess access(inputsFor(Setup(), &loads));
        access.permissions();
        access.roleSlug();
        access.subtitle();
        QCOMPARE(loads, 0);
    }

    void staffListReadOncePerAnswerSet()
    {
        // An exact count of 1 checks two things: the operator does need the list, and the three
        // answers share a single read.
        int loads = 0;
        Setup s;
        s.operatorId = QStringLiteral("m-amy");
        const OperatorAccess access(inputsFor(s, &loads));
        access.permissions();
        access.roleLabel();
        access.subtitle();
        QCOMPARE(loads, 1);
    }
};

// The guiless main starts a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestOperatorAccess)
#include "tst_operatoraccess.moc"
