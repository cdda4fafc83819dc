// Staff tasks and leave requests: what a re-save may change, the outbox
// payloads and the listing order.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/StaffActivity.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// With no createdAt the vault fills in the time from its clock. Status, priority and sla_hours are
// left at their defaults, which taskOutboxPayload relies on.
StaffTask task(const QString &id, const QString &createdAt = QString())
{
    StaffTask t;
    t.id = id;
    t.tenant_id = QStringLiteral("t-1");
    t.staff_member_id = QStringLiteral("staff-1");
    t.staff_name = QStringLiteral("Amina");
    t.title = QStringLiteral("Count the cold room");
    t.due_date = QStringLiteral("2026-12-16");
    t.created_at = createdAt;
    return t;
}

// The leave lasts one day: start is used for both dates, so a changed start in a re-save also
// changes the end date.
LeaveRequest leave(const QString &id, const QString &start)
{
    LeaveRequest r;
    r.id = id;
    r.tenant_id = QStringLiteral("t-1");
    r.staff_member_id = QStringLiteral("staff-1");
    r.staff_name = QStringLiteral("Amina");
    r.leave_type = QStringLiteral("annual");
    r.start_date = start;
    r.end_date = start;
    r.reason = QStringLiteral("Family");
    r.status = QStringLiteral("pending");
    return r;
}

} // namespace

class TestStaffTasks : public QObject {
    Q_OBJECT

private slots:
    void taskCreationTimeIsKept();
    void taskOutboxPayload();
    void leaveResaveChangesOnlyStatusAndReason();
    void closedVault();
};

// Saves task-1 twice under the same id. The second save offers a new creation time, name, status,
// completion time and sla_hours, and the listing shows which of them were taken.
void TestStaffTasks::taskCreationTimeIsKept()
{
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t-1")), QString());
    // task-1 is saved without a creation time, so this pinned noon becomes its created_at and can
    // be compared exactly below.
    fresh->setFixedNow(QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC));
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QSignalSpy committed(fresh.get(), &VaultDatabase::vaultCommitted);
    QVERIFY(fresh->saveStaffTask(task(QStringLiteral("task-1")), false));
    QVERIFY(fresh->saveStaffTask(task(QStringLiteral("task-2"), QStringLiteral("2026-12-16T08:00:00.000Z")), false));
    QCOMPARE(changed.count(), 2);
    // Saves without a sync row emit dataChanged but not vaultCommitted.
    QCOMPARE(committed.count(), 0);

    // This creation time is later than that of task-2. If the re-save took it, task-1 would move
    // to the front of the list and the order check below would fail too.
    StaffTask done = task(QStringLiteral("task-1"), QStringLiteral("2027-01-01T00:00:00.000Z"));
    done.staff_name = QStringLiteral("Someone Else");
    done.status = QStringLiteral("completed");
    done.completed_at = QStringLiteral("2026-12-15T15:00:00.000Z");
    done.sla_hours = 4;
    QVERIFY(fresh->saveStaffTask(done, false));

    const auto list = fresh->listStaffTasks(QStringLiteral("t-1"));
    QCOMPARE(list.size(), size_t(2));
    QCOMPARE(list.front().id, QStringLiteral("task-2")); // created later, listed first
    // The task that was saved first stands last, because the newest creation time leads the list.
    const StaffTask &first = list.back();
    QCOMPARE(first.created_at, QStringLiteral("2026-12-15T12:00:00.000Z"));
    QCOMPARE(first.staff_name, QStringLiteral("Amina"));
    // Status, completion time and sla_hours are what the re-save may change; created_at and
    // staff_name above keep their first values.
    QCOMPARE(first.status, QStringLiteral("completed"));
    QCOMPARE(first.completed_at, QStringLiteral("2026-12-15T15:00:00.000Z"));
    QCOMPARE(first.sla_hours, 4);
}

