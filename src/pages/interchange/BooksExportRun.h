// One way to write the books for another program from a screen: the right
// to them is asked on the vault's thread, then the books are read and written
// on a worker behind a progress dialog with Cancel, so the window keeps
// painting however large they are.
#pragma once

#include "services/interchange/AccountingExport.h"

#include <functional>

class QWidget;

namespace solvanta {

class VaultDatabase;

using BooksWriter = std::function<bool(const AccountingBooks &books, QString *error, const ExportGoOn &goOn)>;

enum class BooksExportEnd { Written, Failed, Cancelled };

// Cancelled: the writer stopped at a stage and left no file. Failed: *error
// says why (the read or the write).
BooksExportEnd exportBooksWithProgress(QWidget *parent, VaultDatabase &vault, const BooksWriter &write,
                                       QString *error);

} // namespace solvanta
