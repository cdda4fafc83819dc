// A catalogue import killed while it writes leaves the vault exactly as it
// was, every index of its tables there: a child process imports enough new
// products that it sets its tables' indexes aside, beside its own thread as
// the inventory page does, and is killed with SIGKILL at moments through its
// writing, the making of its indexes again and its commit. After each kill
// the vault opens sound, holding every row as before the import or every
// row of it, never a part, and the schema as it was.
#include "FreshVault.h"
#include "KilledChild.h"
#include "SqliteProbe.h"
#include "VaultRows.h"

#include "data/VaultDatabase.h"
#include "records/Products.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

constexpr int kStored = 40;
constexpr int kImported = 12000;

// The tables an import writes, row by row, and the file's schema.
struct ImportTables {
    QMap<QString, QStringList> rows;
    QStringList schema;
    bool operator==(const ImportTables &) const = default;
};

ImportTables importTables(const QString &path)
{
    ImportTables t;
    const QMap<QString, QStringList> all = everyRow(path);
    for (const char *table : {"inventory_items", "inventory_categories", "stock_moves", "sync_outbox", "change_clock"})
        t.rows.insert(QString::fromLatin1(table), all.value(QString::fromLatin1(table)));
    SqliteProbe file(path);
    t.schema = file.column(QStringLiteral("SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_master "
                                          "ORDER BY type, name;"));
    return t;
}

} // namespace

class TestImportKill : public QObject {
    Q_OBJECT

private slots:
    void killedImportLeavesTheVaultAsItWasOrWhole()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QString tenant = fresh->currentTenantId();
        QVERIFY(storeProducts(*fresh.get(), kStored));
        fresh->close();

        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString pristine = work.filePath(QStringLiteral("pristine"));
        QVERIFY(copyFolder(fresh.folder(), pristine));
        const QString file = fresh.path(QStringLiteral("solvanta_vault.db"));
        QVERIFY(QFile::exists(file));
        const ImportTables before = importTables(file);
        QCOMPARE(before.rows.value(QStringLiteral("inventory_items")).size(), kStored);
            QByteArray said;
        const auto run = [&](int killAfterMs, bool *imported) {
            const qint64 ms = runThenKill(QStringLiteral(IMPORT_KILL_WRITER), {fresh.folder(), QString::number(kImported)},
                                          killAfterMs, &said);
            *imported = said.split('\n').contains("imported");
            return ms;
        };

        // How long the whole import takes here, run to its end once; what
        // it leaves is what a kill after its commit leaves.
        bool imported = false;
        const qint64 whole = run(-1, &imported);
        QVERIFY2(imported, said.constData());
        // Opened as the program opens it, which takes in what its log holds.
        fresh.recreate();
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        fresh->close();
        const ImportTables after = importTables(file);
        QCOMPARE(after.rows.value(QStringLiteral("inventory_items")).size(), kStored + kImported);
        QCOMPARE(after.schema, before.schema);
        QVERIFY(copyFolder(pristine, fresh.folder()));

        QRandomGenerator rng(20270104); // fixed seed: the same kill moments every run
        int cut = 0;
        for (int round = 0; round < 12; ++round) {
            const int killAfter = int(rng.bounded(qint64(whole / 12), qint64(whole)));
            QVERIFY(run(killAfter, &imported) >= 0);
            fresh.recreate();
            QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
            QString detail;
            QVERIFY2(fresh->checkIntegrity(&detail), qPrintable(detail));
            const qsizetype products = fresh->listInventoryItems(tenant, false).size();
            fresh->close();
            const ImportTables found = importTables(file);
            QCOMPARE(found.schema, before.schema);
            if (imported) QCOMPARE(products, qsizetype(kStored + kImported));
            if (products == kStored) {
                ++cut;
                QVERIFY(found == before);
            } else {
                // Whole: every row of it, the new ids each vault's own.
                QCOMPARE(products, qsizetype(kStored + kImported));
                for (auto it = after.rows.cbegin(); it != after.rows.cend(); ++it)
                    QCOMPARE(found.rows.value(it.key()).size(), it.value().size());
            }
            QVERIFY(copyFolder(pristine, fresh.folder()));
        }
        QVERIFY2(cut >= 3, qPrintable(QStringLiteral("only %1 kills fell inside the import").arg(cut)));
    }
};

QTEST_GUILESS_MAIN(TestImportKill)
#include "tst_importkill.moc"
