// Every row a restore merges carries a change stamp written at each change,
// whoever writes it: above the vault's mark as it stood before the write, so
// a backup that read the mark knows the row changed after it, even in the
// same microsecond of a pinned clock; and never below what the vault wrote
// before, across a close and a clock set back.
#include "FreshVault.h"
#include "SampleRows.h"
#include "SqliteProbe.h"

#include "vault/ChangeStamps.h"
#include "vault/ReadConnection.h"
#include "vault/VaultCore.h"
#include "vault/WriteScope.h"

#include <QTest>

#include <sqlite3.h>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::sampleInsert;
using solvanta::test::SqliteProbe;

namespace {

const QDateTime kPinned(QDate(2026, 12, 28), QTime(10, 0), Qt::UTC);

qint64 markOf(VaultCore &vault)
{
    ReadConnection reader(vault);
    qint64 mark = -1;
    if (!reader.isOpen() || !changestamps::readMark(reader.handle(), &mark)) return -1;
    return mark;
}

qint64 stampOf(const QString &path, const QString &table, const QString &rowCondition)
{
    SqliteProbe probe(path);
    const QStringList stamps =
        probe.column(QStringLiteral("SELECT change_stamp FROM \"%1\" WHERE %2;").arg(table, rowCondition));
    return stamps.size() == 1 ? stamps.first().toLongLong() : -1;
}

} // namespace

class TestChangeStamps : public QObject {
    Q_OBJECT

private slots:
    void everyMergedTableIsStamped_data();
    void everyMergedTableIsStamped();
    void ownersStampTheirWrites();
    void stampsStayAboveAcrossAClockSetBack();
    void outsideWritersGivenStamps_data();
    void outsideWritersGivenStamps();
};

void TestChangeStamps::everyMergedTableIsStamped_data()
{
    QTest::addColumn<QString>("table");
    for (const char *table : changestamps::kStampedTables)
        QTest::newRow(table) << QString::fromLatin1(table);
}

// Written by another connection, with no stamp of its own: the schema's
// triggers stamp the insert and every later update that changes the row.
void TestChangeStamps::everyMergedTableIsStamped()
{
    QFETCH(QString, table);
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(kPinned);
    const QString path = fresh->databasePath();
    const qint64 before = markOf(*fresh);
    QVERIFY(before >= 0);
    {
        SqliteProbe probe(path);
        QString error;
        QVERIFY2(probe.exec(
                     sampleInsert(probe, table, QString::fromLatin1(kDefaultTenantId), QStringLiteral("row")),
                     &error),
                 qPrintable(error));
    }
    const QString row = QStringLiteral("rowid = (SELECT max(rowid) FROM \"%1\")").arg(table);
    const qint64 inserted = stampOf(path, table, row);
    QVERIFY2(inserted > before, qPrintable(QStringLiteral("%1 after %2").arg(inserted).arg(before)));
    QCOMPARE(markOf(*fresh), inserted);
    // A write that leaves the row as it was is no change: the stamp stays.
    {
        SqliteProbe probe(path);
        QVERIFY(
            probe.exec(QStringLiteral("UPDATE \"%1\" SET tenant_id = tenant_id WHERE %2;").arg(table, row)));
    }
    QCOMPARE(stampOf(path, table, row), inserted);
    QCOMPARE(markOf(*fresh), inserted);
    {
        SqliteProbe probe(path);
        QVERIFY(probe.exec(
            QStringLiteral("UPDATE \"%1\" SET id = id || '-changed' WHERE %2;").arg(table, row)));
    }
    const qint64 updated = stampOf(path, table, row);
    QVERIFY2(updated > inserted, qPrintable(QStringLiteral("%1 after %2").arg(updated).arg(inserted)));
    QCOMPARE(markOf(*fresh), updated);
}

// The vault's own writes give a stamp of their own: later than every stamp
// before, in the same pinned microsecond too, and the mark follows it.
void TestChangeStamps::ownersStampTheirWrites()
{
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(kPinned);
    const QString path = fresh->databasePath();
    const QString write = QStringLiteral(
        "INSERT INTO departments(id, tenant_id, name, change_stamp) VALUES(?, ?, ?, " SOLVANTA_NEW_STAMP_SQL
        ") ON CONFLICT(id) DO UPDATE SET name = "
        "excluded.name, change_stamp = excluded.change_stamp;");
    const auto save = [&](const QString &name) {
        WriteScope scope(*fresh);
        SqlStatement q(scope.connection(), write);
        q.bind(1, QStringLiteral("d-1")).bind(2, QString::fromLatin1(kDefaultTenantId)).bind(3, name);
        return scope.began() && q.exec() && scope.commit();
    };
    const qint64 before = markOf(*fresh);
    QVERIFY(save(QStringLiteral("Kitchen")));
    const qint64 first = stampOf(path, QStringLiteral("departments"), QStringLiteral("id = 'd-1'"));
    QVERIFY(first > before);
    // On the vault's clock: not before its microsecond.
    QVERIFY(first >= kPinned.toMSecsSinceEpoch() * 1000);
    QCOMPARE(markOf(*fresh), first);
    QVERIFY(save(QStringLiteral("Bakery")));
    const qint64 second = stampOf(path, QStringLiteral("departments"), QStringLiteral("id = 'd-1'"));
    QVERIFY(second > first);
    QCOMPARE(markOf(*fresh), second);
}

