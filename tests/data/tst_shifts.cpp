// Attendance rows and the till's shifts: clock-in, clock-out, the open shift
// and the start-of-day check-in.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

using Vault = FreshVault<VaultDatabase>;

// The tests run on these fixed UTC instants, so stamps written by the vault can be compared as
// exact text: kMorning comes back as 2026-12-15T12:00:00.000Z. kMorning and kEvening share a
// calendar day and kNextDay lies in the following one, which is what the checks on "today" depend
// on.
const QDateTime kMorning = QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);
const QDateTime kEvening = QDateTime(QDate(2026, 12, 15), QTime(18, 30), Qt::UTC);
const QDateTime kNextDay = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);

// Returns false instead of asserting, so callers wrap it in QVERIFY. The clock is set before any
// test step, because check-in stamps and the notion of today both come from it.
bool openVault(Vault &fresh, const QString &userName = QString())
{
    if (!fresh.open().isEmpty()) return false;
    fresh->setFixedNow(kMorning);
    // Null and empty differ here: the default QString() is null and stores no profile, so nobody
    // is signed in, while an empty but non-null name would still store one.
    if (!userName.isNull()) {
        UserProfile user;
        user.id = QStringLiteral("user-1");
        user.name = userName;
        fresh->saveUserProfile(user);
    }
    return true;
}

// Leaving out checkOut gives an open shift. Id staff-1, the name Amina and the default tenant are
// fixed, so a test that needs another person or the current tenant overwrites those fields before
// saving.
AttendanceRecord attendance(const QString &id, const QString &checkIn, const QString &checkOut = QString())
{
    AttendanceRecord r;
    r.id = id;
    r.tenant_id = QString::fromLatin1(kDefaultTenantId);
    r.staff_member_id = QStringLiteral("staff-1");
    r.staff_name = QStringLiteral("Amina");
    r.check_in = checkIn;
    r.check_out = checkOut;
    return r;
}

// Looks only in the current tenant. An unknown id gives a default record, not a failure, so an
// empty check_out alone does not prove that the row exists.
AttendanceRecord findAttendance(VaultDatabase &vault, const QString &id)
{
    for (const AttendanceRecord &r : vault.listAttendances(vault.currentTenantId()))
        if (r.id == id) return r;
    return AttendanceRecord();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. There is no init(), so each test opens a vault of its own and shares no
// state with the others.
class TestShifts : public QObject {
    Q_OBJECT

private slots:
    void attendanceSaveKeepsOpeningData();
    void attendanceOutboxAndListing();
    void clockInAndOut();
    void secondClockInMovesTheActiveShift();
    void clockInNames_data();
    void clockInNames();
    void openingFloat();
    void clockOutWithoutKeyClosesNewestOpen();
    void clockOutOfClosedShift();
    void activeShiftFromYesterday();
    void dailyCheckIn();
};

void TestShifts::attendanceSaveKeepsOpeningData()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    // A spy records only signals emitted after it is built, so it has to exist before the first
    // save.
    QSignalSpy committed(fresh.get(), &VaultDatabase::vaultCommitted);
    QVERIFY(fresh->saveAttendance(attendance(QStringLiteral("a1"), QStringLiteral("2026-12-15T08:00:00.000Z")), false));
    QCOMPARE(committed.last().first().toString(), QStringLiteral("Attendance logged"));

    // Same id as the first save, but with every checked field changed, so the comparisons show
    // which side wins: check_in and staff_name keep their first values, while check_out and status
    // take the new ones.
    AttendanceRecord changed = attendance(QStringLiteral("a1"), QStringLiteral("2026-12-15T09:45:00.000Z"),
                                          QStringLiteral("2026-12-15T17:00:00.000Z"));
    changed.staff_name = QStringLiteral("Someone Else");
    changed.status = QStringLiteral("late");
    QVERIFY(fresh->saveAttendance(changed, false));
    AttendanceRecord got = findAttendance(*fresh, QStringLiteral("a1"));
    QCOMPARE(got.check_in, QStringLiteral("2026-12-15T08:00:00.000Z"));
    QCOMPARE(got.staff_name, QStringLiteral("Amina"));
    QCOMPARE(got.check_out, QStringLiteral("2026-12-15T17:00:00.000Z"));
    QCOMPARE(got.status, QStringLiteral("late"));

    // A save with an empty check-out reopens the shift, stored as empty text.
    QVERIFY(fresh->saveAttendance(attendance(QStringLiteral("a1"), QString()), false));
    QCOMPARE(findAttendance(*fresh, QStringLiteral("a1")).check_out, QString());
    // Reads the column straight from the database file, past the vault's own mapping of rows to
    // records.
    SqliteProbe probe(fresh->databasePath());
    QCOMPARE(probe.value(QStringLiteral("SELECT check_out FROM attendances WHERE id = 'a1';")), QString());
}

