// Reading files of other bookkeeping software into one AccountingImportBundle:
// QuickBooks Desktop IIF, QuickBooks Web Connect / OFX statements, QuickBooks
// Online JSON lists, CSV and TSV, XLSX workbooks, Excel 2003 XML and HTML
// tables. Pure functions of bytes and text: no vault, no widgets, so they run
// on a worker thread. Nothing here throws or stops on a bad file; what could
// not be read is a line in the bundle's `errors`.
#pragma once

#include "records/AccountingImport.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

namespace solvanta {

using ImportTable = QList<QStringList>;

// Files above this are refused before they are read.
inline constexpr qint64 kImportFileLimit = 100LL * 1024 * 1024;

// Reads each file in order into one new bundle. A text file is UTF-8 (with
// or without its byte-order mark), or UTF-16 or UTF-32 with one; a file of
// no such text is refused with a message, never read as nothing.
AccountingImportBundle parseAccountingImportFiles(const QStringList &paths, const QString &currency,
                                                  const QString &bankAccountCode);
// Decides the format of one decoded text and appends what it holds.
void parseAccountingImportText(const QString &text, const QString &fileName, const QString &currency,
                               const QString &bankAccountCode, AccountingImportBundle &bundle);
// The quote-aware splitter of delimited text; blank lines are dropped. An
// unquoted cell is trimmed; a quoted one keeps the blanks inside its quotes.
// An unterminated quote swallows the rest of the text into one field, and
// *unterminated (when given) says so.
ImportTable splitDelimitedText(const QString &text, QChar delimiter, bool *unterminated = nullptr);

// One table of cells (a CSV file, a sheet) to records: finds the header row,
// decides the kind of list from the headers and the label, maps each row.
// Rows whose amount or date cannot be read are listed in `errors` instead,
// named by the label, their row (1 for the table's first) and column.
// `errorLabel`, when given, names the rows in `errors` instead of the label
// (which also tells the kind of list): a sheet's title with its file's name.
void importSpreadsheetRows(const ImportTable &rows, const QString &sourceLabel, const QString &currency,
                           const QString &bankAccountCode, AccountingImportBundle &bundle,
                           const QString &sourceKind, const QString &errorLabel = QString());
// The same for a table the caller is done with: each row is let go as soon
// as it is mapped, which keeps a large sheet from being held twice.
void importSpreadsheetRows(ImportTable &&rows, const QString &sourceLabel, const QString &currency,
                           const QString &bankAccountCode, AccountingImportBundle &bundle,
                           const QString &sourceKind);
// The same mapping for rows a reader hands over one at a time, so a large
// sheet need not be held whole: `produce` calls its feed once a row, in order,
// with the row's number as the file shows it (the line a CSV record starts
// on, a sheet's row number), by which a refused row is named.
using ImportRowFeed = std::function<void(const QStringList &row, int rowNumber)>;
void importSpreadsheetRowStream(const std::function<void(const ImportRowFeed &)> &produce,
                                const QString &sourceLabel, const QString &currency,
                                const QString &bankAccountCode, AccountingImportBundle &bundle,
                                const QString &sourceKind);
// How many of a table's first rows its header row is looked for among.
inline constexpr int kImportHeaderSearchRows = 15;
// Whether a table whose first rows (up to 15, as a reader met them) are
// `head` is mapped as a product list: its records then depend on nothing
// but its own rows, so it may be mapped apart and appended whole.
bool importRowsAreProducts(const ImportTable &head, const QString &sourceLabel);
// The same splitter handing each row to `feed` as it ends, so a large file is
// never held as a table of cells.
void splitDelimitedRows(QStringView text, QChar delimiter, const ImportRowFeed &feed, bool *unterminated = nullptr);
// The header cell equal to a synonym (in synonym order), else the first that
// contains one; -1 when none.
int findImportColumn(const QStringList &header, std::initializer_list<const char *> synonyms);

// An .xlsx package: every worksheet with rows goes to importSpreadsheetRows.
void readXlsxWorkbook(const QByteArray &bytes, const QString &fileName, const QString &currency,
                      const QString &bankAccountCode, AccountingImportBundle &bundle);
// The sheets of an .xlsx package with rows, in sheet order, each with its
// title; what cannot be read goes to `errors`. A cell whose shared string
// cannot be found (an index past the table, a table damaged before it) is
// such an error, and its row is left out: the index is never its value.
// *opened is false when the bytes are no readable package at all.
QList<QPair<QString, ImportTable>> readXlsxSheets(const QByteArray &bytes, const QString &fileName, QStringList &errors,
                                                  bool *opened = nullptr);
// A QuickBooks Desktop IIF text.
void readIifText(const QString &text, const QString &currency, AccountingImportBundle &bundle,
                 const QString &fileName = QString());
// A QBO / OFX statement, SGML or XML form.
void readOfxStatement(const QString &text, const QString &currency, const QString &bankAccountCode,
                      AccountingImportBundle &bundle, const QString &fileName = QString());
// Excel 2003 XML (SpreadsheetML) or an HTML page of tables.
void readSpreadsheetXmlOrHtml(const QString &text, const QString &fileName, const QString &currency,
                              const QString &bankAccountCode, AccountingImportBundle &bundle);

// One IIF transaction as the reader gathers it: the TRNS line and its SPL
// lines, each a map from column name to cell.
struct IifTransactionGroup {
    bool open = false;
    QHash<QString, QString> trns;
    QList<QHash<QString, QString>> splits;
    int line = 0;          // the TRNS line's number in the file, for messages
    QList<int> splitLines; // each SPL line's number, in the order of `splits`
};
// Maps a closed group to a document, an expense or bill, or a journal entry,
// then empties it; does nothing when no group is open.
void flushIifTransaction(IifTransactionGroup &group, AccountingImportBundle &bundle, const QString &currency,
                         const QString &fileName = QString());
// One STMTTRN block of a statement to a bank-feed expense or deposit.
void importBankFeedTransaction(const QString &block, AccountingImportBundle &bundle,
                               const QString &bankAccountCode, const QString &currency,
                               const QString &fileName = QString());

} // namespace solvanta
