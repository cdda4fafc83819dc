/*
 * Signs staff in by identifier and PIN against a real vault and checks who gets in, which message
 * a refusal gives, when locks begin and end, and what the audit log keeps. Each test builds its
 * own SignInFixture, which opens the vault, holds a clock the test moves by hand and writes the
 * members. The PIN hash cost is shared by the whole process and is lowered in initTestCase(),
 * before the first hash is made. A few tests go round the database class, with a second SQLite
 * connection or with child processes, to see or force what its own calls would hide.
 */
#include "FreshVault.h"
#include "OlderPinHash.h"
#include "data/VaultDatabase.h"
#include "data/staff/StaffPinHash.h"
#include "data/staff/StaffSignIn.h"
#include "platform/access/RoleTemplates.h"
#include "vault/BusinessScope.h"

#include <QProcess>
#include <QtTest>

#include <sqlite3.h>

#include <memory>
#include <optional>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// A second business in the same vault. Sign-in searches across businesses, while members and audit
// entries belong to one of them.
const QString kOtherTenant = QStringLiteral("t-branch-2");
// An unknown staff ID and a wrong PIN get this same text, so the answer does not tell whether the
// ID exists.
const QString kWrong = QStringLiteral("Staff ID or PIN is incorrect.");
// Cheap enough for hundreds of hashes in a test run; the real cost is measured in bench/.
constexpr StaffPinHashCost kTestCost{10, 8, 1};

// Builds the expected text of a member's lock, with the singular for exactly one minute. Lock
// tests compare the full message, so the minutes in it are checked too.
QString memberLocked(int minutes)
{
    return QStringLiteral(
               "Too many failed sign-in attempts for this staff ID. Try again in %1 or ask an owner "
               "or a manager to unlock it.")
        .arg(minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes));
}

// The text for a lock of the whole computer. It differs from memberLocked() in its wording, which
// is how a test tells the two locks apart.
QString deviceLocked(int minutes)
{
    return QStringLiteral(
               "Too many failed sign-in attempts on this computer. Try again in %1 minutes or ask an "
               "owner or a manager to unlock it.")
        .arg(minutes);
}

// Builds a member with the PIN hashed as the program does it. The hash uses the cost in force at
// that moment and counts as an evaluation, which matters to tests that read the counter.
StaffMember member(const QString &id, const QString &tenant, const QString &name, const QString &employeeId,
                   const QString &pin)
{
    StaffMember m;
    m.id = id;
    m.tenant_id = tenant;
    m.name = name;
    m.employee_id = employeeId;
    m.login_pin_hash = VaultDatabase::hashStaffPin(pin);
    return m;
}

// The standard member of these tests. She has an ID, name, e-mail and phone number, so she can be
// named in every way sign-in accepts.
StaffMember amina(const QString &tenant)
{
    StaffMember m = member("m-amina", tenant, "Amina Otieno", "EMP-0002", "2468");
    m.email = QStringLiteral("amina@shop.test");
    m.phone = QStringLiteral("+254 712 345 678");
    return m;
}

// The login_pin_hash column as it lies on disk.
QString storedPinColumn(const QString &dbPath, const QString &memberId)
{
    // A connection of its own, read-only and past VaultDatabase, shows the column as the file
    // holds it. A failure at any step returns an empty string, which the caller's check on the
    // prefix then rejects.
    sqlite3 *db = nullptr;
    QString value;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT login_pin_hash FROM staff_members WHERE id = ?;", -1, &stmt,
                               nullptr) == SQLITE_OK) {
            const QByteArray idBytes = memberId.toUtf8();
            sqlite3_bind_text(stmt, 1, idBytes.constData(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        }
        // Finalizing comes before closing, because sqlite3_close() refuses while a statement is
        // open. If the prepare failed, stmt is null and this call does nothing.
        sqlite3_finalize(stmt);
    }
    // Also runs after a failed open, since SQLite usually hands out a handle even then and it has
    // to be released.
    sqlite3_close(db);
    return value;
}

// Writes a member's login_pin_hash column directly, as an older build left it (unsealed).
bool writePinColumn(const QString &dbPath, const QString &memberId, const QString &value)
{
    sqlite3 *db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "UPDATE staff_members SET login_pin_hash = ? WHERE id = ?;", -1, &stmt,
                               nullptr) == SQLITE_OK) {
            const QByteArray v = value.toUtf8();
            const QByteArray idBytes = memberId.toUtf8();
            sqlite3_bind_text(stmt, 1, v.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, idBytes.constData(), -1, SQLITE_TRANSIENT);
            // An UPDATE that matches no row still ends with SQLITE_DONE. The count of changed rows
            // is what proves that the member was there.
            ok = sqlite3_step(stmt) == SQLITE_DONE && sqlite3_changes(db) == 1;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return ok;
}