void TestShifts::attendanceOutboxAndListing()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    // The later check-in (10:00) is saved first and the earlier one (07:00) second, yet the 10:00
    // row leads the listing, so the row saved last does not come first. With true as second
    // argument, each save also adds an outbox row.
    QVERIFY(fresh->saveAttendance(attendance(QStringLiteral("late"), QStringLiteral("2026-12-15T10:00:00.000Z")), true));
    QVERIFY(fresh->saveAttendance(attendance(QStringLiteral("early"), QStringLiteral("2026-12-15T07:00:00.000Z")), true));
    const auto list = fresh->listAttendances(QString::fromLatin1(kDefaultTenantId));
    QCOMPARE(list.size(), size_t(2));
    QCOMPARE(list.front().id, QStringLiteral("late"));

    const auto outbox = fresh->listOutbox(QString::fromLatin1(kDefaultTenantId), true);
    QCOMPARE(outbox.size(), size_t(2));
    QCOMPARE(outbox.front().entity_type, QStringLiteral("attendance"));
    const QJsonObject payload = QJsonDocument::fromJson(outbox.front().payload.toUtf8()).object();
    // QJsonObject returns its keys sorted, so the expected list must be alphabetical. A field
    // added to the payload has to be added here at its sorted place.
    QCOMPARE(payload.keys(), (QStringList{"approval_status", "check_in", "check_out", "staff_member_id", "staff_name",
                                         "status"}));
    // An open shift travels with check_out as JSON null. A missing key would yield an undefined
    // value, for which isNull() is false, so this also proves that the key is present.
    QVERIFY(payload.value("check_out").isNull());
}

void TestShifts::clockInAndOut()
{
    Vault fresh;
    QVERIFY(openVault(fresh, QStringLiteral("Amina")));
    QVERIFY(!fresh->findActiveShift());

    // The explicit id staff-9 wins over the signed-in user's user-1 although the names match, and
    // the spaces around the name are trimmed before it is stored.
    const AttendanceRecord opened = fresh->clockInShift(QStringLiteral("staff-9"), QStringLiteral(" Amina "), 5000);
    QCOMPARE(opened.staff_member_id, QStringLiteral("staff-9"));
    QCOMPARE(opened.staff_name, QStringLiteral("Amina"));
    QCOMPARE(opened.check_in, QStringLiteral("2026-12-15T12:00:00.000Z"));
    QCOMPARE(opened.status, QStringLiteral("present"));
    QCOMPARE(opened.approval_status, QStringLiteral("approved"));
    // A clock-in leaves two secure values behind: the id of the open attendance, and the date of
    // the last check-in under a key that ends in the tenant id. Clocking out removes the first.
    QCOMPARE(fresh->readSecureValue(QStringLiteral("active_shift_attendance_id")), opened.id);
    QCOMPARE(fresh->readSecureValue(QStringLiteral("last_shift_checkin_date_") + fresh->currentTenantId()),
             QStringLiteral("2026-12-15"));
    // One entry for the clock-in; the clock-out below adds the second. The secure values and the
    // stored profile add none.
    QCOMPARE(fresh->listOutbox(fresh->currentTenantId(), true).size(), size_t(1));

    AttendanceRecord active;
    QVERIFY(fresh->findActiveShift(&active));
    QCOMPARE(active.id, opened.id);

    // The clock moves on before the clock-out, so check_out gets a stamp of its own, 18:30, and
    // cannot be confused with check_in.
    fresh->setFixedNow(kEvening);
    QVERIFY(fresh->clockOutShift());
    QCOMPARE(findAttendance(*fresh, opened.id).check_out, QStringLiteral("2026-12-15T18:30:00.000Z"));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("active_shift_attendance_id")), QString());
    QVERIFY(!fresh->findActiveShift());
    QCOMPARE(fresh->listOutbox(fresh->currentTenantId(), true).size(), size_t(2));
}

