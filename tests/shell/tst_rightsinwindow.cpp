// A right taken away while a staff member works the main window is refused
// at once, whoever takes it and however: the window has already been through
// its pages with the right held (so whatever the program keeps of it is
// warm), then the role, the member, the operator or the session changes, and
// the very next page switch and guarded write are refused - before any event
// is handled, so no signal the change may send has reached the window.
#include "FreshVault.h"
#include "SessionWindowKit.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "records/Parties.h"
#include "records/StaffRecords.h"
#include "records/access/Permissions.h"
#include "records/access/RoleTemplates.h"
#include "records/access/StaffRole.h"
#include "shell/mainwindow/MainWindow.h"

#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

enum class Taken {
    RoleSavedByThisDesk,         // the role's rights saved again here, lower
    RoleWrittenByAnotherProgram, // the same row changed on the file by another connection
    MemberGivenLowerRole,        // the member saved with another role
    MemberMovedByAnotherProgram, // the member's role changed on the file by another connection
    AnotherMemberTakesTheTill,   // the active operator switched to a member of the lower role
    SignedOutAndLowerSignsIn,    // the session cleared, a member of the lower role signs in
};

const QString kLead = QStringLiteral("role-shift-lead");
const QString kClerk = QStringLiteral("role-clerk");

// Every right but the reports and the customer accounts.
PermissionMap clerkRights()
{
    PermissionMap map = uniformPermissionMap(FullAccess);
    setPermissionLevel(map, QStringLiteral("reports"), Locked, true);
    setPermissionLevel(map, QStringLiteral("customers.directory"), Locked, true);
    return map;
}

StaffRole role(const QString &tenantId, const QString &id, const QString &name, const PermissionMap &rights)
{
    StaffRole r;
    r.id = id;
    r.tenant_id = tenantId;
    r.name = name;
    r.slug = roleSlug(name);
    r.permissions_json = permissionMapToJson(rights);
    return r;
}

StaffMember member(const QString &tenantId, const QString &id, const QString &name, const QString &roleId)
{
    StaffMember m;
    m.id = id;
    m.tenant_id = tenantId;
    m.name = name;
    m.employee_id = id.toUpper();
    m.position = QStringLiteral("Cashier");
    m.role_id = roleId;
    return m;
}

} // namespace

Q_DECLARE_METATYPE(Taken)

class TestRightsInWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ShownSessionWindow> m_session;
    MainWindow *m_window = nullptr;

    VaultDatabase *vault() const { return m_fresh->get(); }

    // Saves a customer as the till's operator would; the refusal in *error.
    bool saveCustomer(const QString &name, QString *error)
    {
        Customer c;
        c.id = VaultDatabase::newUuid();
        c.tenant_id = vault()->currentTenantId();
        c.name = name;
        c.phone = QStringLiteral("+254700000111");
        return vault()->saveCustomer(c, false, error);
    }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        const QString tenant = vault()->currentTenantId();
        QVERIFY(vault()->saveRole(
            role(tenant, kLead, QStringLiteral("Shift Lead"), uniformPermissionMap(FullAccess)), false));
        QVERIFY(vault()->saveRole(role(tenant, kClerk, QStringLiteral("Clerk"), clerkRights()), false));
        QVERIFY(vault()->saveStaffMember(
            member(tenant, QStringLiteral("m-achieng"), QStringLiteral("Achieng Otieno"), kLead), false));
        QVERIFY(vault()->saveStaffMember(
            member(tenant, QStringLiteral("m-baraka"), QStringLiteral("Baraka Mwangi"), kClerk), false));
        vault()->setActiveOperatorStaffId(QStringLiteral("m-achieng"));
        m_session = std::make_unique<ShownSessionWindow>(vault());
        QVERIFY(m_session->shown());
        m_window = m_session->window.get();
    }
    void cleanup()
    {
        m_window = nullptr;
        m_session.reset();
        m_fresh.reset();
    }

    void aRightTakenAwayIsRefusedAtOnce_data();
    void aRightTakenAwayIsRefusedAtOnce();
};

