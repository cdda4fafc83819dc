/*
 * Picks the start folder for file dialogs and records where the user ended up. Each dialog
 * function works out a kind, asks for a start path, shows the dialog or a substitute chooser, and
 * reports the answer back under that kind. The folders live in one process-wide record, backed by
 * a vault when one has been handed over: reads try the session first and then the vault, writes go
 * to both. Stored and proposed paths are checked against the disk before use, since folders may
 * have gone since.
 */
#include "uikit/SaveFileChooser.h"

#include "data/VaultDatabase.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>

namespace solvanta {

namespace {

// Holds an empty function until a chooser is set, and empty tests as false, so the real dialog is
// the default.
SaveFileChooser &overrideChooser()
{
    static SaveFileChooser chooser;
    return chooser;
}

OpenFileChooser &overrideOpenChooser()
{
    static OpenFileChooser chooser;
    return chooser;
}

struct ChosenFolders {
    QHash<QString, QString> byKind;
    // A QPointer turns null when the vault is destroyed, so this process-wide record does not keep
    // a dangling pointer.
    QPointer<VaultDatabase> vault;
};

ChosenFolders &chosenFolders()
{
    static ChosenFolders folders;
    return folders;
}

QString storedKey(const QString &kind)
{
    return QStringLiteral("file_dialog_folder:") + kind;
}

QString rememberedFolder(const QString &kind)
{
    ChosenFolders &folders = chosenFolders();
    // A folder chosen in this session wins over the stored one. What is read from the vault is not
    // copied into the session record.
    if (const auto it = folders.byKind.constFind(kind); it != folders.byKind.constEnd()) return *it;
    if (folders.vault && folders.vault->isOpen()) return folders.vault->readSecureValue(storedKey(kind));
    return {};
}

bool isFolder(const QString &path)
{
    // A relative path is refused because it would be resolved against the program's working
    // directory.
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QFileInfo(path).isDir();
}

// The folder itself, or for one still to be made (a new installation
// folder) the nearest one above it that is there; empty for a relative path
// or when only the root is.
QString nearestFolder(const QString &path)
{
    if (!QDir::isAbsolutePath(path)) return {};
    QFileInfo at(QDir::cleanPath(path));
    // Noted before the climb, to tell a root that was asked for from one merely reached: "/" is
    // returned as it is, while "/gone/new" climbs to "/" and gives empty. With only "/srv/data"
    // present, "/srv/data/new/app" gives "/srv/data".
    const bool root = at.isRoot();
    while (!at.isDir()) {
        // The parent of a root is the root itself, so a root that is not there, such as an absent
        // drive, would keep the loop running.
        if (at.isRoot()) return {};
        at = QFileInfo(at.path());
    }
    return at.isRoot() && !root ? QString() : at.absoluteFilePath();
}

} // namespace

QString fileKindOf(const QString &filter)
{
    // Only the first pattern counts: "Images (*.png *.jpg)" gives "png" and so "images". "All
    // files (*)" has no extension to match and falls under "files".
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch first = pattern.match(filter);
    if (!first.hasMatch()) return QStringLiteral("files");
    const QString extension = first.captured(1).toLower();
    static const QHash<QString, QString> kinds = {
        {QStringLiteral("pdf"), QStringLiteral("pdf")},
        {QStringLiteral("csv"), QStringLiteral("sheets")},
        {QStringLiteral("tsv"), QStringLiteral("sheets")},
        {QStringLiteral("txt"), QStringLiteral("sheets")},
        {QStringLiteral("xlsx"), QStringLiteral("sheets")},
        {QStringLiteral("xls"), QStringLiteral("sheets")},
        {QStringLiteral("png"), QStringLiteral("images")},
        {QStringLiteral("jpg"), QStringLiteral("images")},
        {QStringLiteral("jpeg"), QStringLiteral("images")},
        {QStringLiteral("webp"), QStringLiteral("images")},
        {QStringLiteral("bmp"), QStringLiteral("images")},
        {QStringLiteral("svg"), QStringLiteral("images")},
        {QStringLiteral("gif"), QStringLiteral("images")},
        {QStringLiteral("bkp"), QStringLiteral("backups")},
        {QStringLiteral("iif"), QStringLiteral("books")},
        {QStringLiteral("qbo"), QStringLiteral("books")},
        {QStringLiteral("ofx"), QStringLiteral("books")},
        {QStringLiteral("qfx"), QStringLiteral("books")},
    };
    // An extension outside the table becomes a kind of its own, so "*.docx" files get their own
    // remembered folder.
    return kinds.value(extension, extension);
}

QString startFolderFor(const QString &kind)
{
    const QString remembered = rememberedFolder(kind);
    // The remembered folder may have been deleted or sit on a drive that is no longer attached, so
    // it is tested at each use.
    if (isFolder(remembered)) return QDir::cleanPath(remembered);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (isFolder(documents)) return QDir::cleanPath(documents);
    return QDir::homePath();
}

QString startPathFor(const QString &filter, const QString &proposed)
{
    // With only "/srv/out" present, "/srv/out/new/report.pdf" becomes "/srv/out/report.pdf": the
    // file name is kept and the missing folder dropped. If nothing but the root is left above it,
    // the name goes into the start folder of its kind.
    if (QDir::isAbsolutePath(proposed)) {
        const QFileInfo file(QDir::cleanPath(proposed));
        if (file.dir().exists()) return file.filePath();
        // The name in the nearest folder that is there.
        const QString above = nearestFolder(file.path());
        return QDir(above.isEmpty() ? startFolderFor(fileKindOf(filter)) : above).filePath(file.fileName());
    }
    const QString folder = startFolderFor(fileKindOf(filter));
    return proposed.isEmpty() ? folder : QDir(folder).filePath(proposed);
}

void rememberChosenPath(const QString &kind, const QString &chosen, bool isFolderChosen)
{
    // A cancelled dialog gives an empty path, and the earlier folder stays remembered.
    if (chosen.isEmpty()) return;
    const QFileInfo info(chosen);
    // "/srv/out/a.pdf" is remembered as "/srv/out". A chosen folder has to be flagged, or its
    // parent would be remembered in its place.
    const QString folder = QDir::cleanPath(isFolderChosen ? info.absoluteFilePath() : info.absolutePath());
    ChosenFolders &folders = chosenFolders();
    // Spares the vault a write when the folder has not changed. The first choice of a kind in a
    // session does get through, as the lookup then gives an empty text.
    if (folders.byKind.value(kind) == folder) return;
    folders.byKind.insert(kind, folder);
    // A place that cannot be stored is still remembered for this session.
    if (folders.vault && folders.vault->isOpen()) folders.vault->writeSecureValue(storedKey(kind), folder);
}

void keepChosenFoldersIn(VaultDatabase *vault)
{
    ChosenFolders &folders = chosenFolders();
    // Another vault has its own places; without one, nothing chosen before is kept.
    if (folders.vault != vault || !vault) folders.byKind.clear();
    // Assigned only after the comparison above, which needs the previous vault. Handing over the
    // same vault again keeps the session's folders; after a change the cleared record lets reads
    // reach the new vault.
    folders.vault = vault;
}

QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter)
{
    const QString path =
        overrideChooser()
            ? overrideChooser()(parent, caption, proposed, filter)
            : QFileDialog::getSaveFileName(parent, caption, startPathFor(filter, proposed), filter);
    // Runs for a substitute chooser's answer too, so its path also moves the next start folder.
    rememberChosenPath(fileKindOf(filter), path);
    return path;
}

