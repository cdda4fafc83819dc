/*
 * Checks how VaultDatabase saves, lists, numbers and protects staff members, and how staff PINs
 * are hashed and verified. Tests that need stored data open their own FreshVault, save members
 * built from sampleMember, then read them back through the vault's listing or straight from the
 * SQLite file. Reading both ways shows what callers get as well as what rests on disk. The PIN
 * hash cost is shared by the whole process, so initTestCase lowers it before the hashing tests
 * run, and a test that changes it has to put it back.
 */
#include "FreshVault.h"
#include "OlderPinHash.h"
#include "data/VaultDatabase.h"
#include "data/staff/EmployeeNumbering.h"
#include "data/staff/StaffPinHash.h"
#include "records/StaffRecords.h"
#include "vault/BusinessScope.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <sqlite3.h>

#include <limits>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// Leaves id, role name, PIN fields, dates and card fields unset, so a test sees what a save fills
// in for itself. Tests that look the member up again by a known id set one first.
StaffMember sampleMember()
{
    StaffMember m;
    m.tenant_id = QString::fromLatin1(kDefaultTenantId);
    m.name = QStringLiteral("Amina Otieno");
    m.employee_id = QStringLiteral("EMP-0002");
    m.position = QStringLiteral("Cashier");
    m.phone = QStringLiteral("+254 712 345 678");
    m.email = QStringLiteral("amina@shop.test");
    m.national_id = QStringLiteral("12345678");
    m.emergency_contact = QStringLiteral("Baraka 0700 000 000");
    m.salary = 25000.5;
    return m;
}

// Goes through the vault's listing, so sealed fields come back readable. When no id matches, the
// result is a default member with an empty id, which is how callers recognise that nothing was
// stored.
StaffMember findMember(VaultDatabase &vault, const QString &tenant, const QString &id)
{
    for (const StaffMember &m : vault.listStaffMembers(tenant)) {
        if (m.id == id) return m;
    }
    return StaffMember();
}

// Reads one column of a staff row as stored, to see what reaches the disk.
QString storedColumn(const QString &dbPath, const QString &column, const QString &id)
{
    sqlite3 *db = nullptr;
    QString value;
    // A connection of its own bypasses the vault's unsealing, and read-only mode keeps the check
    // from altering the file. A failed open can still hand back a handle, which is why the close
    // below runs in either case.
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // A column name cannot be a bound parameter in SQL, so it is put into the text and must be
        // a fixed name given by the test. The id is a value and is bound.
        const QByteArray sql =
            QStringLiteral("SELECT %1 FROM staff_members WHERE id = ?;").arg(column).toUtf8();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            const QByteArray idBytes = id.toUtf8();
            sqlite3_bind_text(stmt, 1, idBytes.constData(), -1, SQLITE_TRANSIENT);
            // The text belongs to the statement and is copied into the QString before finalize
            // frees it. A NULL column, a missing row and a failed open all give an empty string,
            // so callers must check for content they expect, such as the ENC1: prefix.
            if (sqlite3_step(stmt) == SQLITE_ROW)
                value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        }
        // Finalizing comes before closing because SQLite refuses to close a connection with a live
        // statement. After a failed prepare the pointer is null, and finalizing null does nothing.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

} // namespace

// Qt Test runs each private slot as a test, except that initTestCase runs once before the others
// and a slot ending in _data supplies the rows for the test of the same name.
class TestStaffMembers : public QObject {
    Q_OBJECT

private slots:
    // Cheap enough for the many hashes below; the real cost is measured in bench/.
    void initTestCase() { QVERIFY(setStaffPinHashCost({10, 8, 1})); }