void TestShifts::secondClockInMovesTheActiveShift()
{
    // One shift is the active one: a second clock-in opens its own attendance
    // and the active key follows it; clocking out closes that one only.
    Vault fresh;
    QVERIFY(openVault(fresh, QStringLiteral("Amina")));
    // The first shift carries the signed-in user's name. That is what lets the last lookup of this
    // test find it again once the key is gone.
    const AttendanceRecord first = fresh->clockInShift(QString(), QStringLiteral("Amina"), -1);
    // Ten minutes later, so the second check-in is stamped 12:10 and is the newer of the two.
    fresh->setFixedNow(kMorning.addSecs(600));
    const AttendanceRecord second = fresh->clockInShift(QString(), QStringLiteral("Baraka"), -1);
    QVERIFY(first.id != second.id);

    AttendanceRecord active;
    QVERIFY(fresh->findActiveShift(&active));
    QCOMPARE(active.id, second.id);

    // No id is given, so the active key decides which attendance closes, here Baraka's, although
    // Amina is signed in.
    QVERIFY(fresh->clockOutShift());
    QVERIFY(!findAttendance(*fresh, second.id).check_out.isEmpty());
    QVERIFY(findAttendance(*fresh, first.id).check_out.isEmpty());
    // Without the key, the signed-in user's own open shift of today is found.
    QVERIFY(fresh->findActiveShift(&active));
    QCOMPARE(active.id, first.id);
}

void TestShifts::clockInNames_data()
{
    QTest::addColumn<QString>("userName"); // null: no stored profile
    QTest::addColumn<QString>("staffName");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<QString>("expectedId"); // "<uuid>": a new id

    // The name is matched to the team member without regard to case, but the record keeps the
    // spelling that was typed. The member's id is known only after saving, so a marker stands in
    // the column until the test resolves it.
    QTest::addRow("team member in other case") << QStringLiteral("Owner") << QStringLiteral("amina otieno")
                                               << QStringLiteral("amina otieno") << QStringLiteral("<member>");
    QTest::addRow("signed-in user's name and id") << QStringLiteral("Owner") << QString() << QStringLiteral("Owner")
                                                  << QStringLiteral("user-1");
    // With neither a typed name nor a profile, a fixed name and a newly made id are used.
    QTest::addRow("nobody signed in") << QString() << QString() << QStringLiteral("Store Operator")
                                      << QStringLiteral("<uuid>");
}

// The team member is stored for every row, also where no match is expected, so the row for a new
// id can prove that it is not the member's.
void TestShifts::clockInNames()
{
    QFETCH(QString, userName);
    QFETCH(QString, staffName);
    QFETCH(QString, expectedName);
    QFETCH(QString, expectedId);

    Vault fresh;
    QVERIFY(openVault(fresh, userName));
    StaffMember member;
    member.tenant_id = fresh->currentTenantId();
    member.name = QStringLiteral("Amina Otieno");
    QVERIFY(fresh->saveStaffMember(member, false));
    // The member was saved without an id, so the one assigned on saving is read back from the
    // list.
    const QString memberId = fresh->listStaffMembers(fresh->currentTenantId()).front().id;

    const AttendanceRecord r = fresh->clockInShift(QString(), staffName, -1);
    QCOMPARE(r.staff_name, expectedName);
    // A UUID in plain text has 36 characters: 32 hexadecimal digits and 4 hyphens.
    if (expectedId == QLatin1String("<member>"))
        QCOMPARE(r.staff_member_id, memberId);
    else if (expectedId == QLatin1String("<uuid>"))
        QVERIFY(r.staff_member_id.size() == 36 && r.staff_member_id != memberId);
    else
        QCOMPARE(r.staff_member_id, expectedId);
}

void TestShifts::openingFloat()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    // A negative float at clock-in means none was entered, so -1 keeps the 750. Zero is a real
    // amount and replaces it, as does 5000. The shifts in between are not closed, which does not
    // hinder the next clock-in.
    fresh->setOpeningFloat(750);
    fresh->clockInShift(QString(), QStringLiteral("Amina"), -1);
    QCOMPARE(fresh->openingFloat(), 750.0);
    fresh->clockInShift(QString(), QStringLiteral("Amina"), 0);
    QCOMPARE(fresh->openingFloat(), 0.0);
    fresh->clockInShift(QString(), QStringLiteral("Amina"), 5000);
    QCOMPARE(fresh->openingFloat(), 5000.0);
}

