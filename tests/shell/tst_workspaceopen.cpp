// Opening the vault at program start: the vault held by another window is
// opened only when the user says so; a missing database is restored from its
// newest snapshot only when asked; a recovery from damage is told once; any
// other failure is told in the "Unable to Open Workspace" words.
#include "FreshVault.h"
#include "VaultFileKit.h"

#include "data/VaultDatabase.h"
#include "shell/WorkspaceOpen.h"

#include <QFile>
#include <QTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Answers as set, and remembers what was asked and told.
struct RecordedQuestions : WorkspaceQuestions {
    // Given to both questions. It starts as false, so a test that does not set it refuses whatever
    // it is asked.
    bool answer = false;
    // Each entry starts with the kind of question, so one comparison covers which question was
    // put, its words and how often.
    QStringList asked;
    QStringList told;
    bool openAnyway(const QString &message) override
    {
        asked << QStringLiteral("open anyway: ") + message;
        return answer;
    }
    bool restoreNewestSnapshot(const QString &message) override
    {
        asked << QStringLiteral("restore: ") + message;
        return answer;
    }
    void cannotOpen(const QString &message) override { told << QStringLiteral("cannot open: ") + message; }
    void recovered(const QString &summary) override { told << QStringLiteral("recovered: ") + summary; }
};

// The common start of the failure message, up to and including the line break; the reason follows
// it.
const QString kCannotOpen =
    QStringLiteral("cannot open: Solvanta Desk could not open your local workspace folder:\n");

} // namespace

// Each test runs openWorkspace on a real folder with recorded answers, then checks three things
// together: the returned value, what was asked or told, and the state of the vault.
class TestWorkspaceOpen : public QObject {
    Q_OBJECT
private slots:
    void vaultOpenInAnotherWindow_data();
    void vaultOpenInAnotherWindow();
    void missingDatabase_data();
    void missingDatabase();
    void recoveryIsToldOnce();
    void otherFailuresAreTold();
};

void TestWorkspaceOpen::vaultOpenInAnotherWindow_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addRow("kept closed") << false;
    QTest::addRow("opened anyway") << true;
}

// The first vault stays open throughout, which is what makes the second meet a held one. With
// answer true the call returns true, the second vault is open and nothing is told; with false it
// stays closed and the reason is told once.
void TestWorkspaceOpen::vaultOpenInAnotherWindow()
{
    QFETCH(bool, answer);
    FreshVault<VaultDatabase> first;
    QVERIFY2(first.open().isEmpty(), qPrintable(first.lastError));
    VaultDatabase second;
    RecordedQuestions questions;
    questions.answer = answer;
    QCOMPARE(openWorkspace(&second, first.folder(), questions), answer);
    QCOMPARE(questions.asked,
             QStringList{
                 QStringLiteral("open anyway: The vault is already open in another Solvanta Desk window.")});
    QCOMPARE(second.isOpen(), answer);
    if (answer)
        QVERIFY(questions.told.isEmpty());
    else
        QCOMPARE(questions.told,
                 QStringList{kCannotOpen +
                             QStringLiteral("The vault is already open in another Solvanta Desk window.")});
}

void TestWorkspaceOpen::missingDatabase_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addRow("not restored") << false;
    QTest::addRow("restored") << true;
}

void TestWorkspaceOpen::missingDatabase()
{
    QFETCH(bool, answer);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Written before the snapshot, so reading it back later proves the restored database holds the
    // snapshot's contents and is not a new, empty one.
    QVERIFY(fresh->writeSecureValue(QStringLiteral("marker"), QStringLiteral("kept")));
    QVERIFY(fresh->createRecoverySnapshot());
    // Closed first, so that the next open meets a missing file and not a vault still held.
    fresh->close();
    QVERIFY(QFile::remove(fresh.path(QStringLiteral("solvanta_vault.db"))));

    fresh.recreate();
    RecordedQuestions questions;
    questions.answer = answer;
    QCOMPARE(openWorkspace(fresh.get(), fresh.folder(), questions), answer);
    QCOMPARE(questions.asked.size(), 1);
    QVERIFY(questions.asked.first().startsWith(QStringLiteral("restore: The vault database ")));
    // One message either way: the recovery when the user agreed, the failure when not.
    QCOMPARE(questions.told.size(), 1);
    if (answer) {
        QVERIFY(questions.told.first().startsWith(QStringLiteral("recovered: ")));
        QCOMPARE(fresh->readSecureValue(QStringLiteral("marker")), QStringLiteral("kept"));
    } else {
        QVERIFY(questions.told.first().startsWith(kCannotOpen + QStringLiteral("The vault database ")));
        QVERIFY(!fresh->isOpen());
    }
}

void TestWorkspaceOpen::recoveryIsToldOnce()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Forty values of 200 characters put 8,000 characters into the database before both the
    // snapshot and the damage.
    for (int i = 0; i < 40; ++i)
        QVERIFY(fresh->writeSecureValue(QStringLiteral("filler_%1").arg(i), QString(200, QLatin1Char('x'))));
    QVERIFY(fresh->createRecoverySnapshot());
    fresh->close();
    damageDatabase(fresh.path(QStringLiteral("solvanta_vault.db")), false);

    fresh.recreate();
    RecordedQuestions questions;
    QVERIFY(openWorkspace(fresh.get(), fresh.folder(), questions));
    // A damaged database is recovered without a question, while a missing one is restored only
    // after a yes.
    QVERIFY(questions.asked.isEmpty());
    QCOMPARE(questions.told.size(), 1);
    QVERIFY(questions.told.first().startsWith(QStringLiteral("recovered: ")));
    // The message has to name the damaged copy kept in the folder, so the user can find it.
    QVERIFY(questions.told.first().contains(corruptCopies(fresh.folder()).first()));

    fresh->close();
    fresh.recreate();
    // A new recorder, so the first opening's message cannot be mistaken for a second one.
    RecordedQuestions next;
    QVERIFY(openWorkspace(fresh.get(), fresh.folder(), next));
    QVERIFY(next.told.isEmpty());
}

void TestWorkspaceOpen::otherFailuresAreTold()
{
    QTemporaryDir dir;
    // A plain file stands where the folder should be, so no vault can be opened there.
    const QString notAFolder = dir.filePath(QStringLiteral("a-file"));
    QFile file(notAFolder);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    VaultDatabase vault;
    RecordedQuestions questions;
    // Set to yes so that a refusal cannot be the cause of the failure expected below.
    questions.answer = true;
    QVERIFY(!openWorkspace(&vault, notAFolder, questions));
    QVERIFY(questions.asked.isEmpty());
    QCOMPARE(questions.told.size(), 1);
    QVERIFY2(questions.told.first().startsWith(kCannotOpen), qPrintable(questions.told.first()));
    // Longer than the common start means that some reason follows it.
    QVERIFY(questions.told.first().size() > kCannotOpen.size());
}

// No window is shown, since the recorder answers in place of dialogs, so an application without a
// GUI is enough.
QTEST_GUILESS_MAIN(TestWorkspaceOpen)
#include "tst_workspaceopen.moc"