    // A hash has six parts split by dollar signs: the form tag, the three cost numbers, 32 hex
    // digits (16 bytes) and 64 hex digits (32 bytes). With the cost set in initTestCase it begins
    // s2$10$8$1$. The blanks around the PIN are trimmed before hashing, so " 4321 " verifies as
    // 4321.
    void pinHashForm()
    {
        const QString hash = VaultDatabase::hashStaffPin(QStringLiteral(" 4321 "));
        static const QRegularExpression form(
            QStringLiteral("^s2\\$10\\$8\\$1\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"));
        QVERIFY2(form.match(hash).hasMatch(), qPrintable(hash));
        const QString again = VaultDatabase::hashStaffPin(QStringLiteral("4321"));
        // Hashing the same PIN twice gives different text, so two hashes cannot be compared to
        // find out whether the PINs agree; only verifyStaffPin can tell.
        QVERIFY(again != hash);
        QVERIFY(VaultDatabase::verifyStaffPin(QStringLiteral("4321"), hash));
        QVERIFY(VaultDatabase::verifyStaffPin(QStringLiteral("4321"), again));
        // A PIN of blanks trims to nothing and gives an empty result instead of a hash, the same
        // value as having no PIN.
        QVERIFY(VaultDatabase::hashStaffPin(QStringLiteral("   ")).isEmpty());
        // A hash made at the cost now in force is current. The older form and a PIN stored as
        // plain text both count as outdated, although verification still accepts them.
        QVERIFY(!staffPinHashIsOutdated(hash));
        QVERIFY(staffPinHashIsOutdated(solvanta::test::olderStaffPinHash(QStringLiteral("4321"))));
        QVERIFY(staffPinHashIsOutdated(QStringLiteral("4321")));
    }

    // Verification refuses costs it would not make itself, so a stored hash cannot demand
    // gigabytes or minutes of work.
    void costBounds_data()
    {
        // The first column is an exponent: 14 means N = 2^14 = 16384. The memory in the row names
        // follows 128 * N * r bytes, so 2^15 with r 8 needs 128 * 32768 * 8 = 32 MB and is the
        // largest accepted here, while one step more doubles it to 64 MB and is refused.
        QTest::addColumn<int>("log2N");
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("p");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("the default") << 14 << 8 << 1 << true;
        QTest::addRow("N of 2^20, r 8: 1 GB") << 20 << 8 << 1 << false;
        QTest::addRow("N of 2^16, r 8: 64 MB") << 16 << 8 << 1 << false;
        QTest::addRow("N of 2^15, r 8: 32 MB") << 15 << 8 << 1 << true;
        QTest::addRow("N of 2^30") << 30 << 1 << 1 << false;
        QTest::addRow("r of 0") << 10 << 0 << 1 << false;
        QTest::addRow("p of 17") << 10 << 8 << 17 << false;
        // 2^0 is 1, so an exponent of zero is refused as too small.
        QTest::addRow("N of 1") << 0 << 8 << 1 << false;
    }
    void costBounds()
    {
        QFETCH(int, log2N);
        QFETCH(int, r);
        QFETCH(int, p);
        QFETCH(bool, accepted);
        // The cost outlives this row, so it is kept here and restored below. Otherwise the row
        // with 2^14 would make each later hash sixteen times the work of 2^10.
        const StaffPinHashCost before = staffPinHashCost();
        QCOMPARE(setStaffPinHashCost({log2N, r, p}), accepted);
        // A refused cost must leave the one in force untouched, not half applied.
        const StaffPinHashCost expected = accepted ? StaffPinHashCost{log2N, r, p} : before;
        QVERIFY(staffPinHashCost() == expected);
        QVERIFY(setStaffPinHashCost(before));
        // A stored hash claiming that cost verifies only when the cost is one this build makes.
        const QString hash = VaultDatabase::hashStaffPin(QStringLiteral("4321"));
        // Parts 4 and 5 are the two hex fields; the cost in front of them is replaced by the
        // row's. For the row "r of 0" the claim starts s2$10$0$1$ and still has the right number
        // of parts.
        const QStringList parts = hash.split(QLatin1Char('$'));
        const QString claimed = QStringLiteral("s2$%1$%2$%3$").arg(log2N).arg(r).arg(p) + parts.at(4) +
                                QLatin1Char('$') + parts.at(5);
        if (!accepted) QVERIFY(!VaultDatabase::verifyStaffPin(QStringLiteral("4321"), claimed));
    }

