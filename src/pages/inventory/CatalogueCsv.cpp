#include "pages/inventory/CatalogueCsv.h"

#include <QHash>
#include <QLocale>

namespace solvanta {

QString csvQuoted(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString csvNumber(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

QByteArray writeCatalogueCsv(const std::vector<const InventoryItem *> &products)
{
    QString out = QString::fromLatin1(kCatalogueCsvHeader) + QLatin1Char('\n');
    for (const InventoryItem *p : products) {
        const QStringList fields = {csvQuoted(p->sku),          csvQuoted(p->barcode),
                                    csvQuoted(p->name),         csvQuoted(p->unit),
                                    csvNumber(p->stock_qty),    csvNumber(p->low_stock_threshold),
                                    csvNumber(p->unit_price),   csvNumber(p->cost_price),
                                    csvNumber(p->tax_rate)};
        out += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out.toUtf8();
}

std::vector<QStringList> parseDelimited(const QString &text, QChar separator)
{
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    auto endField = [&] {
        record << field;
        field.clear();
        fieldStarted = false;
    };
    auto endRecord = [&] {
        endField();
        bool blank = true;
        for (const QString &f : record)
            if (!f.trimmed().isEmpty()) blank = false;
        if (!blank) records.push_back(record);
        record.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && field.trimmed().isEmpty() && !fieldStarted) {
            field.clear();
            quoted = true;
            fieldStarted = true;
        } else if (c == separator) {
            endField();
        } else if (c == QLatin1Char('\n')) {
            endRecord();
        } else if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) continue;
            endRecord();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !record.isEmpty()) endRecord();
    return records;
}

namespace {

using F = CatalogueImportRow;

// Column names a header may use, lower-cased, blanks and dashes as "_".
const QHash<QString, unsigned> &headerNames()
{
    static const QHash<QString, unsigned> names = [] {
        QHash<QString, unsigned> h;
        for (const char *n : {"sku", "code", "item_code", "product_code"}) h.insert(QString::fromLatin1(n), F::Sku);
        for (const char *n : {"barcode", "ean", "upc", "gtin"}) h.insert(QString::fromLatin1(n), F::Barcode);
        for (const char *n : {"name", "product", "product_name", "item", "item_name"})
            h.insert(QString::fromLatin1(n), F::Name);
        for (const char *n : {"unit", "uom"}) h.insert(QString::fromLatin1(n), F::Unit);
        for (const char *n : {"stock_qty", "stock", "qty", "quantity", "on_hand"})
            h.insert(QString::fromLatin1(n), F::Stock);
        for (const char *n : {"low_stock_threshold", "reorder_level", "min_stock", "low_stock"})
            h.insert(QString::fromLatin1(n), F::LowStock);
        for (const char *n : {"unit_price", "price", "selling_price", "retail_price"})
            h.insert(QString::fromLatin1(n), F::Price);
        for (const char *n : {"cost_price", "cost", "buying_price", "unit_cost"})
            h.insert(QString::fromLatin1(n), F::Cost);
        for (const char *n : {"tax_rate", "tax", "vat", "vat_rate"}) h.insert(QString::fromLatin1(n), F::Tax);
        return h;
    }();
    return names;
}

QString headerKey(const QString &cell)
{
    QString key = cell.trimmed().toLower();
    key.replace(QLatin1Char(' '), QLatin1Char('_'));
    key.replace(QLatin1Char('-'), QLatin1Char('_'));
    return key;
}

void setField(CatalogueImportRow &row, unsigned field, const QString &raw)
{
    const QString cell = raw.trimmed();
    if (cell.isEmpty()) return;
    InventoryItem &item = row.item;
    double *number = nullptr;
    switch (field) {
    case F::Sku:
        item.sku = cell;
        break;
    case F::Barcode:
        item.barcode = cell;
        break;
    case F::Name:
        item.name = cell;
        break;
    case F::Unit:
        item.unit = cell;
        break;
    case F::Stock:
        number = &item.stock_qty;
        break;
    case F::LowStock:
        number = &item.low_stock_threshold;
        break;
    case F::Price:
        number = &item.unit_price;
        break;
    case F::Cost:
        number = &item.cost_price;
        break;
    case F::Tax:
        number = &item.tax_rate;
        break;
    default:
        return;
    }
    if (number) {
        bool ok = false;
        const double value = QLocale::c().toDouble(cell, &ok);
        if (!ok) return; // an unreadable number changes nothing
        *number = value;
    }
    row.fields |= field;
}

} // namespace

std::vector<CatalogueImportRow> catalogueRowsFromCsv(const QString &input)
{
    QString text = input;
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    const QString firstLine = text.left(firstBreak < 0 ? text.size() : firstBreak);
    const QChar separator =
        firstLine.count(QLatin1Char('\t')) > firstLine.count(QLatin1Char(',')) ? QLatin1Char('\t') : QLatin1Char(',');
    const std::vector<QStringList> records = parseDelimited(text, separator);
    std::vector<CatalogueImportRow> rows;
    if (records.empty()) return rows;

    // A header names its columns; without one the export's order holds.
    std::vector<unsigned> columns;
    bool header = false;
    for (const QString &cell : records.front()) {
        const unsigned field = headerNames().value(headerKey(cell), 0);
        columns.push_back(field);
        if (field == F::Name || field == F::Sku) header = true;
    }
    static const unsigned fixed[] = {F::Sku, F::Barcode, F::Name, F::Unit, F::Stock,
                                     F::LowStock, F::Price, F::Cost, F::Tax};
    if (!header) {
        columns.assign(std::begin(fixed), std::end(fixed));
    }
    rows.reserve(records.size());
    for (std::size_t r = header ? 1 : 0; r < records.size(); ++r) {
        const QStringList &record = records[r];
        // Without a header a row needs the seven leading columns.
        if (!header && record.size() < 7) continue;
        CatalogueImportRow row;
        for (qsizetype c = 0; c < record.size() && c < qsizetype(columns.size()); ++c)
            if (columns[std::size_t(c)]) setField(row, columns[std::size_t(c)], record.at(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace solvanta
