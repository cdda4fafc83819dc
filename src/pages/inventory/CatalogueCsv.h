// The catalogue's files. The CSV export: every text quoted (quotes doubled,
// spreadsheet-safe) and every number exactly, in plain notation. The import
// reads Excel workbooks, CSV and TSV, QuickBooks IIF and Online files through
// the interchange readers, which decide the format by content; a delimited
// file the readers find no product list in is read by the catalogue's own
// columns (its header's names, else the export's fixed order).
#pragma once

#include "data/tables/CatalogueSnapshot.h"
#include "services/interchange/DelimitedText.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace solvanta {

inline constexpr char kCatalogueCsvHeader[] =
    "sku,barcode,name,unit,stock_qty,low_stock_threshold,unit_price,cost_price,tax_rate";

// The export file's bytes (UTF-8, one line feed per line) for these products.
QByteArray writeCatalogueCsv(const std::vector<const InventoryItem *> &products);
// The product rows of a delimited text by the catalogue's own columns, each
// with the fields it carries (an empty or unreadable cell carries nothing).
std::vector<CatalogueImportRow> catalogueRowsFromCsv(const QString &text);

// What a catalogue file holds, as read for the owner to confirm.
struct CatalogueFileRead {
    std::vector<CatalogueImportRow> rows;
    QStringList kinds;          // the formats met ("Microsoft Excel (.XLSX)", ...)
    QStringList ignoredColumns; // headings of product columns the catalogue takes nothing from
    QStringList problems;       // what could not be read: any one means nothing is imported
};
// Reads one file; no vault, no widgets, so it runs on a worker.
CatalogueFileRead readCatalogueFile(const QString &path, const QString &currency);

} // namespace solvanta
