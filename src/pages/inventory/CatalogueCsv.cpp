#include "pages/inventory/CatalogueCsv.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <new>

namespace solvanta {

QByteArray writeCatalogueCsv(const std::vector<const InventoryItem *> &products)
{
    QString out = QString::fromLatin1(kCatalogueCsvHeader) + QLatin1Char('\n');
    const auto text = [](const QString &t) { return csvField(t, QLatin1Char(','), CsvQuoting::Always); };
    for (const InventoryItem *p : products) {
        const QStringList fields = {text(p->sku),
                                    text(p->barcode),
                                    text(p->name),
                                    text(p->unit),
                                    csvNumber(p->stock_qty),
                                    csvNumber(p->low_stock_threshold),
                                    csvNumber(p->unit_price),
                                    csvNumber(p->cost_price),
                                    csvNumber(p->tax_rate)};
        out += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out.toUtf8();
}

namespace {

namespace F = ImportItemField;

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
    // The splitter took the blanks around an unquoted cell; those inside
    // quotes are the text's own and stay. A figure is read without them.
    if (raw.trimmed().isEmpty()) return;
    const QString &cell = raw;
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
        // Plain or exponent notation ("1.23457e+06", as older exports wrote).
        bool ok = false;
        const double value = QLocale::c().toDouble(cell.trimmed(), &ok);
        if (!ok) return; // an unreadable number changes nothing
        *number = value;
    }
    row.fields |= field;
}

} // namespace

std::vector<CatalogueImportRow> catalogueRowsFromCsv(const QString &input, DelimitedSplit *split)
{
    QString text = input;
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    const QString firstLine = text.left(firstBreak < 0 ? text.size() : firstBreak);
    const QChar separator =
        firstLine.count(QLatin1Char('\t')) > firstLine.count(QLatin1Char(',')) ? QLatin1Char('\t') : QLatin1Char(',');
    const ImportTable records = splitDelimitedText(text, separator, split);
    std::vector<CatalogueImportRow> rows;
    if (records.isEmpty()) return rows;

    // A header names its columns; without one the export's order holds.
    std::vector<unsigned> columns;
    bool header = false;
    for (const QString &cell : records.first()) {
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
    for (qsizetype r = header ? 1 : 0; r < records.size(); ++r) {
        const QStringList &record = records.at(r);
        // Without a header a row needs the seven leading columns.
        if (!header && record.size() < 7) continue;
        CatalogueImportRow row;
        for (qsizetype c = 0; c < record.size() && c < qsizetype(columns.size()); ++c)
            if (columns[std::size_t(c)]) setField(row, columns[std::size_t(c)], record.at(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {

constexpr unsigned kCatalogueFields = F::Sku | F::Barcode | F::Name | F::Unit | F::Stock | F::LowStock |
                                      F::Price | F::Cost | F::Tax | F::Category | F::Type;
static_assert(unsigned(F::Sku) == ImportItemField::Sku && unsigned(F::Barcode) == ImportItemField::Barcode &&
                  unsigned(F::Name) == ImportItemField::Name && unsigned(F::Unit) == ImportItemField::Unit &&
                  unsigned(F::Stock) == ImportItemField::Stock && unsigned(F::LowStock) == ImportItemField::LowStock &&
                  unsigned(F::Price) == ImportItemField::Price && unsigned(F::Cost) == ImportItemField::Cost &&
                  unsigned(F::Tax) == ImportItemField::Tax,
              "a product's fields are named alike by the readers and the catalogue");

const QString kDelimitedKind = QStringLiteral("QuickBooks Online / Desktop (.CSV)");

} // namespace

CatalogueFileRead readCatalogueFile(const QString &path, const QString &currency,
                                    const QHash<QString, unsigned> &placed)
{
    QByteArray bytes;
    QString error;
    if (!readImportFileBytes(path, &bytes, &error)) {
        CatalogueFileRead read;
        read.problems << error;
        return read;
    }
    return readCatalogueBytes(bytes, QFileInfo(path).fileName(), currency, placed);
}

CatalogueFileRead readCatalogueBytes(const QByteArray &bytes, const QString &fileName,
                                     const QString &currency, const QHash<QString, unsigned> &placed)
{
    CatalogueFileRead read;
    AccountingImportBundle bundle;
    bundle.sourceFiles << fileName;
    {
        const ImportColumnPlacing placing(bundle, placed);
        parseAccountingImportBytes(bytes, fileName, currency, QStringLiteral("1010"), bundle);
    }
    read.kinds = bundle.sourceKinds;
    read.problems = bundle.errors;
    if (!read.problems.isEmpty()) return read;

    try {
        if (!bundle.items.empty()) {
            read.rows.reserve(bundle.items.size());
            for (std::size_t i = 0; i < bundle.items.size(); ++i) {
                CatalogueImportRow row;
                row.item = bundle.items[i];
                // The import gives a new product its own id; the one the list
                // made up would only take room beside a million rows.
                row.item.id = QString();
                row.fields = bundle.items.carried(i) & kCatalogueFields;
                read.rows.push_back(std::move(row));
            }
            QSet<QString> named;
            for (const ImportItemColumn &c : bundle.itemColumns) {
                if (c.field & kCatalogueFields) continue;
                if (named.contains(c.header.toLower())) continue;
                named.insert(c.header.toLower());
                // A figure no field took is asked about, unless the owner
                // already left it out.
                const bool question = c.field == 0 && importHeadingLooksLikeFigure(c.header) &&
                                      !placed.contains(importHeadingKey(c.header));
                (question ? read.questionColumns : read.ignoredColumns) << c.header;
            }
            return read;
        }

        // No product list by the readers' headings: a delimited file may still
        // be one by the catalogue's own (or by the export's column order).
        const bool delimited = read.kinds.isEmpty() || read.kinds == QStringList{kDelimitedKind};
        if (!delimited || bytes.startsWith(QByteArrayLiteral("PK\x03\x04"))) return read;
        // Decoded as the readers did: the first pass refused any text they
        // could not take.
        QString problem;
        const QString text = decodeImportText(bytes, &problem);
        if (!problem.isEmpty()) {
            read.problems << QStringLiteral("%1: %2; it was not read.").arg(fileName, problem);
            return read;
        }
        DelimitedSplit split;
        read.rows = catalogueRowsFromCsv(text, &split);
        if (split.overlongLine > 0) {
            read.rows.clear();
            read.problems << overlongCellRefusal(fileName, split.overlongLine);
        }
    } catch (const std::bad_alloc &) {
        read.rows.clear();
        read.rows.shrink_to_fit();
        read.problems << kImportOutOfMemory.arg(fileName);
    }
    return read;
}

} // namespace solvanta
