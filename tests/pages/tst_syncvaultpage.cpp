// The cloud and backups page driven as an owner would: who may do what,
// saving and restoring a password-protected .bkp through the dialogs, the
// safe-folder copies and their pruning, the settings boxes, and the screens.
#include "InventoryPageFixture.h"
#include "ScreenFitCheck.h"
#include "ShotFolder.h"
#include "ProgressCancel.h"
#include "StandinProcess.h"

#include "pages/sync/SyncVaultPage.h"
#include "records/Parties.h"
#include "services/backup/SafeFolderBackup.h"
#include "uikit/BackgroundTask.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include <sched.h>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Runs the backup and sync page by clicking its buttons, then checks the vault, the files on disk
// and the messages shown. A test usually writes settings or a role into the fixture's vault, calls
// open(), sets how dialogs are answered and clicks; answerPasswords() gathers message boxes in
// problems, so an empty list means the page had nothing to complain of. File choosers and task
// stages are replaced through process-wide hooks, which cleanup() removes after each test. The
// page belongs to this class and the vault to its base, so the page is destroyed first.
class SyncPageFixture : public InventoryPageFixture {
public:
    // The cloud stays on this computer: a closed port unless a test starts the stand-in.
    SyncPageFixture()
    {
        // A vault that failed to open is left alone here; the tests check opened themselves before
        // going on.
        if (opened)
            vault()->writeSecureValue(QStringLiteral("service_url:cloud_web"),
                                      QStringLiteral("http://127.0.0.1:9"));
    }
    // Builds a new page over the vault, dropping an earlier one, and returns null if its window
    // never appears. Settings and roles that the page should start with must be written before
    // this call. sync(), syncButton() and child() look into the page, so the last two may not be
    // used until it has run.
    SyncVaultPage *open(SyncStatusFeed *feed = nullptr)
    {
        m_sync = std::make_unique<SyncVaultPage>(vault(), feed);
        m_sync->setQuestions(&questions);
        m_sync->resize(1280, 900);
        m_sync->show();
        if (!QTest::qWaitForWindowExposed(m_sync.get())) return nullptr;
        return m_sync.get();
    }
    SyncVaultPage *sync() const { return m_sync.get(); }
    // The text has to match exactly, leading spaces included, and the first match wins. Hidden
    // buttons are found too, which is why tests ask isVisible() separately. Keep the pointer when
    // a click renames the button, because the old text then finds nothing.
    QPushButton *syncButton(const QString &text) const
    {
        for (QPushButton *b : m_sync->findChildren<QPushButton *>())
            if (b->text() == text) return b;
        return nullptr;
    }
    // Works for widget types with a text() method, here labels and check boxes. An empty text
    // matches a label that shows nothing.
    template <class T> T *child(const QString &text) const
    {
        for (T *w : m_sync->findChildren<T *>())
            if (w->text() == text) return w;
        return nullptr;
    }
    // Answers password prompts with `password` (nothing typed when null) and
    // notes every message box the page shows.
    void answerPasswords(const std::optional<QString> &password)
    {
        // The password is captured by value, because the caller's argument is gone by the time a
        // dialog opens. The hook stays in force until it is replaced, so one call answers several
        // prompts.
        questions.dialogs = [this, password](QDialog *d) {
            // Tested first because a QMessageBox is a QDialog as well. Without this branch it
            // would be taken for a prompt lacking its field and be rejected without being noted.
            if (auto *box = qobject_cast<QMessageBox *>(d)) {
                problems << box->windowTitle() + QStringLiteral(": ") + box->text();
                return int(QMessageBox::Ok);
            }
            auto *edit = d->findChild<QLineEdit *>(QStringLiteral("BackupPasswordEdit"));
            // A dialog without the password field is turned down as well, so an unexpected one
            // cannot leave the test waiting.
            if (!edit || !password) return int(QDialog::Rejected);
            if (edit->echoMode() != QLineEdit::Password)
                problems << QStringLiteral("password shown in the clear");
            // Clears whatever the field already holds, so that the typed text is the whole
            // password.
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, *password);
            // Return lets the dialog decide for itself. Its own result is handed back, so a
            // password it does not accept is not reported as accepted.
            QTest::keyClick(edit, Qt::Key_Return);
            return d->result();
        };
    }
    // Entries read "title: text" and pile up for the life of the fixture. Clear the list before
    // checking a second action on the same page.
    QStringList problems;

private:
    // Null until open() has been called.
    std::unique_ptr<SyncVaultPage> m_sync;
};

// A sync engine as the page sees it, answered by the test.
class StubFeed : public SyncStatusFeed {
public:
    QString lastSyncAt() const override { return last; }
    QString stateText() const override { return state; }
    // Counts the request and nothing more: state and last stay as the test set them, and changed()
    // is emitted by the test.
    void synchronizeNow() override { ++cycles; }
    QString last;
    QString state;
    int cycles = 0;
};

// QVERIFY returns from the function it stands in, so a failed save marks the test as failed but
// the caller carries on. It also needs a void function, which is why the helpers here return
// nothing.
void addCustomer(VaultDatabase *vault, const QString &id, const QString &name)
{
    Customer c;
    c.id = id;
    c.tenant_id = vault->currentTenantId();
    c.name = name;
    QVERIFY(vault->saveCustomer(c, false));
}