void TestStaffTasks::taskOutboxPayload()
{
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t-1")), QString());
    QVERIFY(fresh->saveStaffTask(task(QStringLiteral("task-1")), true));
    const auto outbox = fresh->listOutbox(QStringLiteral("t-1"), true);
    QCOMPARE(outbox.size(), size_t(1));
    QCOMPARE(outbox.front().entity_type, QStringLiteral("task"));
    const QJsonObject payload = QJsonDocument::fromJson(outbox.front().payload.toUtf8()).object();
    // QJsonObject returns its keys sorted, so the expected list has to be alphabetical. The task's
    // id, tenant_id and created_at are not among the payload's members.
    QCOMPARE(payload.keys(), (QStringList{"completed_at", "description", "due_date", "priority", "sla_hours",
                                         "staff_member_id", "staff_name", "status", "title"}));
    // A missing key would give an undefined value, for which isNull() is false. This therefore
    // checks that an open task sends an explicit null.
    QVERIFY(payload.value("completed_at").isNull());
    // task() sets neither sla_hours nor priority, so 24 and "medium" are the defaults. toInt()
    // gives 0 for a string, so the check also shows that the hours are sent as a number.
    QCOMPARE(payload.value("sla_hours").toInt(), 24);
    QCOMPARE(payload.value("priority").toString(), QStringLiteral("medium"));
}

void TestStaffTasks::leaveResaveChangesOnlyStatusAndReason()
{
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t-1")), QString());
    // The only save in this test that asks for a sync row, which is why the outbox holds exactly
    // one entry at the end.
    QVERIFY(fresh->saveLeaveRequest(leave(QStringLiteral("lv-1"), QStringLiteral("2026-12-20")), true));
    QVERIFY(fresh->saveLeaveRequest(leave(QStringLiteral("lv-2"), QStringLiteral("2027-01-05")), false));

    // Moves the start from 20 December to 1 February, past the 5 January of lv-2. Had the new date
    // been stored, lv-1 would lead the list instead of lv-2.
    LeaveRequest changed = leave(QStringLiteral("lv-1"), QStringLiteral("2027-02-01"));
    changed.leave_type = QStringLiteral("sick");
    changed.status = QStringLiteral("approved");
    changed.reason = QStringLiteral("Approved by the owner");
    QVERIFY(fresh->saveLeaveRequest(changed, false));

    const auto list = fresh->listLeaveRequests(QStringLiteral("t-1"));
    QCOMPARE(list.size(), size_t(2));
    QCOMPARE(list.front().id, QStringLiteral("lv-2")); // latest start first
    const LeaveRequest &r = list.back();
    QCOMPARE(r.start_date, QStringLiteral("2026-12-20"));
    QCOMPARE(r.leave_type, QStringLiteral("annual"));
    // Only the decision is taken over: status and reason change, while the dates and the leave
    // type stay as first requested.
    QCOMPARE(r.status, QStringLiteral("approved"));
    QCOMPARE(r.reason, QStringLiteral("Approved by the owner"));

    const auto outbox = fresh->listOutbox(QStringLiteral("t-1"), true);
    QCOMPARE(outbox.size(), size_t(1));
    QCOMPARE(outbox.front().entity_type, QStringLiteral("leave_request"));
    QCOMPARE(QJsonDocument::fromJson(outbox.front().payload.toUtf8()).object().keys(),
             (QStringList{"end_date", "leave_type", "reason", "staff_member_id", "staff_name", "start_date", "status"}));
}

// The vault is never opened here. Saves must report false and lists must come back empty, so
// callers need no open check of their own before these calls.
void TestStaffTasks::closedVault()
{
    VaultDatabase closed;
    QVERIFY(!closed.saveStaffTask(task(QStringLiteral("t")), true));
    QVERIFY(!closed.saveLeaveRequest(leave(QStringLiteral("l"), QStringLiteral("2026-12-20")), true));
    QVERIFY(closed.listStaffTasks(QStringLiteral("t-1")).empty());
    QVERIFY(closed.listLeaveRequests(QStringLiteral("t-1")).empty());
}

QTEST_GUILESS_MAIN(TestStaffTasks)
#include "tst_stafftasks.moc"
