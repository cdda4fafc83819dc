// The catalogue's CSV file: written with every text quoted (quotes doubled)
// and every number in full; read with quoting honoured (commas, quotes and
// line breaks inside quotes), by its header's column names when it has one,
// else by the fixed column order of the export.
#pragma once

#include "data/tables/CatalogueSnapshot.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace solvanta {

inline constexpr char kCatalogueCsvHeader[] = "sku,barcode,name,unit,stock_qty,low_stock_threshold,unit_price,cost_price,tax_rate";

// A text as one quoted CSV field.
QString csvQuoted(const QString &text);
// A number as written to the file: plain notation, as many digits as it
// needs to read back the same (12345.67, 0.125, 1000000).
QString csvNumber(double value);
// The export file's bytes (UTF-8, one line feed per line) for these products.
QByteArray writeCatalogueCsv(const std::vector<const InventoryItem *> &products);
// The records of a delimited text; quoted fields may hold the separator,
// doubled quotes and line breaks. Blank lines are skipped.
std::vector<QStringList> parseDelimited(const QString &text, QChar separator);
// The product rows of a catalogue file, each with the fields it carries (an
// empty or unreadable cell carries nothing).
std::vector<CatalogueImportRow> catalogueRowsFromCsv(const QString &text);

} // namespace solvanta
