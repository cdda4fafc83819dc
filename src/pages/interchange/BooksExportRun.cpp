#include "pages/interchange/BooksExportRun.h"

#include "data/VaultDatabase.h"
#include "uikit/BackgroundTask.h"

namespace solvanta {

BooksExportEnd exportBooksWithProgress(QWidget *parent, VaultDatabase &vault, const BooksWriter &write,
                                       QString *error)
{
    // The right is asked here, on the vault's thread; the books are read and
    // written on the worker, on a connection of their own, so the window
    // paints and sales go on however large they are.
    if (!mayExportBooks(vault, error)) return BooksExportEnd::Failed;
    bool ok = false;
    const bool finished = runWithProgress(parent, QStringLiteral("ExportProgress"),
                                          QStringLiteral("Exporting the books..."), [&](TaskProgress &progress) {
                                              const ExportGoOn goOn = progress.checkpoints();
                                              if (!goOn(QStringLiteral("Reading the books..."))) return;
                                              AccountingBooks books;
                                              ok = readCheckedAccountingBooks(vault, &books, error) &&
                                                   write(books, error, goOn);
                                          });
    if (!finished) return BooksExportEnd::Cancelled;
    return ok ? BooksExportEnd::Written : BooksExportEnd::Failed;
}

} // namespace solvanta