void TestChangeStamps::stampsStayAboveAcrossAClockSetBack()
{
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(kPinned);
    const QString path = fresh->databasePath();
    {
        WriteScope scope(*fresh);
        QVERIFY(scope.began());
        SqlStatement q(scope.connection(),
                       "INSERT INTO departments(id, tenant_id, name, change_stamp) VALUES('d-1', "
                       "'local-default-tenant', 'Kitchen', " SOLVANTA_NEW_STAMP_SQL ");");
        QVERIFY(q.exec());
        QVERIFY(scope.commit());
    }
    const qint64 first = stampOf(path, QStringLiteral("departments"), QStringLiteral("id = 'd-1'"));
    fresh->close();
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(kPinned.addDays(-30));
    {
        WriteScope scope(*fresh);
        QVERIFY(scope.began());
        SqlStatement q(scope.connection(),
                       "UPDATE departments SET name = 'Bakery', change_stamp = " SOLVANTA_NEW_STAMP_SQL
                       " WHERE id = 'd-1';");
        QVERIFY(q.exec());
        QVERIFY(scope.commit());
    }
    QVERIFY(stampOf(path, QStringLiteral("departments"), QStringLiteral("id = 'd-1'")) > first);
}

void TestChangeStamps::outsideWritersGivenStamps_data()
{
    // Written by a plain connection, with the vault's clock at 1000 first.
    // `rowStamps` are what the two rows carry after the write, `mark` the
    // clock; -1 stands for "the clock's next" (1001, one stamp for the
    // statement's rows), -2 for the stamp the insert gave the row before.
    QTest::addColumn<QString>("write");
    QTest::addColumn<qint64>("firstStamp");
    QTest::addColumn<qint64>("secondStamp");
    QTest::addColumn<qint64>("mark");
    QTest::newRow("two rows, no stamp") << QStringLiteral(
        "INSERT INTO departments(id, tenant_id, name) VALUES('d-1', '%1', 'A'), ('d-2', '%1', 'B');")
                                        << qint64(1001) << qint64(1002) << qint64(1002);
    QTest::newRow("two rows, one stamp above the clock")
        << QStringLiteral("INSERT INTO departments(id, tenant_id, name, change_stamp) VALUES('d-1', '%1', 'A', "
                          "5000), ('d-2', '%1', 'B', 5000);")
        << qint64(5000) << qint64(5000) << qint64(5000);
    QTest::newRow("two rows, rising stamps above the clock")
        << QStringLiteral("INSERT INTO departments(id, tenant_id, name, change_stamp) VALUES('d-1', '%1', 'A', "
                          "5000), ('d-2', '%1', 'B', 6000);")
        << qint64(5000) << qint64(6000) << qint64(6000);
    QTest::newRow("two rows, falling stamps above the clock")
        << QStringLiteral("INSERT INTO departments(id, tenant_id, name, change_stamp) VALUES('d-1', '%1', 'A', "
                          "6000), ('d-2', '%1', 'B', 5000);")
        << qint64(6000) << qint64(5000) << qint64(6000);
    QTest::newRow("a stamp below the clock, one without")
        << QStringLiteral("INSERT INTO departments(id, tenant_id, name, change_stamp) VALUES('d-1', '%1', 'A', "
                          "700), ('d-2', '%1', 'B', 0);")
        << qint64(700) << qint64(1001) << qint64(1001);
    QTest::newRow("an update that keeps the old stamp")
        << QStringLiteral("UPDATE departments SET name = name || '!' WHERE tenant_id = '%1';") << qint64(1001)
        << qint64(1002) << qint64(1002);
    QTest::newRow("an update with a stamp above the clock")
        << QStringLiteral("UPDATE departments SET name = name || '!', change_stamp = 3000 WHERE tenant_id = '%1';")
        << qint64(3000) << qint64(3000) << qint64(3000);
    QTest::newRow("an update that changes nothing")
        << QStringLiteral("UPDATE departments SET name = name WHERE tenant_id = '%1';") << qint64(-2) << qint64(-2)
        << qint64(1000);
}

// A writer outside the program meets the stamping triggers as they always
// were: a row it gives no stamp takes the clock's next, a stamp it gives is
// kept and moves the clock up to it, and a write that changes nothing is no
// change. The rows an update meets were inserted at stamps 10 and 20.
void TestChangeStamps::outsideWritersGivenStamps()
{
    QFETCH(QString, write);
    QFETCH(qint64, firstStamp);
    QFETCH(qint64, secondStamp);
    QFETCH(qint64, mark);
    FreshVault<VaultCore> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QString path = fresh->databasePath();
    const QString tenant = QString::fromLatin1(kDefaultTenantId);
    {
        SqliteProbe probe(path);
        QString error;
        if (write.startsWith(QLatin1String("UPDATE")))
            QVERIFY2(probe.exec(QStringLiteral("INSERT INTO departments(id, tenant_id, name, change_stamp) "
                                               "VALUES('d-1', '%1', 'A', 10), ('d-2', '%1', 'B', 20);")
                                    .arg(tenant),
                                &error),
                     qPrintable(error));
        QVERIFY2(probe.exec(QStringLiteral("UPDATE change_clock SET last = 1000 WHERE id = 1;"), &error),
                 qPrintable(error));
        QVERIFY2(probe.exec(write.arg(tenant), &error), qPrintable(error));
    }
    const qint64 first = stampOf(path, QStringLiteral("departments"), QStringLiteral("id = 'd-1'"));
    const qint64 second = stampOf(path, QStringLiteral("departments"), QStringLiteral("id = 'd-2'"));
    QCOMPARE(first, firstStamp == -2 ? qint64(10) : firstStamp);
    QCOMPARE(second, secondStamp == -2 ? qint64(20) : secondStamp);
    QCOMPARE(markOf(*fresh), mark);
}

QTEST_GUILESS_MAIN(TestChangeStamps)
#include "tst_changestamps.moc"
