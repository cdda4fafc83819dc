// Change stamps read several tables at once: each is what the one-table read
// gives, a write moves its own table's stamp only, every kind of row change
// moves it (a trigger's, a REPLACE's, a cascade's and a DELETE without WHERE
// among them), asking for a table for the first time moves none of the
// others, another connection's commit and a reopened vault move every one,
// and inside an open transaction none is valid.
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

// Reads each table's stamp again on its own and expects the one at the same position in `together`
// to match it. Nothing may write to the vault between taking `together` and this call, or the
// single reads would see newer stamps. A failed check returns from this helper only: the test is
// marked as failed, but the calling slot runs on.
void compareEach(TableVersions &versions, const std::vector<TableStamp> &together,
                 std::initializer_list<const char *> tables)
{
    // The sizes are compared first because a mismatch returns here, which keeps together[i] in
    // range below.
    QCOMPARE(together.size(), tables.size());
    std::size_t i = 0;
    for (const char *table : tables) {
        const TableStamp alone = versions.tableStamp(table);
        // Validity is checked before equality, so two invalid stamps that happen to be equal do
        // not pass as a match.
        QVERIFY2(together[i].valid, table);
        QVERIFY2(together[i] == alone, table);
        // Checked by itself, so the result does not depend on whether operator== looks at the
        // delete count.
        QCOMPARE(together[i].deletes, alone.deletes);
        ++i;
    }
}

} // namespace

// Each slot opens a vault of its own, so no counts carry over between tests and their order does
// not matter. Qt Test does not run the slot ending in _data as a test; it calls it to get the rows
// for the slot of the same name.
class TestTableStamps : public QObject {
    Q_OBJECT

private slots:
    void togetherAsAlone();
    void writeMovesItsOwnTable();
    void everyRowChangeMovesItsStamp_data();
    void everyRowChangeMovesItsStamp();
    void firstCountOfATableKeepsTheOthers();
    void anotherConnectionMovesEvery();
    void aReopenedVaultMovesEvery();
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
    // Writing and then deleting the same key leaves the contents as they were, yet the stamps must
    // show that something happened in between.
    QVERIFY(fresh->writeSecureValue(QStringLiteral("stamp_probe"), QStringLiteral("1")));
    QVERIFY(fresh->deleteSecureValue(QStringLiteral("stamp_probe")));
    const auto later = versions.tableStamps({"secure_kv", "roles", "customers"});
    compareEach(versions, later, {"secure_kv", "roles", "customers"});
    // One row was removed between the two reads and the insert adds nothing here: a count of 0 at
    // the first read has to be 1 at the second.
    QCOMPARE(later[0].deletes, first[0].deletes + 1);
}

void TestTableStamps::writeMovesItsOwnTable()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TableVersions versions(*fresh);
    // Taken before the save, so the customer row is the change that separates the two reads.
    const auto before = versions.tableStamps({"secure_kv", "customers", "staff_members"});
    Customer c;
    c.id = QStringLiteral("c-1");
    c.tenant_id = kTenant;
    c.name = QStringLiteral("Amani");
    QVERIFY(fresh->saveCustomer(c, false));
    const auto after = versions.tableStamps({"secure_kv", "customers", "staff_members"});
    QVERIFY(!(after[1] == before[1]));
    QVERIFY(after[2] == before[2]);
    // The stamp moved, but by an insert alone, so a reader can still tell that no row it knew has
    // gone.
    QVERIFY(after[1].nothingDeletedSince(before[1]));
}

