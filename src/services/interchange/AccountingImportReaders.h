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

// The refusal of a file whose reading ran out of memory (%1: its name).
inline const QString kImportOutOfMemory = QStringLiteral(
    "%1: reading this file needs more memory than this computer has free; it was not read, and nothing was "
    "imported.");

// Reads each file in order into one new bundle. A text file is UTF-8 (with
// or without its byte-order mark), or UTF-16 or UTF-32 with one; a file of
// no such text is refused with a message, never read as nothing.
AccountingImportBundle parseAccountingImportFiles(const QStringList &paths, const QString &currency,
                                                  const QString &bankAccountCode);
// A file's bytes, read in steps up to kImportFileLimit; false with the
// message naming the file when it cannot be opened or is too large.
bool readImportFileBytes(const QString &path, QByteArray *bytes, QString *error);
// One file's bytes (a workbook package or a text) into the bundle, named
// `fileName` in what it says. Running out of memory part way leaves nothing
// of the file in the bundle and kImportOutOfMemory among its errors.
void parseAccountingImportBytes(QByteArray bytes, const QString &fileName, const QString &currency,
                                const QString &bankAccountCode, AccountingImportBundle &bundle);
// Decides the format of one decoded text and appends what it holds.
void parseAccountingImportText(const QString &text, const QString &fileName, const QString &currency,
                               const QString &bankAccountCode, AccountingImportBundle &bundle);
// The most characters one cell may hold, as in a spreadsheet.
inline constexpr int kImportCellCharacters = 32767;

// A text file's bytes as text: UTF-8, UTF-16 LE or BE, with or without a
// byte-order mark (UTF-32 with one), else Windows-1252 when the bytes hold
// no UTF-8 at all and every byte is a character of it. Bytes that are none of
// these, UTF-8 with bytes that are not (named by the first such line), or
// text holding NUL or another control character no stored text may hold,
// give an empty text and *problem saying why.
QString decodeImportText(const QByteArray &bytes, QString *problem);

// What splitting a delimited text met beside its rows.
struct DelimitedSplit {
    bool unterminated = false; // a quote never closed: the rest of the text is one cell
    int overlongLine = 0;      // the line of a cell past kImportCellCharacters, where the splitting stopped
};
// The refusal of a delimited file with such a cell on `line`.
QString overlongCellRefusal(const QString &fileName, int line);

// A character no stored text may hold: a C0 control other than tab, line
// feed and carriage return, or DEL. A NUL ends a name early wherever it is
// passed on as C text; the others hide in a name and upset what prints or
// sends it.
constexpr bool isForbiddenImportControl(char32_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}
// Where `text` first holds one, -1 when nowhere.
qsizetype forbiddenControlAt(QStringView text);
// Empty when the text holds none; else why a file of it is refused, naming
// the line ("line 3 holds the control character U+0001, ..."). A text from
// decodeImportText has passed this already.
QString importControlProblem(QStringView text);
// Where `text` first holds half of a UTF-16 pair without its other half, -1
// when nowhere: no character at all, which every writer would store as "?".
qsizetype loneSurrogateAt(QStringView text);
// A character as the refusals name it: "U+0000".
QString importCharacterName(char32_t c);
// The line (from 1) that `at` stands on in `text`: CR LF, a lone CR and a
// lone LF each end one.
int importLineAt(QStringView text, qsizetype at);
// The quote-aware splitter of delimited text; blank lines are dropped. An
// unquoted cell is trimmed; a quoted one keeps the blanks inside its quotes.
// An unterminated quote swallows the rest of the text into one field, and
// *split (when given) says so.
ImportTable splitDelimitedText(const QString &text, QChar delimiter, DelimitedSplit *split = nullptr);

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
void splitDelimitedRows(QStringView text, QChar delimiter, const ImportRowFeed &feed,
                        DelimitedSplit *split = nullptr);

// How far a bundle reached, and back to it: what a file added is dropped
// whole when the file turns out unreadable part way.
class ImportBundleMark {
public:
    explicit ImportBundleMark(const AccountingImportBundle &bundle);
    void rollBack(AccountingImportBundle &bundle) const;

private:
    std::size_t m_accounts, m_customers, m_vendors, m_items, m_itemColumns, m_documents, m_bills, m_journals;
    qsizetype m_kinds;
};
// The owner's placing of product headings (by importHeadingKey: an
// ImportItemField bit, or 0 for a column left out) for the readings of one
// bundle, while this lives; the row mappers of every reader thread ask it.
class ImportColumnPlacing {
public:
    ImportColumnPlacing(const AccountingImportBundle &bundle, const QHash<QString, unsigned> &placed);
    ~ImportColumnPlacing();
    ImportColumnPlacing(const ImportColumnPlacing &) = delete;
    ImportColumnPlacing &operator=(const ImportColumnPlacing &) = delete;
    static QHash<QString, unsigned> of(const AccountingImportBundle &bundle);

private:
    const AccountingImportBundle *m_bundle;
};
// A product heading as compared: lower case, without blanks or underscores
// ("Reorder Level", "reorder_level" and "REORDERLEVEL" are one).
QString importHeadingKey(const QString &heading);
// Whether a heading reads like a price or a quantity.
bool importHeadingLooksLikeFigure(const QString &heading);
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
// The same sheets streamed, for a caller that maps rows of its own: each in
// order to `sheet(title, rows)`, where rows(feed) hands every row to feed as
// it is read and is false when the package refused the part (its rows must
// then be dropped). False when the bytes are no readable package.
using XlsxSheetRows = std::function<bool(const ImportRowFeed &)>;
bool streamXlsxSheets(const QByteArray &bytes, const QString &fileName, QStringList &errors,
                      const std::function<void(const QString &title, const XlsxSheetRows &rows)> &sheet);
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