void TestRightsInWindow::aRightTakenAwayIsRefusedAtOnce_data()
{
    QTest::addColumn<Taken>("taken");
    QTest::newRow("the role saved lower on this desk") << Taken::RoleSavedByThisDesk;
    QTest::newRow("the role lowered by another program on the file") << Taken::RoleWrittenByAnotherProgram;
    QTest::newRow("the member given the lower role") << Taken::MemberGivenLowerRole;
    QTest::newRow("the member moved by another program on the file") << Taken::MemberMovedByAnotherProgram;
    QTest::newRow("a member of the lower role takes the till") << Taken::AnotherMemberTakesTheTill;
    QTest::newRow("signed out, a member of the lower role signs in") << Taken::SignedOutAndLowerSignsIn;
}

void TestRightsInWindow::aRightTakenAwayIsRefusedAtOnce()
{
    QFETCH(Taken, taken);
    const QString tenant = vault()->currentTenantId();

    // The shift lead goes through the pages the clerk may not open, and
    // saves a customer: every right is held and has been asked for.
    for (const QString &key :
         {QStringLiteral("reports"), QStringLiteral("customers"), QStringLiteral("dashboard"),
          QStringLiteral("reports"), QStringLiteral("pos")}) {
        m_window->navigateTo(key);
        QCOMPARE(m_window->currentPageKey(), key);
    }
    QCOMPARE(m_window->level(QStringLiteral("reports")), int(FullAccess));
    QString error;
    QVERIFY2(saveCustomer(QStringLiteral("Wanjiku Traders"), &error), qPrintable(error));

    switch (taken) {
    case Taken::RoleSavedByThisDesk:
        QVERIFY(vault()->saveRole(role(tenant, kLead, QStringLiteral("Shift Lead"), clerkRights()), false));
        break;
    case Taken::RoleWrittenByAnotherProgram: {
        SqliteProbe file(vault()->databasePath());
        QVERIFY(file.isOpen());
        QString why;
        QVERIFY2(file.exec(QStringLiteral("UPDATE roles SET permissions_json = '%1' WHERE id = '%2';")
                               .arg(permissionMapToJson(clerkRights()), kLead),
                           &why),
                 qPrintable(why));
        break;
    }
    case Taken::MemberGivenLowerRole:
        QVERIFY(vault()->saveStaffMember(
            member(tenant, QStringLiteral("m-achieng"), QStringLiteral("Achieng Otieno"), kClerk), false));
        break;
    case Taken::MemberMovedByAnotherProgram: {
        SqliteProbe file(vault()->databasePath());
        QVERIFY(file.isOpen());
        QString why;
        QVERIFY2(
            file.exec(
                QStringLiteral("UPDATE staff_members SET role_id = '%1' WHERE id = 'm-achieng';").arg(kClerk),
                &why),
            qPrintable(why));
        break;
    }
    case Taken::AnotherMemberTakesTheTill:
        vault()->setActiveOperatorStaffId(QStringLiteral("m-baraka"));
        break;
    case Taken::SignedOutAndLowerSignsIn: {
        vault()->clearSession();
        UserProfile staff;
        staff.id = QStringLiteral("staff:m-baraka");
        staff.tenant_id = tenant;
        staff.name = QStringLiteral("Baraka Mwangi");
        staff.role = QStringLiteral("cashier");
        vault()->saveUserProfile(staff);
        break;
    }
    }

    // At once: no event handled since the change.
    QCOMPARE(m_window->level(QStringLiteral("reports")), int(Locked));
    QCOMPARE(permissionLevel(vault()->currentPermissions(), QStringLiteral("customers.directory")),
             int(Locked));
    m_window->navigateTo(QStringLiteral("reports"));
    QCOMPARE(m_window->currentPageKey(), QStringLiteral("pos"));
    error.clear();
    QVERIFY(!saveCustomer(QStringLiteral("Kamau Hardware"), &error));
    QCOMPARE(error,
             QStringLiteral("Your current role can view customer accounts, but cannot add or edit records."));
    // What was kept of the rights before stays right once the window has
    // heard of the change too.
    QCoreApplication::processEvents();
    m_window->navigateTo(QStringLiteral("reports"));
    QCOMPARE(m_window->currentPageKey(), QStringLiteral("pos"));
    QVERIFY(!saveCustomer(QStringLiteral("Kamau Hardware"), nullptr));
    // And what the role still grants is still open.
    m_window->navigateTo(QStringLiteral("dashboard"));
    QCOMPARE(m_window->currentPageKey(), QStringLiteral("dashboard"));
}

QTEST_MAIN(TestRightsInWindow)
#include "tst_rightsinwindow.moc"
