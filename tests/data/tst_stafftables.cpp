// The staff register's tables behind their owners: a save that cannot be
// queued for sync leaves nothing, a delete never reaches another business's
// row, and the built-in roles carry the vault's time.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"
#include "records/access/StaffRole.h"

#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

// The count query in failedOutboxLeavesNothing spells out 't-1' in its SQL. Change this value
// there as well, or the count stays 0 even after a save that worked.
const QString kTenant = QStringLiteral("t-1");

// One save of the register, of the kind named, for the business above.
bool saveOne(VaultDatabase &vault, const QString &kind, bool enqueue)
{
    // The kind doubles as a table name: failedOutboxLeavesNothing puts the same string into its
    // SELECT, so each name compared here has to match the real table exactly.
    if (kind == QLatin1String("roles")) {
        StaffRole r;
        r.id = QStringLiteral("r-1");
        r.tenant_id = kTenant;
        r.name = QStringLiteral("Night Shift");
        r.permissions_json = QStringLiteral("{\"pos\":2}");
        return vault.saveRole(r, enqueue);
    }
    if (kind == QLatin1String("departments"))
        return vault.saveDepartment(Department{QStringLiteral("d-1"), kTenant, QStringLiteral("Bakery")},
                                    enqueue);
    if (kind == QLatin1String("positions"))
        return vault.saveStaffPosition(StaffPosition{QStringLiteral("p-1"), kTenant, QStringLiteral("Baker")},
                                       enqueue);
    if (kind == QLatin1String("attendances")) {
        AttendanceRecord a;
        a.id = QStringLiteral("a-1");
        a.tenant_id = kTenant;
        a.staff_member_id = QStringLiteral("s-1");
        a.staff_name = QStringLiteral("Amina");
        a.check_in = QStringLiteral("2026-12-15T08:00:00.000Z");
        return vault.saveAttendance(a, enqueue);
    }
    if (kind == QLatin1String("tasks")) {
        StaffTask t;
        t.id = QStringLiteral("k-1");
        t.tenant_id = kTenant;
        t.staff_member_id = QStringLiteral("s-1");
        t.staff_name = QStringLiteral("Amina");
        t.title = QStringLiteral("Count the cold room");
        t.due_date = QStringLiteral("2026-12-16");
        return vault.saveStaffTask(t, enqueue);
    }
    // Reached by elimination, not by a test for "leave_requests": a kind that matches none of the
    // names above is saved as a leave request.
    LeaveRequest l;
    l.id = QStringLiteral("l-1");
    l.tenant_id = kTenant;
    l.staff_member_id = QStringLiteral("s-1");
    l.staff_name = QStringLiteral("Amina");
    l.leave_type = QStringLiteral("annual");
    l.start_date = QStringLiteral("2026-12-20");
    l.end_date = QStringLiteral("2026-12-21");
    l.status = QStringLiteral("pending");
    return vault.saveLeaveRequest(l, enqueue);
}

} // namespace

// Each test opens its own vault file, so a trigger planted by one test or data row cannot reach
// the next. A slot whose name ends in _data supplies the rows for the slot without that ending.
class TestStaffTables : public QObject {
    Q_OBJECT

private slots:
    void failedOutboxLeavesNothing_data();
    void failedOutboxLeavesNothing();
    void deletesTouchOnlyTheirBusiness_data();
    void deletesTouchOnlyTheirBusiness();
    void builtInRolesCarryTheVaultsTime();
};

void TestStaffTables::failedOutboxLeavesNothing_data()
{
    QTest::addColumn<QString>("table");
    QTest::addRow("role") << "roles";
    QTest::addRow("department") << "departments";
    QTest::addRow("position") << "positions";
    QTest::addRow("attendance") << "attendances";
    QTest::addRow("task") << "tasks";
    QTest::addRow("leave request") << "leave_requests";
}

