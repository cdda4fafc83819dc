// The catalogue's files. The CSV export: every text quoted (quotes doubled,
// spreadsheet-safe) and every number exactly, in plain notation; each
// product's variants on rows of their own below it, named in the variant
// column. Our own files (a CSV or TSV with the export's header, a workbook
// whose products sheet has its Taxable and Variant columns) are read by the
// catalogue's own columns, so they come back whole. Any other file: Excel
// workbooks, CSV and TSV, QuickBooks IIF and Online files go through the
// interchange readers, which decide the format by content; a delimited file
// the readers find no product list in is read by the catalogue's own columns
// (its header's names, else the export's fixed order).
#pragma once

#include "data/stock/CatalogueImportJob.h"
#include "data/tables/CatalogueSnapshot.h"
#include "services/interchange/AccountingImportReaders.h"
#include "services/interchange/DelimitedText.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace solvanta {

// Files written before the taxable, category, type and variant columns had
// only the first nine; they are read as they always were.
inline constexpr char kCatalogueCsvHeader[] =
    "sku,barcode,name,unit,stock_qty,low_stock_threshold,unit_price,cost_price,tax_rate,taxable,category,type,variant";

// The export file's bytes (UTF-8, one line feed per line) for these products,
// their categories named from `categoryNames` (by id); `separator` a comma
// for CSV or a tab for TSV.
QByteArray writeCatalogueCsv(const std::vector<const CatalogueItem *> &products,
                             const QHash<QString, QString> &categoryNames = {},
                             QChar separator = QLatin1Char(','));
// The product rows of a delimited text by the catalogue's own columns, each
// with the fields it carries (an empty or unreadable cell carries nothing).
// A quoted text keeps the blanks inside its quotes. *split, when given, says
// what the splitting met (a cell too long for a spreadsheet ends it);
// *problem, when given, why the rows cannot be imported (a variant row
// below no product), which leaves no rows.
std::vector<CatalogueImportRow> catalogueRowsFromCsv(const QString &text, DelimitedSplit *split = nullptr,
                                                     QString *problem = nullptr);
// Whether a header row is our own export's (CSV, TSV or the workbook's
// products sheet): it names the taxable and variant columns beside a name.
bool isOwnCatalogueHeader(const QStringList &header);

// What a catalogue file holds, as read for the owner to confirm.
struct CatalogueFileRead {
    // readCatalogueFile(): every row. openCatalogueFile(): none (the rows
    // come from `batches`).
    std::vector<CatalogueImportRow> rows;
    qint64 rowCount = 0; // openCatalogueFile(): the product rows the file holds
    // openCatalogueFile(): the rows again, read afresh from the bytes read
    // (or from the readers' list) a batch at a time; unset when there are
    // problems.
    CatalogueRowSource batches;
    QStringList kinds;          // the formats met ("Microsoft Excel (.XLSX)", ...)
    QStringList ignoredColumns; // headings of product columns the catalogue takes nothing from
    // Headings of columns that read like prices or quantities that no field
    // took: asked about before anything is imported.
    QStringList questionColumns;
    QStringList problems;       // what could not be read: any one means nothing is imported
};
// Reads one file; no vault, no widgets, so it runs on a worker. `placed`
// holds the owner's answers for headings asked about before
// (AccountingImportBundle::itemColumnChoices).
CatalogueFileRead readCatalogueFile(const QString &path, const QString &currency,
                                    const QHash<QString, unsigned> &placed = {});
// The same for a file's bytes, named `fileName` in what it says.
CatalogueFileRead readCatalogueBytes(const QByteArray &bytes, const QString &fileName,
                                     const QString &currency, const QHash<QString, unsigned> &placed = {});
// The same without the rows held: the file is read once to count them and
// find what cannot be read, and its rows are read again from `batches` as
// they are written, so memory follows the batch, not the file.
CatalogueFileRead openCatalogueFile(const QString &path, const QString &currency,
                                    const QHash<QString, unsigned> &placed = {});
CatalogueFileRead openCatalogueBytes(const QByteArray &bytes, const QString &fileName,
                                     const QString &currency, const QHash<QString, unsigned> &placed = {});

} // namespace solvanta