// The "table" column is the one whose stamp must move, which is not always the one the SQL names.
// "deletes" tells whether a row of that table goes away. The statements rely on the rows
// everyRowChangeMovesItsStamp() inserts: a, b and c with v of 1, 2 and 3, and the key x with v of
// 1.
void TestTableStamps::everyRowChangeMovesItsStamp_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("deletes");
    QTest::newRow("insert") << "INSERT INTO stamp_rows(u, v) VALUES('d', 4);"
                            << "stamp_rows" << false;
    QTest::newRow("update") << "UPDATE stamp_rows SET v = 9 WHERE u = 'a';"
                            << "stamp_rows" << false;
    // SQLite counts a matched row as updated even when the new value equals the old one, so the
    // stamp moves here too.
    QTest::newRow("update of nothing it holds") << "UPDATE stamp_rows SET v = v WHERE u = 'a';"
                                                << "stamp_rows" << false;
    QTest::newRow("delete") << "DELETE FROM stamp_rows WHERE u = 'b';"
                            << "stamp_rows" << true;
    // Without a WHERE, SQLite can empty a table without visiting its rows, so counting that relies
    // on row visits would miss this delete.
    QTest::newRow("delete without where") << "DELETE FROM stamp_rows;"
                                          << "stamp_rows" << true;
    // The row holding 'a' is removed to make room for the new one, so a plain INSERT has to count
    // as a delete as well.
    QTest::newRow("replace on a unique key") << "INSERT OR REPLACE INTO stamp_rows(u, v) VALUES('a', 7);"
                                             << "stamp_rows" << true;
    // Row c takes the key 'a', and the old row a is dropped for it: three rows become two through
    // an UPDATE.
    QTest::newRow("update or replace") << "UPDATE OR REPLACE stamp_rows SET u = 'a' WHERE u = 'c';"
                                       << "stamp_rows" << true;
    // Unlike REPLACE, the conflict changes row a in place, v going from 1 to 5, so no delete may
    // be counted.
    QTest::newRow("upsert that updates")
        << "INSERT INTO stamp_rows(u, v) VALUES('a', 5) ON CONFLICT(u) DO UPDATE "
           "SET v = excluded.v;"
        << "stamp_rows" << false;
    // SQLite's update hook is not called for WITHOUT ROWID tables, so counting through that hook
    // would miss this change.
    QTest::newRow("without row ids") << "UPDATE stamp_keys SET v = 2 WHERE k = 'x';"
                                     << "stamp_keys" << false;
    // The insert of 'e' fires stamp_rows_keyed, which finds x already there and raises its v from
    // 1 to 2. The statement itself does not mention stamp_keys.
    QTest::newRow("a trigger's row") << "INSERT INTO stamp_rows(u, v) VALUES('e', 1);"
                                     << "stamp_keys" << false;
    // Removing parent p takes its two children along. This needs foreign key enforcement on the
    // vault's connection; without it the children would stay and their stamp would not move.
    QTest::newRow("a cascade") << "DELETE FROM stamp_parents;"
                               << "stamp_children" << true;
}

