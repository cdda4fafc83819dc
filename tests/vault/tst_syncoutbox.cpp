// The sync outbox: rows written with their change, listed for pushing and
// display, marked once synced, and a failed insert failing the change.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "vault/BusinessScope.h"
#include "vault/VaultCore.h"

#include <QJsonDocument>
#include <QMutexLocker>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

// A minimal table writer following the vault's write pattern: one department
// row and its outbox entry in one write scope.
class DepartmentWriter : public VaultCore {
public:
    // Returns false at the first step that fails, before commit, so the department and its outbox
    // entry are stored together or not at all.
    bool saveDepartment(const QString &tenantId, const QString &id, const QString &name,
                        const QString &localUuid)
    {
        WriteScope scope(*this);
        if (!scope.began()) return false;
        SqlStatement stmt(scope.connection(),
                          "INSERT INTO departments(id, tenant_id, name) VALUES(?, ?, ?);");
        // Parameters count from 1 and follow the column list, where id comes before tenant_id
        // although tenantId is the first argument here.
        stmt.bind(1, id).bind(2, tenantId).bind(3, name);
        if (!stmt.exec()) return false;
        QJsonObject payload{{"id", id}, {"name", name}};
        // Queued on the same scope before the commit. Queued after it, a crash in between could
        // keep a department that would never be pushed.
        if (!scope.enqueueOutbox(tenantId, QStringLiteral("department"), id, localUuid,
                                 QStringLiteral("upsert"), payload))
            return false;
        return scope.commit();
    }
    // Gives the tests a way to call decryptField. The context has to be the one the value was
    // sealed under; a different one yields an empty string.
    QString decrypt(const QString &stored, const QString &context) { return decryptField(stored, context); }
};

} // namespace

class TestSyncOutbox : public QObject {
    Q_OBJECT

private slots:
    void entryWithoutLocalUuidUsesEntityId();
    void pendingAndDisplayListings();
    void markSyncedOnce();
    void failedOutboxInsertFailsTheChange();
    void closedVault();
};

void TestSyncOutbox::entryWithoutLocalUuidUsesEntityId()
{
    FreshVault<DepartmentWriter> fresh;
    // An empty string from openFor means success; a failure comes back as its message.
    QCOMPARE(fresh.openFor(QStringLiteral("t1")), QString());
    QVERIFY(fresh->saveDepartment(QStringLiteral("t1"), QStringLiteral("dep-1"), QStringLiteral("Sales"),
                                  QString()));

    // The flag true asks for pending entries only; false asks for synced ones too.
    const auto entries = fresh->listOutbox(QStringLiteral("t1"), true);
    QCOMPARE(entries.size(), size_t(1));
    const SyncOutboxEntry &e = entries.front();
    QCOMPARE(e.entity_type, QStringLiteral("department"));
    QCOMPARE(e.entity_id, QStringLiteral("dep-1"));
    // The writer passed a null local uuid, so the entry falls back to the entity's id.
    QCOMPARE(e.local_uuid, QStringLiteral("dep-1"));
    QCOMPARE(e.operation, QStringLiteral("upsert"));
    QCOMPARE(e.status, QStringLiteral("pending"));
    QCOMPARE(e.retry_count, 0);
    QVERIFY(e.synced_at.isEmpty());
    // Compared as parsed objects, so key order and spacing in the stored JSON do not matter.
    QCOMPARE(QJsonDocument::fromJson(e.payload.toUtf8()).object(),
             QJsonObject({{"id", "dep-1"}, {"name", "Sales"}}));

    SqliteProbe probe(fresh->databasePath());
    // Read through a separate connection to get the column as it lies on disk, before listOutbox
    // decrypts it. The one save above makes this the only row.
    const QString stored = probe.value(QStringLiteral("SELECT payload_enc FROM sync_outbox;"));
    QVERIFY(stored.startsWith(QLatin1String("ENC1:")));
    // The context is "outbox:" followed by the entity id, which ties a payload to its entity:
    // moved to another entity's row, it would no longer decrypt.
    QCOMPARE(fresh->decrypt(stored, QStringLiteral("outbox:dep-1")), e.payload);
    QCOMPARE(fresh->decrypt(stored, QStringLiteral("outbox:other")), QString());
}

