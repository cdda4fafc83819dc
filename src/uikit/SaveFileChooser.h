#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace solvanta {

class VaultDatabase;

// Every save, open and folder dialog of the program goes through the
// functions below. A dialog starts in the folder last used for its kind of
// file, else in the user's Documents folder, and never in the folder the
// program was started from: a shop's exports, PDFs and backups end up where
// people look for them.
//
// The kind of file is read from the dialog's filter, by its first pattern:
// PDFs, spreadsheets (CSV, TSV, XLSX), images, backups, books (IIF, QBO,
// OFX); a folder dialog names its kind itself.
QString fileKindOf(const QString &filter);
// The folder a dialog for this kind starts in: the last one chosen for it
// when it still exists, else Documents, else the home folder.
QString startFolderFor(const QString &kind);
// Where a save dialog starts: a proposed name that is a whole path stays as
// it is, a bare name is put in the start folder of the filter's kind.
QString startPathFor(const QString &filter, const QString &proposed);
// Remembers the folder of a chosen file (or the chosen folder itself) as
// the start of the next dialog of that kind.
void rememberChosenPath(const QString &kind, const QString &chosen, bool isFolder = false);
// Keeps the remembered folders in the vault as well, so they outlast the
// session; null forgets them and keeps what is chosen next in this process
// only. The window that opens the dialogs hands its vault over.
void keepChosenFoldersIn(VaultDatabase *vault);

// Asks the user where to save a file (the platform's save dialog); empty when
// cancelled. Tests put a chooser of their own in place of the dialog; it is
// handed the proposed name as the caller gave it.
using SaveFileChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &proposed,
                                              const QString &filter)>;

QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &proposed, const QString &filter);
void setSaveFileChooserForTests(SaveFileChooser chooser);

// Asks the user for an existing file to open (the platform's open dialog);
// empty when cancelled. `folder` may name where to start; empty starts where
// files of the filter's kind were last chosen. Tests answer in its place the
// same way.
using OpenFileChooser = SaveFileChooser; // the second text is the start folder
QString chooseOpenFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
void setOpenFileChooserForTests(OpenFileChooser chooser);
// The same for several files at once.
QStringList chooseOpenFiles(QWidget *parent, const QString &caption, const QString &folder,
                            const QString &filter);

// Asks the user for a folder (the platform's folder dialog, folders only),
// starting in `folder` when it names one, else where a folder of this kind
// was last chosen; empty when cancelled.
QString chooseFolder(QWidget *parent, const QString &caption, const QString &folder,
                     const QString &kind = QStringLiteral("folders"));

} // namespace solvanta