void TestTableStamps::everyRowChangeMovesItsStamp()
{
    QFETCH(QString, sql);
    QFETCH(QString, table);
    QFETCH(bool, deletes);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TableVersions versions(*fresh);
    // Kept in a local because the name is handed over as a bare pointer in three later calls.
    const QByteArray name = table.toLatin1();
    // Uses the vault's own connection directly, so it holds the vault's mutex for the call and
    // lets it go on return, before the next stamps are read.
    const auto run = [&fresh](const char *script) {
        QMutexLocker lock(&fresh->mutex());
        return sqlite3_exec(fresh->connection(), script, nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    // Tables and rows are in place before the first stamp is read, so none of this setup counts as
    // a change. Seeding a, b and c does not fire the trigger, whose WHEN asks for 'e'.
    QVERIFY(run("CREATE TABLE stamp_rows(id INTEGER PRIMARY KEY, u TEXT UNIQUE, v INTEGER);"
                "CREATE TABLE stamp_keys(k TEXT PRIMARY KEY, v INTEGER) WITHOUT ROWID;"
                "CREATE TABLE stamp_parents(id TEXT PRIMARY KEY);"
                "CREATE TABLE stamp_children(id INTEGER PRIMARY KEY, "
                "parent TEXT REFERENCES stamp_parents(id) ON DELETE CASCADE);"
                "CREATE TRIGGER stamp_rows_keyed AFTER INSERT ON stamp_rows WHEN NEW.u = 'e' BEGIN "
                "INSERT INTO stamp_keys(k, v) VALUES('x', 1) ON CONFLICT(k) DO UPDATE SET v = v + 1; END;"
                "INSERT INTO stamp_rows(u, v) VALUES('a', 1), ('b', 2), ('c', 3);"
                "INSERT INTO stamp_keys(k, v) VALUES('x', 1);"
                "INSERT INTO stamp_parents(id) VALUES('p');"
                "INSERT INTO stamp_children(parent) VALUES('p'), ('p');"));
    const auto before = versions.tableStamps({name.constData(), "secure_kv"});
    QVERIFY(before[0].valid && before[1].valid);
    QVERIFY(run(sql.toUtf8().constData()));
    const auto after = versions.tableStamps({name.constData(), "secure_kv"});
    QVERIFY2(!(after[0] == before[0]), "the table's stamp did not move");
    QCOMPARE(after[0].nothingDeletedSince(before[0]), !deletes);
    QVERIFY2(after[1] == before[1], "a table the change did not touch moved");
    compareEach(versions, after, {name.constData(), "secure_kv"});
}

void TestTableStamps::firstCountOfATableKeepsTheOthers()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TableVersions versions(*fresh);
    const auto before = versions.tableStamps({"secure_kv", "customers"});
    // A cache kept under the customers' stamp stays good when some reader
    // asks for another table's stamp for the first time.
    QVERIFY(versions.tableStamp("vendors").valid);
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
        // The inner block closes the other connection before the stamps are read again.
        SqliteProbe other(fresh->databasePath());
        QVERIFY(other.isOpen());
        // Matches no row, so the contents of secure_kv stay the same.
        QVERIFY(other.exec(QStringLiteral("DELETE FROM secure_kv WHERE k = 'no such key';")));
        // Commits real changes to the file without touching a row of either watched table. Both
        // stamps must move all the same.
        QVERIFY(other.exec(QStringLiteral("CREATE TABLE stamp_probe(x); DROP TABLE stamp_probe;")));
    }
    const auto after = versions.tableStamps({"secure_kv", "roles"});
    QVERIFY(after[0].valid && after[1].valid);
    QVERIFY(!(after[0] == before[0]));
    QVERIFY(!(after[1] == before[1]));
    // Reading again gives the same stamps, so the foreign commit moves them once and not at each
    // read.
    compareEach(versions, after, {"secure_kv", "roles"});
}

void TestTableStamps::aReopenedVaultMovesEvery()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TableVersions versions(*fresh);
    const auto before = versions.tableStamps({"secure_kv", "customers"});
    // Closed and opened again: the new connection (perhaps at the old one's
    // address) counts afresh, and none of its stamps is one of the old ones.
    fresh->close();
    // While the vault is closed, the answer is an invalid stamp and not the last known one.
    QVERIFY(!versions.tableStamp("secure_kv").valid);
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const auto after = versions.tableStamps({"secure_kv", "customers"});
    QVERIFY(after[0].valid && after[1].valid);
    QVERIFY(!(after[0] == before[0]));
    QVERIFY(!(after[1] == before[1]));
    // No row was deleted, but counts from two connections cannot be compared, so the answer has to
    // be the cautious one.
    QVERIFY(!after[1].nothingDeletedSince(before[1]));
}

void TestTableStamps::invalidInsideATransaction()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TableVersions versions(*fresh);
    // Valid before BEGIN, so the invalid stamps below come from the open transaction.
    QVERIFY(versions.tableStamps({"secure_kv"}).at(0).valid);
    // Held to the end of the test, so the tableStamps calls below run on a thread that already has
    // the mutex.
    QMutexLocker lock(&fresh->mutex());
    QCOMPARE(sqlite3_exec(fresh->connection(), "BEGIN;", nullptr, nullptr, nullptr), SQLITE_OK);
    for (const TableStamp &s : versions.tableStamps({"secure_kv", "roles"}))
        QVERIFY(!s.valid);
    QCOMPARE(sqlite3_exec(fresh->connection(), "ROLLBACK;", nullptr, nullptr, nullptr), SQLITE_OK);
    // Index 1 is roles, first asked for inside the transaction that was rolled back. It must still
    // get a valid stamp now.
    QVERIFY(versions.tableStamps({"secure_kv", "roles"}).at(1).valid);
}

QTEST_GUILESS_MAIN(TestTableStamps)
#include "tst_tablestamps.moc"