void TestSyncOutbox::pendingAndDisplayListings()
{
    FreshVault<DepartmentWriter> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t1")), QString());
    // Sixty entries exceed the 50 that one pending listing returns, so the limit and the order
    // both show.
    for (int i = 0; i < 60; ++i)
        QVERIFY(fresh->saveDepartment(QStringLiteral("t1"), QStringLiteral("d%1").arg(i), QStringLiteral("n"),
                                      QStringLiteral("local-%1").arg(i)));
    {
        // The vault works for t2 only while this object lives; the block ends before the t1
        // checks, which must not count the row added here.
        const AnotherBusiness otherShop(*fresh, QStringLiteral("t2"));
        QVERIFY(fresh->saveDepartment(QStringLiteral("t2"), QStringLiteral("x"), QStringLiteral("other shop"),
                                      QString()));
    }

    const auto pending = fresh->listOutbox(QStringLiteral("t1"), true);
    QCOMPARE(pending.size(), size_t(50));
    // Pending entries come oldest first, so a change is pushed before the later ones that may
    // build on it.
    for (size_t i = 1; i < pending.size(); ++i)
        QVERIFY(pending[i - 1].id < pending[i].id);
    QCOMPARE(pending.front().local_uuid, QStringLiteral("local-0"));
    // The limit keeps the oldest 50, local-0 to local-49; the newest ten wait for a later batch.
    QCOMPARE(pending.back().local_uuid, QStringLiteral("local-49"));
    // The count has no such limit and leaves out the other business's entry, so it says 60 where
    // the listing says 50.
    QCOMPARE(fresh->pendingOutboxCount(QStringLiteral("t1")), 60);

    QVERIFY(fresh->markOutboxSynced(pending.front().id));
    // The display listing runs the other way, newest first, and keeps synced entries: local-59
    // leads, and local-0, just marked, is last.
    const auto all = fresh->listOutbox(QStringLiteral("t1"), false);
    QCOMPARE(all.size(), size_t(60));
    QCOMPARE(all.front().local_uuid, QStringLiteral("local-59"));
    QCOMPARE(all.back().status, QStringLiteral("synced"));
}

void TestSyncOutbox::markSyncedOnce()
{
    FreshVault<DepartmentWriter> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t1")), QString());
    QVERIFY(fresh->saveDepartment(QStringLiteral("t1"), QStringLiteral("d1"), QStringLiteral("Stores"),
                                  QString()));
    QVERIFY(fresh->saveDepartment(QStringLiteral("t1"), QStringLiteral("d2"), QStringLiteral("Finance"),
                                  QString()));
    // The id is copied out because the returned list is a temporary that ends with this statement.
    const qint64 first = fresh->listOutbox(QStringLiteral("t1"), true).front().id;

    QVERIFY(fresh->markOutboxSynced(first));
    QCOMPARE(fresh->pendingOutboxCount(QStringLiteral("t1")), 1);
    const auto all = fresh->listOutbox(QStringLiteral("t1"), false);
    // Newest first puts d1, the older of the two, at the back. The reference is good as long as
    // the list it points into lives.
    const SyncOutboxEntry &marked = all.back();
    QCOMPARE(marked.id, first);
    QCOMPARE(marked.status, QStringLiteral("synced"));
    QVERIFY(!marked.synced_at.isEmpty());
    QCOMPARE(marked.retry_count, 0);
    // An id that matches nothing changes nothing and is not an error.
    QVERIFY(fresh->markOutboxSynced(999999));
    QCOMPARE(fresh->pendingOutboxCount(QStringLiteral("t1")), 1);
}

void TestSyncOutbox::failedOutboxInsertFailsTheChange()
{
    FreshVault<DepartmentWriter> fresh;
    QCOMPARE(fresh.openFor(QStringLiteral("t1")), QString());
    SqliteProbe probe(fresh->databasePath());
    // RAISE(ABORT) undoes only the failing insert and leaves the transaction open with the
    // department row in it. That row disappears only if the scope rolls back.
    QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse_outbox BEFORE INSERT ON sync_outbox "
                                      "BEGIN SELECT RAISE(ABORT, 'outbox full'); END;")));
    QVERIFY(!fresh->saveDepartment(QStringLiteral("t1"), QStringLiteral("d1"), QStringLiteral("Sales"),
                                   QString()));
    // The department insert had already succeeded when the outbox refused, so 0 here is the proof
    // that the change was undone.
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM departments;")), 0);
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM sync_outbox;")), 0);
}

void TestSyncOutbox::closedVault()
{
    FreshVault<DepartmentWriter> fresh;
    // A vault that was never opened answers reads with nothing, which looks the same as an empty
    // outbox; only the write below reports failure.
    QVERIFY(fresh->listOutbox(QStringLiteral("t1"), false).empty());
    QCOMPARE(fresh->pendingOutboxCount(QStringLiteral("t1")), 0);
    QVERIFY(!fresh->markOutboxSynced(1));
}

QTEST_GUILESS_MAIN(TestSyncOutbox)
#include "tst_syncoutbox.moc"