// Passing an empty function brings the real dialog back.
void setSaveFileChooserForTests(SaveFileChooser chooser) { overrideChooser() = std::move(chooser); }

namespace {

QString openStart(const QString &folder, const QString &filter)
{
    // A path to a file works as well: for "/srv/data/list.csv" the climb stops at "/srv/data". An
    // empty text is not absolute, so it leads to the start folder of the filter's kind.
    const QString given = nearestFolder(folder);
    return given.isEmpty() ? startFolderFor(fileKindOf(filter)) : given;
}

} // namespace

QString chooseOpenFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    const QString path =
        overrideOpenChooser()
            ? overrideOpenChooser()(parent, caption, folder, filter)
            : QFileDialog::getOpenFileName(parent, caption, openStart(folder, filter), filter);
    rememberChosenPath(fileKindOf(filter), path);
    return path;
}

void setOpenFileChooserForTests(OpenFileChooser chooser) { overrideOpenChooser() = std::move(chooser); }

QStringList chooseOpenFiles(QWidget *parent, const QString &caption, const QString &folder,
                            const QString &filter)
{
    QStringList paths;
    if (overrideOpenChooser()) {
        // The substitute chooser is shared with the single-file dialog, so it can supply one path
        // at most.
        const QString one = overrideOpenChooser()(parent, caption, folder, filter);
        if (!one.isEmpty()) paths << one;
    } else {
        paths = QFileDialog::getOpenFileNames(parent, caption, openStart(folder, filter), filter);
    }
    // first() must not be called on an empty list, which is what a cancelled dialog leaves. The
    // first path alone decides the remembered folder.
    if (!paths.isEmpty()) rememberChosenPath(fileKindOf(filter), paths.first());
    return paths;
}

// There is no filter to read a kind from, so the caller names it. No substitute chooser is
// consulted, so a call opens the real dialog.
QString chooseFolder(QWidget *parent, const QString &caption, const QString &folder, const QString &kind)
{
    const QString given = nearestFolder(folder);
    const QString start = given.isEmpty() ? startFolderFor(kind) : given;
    const QString chosen =
        QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
    rememberChosenPath(kind, chosen, true);
    return chosen;
}

} // namespace solvanta