// Makes a scheduled backup that is age days old: 7 gives a name with 2026-01-007 and a file time
// seven days back. Higher numbers are older, so the names sort against the dates, and ordering by
// name would give the reverse of ordering by age.
void touchAutoFile(const QDir &dir, int age)
{
    const QString path =
        dir.filePath(QStringLiteral("SolvantaDesk_AutoBackup_2026-01-%1_000000_scheduled.bkp")
                         .arg(age, 3, 10, QLatin1Char('0')));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("old");
    file.close();
    // Opened a second time so that no write is pending when the time is set; a later flush would
    // move it back to now. ReadWrite keeps the contents, and setFileTime() needs an open file.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-age), QFileDevice::FileModificationTime));
}

} // namespace

// Every test builds its own fixtures, so no vault or page is carried from one test or data row to
// the next. What does outlive a test are the hooks and the application's theme.
class TestSyncVaultPage : public QObject {
    Q_OBJECT

private slots:
    // The two backup cards stand side by side where the page has room for
    // both and one over the other on a laptop: either way each caption,
    // choice and button of theirs is whole.
    void backupCardsKeepTheirCaptionsWhole_data()
    {
        // The widths are those of the page, not of the screen: 252 pixels less on the two laptops
        // and 260 less on the wide screen.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::addRow("1280 laptop") << 1028 << false;
        QTest::addRow("1366 laptop") << 1114 << false;
        QTest::addRow("1920 screen") << 1660 << true;
    }
    void backupCardsKeepTheirCaptionsWhole()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        applyTheme(qApp, false); // the fonts the program draws with
        SyncPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        // open() always makes the page 1280 wide, so the width under test is set afterwards, and
        // the wait lets the layout settle before anything is measured.
        f.sync()->resize(width, 720);
        QTest::qWait(60);
        // "&&" is how Qt writes a visible "&". text() returns the raw form, so the search needs
        // both characters.
        auto *upload = f.child<QCheckBox>(
            QStringLiteral("Auto-upload encrypted backup to Solvanta Desk Cloud daily && on Z-Report close"));
        auto *folder = f.syncButton(QStringLiteral("Choose Folder..."));
        QVERIFY(upload && folder);
        QStringList faults;
        // Faults are collected over all visible controls and reported together, so one run names
        // each clipped caption and not just the first.
        for (QWidget *w : f.sync()->findChildren<QWidget *>()) {
            if (!w->isVisible() || !solvanta::test::isControl(w)) continue;
            QString why;
            solvanta::test::captionFault(w, &why);
            if (!why.isEmpty()) faults << solvanta::test::nameOf(w) + QStringLiteral(": ") + why;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // Side by side the cloud card's box starts right of the folder card.
        const int uploadLeft = upload->mapTo(f.sync(), QPoint(0, 0)).x();
        // Both edges are mapped into the page's coordinates, as positions inside two different
        // cards could not be compared. With the cards stacked, the upload box starts left of the
        // folder button's right edge and the comparison gives false.
        const int folderRight = folder->mapTo(f.sync(), QPoint(folder->width(), 0)).x();
        QCOMPARE(uploadLeft > folderRight, sideBySide);
    }
    void cleanup()
    {
        // QTest calls cleanup() after each test function and data row, failed ones too. The
        // lambdas given to these hooks hold references to locals of the test, so one left in place
        // would reach into a finished function.
        setTaskStageHookForTests({});
        setSaveFileChooserForTests({});
        setOpenFileChooserForTests({});
    }

