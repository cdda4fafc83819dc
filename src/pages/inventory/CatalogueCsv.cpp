#include "pages/inventory/CatalogueCsv.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <iterator>
#include <new>

namespace solvanta {

QByteArray writeCatalogueCsv(const std::vector<const CatalogueItem *> &products,
                             const QHash<QString, QString> &categoryNames, QChar separator)
{
    QString header = QString::fromLatin1(kCatalogueCsvHeader);
    if (separator != QLatin1Char(',')) header.replace(QLatin1Char(','), separator);
    QString out = header + QLatin1Char('\n');
    const auto text = [separator](const QString &t) { return csvField(t, separator, CsvQuoting::Always); };
    for (const CatalogueItem *p : products) {
        const QStringList fields = {text(p->sku),
                                    text(p->barcode),
                                    text(p->name),
                                    text(p->unit),
                                    csvNumber(p->stock_qty),
                                    csvNumber(p->low_stock_threshold),
                                    csvNumber(p->unit_price),
                                    csvNumber(p->cost_price),
                                    csvNumber(p->tax_rate),
                                    text(p->is_taxable ? QStringLiteral("yes") : QStringLiteral("no")),
                                    text(categoryNames.value(p->category_id)),
                                    text(p->track_inventory ? QStringLiteral("Inventory") : QStringLiteral("Service")),
                                    text(QString())};
        out += fields.join(separator) + QLatin1Char('\n');
        // Each variant below its product, with its own code, barcode, prices
        // and stock; the product's name beside it for a person reading.
        for (const ProductVariant &v : p->variants) {
            const QStringList cells = {text(v.sku),
                                       text(v.barcode),
                                       text(p->name),
                                       QString(),
                                       csvNumber(v.stock_qty),
                                       QString(),
                                       csvNumber(v.unit_price),
                                       csvNumber(v.cost_price),
                                       QString(),
                                       QString(),
                                       QString(),
                                       QString(),
                                       text(v.name)};
            out += cells.join(separator) + QLatin1Char('\n');
        }
    }
    return out.toUtf8();
}

namespace {

namespace F = ImportItemField;

// The columns only the catalogue's own files have.
constexpr unsigned kTaxableColumn = CatalogueField::Taxable;
constexpr unsigned kVariantColumn = CatalogueField::Variants;

// Column names a header may use, lower-cased, blanks and dashes as "_"; the
// workbook's products sheet heads its columns as the books do.
const QHash<QString, unsigned> &headerNames()
{
    static const QHash<QString, unsigned> names = [] {
        QHash<QString, unsigned> h;
        for (const char *n : {"sku", "code", "item_code", "product_code"}) h.insert(QString::fromLatin1(n), F::Sku);
        for (const char *n : {"barcode", "ean", "upc", "gtin"}) h.insert(QString::fromLatin1(n), F::Barcode);
        for (const char *n : {"name", "product", "product_name", "item", "item_name", "product/service"})
            h.insert(QString::fromLatin1(n), F::Name);
        for (const char *n : {"unit", "uom"}) h.insert(QString::fromLatin1(n), F::Unit);
        for (const char *n : {"stock_qty", "stock", "qty", "quantity", "on_hand", "quantity_on_hand"})
            h.insert(QString::fromLatin1(n), F::Stock);
        for (const char *n : {"low_stock_threshold", "reorder_level", "min_stock", "low_stock", "reorder_point"})
            h.insert(QString::fromLatin1(n), F::LowStock);
        for (const char *n : {"unit_price", "price", "selling_price", "retail_price", "sales_price/rate"})
            h.insert(QString::fromLatin1(n), F::Price);
        for (const char *n : {"cost_price", "cost", "buying_price", "unit_cost", "purchase_cost"})
            h.insert(QString::fromLatin1(n), F::Cost);
        for (const char *n : {"tax_rate", "tax", "vat", "vat_rate"}) h.insert(QString::fromLatin1(n), F::Tax);
        h.insert(QStringLiteral("category"), F::Category);
        h.insert(QStringLiteral("type"), F::Type);
        h.insert(QStringLiteral("taxable"), kTaxableColumn);
        h.insert(QStringLiteral("variant"), kVariantColumn);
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
    case F::Category:
        // By its name, as written: the import finds or makes that category.
        item.category_id = cell;
        break;
    case F::Type:
        // A service is sold without stock.
        item.track_inventory = !cell.contains(QLatin1String("service"), Qt::CaseInsensitive);
        break;
    case kTaxableColumn: {
        const QString word = cell.trimmed().toLower();
        if (word == QLatin1String("yes") || word == QLatin1String("y") || word == QLatin1String("true") ||
            word == QLatin1String("1"))
            item.is_taxable = true;
        else if (word == QLatin1String("no") || word == QLatin1String("n") || word == QLatin1String("false") ||
                 word == QLatin1String("0"))
            item.is_taxable = false;
        else
            return; // neither: the flag is not carried
        break;
    }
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

// Rows of one table by the catalogue's columns, taken one record at a time.
class CatalogueColumns {
public:
    // The first record: a header names the columns (true); without one the
    // export's order holds and the record is data (false).
    bool takeFirst(const QStringList &record, int line)
    {
        bool header = false;
        for (const QString &cell : record) {
            const unsigned field = headerNames().value(headerKey(cell), 0);
            m_columns.push_back(field);
            if (field == F::Name || field == F::Sku) header = true;
        }
        if (header) return true;
        static const unsigned fixed[] = {F::Sku,  F::Barcode, F::Name,     F::Unit, F::Stock,
                                         F::LowStock, F::Price, F::Cost,   F::Tax,  kTaxableColumn,
                                         F::Category, F::Type,  kVariantColumn};
        m_columns.assign(std::begin(fixed), std::end(fixed));
        m_fixed = true;
        take(record, line);
        return false;
    }
    // Rows go out to `take` a batch at a time instead of staying in `rows`.
    explicit CatalogueColumns(const CatalogueBatchTake *take = nullptr) : m_take(take) {}
    // Only counted: no row is made, and `rows` stays empty.
    struct Counting {};
    explicit CatalogueColumns(Counting) : m_counting(true) {}

    void take(const QStringList &record, int line)
    {
        if (!problem.isEmpty() || stopped) return;
        // Without a header a row needs the seven leading columns.
        if (m_fixed && record.size() < 7) return;
        const QString variant = variantOf(record);
        const bool productRow = variant.trimmed().isEmpty();
        // A variant belongs to the product on the rows above.
        if (!productRow && (m_counting ? counted == 0 : rows.empty())) {
            problem = QStringLiteral("line %1: the variant \"%2\" is below no product").arg(line).arg(variant);
            return;
        }
        if (m_counting) {
            if (productRow) ++counted;
            return;
        }
        CatalogueImportRow row;
        for (qsizetype c = 0; c < record.size() && c < qsizetype(m_columns.size()); ++c) {
            const unsigned field = m_columns[std::size_t(c)];
            if (field && field != kVariantColumn) setField(row, field, record.at(c));
        }
        if (productRow) {
            // The rows above are whole now (a variant goes below its
            // product): a full batch goes out before this one is kept.
            if (m_take && rows.size() >= kCatalogueImportBatch) handOut();
            if (stopped) return;
            rows.push_back(std::move(row));
            return;
        }
        // A variant of the product on the rows above, with its own code,
        // barcode, prices and stock.
        ProductVariant v;
        v.name = variant;
        if (row.fields & F::Sku) v.sku = row.item.sku;
        if (row.fields & F::Barcode) v.barcode = row.item.barcode;
        if (row.fields & F::Price) v.unit_price = row.item.unit_price;
        if (row.fields & F::Cost) v.cost_price = row.item.cost_price;
        if (row.fields & F::Stock) v.stock_qty = row.item.stock_qty;
        CatalogueImportRow &product = rows.back();
        product.item.variants.push_back(v);
        product.fields |= CatalogueField::Variants;
    }

    // The rows still held, out to `take` (at the end of the table).
    void handOut()
    {
        if (!m_take || stopped || rows.empty()) return;
        stopped = !(*m_take)(rows);
        rows.clear();
    }

    std::vector<CatalogueImportRow> rows;
    qint64 counted = 0; // the product rows met, when only counting
    QString problem;
    bool stopped = false; // `take` said no more

private:
    // The record's cell in the variant column (the last such column it reaches).
    QString variantOf(const QStringList &record) const
    {
        for (qsizetype c = std::min(record.size(), qsizetype(m_columns.size())); c-- > 0;)
            if (m_columns[std::size_t(c)] == kVariantColumn) return record.at(c);
        return QString();
    }

    std::vector<unsigned> m_columns;
    bool m_fixed = false;
    bool m_counting = false;
    const CatalogueBatchTake *m_take = nullptr;
};

} // namespace

bool isOwnCatalogueHeader(const QStringList &header)
{
    bool name = false, taxable = false, variant = false;
    for (const QString &cell : header) {
        const unsigned field = headerNames().value(headerKey(cell), 0);
        name = name || field == F::Name;
        taxable = taxable || field == kTaxableColumn;
        variant = variant || field == kVariantColumn;
    }
    return name && taxable && variant;
}

namespace {

// The rows of a delimited text by the catalogue's columns, out to `take` a
// batch at a time (or kept in the columns' rows, without one).
void splitCatalogueRows(const QString &input, CatalogueColumns &columns, DelimitedSplit *split)
{
    QStringView text = input;
    if (text.startsWith(QChar(0xFEFF))) text = text.mid(1);
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    const QStringView firstLine = text.left(firstBreak < 0 ? text.size() : firstBreak);
    const QChar separator =
        firstLine.count(QLatin1Char('\t')) > firstLine.count(QLatin1Char(',')) ? QLatin1Char('\t') : QLatin1Char(',');
    // Each record is mapped as the splitter ends it: the file is never held
    // as a table of cells beside its rows.
    bool first = true;
    splitDelimitedRows(
        text, separator,
        [&](const QStringList &record, int line) {
            if (first) {
                first = false;
                columns.takeFirst(record, line);
            } else {
                columns.take(record, line);
            }
        },
        split);
    if (columns.problem.isEmpty()) columns.handOut();
}

} // namespace

std::vector<CatalogueImportRow> catalogueRowsFromCsv(const QString &input, DelimitedSplit *split, QString *problem)
{
    CatalogueColumns columns;
    splitCatalogueRows(input, columns, split);
    if (!columns.problem.isEmpty()) {
        if (problem) *problem = columns.problem;
        return {};
    }
    return std::move(columns.rows);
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

// Whether a text file begins with our own export's header: its first line,
// split at commas or at tabs (the header has no quotes).
bool startsWithOwnHeader(const QByteArray &bytes, QChar *separator)
{
    QByteArray head = bytes.left(4096);
    if (head.startsWith("\xEF\xBB\xBF")) head.remove(0, 3);
    const qsizetype end = head.indexOf('\n');
    if (end >= 0) head.truncate(end);
    if (head.endsWith('\r')) head.chop(1);
    const QString line = QString::fromLatin1(head);
    for (const QChar s : {QLatin1Char(','), QLatin1Char('\t')}) {
        if (isOwnCatalogueHeader(line.split(s))) {
            *separator = s;
            return true;
        }
    }
    return false;
}

// The rows of a workbook's sheets headed as our own products sheet is, out
// to `take` a batch at a time (without one, only counted into
// read.rowCount); false when the file could not be read whole (why in
// read.problems) or `take` said no more.
bool readOwnWorkbook(const QByteArray &bytes, const QString &fileName, CatalogueFileRead &read,
                     const CatalogueBatchTake *take)
{
    QStringList errors;
    bool stopped = false;
    streamXlsxSheets(bytes, fileName, errors, [&](const QString &title, const XlsxSheetRows &rowsOf) {
        if (!errors.isEmpty() || !read.problems.isEmpty() || stopped) return;
        CatalogueColumns columns = take ? CatalogueColumns(take) : CatalogueColumns(CatalogueColumns::Counting{});
        bool first = true, own = false;
        const bool whole = rowsOf([&](const QStringList &record, int line) {
            if (first) {
                first = false;
                own = isOwnCatalogueHeader(record) && columns.takeFirst(record, line);
            } else if (own) {
                columns.take(record, line);
            }
        });
        if (!own) return;
        if (!whole) {
            errors << QStringLiteral("%1: the sheet \"%2\" could not be read whole; nothing was imported.")
                          .arg(fileName, title);
        } else if (!columns.problem.isEmpty()) {
            errors << QStringLiteral("%1, sheet \"%2\", %3; nothing was imported.")
                          .arg(fileName, title, columns.problem);
        } else {
            columns.handOut();
            stopped = columns.stopped;
            read.rowCount += columns.counted;
        }
    });
    read.problems << errors;
    return errors.isEmpty() && !stopped;
}

// A delimited file read by the catalogue's own columns (or by the export's
// column order), decoded as the readers decode text, out to `take` a batch
// at a time or counted; false as readOwnWorkbook().
bool readByOwnColumns(const QByteArray &bytes, const QString &fileName, CatalogueFileRead &read,
                      const CatalogueBatchTake *take)
{
    QString problem;
    CatalogueColumns columns = take ? CatalogueColumns(take) : CatalogueColumns(CatalogueColumns::Counting{});
    DelimitedSplit split;
    {
        const QString text = decodeImportText(bytes, &problem);
        if (!problem.isEmpty()) {
            read.problems << QStringLiteral("%1: %2; it was not read.").arg(fileName, problem);
            return false;
        }
        splitCatalogueRows(text, columns, &split);
    }
    if (split.overlongLine > 0) {
        read.problems << overlongCellRefusal(fileName, split.overlongLine);
        return false;
    }
    if (!columns.problem.isEmpty()) {
        read.problems << QStringLiteral("%1, %2; nothing was imported.").arg(fileName, columns.problem);
        return false;
    }
    read.rowCount += columns.counted;
    return !columns.stopped;
}

// The readers' product list as rows, a batch at a time.
bool handOutBundleItems(const AccountingImportBundle &bundle, const CatalogueBatchTake &take)
{
    std::vector<CatalogueImportRow> batch;
    batch.reserve(std::min(bundle.items.size(), kCatalogueImportBatch));
    for (std::size_t i = 0; i < bundle.items.size(); ++i) {
        CatalogueImportRow row;
        row.item = bundle.items[i];
        // The import gives a new product its own id; the one the list made
        // up would only take room beside a million rows.
        row.item.id = QString();
        row.fields = bundle.items.carried(i) & kCatalogueFields;
        batch.push_back(std::move(row));
        if (batch.size() >= kCatalogueImportBatch) {
            if (!take(batch)) return false;
            batch.clear();
        }
    }
    return batch.empty() || take(batch);
}

// Every row of an opened file, held at once (a small file, a test).
CatalogueFileRead collectRows(CatalogueFileRead read)
{
    if (!read.batches) return read;
    QString problem;
    try {
        const bool whole = read.batches(
            [&read](std::vector<CatalogueImportRow> &batch) {
                read.rows.insert(read.rows.end(), std::make_move_iterator(batch.begin()),
                                 std::make_move_iterator(batch.end()));
                return true;
            },
            &problem);
        if (!whole) read.problems << (problem.isEmpty() ? QStringLiteral("The file could not be read whole.") : problem);
    } catch (const std::bad_alloc &) {
        read.problems << QStringLiteral("The file needs more memory than this computer has free.");
    }
    if (!read.problems.isEmpty()) {
        read.rows.clear();
        read.rows.shrink_to_fit();
    }
    return read;
}

} // namespace

CatalogueFileRead readCatalogueFile(const QString &path, const QString &currency,
                                    const QHash<QString, unsigned> &placed)
{
    return collectRows(openCatalogueFile(path, currency, placed));
}

CatalogueFileRead readCatalogueBytes(const QByteArray &bytes, const QString &fileName,
                                     const QString &currency, const QHash<QString, unsigned> &placed)
{
    return collectRows(openCatalogueBytes(bytes, fileName, currency, placed));
}

CatalogueFileRead openCatalogueFile(const QString &path, const QString &currency,
                                    const QHash<QString, unsigned> &placed)
{
    QByteArray bytes;
    QString error;
    if (!readImportFileBytes(path, &bytes, &error)) {
        CatalogueFileRead read;
        read.problems << error;
        return read;
    }
    return openCatalogueBytes(bytes, QFileInfo(path).fileName(), currency, placed);
}

CatalogueFileRead openCatalogueBytes(const QByteArray &bytes, const QString &fileName,
                                     const QString &currency, const QHash<QString, unsigned> &placed)
{
    CatalogueFileRead read;
    const bool package = bytes.startsWith(QByteArrayLiteral("PK\x03\x04"));
    // The first pass counts the rows and finds what cannot be read, making
    // none of them; the rows themselves are read again, a batch at a time,
    // as they are written.
    // The way the rows are read again: from the same bytes, by the same reader.
    const auto walkAgain = [bytes, fileName](bool workbook) -> CatalogueRowSource {
        return [bytes, fileName, workbook](const CatalogueBatchTake &take, QString *problem) {
            CatalogueFileRead again;
            bool whole = false;
            try {
                whole = workbook ? readOwnWorkbook(bytes, fileName, again, &take)
                                 : readByOwnColumns(bytes, fileName, again, &take);
            } catch (const std::bad_alloc &) {
                again.problems << kImportOutOfMemory.arg(fileName);
                whole = false;
            }
            if (!again.problems.isEmpty() && problem) *problem = again.problems.first();
            return whole;
        };
    };
    try {
        // Our own export is read by its own columns, which carry all a
        // product has (its variants, whether it is taxed, its category's
        // exact name): what went out comes back the same.
        QChar separator;
        if (!package && startsWithOwnHeader(bytes, &separator)) {
            read.kinds << (separator == QLatin1Char('\t') ? QStringLiteral("Catalog export (.TSV)")
                                                          : QStringLiteral("Catalog export (.CSV)"));
            if (readByOwnColumns(bytes, fileName, read, nullptr)) read.batches = walkAgain(false);
            return read;
        }

        bool ownWorkbook = false;
        {
            auto bundle = std::make_shared<AccountingImportBundle>();
            bundle->sourceFiles << fileName;
            {
                const ImportColumnPlacing placing(*bundle, placed);
                parseAccountingImportBytes(bytes, fileName, currency, QStringLiteral("1010"), *bundle);
            }
            read.kinds = bundle->sourceKinds;
            read.problems = bundle->errors;
            if (!read.problems.isEmpty()) return read;
            if (package && !bundle->items.empty()) {
                QStringList headings;
                for (const ImportItemColumn &c : bundle->itemColumns) headings << c.header;
                ownWorkbook = isOwnCatalogueHeader(headings);
            }
            if (!bundle->items.empty() && !ownWorkbook) {
                read.rowCount = qint64(bundle->items.size());
                QSet<QString> named;
                for (const ImportItemColumn &c : bundle->itemColumns) {
                    if (c.field & kCatalogueFields) continue;
                    if (named.contains(c.header.toLower())) continue;
                    named.insert(c.header.toLower());
                    // A figure no field took is asked about, unless the owner
                    // already left it out.
                    const bool question = c.field == 0 && importHeadingLooksLikeFigure(c.header) &&
                                          !placed.contains(importHeadingKey(c.header));
                    (question ? read.questionColumns : read.ignoredColumns) << c.header;
                }
                // The readers' list is kept as they made it (compact), and
                // turned into rows only a batch at a time.
                read.batches = [bundle, fileName](const CatalogueBatchTake &take, QString *problem) {
                    try {
                        return handOutBundleItems(*bundle, take);
                    } catch (const std::bad_alloc &) {
                        if (problem) *problem = kImportOutOfMemory.arg(fileName);
                        return false;
                    }
                };
                return read;
            }
        }
        if (ownWorkbook) {
            // Our own workbook: its products sheet again by the catalogue's
            // columns (the readers' pass has been let go).
            if (readOwnWorkbook(bytes, fileName, read, nullptr)) read.batches = walkAgain(true);
            return read;
        }

        // No product list by the readers' headings: a delimited file may still
        // be one by the catalogue's own (or by the export's column order).
        const bool delimited = read.kinds.isEmpty() || read.kinds == QStringList{kDelimitedKind};
        if (!delimited || package) return read;
        // Decoded as the readers did: the first pass refused any text they
        // could not take.
        if (readByOwnColumns(bytes, fileName, read, nullptr)) read.batches = walkAgain(false);
    } catch (const std::bad_alloc &) {
        read.batches = nullptr;
        read.rowCount = 0;
        read.problems << kImportOutOfMemory.arg(fileName);
    }
    if (!read.problems.isEmpty()) {
        read.batches = nullptr;
        read.rowCount = 0;
    }
    return read;
}

} // namespace solvanta
