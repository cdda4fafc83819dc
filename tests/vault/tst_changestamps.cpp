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

QTEST_GUILESS_MAIN(TestChangeStamps)
#include "tst_changestamps.moc"