    void pinVerification_data()
    {
        const QString hash = VaultDatabase::hashStaffPin(QStringLiteral("4321"));
        const QString older = solvanta::test::olderStaffPinHash(QStringLiteral("4321"));
        // The last dollar sign marks where the final hex field starts. Only the text after it is
        // upper-cased, so the form tag in front stays recognisable.
        const int dollar = older.lastIndexOf(QLatin1Char('$'));
        const QString olderUpperHex = older.left(dollar + 1) + older.mid(dollar + 1).toUpper();
        const int keyAt = hash.lastIndexOf(QLatin1Char('$'));
        QString flipped = hash;
        // Swaps the first digit of the key for one that is sure to differ: 0 becomes 1 and
        // anything else becomes 0. The result is still valid hex of the right length, so the row
        // fails on the key and not on the form.
        flipped[keyAt + 1] = hash.at(keyAt + 1) == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');

        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("ok");
        QTest::addRow("hash, right PIN") << "4321" << hash << true;
        QTest::addRow("hash, PIN with blanks") << "  4321 " << hash << true;
        QTest::addRow("hash, wrong PIN") << "4320" << hash << false;
        QTest::addRow("hash, one digit of the key changed") << "4321" << flipped << false;
        // Upper-casing also changes the tag to S2$, so it is put back to leave the hex case as the
        // one difference. The current form refuses upper-case hex, while the older form below
        // accepts it.
        QTest::addRow("hash, upper-case hex") << "4321" << hash.toUpper().replace("S2$", "s2$") << false;
        QTest::addRow("hash with an extra part") << "4321" << hash + "$x" << false;
        // Cutting at the last dollar sign removes both the separator and the key, leaving five
        // parts instead of six.
        QTest::addRow("hash without its key") << "4321" << hash.left(keyAt) << false;
        QTest::addRow("hash prefix only") << "s2$"
                                          << "s2$" << false;
        QTest::addRow("older hash, right PIN") << "4321" << older << true;
        QTest::addRow("older hash, wrong PIN") << "4322" << older << false;
        QTest::addRow("older hash, upper-case hex") << "4321" << olderUpperHex << true;
        QTest::addRow("older hash with an extra part") << "4321" << older + "$x" << false;
        QTest::addRow("older hash prefix only") << "s1$"
                                                << "s1$" << false;
        // Neither a PIN that trims to nothing nor an empty stored value may match. A member
        // without a PIN therefore cannot be matched by typing one.
        QTest::addRow("empty PIN") << "" << hash << false;
        QTest::addRow("blank PIN") << "   " << hash << false;
        QTest::addRow("empty stored") << "4321"
                                      << "" << false;
        // A stored value in neither hash form is compared as text after trimming both sides. So "
        // 4321 " matches "  4321", but 04321 does not match 4321 because the digits are not read
        // as a number, and letter case counts.
        QTest::addRow("plain, same digits") << "4321"
                                            << "4321" << true;
        QTest::addRow("plain, blanks around") << " 4321 "
                                              << "  4321" << true;
        QTest::addRow("plain, leading zero added") << "04321"
                                                   << "4321" << false;
        QTest::addRow("plain, other case") << "abcd"
                                           << "ABCD" << false;
    }
    void pinVerification()
    {
        QFETCH(QString, pin);
        QFETCH(QString, stored);
        QFETCH(bool, ok);
        QCOMPARE(VaultDatabase::verifyStaffPin(pin, stored), ok);
    }