// One opened vault with its own clock. The constructor cannot report a failed test, so it leaves
// the reason in error, and each test checks that before anything else.
class SignInFixture {
public:
    SignInFixture()
    {
        error = fresh.open();
        now = QDateTime(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC);
        // The clock can be set once the vault is open. It starts at 8:00 UTC on 2 March 2026 and
        // moves only when a test calls later().
        if (error.isEmpty()) fresh->setFixedNow(now);
        current = fresh->currentTenantId();
    }
    // A member of another business of the vault is written as that business.
    bool add(StaffMember m)
    {
        // The optional keeps the scope object alive past the if, until the function returns, so
        // the save below runs inside the other business. For a member of the current business it
        // stays empty.
        std::optional<AnotherBusiness> theirs;
        if (m.tenant_id != current) theirs.emplace(*fresh, m.tenant_id);
        return fresh->saveStaffMember(m, false);
    }
    // Sets the database clock to the fixture's before each try, which also covers a database that
    // reopen() has just created. The message comes first among the optional outputs here, unlike
    // in authenticateStaffLogin().
    bool signIn(const QString &id, const QString &pin, QString *message = nullptr, StaffMember *out = nullptr,
                QString *tenant = nullptr)
    {
        fresh->setFixedNow(now);
        return fresh->authenticateStaffLogin(id, pin, out, tenant, message);
    }
    // Moves the clock forward and hands it to the database at once, so calls that do not go
    // through signIn() see the new time as well.
    void later(int seconds)
    {
        now = now.addSecs(seconds);
        fresh->setFixedNow(now);
    }
    // Returns the audit entries of one type for one business, out of at most 1000 listed. The
    // scope object names the business for the time of the reading, even when it is the current
    // one.
    QList<SecurityAuditEvent> events(const QString &tenant, const QString &type)
    {
        QList<SecurityAuditEvent> found;
        const AnotherBusiness named(*fresh, tenant);
        for (const SecurityAuditEvent &e : fresh->listSecurityAuditEvents(tenant, 1000)) {
            if (e.event_type == type) found << e;
        }
        return found;
    }
    QString dbPath() const { return fresh.path(QStringLiteral("solvanta_vault.db")); }
    // Closes and opens the vault again, as a new program start does.
    bool reopen()
    {
        // recreate() drops the open database but keeps the folder, so open() finds the same data
        // again. The new object's clock is set by the next signIn() or later().
        fresh.recreate();
        return fresh.open().isEmpty();
    }

    FreshVault<VaultDatabase> fresh;
    QString error;
    QString current;
    QDateTime now;
};

} // namespace

