// Where the program's save, open and folder dialogs start: the folder last
// chosen for that kind of file, else the user's Documents folder, never the
// folder the program was started from; the folders outlast the session in
// the vault. The real dialogs are opened and read as a person sees them.
#include "FileDialogAnswer.h"
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "uikit/SaveFileChooser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

class TestFileDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_documents;
    QString m_startedIn;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The user's folders as the desktop names them, in a folder of the test's own.
        m_documents = m_home.filePath(QStringLiteral("My Documents"));
        QVERIFY(QDir().mkpath(m_documents));
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("config"))));
        QFile dirs(m_home.filePath(QStringLiteral("config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + m_documents.toUtf8() + "\"\n");
        dirs.close();
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        QCOMPARE(QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)),
                 m_documents);
        // Started from a folder of its own, as the program is from its checkout.
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("program"))));
        QVERIFY(QDir::setCurrent(m_home.filePath(QStringLiteral("program"))));
        m_startedIn = QDir::currentPath();
    }
    void init()
    {
        keepChosenFoldersIn(nullptr);
        setSaveFileChooserForTests({});
        setOpenFileChooserForTests({});
    }

    void kindsOfFile_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("kind");
        QTest::addRow("pdf") << "PDF Documents (*.pdf)"
                             << "pdf";
        QTest::addRow("workbook or csv") << "Excel Workbook (*.xlsx);;CSV (*.csv)"
                                         << "sheets";
        QTest::addRow("csv in capitals") << "CSV Files (*.CSV)"
                                         << "sheets";
        QTest::addRow("images") << "Images (*.png *.jpg *.jpeg *.webp *.bmp *.svg)"
                                << "images";
        QTest::addRow("backup") << "Solvanta Backup (*.bkp)"
                                << "backups";
        QTest::addRow("quickbooks") << "QuickBooks Desktop (*.iif)"
                                    << "books";
        QTest::addRow("another kind") << "vCard (*.vcf)"
                                      << "vcf";
        QTest::addRow("no pattern") << ""
                                    << "files";
    }
    void kindsOfFile()
    {
        QFETCH(QString, filter);
        QFETCH(QString, kind);
        QCOMPARE(fileKindOf(filter), kind);
    }

    // Nothing chosen yet: Documents; each kind then starts where it was last
    // chosen, the others stay in Documents; a folder that is gone gives way.
    void startFolders_data()
    {
        QTest::addColumn<QString>("chosenKind");
        QTest::addColumn<QString>("askedKind");
        QTest::addColumn<bool>("folderRemoved");
        QTest::addColumn<bool>("startsInChosen");
        QTest::addRow("same kind") << "pdf"
                                   << "pdf" << false << true;
        QTest::addRow("another kind") << "pdf"
                                      << "sheets" << false << false;
        QTest::addRow("chosen folder removed") << "backups"
                                               << "backups" << true << false;
    }
    void startFolders()
    {
        QFETCH(QString, chosenKind);
        QFETCH(QString, askedKind);
        QFETCH(bool, folderRemoved);
        QFETCH(bool, startsInChosen);
        QTemporaryDir elsewhere;
        const QString folder = QDir::cleanPath(elsewhere.filePath(QStringLiteral("Shop Files")));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(startFolderFor(askedKind), m_documents);
        rememberChosenPath(chosenKind, QDir(folder).filePath(QStringLiteral("report.pdf")));
        if (folderRemoved) QVERIFY(QDir(folder).removeRecursively());
        QCOMPARE(startFolderFor(askedKind), startsInChosen ? folder : m_documents);
        QVERIFY(startFolderFor(askedKind) != m_startedIn);
    }

    void startPaths_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("expected"); // relative to the test's home
        QTest::addRow("a bare name") << "Z_Report_2026-12-30.pdf"
                                     << "My Documents/Z_Report_2026-12-30.pdf";
        QTest::addRow("no name") << ""
                                 << "My Documents";
        QTest::addRow("a whole path") << "@/program/kept.pdf"
                                      << "program/kept.pdf";
        QTest::addRow("in a folder still to be made") << "@/program/later/new/kept.pdf"
                                                      << "program/kept.pdf";
    }
    void startPaths()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, expected);
        proposed.replace(QLatin1Char('@'), m_home.path());
        QCOMPARE(startPathFor(QStringLiteral("PDF Documents (*.pdf)"), proposed), m_home.filePath(expected));
    }

    // The real dialogs, as a person meets them: where each starts, and that
    // the next one of its kind starts where the last choice was made.
    void dialogsStartWherePeopleLook_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addRow("save") << "save";
        QTest::addRow("open") << "open";
        QTest::addRow("open several") << "open several";
        QTest::addRow("folder") << "folder";
    }
    void dialogsStartWherePeopleLook()
    {
        QFETCH(QString, dialog);
        QTemporaryDir chosen;
        const QString folder = QDir::cleanPath(chosen.path());
        const QString file = QDir(folder).filePath(QStringLiteral("stock.csv"));
        QFile existing(file);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        const QString filter = QStringLiteral("CSV Files (*.csv)");
        const auto ask = [&](const QString &answer, SeenFileDialog *seen) {
            answerNextFileDialog(seen, answer);
            if (dialog == QLatin1String("save"))
                return chooseSaveFile(nullptr, QStringLiteral("Export Stock"), QStringLiteral("stock.csv"),
                                      filter);
            if (dialog == QLatin1String("open"))
                return chooseOpenFile(nullptr, QStringLiteral("Import Stock"), QString(), filter);
            if (dialog == QLatin1String("open several"))
                return chooseOpenFiles(nullptr, QStringLiteral("Import Stock"), QString(), filter).value(0);
            return chooseFolder(nullptr, QStringLiteral("Choose Export Folder"), QString(),
                                QStringLiteral("sheets"));
        };
        // A file to open is there; one to save is new (an existing one would be asked about).
        const QString answer = dialog == QLatin1String("folder") ? folder
                               : dialog == QLatin1String("save")
                                   ? QDir(folder).filePath(QStringLiteral("count.csv"))
                                   : file;
        SeenFileDialog first;
        QCOMPARE(QDir::cleanPath(ask(answer, &first)), answer);
        QCOMPARE(first.folder, m_documents);
        if (dialog == QLatin1String("save"))
            QCOMPARE(QFileInfo(first.selected).fileName(), QStringLiteral("stock.csv"));
        SeenFileDialog second;
        QCOMPARE(ask(QString(), &second), QString()); // cancelled
        QCOMPARE(second.folder, folder);
        // A cancelled dialog moves nothing.
        QCOMPARE(startFolderFor(QStringLiteral("sheets")), folder);
    }

    // The folders are kept in the vault the window hands over: a later
    // session on the same vault starts where this one left off; another
    // vault has its own.
    void foldersOutlastTheSession()
    {
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        FreshVault<VaultDatabase> other;
        QVERIFY2(other.open().isEmpty(), qPrintable(other.lastError));
        QTemporaryDir chosen;
        const QString folder = QDir::cleanPath(chosen.path());
        keepChosenFoldersIn(vault.get());
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
            return QDir(folder).filePath(name);
        });
        QVERIFY(!chooseSaveFile(nullptr, QStringLiteral("Save Backup"), QStringLiteral("shop.bkp"),
                                QStringLiteral("Solvanta Backup (*.bkp)"))
                     .isEmpty());
        keepChosenFoldersIn(other.get());
        QCOMPARE(startFolderFor(QStringLiteral("backups")), m_documents);
        keepChosenFoldersIn(vault.get());
        QCOMPARE(startFolderFor(QStringLiteral("backups")), folder);
        QCOMPARE(startFolderFor(QStringLiteral("pdf")), m_documents);
        // Kept across the vault's closing and opening again.
        vault.recreate();
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        keepChosenFoldersIn(vault.get());
        QCOMPARE(startFolderFor(QStringLiteral("backups")), folder);
    }

    void cleanupTestCase() { keepChosenFoldersIn(nullptr); }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