void TestShifts::clockOutWithoutKeyClosesNewestOpen()
{
    // Without an id or a key, the signed-in user's newest open shift closes;
    // a newer one of someone else stays open.
    Vault fresh;
    QVERIFY(openVault(fresh, QStringLiteral("Owner")));
    const QString tenant = fresh->currentTenantId();
    // Saved directly and not through clockInShift, so no active key is set. All three rows share
    // staff-1, so only the names tell them apart: of the check-ins at 06:00, 07:00 and 08:00 the
    // last is Baraka's, which leaves 07:00 as Owner's newest.
    AttendanceRecord older = attendance(QStringLiteral("older"), QStringLiteral("2026-12-15T06:00:00.000Z"));
    older.tenant_id = tenant;
    older.staff_name = QStringLiteral("Owner");
    AttendanceRecord newer = attendance(QStringLiteral("newer"), QStringLiteral("2026-12-15T07:00:00.000Z"));
    newer.tenant_id = tenant;
    newer.staff_name = QStringLiteral("Owner");
    AttendanceRecord others = attendance(QStringLiteral("others"), QStringLiteral("2026-12-15T08:00:00.000Z"));
    others.tenant_id = tenant;
    others.staff_name = QStringLiteral("Baraka");
    QVERIFY(fresh->saveAttendance(older, false));
    QVERIFY(fresh->saveAttendance(newer, false));
    QVERIFY(fresh->saveAttendance(others, false));

    QVERIFY(fresh->clockOutShift());
    QVERIFY(!findAttendance(*fresh, QStringLiteral("newer")).check_out.isEmpty());
    QVERIFY(findAttendance(*fresh, QStringLiteral("older")).check_out.isEmpty());
    QVERIFY(findAttendance(*fresh, QStringLiteral("others")).check_out.isEmpty());
}

void TestShifts::clockOutOfClosedShift()
{
    Vault fresh;
    QVERIFY(openVault(fresh));
    const AttendanceRecord r = fresh->clockInShift(QString(), QStringLiteral("Amina"), -1);
    QVERIFY(fresh->clockOutShift(r.id));
    // The key is put back by hand to point at an attendance that is already closed. The next
    // clock-out returns false, as there is nothing to close, but still removes the stale key.
    fresh->writeSecureValue(QStringLiteral("active_shift_attendance_id"), r.id);
    QVERIFY(!fresh->clockOutShift(r.id));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("active_shift_attendance_id")), QString());
}

void TestShifts::activeShiftFromYesterday()
{
    Vault fresh;
    QVERIFY(openVault(fresh, QStringLiteral("Amina")));
    const AttendanceRecord r = fresh->clockInShift(QString(), QStringLiteral("Amina"), -1);
    // The shift was opened the day before and is still open. While the key names it, its date does
    // not matter.
    fresh->setFixedNow(kNextDay);
    AttendanceRecord active;
    QVERIFY(fresh->findActiveShift(&active));
    QCOMPARE(active.id, r.id);
    // Without the key it does not count: it was not checked in today.
    QVERIFY(fresh->deleteSecureValue(QStringLiteral("active_shift_attendance_id")));
    QVERIFY(!fresh->findActiveShift());
}

void TestShifts::dailyCheckIn()
{
    Vault fresh;
    QVERIFY(openVault(fresh, QStringLiteral("Amina")));
    QVERIFY(!fresh->hasShiftCheckInToday());

    fresh->clockInShift(QString(), QStringLiteral("Amina"), -1);
    QVERIFY(fresh->hasShiftCheckInToday());
    QVERIFY(fresh->clockOutShift());
    QVERIFY(fresh->hasShiftCheckInToday()); // the day's date key stays

    // The stored date is still 2026-12-15, so on the 16th it no longer answers for today.
    fresh->setFixedNow(kNextDay);
    QVERIFY(!fresh->hasShiftCheckInToday());

    // A closed attendance of today under the user's name also counts.
    AttendanceRecord closed = attendance(QStringLiteral("today"), QStringLiteral("2026-12-16T08:00:00.000Z"),
                                         QStringLiteral("2026-12-16T09:00:00.000Z"));
    closed.tenant_id = fresh->currentTenantId();
    // The profile says Amina, so the match on the name ignores case. The record's staff-1 differs
    // from the profile's user-1 and cannot be what matches.
    closed.staff_name = QStringLiteral("AMINA");
    QVERIFY(fresh->saveAttendance(closed, false));
    QVERIFY(fresh->hasShiftCheckInToday());
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestShifts)
#include "tst_shifts.moc"