    // The hash is sealed in its column: the file never shows it, and a sealed value moved from
    // another field or another member does not stand in for it.
    void pinHashSealedOnDisk()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        StaffMember m = sampleMember();
        m.id = QStringLiteral("m-5");
        m.login_password = QStringLiteral("2468");
        // Only the plain PIN is set, so the save itself has to produce the hash that the listing
        // returns below.
        QVERIFY(fresh->saveStaffMember(m, false));
        const QString hash =
            findMember(*fresh, QString::fromLatin1(kDefaultTenantId), QStringLiteral("m-5")).login_pin_hash;
        QVERIFY(VaultDatabase::verifyStaffPin(QStringLiteral("2468"), hash));

        const QString dbPath = fresh.path(QStringLiteral("solvanta_vault.db"));
        const QString onDisk = storedColumn(dbPath, QStringLiteral("login_pin_hash"), QStringLiteral("m-5"));
        // ENC1: marks a sealed value. The next check looks for the key alone, the digits after the
        // last dollar sign, so it would also catch a key written without the rest of its hash.
        QVERIFY2(onDisk.startsWith(QStringLiteral("ENC1:")), qPrintable(onDisk));
        QVERIFY(!onDisk.contains(hash.mid(hash.lastIndexOf(QLatin1Char('$')) + 1)));

        // The member's sealed phone copied into the PIN column reads as no PIN at all.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        // The copied phone is a properly sealed value from the same row, so an empty PIN hash
        // afterwards shows that a seal opens only in the column it was made for.
        QCOMPARE(sqlite3_exec(db, "UPDATE staff_members SET login_pin_hash = phone_enc WHERE id = 'm-5';",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        QVERIFY(findMember(*fresh, QString::fromLatin1(kDefaultTenantId), QStringLiteral("m-5"))
                    .login_pin_hash.isEmpty());
    }

    void saveAndList()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        // The spies are attached after the vault is open, so signals sent while opening do not
        // enter the counts.
        QSignalSpy data(fresh.get(), &VaultDatabase::dataChanged);
        QSignalSpy perms(fresh.get(), &VaultDatabase::permissionsChanged);
        QSignalSpy committed(fresh.get(), &VaultDatabase::vaultCommitted);

        StaffMember m = sampleMember();
        m.salary = 99.999;
        m.card_version = 0;
        // A rate below nothing is refused (commissionRate); none is stored as none.
        m.commission_rate = -4;
        // A refused save must not announce a change, which is why the data count is still zero on
        // the next line.
        QVERIFY(!fresh->saveStaffMember(m, false));
        QCOMPARE(data.count(), 0);
        m.commission_rate = 0;
        QVERIFY(fresh->saveStaffMember(m, false));
        // The save does not write the generated id back into the caller's record. Whoever needs it
        // has to list the members again.
        QVERIFY(m.id.isEmpty());
        QCOMPARE(data.count(), 1);
        QCOMPARE(perms.count(), 1);
        QCOMPARE(committed.count(), 1);
        QCOMPARE(committed.first().first().toString(), QStringLiteral("Team member saved"));

        const auto members = fresh->listStaffMembers(QString::fromLatin1(kDefaultTenantId));
        QCOMPARE(int(members.size()), 1);
        const StaffMember stored = members.front();
        // A missing id is filled with 36 characters, the length of a UUID without braces: 32 hex
        // digits and four hyphens.
        QCOMPARE(stored.id.size(), 36);
        QCOMPARE(stored.phone, m.phone);
        QCOMPARE(stored.email, m.email);
        QCOMPARE(stored.national_id, m.national_id);
        QCOMPARE(stored.emergency_contact, m.emergency_contact);
        // The salary is rounded to two decimals when saved, so 99.999 becomes 100.00.
        QCOMPARE(stored.salary, 100.0);
        // A card version of 0 is raised to 1 by the save.
        QCOMPARE(stored.card_version, 1);
        QCOMPARE(stored.commission_rate, 0.0);
        QVERIFY(stored.card_serial.startsWith(QStringLiteral("SDN-")));
        // Four characters of SDN- and nine more make thirteen.
        QCOMPARE(stored.card_serial.size(), 13);
        // The sample leaves both dates empty. The save fills in today as the join date and a card
        // expiry two years from today.
        QCOMPARE(stored.join_date, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(stored.card_expiry_date,
                 QDate::currentDate().addYears(2).toString(QStringLiteral("yyyy-MM-dd")));
        // Listing fills an empty role name from the position.
        QCOMPARE(stored.role_name, QStringLiteral("Cashier"));
        QVERIFY(stored.login_password.isEmpty());

        // Protected fields never reach the disk in the clear; the salary is sealed as "100.00".
        const QString dbPath = fresh.path(QStringLiteral("solvanta_vault.db"));
        fresh.recreate();
        for (const char *column :
             {"phone_enc", "email_enc", "national_id_enc", "emergency_contact_enc", "salary_enc"})
            QVERIFY2(storedColumn(dbPath, QString::fromLatin1(column), stored.id)
                         .startsWith(QStringLiteral("ENC1:")),
                     column);
    }

    void updateRules()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        StaffMember m = sampleMember();
        m.id = QStringLiteral("m-1");
        m.role_name = QStringLiteral("Cashier");
        m.login_pin_hash = VaultDatabase::hashStaffPin(QStringLiteral("1111"));
        QVERIFY(fresh->saveStaffMember(m, false));

        // A pulled record: no e-mail, no phone, no role, no PIN hash.
        StaffMember pulled = m;
        pulled.email.clear();
        pulled.phone.clear();
        pulled.role_name.clear();
        pulled.login_pin_hash.clear();
        pulled.name = QStringLiteral("Amina O.");
        // Named for another business the record is refused; for its own, the blanks keep what is stored.
        StaffMember moved = pulled;
        moved.tenant_id = QStringLiteral("t-other");
        QVERIFY(!fresh->saveStaffMember(moved, false));
        QVERIFY(fresh->saveStaffMember(pulled, false));

        // The refused save neither moved the row to the other business nor left a copy there.
        QVERIFY(fresh->listStaffMembers(QStringLiteral("t-other")).empty());
        const StaffMember stored =
            findMember(*fresh, QString::fromLatin1(kDefaultTenantId), QStringLiteral("m-1"));
        QCOMPARE(stored.name, QStringLiteral("Amina O."));
        // Blank fields are not all treated alike in an update. An empty e-mail, role name or PIN
        // hash keeps the stored value, but an empty phone replaces it, so a phone number can be
        // removed this way.
        QCOMPARE(stored.email, m.email);
        QCOMPARE(stored.phone, QString());
        QCOMPARE(stored.role_name, QStringLiteral("Cashier"));
        QCOMPARE(stored.login_pin_hash, m.login_pin_hash);
    }

