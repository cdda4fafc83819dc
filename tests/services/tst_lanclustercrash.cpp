// A terminal's commit is all or nothing: a host killed in the middle of
// cluster commits leaves, for every operation, its change, its sequence
// number, its log entry and the terminal's count together, or none of them.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/StaffActivity.h"
#include "services/lan/LanCluster.h"
#include "services/lan/LanEdgeRegistry.h"
#include "services/lan/LanQueue.h"

#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

class TestLanClusterCrash : public QObject {
    Q_OBJECT

private slots:
    void killedMidCommit()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        registerLanTerminal(fresh.get(), QStringLiteral("till-2"), {}, {}, {}, {},
                            QStringLiteral("127.0.0.1"));
        QVERIFY(setLanTerminalStatus(fresh.get(), QStringLiteral("till-2"), QStringLiteral("approved")));
        const QString tenant = fresh->currentTenantId();
        fresh->close();

        QStringList printed;
        QRandomGenerator rng(20261219); // the same kill moments every run
        for (int round = 0; round < 5; ++round) {
            QProcess writer;
            writer.start(QStringLiteral(CLUSTER_COMMIT_WRITER),
                         {fresh.folder(), QStringLiteral("till-2"), QStringLiteral("r%1-").arg(round)});
            QVERIFY2(writer.waitForStarted(5000), qPrintable(writer.errorString()));
            QVERIFY(writer.waitForReadyRead(20000));
            QTest::qWait(int(rng.bounded(10, 200)));
            writer.kill();
            QVERIFY(writer.waitForFinished(5000));
            const QList<QByteArray> lines = writer.readAllStandardOutput().split('\n');
            for (int i = 0; i + 1 < lines.size(); ++i)
                printed << QString::fromUtf8(lines.at(i));

            fresh.recreate();
            QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
            QSet<QString> rows;
            for (const AttendanceRecord &r : fresh->listAttendances(tenant))
                rows.insert(r.id);
            const QJsonArray log =
                clusterEventsSince(fresh.get(), 0).value(QStringLiteral("events")).toArray();
            QSet<QString> logged;
            for (const QJsonValue &e : log)
                logged.insert(e.toObject().value(QStringLiteral("op_id")).toString());
            const qint64 seq = edgeClusterSeq(fresh.get());
            // Every accepted commit is there whole, and nothing else.
            for (const QString &op : std::as_const(printed))
                QVERIFY2(rows.contains(op), qPrintable(op));
            QCOMPARE(qint64(rows.size()), seq);
            QCOMPARE(loadLanTerminals(fresh.get()).front().commits_count, int(seq));
            QCOMPARE(log.last().toObject().value(QStringLiteral("seq")).toInteger(), seq);
            for (const QString &id : std::as_const(rows))
                QVERIFY2(logged.contains(id) || seq > kClusterLogLimit, qPrintable(id));
            fresh->close();
        }
        QVERIFY(!printed.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLanClusterCrash)
#include "tst_lanclustercrash.moc"
