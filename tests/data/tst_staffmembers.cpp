#include "FreshVault.h"
#include "data/VaultDatabase.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <sqlite3.h>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

StaffMember sampleMember()
{
    StaffMember m;
    m.tenant_id = QStringLiteral("t-1");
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
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        const QByteArray sql =
            QStringLiteral("SELECT %1 FROM staff_members WHERE id = ?;").arg(column).toUtf8();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            const QByteArray idBytes = id.toUtf8();
            sqlite3_bind_text(stmt, 1, idBytes.constData(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

} // namespace

class TestStaffMembers : public QObject {
    Q_OBJECT

private slots:
    void pinHashForm()
    {
        const QString hash = VaultDatabase::hashStaffPin(QStringLiteral(" 4321 "));
        static const QRegularExpression form(
            QStringLiteral("^s1\\$[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]\\$[0-9a-f]{64}$"));
        QVERIFY2(form.match(hash).hasMatch(), qPrintable(hash));
        QCOMPARE(hash.size(), 84);
        const QString again = VaultDatabase::hashStaffPin(QStringLiteral("4321"));
        QVERIFY(again != hash);
        QVERIFY(VaultDatabase::verifyStaffPin(QStringLiteral("4321"), hash));
        QVERIFY(VaultDatabase::verifyStaffPin(QStringLiteral("4321"), again));
        QVERIFY(VaultDatabase::hashStaffPin(QStringLiteral("   ")).isEmpty());
    }

    void pinVerification_data()
    {
        const QString hash = VaultDatabase::hashStaffPin(QStringLiteral("4321"));
        const int dollar = hash.lastIndexOf(QLatin1Char('$'));
        const QString upperHex = hash.left(dollar + 1) + hash.mid(dollar + 1).toUpper();

        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("ok");
        QTest::addRow("hash, right PIN") << "4321" << hash << true;
        QTest::addRow("hash, PIN with blanks") << "  4321 " << hash << true;
        QTest::addRow("hash, wrong PIN") << "4320" << hash << false;
        QTest::addRow("hash, upper-case hex") << "4321" << upperHex << true;
        QTest::addRow("hash with an extra part") << "4321" << hash + "$x" << false;
        QTest::addRow("hash prefix only") << "s1$"
                                          << "s1$" << false;
        QTest::addRow("empty PIN") << "" << hash << false;
        QTest::addRow("blank PIN") << "   " << hash << false;
        QTest::addRow("empty stored") << "4321"
                                      << "" << false;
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

    void saveAndList()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        QSignalSpy data(fresh.get(), &VaultDatabase::dataChanged);
        QSignalSpy perms(fresh.get(), &VaultDatabase::permissionsChanged);
        QSignalSpy committed(fresh.get(), &VaultDatabase::vaultCommitted);

        StaffMember m = sampleMember();
        m.salary = 99.999;
        m.card_version = 0;
        m.commission_rate = -4;
        QVERIFY(fresh->saveStaffMember(m, false));
        QVERIFY(m.id.isEmpty());
        QCOMPARE(data.count(), 1);
        QCOMPARE(perms.count(), 1);
        QCOMPARE(committed.count(), 1);
        QCOMPARE(committed.first().first().toString(), QStringLiteral("Team member saved"));

        const auto members = fresh->listStaffMembers(QStringLiteral("t-1"));
        QCOMPARE(int(members.size()), 1);
        const StaffMember stored = members.front();
        QCOMPARE(stored.id.size(), 36);
        QCOMPARE(stored.phone, m.phone);
        QCOMPARE(stored.email, m.email);
        QCOMPARE(stored.national_id, m.national_id);
        QCOMPARE(stored.emergency_contact, m.emergency_contact);
        QCOMPARE(stored.salary, 100.0);
        QCOMPARE(stored.card_version, 1);
        QCOMPARE(stored.commission_rate, 0.0);
        QVERIFY(stored.card_serial.startsWith(QStringLiteral("SDN-")));
        QCOMPARE(stored.card_serial.size(), 13);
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
        pulled.tenant_id = QStringLiteral("t-other");
        pulled.name = QStringLiteral("Amina O.");
        QVERIFY(fresh->saveStaffMember(pulled, false));

        QVERIFY(fresh->listStaffMembers(QStringLiteral("t-other")).empty());
        const StaffMember stored = findMember(*fresh, QStringLiteral("t-1"), QStringLiteral("m-1"));
        QCOMPARE(stored.name, QStringLiteral("Amina O."));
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
        m.position.clear();
        m.role_name = QStringLiteral("  Supervisor ");
        QVERIFY(fresh->saveStaffMember(m, false));
        QCOMPARE(findMember(*fresh, QStringLiteral("t-1"), QStringLiteral("m-2")).position,
                 QStringLiteral("Supervisor"));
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
        const QString given = VaultDatabase::hashStaffPin(QStringLiteral("1357"));
        if (withHash) m.login_pin_hash = given;
        QVERIFY(fresh->saveStaffMember(m, true));

        const StaffMember stored = findMember(*fresh, QStringLiteral("t-1"), QStringLiteral("m-3"));
        QVERIFY(stored.login_pin_hash.startsWith(QStringLiteral("s1$")));
        if (withHash)
            QCOMPARE(stored.login_pin_hash, given);
        else
            QVERIFY(VaultDatabase::verifyStaffPin(QStringLiteral("2468"), stored.login_pin_hash));

        // The plain PIN and the hash stay on this machine.
        const auto outbox = fresh->listOutbox(QStringLiteral("t-1"), true);
        QCOMPARE(int(outbox.size()), 1);
        QCOMPARE(outbox.front().entity_type, QStringLiteral("staff_member"));
        QCOMPARE(outbox.front().entity_id, QStringLiteral("m-3"));
        QCOMPARE(outbox.front().operation, QStringLiteral("upsert"));
        const QJsonObject payload = QJsonDocument::fromJson(outbox.front().payload.toUtf8()).object();
        QVERIFY(!payload.contains(QStringLiteral("login_password")));
        QVERIFY(!payload.contains(QStringLiteral("login_pin_hash")));
        QVERIFY(!outbox.front().payload.contains(QStringLiteral("2468")));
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
        QCOMPARE(payload.value(QStringLiteral("phone")).toString(), m.phone);
        QVERIFY(payload.value(QStringLiteral("card_version")).isDouble());
        QVERIFY(payload.value(QStringLiteral("card_revoked")).isBool());
    }

    void closedVault()
    {
        VaultDatabase vault;
        QVERIFY(!vault.saveStaffMember(sampleMember(), false));
        QVERIFY(vault.listStaffMembers(QStringLiteral("t-1")).empty());
    }

    // A save whose outbox row cannot be written leaves nothing behind.
    void failedOutboxRollsBack()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open(fresh.path(QStringLiteral("solvanta_vault.db")).toUtf8().constData(), &other),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(other,
                              "CREATE TRIGGER refuse_outbox BEFORE INSERT ON sync_outbox "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(other);
        QSignalSpy data(fresh.get(), &VaultDatabase::dataChanged);
        QVERIFY(!fresh->saveStaffMember(sampleMember(), true));
        QCOMPARE(data.count(), 0);
        QVERIFY(fresh->listStaffMembers(QStringLiteral("t-1")).empty());
        // Without an outbox row to write, the same save goes through.
        QVERIFY(fresh->saveStaffMember(sampleMember(), false));
    }

    void operatorName()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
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
        fresh->setActiveOperatorStaffId(QStringLiteral("m-gone"));
        QCOMPARE(fresh->currentOperatorName(), QStringLiteral("Grace Wanjiru"));
    }

    void ownerOrAdmin_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("owner");
        QTest::addRow("empty role") << "u-1"
                                    << "" << true;
        QTest::addRow("owner") << "u-1"
                               << "owner" << true;
        QTest::addRow("Super Admin") << "u-1"
                                     << "Super Admin" << true;
        QTest::addRow("cashier") << "u-1"
                                 << "cashier" << false;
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
};

QTEST_GUILESS_MAIN(TestStaffMembers)
#include "tst_staffmembers.moc"