class TestStaffSignIn : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before any data function, so the hashes made while rows are being built
    // use the cheap cost too.
    void initTestCase() { QVERIFY(setStaffPinHashCost(kTestCost)); }

    void matching_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("expectedId"); // empty: no sign-in
        QTest::addRow("staff ID") << "EMP-0002"
                                  << "2468"
                                  << "m-amina";
        QTest::addRow("staff ID, other case") << "emp-0002"
                                              << "2468"
                                              << "m-amina";
        // Blanks around the ID and around the PIN are both ignored.
        QTest::addRow("staff ID with blanks, PIN with blanks") << "  EMP-0002 "
                                                               << " 2468 "
                                                               << "m-amina";
        QTest::addRow("e-mail") << "AMINA@shop.test"
                                << "2468"
                                << "m-amina";
        QTest::addRow("name") << "amina otieno"
                              << "2468"
                              << "m-amina";
        QTest::addRow("local phone") << "0712 345 678"
                                     << "2468"
                                     << "m-amina";
        QTest::addRow("international phone") << "+254712345678"
                                             << "2468"
                                             << "m-amina";
        // The last seven digits of +254 712 345 678. Seven are enough to name a phone; the next
        // row shows that six are not.
        QTest::addRow("seven digits of the phone") << "2345678"
                                                   << "2468"
                                                   << "m-amina";
        QTest::addRow("six digits never match a phone") << "345678"
                                                        << "2468"
                                                        << "";
        // The digits in it would match her phone, but one letter keeps the entry from being read
        // as a number.
        QTest::addRow("letters and a phone's digits never match a phone") << "a0712345678"
                                                                          << "2468"
                                                                          << "";
        QTest::addRow("wrong PIN") << "EMP-0002"
                                   << "2469"
                                   << "";
        // The status is compared without regard to case, so "Active" may sign in.
        QTest::addRow("status Active") << "EMP-0003"
                                       << "1111"
                                       << "m-capital";
        // Case is forgiven but blanks are not: " active" does not count as active.
        QTest::addRow("status with a leading blank") << "EMP-0004"
                                                     << "1111"
                                                     << "";
        QTest::addRow("revoked card") << "EMP-0005"
                                      << "1111"
                                      << "";
        QTest::addRow("no PIN hash") << "EMP-0006"
                                     << "1111"
                                     << "";
        // Sign-in is not bound to the current business. The tenant handed back says where the
        // member belongs.
        QTest::addRow("member of another business") << "EMP-0100"
                                                    << "9999"
                                                    << "m-branch";
        QTest::addRow("blank identifier") << "   "
                                          << "2468"
                                          << "";
        QTest::addRow("blank PIN") << "EMP-0002"
                                   << "  "
                                   << "";
    }
    // All six members are in the vault for every row, so a match has to pick the right one from
    // among the others. Three of them share the PIN 1111, so the PIN alone decides nothing.
    void matching()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, pin);
        QFETCH(QString, expectedId);
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QVERIFY(f.add(amina(f.current)));
        StaffMember capital = member("m-capital", f.current, "Brian", "EMP-0003", "1111");
        capital.status = QStringLiteral("Active");
        QVERIFY(f.add(capital));
        StaffMember blank = member("m-blank", f.current, "Chebet", "EMP-0004", "1111");
        blank.status = QStringLiteral(" active");
        QVERIFY(f.add(blank));
        StaffMember revoked = member("m-revoked", f.current, "Daudi", "EMP-0005", "1111");
        revoked.card_revoked = true;
        QVERIFY(f.add(revoked));
        // Esther is added with an empty PIN, and the row that names her expects no sign-in
        // whatever is typed.
        QVERIFY(f.add(member("m-nopin", f.current, "Esther", "EMP-0006", "")));
        QVERIFY(f.add(member("m-branch", kOtherTenant, "Faith", "EMP-0100", "9999")));

        StaffMember out;
        // Marks both outputs, so that a refusal which wrote to either of them is noticed.
        out.name = QStringLiteral("untouched");
        QString tenant = QStringLiteral("untouched");
        QString message;
        const bool ok = f.signIn(identifier, pin, &message, &out, &tenant);
        QCOMPARE(ok, !expectedId.isEmpty());
        if (ok) {
            QCOMPARE(out.id, expectedId);
            QCOMPARE(tenant, expectedId == QLatin1String("m-branch") ? kOtherTenant : f.current);
            // The member handed to the caller must not carry a password.
            QVERIFY(out.login_password.isEmpty());
        } else {
            QCOMPARE(out.name, QStringLiteral("untouched"));
            QCOMPARE(tenant, QStringLiteral("untouched"));
            QVERIFY(!message.isEmpty());
        }
    }

    // Every business numbers its staff from EMP-0001: an entry that names members of several
    // businesses signs in the one whose PIN fits, and is refused only when it fits more than one.
    void entryNamingSeveralMembers_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("expectedId"); // empty: refused
        // Left empty for the current business, whose id is not known while rows are being built.
        // The test puts in f.current.
        QTest::addColumn<QString>("expectedTenant");
        QTest::addColumn<QString>("message");
        const QString shared =
            QStringLiteral("This staff ID is shared by more than one team member and the PIN fits more than "
                           "one of them. Sign in "
                           "with your phone number instead, or ask a manager to give you a PIN of your own.");
        QTest::addRow("staff ID, this business's PIN") << "EMP-0001"
                                                       << "1234"
                                                       << "m-here"
                                                       << ""
                                                       << "";
        QTest::addRow("staff ID, other business's PIN") << "emp-0001"
                                                        << "5678"
                                                        << "m-there" << kOtherTenant << "";
        // Both members are called Joseph Kamau, so the name is no more distinct than the ID and
        // the PIN has to decide again.
        QTest::addRow("shared name, other business's PIN") << "Joseph Kamau"
                                                           << "5678"
                                                           << "m-there" << kOtherTenant << "";
        QTest::addRow("shared phone, this business's PIN") << "0722000111"
                                                           << "1234"
                                                           << "m-here"
                                                           << ""
                                                           << "";
        QTest::addRow("staff ID, PIN of neither") << "EMP-0001"
                                                  << "0000"
                                                  << ""
                                                  << "" << kWrong;
        // PIN 2222 belongs to neither member by default; the test gives it to both for this row.
        QTest::addRow("staff ID, PIN fits two") << "EMP-0001"
                                                << "2222"
                                                << ""
                                                << "" << shared;
    }
    void entryNamingSeveralMembers()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, pin);
        QFETCH(QString, expectedId);
        QFETCH(QString, expectedTenant);
        QFETCH(QString, message);
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        StaffMember here = member("m-here", f.current, "Joseph Kamau", "EMP-0001", "1234");
        // One phone is stored in local form and one in international form. They are the same
        // number, so 0722000111 names both members.
        here.phone = QStringLiteral("0722 000 111");
        StaffMember there = member("m-there", kOtherTenant, "Joseph Kamau", "EMP-0001", "5678");
        there.phone = QStringLiteral("+254 722 000 111");
        // Here the PIN fits both members and cannot decide between them, so sign-in is refused
        // rather than picking the first.
        if (pin == QLatin1String("2222")) {
            here.login_pin_hash = VaultDatabase::hashStaffPin(pin);
            there.login_pin_hash = VaultDatabase::hashStaffPin(pin);
        }
        QVERIFY(f.add(here));
        QVERIFY(f.add(there));

        StaffMember out;
        QString tenant;
        QString error;
        QCOMPARE(f.signIn(identifier, pin, &error, &out, &tenant), !expectedId.isEmpty());
        QCOMPARE(out.id, expectedId);
        // A refusal leaves the tenant empty. Otherwise an empty expectation stands for the current
        // business.
        QCOMPARE(tenant, expectedId.isEmpty()       ? QString()
                         : expectedTenant.isEmpty() ? f.current
                                                    : expectedTenant);
        if (expectedId.isEmpty()) QCOMPARE(error, message);
        // A refused entry is recorded with the members it named, never with the PIN.
        if (expectedId.isEmpty()) {
            const auto failed = f.events(f.current, QStringLiteral("staff_login_failed"));
            // One attempt gives one entry in this business, although it named two members.
            QCOMPARE(failed.size(), 1);
            QVERIFY2(failed.front().summary.contains(QStringLiteral("EMP-0001 (Joseph Kamau)")),
                     qPrintable(failed.front().summary));
            QVERIFY(!failed.front().summary.contains(pin));
        }
    }

    // A wrong PIN for an entry that names two members counts against both.
    void failuresCountAgainstEveryMemberNamed()
    {
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        // The names differ on purpose. "EMP-0001" names both members, while "Wanjiru" names the
        // second alone, so her lock can be seen apart from his.
        QVERIFY(f.add(member("m-here", f.current, "Joseph", "EMP-0001", "1234")));
        QVERIFY(f.add(member("m-there", kOtherTenant, "Wanjiru", "EMP-0001", "5678")));
        for (int i = 0; i < 5; ++i)
            QVERIFY(!f.signIn(QStringLiteral("EMP-0001"), QStringLiteral("0000")));
        QString message;
        // The PIN is right and this spelling was not used before, yet the five failures on the
        // shared ID have locked her as well. No time has passed, so the full 30 minutes are left.
        QVERIFY(!f.signIn(QStringLiteral("Wanjiru"), QStringLiteral("5678"), &message));
        QCOMPARE(message, memberLocked(30));
        QVERIFY(f.fresh->staffSignInLockedUntil(f.current, QStringLiteral("m-here")).isValid());
        QVERIFY(f.fresh->staffSignInLockedUntil(kOtherTenant, QStringLiteral("m-there")).isValid());
        // Each business's audit shows its own member locked.
        QCOMPARE(f.events(f.current, QStringLiteral("staff_login_locked")).size(), 1);
        QCOMPARE(f.events(kOtherTenant, QStringLiteral("staff_login_locked")).size(), 1);
    }

    // The lock is the member's, whatever spelling of the member was typed.
    void lockoutCyclesEverySpellingOfTheMember()
    {
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QVERIFY(f.add(amina(f.current)));
        QVERIFY(f.add(member("m-brian", f.current, "Brian", "EMP-0003", "1357")));
        // Five ways to name the same member. Each failure uses another one, so a count kept per
        // typed text would stand at 1 for each and never lock.
        const QStringList spellings = {"EMP-0002", "amina@SHOP.test", " Amina Otieno ", "0712 345 678",
                                       "+254712345678"};
        QString message;
        // Four failures a minute apart stay below the limit and inside the counting window, so
        // each gets the ordinary answer.
        for (int i = 0; i < 4; ++i) {
            QVERIFY(!f.signIn(spellings.at(i), QStringLiteral("0000"), &message));
            QCOMPARE(message, kWrong);
            f.later(60);
        }
        // The fifth failure starts the lock and already reports it, in place of the message for a
        // wrong PIN.
        QVERIFY(!f.signIn(spellings.at(4), QStringLiteral("0000"), &message));
        QCOMPARE(message, memberLocked(30));
        const auto locked = f.events(f.current, QStringLiteral("staff_login_locked"));
        QCOMPARE(locked.size(), 1);
        QCOMPARE(
            locked.front().summary,
            QStringLiteral("Staff sign-in for EMP-0002 (Amina Otieno) locked for 30 minutes after 5 failed "
                           "attempts"));
        // The lock runs 30 minutes from the fifth failure, not from the first.
        QCOMPARE(f.fresh->staffSignInLockedUntil(f.current, QStringLiteral("m-amina")),
                 f.now.addSecs(30 * 60));

        // Even the right PIN is refused while the lock runs, by every spelling; another member is
        // not affected.
        for (const QString &spelling : spellings) {
            // The clock moves before each try. After five spellings five minutes are gone, so the
            // last message says 25. If refused tries extended the lock, it would still say 30.
            f.later(60);
            QVERIFY(!f.signIn(spelling, QStringLiteral("2468"), &message));
        }
        QCOMPARE(message, memberLocked(25));
        QVERIFY(f.signIn(QStringLiteral("EMP-0003"), QStringLiteral("1357")));

        // 5 minutes plus 24 minutes 30 seconds make 29:30. The 30 seconds left are rounded up, so
        // the message says 1 minute and not 0.
        f.later(24 * 60 + 30);
        QVERIFY(!f.signIn(QStringLiteral("emp-0002"), QStringLiteral("2468"), &message));
        QCOMPARE(message, memberLocked(1));
        // Another 31 seconds bring the time to 30:01, just past the end of the lock.
        f.later(31);
        QVERIFY(!f.fresh->staffSignInLockedUntil(f.current, QStringLiteral("m-amina")).isValid());
        QVERIFY(f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("2468"), &message));
        // Brian's sign-in and Amina's last one. The tries with the right PIN during the lock must
        // not be recorded as successes.
        QCOMPARE(f.events(f.current, QStringLiteral("staff_login_success")).size(), 2);
        for (const SecurityAuditEvent &e : f.fresh->listSecurityAuditEvents(f.current, 100))
            QVERIFY2(!e.summary.contains(QStringLiteral("2468")) &&
                         !e.summary.contains(QStringLiteral("0000")),
                     qPrintable(e.summary));
    }

    // The four failures are 15 minutes and one second old when the next one comes. They no longer
    // count, so it is answered as a plain wrong PIN and the right PIN works straight after.
    void failuresOutsideTheWindowDoNotLock()
    {
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QVERIFY(f.add(member("m-amina", f.current, "Amina", "EMP-0002", "2468")));
        for (int i = 0; i < 4; ++i)
            QVERIFY(!f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("0000")));
        f.later(15 * 60 + 1);
        QString message;
        QVERIFY(!f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("0000"), &message));
        QCOMPARE(message, kWrong);
        QVERIFY(f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("2468")));
    }

    // A success clears the member's count: five failures spread around it do not lock.
    void successClearsTheCount()
    {
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QVERIFY(f.add(amina(f.current)));
        for (int i = 0; i < 4; ++i)
            QVERIFY(!f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("0000")));
        // Without this success the next failure would be the fifth at the same clock time and
        // would lock. With it that failure is the first of a new count.
        QVERIFY(f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("2468")));
        QString message;
        QVERIFY(!f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("0000"), &message));
        QCOMPARE(message, kWrong);
    }

    // Handing the till to a member by PIN counts against the sign-in's own lockout, both ways.
    void operatorSwitchSharesTheLockout_data()
    {
        QTest::addColumn<bool>("failWithSwitch");
        QTest::addColumn<bool>("thenTrySignIn");
        QTest::addRow("five wrong switch PINs lock the switch") << true << false;
        QTest::addRow("five wrong switch PINs lock the sign-in") << true << true;
        QTest::addRow("five wrong sign-ins lock the switch") << false << false;
    }
    // Makes five failures through one way in and then tries the right PIN, through the same way or
    // the other. Both have to meet the same lock with the same message.
    void operatorSwitchSharesTheLockout()
    {
        QFETCH(bool, failWithSwitch);
        QFETCH(bool, thenTrySignIn);
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QVERIFY(f.add(amina(f.current)));
        QString message;
        for (int i = 0; i < 5; ++i) {
            if (failWithSwitch) {
                // The switch names the member by record id within a business, so there is no
                // spelling to resolve as there is in sign-in.
                const bool ok =
                    f.fresh->verifyOperatorSwitchPin(f.current, QStringLiteral("m-amina"), QStringLiteral("1111"), &message);
                QVERIFY(!ok);
                // Wrong PINs say nothing of their own until the lock starts.
                QCOMPARE(message.isEmpty(), i < 4);
            } else {
                QVERIFY(!f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("1111")));
            }
        }
        if (thenTrySignIn) {
            QVERIFY(!f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("2468"), &message));
        } else {
            QVERIFY(!f.fresh->verifyOperatorSwitchPin(f.current, QStringLiteral("m-amina"), QStringLiteral("2468"),
                                                      &message));
        }
        // Either way gives the same text with the full 30 minutes, since the clock has not moved
        // since the failures.
        QCOMPARE(message, memberLocked(30));
        // The lock ends by itself; the right PIN then switches and clears the count.
        f.later(31 * 60);
        // Goes straight to the database, so it relies on later() having passed on the new time: 31
        // minutes, one more than the lock.
        QVERIFY(f.fresh->verifyOperatorSwitchPin(f.current, QStringLiteral("m-amina"), QStringLiteral("2468"), &message));
        QVERIFY(message.isEmpty());
        // Just the last switch succeeded. The refused ones are recorded under another type and
        // must not show up here.
        QCOMPARE(f.events(f.current, QStringLiteral("operator_switch")).size(), 1);
        // Every refused switch is on record, the wrong PINs and the one refused by the lock.
        QVERIFY(!f.events(f.current, QStringLiteral("operator_switch_failed")).isEmpty());
    }

    void operatorSwitchRefusesWhoCannotWorkTheTill_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("revoked");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("memberId");
        QTest::addRow("inactive") << "suspended" << false << "2468" << "m-amina";
        QTest::addRow("card revoked") << "active" << true << "2468" << "m-amina";
        QTest::addRow("no PIN set") << "active" << false << "" << "m-amina";
        QTest::addRow("unknown member") << "active" << false << "2468" << "m-nobody";
    }
    // The right PIN, 2468, is typed in every row, so the refusal comes from the member's state or
    // from the unknown id and not from the PIN.
    void operatorSwitchRefusesWhoCannotWorkTheTill()
    {
        QFETCH(QString, status);
        QFETCH(bool, revoked);
        QFETCH(QString, pin);
        QFETCH(QString, memberId);
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        StaffMember m = amina(f.current);
        m.status = status;
        m.card_revoked = revoked;
        // An empty PIN column removes the hash that amina() made. In the other rows it stays and
        // matches 2468.
        if (pin.isEmpty()) m.login_pin_hash.clear();
        QVERIFY(f.add(m));
        QString message;
        QVERIFY(!f.fresh->verifyOperatorSwitchPin(f.current, memberId, QStringLiteral("2468"), &message));
        QVERIFY(!message.isEmpty());
        QVERIFY(f.events(f.current, QStringLiteral("operator_switch")).isEmpty());
    }

    // The lock lives in the vault: a new program start does not lift it.
    void lockSurvivesReopen()
    {
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QVERIFY(f.add(amina(f.current)));
        for (int i = 0; i < 5; ++i)
            QVERIFY(!f.signIn(QStringLiteral("0712345678"), QStringLiteral("1111")));
        // The failures named her by phone; after reopening, her staff ID meets the same lock.
        QVERIFY2(f.reopen(), qPrintable(f.fresh.lastError));
        QString message;
        QVERIFY(!f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("2468"), &message));
        // The fixture's clock has not moved, and signIn() sets it on the new database, so exactly
        // 30 minutes are still left.
        QCOMPARE(message, memberLocked(30));
    }

    // Guessing across many entries locks this computer for everyone.
    void computerLocksAfterManyFailures()
    {
        // Every guess uses a different ID that names nobody, so no member's count grows and the
        // count of the computer is the only one that can trigger.
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QVERIFY(f.add(amina(f.current)));
        QString message;
        // Stops one short of the limit, and each of these tries must still get the ordinary
        // answer.
        for (int i = 0; i < kStaffSignInDeviceMaxFailures - 1; ++i) {
            QVERIFY(!f.signIn(QStringLiteral("EMP-%1").arg(9000 + i), QStringLiteral("1234"), &message));
            QCOMPARE(message, kWrong);
        }
        QVERIFY(!f.signIn(QStringLiteral("EMP-9999"), QStringLiteral("1234"), &message));
        QCOMPARE(message, deviceLocked(30));
        // Amina has no failure of her own and types the right PIN, yet the computer's lock holds
        // for her too.
        QVERIFY(!f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("2468"), &message));
        QCOMPARE(message, deviceLocked(30));
        // The lock of the computer is also reported as hers, so a caller asking about one member
        // learns that she cannot sign in.
        QVERIFY(f.fresh->staffSignInLockedUntil(f.current, QStringLiteral("m-amina")).isValid());

        // The owner lifts it from the staff screen.
        QVERIFY(f.fresh->unlockStaffSignIn(f.current, QStringLiteral("m-amina"), &message));
        // Unlocking a single member has lifted the computer's lock as well, otherwise this would
        // still be refused.
        QVERIFY(f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("2468"), &message));
    }

    // What was typed is recorded only when it names a member; otherwise masked, since a PIN is
    // often typed into the ID field.
    void auditNeverHoldsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QString>("absent");
        // The mask keeps the first character and puts a star for each other one, so "4821" becomes
        // "4***", followed by its length.
        QTest::addRow("PIN typed as the ID") << "4821"
                                             << "\"4***\" (4 characters, matches no team member)"
                                             << "4821";
        // The ID has a letter O where a zero belongs, so it names nobody and is masked: E and
        // seven stars for its eight characters.
        QTest::addRow("unknown staff ID") << "EMP-0O02"
                                          << "\"E*******\" (8 characters, matches no team member)"
                                          << "0O02";
        // This entry does name a member, so the log has her ID and name, but not the phone number
        // that was typed.
        QTest::addRow("member by phone") << "0712 345 678"
                                         << "EMP-0002 (Amina Otieno)"
                                         << "345";
    }
    void auditNeverHoldsWhatWasTyped()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, recorded);
        QFETCH(QString, absent);
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QVERIFY(f.add(amina(f.current)));
        QVERIFY(!f.signIn(identifier, QStringLiteral("7777")));
        const auto failed = f.events(f.current, QStringLiteral("staff_login_failed"));
        QCOMPARE(failed.size(), 1);
        // The whole summary is compared, so nothing more can slip into it. The PIN is checked
        // separately below.
        QCOMPARE(failed.front().summary, QStringLiteral("Failed staff sign-in for ") + recorded);
        QVERIFY(!failed.front().summary.contains(absent));
        QVERIFY(!failed.front().summary.contains(QStringLiteral("7777")));
    }

    // An entry that names nobody costs one slow verification, as a member with a wrong PIN does,
    // whatever form that member's hash is in.
    void everyEntryCostsOneSlowVerification_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("storedForm"); // "current", "older" or "plain"
        QTest::addRow("unknown ID") << "EMP-7777"
                                    << "current";
        QTest::addRow("known ID, current hash") << "EMP-0002"
                                                << "current";
        QTest::addRow("known ID, older hash") << "EMP-0002"
                                              << "older";
        QTest::addRow("known ID, plain PIN") << "EMP-0002"
                                             << "plain";
    }
    // Compares the number of hash evaluations instead of measuring time, which gives the same
    // result on any machine. Equal cost matters because a quicker refusal would show which IDs
    // exist.
    void everyEntryCostsOneSlowVerification()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, storedForm);
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        StaffMember m = amina(f.current);
        if (storedForm == QLatin1String("older"))
            m.login_pin_hash = solvanta::test::olderStaffPinHash("2468");
        if (storedForm == QLatin1String("plain")) m.login_pin_hash = QStringLiteral("2468");
        QVERIFY(f.add(m));
        // Read after the member is built and saved, since hashing her PIN counts too. The
        // difference covers the sign-in alone.
        const quint64 before = staffPinHashEvaluations();
        QVERIFY(!f.signIn(identifier, QStringLiteral("0000")));
        QCOMPARE(staffPinHashEvaluations() - before, quint64(1));
    }

    // Hashes of older builds and plain PINs still sign in, and are replaced by the current,
    // sealed form on that success; a wrong PIN replaces nothing.
    void olderPinFormsReplacedOnSuccess_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addRow("plain PIN") << "0042";
        QTest::addRow("older hash") << solvanta::test::olderStaffPinHash("0042");
        // The cost is lowered for one hash and put back at once. It is shared by the process, and
        // the tests after this expect hashes of kTestCost.
        setStaffPinHashCost({9, 8, 1});
        QTest::addRow("hash of a cheaper cost") << VaultDatabase::hashStaffPin("0042");
        setStaffPinHashCost(kTestCost);
    }
    void olderPinFormsReplacedOnSuccess()
    {
        QFETCH(QString, stored);
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QVERIFY(f.add(member("m-old", f.current, "Grace", "EMP-0009", "")));
        // Written past the database class, which leaves the old form in the file as it is. The
        // member is saved first because this is an UPDATE and needs her row.
        QVERIFY(writePinColumn(f.dbPath(), QStringLiteral("m-old"), stored));
        // PINs are compared as text: "42" is not "0042", so leading zeros count in a plain PIN as
        // well.
        QVERIFY(!f.signIn(QStringLiteral("EMP-0009"), QStringLiteral("42")));
        QCOMPARE(f.fresh->listStaffMembers(f.current).front().login_pin_hash, stored);

        StaffMember out;
        QVERIFY(f.signIn(QStringLiteral("EMP-0009"), QStringLiteral("0042"), nullptr, &out));
        const QString now = f.fresh->listStaffMembers(f.current).front().login_pin_hash;
        // The cost is part of the hash text: 10, 8 and 1 are the values of kTestCost. That is how
        // a hash made at cost 9 can be recognised as outdated.
        QVERIFY2(now.startsWith(QStringLiteral("s2$10$8$1$")), qPrintable(now));
        QVERIFY(!staffPinHashIsOutdated(now));
        // The caller gets the member with the new hash. Saving a copy that held the old one would
        // undo the replacement.
        QCOMPARE(out.login_pin_hash, now);
        const QString onDisk = storedPinColumn(f.dbPath(), QStringLiteral("m-old"));
        // On disk the column carries the seal's prefix and the hash cannot be read in it, while
        // listStaffMembers() returned it unsealed.
        QVERIFY2(onDisk.startsWith(QStringLiteral("ENC1:")) && !onDisk.contains(now), qPrintable(onDisk));
        // Signs in once more, now against the replaced hash, to show that it still fits the same
        // PIN.
        QVERIFY(f.signIn(QStringLiteral("EMP-0009"), QStringLiteral("0042")));
    }

    void unlockByOwnerOrManager_data()
    {
        QTest::addColumn<QString>("operatorRole"); // slug of the operator's role; empty: the owner account
        QTest::addColumn<QString>("message");      // empty: unlocked
        const QString refused =
            QStringLiteral("Only an owner or a manager can unlock a team member's sign-in.");
        QTest::addRow("owner account") << ""
                                       << "";
        QTest::addRow("manager at the till") << "manager"
                                             << "";
        QTest::addRow("supervisor at the till") << "supervisor" << refused;
        QTest::addRow("cashier at the till") << "cashier" << refused;
        QTest::addRow("member whose role is gone") << "gone" << refused;
    }
    // Locks Amina, puts an operator of the given role at the till and tries to lift the lock. With
    // no operator set, the owner account is the one asking.
    void unlockByOwnerOrManager()
    {
        QFETCH(QString, operatorRole);
        QFETCH(QString, message);
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QVERIFY(f.add(amina(f.current)));
        for (int i = 0; i < 5; ++i)
            QVERIFY(!f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("0000")));
        if (!operatorRole.isEmpty()) {
            StaffMember op = member("m-op", f.current, "Otieno", "EMP-0050", "5050");
            // The role is looked up by slug because its id is known only from the vault.
            for (const StaffRole &r : f.fresh->listRoles(f.current)) {
                if (r.slug == operatorRole) op.role_id = r.id;
            }
            // No role has the slug "gone", so the member gets an id that no longer leads to a
            // role.
            if (op.role_id.isEmpty()) op.role_id = QStringLiteral("deleted-role");
            // "Admin" names no role of the business: a name alone must not make an owner.
            op.role_name = operatorRole == QLatin1String("gone") ? QStringLiteral("Admin") : QString();
            QVERIFY(f.add(op));
            f.fresh->setActiveOperatorStaffId(QStringLiteral("m-op"));
        }

        QString error;
        // On success the error text must be empty, which is also how the rows mark an unlock that
        // is allowed.
        QCOMPARE(f.fresh->unlockStaffSignIn(f.current, QStringLiteral("m-amina"), &error), message.isEmpty());
        QCOMPARE(error, message);
        const auto unlocked = f.events(f.current, QStringLiteral("staff_login_unlocked"));
        QCOMPARE(unlocked.size(), message.isEmpty() ? 1 : 0);
        // Checks the effect and not just the answer: the right PIN works after an unlock and still
        // meets the lock after a refusal.
        QCOMPARE(f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("2468")), message.isEmpty());
        if (message.isEmpty()) {
            QVERIFY2(unlocked.front().summary.startsWith(
                         QStringLiteral("Staff sign-in unlocked for EMP-0002 (Amina Otieno) by ")),
                     qPrintable(unlocked.front().summary));
        }
    }

    void unlockRefusesUnknownMember()
    {
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QVERIFY(f.add(amina(f.current)));
        QString error;
        // Amina exists, but in the current business. Asked for under the other one she must count
        // as unknown, so that a member cannot be unlocked across businesses.
        QVERIFY(!f.fresh->unlockStaffSignIn(kOtherTenant, QStringLiteral("m-amina"), &error));
        QCOMPARE(error, QStringLiteral("That team member does not exist in this business."));
        QVERIFY(f.events(kOtherTenant, QStringLiteral("staff_login_unlocked")).isEmpty());
    }

    // Several program windows guessing one staff ID at once share one count: no more than five
    // PINs are ever tried before the lock.
    void concurrentGuessersShareOneCount()
    {
        // Runs four processes against one vault file. Between them they make 32 guesses at the
        // same member, which a count held in memory or read and written in separate steps would
        // let through in greater number.
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QVERIFY(f.add(amina(f.current)));
        const QString tenant = f.current;
        // Taken while the vault is at hand; the children receive it as an argument and open the
        // same files.
        const QString folder = f.fresh.folder();
        f.fresh.recreate(); // closed: the children have the vault to themselves

        constexpr int kChildren = 4;
        constexpr int kAttempts = 8;
        // Eight spellings of one member, two per child, so the processes share the member but no
        // typed text.
        const QStringList spellings[kChildren] = {{"EMP-0002", "amina@shop.test"},
                                                  {"Amina Otieno", "emp-0002"},
                                                  {"0712345678", "+254 712 345 678"},
                                                  {"AMINA OTIENO", "712345678"}};
        std::vector<std::unique_ptr<QProcess>> children;
        for (const QStringList &ids : spellings) {
            auto child = std::make_unique<QProcess>();
            // SIGNIN_GUESSER is a macro that holds the path of the helper program. It takes the
            // folder, the number of attempts and then the identifiers to guess with.
            child->start(QStringLiteral(SIGNIN_GUESSER),
                         QStringList{folder, QString::number(kAttempts)} + ids);
            QVERIFY2(child->waitForStarted(5000), qPrintable(child->errorString()));
            children.push_back(std::move(child));
        }
        for (auto &child : children) {
            // Waits until every child has reported ready before any is told to go. Otherwise the
            // first could use up all the attempts while the others are still starting.
            QVERIFY(child->waitForReadyRead(15000));
            QCOMPARE(child->readLine().trimmed(), QByteArray("ready"));
        }
        // Written out at once (a QProcess buffers until waited on), so the children start together.
        for (auto &child : children) {
            child->write("go\n");
            QVERIFY(child->waitForBytesWritten(5000));
        }
        QStringList answers;
        for (auto &child : children) {
            QVERIFY(child->waitForFinished(60000));
            QCOMPARE(child->exitCode(), 0);
            for (const QByteArray &line : child->readAllStandardOutput().split('\n')) {
                if (!line.isEmpty()) answers << QString::fromUtf8(line);
            }
        }
        QCOMPARE(answers.size(), kChildren * kAttempts);
        // Four guesses get the ordinary answer. The fifth starts the lock and reports it, and the
        // other 27 are refused by it, which makes 28 lock messages out of 32.
        QCOMPARE(answers.count(kWrong), 4);
        QCOMPARE(answers.count(memberLocked(30)), kChildren * kAttempts - 4);

        QVERIFY2(f.fresh.open().isEmpty(), qPrintable(f.fresh.lastError));
        int tried = 0;
        // An entry that starts this way stands for a PIN that was really tried. There are five:
        // the four wrong answers and the one that started the lock.
        for (const SecurityAuditEvent &e : f.fresh->listSecurityAuditEvents(tenant, 1000))
            tried += e.summary.startsWith(QStringLiteral("Failed staff sign-in for")) ? 1 : 0;
        QCOMPARE(tried, 5);
        QString message;
        // Called directly, since signIn() would first set the clock to the fixture's own time. The
        // check covers the start of the message and leaves out the remaining minutes.
        QVERIFY(!f.fresh->authenticateStaffLogin(QStringLiteral("EMP-0002"), QStringLiteral("2468"), nullptr,
                                                 nullptr, &message));
        QVERIFY2(message.startsWith(QStringLiteral("Too many failed sign-in attempts for this staff ID.")),
                 qPrintable(message));
        // The entries were written by several processes in turn, and the chain that links them
        // must still hold.
        QVERIFY(f.fresh->verifySecurityAuditChain(tenant));
    }

    // The vault is open for the current business, but the member belongs to the other one. The
    // success has to appear in her business's log, with her as the actor.
    void successIsAuditedInTheMembersBusiness()
    {
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QVERIFY(f.add(member("m-branch", kOtherTenant, "Faith", "EMP-0100", "9999")));
        QVERIFY(f.signIn(QStringLiteral("EMP-0100"), QStringLiteral("9999")));
        const auto success = f.events(kOtherTenant, QStringLiteral("staff_login_success"));
        QCOMPARE(success.size(), 1);
        QCOMPARE(success.front().actor_name, QStringLiteral("Faith"));
        QCOMPARE(success.front().summary, QStringLiteral("Staff sign-in: Faith (EMP-0100)"));
        QVERIFY(f.fresh->verifySecurityAuditChain(kOtherTenant));
    }

    void blankEntryReadsNothing()
    {
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QString message;
        // Blank fields get a prompt instead of a refusal, and since nothing was guessed, no
        // failure is recorded.
        QVERIFY(!f.signIn(QStringLiteral("  "), QStringLiteral("  "), &message));
        QCOMPARE(message, QStringLiteral("Enter your staff ID and PIN."));
        QVERIFY(f.events(f.current, QStringLiteral("staff_login_failed")).isEmpty());
    }

    // An attempt that cannot be recorded is no sign-in, and leaves nothing half-written.
    void attemptThatCannotBeRecordedFails()
    {
        SignInFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QVERIFY(f.add(amina(f.current)));
        // One recorded failure first, so that the guard holds a count and an unwanted change to it
        // can be seen.
        QVERIFY(!f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("0000")));
        const QString guardBefore = f.fresh->readSecureValue(QLatin1String(kStaffSignInGuardKey));
        QVERIFY(!guardBefore.isEmpty());
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(f.dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        // The trigger aborts each insert into the audit table, which makes recording fail while
        // everything else in the vault goes on working.
        QCOMPARE(sqlite3_exec(db,
                              "CREATE TRIGGER no_audit BEFORE INSERT ON security_audit_log "
                              "BEGIN SELECT RAISE(ABORT, 'audit refused'); END;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        QString message;
        StaffMember out;
        // The right PIN is refused because its success cannot be recorded, and the member output
        // stays empty.
        QVERIFY(!f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("2468"), &message, &out));
        QCOMPARE(message, QStringLiteral("The sign-in could not be recorded in the workspace. Try again."));
        QVERIFY(out.id.isEmpty());
        QVERIFY(!f.signIn(QStringLiteral("EMP-0002"), QStringLiteral("0000"), &message));
        // Neither the success nor the wrong PIN has changed the guard: the first would have
        // cleared the count and the second raised it. The guard and the audit entry are kept or
        // dropped together.
        QCOMPARE(f.fresh->readSecureValue(QLatin1String(kStaffSignInGuardKey)), guardBefore);
    }
};

// As the tests need no window, the program runs with a core application. The .moc include belongs
// to the Q_OBJECT class defined above and has to come after it.
QTEST_GUILESS_MAIN(TestStaffSignIn)
#include "tst_staffsignin.moc"