    // View Only may make backups, but may neither restore nor change settings; Locked may do none
    // of these.
    void accessRules_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("canSave");
        QTest::addColumn<bool>("canRestore");
        QTest::addColumn<bool>("canChangeSettings");
        QTest::newRow("locked") << int(Locked) << false << false << false;
        QTest::newRow("view only") << int(ViewOnly) << true << false << false;
        QTest::newRow("full access") << int(FullAccess) << true << true << true;
    }

    void accessRules()
    {
        QFETCH(int, level);
        QFETCH(bool, canSave);
        QFETCH(bool, canRestore);
        QFETCH(bool, canChangeSettings);
        SyncPageFixture f;
        QVERIFY(f.opened);
        // The role is set before open(), so the page is built with these rights.
        f.becomeRole(QStringLiteral("backup-role"), {{QStringLiteral("sync.backups"), level}});
        QVERIFY(f.open());
        QCOMPARE(f.syncButton(QStringLiteral(" Save .bkp"))->isVisible(), canSave);
        // Restore counts as available when it is both visible and enabled, while Save is judged by
        // being visible and the settings controls by being enabled.
        QCOMPARE(f.syncButton(QStringLiteral(" Restore"))->isVisible() &&
                     f.syncButton(QStringLiteral(" Restore"))->isEnabled(),
                 canRestore);
        QCOMPARE(f.syncButton(QStringLiteral("Choose Folder..."))->isEnabled(), canChangeSettings);
        QCOMPARE(f.syncButton(QStringLiteral("  Backup Password..."))->isEnabled(), canChangeSettings);
        // Takes the first combo box on the page, which is the backup schedule.
        QCOMPARE(f.sync()->findChild<QComboBox *>()->isEnabled(), canChangeSettings);
        // The same rule as canSave: writing a copy to the safe folder needs View Only, though
        // choosing that folder needs Full Access.
        QCOMPARE(f.syncButton(QStringLiteral("  Backup to Safe Folder Now"))->isEnabled(), level >= ViewOnly);

        // The handlers check again: a restore asked for by the window is refused too.
        QTemporaryDir dir;
        // The file is never created, and that is what tells the cases apart. With the right to
        // restore, the page gets as far as failing on it and reports a problem; without the right
        // it stops before that and says nothing. Hence the list is empty exactly when canRestore
        // is false.
        const QString path = dir.filePath(QStringLiteral("x.bkp"));
        f.answerPasswords(QStringLiteral("pw"));
        f.sync()->restoreBackupFromFile(path);
        QCOMPARE(f.problems.isEmpty(), !canRestore);
    }

    // Uses two fixtures as two computers: the source writes the .bkp and the target, with a vault
    // of its own, reads it. The target is tried with a wrong password, a cancel, a No and then a
    // Yes, and its customer list must stay empty up to the last.
    void saveAndRestoreThroughTheDialogs()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shop.bkp"));
        SyncPageFixture source;
        QVERIFY(source.opened);
        addCustomer(source.vault(), QStringLiteral("c-1"), QStringLiteral("Wanjiku Stores"));
        QVERIFY(source.open());
        QString proposed;
        // Stands in for the file window: notes the name the page proposes and answers with the
        // test's path.
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
            proposed = name;
            return path;
        });
        // The spaces at both ends belong to the password. The target later fails with "moving day"
        // and succeeds with " moving day ", which shows that neither saving nor restoring trims
        // it.
        source.answerPasswords(QStringLiteral(" moving day "));
        QTest::mouseClick(source.syncButton(QStringLiteral(" Save .bkp")), Qt::LeftButton);
        QVERIFY2(source.problems.isEmpty(), qPrintable(source.problems.join(QLatin1Char('\n'))));
        QVERIFY(proposed.startsWith(QStringLiteral("SolvantaDesk_Backup_")));
        QVERIFY(QFile::exists(path));
        // The typed password is used, not kept.
        QVERIFY(source.vault()->readSecureValue(QStringLiteral("backup_passphrase")).isEmpty());

        SyncPageFixture target;
        QVERIFY(target.opened);
        QVERIFY(target.open());
        setOpenFileChooserForTests(
            [&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        // A wrong password first: one prompt, then the reason.
        target.answerPasswords(QStringLiteral("moving day"));
        QTest::mouseClick(target.syncButton(QStringLiteral(" Restore")), Qt::LeftButton);
        // Exactly one entry: a second message box, or a field that showed the password in the
        // clear, would add another.
        QCOMPARE(target.problems.size(), 1);
        QVERIFY(target.problems.first().startsWith(QStringLiteral("Unable to Restore Backup: Decryption")));
        QVERIFY(target.vault()->listCustomers(target.vault()->currentTenantId()).empty());
        // Cancelled at the prompt: nothing happens.
        target.problems.clear();
        target.answerPasswords(std::nullopt);
        QTest::mouseClick(target.syncButton(QStringLiteral(" Restore")), Qt::LeftButton);
        QVERIFY(target.problems.isEmpty());
        QVERIFY(target.vault()->listCustomers(target.vault()->currentTenantId()).empty());

        // The right password: the page asks first what a merge does, and No writes nothing.
        QString business = target.vault()->loadTenantProfile().name.trimmed();
        // The same fallback the question uses when the profile has no name, so the text compared
        // below fits either way.
        if (business.isEmpty()) business = QStringLiteral("this business");
        target.answerPasswords(QStringLiteral(" moving day "));
        // Yes or no questions are answered from this list and recorded in asked, and do not go
        // through the dialog hook. The No therefore leaves problems empty.
        target.questions.yesNo = {false};
        QTest::mouseClick(target.syncButton(QStringLiteral(" Restore")), Qt::LeftButton);
        QVERIFY2(target.problems.isEmpty(), qPrintable(target.problems.join(QLatin1Char('\n'))));
        QCOMPARE(target.questions.asked.last(), QStringLiteral("Restore Backup"));
        QVERIFY2(target.questions.lastText.startsWith(QStringLiteral("This merges the backup into ") + business +
                                                      QLatin1Char(':')),
                 qPrintable(target.questions.lastText));
        // Pins the promises an owner relies on before agreeing to a merge. The failing phrase is
        // passed as the message, so the log names the missing one.
        for (const char *said : {"added, or updated where this vault already has it", "Nothing is deleted",
                                 "settings, sign-in and passwords of this computer stay as they are"})
            QVERIFY2(target.questions.lastText.contains(QLatin1String(said)), said);
        QVERIFY(target.vault()->listCustomers(target.vault()->currentTenantId()).empty());

        target.questions.yesNo = {true};
        QTest::mouseClick(target.syncButton(QStringLiteral(" Restore")), Qt::LeftButton);
        // The rows are written beside the window, which answers meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(target.vault()->listCustomers(target.vault()->currentTenantId()).size(), size_t(1),
                                  60000);
        QVERIFY2(target.problems.isEmpty(), qPrintable(target.problems.join(QLatin1Char('\n'))));
        const auto customers = target.vault()->listCustomers(target.vault()->currentTenantId());
        // Checked again on this fresh list, because front() on an empty one is undefined.
        QCOMPARE(customers.size(), size_t(1));
        QCOMPARE(customers.front().name, QStringLiteral("Wanjiku Stores"));
    }

    // Fewer than three copies cannot be asked for, so "1" and "2" both keep 3. An unreadable value
    // also falls to 3, while a missing setting keeps 30.
    void safeFolderKeepsTheNewest_data()
    {
        QTest::addColumn<QString>("retention");
        QTest::addColumn<int>("kept");
        QTest::newRow("1") << "1" << 3;
        QTest::newRow("2") << "2" << 3;
        QTest::newRow("abc") << "abc" << 3;
        QTest::newRow("50") << "50" << 50;
        // A null string tells the test not to write the setting at all, which is a different case
        // from a value that cannot be read.
        QTest::newRow("absent") << QString() << 30;
    }

    void safeFolderKeepsTheNewest()
    {
        QFETCH(QString, retention);
        QFETCH(int, kept);
        QTemporaryDir dir;
        const QDir folder(dir.path());
        // 55 old copies and the new one make 56, more than the largest limit in the table. A limit
        // of 50 therefore removes 6, 30 removes 26 and 3 removes 53.
        for (int age = 1; age <= 55; ++age)
            touchAutoFile(folder, age);
        // A backup the owner saved by hand has another prefix, without "Auto". Pruning must leave
        // it alone, and the pattern used for counting below does not match it.
        QFile manual(folder.filePath(QStringLiteral("SolvantaDesk_Backup_2026-01-01.bkp")));
        QVERIFY(manual.open(QIODevice::WriteOnly));
        manual.close();

        SyncPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.vault()->writeSecureValue(QStringLiteral("backup_safe_dir"), dir.path()));
        if (!retention.isNull())
            QVERIFY(f.vault()->writeSecureValue(QStringLiteral("backup_local_retention"), retention));
        QVERIFY(f.open());
        // No password is stored and a prompt would be cancelled, so this also shows that a
        // safe-folder copy can be made without typing one.
        f.answerPasswords(std::nullopt);
        QTest::mouseClick(f.syncButton(QStringLiteral("  Backup to Safe Folder Now")), Qt::LeftButton);
        QVERIFY2(f.problems.isEmpty(), qPrintable(f.problems.join(QLatin1Char('\n'))));

        // QDir::Time lists the newest first. The copy just made therefore heads the list, and its
        // name ends in the trigger "manual".
        const QStringList autos =
            folder.entryList({QStringLiteral("SolvantaDesk_AutoBackup_*.bkp")}, QDir::Files, QDir::Time);
        // The limit includes the new copy: with 3, two of the old ones remain beside it.
        QCOMPARE(autos.size(), kept);
        QVERIFY(autos.first().endsWith(QStringLiteral("_manual.bkp")));
        QVERIFY(manual.exists());
        // The remembered path must name the file just written, not one that pruning has removed.
        const QString last = f.vault()->readSecureValue(QStringLiteral("backup_last_local_path"));
        QCOMPARE(QFileInfo(last).fileName(), autos.first());
        QVERIFY(f.child<QLabel>(QString())); // the page still stands
    }

    // Old copies may go only once a new one exists. Otherwise repeated failures would eat up the
    // good backups one by one.
    void aFailedSafeFolderBackupPrunesNothing()
    {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        // Five files against a limit of 3: if pruning ran in spite of the failure, the count at
        // the end would no longer be 5.
        for (int age = 1; age <= 5; ++age)
            touchAutoFile(folder, age);
        SyncPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.vault()->writeSecureValue(QStringLiteral("backup_safe_dir"), dir.path()));
        QVERIFY(f.vault()->writeSecureValue(QStringLiteral("backup_local_retention"), QStringLiteral("3")));
        // Closing the vault is what makes the backup fail. No page is opened in this test; the
        // service is called directly.
        f.vault()->close();
        QString error;
        QVERIFY(!backup::backupToSafeFolder(*f.vault(), QStringLiteral("scheduled"), nullptr, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(folder.entryList(QDir::Files).size(), 5);
    }

    void fileNamesCarryTheirTrigger_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("ending");
        // The space and the slash each turn into an underscore, since a slash in a file name would
        // be read as a folder. An empty trigger is named "auto".
        QTest::newRow("z report") << "zreport_Z 7/A"
                                  << "_zreport_Z_7_A.bkp";
        QTest::newRow("empty") << ""
                               << "_auto.bkp";
        QTest::newRow("exit") << "app_exit"
                              << "_app_exit.bkp";
    }

    void fileNamesCarryTheirTrigger()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, ending);
        // The time is passed in, so the expected name does not depend on the clock: 14:05:09
        // becomes 140509, with leading zeros kept.
        const QString name =
            backup::autoBackupFileName(QDateTime(QDate(2026, 3, 1), QTime(14, 5, 9)), trigger);
        QCOMPARE(name, QStringLiteral("SolvantaDesk_AutoBackup_2026-03-01_140509") + ending);
    }

    void scheduleAndBoxesWriteOnlyWhenChanged()
    {
        SyncPageFixture f;
        QVERIFY(f.opened);
        // 7200 is a value the box has no entry for, so it shows Disabled. Merely opening the page
        // must not write that choice back over the stored number, which is read again below.
        QVERIFY(
            f.vault()->writeSecureValue(QStringLiteral("backup_schedule_seconds"), QStringLiteral("7200")));
        QVERIFY(f.open());
        auto *schedule = f.sync()->findChild<QComboBox *>();
        QCOMPARE(schedule->currentText(), QStringLiteral("Disabled (Manual / Event Only)"));
        QCOMPARE(f.vault()->readSecureValue(QStringLiteral("backup_schedule_seconds")),
                 QStringLiteral("7200"));

        // Changing the index from code sends the same signal as a choice by hand, so the page
        // stores it: 4 x 3600 = 14400 seconds.
        schedule->setCurrentIndex(schedule->findText(QStringLiteral("Every 4 Hours")));
        QCOMPARE(f.vault()->readSecureValue(QStringLiteral("backup_schedule_seconds")),
                 QStringLiteral("14400"));
        auto *exitBox =
            f.child<QCheckBox>(QStringLiteral("Auto-backup to Safe Folder whenever closing Solvanta Desk"));
        QVERIFY(!exitBox->isChecked());
        // A click goes to the centre of a widget by default, and a check box reacts only on its
        // mark and caption. In a box stretched wider than its text the centre can miss both, so
        // the click goes 8 pixels from the left edge.
        QTest::mouseClick(exitBox, Qt::LeftButton, {}, QPoint(8, exitBox->height() / 2));
        QCOMPARE(f.vault()->readSecureValue(QStringLiteral("backup_on_exit")), QStringLiteral("1"));
    }

    // Calls the page's backup methods directly, so the test need not wait for a timer. The number
    // of files in the folder tells whether a run made a copy.
    void scheduledBackupRunsWhenDue()
    {
        QTemporaryDir dir;
        SyncPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.vault()->writeSecureValue(QStringLiteral("backup_safe_dir"), dir.path()));
        QVERIFY(
            f.vault()->writeSecureValue(QStringLiteral("backup_schedule_seconds"), QStringLiteral("3600")));
        // No backup has been made in this vault yet, so the first scheduled run is due at once.
        QVERIFY(f.open());
        f.sync()->runScheduledBackups();
        // A new QDir is made for each count, so that the folder is read afresh.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
        // Not again within the hour.
        f.sync()->runScheduledBackups();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
        // The exit backup only when its box is ticked.
        f.sync()->runTriggeredBackup(QStringLiteral("app_exit"), false, true);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
        // Written straight to the vault while the page is open, and the next call obeys it: the
        // setting is looked up when the trigger fires, not remembered from opening.
        QVERIFY(f.vault()->writeSecureValue(QStringLiteral("backup_on_exit"), QStringLiteral("1")));
        f.sync()->runTriggeredBackup(QStringLiteral("app_exit"), false, true);
        // The second copy comes within the same hour as the first, so the schedule's interval does
        // not hold back a triggered backup.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    void cloudRoundTripThroughTheBrowser()
    {
        // Declared before both fixtures, so it is destroyed after them and keeps running as long
        // as either page exists.
        StandinProcess standin;
        QVERIFY2(standin.start(), qPrintable(standin.lastError));
        const QString email = QStringLiteral("owner@duka.example");
        SyncPageFixture shop;
        QVERIFY(shop.opened);
        standin.seedVault(shop.vault());
        // The laptop types this same address later to find what the shop uploaded.
        QVERIFY(shop.vault()->writeSecureValue(QStringLiteral("auth_email"), email));
        addCustomer(shop.vault(), QStringLiteral("c-7"), QStringLiteral("Akinyi Salon"));
        QVERIFY(shop.open());
        // No password yet: the upload asks for one first and keeps it, trimmed.
        shop.answerPasswords(QStringLiteral(" salon-2026 "));
        // Kept as a pointer because the button has another text after the upload, and a search for
        // the old one would return null.
        QPushButton *upload = shop.syncButton(QStringLiteral(" Upload Now"));
        QTest::mouseClick(upload, Qt::LeftButton);
        QCOMPARE(shop.vault()->readSecureValue(QStringLiteral("backup_passphrase")),
                 QStringLiteral("salon-2026"));
        // The upload goes on after the click returns. A missing setting reads as 0, so any value
        // above it means that a finished upload was recorded.
        QTRY_VERIFY_WITH_TIMEOUT(
            shop.vault()->readSecureValue(QStringLiteral("backup_last_cloud_epoch")).toLongLong() > 0, 30000);
        // The reply gives the button back, named for what it does again.
        QTRY_VERIFY_WITH_TIMEOUT(upload->isEnabled(), 30000);
        QCOMPARE(upload->text(), QStringLiteral("  Upload to Cloud Now"));
        QVERIFY2(shop.problems.isEmpty(), qPrintable(shop.problems.join(QLatin1Char('\n'))));

        SyncPageFixture laptop;
        QVERIFY(laptop.opened);
        standin.seedVault(laptop.vault());
        QVERIFY(laptop.open());
        laptop.questions.yesNo = {true}; // the merge
        bool restoredShown = false;
        // answerPasswords() knows a single field, so this dialog is worked by a hook of its own.
        // It runs inside the click on Cloud Backups below, which returns once the hook has given
        // its answer.
        laptop.questions.dialogs = [&](QDialog *d) {
            if (auto *box = qobject_cast<QMessageBox *>(d)) {
                laptop.problems << box->text();
                return int(QMessageBox::Ok);
            }
            auto *table = d->findChild<QTableWidget *>(QStringLiteral("CloudSnapshots"));
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("CloudEmail")), email);
            // Typed without the spaces used in the shop, because the stored password was trimmed
            // before it sealed the backup.
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("CloudPassword")),
                             QStringLiteral("salon-2026"));
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("  Load Cloud Vault")) QTest::mouseClick(b, Qt::LeftButton);
            // The list arrives after a request, so the wait keeps events running. One row is
            // expected for the one upload. If it does not come, restoredShown stays false and the
            // check after the click prints the messages noted so far.
            if (!QTest::qWaitFor([&] { return table->rowCount() == 1; }, 30000))
                return int(QDialog::Rejected);
            QPushButton *restore = nullptr;
            // The buttons sit in a widget placed in column 4 of the row, so they are looked for
            // there and not in the whole dialog.
            for (QPushButton *b : table->cellWidget(0, 4)->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("Restore")) restore = b;
            QTest::mouseClick(restore, Qt::LeftButton);
            // The hook does not accept the dialog itself. It waits until the dialog has closed as
            // accepted, which is the sign that the restore went through.
            restoredShown = QTest::qWaitFor([&] { return d->result() == QDialog::Accepted; }, 30000);
            return d->result();
        };
        QTest::mouseClick(laptop.syncButton(QStringLiteral(" Cloud Backups...")), Qt::LeftButton);
        QVERIFY2(restoredShown, qPrintable(laptop.problems.join(QLatin1Char('\n'))));
        const auto customers = laptop.vault()->listCustomers(laptop.vault()->currentTenantId());
        QCOMPARE(customers.size(), size_t(1));
        QCOMPARE(customers.front().name, QStringLiteral("Akinyi Salon"));
    }

    // The stage texts must equal those the work announces, letter for letter. If one is reworded
    // in the program, the cancel never fires, and an export row fails because the file is there
    // after all.
    void cancelledRunsLeaveNothing_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("stage");
        QTest::newRow("export, reading the tables") << false << QStringLiteral("Reading the business...");
        QTest::newRow("export, reading the documents") << false << QStringLiteral("Reading the documents...");
        QTest::newRow("export, before sealing") << false << QStringLiteral("Compressing and sealing the backup...");
        QTest::newRow("export, before the file") << false << QStringLiteral("Saving the backup file...");
        QTest::newRow("export, written, before the rename") << false << QStringLiteral("Finishing the backup file...");
        QTest::newRow("restore, before the key") << true << QStringLiteral("Opening the sealed backup...");
        QTest::newRow("restore, before the rows") << true << QStringLiteral("Restoring the records...");
    }

    // An export row cancels the save and ends there. A restore row lets the save finish to get a
    // real file, cancels the restore at the given stage, then repeats it without a cancel.
    void cancelledRunsLeaveNothing()
    {
        QFETCH(bool, restore);
        QFETCH(QString, stage);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shop.bkp"));
        SyncPageFixture source;
        QVERIFY(source.opened);
        addCustomer(source.vault(), QStringLiteral("c-1"), QStringLiteral("Wanjiku Stores"));
        QVERIFY(source.open());
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        source.answerPasswords(QStringLiteral("moving day"));
        // Set for export rows only, because a restore row needs this save to complete.
        if (!restore) cancelAtStage(source.sync(), QStringLiteral("BackupProgress"), stage);
        QTest::mouseClick(source.syncButton(QStringLiteral(" Save .bkp")), Qt::LeftButton);
        QVERIFY2(source.problems.isEmpty(), qPrintable(source.problems.join(QLatin1Char('\n'))));
        if (!restore) {
            // Cancelled: no file, no half file beside it, nothing to report.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
            // The progress dialog may be gone or merely hidden by now; either will do, as long as
            // it is not left on the screen.
            QVERIFY(!source.sync()->findChild<QProgressDialog *>(QStringLiteral("BackupProgress")) ||
                    !source.sync()->findChild<QProgressDialog *>(QStringLiteral("BackupProgress"))->isVisible());
            return;
        }
        QVERIFY(QFile::exists(path));

        SyncPageFixture target;
        QVERIFY(target.opened);
        QVERIFY(target.open());
        target.answerPasswords(QStringLiteral("moving day"));
        // The password is stored as well as typed, so the restore has the right one whichever it
        // uses. What stops it can then only be the cancel.
        QVERIFY(target.vault()->writeSecureValue(QStringLiteral("backup_passphrase"), QStringLiteral("moving day")));
        // The hook now acts on the target's page; the source has done its part.
        cancelAtStage(target.sync(), QStringLiteral("BackupProgress"), stage);
        target.sync()->restoreBackupFromFile(path);
        QVERIFY2(target.problems.isEmpty(), qPrintable(target.problems.join(QLatin1Char('\n'))));
        QVERIFY(target.vault()->listCustomers(target.vault()->currentTenantId()).empty());

        // The same file restores when nobody cancels.
        setTaskStageHookForTests({});
        // The merge must be agreed to for this run. Its success shows that the vault was empty
        // above because of the cancel and not because of a bad file.
        target.questions.yesNo = {true};
        target.sync()->restoreBackupFromFile(path);
        QTRY_COMPARE_WITH_TIMEOUT(target.vault()->listCustomers(target.vault()->currentTenantId()).size(), size_t(1),
                                  60000);
        QVERIFY2(target.problems.isEmpty(), qPrintable(target.problems.join(QLatin1Char('\n'))));
    }

    // The stage hook holds the work until a call queued to the GUI thread has run. If the save
    // blocked that thread, the call could not run before the time was up and the check on timerRan
    // would fail.
    void theProgressDialogPaintsWhileTheWorkRuns()
    {
        SyncPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shop.bkp"));
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        f.answerPasswords(QStringLiteral("pw"));
        // While the work waits at its sealing stage the GUI thread still runs
        // timers: the window is not frozen. The business is read on a thread
        // that gives way to the till: in the scheduler's idle class.
        QString labelSeen;
        // Atomic because the hook and the GUI thread both use them. The reading class starts at
        // -1, which is no scheduling class, so a stage that was never reached cannot pass for one.
        std::atomic_bool timerRan{false};
        std::atomic_int readingClass{-1};
        setTaskStageHookForTests([&](const QString &stage) {
            // Passing 0 asks about the calling thread. It has to be asked here, inside the hook,
            // as the hook runs on the thread that does the reading.
            if (stage == QLatin1String("Reading the documents...")) readingClass = sched_getscheduler(0);
            if (stage != QLatin1String("Compressing and sealing the backup...")) return;
            // The wait is limited to five seconds, so a frozen window ends in a failed check and
            // not in a test that hangs.
            QElapsedTimer waited;
            waited.start();
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    // The label is stored before timerRan is set. The work goes on as soon as it
                    // sees the flag, so the reverse order could let it move on while the label is
                    // still being read.
                    if (auto *d = f.sync()->findChild<QProgressDialog *>(QStringLiteral("BackupProgress")))
                        labelSeen = d->labelText();
                    timerRan = true;
                },
                Qt::QueuedConnection);
            while (!timerRan && waited.elapsed() < 5000) QThread::msleep(5);
        });
        // The click comes back when the save is over, yet events are handled meanwhile. That is
        // why the results can be checked on the next lines without waiting.
        QTest::mouseClick(f.syncButton(QStringLiteral(" Save .bkp")), Qt::LeftButton);
        QVERIFY(timerRan);
        QVERIFY2(!labelSeen.isEmpty(), "the progress dialog was not up while the work ran");
        QVERIFY(QFile::exists(path));
        QCOMPARE(readingClass.load(), SCHED_IDLE);
        // The idle class applies to the reading thread alone; the GUI thread must keep the normal
        // one, or the whole window would give way to other programs.
        QCOMPARE(sched_getscheduler(0), SCHED_OTHER);
    }

    void pairPhoneFollowsTheMonitorRight_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("locked") << int(Locked);
        QTest::newRow("view only") << int(ViewOnly);
        QTest::newRow("full access") << int(FullAccess);
    }

    void pairPhoneFollowsTheMonitorRight()
    {
        QFETCH(int, level);
        SyncPageFixture f;
        QVERIFY(f.opened);
        f.becomeRole(QStringLiteral("monitor-role"), {{QStringLiteral("sync.monitor"), level}});
        QVERIFY(f.open());
        QPushButton *pair = f.syncButton(QStringLiteral(" Pair Phone"));
        QVERIFY(pair);
        QCOMPARE(pair->isVisible(), level >= ViewOnly);
        // The button is hidden for this role, so there is nothing to click.
        if (level < ViewOnly) return;
        // The page does not open the monitor itself. It sends a signal, once per click, and leaves
        // the rest to whoever listens.
        QSignalSpy asked(f.sync(), &SyncVaultPage::openMobileMonitorRequested);
        QTest::mouseClick(pair, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
    }

    void theSyncEngineFeedsThePage_data()
    {
        QTest::addColumn<int>("cloud");
        QTest::addColumn<QString>("state");
        // An empty state stands for "no engine". The page is still given a feed in this row, so it
        // has to judge by the text and not by the pointer.
        QTest::newRow("no engine") << int(FullAccess) << QString();
        QTest::newRow("synced, full access") << int(FullAccess) << QStringLiteral("Up to date");
        QTest::newRow("syncing, view only") << int(ViewOnly) << QStringLiteral("Syncing...");
        QTest::newRow("offline, locked") << int(Locked) << QStringLiteral("Offline Mode");
    }

    void theSyncEngineFeedsThePage()
    {
        QFETCH(int, cloud);
        QFETCH(QString, state);
        SyncPageFixture f;
        QVERIFY(f.opened);
        f.becomeRole(QStringLiteral("cloud-role"), {{QStringLiteral("sync.cloud"), cloud}});
        StubFeed feed;
        // Set before open(), so the page shows it from the start without a changed() signal.
        feed.state = state;
        QVERIFY(f.open(&feed));
        QPushButton *sync = f.syncButton(QStringLiteral(" Sync"));
        QVERIFY(sync);
        const bool engine = !state.isEmpty();
        QCOMPARE(sync->isVisible(), engine && cloud >= ViewOnly);
        // The label may be missing altogether when there is no engine, so the pointer is tested
        // before isVisible() is asked.
        QCOMPARE(f.child<QLabel>(QStringLiteral("CLOUD SYNC")) && f.child<QLabel>(QStringLiteral("CLOUD SYNC"))->isVisible(),
                 engine);
        QCOMPARE(f.child<QLabel>(QStringLiteral("WAITING TO SYNC"))->isVisible(), !engine);
        if (engine) QVERIFY(f.child<QLabel>(state) && f.child<QLabel>(state)->isVisible());

        // The engine's news reaches the protection line.
        const QDateTime at(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC);
        // The feed reports UTC while the page shows local time, so the expected text is converted
        // too: 09:30 UTC reads 12:30 where the clock is three hours ahead. Without that the test
        // would pass only on a computer set to UTC.
        feed.last = at.toString(Qt::ISODateWithMs);
        feed.state = engine ? QStringLiteral("Up to date") : QString();
        // The stub sends nothing by itself. This signal is what makes the open page read the new
        // values.
        emit feed.changed();
        bool lineShowsIt = false;
        // The line holds other text as well, so the labels are searched for the part about the
        // sync.
        for (QLabel *label : f.sync()->findChildren<QLabel *>())
            if (label->text().contains(QStringLiteral("Last cloud sync: ") +
                                       at.toLocalTime().toString(QStringLiteral("dd MMM yyyy, HH:mm"))))
                lineShowsIt = true;
        QVERIFY(lineShowsIt);

        // The button is hidden in these rows, so the checks on clicking it do not apply.
        if (!engine || cloud < ViewOnly) return;
        // Only Full Access starts a cycle by hand.
        QCOMPARE(sync->isEnabled(), cloud == FullAccess);
        // Qt ignores a click on a disabled button, so View Only leaves the count at 0.
        QTest::mouseClick(sync, Qt::LeftButton);
        QCOMPARE(feed.cycles, cloud == FullAccess ? 1 : 0);
    }

    void healthRunsBesideTheTill()
    {
        SyncPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.open());
        // Listening starts before the click, so that even a very quick check cannot finish
        // unheard.
        QSignalSpy done(f.sync(), &SyncVaultPage::healthCheckFinished);
        QTest::mouseClick(f.syncButton(QStringLiteral(" Health")), Qt::LeftButton);
        // Looked at straight after the click, before events are handled again, so the page has to
        // show this at once and not when the check gets going.
        QVERIFY(f.child<QLabel>(QStringLiteral("Checking...")));
        QVERIFY(!f.syncButton(QStringLiteral(" Health"))->isEnabled()); // one check at a time
        // The check runs on its own connection: the vault answers meanwhile.
        QVERIFY(f.vault()->isOpen());
        addCustomer(f.vault(), QStringLiteral("c-during"), QStringLiteral("During The Check"));
        QVERIFY(done.wait(30000));
        // The signal's first argument says whether the vault passed.
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QVERIFY(f.child<QLabel>(QStringLiteral("Healthy")));
        QVERIFY(f.problems.isEmpty());
    }

    void screens_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Saves three pictures for each theme: the page, the password prompt and the progress dialog
    // of a running save. The checks ask only that each was caught and written.
    void screens()
    {
        QFETCH(bool, dark);
        applyTheme(qApp, dark);
        SyncPageFixture f;
        QVERIFY(f.opened);
        addCustomer(f.vault(), QStringLiteral("c-1"), QStringLiteral("Wanjiku Stores"));
        Customer queued;
        queued.id = QStringLiteral("c-2");
        queued.tenant_id = f.vault()->currentTenantId();
        queued.name = QStringLiteral("Baraka Hardware");
        // Saved with true where addCustomer() passes false, so the page is drawn over a vault
        // holding one record of each kind.
        QVERIFY(f.vault()->saveCustomer(queued, true));
        // The folder is there to be shown on the page; no copy is written to it in this test.
        QVERIFY(f.vault()->writeSecureValue(QStringLiteral("backup_safe_dir"),
                                            QStringLiteral("/media/usb/Backups")));
        StubFeed feed;
        feed.state = QStringLiteral("Up to date");
        // Five minutes before now, so the picture shows a recent sync whenever it is taken.
        feed.last = QDateTime::currentDateTimeUtc().addSecs(-300).toString(Qt::ISODateWithMs);
        QVERIFY(f.open(&feed));
        QTest::qWait(50);
        QDir().mkpath(shotFolder());
        const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(f.sync()->grab().save(shotFolder() + QStringLiteral("/sync-page-%1.png").arg(mode)));
        QImage prompt;
        f.questions.dialogs = [&](QDialog *d) {
            // The offscreen screen is 800 pixels wide; a desk's is wider.
            d->resize(d->size().expandedTo(d->minimumSizeHint()));
            // Some text is typed so the picture shows how a filled field looks. The prompt is then
            // rejected, so the word is not taken as the password.
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("BackupPasswordEdit")),
                             QStringLiteral("secret"));
            QTest::qWait(30);
            prompt = d->grab().toImage();
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(f.syncButton(QStringLiteral("  Backup Password...")), Qt::LeftButton);
        QVERIFY(!prompt.isNull());
        QVERIFY(prompt.save(shotFolder() + QStringLiteral("/password-%1.png").arg(mode)));

        // The progress dialog of a save, caught at its sealing stage.
        QTemporaryDir dir;
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &, const QString &) {
            return dir.filePath(QStringLiteral("shop.bkp"));
        });
        // Replaces the hook that photographs the prompt, as the save asks for a password too and
        // needs a real answer this time.
        f.answerPasswords(QStringLiteral("pw"));
        QImage progress;
        SyncVaultPage *page = f.sync();
        // If this stage is never announced, or the dialog is not up when it is, the image stays
        // null and the check below fails.
        atStage(QStringLiteral("Compressing and sealing the backup..."), [&] {
            if (auto *d = page->findChild<QProgressDialog *>(QStringLiteral("BackupProgress")))
                progress = d->grab().toImage();
        });
        QTest::mouseClick(f.syncButton(QStringLiteral(" Save .bkp")), Qt::LeftButton);
        // Removed as soon as the save is over, since the callback refers to this function's own
        // page and progress variables.
        setTaskStageHookForTests({});
        QVERIFY(!progress.isNull());
        QVERIFY(progress.save(shotFolder() + QStringLiteral("/progress-%1.png").arg(mode)));
        // The theme belongs to the application and not to the fixture, so the dark one would
        // otherwise stay on after the last row.
        applyTheme(qApp, false);
    }
};

QTEST_MAIN(TestSyncVaultPage)
#include "tst_syncvaultpage.moc"
