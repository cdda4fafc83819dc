// One look at the file's version for a short action: inside it a kept
// setting stays as the action first saw it, however another connection
// changes it meanwhile, until the action opens a write scope, reads inside a
// transaction or ends; outside a look every change shows at once.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "vault/VaultCore.h"
#include "vault/VersionLook.h"
#include "vault/WriteScope.h"

#include <QTest>

#include <optional>
#include <thread>

#include <sqlite3.h>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

class TestVersionLook : public QObject {
    Q_OBJECT

private slots:
    void anotherConnectionsChange_data();
    void anotherConnectionsChange();
    void looksNestAndStayOnTheirThread();
    void failedReadingIsNotKept();
};

namespace {

const QString kKey = QStringLiteral("receipt_footer");

QString readKept(VaultCore &vault)
{
    return vault.readCachedSecureValue(kKey, QStringLiteral("-"));
}

} // namespace

// What reads "B" after another connection wrote it while "A" was kept.
void TestVersionLook::anotherConnectionsChange_data()
{
    QTest::addColumn<bool>("looking");
    QTest::addColumn<QString>("between");  // what the action does after the change
    QTest::addColumn<QString>("inside");   // read once more inside the look
    QTest::addRow("no look: seen at once") << false << "nothing" << "B";
    QTest::addRow("in a look: the first look holds") << true << "nothing" << "A";
    QTest::addRow("a write scope ends the look") << true << "scope" << "B";
    QTest::addRow("a scope rolled back ends it too") << true << "rolled back" << "B";
    QTest::addRow("a read inside a transaction ends it") << true << "read in scope" << "B";
}

void TestVersionLook::anotherConnectionsChange()
{
    QFETCH(bool, looking);
    QFETCH(QString, between);
    QFETCH(QString, inside);
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(fresh->writeSecureValue(kKey, QStringLiteral("A")));
    SqliteProbe probe(fresh->databasePath());
    {
        std::optional<VersionLook> look;
        if (looking) look.emplace();
        QCOMPARE(readKept(*fresh), QStringLiteral("A"));
        // A value stored as plain text reads as it is.
        QVERIFY(probe.exec(QStringLiteral("UPDATE secure_kv SET v_enc = 'B' WHERE k = 'receipt_footer';")));
        if (between == QLatin1String("scope")) {
            WriteScope scope(*fresh);
            QVERIFY(scope.began());
            QVERIFY(scope.commit());
        } else if (between == QLatin1String("rolled back")) {
            WriteScope scope(*fresh);
            QVERIFY(scope.began());
        } else if (between == QLatin1String("read in scope")) {
            QVERIFY(execSql(fresh->connection(), "BEGIN;"));
            QCOMPARE(readKept(*fresh), QStringLiteral("B"));
            QVERIFY(execSql(fresh->connection(), "COMMIT;"));
        }
        QCOMPARE(readKept(*fresh), inside);
    }
    // Once the look has ended the change always shows.
    QCOMPARE(readKept(*fresh), QStringLiteral("B"));
}

// A look inside another is part of it and ends with it; another thread
// never sees this thread's look.
void TestVersionLook::looksNestAndStayOnTheirThread()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    sqlite3 *db = fresh->connection();
    int readings = 0;
    const auto read = [&readings] { return qint64(++readings); };
    {
        const VersionLook outer;
        QCOMPARE(VersionLook::of(db, read), qint64(1));
        {
            const VersionLook inner;
            QCOMPARE(VersionLook::of(db, read), qint64(1));
        }
        QCOMPARE(VersionLook::of(db, read), qint64(1));
        int elsewhere = 0;
        std::thread([&] { elsewhere = int(VersionLook::of(db, read)); }).join();
        QCOMPARE(elsewhere, 2);
        QCOMPARE(VersionLook::of(db, read), qint64(1));
    }
    QCOMPARE(VersionLook::of(db, read), qint64(3));
    QCOMPARE(VersionLook::of(db, read), qint64(4));
}

void TestVersionLook::failedReadingIsNotKept()
{
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    sqlite3 *db = fresh->connection();
    const VersionLook look;
    QCOMPARE(VersionLook::of(db, [] { return qint64(-1); }), qint64(-1));
    QCOMPARE(VersionLook::of(db, [] { return qint64(7); }), qint64(7));
    QCOMPARE(VersionLook::of(db, [] { return qint64(8); }), qint64(7));
}

QTEST_GUILESS_MAIN(TestVersionLook)
#include "tst_versionlook.moc"