    void positionFromRoleName()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        StaffMember m = sampleMember();
        m.id = QStringLiteral("m-2");
        // An empty position is taken from the role name with its blanks trimmed. This happens when
        // saving; filling an empty role name from the position is the listing's counterpart.
        m.position.clear();
        m.role_name = QStringLiteral("  Supervisor ");
        QVERIFY(fresh->saveStaffMember(m, false));
        QCOMPARE(findMember(*fresh, QString::fromLatin1(kDefaultTenantId), QStringLiteral("m-2")).position,
                 QStringLiteral("Supervisor"));
    }

    // A commission rate is a percentage: a number from 0 to 100, or the save
    // is refused with why and nothing is stored; never quietly made 0.
    void commissionRate_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("refusal"); // empty: stored as given
        QTest::newRow("none") << 0.0 << QString();
        QTest::newRow("a part") << 12.5 << QString();
        QTest::newRow("all of it") << 100.0 << QString();
        // Every ordered comparison with NaN is false, so a test for below 0 or above 100 would let
        // it through. Finiteness needs its own check, and minus infinity gets that message too
        // instead of the range one.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN()
                                      << QStringLiteral("Commission rate is not a finite number. Nothing was saved.");
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity()
                                        << QStringLiteral("Commission rate is not a finite number. Nothing was saved.");
        // Both ends of the range are allowed: 0 and 100 are stored, while -0.01 and 100.01, just
        // outside, are refused.
        QTest::newRow("below nothing") << -0.01
                                       << QStringLiteral("Commission rate must be between 0 and 100 %. Nothing was "
                                                         "saved.");
        QTest::newRow("above all") << 100.01
                                   << QStringLiteral("Commission rate must be between 0 and 100 %. Nothing was "
                                                     "saved.");
    }
    void commissionRate()
    {
        QFETCH(double, rate);
        QFETCH(QString, refusal);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        StaffMember m = sampleMember();
        m.id = QStringLiteral("m-rate");
        m.commission_rate = rate;
        QString error;
        // The return value and the message have to agree: success leaves the error empty, and a
        // refusal gives exactly the expected text.
        QCOMPARE(fresh->saveStaffMember(m, false, &error), refusal.isEmpty());
        QCOMPARE(error, refusal);
        const QString tenant = QString::fromLatin1(kDefaultTenantId);
        if (!refusal.isEmpty()) {
            QVERIFY(findMember(*fresh, tenant, m.id).id.isEmpty());
            return;
        }
        QCOMPARE(findMember(*fresh, tenant, m.id).commission_rate, rate);
    }

    void typedPin_data()
    {
        QTest::addColumn<bool>("withHash");
        QTest::addRow("typed PIN alone is hashed") << false;
        QTest::addRow("typed PIN with a hash keeps the hash") << true;
    }
    void typedPin()
    {
        QFETCH(bool, withHash);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        StaffMember m = sampleMember();
        m.id = QStringLiteral("m-3");
        m.login_password = QStringLiteral(" 2468 ");
        // The given hash is for a different PIN than the typed one, so the result shows which of
        // the two the save used.
        const QString given = VaultDatabase::hashStaffPin(QStringLiteral("1357"));
        if (withHash) m.login_pin_hash = given;
        // The second argument asks for an outbox row to be written along with the member; the save
        // tests above pass false and queue nothing.
        QVERIFY(fresh->saveStaffMember(m, true));

        const StaffMember stored =
            findMember(*fresh, QString::fromLatin1(kDefaultTenantId), QStringLiteral("m-3"));
        QVERIFY(stored.login_pin_hash.startsWith(QStringLiteral("s2$")));
        if (withHash)
            QCOMPARE(stored.login_pin_hash, given);
        else
            QVERIFY(VaultDatabase::verifyStaffPin(QStringLiteral("2468"), stored.login_pin_hash));

        // The plain PIN and the hash stay on this machine.
        const auto outbox = fresh->listOutbox(QString::fromLatin1(kDefaultTenantId), true);
        QCOMPARE(int(outbox.size()), 1);
        QCOMPARE(outbox.front().entity_type, QStringLiteral("staff_member"));
        QCOMPARE(outbox.front().entity_id, QStringLiteral("m-3"));
        QCOMPARE(outbox.front().operation, QStringLiteral("upsert"));
        const QJsonObject payload = QJsonDocument::fromJson(outbox.front().payload.toUtf8()).object();
        QVERIFY(!payload.contains(QStringLiteral("login_password")));
        QVERIFY(!payload.contains(QStringLiteral("login_pin_hash")));
        // Searches the raw payload text, so the PIN would be found under whatever key it was
        // stored.
        QVERIFY(!outbox.front().payload.contains(QStringLiteral("2468")));
        // This is the full set of fields that leave the machine. Equal sizes together with each
        // key being present rule out extra keys, so national ID and emergency contact stay local
        // too. A field added to the payload must be added here.
        const QStringList keys = {"name",
                                  "employee_id",
                                  "position",
                                  "role_id",
                                  "role_name",
                                  "department",
                                  "phone",
                                  "email",
                                  "blood_group",
                                  "branch_location",
                                  "join_date",
                                  "card_expiry_date",
                                  "card_serial",
                                  "card_version",
                                  "card_revoked",
                                  "basic_salary",
                                  "salary_currency",
                                  "status"};
        QCOMPARE(payload.keys().size(), keys.size());
        for (const QString &key : keys)
            QVERIFY2(payload.contains(key), qPrintable(key));
        // The payload carries the phone in readable form, unlike the sealed column in the file.
        QCOMPARE(payload.value(QStringLiteral("phone")).toString(), m.phone);
        // The version must be a JSON number, which Qt reports as a double, and the revoked flag a
        // real boolean instead of 0 or 1.
        QVERIFY(payload.value(QStringLiteral("card_version")).isDouble());
        QVERIFY(payload.value(QStringLiteral("card_revoked")).isBool());
    }

    void closedVault()
    {
        // This vault is never opened. Saving has to report failure and listing has to come back
        // empty.
        VaultDatabase vault;
        QVERIFY(!vault.saveStaffMember(sampleMember(), false));
        QVERIFY(vault.listStaffMembers(QString::fromLatin1(kDefaultTenantId)).empty());
    }

    // A save whose outbox row cannot be written leaves nothing behind.
    void failedOutboxRollsBack()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(fresh.path(QStringLiteral("solvanta_vault.db")).toUtf8().constData(), &other),
                 SQLITE_OK);
        // The trigger is part of the database schema, so it also binds the vault's own connection.
        // ABORT undoes only the failing insert and leaves the transaction open, so the member row
        // disappears only if the save rolls back the whole transaction.
        QCOMPARE(sqlite3_exec(other,
                              "CREATE TRIGGER refuse_outbox BEFORE INSERT ON sync_outbox "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(other);
        QSignalSpy data(fresh.get(), &VaultDatabase::dataChanged);
        QVERIFY(!fresh->saveStaffMember(sampleMember(), true));
        // No change may be announced for a save that was rolled back.
        QCOMPARE(data.count(), 0);
        QVERIFY(fresh->listStaffMembers(QString::fromLatin1(kDefaultTenantId)).empty());
        // Without an outbox row to write, the same save goes through.
        QVERIFY(fresh->saveStaffMember(sampleMember(), false));
    }

    void operatorName()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        // The name is chosen in steps: the active staff member if one is found, otherwise the
        // profile name with its blanks trimmed, otherwise the fixed text Business User.
        QCOMPARE(fresh->currentOperatorName(), QStringLiteral("Business User"));
        UserProfile user;
        user.name = QStringLiteral("  Grace Wanjiru ");
        fresh->saveUserProfile(user);
        QCOMPARE(fresh->currentOperatorName(), QStringLiteral("Grace Wanjiru"));

        StaffMember m = sampleMember();
        m.id = QStringLiteral("m-4");
        m.tenant_id = fresh->currentTenantId();
        QVERIFY(fresh->saveStaffMember(m, false));
        fresh->setActiveOperatorStaffId(QStringLiteral("m-4"));
        QCOMPARE(fresh->currentOperatorName(), QStringLiteral("Amina Otieno"));
        // An active id that matches no member falls back to the profile name instead of giving an
        // empty one.
        fresh->setActiveOperatorStaffId(QStringLiteral("m-gone"));
        QCOMPARE(fresh->currentOperatorName(), QStringLiteral("Grace Wanjiru"));
    }

    void ownerOrAdmin_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("owner");
        // A profile without a role counts as the owner.
        QTest::addRow("empty role") << "u-1"
                                    << "" << true;
        QTest::addRow("owner") << "u-1"
                               << "owner" << true;
        // The role is matched despite capitals and the space between the words.
        QTest::addRow("Super Admin") << "u-1"
                                     << "Super Admin" << true;
        QTest::addRow("cashier") << "u-1"
                                 << "cashier" << false;
        // An id starting with staff: outweighs the role, so a staff sign-in is not treated as the
        // owner even when its role says owner.
        QTest::addRow("staff sign-in as owner") << "staff:m-1"
                                                << "owner" << false;
    }
    void ownerOrAdmin()
    {
        QFETCH(QString, id);
        QFETCH(QString, role);
        QFETCH(bool, owner);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        UserProfile user;
        user.id = id;
        user.role = role;
        fresh->saveUserProfile(user);
        QCOMPARE(fresh->isOwnerOrAdminUser(), owner);
    }

    // Pages ask the vault for the next staff ID; it reads the current business's IDs and count
    // itself, and other businesses' staff do not count.
    void nextStaffIdFromTheRegister()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        // Fixes the vault's clock so that the year in the yearly numbers below is 2027 whenever
        // the test runs.
        fresh->setFixedNow(QDateTime(QDate(2027, 5, 20), QTime(9, 0), Qt::UTC));
        const QString tenant = fresh->currentTenantId();
        QString error;
        // With no members yet, start 1 plus zero gives 1, and that number is free.
        QCOMPARE(fresh->nextEmployeeNumber("Sales", "Cashier", QDate(), nullptr, &error),
                 QStringLiteral("EMP-0001"));
        QVERIFY(error.isEmpty());

        auto add = [&](const QString &id, const QString &businessId, const QString &staffId) {
            StaffMember m = sampleMember();
            m.id = id;
            m.tenant_id = businessId;
            m.employee_id = staffId;
            return fresh->saveStaffMember(m, false);
        };
        QVERIFY(add("m-a", tenant, "EMP-0001"));
        QVERIFY(add("m-b", tenant, "")); // counted, though without an ID
        // Written in lower case to show that an ID in use is recognised whatever its case: it
        // still blocks EMP-0004 below.
        QVERIFY(add("m-c", tenant, "emp-0004"));
        {
            // The inner braces end this object's life before the next number is asked for, so it
            // covers only the save for the other business. EMP-0005 held there does not block the
            // same number here.
            const AnotherBusiness elsewhere(*fresh, QStringLiteral("t-elsewhere"));
            QVERIFY(add("m-x", QStringLiteral("t-elsewhere"), "EMP-0005"));
        }
        // Start 1 + three members gives 4, which a member holds: the next free one is 5.
        QCOMPARE(fresh->nextEmployeeNumber("Sales", "Cashier", QDate(), nullptr, &error),
                 QStringLiteral("EMP-0005"));
        // Previews store nothing.
        QVERIFY(fresh->readSecureValue(QStringLiteral("emp_num_config")).isEmpty());

        QVERIFY(add("m-d", tenant, "EMP-0005"));
        fresh->commitEmployeeNumber(QStringLiteral("EMP-0005"));
        // The commit stores 5, the number just given out, and not 6. The next preview finds
        // EMP-0005 held by m-d and moves on to EMP-0006.
        QCOMPARE(loadEmployeeNumberConfig(fresh.get()).next_sequence, 5);
        QCOMPARE(fresh->nextEmployeeNumber("Sales", "Cashier", QDate(), nullptr, &error),
                 QStringLiteral("EMP-0006"));
        // Committing a blank ID leaves the stored sequence as it was.
        fresh->commitEmployeeNumber(QStringLiteral("  "));
        QCOMPARE(loadEmployeeNumberConfig(fresh.get()).next_sequence, 5);

        // An invalid join date takes the vault's today.
        EmployeeNumberConfig yearly;
        // A configuration passed in is used instead of the stored one. Start 1 plus four members
        // gives 5, and EMP-2027-0005 is free because EMP-0005 is a different ID.
        yearly.scheme = QStringLiteral("year_seq");
        QCOMPARE(fresh->nextEmployeeNumber("Sales", "Cashier", QDate(), &yearly, &error),
                 QStringLiteral("EMP-2027-0005"));
        EmployeeNumberConfig manual;
        manual.scheme = QStringLiteral("manual");
        // Manual numbering proposes nothing: the result is a null string, which QString tells
        // apart from an empty one.
        QVERIFY(fresh->nextEmployeeNumber("Sales", "Cashier", QDate(), &manual, &error).isNull());
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The moc output is included at
// the end because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStaffMembers)
#include "tst_staffmembers.moc"
