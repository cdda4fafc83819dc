#include "pages/interchange/BooksExportRun.h"

#include "data/VaultDatabase.h"
#include "uikit/BackgroundTask.h"

namespace solvanta {

BooksExportEnd exportBooksWithProgress(QWidget *parent, VaultDatabase &vault, const BooksWriter &write,
                                       QString *error)
{
    AccountingBooks books;
    if (!readAccountingBooks(vault, &books, error)) return BooksExportEnd::Failed;
    bool ok = false;
    const bool finished = runWithProgress(parent, QStringLiteral("ExportProgress"),
                                          QStringLiteral("Exporting the books..."), [&](TaskProgress &progress) {
                                              ok = write(books, error, progress.checkpoints());
                                          });
    if (!finished) return BooksExportEnd::Cancelled;
    return ok ? BooksExportEnd::Written : BooksExportEnd::Failed;
}

} // namespace solvanta
