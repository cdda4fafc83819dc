// The program's start opens the vault and builds its window while the file's
// quick check runs beside it. In the main window as the program builds it: a
// damaged file is still recovered from its newest snapshot and the user is
// told once, nothing reaches the damaged file before the check's verdict
// (the copy kept aside is the file as it was found), and the vault is then
// the snapshot's; a sound file keeps what is written at once.
#include "FreshVault.h"
#include "SessionWindowKit.h"
#include "VaultFileKit.h"

#include "data/VaultDatabase.h"
#include "shell/WorkspaceOpen.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellRegistry.h"

#include <QMutexLocker>
#include <QtTest>

#include <sqlite3.h>

using namespace solvanta;
using namespace solvanta::test;

namespace {

struct RecordedQuestions : WorkspaceQuestions {
    QStringList told;
    bool openAnyway(const QString &) override { return false; }
    bool restoreNewestSnapshot(const QString &) override { return false; }
    void cannotOpen(const QString &message) override { told << QStringLiteral("cannot open: ") + message; }
    void recovered(const QString &summary) override { told << QStringLiteral("recovered: ") + summary; }
};

void renameShop(VaultDatabase &vault, const QString &name)
{
    TenantProfile profile = vault.loadTenantProfile();
    profile.name = name;
    vault.saveTenantProfile(profile);
}

// A table the open never reads, over many pages; its first page is where
// damage is put. Returns that page's offset in the file and the page size.
void addFillerTable(VaultDatabase &vault, qint64 *offset, int *pageSize)
{
    QMutexLocker lock(&vault.mutex());
    sqlite3 *db = vault.connection();
    QCOMPARE(sqlite3_exec(db,
                          "CREATE TABLE test_filler(id INTEGER PRIMARY KEY, body BLOB);"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                          "INSERT INTO test_filler(body) SELECT randomblob(600) FROM n;",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db,
                                "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                                "WHERE name = 'test_filler';",
                                -1, &stmt, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
    const qint64 root = sqlite3_column_int64(stmt, 0);
    *pageSize = sqlite3_column_int(stmt, 1);
    sqlite3_finalize(stmt);
    QVERIFY(root > 1 && *pageSize > 0);
    *offset = (root - 1) * *pageSize;
}

bool hasMarker(VaultDatabase &vault)
{
    QMutexLocker lock(&vault.mutex());
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(vault.connection(), "SELECT 1 FROM sqlite_master WHERE name = 'test_marker';", -1, &stmt,
                           nullptr) != SQLITE_OK)
        return false;
    const bool found = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return found;
}

} // namespace

class TestOpenCheckInWindow : public QObject {
    Q_OBJECT
private slots:
    void checkBesideTheWindow_data();
    void checkBesideTheWindow();
};

void TestOpenCheckInWindow::checkBesideTheWindow_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("sound file") << false;
    QTest::newRow("damaged table page") << true;
}

void TestOpenCheckInWindow::checkBesideTheWindow()
{
    QFETCH(bool, damaged);
    RecordedQuestions questions; // outlives the vault, as at program start
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    renameShop(*fresh.get(), QStringLiteral("Mama Njeri Duka"));
    qint64 offset = 0;
    int pageSize = 0;
    addFillerTable(*fresh.get(), &offset, &pageSize);
    if (QTest::currentTestFailed()) return;
    fresh->close(); // with a snapshot of all of it

    // Then a change the snapshot does not hold, made by another program.
    const QString database = fresh.path(QStringLiteral("solvanta_vault.db"));
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const int rc = sqlite3_exec(db, "CREATE TABLE test_marker(v TEXT); INSERT INTO test_marker VALUES ('late');",
                                    nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        QCOMPARE(rc, SQLITE_OK);
    }
    if (damaged) {
        QFile file(database);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(offset));
        QCOMPARE(file.write(QByteArray(pageSize, '\xa5')), qint64(pageSize));
    }
    const QString foundDigest = hexDigest(database);

    fresh.recreate();
    QVERIFY(openWorkspace(fresh.get(), fresh.folder(), questions));
    // The open did not wait for the check: what it finds is told from the event loop.
    QVERIFY2(questions.told.isEmpty(), qPrintable(questions.told.join(QLatin1Char('\n'))));

    // The program's window: its vault's first write is the one below.
    ProcessCloud cloud(fresh.get(), false);
    auto window = openSessionWindow(fresh.get(), cloud);
    // A write while the check may still run waits for its verdict; on a
    // damaged file it is refused.
    QCOMPARE(fresh->writeSecureValue(QStringLiteral("test_written_early"), QStringLiteral("yes")), !damaged);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    if (damaged) {
        QTRY_COMPARE(questions.told.size(), 1);
        QVERIFY2(questions.told.first().startsWith(QStringLiteral("recovered: The vault was recovered because the "
                                                                  "integrity check found damage")),
                 qPrintable(questions.told.first()));
        // The database's copy; its log and shared memory go aside beside it.
        QStringList copies = corruptCopies(fresh.folder());
        copies.removeIf([](const QString &name) { return name.endsWith(QLatin1String("-wal")) ||
                                                         name.endsWith(QLatin1String("-shm")); });
        QCOMPARE(copies.size(), 1);
        QVERIFY(questions.told.first().contains(copies.first()));
        // Kept exactly as it was found: nothing was written to it.
        QCOMPARE(hexDigest(QDir(fresh.folder()).filePath(copies.first())), foundDigest);
        // The vault is the snapshot's, and takes writes again.
        QTRY_VERIFY(!hasMarker(*fresh.get()));
        QVERIFY(window->windowTitle().endsWith(QStringLiteral("Mama Njeri Duka")));
        QVERIFY(fresh->readSecureValue(QStringLiteral("test_written_early")).isEmpty());
        bool audited = false;
        for (const SecurityAuditEvent &event : fresh->listSecurityAuditEvents(fresh->currentTenantId(), 50))
            audited = audited || event.event_type == QLatin1String("vault_recovered");
        QVERIFY(audited);
        QVERIFY(fresh->writeSecureValue(QStringLiteral("test_written_after"), QStringLiteral("yes")));
        QCOMPARE(fresh->readSecureValue(QStringLiteral("test_written_after")), QStringLiteral("yes"));
    } else {
        QCOMPARE(fresh->waitForBackgroundCheck(), VaultCore::BackgroundCheck::Sound);
        QCoreApplication::processEvents();
        QVERIFY(questions.told.isEmpty());
        QVERIFY(corruptCopies(fresh.folder()).isEmpty());
        QVERIFY(hasMarker(*fresh.get()));
        QVERIFY(window->windowTitle().endsWith(QStringLiteral("Mama Njeri Duka")));
        QCOMPARE(fresh->readSecureValue(QStringLiteral("test_written_early")), QStringLiteral("yes"));
    }
    window.reset();
    fresh->close();
}

QTEST_MAIN(TestOpenCheckInWindow)
#include "tst_opencheckinwindow.moc"