// The row and its sync row commit together or not at all.
void TestStaffTables::failedOutboxLeavesNothing()
{
    QFETCH(QString, table);
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.openFor(kTenant), QString());
    SqliteProbe probe(fresh->databasePath());
    // The trigger is stored in the database, so it also fires for the vault's own inserts.
    // RAISE(ABORT) backs out only the statement that hit it and leaves the transaction open. A
    // business row written earlier in that transaction would therefore survive unless the save
    // itself rolls back, which is what the count of 0 checks.
    QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse_outbox BEFORE INSERT ON sync_outbox "
                                      "BEGIN SELECT RAISE(ABORT, 'outbox refused'); END;")));
    const QString rows = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE tenant_id = 't-1';").arg(table);
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);

    QVERIFY(!saveOne(*fresh, table, true));
    QCOMPARE(probe.count(rows), 0);
    // A signal here would tell listeners about a row that was never stored.
    QCOMPARE(changed.count(), 0);

    // Without a sync row to write the same save goes through.
    QVERIFY(saveOne(*fresh, table, false));
    QCOMPARE(probe.count(rows), 1);
    // The spy has been counting since before the refused save, so 1 means that only the successful
    // save signalled.
    QCOMPARE(changed.count(), 1);
}

void TestStaffTables::deletesTouchOnlyTheirBusiness_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("insert");
    // The two placeholders are bound in the order id, tenant_id. An insert for a further table has
    // to keep that order, because the test passes the same pair of values to each statement.
    QTest::addRow("staff_members")
        << "staff_members"
        << "INSERT INTO staff_members(id, tenant_id, name, salary_enc) VALUES(?,?,'x','');";
    QTest::addRow("departments") << "departments"
                                 << "INSERT INTO departments(id, tenant_id, name) VALUES(?,?,'x');";
}

void TestStaffTables::deletesTouchOnlyTheirBusiness()
{
    QFETCH(QString, table);
    QFETCH(QString, insert);
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t1")), QString());
    // Only two tables are told apart: a name other than staff_members goes to deleteDepartment, so
    // a new data row needs its own branch here.
    auto remove = [&](const QString &tenant, const QString &id) {
        return table == QLatin1String("staff_members") ? fresh->deleteStaffMember(tenant, id)
                                                       : fresh->deleteDepartment(tenant, id);
    };
    SqliteProbe probe(fresh->databasePath());
    const QString rows =
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE tenant_id IN ('t1', 't2');").arg(table);
    probe.column(insert, {"r1", "t1"});
    probe.column(insert, {"r2", "t2"});
    // The results of the two inserts are not looked at, so this count is what proves that both
    // rows exist before the deletes start.
    QCOMPARE(probe.count(rows), 2);
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);

    // Another business's id is not touched.
    QVERIFY(remove(QStringLiteral("t1"), QStringLiteral("r2")));
    QCOMPARE(probe.count(rows), 2);
    QVERIFY(remove(QStringLiteral("t1"), QStringLiteral("r1")));
    QCOMPARE(probe.count(rows), 1);
    QCOMPARE(probe.value(QStringLiteral("SELECT tenant_id FROM %1 WHERE id = 'r2';").arg(table)),
             QStringLiteral("t2"));
    // Both deletes signalled, including the one for r2 that matched no row. Neither the true
    // result nor the signal tells a caller that a row was removed.
    QCOMPARE(changed.count(), 2);

    // A delete that SQLite refuses is reported as a failure and changes nothing.
    QString error;
    // Planted only now because it refuses each delete on the table, and the two deletes above had
    // to succeed.
    QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON %1 "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;")
                           .arg(table),
                       &error));
    QVERIFY(!remove(QStringLiteral("t2"), QStringLiteral("r2")));
    QCOMPARE(probe.count(rows), 1);
    QCOMPARE(changed.count(), 2);

    // With the vault closed the delete returns false, unlike a delete on an open vault that merely
    // finds no matching row.
    fresh->close();
    QVERIFY(!remove(QStringLiteral("t2"), QStringLiteral("r2")));
}

// Seeding stamps the roles with the vault's clock, which tests pin.
void TestStaffTables::builtInRolesCarryTheVaultsTime()
{
    FreshVault<VaultDatabase> fresh;
    // The clock has to be pinned before open(), since the roles are seeded while the vault opens.
    // Set afterwards, it would leave them with the real time.
    fresh->setFixedNow(QDateTime(QDate(2031, 3, 4), QTime(5, 6, 7), Qt::UTC));
    QCOMPARE(fresh.open(), QString());
    const auto roles = fresh->listRoles(fresh->currentTenantId());
    // Without this count an empty list would pass, as the loop below would then compare nothing.
    QCOMPARE(int(roles.size()), 8);
    for (const StaffRole &role : roles)
        QCOMPARE(role.updated_at, QStringLiteral("2031-03-04T05:06:07.000Z"));
}

QTEST_GUILESS_MAIN(TestStaffTables)
#include "tst_stafftables.moc"
