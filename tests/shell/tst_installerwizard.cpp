// The installer's setup wizard: the agreement gate, the result file it hands
// the installer, and the mode's exit codes.
#include "shell/wizards/InstallerWizardDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace solvanta;

namespace {

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<none>");
}

// Answers the wizard the mode runs: accept with the given boxes, or cancel.
void answerWizard(bool accept, bool shortcut, bool fileType, bool launch)
{
    // The call that runs the wizard does not return until the wizard is closed, so the answer has
    // to be queued first. The zero timer fires once that wizard's event loop runs. The flags are
    // captured by copy because answerWizard has returned by then.
    QTimer::singleShot(0, [=]() {
        auto *wizard = qobject_cast<InstallerWizardDialog *>(QApplication::activeModalWidget());
        QVERIFY(wizard);
        if (!accept) {
            wizard->reject();
            return;
        }
        // The three options are set outright, whatever the wizard starts them at, so a row decides
        // each line of the expected file.
        wizard->shortcutBox()->setChecked(shortcut);
        wizard->fileTypeBox()->setChecked(fileType);
        wizard->launchBox()->setChecked(launch);
        // The agreement is clicked near the left edge at half height, where the box itself is
        // drawn. It must come before the install click, because the button is disabled until the
        // agreement is checked and a disabled button takes no clicks.
        QTest::mouseClick(wizard->acceptanceBox(), Qt::LeftButton, {}, QPoint(8, wizard->acceptanceBox()->height() / 2));
        QTest::mouseClick(wizard->installButton(), Qt::LeftButton);
    });
}

} // namespace

class TestInstallerWizard : public QObject {
    Q_OBJECT

private slots:
    void installNeedsTheAgreement()
    {
        InstallerWizardDialog wizard(QStringLiteral("/opt/solvanta-desk"));
        wizard.show();
        QVERIFY(!wizard.installButton()->isEnabled());
        QTest::mouseClick(wizard.acceptanceBox(), Qt::LeftButton, {}, QPoint(8, wizard.acceptanceBox()->height() / 2));
        QVERIFY(wizard.installButton()->isEnabled());
        QCOMPARE(wizard.statusLabel()->text(), QStringLiteral("✓ Terms & Conditions accepted — ready to install."));
        // The second click takes the agreement back. The button and the status text must follow
        // the box in both directions, not just unlock once.
        QTest::mouseClick(wizard.acceptanceBox(), Qt::LeftButton, {}, QPoint(8, wizard.acceptanceBox()->height() / 2));
        QVERIFY(!wizard.installButton()->isEnabled());
        QCOMPARE(wizard.statusLabel()->text(),
                 QStringLiteral("Check the Terms & Conditions box above to enable installation."));
    }

    // The temporary folder does not exist yet when the rows are built, so they carry the marks
    // @RESULT@ and @DIR@, which mode() replaces with real paths.
    void mode_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("boxes");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("file");
        const QString home = QDir::homePath() + QStringLiteral("/.local/lib/solvanta-desk");
        // The folder is given with a space on each side and expected without them: " /opt/sd " is
        // written as INSTALL_DIR=/opt/sd.
        QTest::addRow("accepted with every box") << QStringList{"desk", "--setup-wizard", " /opt/sd ", "@RESULT@"}
                                                 << true << true << 0
                                                 << "INSTALL_DIR=/opt/sd\nDESKTOP_SHORTCUT=1\nFILE_ASSOC=1\n"
                                                    "LAUNCH_AFTER=1\n";
        QTest::addRow("accepted with every box cleared")
            << QStringList{"desk", "--setup-wizard", "/opt/sd", "@RESULT@"} << true << false << 0
            << "INSTALL_DIR=/opt/sd\nDESKTOP_SHORTCUT=0\nFILE_ASSOC=0\nLAUNCH_AFTER=0\n";
        // Three spaces count as no folder at all, so the default under the user's home is written.
        QTest::addRow("blank folder: the default") << QStringList{"desk", "--setup-wizard", "   ", "@RESULT@"} << true
                                                   << true << 0
                                                   << "INSTALL_DIR=" + home +
                                                          "\nDESKTOP_SHORTCUT=1\nFILE_ASSOC=1\nLAUNCH_AFTER=1\n";
        // A cancelled wizard exits with 1 and leaves the earlier file untouched, even though a
        // result path was given.
        QTest::addRow("cancelled") << QStringList{"desk", "--setup-wizard", "/opt/sd", "@RESULT@"} << false << true
                                   << 1 << "old contents\n";
        // With two arguments there is neither folder nor result path. An accepted wizard still
        // exits with 0, and result.txt keeps its text because nothing names it.
        QTest::addRow("no result file") << QStringList{"desk", "--setup-wizard"} << true << true << 0
                                        << "old contents\n";
        // The parent folders do not exist, so the path cannot be opened for writing; the mode is
        // still expected to exit with 0.
        QTest::addRow("result file cannot be opened")
            << QStringList{"desk", "--setup-wizard", "/opt/sd", "@DIR@/no/such/folder/result"} << true << true << 0
            << "old contents\n";
    }
    void mode()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, accept);
        QFETCH(bool, boxes);
        QFETCH(int, exitCode);
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString result = dir.filePath(QStringLiteral("result.txt"));
        {
            // An existing file is replaced, never appended to.
            QFile old(result);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old contents\n");
        }
        // The marks are replaced in place, hence the non-const reference; the list is this row's
        // own copy from QFETCH.
        for (QString &a : arguments) {
            a.replace(QLatin1String("@RESULT@"), result);
            a.replace(QLatin1String("@DIR@"), dir.path());
        }
        answerWizard(accept, boxes, boxes, boxes);
        QCOMPARE(runInstallerWizardMode(arguments), exitCode);
        QCOMPARE(readAll(result), file);
    }
};

QTEST_MAIN(TestInstallerWizard)
#include "tst_installerwizard.moc"
