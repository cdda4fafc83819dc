// The software updater window against the stand-in's release feed: a live
// check, then a download that runs only a signed, intact installer (the
// stand-in's, which replaces nothing and says so), with a temporary HOME.
#include "FreshVault.h"
#include "ReleaseKeys.h"
#include "ShellTestKit.h"
#include "StandinProcess.h"

#include "services/updates/UpdateCheck.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellServices.h"
#include "services/updates/InstallerDownload.h"
#include "shell/updater/SoftwareUpdaterDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace solvanta;
using namespace solvanta::test;

class TestUpdaterDialog : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Replacing the pointer deletes the previous row's folder, so a folder outlives its own
        // cleanup until the next row starts.
        m_home.reset(new QTemporaryDir);
        // Read before the overwrite below, because cleanup puts this value back.
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", m_home->path().toLocal8Bit());
    }
    // QtTest calls this after a failed row too, so an early return from a test does not leave HOME
    // pointing at the temporary folder.
    void cleanup() { qputenv("HOME", m_oldHome); }

    void checkThenInstall_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QString>("status");
        QTest::addRow("signed and intact") << "ok" << true << "✓ SHA-256 Verified (";
        QTest::addRow("bad signature") << "badsig" << false << "Release Signature Check Failed!";
        QTest::addRow("bad checksum") << "corrupt" << false
                                      << "SHA-256 Integrity Check Failed! Corrupted download discarded safely.";
        QTest::addRow("redirect to http") << "insecure-redirect" << false << "Download failed: Not sent:";
    }
    void checkThenInstall()
    {
        QFETCH(QString, variant);
        QFETCH(bool, runs);
        QFETCH(QString, status);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedBusiness(fresh.get());
        StandinProcess standin;
        QVERIFY2(standin.start(), qPrintable(standin.lastError));
        standin.seedVault(fresh.get());
        const KeyPair keys = makeKeyPair();
        QCOMPARE(standin
                     .call("POST", QStringLiteral("/_standin/release"),
                           {{"tag", "v1.8.0"},
                            {"variant", variant},
                            {"signing_key", QString::fromLatin1(keys.seed.toBase64())}})
                     .status,
                 200);

        auto log = std::make_shared<PageLog>();
        MainWindow window(fresh.get(), nullptr, testShellSetup(log));
        window.show();
        // Declared after the window so that it is destroyed first. It is a child of the window but
        // lives on the stack, and a parent destroyed earlier would try to delete it.
        SoftwareUpdaterDialog dialog(window.services()->updateChecker(), &window);
        QObject::connect(&dialog, &SoftwareUpdaterDialog::checkFinished, &window, &MainWindow::refreshUpdateBanner);
        QTemporaryDir downloads;
        // The folder and key are set before any click; the installer is looked for in this folder
        // at the end.
        dialog.setDownloadsFolder(downloads.path());
        dialog.setReleaseKey(keys.publicKey);
        dialog.show();
        QCOMPARE(dialog.titleLabel()->text(), QStringLiteral("✓ Solvanta Desk is Up to Date (v1.7.9)"));

        QTest::mouseClick(dialog.checkButton(), Qt::LeftButton);
        // Holds right after the click, before the event loop can bring an answer. Without it, the
        // wait below could pass at once on a check that never began.
        QVERIFY(!dialog.checkButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(dialog.checkButton()->isEnabled(), 15000);
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("✓ New update found! Click Download & Install below."));
        QCOMPARE(dialog.titleLabel()->text(), QStringLiteral("Update Available: Solvanta Desk v1.8.0  (Installed: v1.7.9)"));
        // A doubled ampersand is how a Qt button shows a plain one; a single one would mark a
        // shortcut key.
        QCOMPARE(dialog.downloadButton()->text(), QStringLiteral("  Download && Install v1.8.0"));
        // The window's banner follows the check.
        QVERIFY(window.findChild<QFrame *>(QStringLiteral("UpdateBanner"))->isVisibleTo(&window));

        // A spy records only what is emitted after it is made, so it has to exist before the
        // click.
        QSignalSpy finished(&dialog, &SoftwareUpdaterDialog::downloadFinished);
        QTest::mouseClick(dialog.downloadButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(finished.at(0).at(0).toBool(), runs);
        QVERIFY2(dialog.statusLabel()->text().startsWith(status), qPrintable(dialog.statusLabel()->text()));
        // Checked in the refused rows as well: a failed download must leave the button usable for
        // another try.
        QVERIFY(dialog.downloadButton()->isEnabled());
        // The tag v1.8.0 appears in the file name without its v.
        const QString installer = downloads.filePath(QStringLiteral("SolvantaDesk-1.8.0-Linux-x86_64.run"));
        if (runs) {
            QCOMPARE(dialog.progressBar()->value(), 100);
            QVERIFY(QFileInfo(installer).isExecutable());
            // The installer could not replace the program, and the window says so.
            QSignalSpy ended(&dialog, &SoftwareUpdaterDialog::installerFinished);
            // The status text changes again when the installer ends, so the verified text had to
            // be checked before this wait.
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
            QCOMPARE(dialog.statusLabel()->text(),
                     QStringLiteral("Installer: Solvanta Desk 1.8.0 is a stand-in release: it cannot replace the "
                                    "running program. Nothing was installed."));
        } else {
            // There is no signal to wait for when nothing should run, so a fixed pause gives an
            // installer started by mistake time to write its log.
            QTest::qWait(300);
            QVERIFY(!QFile::exists(installerLogPath(installer)));
            // A refused download leaves neither the finished file nor the partial one.
            QVERIFY(!QFile::exists(installer));
            QVERIFY(!QFile::exists(installer + QStringLiteral(".part")));
        }
    }

    // A feed that cannot be reached: the window says so, and its title does
    // not call the program up to date beside that, whether or not an earlier
    // check found it so.
    void unreachableFeedIsNotUpToDate_data()
    {
        // An empty value skips the earlier check, so that row meets the fault on its first click.
        // The other row publishes v1.7.9, the installed version, so its first check ends up to
        // date.
        QTest::addColumn<QString>("earlier");
        QTest::addRow("never checked") << QString();
        QTest::addRow("up to date at the last check") << QStringLiteral("v1.7.9");
    }
    void unreachableFeedIsNotUpToDate()
    {
        QFETCH(QString, earlier);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedBusiness(fresh.get());
        StandinProcess standin;
        QVERIFY2(standin.start(), qPrintable(standin.lastError));
        standin.seedVault(fresh.get());
        auto log = std::make_shared<PageLog>();
        MainWindow window(fresh.get(), nullptr, testShellSetup(log));
        window.show();
        SoftwareUpdaterDialog dialog(window.services()->updateChecker(), &window);
        dialog.show();
        // A timeout in here fails the test but returns only from the lambda, so the lines after
        // the call still run.
        const auto check = [&dialog]() {
            QTest::mouseClick(dialog.checkButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(dialog.checkButton()->isEnabled(), 15000);
        };
        if (!earlier.isEmpty()) {
            QCOMPARE(standin.call("POST", QStringLiteral("/_standin/release"), {{"tag", earlier}}).status, 200);
            check();
            QCOMPARE(dialog.titleLabel()->text(), QStringLiteral("✓ Solvanta Desk is Up to Date (v1.7.9)"));
        }
        // Added after the earlier check, which needs a feed that answers.
        QVERIFY(standin.addFault(QStringLiteral("/gh-api/*"), QStringLiteral("drop")));
        check();
        QVERIFY2(dialog.statusLabel()->text().startsWith(QLatin1String("Offline / Could not reach update server: ")),
                 qPrintable(dialog.statusLabel()->text()));
        // Tested apart from the exact title below, so the rule itself is stated and a failure
        // prints the title.
        QVERIFY2(!dialog.titleLabel()->text().contains(QLatin1String("Up to Date")),
                 qPrintable(dialog.titleLabel()->text()));
        QCOMPARE(dialog.titleLabel()->text(), QStringLiteral("Solvanta Desk v1.7.9 \u2014 Could Not Check for Updates"));
    }

    // Opened from the menu or settings, the window checks by itself.
    void autoCheckOnOpen()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedBusiness(fresh.get());
        StandinProcess standin;
        QVERIFY2(standin.start(), qPrintable(standin.lastError));
        standin.seedVault(fresh.get());
        QCOMPARE(standin.call("POST", QStringLiteral("/_standin/release"), {{"tag", "v1.8.0"}}).status, 200);
        // The feed answers late enough to see the check running.
        QVERIFY(standin.addFault(QStringLiteral("/gh-api/*"), QStringLiteral("delay"), 400));
        auto log = std::make_shared<PageLog>();
        MainWindow window(fresh.get(), nullptr, testShellSetup(log));
        // Filled while the dialog is open and compared after it closes. If the lambda stops early
        // they stay empty, and the comparisons fail.
        QString checking, outcome;
        // Queued before the dialog is opened, because the opening call returns only once the
        // dialog closes. The timer fires inside the dialog's own event loop, where it is the
        // active modal widget.
        QTimer::singleShot(0, [&]() {
            auto *dialog = qobject_cast<SoftwareUpdaterDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // The first text to appear is the one for a running check. Waiting for it also means
            // the check has begun before the button is watched.
            QTRY_VERIFY(!dialog->statusLabel()->text().isEmpty());
            checking = dialog->statusLabel()->text();
            QTRY_VERIFY_WITH_TIMEOUT(dialog->checkButton()->isEnabled(), 15000);
            outcome = dialog->statusLabel()->text();
            // Closes the dialog, which lets the opening call below return.
            dialog->reject();
        });
        // No test code clicks the check button here, so the check must come from the true
        // argument.
        window.openSoftwareUpdaterDialog(true);
        QCOMPARE(checking, QStringLiteral("Checking orvaneworks.co.ke for latest official release..."));
        QCOMPARE(outcome, QStringLiteral("✓ New update found! Click Download & Install below."));
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
};

// Widgets and mouse clicks need a full QApplication, which this macro creates.
QTEST_MAIN(TestUpdaterDialog)
#include "tst_updaterdialog.moc"
