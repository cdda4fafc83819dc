// Change stamps read several tables at once: each is what the one-table read
// gives, a write moves its own table's stamp only, counting a table for the
// first time moves none of the others, another connection's commit moves
// every one, and inside an open transaction none is valid.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "data/tables/TableVersions.h"
#include "records/Parties.h"
#include "vault/SqlHelpers.h"

#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

void compareEach(TableVersions &versions, const std::vector<TableStamp> &together,
                 std::initializer_list<const char *> tables)
{
    QCOMPARE(together.size(), tables.size());
    std::size_t i = 0;
    for (const char *table : tables) {
        const TableStamp alone = versions.tableStamp(table);
        QVERIFY2(together[i].valid, table);
        QVERIFY2(together[i] == alone, table);
        QCOMPARE(together[i].deletes, alone.deletes);
        ++i;
    }
}

} // namespace

class TestTableStamps : public QObject {
    Q_OBJECT

private slots:
    void togetherAsAlone();
    void writeMovesItsOwnTable();
    void firstCountOfATableKeepsTheOthers();
    void anotherConnectionMovesEvery();
    void invalidInsideATransaction();
};

void TestTableStamps::togetherAsAlone()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TableVersions versions(*fresh);
    // The first read installs the counters of tables not counted yet.
    const auto first = versions.tableStamps({"secure_kv", "roles", "customers"});
    compareEach(versions, first, {"secure_kv", "roles", "customers"});
    QVERIFY(fresh->writeSecureValue(QStringLiteral("stamp_probe"), QStringLiteral("1")));
    QVERIFY(fresh->deleteSecureValue(QStringLiteral("stamp_probe")));
    const auto later = versions.tableStamps({"secure_kv", "roles", "customers"});
    compareEach(versions, later, {"secure_kv", "roles", "customers"});
    QCOMPARE(later[0].deletes, first[0].deletes + 1);
}

void TestTableStamps::writeMovesItsOwnTable()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TableVersions versions(*fresh);
    const auto before = versions.tableStamps({"secure_kv", "customers", "staff_members"});
    Customer c;
    c.id = QStringLiteral("c-1");
    c.tenant_id = kTenant;
    c.name = QStringLiteral("Amani");
    QVERIFY(fresh->saveCustomer(c, false));
    const auto after = versions.tableStamps({"secure_kv", "customers", "staff_members"});
    QVERIFY(!(after[1] == before[1]));
    QVERIFY(after[2] == before[2]);
    QVERIFY(after[1].nothingDeletedSince(before[1]));
}

void TestTableStamps::firstCountOfATableKeepsTheOthers()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TableVersions versions(*fresh);
    const auto before = versions.tableStamps({"secure_kv", "customers"});
    const auto counted = [&fresh](const char *table) {
        QMutexLocker lock(&fresh->mutex());
        SqlStatement q(fresh->connection(), "SELECT 1 FROM temp.solvanta_table_versions WHERE name = ?;");
        q.bind(1, QString::fromLatin1(table));
        return q.next();
    };
    // A cache kept under the customers' stamp stays good when some reader
    // starts counting another table.
    QVERIFY(!counted("vendors"));
    QVERIFY(versions.tableStamp("vendors").valid);
    QVERIFY(counted("vendors"));
    const auto after = versions.tableStamps({"secure_kv", "customers"});
    QVERIFY(after[0] == before[0]);
    QVERIFY(after[1] == before[1]);
}

void TestTableStamps::anotherConnectionMovesEvery()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TableVersions versions(*fresh);
    const auto before = versions.tableStamps({"secure_kv", "roles"});
    {
        SqliteProbe other(fresh->databasePath());
        QVERIFY(other.isOpen());
        QVERIFY(other.exec(QStringLiteral("DELETE FROM secure_kv WHERE k = 'no such key';")));
        QVERIFY(other.exec(QStringLiteral("CREATE TABLE stamp_probe(x); DROP TABLE stamp_probe;")));
    }
    const auto after = versions.tableStamps({"secure_kv", "roles"});
    QVERIFY(after[0].valid && after[1].valid);
    QVERIFY(!(after[0] == before[0]));
    QVERIFY(!(after[1] == before[1]));
    compareEach(versions, after, {"secure_kv", "roles"});
}

void TestTableStamps::invalidInsideATransaction()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TableVersions versions(*fresh);
    QVERIFY(versions.tableStamps({"secure_kv"}).at(0).valid);
    QMutexLocker lock(&fresh->mutex());
    QCOMPARE(sqlite3_exec(fresh->connection(), "BEGIN;", nullptr, nullptr, nullptr), SQLITE_OK);
    for (const TableStamp &s : versions.tableStamps({"secure_kv", "roles"})) QVERIFY(!s.valid);
    QCOMPARE(sqlite3_exec(fresh->connection(), "ROLLBACK;", nullptr, nullptr, nullptr), SQLITE_OK);
    QVERIFY(versions.tableStamps({"secure_kv", "roles"}).at(1).valid);
}

QTEST_GUILESS_MAIN(TestTableStamps)
#include "tst_tablestamps.moc"
