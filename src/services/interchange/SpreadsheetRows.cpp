// A table of cells (a CSV file, one sheet of a workbook, one HTML table) to
// records: the header row, the kind of list, and each row's records.
#include "services/interchange/AccountingImportReaders.h"
#include "services/interchange/DocumentMark.h"
#include "services/interchange/ImportRules.h"

#include "records/ValueBounds.h"
#include "vault/VaultCore.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace solvanta {

namespace {

// The kinds of document a transactions list names by a type of their own;
// every other kind is listed as a sales receipt.
bool transactionLabelled(const QString &docType)
{
    // A kind in this list cannot turn a plain receipt row into something else. In mapRow a mark
    // saying "quote" on a row typed "sales receipt" is refused and the memo stays as written,
    // while a mark of a kind outside the list is accepted.
    for (const char *kind : {"invoice", "proforma_invoice", "purchase_order", "quote", "delivery_note", "credit_note",
                             "debit_note", "grn", "payment_voucher"})
        if (docType == QLatin1String(kind)) return true;
    return false;
}

using Synonyms = std::initializer_list<const char *>;

// Header synonyms, all lower case, in the order they are tried.
namespace detect {
// The detect lists are looked up with findImportColumn, which falls back to headings that merely
// contain a word, so "Deposit (KES)" satisfies "deposit". Adding a short word here can therefore
// pull other tables into a kind.
const Synonyms transactionType{"transaction type", "trans type", "trnstype", "doc type", "document type"};
const Synonyms statementMoney{"paid in", "withdrawn", "money in", "money out", "deposit", "withdrawal"};
const Synonyms statementDate{"date", "completion time"};
const Synonyms products{"product/service",  "product/service full name",
                        "item name",        "sales price",
                        "sales price/rate", "unit price",
                        "quantity on hand", "qty on hand",
                        "stock qty",        "sku",
                        "selling price",    "retail price",
                        "cost price",       "buying price",
                        "reorder level"};
// An account heading alone does not settle the kind: tableShape asks for one of these together
// with one of accountAttribute, since a transactions list may have an "Account" column as well.
const Synonyms accountName{"account", "account name", "full name"};
const Synonyms accountAttribute{"detail type", "account type", "quickbooks balance", "number"};
const Synonyms suppliers{"vendor", "supplier", "vendor name", "supplier name", "business id no"};
} // namespace detect

namespace statement {
// Order matters in each of these lists: findImportColumn tries the words one after another, so a
// statement with both "Completion Time" and "Date" is dated by the first.
const Synonyms date{"completion time", "date", "trans date", "value date"};
const Synonyms description{"details", "description", "narration", "memo", "payee"};
const Synonyms reference{"receipt no.", "receipt no", "reference", "ref", "num"};
const Synonyms paidIn{"paid in", "credit", "money in", "deposit"};
const Synonyms withdrawn{"withdrawn", "debit", "money out", "withdrawal"};
// A single signed column. mapRow turns to it when neither the paid-in nor the withdrawn column
// gave the row a figure.
const Synonyms amount{"amount"};
} // namespace statement

namespace product {
// ProductColumns compares these words through importHeadingKey, so "unit price" and "unit_price"
// amount to the same word. They serve twice, first as whole headings and at the end as parts of
// longer headings.
const Synonyms name{"product/service full name", "product/service", "item name", "name", "item"};
const Synonyms sku{"sku", "code", "item code"};
const Synonyms category{"category", "group"};
const Synonyms description{"sales description", "description"};
const Synonyms price{"sales price/rate", "sales price", "price", "rate", "unit price", "unit_price"};
const Synonyms cost{"purchase cost", "cost", "unit cost", "cost_price", "buying price"};
const Synonyms quantity{"quantity on hand", "qty on hand", "quantity", "stock", "in stock", "stock_qty"};
const Synonyms reorder{"reorder point", "low stock", "alert", "low_stock_threshold"};
const Synonyms unit{"unit", "uom"};
const Synonyms type{"type"};
const Synonyms barcode{"barcode", "bar code", "ean", "upc", "gtin"};
// Exact words only, as a file would head a rate: "taxable" (yes or no) is none.
const Synonyms taxRate{"tax_rate", "tax rate", "vat rate", "tax %", "vat %"};

// The names shops head the same columns with, tried after the ones above and
// only as whole headings (case, blanks and underscores aside).
namespace shop {
const Synonyms name{"product name", "product"};
const Synonyms sku{"product code", "item code", "code"};
const Synonyms category{"category", "category name", "department"};
const Synonyms price{"price", "selling price", "retail price", "unit price", "sale price"};
const Synonyms cost{"cost", "cost price", "buying price", "purchase price"};
const Synonyms quantity{"stock", "quantity", "qty on hand", "qty", "on hand", "stock quantity"};
const Synonyms reorder{"reorder level", "low stock", "low stock threshold", "min stock", "minimum stock"};
const Synonyms taxRate{"vat", "tax", "tax rate", "vat rate"};
} // namespace shop

// Words of a heading that looks like a figure of a product: a column with
// such a heading that no field takes is asked about, not passed over.
const Synonyms figureWords{"price", "cost",  "rate", "amount", "value", "qty",    "quantity",
                           "stock", "level", "tax",  "vat",    "count", "onhand", "units"};
} // namespace product

namespace account {
const Synonyms name{"account", "full name", "account name", "name"};
const Synonyms number{"number", "account #", "code", "accnum"};
const Synonyms type{"type", "account type"};
const Synonyms detail{"detail type", "sub-type", "description"};
const Synonyms balance{"quickbooks balance", "balance", "bank balance", "opening balance"};
} // namespace account

namespace supplier {
const Synonyms name{"vendor", "supplier", "vendor name", "supplier name", "company", "name"};
const Synonyms contact{"contact", "contact person"};
const Synonyms phone{"phone", "phone numbers", "mobile", "telephone"};
const Synonyms email{"email", "e-mail"};
const Synonyms taxId{"tax id", "business id no.", "kra pin", "vat"};
const Synonyms terms{"terms", "payment terms"};
const Synonyms balance{"open balance", "balance"};
} // namespace supplier

namespace customer {
const Synonyms name{"customer", "customer full name", "full name", "display name", "company", "name"};
const Synonyms phone{"phone", "phone numbers", "numbers", "mobile", "telephone"};
const Synonyms email{"email", "e-mail"};
const Synonyms taxId{"tax resale no.", "tax id", "kra pin", "pin"};
const Synonyms balance{"open balance", "balance"};
} // namespace customer

namespace transaction {
// The bare "type" stands here but not in detect::transactionType: a "Type" column is read once the
// table is known to be a transactions list, but does not make it one, as product and account lists
// have such a column too.
const Synonyms type{"transaction type", "trans type", "doc type", "document type", "type"};
const Synonyms date{"date", "trans date"};
const Synonyms number{"num", "no.", "doc number", "reference", "ref"};
const Synonyms name{"name", "customer", "vendor", "supplier", "payee"};
const Synonyms memo{"memo/description", "memo", "description", "notes"};
const Synonyms account{"account", "split", "category"};
const Synonyms amount{"amount", "total", "grand total"};
const Synonyms openBalance{"open balance", "balance due", "balance"};
const Synonyms dueDate{"due date"};
} // namespace transaction

// Words that mark a row as a likely header. tableShape looks for them inside each lower-cased
// cell, so "Unit Price" counts through "price", and a cell earns the extra points once however
// many words it holds.
const Synonyms kHeaderKeywords{"name",  "customer", "vendor", "supplier", "product",   "service", "item",  "account",
                               "type",  "amount",   "balance", "price",   "date",      "phone",   "email", "paid in",
                               "withdrawn", "debit", "sku",    "cost",    "qty",       "quantity"};

// The kind is chosen once per table and then selects the branch of mapRow for each row. Customers
// is what remains when nothing else fits.
enum class TableKind { Transactions, Statement, Products, Accounts, Suppliers, Customers };

// A column of -1 (heading not found) and a row shorter than the header both read as empty text, so
// the branches of mapRow can ask for optional columns without checking first.
QString cell(const QStringList &row, int column)
{
    return column >= 0 && column < row.size() ? row.at(column).trimmed() : QString();
}

// Matches parts of words and heeds letter case: callers lower-case the text beforehand, and
// "items_2" matches "item".
bool containsAnyWord(const QString &text, Synonyms words)
{
    for (const char *w : words)
        if (text.contains(QLatin1String(w))) return true;
    return false;
}

// Product codes met in one list, each with the row that first gave it, told
// apart ignoring letter case. A list of a few hundred thousand products asks
// this once a row: the codes are kept one after another, each slot of the
// table carries its code's hash, and an ASCII code is folded in place.
class FirstRows {
public:
    // The row that first gave `code`, -1 when none did.
    int find(const QString &code)
    {
        // Leaves the folded code in m_folded and its hash in m_hash, which the probe below
        // compares against.
        fold(code);
        // With no slots yet, the mask below would wrap around to the largest value and the probe
        // would read past the empty vector.
        if (m_slots.empty()) return -1;
        // The table's size is a power of two (64, then doubled), so masking the hash gives its
        // remainder by the size.
        const std::size_t mask = m_slots.size() - 1;
        // Linear probing: on a clash the next slot is tried, wrapping at the end. The loop has no
        // bound of its own; it ends because note() keeps at least half of the slots free.
        for (std::size_t at = m_hash & mask;; at = (at + 1) & mask) {
            const Slot &slot = m_slots[at];
            // A free slot ends the search. That holds because codes are never removed, so no gap
            // can open between a code's first slot and the one it landed in.
            if (slot.row < 0) return -1;
            // The hash is compared first to spare the text comparison; the text still decides, as
            // two codes may share a hash.
            if (slot.hash == m_hash && std::u16string_view(m_codes).substr(slot.at, slot.size) == m_folded)
                return slot.row;
        }
    }
    // Notes `row` for `code`, which find() was last asked of and did not hold.
    void note(const QString &code, int row)
    {
        fold(code);
        // Grows before the table would be more than half full. The first note makes 64 slots; the
        // 33rd, with (32 + 1) * 2 = 66 > 64, makes 128.
        if ((m_count + 1) * 2 > m_slots.size()) grow();
        // The slot is placed before the text is appended because the present length of m_codes is
        // where this code will begin. Swapping the two lines would point the slot past its own
        // text.
        place({m_hash, std::uint32_t(m_codes.size()), std::uint32_t(m_folded.size()), row});
        m_codes.append(m_folded);
        ++m_count;
    }

private:
    // A row below 0 marks a free slot, so the row numbers handed to note() must be 0 or more. The
    // text is held as a position and length within m_codes.
    struct Slot {
        std::size_t hash = 0;
        std::uint32_t at = 0, size = 0;
        int row = -1;
    };

    // Brings a code to the form in which codes are compared, so "ab-12" and "AB-12" are one code.
    // Sets m_folded and m_hash together; find() and note() rely on both belonging to the same
    // code.
    void fold(const QString &code)
    {
        // note() usually follows find() for the same code, and this spares it the second folding.
        // An empty folded text does not count as remembered, which also covers the state before
        // the first call.
        if (m_last == code && !m_folded.empty()) return;
        m_last = code;
        m_folded.clear();
        bool ascii = true;
        for (const QChar c : code) {
            const char16_t u = c.unicode();
            // One character outside ASCII ends the quick way. What was gathered so far is
            // discarded, as the assignment below replaces the whole text.
            if (u >= 0x80) {
                ascii = false;
                break;
            }
            m_folded.push_back(u >= 'A' && u <= 'Z' ? char16_t(u - 'A' + 'a') : u);
        }
        if (!ascii) {
            // Unicode case folding leaves ASCII letters as their lower-case forms, so both ways
            // agree on what an ASCII code looks like and their results can share one table.
            const QString folded = code.toCaseFolded();
            m_folded.assign(reinterpret_cast<const char16_t *>(folded.constData()), std::size_t(folded.size()));
        }
        m_hash = std::hash<std::u16string_view>{}(m_folded);
    }
    // Puts a slot in the first free place of its probe run. It does not look for an equal code:
    // the caller has made sure that none is held, and that a free slot exists.
    void place(const Slot &slot)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at = slot.hash & mask;
        while (m_slots[at].row >= 0) at = (at + 1) & mask;
        m_slots[at] = slot;
    }
    // Doubles the table and places the used slots again, since a new mask sends a hash to a
    // different start. The stored hashes are reused and m_codes is left alone, so no code is read
    // or folded again.
    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
        for (const Slot &slot : old)
            if (slot.row >= 0) place(slot);
    }

    std::vector<Slot> m_slots;
    // The folded codes, joined without separators. Slots refer to them by position, not by
    // pointer, so the text may move in memory as it grows.
    std::u16string m_codes;
    std::size_t m_count = 0;
    QString m_last;
    std::u16string m_folded;
    std::size_t m_hash = 0;
};

// Reads the row's cells and notes the first that cannot be read; a row
// with such a cell is listed in `errors`, naming its row and column, and is
// not imported.
class RowReader {
public:
    // The row and header are held by reference and must outlive the reader; mapRow makes one for
    // each row and drops it on return. The label is copied.
    RowReader(const QStringList &row, const QStringList &header, const QString &label, int rowNumber)
        : m_row(row), m_header(header), m_label(label), m_number(rowNumber)
    {
    }
    QString text(int column) const { return cell(m_row, column); }
    // A name as the cell holds it: blanks at either end the reader kept (a
    // quoted CSV cell, a workbook's text) stay; a cell of blanks is none.
    QString name(int column) const
    {
        // The blanks are trimmed just to test for an empty cell. The text is returned untrimmed,
        // unlike that of text().
        const QString held = column >= 0 && column < m_row.size() ? m_row.at(column) : QString();
        return QStringView(held).trimmed().isEmpty() ? QString() : held;
    }
    // A missing column or an empty cell reads as 0 without a problem. An unreadable cell also
    // returns 0 but is noted, so the figures may be used only after report() has returned true.
    double amount(int column) { return read(column, parseImportAmount); }
    // A balance brought forward: a sum, held to its own bound.
    double balance(int column) { return read(column, parseImportBalance); }
    // A quantity or price of a product list: an amount as written, or a
    // number in exponent form ("1.23457e+06", as older catalogue files and
    // spreadsheets write large or small values).
    // `t` is the column's text, read once by the caller.
    double figure(int column, const QString &t)
    {
        // Anchored at both ends, so "1.5e3" goes this way and reads as 1500, while a text such as
        // "12 each" has an "e" but no exponent and is left to parseImportAmount. Being static, the
        // pattern is built once.
        static const QRegularExpression exponent(QStringLiteral("^[+-]?\\d+(?:\\.\\d*)?[eE][+-]?\\d+$"));
        // Most figures hold no exponent: the pattern is asked only of those
        // that may (it costs more than reading the figure).
        if (t.contains(QLatin1Char('e'), Qt::CaseInsensitive) && exponent.match(t).hasMatch()) {
            bool ok = false;
            const double v = QLocale::c().toDouble(t, &ok);
            // The value's size is checked here because this path does not go through
            // parseImportAmount, which holds amounts to kValueBound itself.
            QString beyond = ok ? valueRefusal(QStringLiteral("the amount \"%1\"").arg(t), v)
                                : QStringLiteral("the amount \"%1\" is not a number").arg(t);
            if (beyond.isEmpty()) return v;
            // The reason is set in the middle of the message report() builds, so a closing full
            // stop is taken off.
            if (beyond.endsWith(QLatin1Char('.'))) beyond.chop(1);
            fail(column, beyond);
            return 0.0;
        }
        return read(column, t, parseImportAmount);
    }
    QString date(int column)
    {
        bool ok = true;
        QString why;
        // As with figures, an unreadable date comes back as an empty text and the reason is kept
        // for report().
        const QString d = parseImportDate(text(column), &ok, &why);
        if (!ok) fail(column, why);
        return d;
    }
    // False (with the row's message appended) when a cell could not be read.
    bool report(AccountingImportBundle &bundle) const
    {
        // Call this after the row's cells are read and before any record is added to the bundle.
        // Each branch of mapRow leaves as soon as it returns false, so a refused row gives one
        // message and no records.
        if (m_problem.isEmpty()) return true;
        QString where;
        // The place is named by letter and heading where there is one: column 2 headed "Open
        // Balance" gives ", in column C "Open Balance"". A field without a column names no place.
        if (m_column >= 0) {
            const QString heading = cell(m_header, m_column);
            where = heading.isEmpty() ? QStringLiteral(", in column %1").arg(importColumnName(m_column))
                                      : QStringLiteral(", in column %1 \"%2\"").arg(importColumnName(m_column), heading);
        }
        // The reason and the place are filled in by one call, so a "%4" inside a quoted cell text
        // is not taken for the place mark.
        bundle.errors.append(QStringLiteral("%1, row %2: %3%4; the row was not imported.")
                                 .arg(m_label)
                                 .arg(m_number)
                                 .arg(m_problem, where));
        return false;
    }

private:
    double read(int column, double (*parse)(const QString &, bool *, QString *))
    {
        return read(column, text(column), parse);
    }
    // The parser is passed in so that amounts and balances share the noting of failures and differ
    // just in the bound they are held to.
    double read(int column, const QString &t, double (*parse)(const QString &, bool *, QString *))
    {
        bool ok = true;
        QString why;
        const double v = parse(t, &ok, &why);
        if (!ok) fail(column, why);
        return v;
    }
    void fail(int column, const QString &problem)
    {
        // The first failure wins. Later cells are still read, but the message names one cell per
        // row, the leftmost in reading order of the branch rather than in the table.
        if (!m_problem.isEmpty()) return;
        m_problem = problem;
        m_column = column;
    }
    const QStringList &m_row;
    const QStringList &m_header;
    QString m_label;
    int m_number;
    QString m_problem;
    int m_column = -1;
};

} // namespace

// Finds a column in two rounds, whole headings first, then headings containing a word, with case
// and outer blanks ignored. In both rounds the order of the synonyms outranks that of the columns.
// With "Transaction Date" and "Date", the word "date" gives the second column, as it matches
// whole. Returns -1 when nothing fits. No column is reserved, so two fields may get the same one;
// ProductColumns is stricter.
int findImportColumn(const QStringList &header, std::initializer_list<const char *> synonyms)
{
    for (const char *s : synonyms) {
        const QString want = QString::fromLatin1(s).toLower();
        for (int i = 0; i < header.size(); ++i)
            if (header.at(i).trimmed().toLower() == want) return i;
    }
    // Starts only after every synonym has failed as a whole heading, so a loose match cannot
    // displace an exact one. Here "Amount (KES)" answers to "amount".
    for (const char *s : synonyms) {
        const QString want = QString::fromLatin1(s).toLower();
        for (int i = 0; i < header.size(); ++i)
            if (header.at(i).trimmed().toLower().contains(want)) return i;
    }
    return -1;
}

namespace {

constexpr int kHeaderSearchRows = kImportHeaderSearchRows;

// What a table's first rows tell: which is its header row, and what kind of
// list it is (by its headers, else by its label).
struct TableShape {
    int headerAt = 0;
    TableKind kind = TableKind::Customers;
};

// Picks the header row and then the kind. The table must have at least one row, as row 0 stands in
// when none qualifies; the callers ask with two or more.
TableShape tableShape(const ImportTable &head, const QString &sourceLabel)
{
    TableShape shape;
    // The header row: the best of the first 15 by keywords and filled cells,
    // so a report title and blank lines above it are passed over.
    int bestScore = -1;
    for (int r = 0; r < std::min<int>(kHeaderSearchRows, head.size()); ++r) {
        int score = 0;
        int filled = 0;
        for (const QString &c : head.at(r)) {
            if (c.isEmpty()) continue;
            ++filled;
            ++score;
            // A filled cell gives 1 point and a keyword 2 more. "Date, Details, Paid In" scores 3
            // + 1 + 3 = 7, while a data row of three plain cells scores 3.
            if (containsAnyWord(c.toLower(), kHeaderKeywords)) score += 2;
        }
        // A row with a single filled cell, as a report title has, cannot be the header.
        if (filled < 2) continue;
        // Strictly greater, so on equal scores the upper row stays the header and the rows below
        // it remain data.
        if (score > bestScore) {
            bestScore = score;
            shape.headerAt = r;
        }
    }
    const QStringList &h = head.at(shape.headerAt);
    const QString label = sourceLabel.toLower();
    auto found = [&](Synonyms s) { return findImportColumn(h, s) >= 0; };
    // The first test that holds decides, so the order is part of the rule. A list with
    // "Transaction Type" and "Deposit" columns is a transactions list, not a statement. Debit and
    // credit columns make a statement only together with a date column, which keeps undated lists
    // of balances out.
    if (found(detect::transactionType)) {
        shape.kind = TableKind::Transactions;
    } else if (found(detect::statementMoney) ||
               (found({"debit"}) && found({"credit"}) && found(detect::statementDate))) {
        shape.kind = TableKind::Statement;
    } else if (found(detect::products) || containsAnyWord(label, {"product", "item", "inventory", "stock"})) {
        shape.kind = TableKind::Products;
    } else if ((found(detect::accountName) && found(detect::accountAttribute)) ||
               containsAnyWord(label, {"account", "coa", "chart"})) {
        shape.kind = TableKind::Accounts;
    } else if (found(detect::suppliers) || containsAnyWord(label, {"vendor", "supplier"})) {
        shape.kind = TableKind::Suppliers;
    }
    // When neither headings nor label match, the table is read as customers.
    return shape;
}

// Guards placings(), which all threads share. As a static inside a function it is made on first
// use, and the language makes that first use sound between threads.
std::mutex &placingLock()
{
    static std::mutex lock;
    return lock;
}
// The owner's column choices, kept by the address of the bundle being filled, then by heading key.
// This hands them to the row mapper without another parameter on the import functions. Take
// placingLock() before touching it.
QHash<const AccountingImportBundle *, QHash<QString, unsigned>> &placings()
{
    static QHash<const AccountingImportBundle *, QHash<QString, unsigned>> byBundle;
    return byBundle;
}

} // namespace

// Registers the choices for as long as this object lives, so it has to exist while the rows are
// imported: the mapper looks them up when it decides on the columns. A second registration for the
// same bundle replaces the first.
ImportColumnPlacing::ImportColumnPlacing(const AccountingImportBundle &bundle,
                                         const QHash<QString, unsigned> &placed)
    : m_bundle(&bundle)
{
    const std::lock_guard guard(placingLock());
    placings().insert(m_bundle, placed);
}

ImportColumnPlacing::~ImportColumnPlacing()
{
    // The entry has to go with the object: a later bundle may be given the same address and would
    // otherwise inherit these choices.
    const std::lock_guard guard(placingLock());
    placings().remove(m_bundle);
}

// Returns a copy made under the lock, so the caller can use it after the lock is released. A
// bundle without choices gives an empty hash, and the columns are then found by their headings
// alone.
QHash<QString, unsigned> ImportColumnPlacing::of(const AccountingImportBundle &bundle)
{
    const std::lock_guard guard(placingLock());
    return placings().value(&bundle);
}

// The form in which product headings are compared: "Unit_Price" and " unit price" both become
// "unitprice". Other signs stay, as in "product/service". The keys of an ImportColumnPlacing have
// to be made the same way, as ProductColumns looks them up by this key.
QString importHeadingKey(const QString &heading)
{
    QString key;
    key.reserve(heading.size());
    for (const QChar c : heading)
        if (!c.isSpace() && c != QLatin1Char('_')) key.append(c.toLower());
    return key;
}

// True for any heading holding one of figureWords as a part: "Qty On Hand" becomes "qtyonhand" and
// matches "qty".
bool importHeadingLooksLikeFigure(const QString &heading)
{
    const QString key = importHeadingKey(heading);
    for (const char *w : product::figureWords)
        if (key.contains(QLatin1String(w))) return true;
    return false;
}

namespace {

// The columns of a product list, each field at one column and each column
// for one field at most: first the headings the owner placed, then whole
// headings in the order of the lists (the readers' own before the shops'),
// then headings containing one of the readers' own words.
struct ProductColumns {
    int name = -1, sku = -1, category = -1, description = -1, price = -1, cost = -1, quantity = -1,
        reorder = -1, unit = -1, type = -1, barcode = -1, tax = -1;

    ProductColumns(const QStringList &header, const QHash<QString, unsigned> &placed)
    {
        namespace F = ImportItemField;
        // Marks columns that are used or dropped. It and `keys` run parallel to the header, and
        // each later round passes over what is marked here.
        std::vector<bool> taken(std::size_t(header.size()), false);
        std::vector<QString> keys;
        keys.reserve(std::size_t(header.size()));
        for (const QString &h : header)
            keys.push_back(importHeadingKey(h));
        // Ties a field's column member to the bit the owner's choices use and to its two word
        // lists. A bit of 0 means the owner cannot choose that field, as for the description.
        struct Field {
            int *column;
            unsigned bit;
            Synonyms own;
            Synonyms shops;
        };
        // Within a round an earlier field has the first claim on a heading, so changing the order
        // of this table can change which column a field gets.
        const Field fields[] = {
            {&name, F::Name, product::name, product::shop::name},
            {&sku, F::Sku, product::sku, product::shop::sku},
            {&category, F::Category, product::category, product::shop::category},
            {&description, 0, product::description, {}},
            {&price, F::Price, product::price, product::shop::price},
            {&cost, F::Cost, product::cost, product::shop::cost},
            {&quantity, F::Stock, product::quantity, product::shop::quantity},
            {&reorder, F::LowStock, product::reorder, product::shop::reorder},
            {&unit, F::Unit, product::unit, {}},
            {&type, F::Type, product::type, {}},
            {&barcode, F::Barcode, product::barcode, {}},
            {&tax, F::Tax, product::taxRate, product::shop::taxRate},
        };
        const auto place = [&](const Field &f, int at) {
            *f.column = at;
            taken[std::size_t(at)] = true;
        };
        // The owner's answers: a field for the heading, or 0 to drop it.
        for (int c = 0; c < header.size(); ++c) {
            // The lookup is by heading key, so two columns whose headings differ only in case,
            // blanks or underscores get the same answer.
            const auto it = placed.constFind(keys[std::size_t(c)]);
            if (it == placed.constEnd()) continue;
            // Marked whatever the answer was. A heading answered with 0 must not be picked up
            // again by the word lists, and neither must a second heading placed on a field that
            // already has its column; of two such headings the left one feeds the field.
            taken[std::size_t(c)] = true;
            for (const Field &f : fields)
                if (f.bit != 0 && f.bit == *it && *f.column < 0) *f.column = c;
        }
        // Gives a field the first free column whose whole key equals one of the words, trying the
        // words in order, and tells whether it found one.
        const auto whole = [&](const Field &f, Synonyms words) {
            for (const char *w : words) {
                const QString want = importHeadingKey(QString::fromLatin1(w));
                for (int c = 0; c < header.size(); ++c)
                    if (!taken[std::size_t(c)] && keys[std::size_t(c)] == want) return place(f, c), true;
            }
            return false;
        };
        // All fields finish their whole-heading round before any field tries partial matches. So
        // "Cost Price" goes to cost before price could claim it through "price", and "Bar Code"
        // goes to the barcode before the SKU could claim it through "code".
        for (const Field &f : fields)
            if (*f.column < 0) whole(f, f.own) || whole(f, f.shops);
        // Only the readers' own words are tried as parts of a heading, so "Sales Price (KES)" is
        // found through "sales price". Within a word the leftmost free column wins.
        for (const Field &f : fields) {
            if (*f.column >= 0) continue;
            for (const char *w : f.own) {
                const QString want = importHeadingKey(QString::fromLatin1(w));
                int found = -1;
                for (int c = 0; c < header.size() && found < 0; ++c)
                    if (!taken[std::size_t(c)] && keys[std::size_t(c)].contains(want)) found = c;
                if (found >= 0) {
                    place(f, found);
                    break;
                }
            }
        }
    }
};

// Maps one table's rows as they come: the first 15 are held until the header
// row and the kind of list are decided, every later row is mapped at once, so
// a reader that streams rows need not keep the table.
class SheetRowMapper {
public:
    // The label, currency, bank code and bundle are held by reference, so the mapper must not
    // outlive them. An expectedRows of 0 means the count is not known and no room is reserved.
    SheetRowMapper(const QString &sourceLabel, const QString &currency, const QString &bankAccountCode,
                   AccountingImportBundle &bundle, const QString &sourceKind, std::size_t expectedRows = 0)
        : sourceLabel(sourceLabel), currency(currency), bankAccountCode(bankAccountCode), bundle(bundle),
          sourceKind(sourceKind), m_expectedRows(expectedRows)
    {
    }

    void add(const QStringList &row, int rowNumber)
    {
        if (m_decided) {
            mapRow(rowNumber, row);
            return;
        }
        // Rows are kept with the numbers they came with, so messages about them stay right
        // although they are mapped later. The 15th row triggers the decision and the mapping of
        // what was held.
        m_head.append(row);
        m_headNumbers.append(rowNumber);
        if (m_head.size() == kHeaderSearchRows) decide();
    }

    // What refused rows are named by, when not the source label.
    QString errorLabel;

    // After the last row: a table of fewer than two rows holds no records.
    void finish()
    {
        // A table shorter than 15 rows is decided here, so leaving out finish() would lose it
        // entirely. A single row leaves the bundle untouched, without even its source kind.
        if (!m_decided && m_head.size() >= 2) decide();
        m_head.clear();
        m_headNumbers.clear();
    }

private:
    void decide()
    {
        // Settles everything that later rows depend on: the kind, the header, the bank code and
        // the columns. It then maps the held rows below the header; those above it are dropped.
        m_decided = true;
        const TableShape shape = tableShape(m_head, sourceLabel);
        const int headerAt = shape.headerAt;
        kind = shape.kind;
        m_header = m_head.at(headerAt);
        const QStringList &h = m_header;
        bundle.addSourceKind(sourceKind);

        // Code 1010 stands in when the caller named no bank account. It is used by the statement
        // branch.
        bank = bankAccountCode.isEmpty() ? QStringLiteral("1010") : bankAccountCode;
        auto col = [&](Synonyms s) { return findImportColumn(h, s); };

        // Columns of each kind, found once.
        sDate = col(statement::date);
        sDesc = col(statement::description);
        sRef = col(statement::reference);
        sIn = col(statement::paidIn);
        sOut = col(statement::withdrawn);
        sAmount = col(statement::amount);
        // The owner's choices are fetched at this moment, so an ImportColumnPlacing for the bundle
        // must still be alive.
        const ProductColumns products(h, ImportColumnPlacing::of(bundle));
        pName = products.name;
        pSku = products.sku;
        pCategory = products.category;
        pDesc = products.description;
        pPrice = products.price;
        pCost = products.cost;
        pQty = products.quantity;
        pReorder = products.reorder;
        pUnit = products.unit;
        pType = products.type;
        pBarcode = products.barcode;
        pTax = products.tax;
        // Only the exact heading "Variant" counts, case, blanks and underscores aside, because
        // rows with a filled cell in this column are skipped.
        for (int c = 0; c < h.size() && pVariant < 0; ++c)
            if (importHeadingKey(h.at(c)) == QLatin1String("variant")) pVariant = c;
        if (kind == TableKind::Products) noteItemColumns();
        aName = col(account::name);
        aNumber = col(account::number);
        aType = col(account::type);
        aDetail = col(account::detail);
        aBalance = col(account::balance);
        vName = col(supplier::name);
        vContact = col(supplier::contact);
        vPhone = col(supplier::phone);
        vEmail = col(supplier::email);
        vTax = col(supplier::taxId);
        vTerms = col(supplier::terms);
        vBalance = col(supplier::balance);
        cName = col(customer::name);
        cPhone = col(customer::phone);
        cEmail = col(customer::email);
        cTax = col(customer::taxId);
        cBalance = col(customer::balance);
        tType = col(transaction::type);
        tDate = col(transaction::date);
        tNumber = col(transaction::number);
        tName = col(transaction::name);
        tMemo = col(transaction::memo);
        tAccount = col(transaction::account);
        tAmount = col(transaction::amount);
        tOpen = col(transaction::openBalance);
        tDue = col(transaction::dueDate);
        // Room for one record a row in the list this kind fills, taken at
        // once instead of by repeated doubling.
        if (m_expectedRows > std::size_t(headerAt + 1)) {
            const std::size_t rowsLeft = m_expectedRows - std::size_t(headerAt) - 1;
            auto reserveFor = [rowsLeft](auto &list) { list.reserve(list.size() + rowsLeft); };
            if (kind == TableKind::Products) reserveFor(bundle.items);
            else if (kind == TableKind::Accounts) reserveFor(bundle.accounts);
            else if (kind == TableKind::Suppliers) reserveFor(bundle.vendors);
            else if (kind == TableKind::Customers) reserveFor(bundle.customers);
        }
        // The held rows are moved to locals so that their memory is freed when this method
        // returns; m_header is a copy and stays valid.
        const ImportTable held = std::move(m_head);
        const QList<int> numbers = std::move(m_headNumbers);
        m_head.clear();
        m_headNumbers.clear();
        for (int r = headerAt + 1; r < held.size(); ++r) mapRow(numbers.at(r), held.at(r));
    }

    // The product list's columns, each with the field it feeds.
    void noteItemColumns()
    {
        for (int c = 0; c < m_header.size(); ++c) {
            const QString heading = m_header.at(c).trimmed();
            if (heading.isEmpty()) continue;
            unsigned field = 0;
            // The description counts as the name because mapRow takes the name from it when the
            // name cell is empty.
            if (c == pName || c == pDesc) field = ImportItemField::Name;
            else if (c == pSku) field = ImportItemField::Sku;
            else if (c == pBarcode) field = ImportItemField::Barcode;
            else if (c == pUnit) field = ImportItemField::Unit;
            else if (c == pQty) field = ImportItemField::Stock;
            else if (c == pReorder) field = ImportItemField::LowStock;
            else if (c == pPrice) field = ImportItemField::Price;
            else if (c == pCost) field = ImportItemField::Cost;
            else if (c == pTax) field = ImportItemField::Tax;
            else if (c == pCategory) field = ImportItemField::Category;
            else if (c == pType) field = ImportItemField::Type;
            // A field of 0 tells that no field reads this heading, so that the column can be shown
            // as unused. Columns with a blank heading are not listed.
            bundle.itemColumns.push_back({heading, field});
        }
    }

    // Turns one row into the records of the table's kind. Each branch follows the same order:
    // leave quietly if the row is not a record, read the cells, ask report(), and only then add to
    // the bundle.
    void mapRow(int rowNumber, const QStringList &row)
    {
        // Summary rows such as "Total for June" are passed over in every kind of list, judged by
        // the first cell alone.
        if (!row.isEmpty() && QStringView(row.first()).trimmed().startsWith(QLatin1String("total"), Qt::CaseInsensitive))
            return;
        RowReader in(row, m_header, errorLabel.isEmpty() ? sourceLabel : errorLabel, rowNumber);

        switch (kind) {
        case TableKind::Statement: {
            const QString description =
                in.text(sDesc).isEmpty() ? QStringLiteral("Statement Entry") : in.text(sDesc);
            const QString reference = in.text(sRef);
            // Some statements write withdrawals as negative figures under their own heading, so
            // the sign is dropped: here the column tells the direction.
            const double paidIn = sIn >= 0 ? std::abs(in.amount(sIn)) : 0.0;
            const double paidOut = sOut >= 0 ? std::abs(in.amount(sOut)) : 0.0;
            double deposit = 0.0;
            double withdrawal = 0.0;
            if (paidIn > 0.001) deposit = paidIn;
            if (paidOut > 0.001) withdrawal = paidOut;
            // In the single amount column the sign tells the direction: 250 is a deposit, -250 a
            // withdrawal. It is consulted only when the other two columns gave nothing, so a
            // movement is not counted twice.
            if (deposit <= 0.001 && withdrawal <= 0.001 && sAmount >= 0) {
                const double v = in.amount(sAmount);
                if (v > 0.001) deposit = v;
                if (v < -0.001) withdrawal = -v;
            }
            // A row without money is skipped quietly, unless a figure on it could not be read;
            // then report() lists it.
            if (deposit <= 0.001 && withdrawal <= 0.001) {
                in.report(bundle);
                break;
            }
            // The date is read only now, so a line of text or a zero line is not refused for its
            // date.
            const QString date = in.date(sDate);
            if (!in.report(bundle)) break;
            // A row with money both in and out is two movements: both are kept.
            if (withdrawal > 0.001) {
                ExpenseBill b;
                b.id = VaultCore::newUuid();
                b.record_type = QStringLiteral("expense");
                b.ref_number = reference;
                // Rows without a reference get a running number, STM-EXP-3 when two bills are
                // held. The id is recorded as having a made-up number, so it has to be assigned
                // before this point; the deposit below does the same.
                if (b.ref_number.isEmpty()) {
                    b.ref_number = QStringLiteral("STM-EXP-%1").arg(bundle.bills.size() + 1);
                    bundle.madeUpNumbers.insert(b.id);
                }
                // The supplier's name is cut to 48 characters, while the notes keep the
                // description in full.
                b.vendor_name = description.left(48);
                b.expense_account_code = classifyExpenseAccount(description);
                b.expense_account_name = expenseAccountName(b.expense_account_code);
                b.paid_from_account_code = bank;
                b.payment_method = bankPaymentMethod(bank);
                b.status = QStringLiteral("paid");
                b.currency = currency;
                b.subtotal = b.total_amount = b.amount_paid = withdrawal;
                b.tax_amount = 0;
                b.expense_date = b.due_date = date;
                b.notes = description;
                bundle.bills.push_back(std::move(b));
            }
            if (deposit > 0.001) {
                JournalEntry j = bankDepositEntry(bank, deposit, description);
                j.id = VaultCore::newUuid();
                j.entry_number = reference;
                if (j.entry_number.isEmpty()) {
                    j.entry_number = QStringLiteral("STM-DEP-%1").arg(bundle.journals.size() + 1);
                    bundle.madeUpNumbers.insert(j.id);
                }
                j.entry_date = date;
                j.memo = description;
                bundle.journals.push_back(std::move(j));
            }
            break;
        }
        case TableKind::Products: {
            using F = unsigned;
            // A variant's row below its product (the catalogue's own export)
            // is no product of its own: the catalogue reads it with its product.
            if (pVariant >= 0 && !in.text(pVariant).isEmpty()) break;
            // Each cell is read (trimmed) once: a catalogue runs to hundreds
            // of thousands of rows.
            const QString ownName = in.name(pName);
            const QString name = ownName.isEmpty() ? in.name(pDesc) : ownName;
            const QString sku = in.text(pSku);
            // A row without a name still names a product by its code: it
            // changes what it carries of the product of that code.
            if (name.isEmpty() && sku.isEmpty()) break;
            // One code names one product in a file: a second row with it is
            // refused, naming both, rather than silently overwriting the first.
            if (!sku.isEmpty()) {
                // The code is looked up here but noted only when the item is added. A row refused
                // for an unreadable figure thus does not claim its code, and a later good row with
                // it is still imported. Rows without a code are not compared.
                const int seen = m_skuRows.find(sku);
                if (seen >= 0) {
                    bundle.errors.append(QStringLiteral("%1, row %2: the SKU \"%3\" is already on row %4; the row was "
                                                        "not imported.")
                                             .arg(errorLabel.isEmpty() ? sourceLabel : errorLabel)
                                             .arg(rowNumber)
                                             .arg(sku)
                                             .arg(seen));
                    break;
                }
            }
            // One bit for each field the row itself gives. It travels with the item, so that
            // defaults such as "pcs" or "General" can be told from values the file holds.
            F carried = 0;
            auto carries = [&](int column, F field) {
                if (column >= 0) carried |= field;
            };
            InventoryItem p;
            p.name = name;
            if (!name.isEmpty()) carried |= ImportItemField::Name;
            // Without a code one is formed from the name's first 18 characters: "Blue Ceramic Mug
            // Large" gives "BLUE CERAMIC MUG L". It is not flagged as carried, as the file did not
            // give it.
            p.sku = sku.isEmpty() ? name.trimmed().left(18).toUpper() : sku;
            if (!sku.isEmpty()) carried |= ImportItemField::Sku;
            // A category by its name: the commit finds or makes it.
            const QString category = in.text(pCategory);
            p.category_id = category.isEmpty() ? QStringLiteral("General") : category;
            if (!category.isEmpty()) carried |= ImportItemField::Category;
            const QString unit = in.text(pUnit);
            p.unit = unit.isEmpty() ? QStringLiteral("pcs") : unit;
            if (!unit.isEmpty()) carried |= ImportItemField::Unit;
            const QString barcode = in.text(pBarcode);
            if (!barcode.isEmpty()) {
                p.barcode = barcode;
                carried |= ImportItemField::Barcode;
            }
            // An empty figure cell carries nothing; a filled one its value.
            auto figure = [&](int column, F field, bool *given = nullptr) {
                const QString t = in.text(column);
                if (given) *given = !t.isEmpty();
                if (t.isEmpty()) return 0.0;
                carried |= field;
                return in.figure(column, t);
            };
            p.unit_price = std::abs(figure(pPrice, ImportItemField::Price));
            p.cost_price = std::abs(figure(pCost, ImportItemField::Cost));
            // Stock below 0 (sold before it was received) is kept as counted.
            p.stock_qty = figure(pQty, ImportItemField::Stock);
            // A filled reorder cell is the alert level, 0 (no alert) included;
            // without one the level is 10.
            bool reorderGiven = false;
            const double reorder = figure(pReorder, ImportItemField::LowStock, &reorderGiven);
            // A cell of "0" gives 0, an empty cell 10, and a negative figure 10 as well.
            p.low_stock_threshold = reorderGiven && reorder >= 0 ? reorder : 10;
            bool taxGiven = false;
            const double tax = figure(pTax, ImportItemField::Tax, &taxGiven);
            // All figures are read by now, and the item is dropped whole if one of them failed.
            if (!in.report(bundle)) break;
            p.currency = currency; // the list gives the item its id
            // An empty tax cell gives 16 and a taxable item. A cell of "0" gives rate 0, and the
            // next line then makes the item untaxed.
            p.tax_rate = taxGiven ? std::abs(tax) : 16;
            p.is_taxable = p.tax_rate > 0;
            p.is_active = true;
            // Unlike the other fields, the type counts as carried as soon as the column exists,
            // even where the cell is empty, since an empty type also has a meaning: the item is
            // tracked.
            carries(pType, ImportItemField::Type);
            p.track_inventory = !in.text(pType).contains(QLatin1String("service"), Qt::CaseInsensitive);
            if (!sku.isEmpty()) m_skuRows.note(sku, rowNumber);
            bundle.items.push_back(std::move(p), carried);
            break;
        }
        case TableKind::Accounts: {
            const QString name = in.name(aName);
            if (name.isEmpty()) break;
            const double balance = in.balance(aBalance);
            if (!in.report(bundle)) break;
            // The type cell is the main evidence; the detail and the name are passed together as
            // further text for classifyAccountType.
            const LedgerAccountClass cls =
                classifyAccountType(in.text(aType), in.text(aDetail) + QLatin1Char(' ') + name);
            LedgerAccount a;
            a.id = VaultCore::newUuid();
            a.code = in.text(aNumber);
            // The counter goes up only for accounts without a number and runs through all
            // prefixes, so the first such account ends in 1 and the next in 2 even if their
            // classes differ.
            if (a.code.isEmpty()) a.code = cls.codePrefix + QString::number(accountCounter++);
            a.name = name;
            a.account_type = cls.accountType;
            a.sub_type = cls.subType;
            a.currency = currency;
            a.opening_balance = balance;
            a.is_active = true;
            a.is_system = false;
            bundle.accounts.push_back(std::move(a));
            break;
        }
        case TableKind::Suppliers: {
            const QString name = in.name(vName);
            if (name.isEmpty()) break;
            const double balance = in.amount(vBalance);
            if (!in.report(bundle)) break;
            Vendor v;
            v.id = VaultCore::newUuid();
            v.name = name;
            v.contact_person = in.text(vContact);
            v.phone = in.text(vPhone);
            v.email = in.text(vEmail);
            v.tax_id = in.text(vTax);
            v.payment_terms = in.text(vTerms).isEmpty() ? QStringLiteral("Net 30") : in.text(vTerms);
            v.opening_balance = balance;
            bundle.vendors.push_back(std::move(v));
            break;
        }
        case TableKind::Customers: {
            // Customers is also the kind for tables nothing else fits, so without a known name
            // heading the first column is taken as the name.
            const QString name = in.name(cName >= 0 ? cName : 0);
            if (name.isEmpty()) break;
            const double balance = cBalance >= 0 ? in.balance(cBalance) : 0.0;
            if (!in.report(bundle)) break;
            Customer c;
            c.id = VaultCore::newUuid();
            c.name = name;
            c.phone = in.text(cPhone);
            c.email = in.text(cEmail);
            c.tax_id = in.text(cTax);
            // The open balance comes in as invoices, as many as it takes for
            // each to stay within what one document holds.
            std::vector<double> parts;
            // A balance of 0.01 or less, negative ones included, makes no invoice; the customer is
            // still added.
            if (cBalance >= 0 && balance > 0.01 && balance <= kValueBound) parts.push_back(balance);
            if (cBalance >= 0 && balance > kValueBound) {
                const qint64 most = std::llround(kValueBound * 100);
                // The split is done in whole cents, so the parts add up to the rounded balance
                // without drift. A balance of two and a half times kValueBound gives two full
                // parts and one of half the size. Every round takes at least one cent, so the loop
                // ends.
                for (qint64 rest = std::llround(balance * 100); rest > 0;) {
                    const qint64 cents = std::min(rest, most);
                    rest -= cents;
                    parts.push_back(double(cents) / 100.0);
                }
            }
            for (const double part : parts) {
                FinancialDocument d;
                d.id = d.local_uuid = VaultCore::newUuid();
                d.doc_type = QStringLiteral("invoice");
                // Numbers follow the size of the document list, 1001 for the first. As each part
                // is pushed before the next is numbered, the parts of one balance get different
                // numbers.
                d.doc_number = QStringLiteral("QBO-BAL-%1").arg(bundle.documents.size() + 1001);
                bundle.madeUpNumbers.insert(d.id);
                d.status = QStringLiteral("sent");
                d.currency = currency;
                d.customer_name = c.name;
                d.customer_phone = c.phone;
                d.customer_email = c.email;
                d.notes = QStringLiteral("Opening balance imported from QuickBooks / Excel");
                d.created_at = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
                DocumentLineItem line;
                line.name = QStringLiteral("Opening Balance Receivable");
                line.unit = QStringLiteral("pcs");
                line.qty = 1;
                line.unit_price = part;
                line.tax_rate = 0;
                d.line_items = {line};
                d.subtotal = d.grand_total = part;
                d.tax_total = 0;
                bundle.documents.push_back(std::move(d));
            }
            // Kept after its invoices are made: they name it.
            bundle.customers.push_back(std::move(c));
            break;
        }
        case TableKind::Transactions: {
            const QString t = in.text(tType).toLower();
            if (t.isEmpty()) break;
            // Documents are tested before bills because the words overlap: "purchase order" also
            // contains "purchase", which on its own makes an expense.
            const bool isDocument = containsAnyWord(t, {"invoice", "sales receipt", "cash sale", "receipt", "lpo",
                                                        "purchase order", "quote", "quotation", "estimate",
                                                        "delivery", "credit note", "credit memo", "debit note"});
            const bool isBill = !isDocument && containsAnyWord(t, {"bill", "expense", "check", "cheque", "purchase"});
            if (!isDocument && !isBill) break; // payments, deposits, transfers, journal entries
            // Credit notes may be listed with negative amounts; the kind of document carries that
            // meaning, so the size alone is kept.
            const double a = std::abs(in.amount(tAmount));
            if (a <= 0.001) {
                in.report(bundle);
                break;
            }
            const bool hasOpen = tOpen >= 0;
            const double open = hasOpen ? std::abs(in.amount(tOpen)) : 0.0;
            const QString date = in.date(tDate);
            // An empty due date falls back to the row's date. An unreadable one refuses the row,
            // for documents too, although only bills store it.
            const QString due = in.text(tDue).isEmpty() ? date : in.date(tDue);
            if (!in.report(bundle)) break;
            const QString number = in.text(tNumber);
            const QString name = in.text(tName);
            QString memo = in.text(tMemo);
            const QString accountText = in.text(tAccount);

            if (isDocument) {
                QString docType;
                // The tests run from the narrower words to the wider ones. "Proforma invoice" must
                // be caught before "invoice", and whatever matches none, such as "cash sale",
                // becomes a receipt.
                if (t.contains(QLatin1String("lpo")) || t.contains(QLatin1String("purchase order")) ||
                    t == QLatin1String("purchase_order"))
                    docType = QStringLiteral("purchase_order");
                else if (t.contains(QLatin1String("proforma")))
                    docType = QStringLiteral("proforma_invoice");
                else if (t.contains(QLatin1String("quot")) || t.contains(QLatin1String("estimate")))
                    docType = QStringLiteral("quote");
                else if (t.contains(QLatin1String("delivery")))
                    docType = QStringLiteral("delivery_note");
                else if (t.contains(QLatin1String("credit")))
                    docType = QStringLiteral("credit_note");
                else if (t.contains(QLatin1String("debit")))
                    docType = QStringLiteral("debit_note");
                else if (t.contains(QLatin1String("invoice")))
                    docType = QStringLiteral("invoice");
                else
                    docType = QStringLiteral("receipt");
                // Our own export says what the document was, where the row's
                // type cannot: a kind the type names, or any kind listed as
                // a sales receipt, which stands for every kind without a
                // name of its own. Else the memo stays whole.
                DocumentMark mark;
                // The mark is taken out of a copy, so a mark that does not fit the row leaves the
                // memo unchanged.
                QString unmarked = memo;
                const bool marked =
                    takeDocumentMark(&unmarked, &mark) &&
                    (mark.docType == docType || (docType == QLatin1String("receipt") &&
                                                 !t.contains(QLatin1String("credit")) &&
                                                 !transactionLabelled(mark.docType)));
                if (marked) memo = unmarked;
                const bool order = docType == QLatin1String("purchase_order");
                const bool invoice = docType == QLatin1String("invoice");
                FinancialDocument d;
                d.id = d.local_uuid = VaultCore::newUuid();
                d.doc_type = docType;
                d.doc_number = number;
                if (d.doc_number.isEmpty()) {
                    d.doc_number = QStringLiteral("QBO-%1-%2")
                                       .arg(order ? QStringLiteral("LPO")
                                                  : invoice ? QStringLiteral("INV") : QStringLiteral("RCP"))
                                       .arg(bundle.documents.size() + 1001);
                    bundle.madeUpNumbers.insert(d.id);
                }
                // Only invoices can become paid or partial through the open balance. An invoice of
                // 1000 with 400 open is partial with 600 paid; with 999.995 open it counts as
                // wholly unpaid and stays "sent", since a difference of up to 0.01 is ignored.
                if (docType == QLatin1String("receipt")) {
                    d.status = QStringLiteral("paid");
                } else if (!hasOpen) {
                    d.status = QStringLiteral("sent");
                } else if (open <= 0.001 && invoice) {
                    d.status = QStringLiteral("paid");
                } else if (a - 0.01 <= open || !invoice) {
                    d.status = QStringLiteral("sent");
                } else {
                    d.status = QStringLiteral("partial");
                    // The paid part is written with up to 15 significant digits, which keeps the
                    // noise of binary fractions out: 600 is stored as {"amount_paid":600}.
                    d.metadata = QStringLiteral("{\"amount_paid\":%1}").arg(QString::number(a - open, 'g', 15));
                }
                d.currency = currency;
                d.customer_name = !name.isEmpty() ? name
                                  : order         ? QStringLiteral("Supplier")
                                                  : QStringLiteral("QuickBooks Customer");
                d.payment_method = QStringLiteral("Bank Transfer");
                d.notes = memo;
                // The list gives a day without a time, so a fixed time of day is added to make a
                // full timestamp.
                d.created_at = date + QStringLiteral("T10:00:00Z");
                // This must come after the status was worked out above, as the mark's type, status
                // and time replace those derived from the row.
                if (marked) {
                    d.doc_type = mark.docType;
                    d.status = mark.status;
                    d.created_at = mark.createdAt;
                }
                DocumentLineItem line;
                line.name = memo.isEmpty() ? QStringLiteral("Imported Line Item") : memo;
                line.unit = QStringLiteral("pcs");
                line.qty = 1;
                // One line of quantity 1 without tax carries the whole amount, so the line agrees
                // with the totals set below.
                line.unit_price = a;
                line.tax_rate = 0;
                d.line_items = {line};
                d.subtotal = d.grand_total = a;
                d.tax_total = 0;
                bundle.documents.push_back(std::move(d));
            } else {
                ExpenseBill b;
                b.id = VaultCore::newUuid();
                b.record_type = t.contains(QLatin1String("bill")) ? QStringLiteral("bill") : QStringLiteral("expense");
                b.ref_number = number;
                if (b.ref_number.isEmpty()) {
                    b.ref_number =
                        QStringLiteral("QBO-%1-%2").arg(b.record_type.toUpper()).arg(bundle.bills.size() + 101);
                    bundle.madeUpNumbers.insert(b.id);
                }
                b.vendor_name = name.isEmpty() ? QStringLiteral("QuickBooks Supplier") : name;
                // The code comes from the account text and the memo together, while the name below
                // is the file's own wording if it has any. The two may therefore differ from the
                // default chart's pairing.
                b.expense_account_code = classifyExpenseAccount(accountText + QLatin1Char(' ') + memo);
                b.expense_account_name =
                    accountText.isEmpty() ? expenseAccountName(b.expense_account_code) : accountText;
                b.paid_from_account_code = QStringLiteral("1010");
                b.payment_method = QStringLiteral("Bank Transfer");
                b.currency = currency;
                b.subtotal = b.total_amount = a;
                b.tax_amount = 0;
                // An expense is paid in full whatever the open balance says; a bill follows it. A
                // bill of 500 with 200 open is partial with 300 paid. An open balance at or above
                // the amount falls under "unpaid", so amount_paid cannot become negative.
                if (b.record_type == QLatin1String("expense")) {
                    b.status = QStringLiteral("paid");
                    b.amount_paid = a;
                } else if (!hasOpen) {
                    b.status = QStringLiteral("unpaid");
                    b.amount_paid = 0;
                } else if (open <= 0.001) {
                    b.status = QStringLiteral("paid");
                    b.amount_paid = a;
                } else if (a - 0.01 <= open) {
                    b.status = QStringLiteral("unpaid");
                    b.amount_paid = 0;
                } else {
                    b.status = QStringLiteral("partial");
                    b.amount_paid = a - open;
                }
                b.expense_date = date;
                b.due_date = due;
                b.notes = memo;
                bundle.bills.push_back(std::move(b));
            }
            break;
        }
        }
    }

    const QString &sourceLabel;
    const QString &currency;
    const QString &bankAccountCode;
    AccountingImportBundle &bundle;
    QString sourceKind;
    std::size_t m_expectedRows;
    ImportTable m_head;
    // Runs parallel to m_head; the two are filled and cleared together.
    QList<int> m_headNumbers;
    QStringList m_header;
    bool m_decided = false;
    TableKind kind = TableKind::Customers;
    QString bank;
    int accountCounter = 1;
    // One per mapper, so a code repeated in another table of the same import is not refused here.
    FirstRows m_skuRows;
    // Filled by decide() for every kind, though mapRow uses one group. -1 means the heading was
    // not found, and such a cell reads as empty.
    int sDate = -1, sDesc = -1, sRef = -1, sIn = -1, sOut = -1, sAmount = -1, pName = -1, pSku = -1, pCategory = -1, pDesc = -1, pPrice = -1, pCost = -1, pQty = -1, pReorder = -1, pUnit = -1, pType = -1, pBarcode = -1, pTax = -1, pVariant = -1, aName = -1, aNumber = -1, aType = -1, aDetail = -1, aBalance = -1, vName = -1, vContact = -1, vPhone = -1, vEmail = -1, vTax = -1, vTerms = -1, vBalance = -1, cName = -1, cPhone = -1, cEmail = -1, cTax = -1, cBalance = -1, tType = -1, tDate = -1, tNumber = -1, tName = -1, tMemo = -1, tAccount = -1, tAmount = -1, tOpen = -1, tDue = -1;
};

} // namespace

void importSpreadsheetRows(const ImportTable &rows, const QString &sourceLabel, const QString &currency,
                           const QString &bankAccountCode, AccountingImportBundle &bundle,
                           const QString &sourceKind, const QString &errorLabel)
{
    SheetRowMapper mapper(sourceLabel, currency, bankAccountCode, bundle, sourceKind, std::size_t(rows.size()));
    // Must be set before the first row is added, because rows can be mapped, and refused, during
    // add().
    mapper.errorLabel = errorLabel;
    int number = 0;
    // Rows are numbered from 1 as they stand in the table, title and blank rows included, so the
    // number in a message points to the row itself.
    for (const QStringList &row : rows) mapper.add(row, ++number);
    mapper.finish();
}

void importSpreadsheetRows(ImportTable &&rows, const QString &sourceLabel, const QString &currency,
                           const QString &bankAccountCode, AccountingImportBundle &bundle,
                           const QString &sourceKind)
{
    // Takes the table over, so the caller's list is given up whether or not the rows yield
    // records.
    ImportTable table = std::move(rows);
    SheetRowMapper mapper(sourceLabel, currency, bankAccountCode, bundle, sourceKind, std::size_t(table.size()));
    // Each row is let go once handed over, so its cells pass into the records
    // instead of being held by the table as well.
    int number = 0;
    // The exchanged row lives until add() returns and is then freed, unless it is among the rows
    // the mapper still holds.
    for (QStringList &row : table) mapper.add(std::exchange(row, QStringList()), ++number);
    mapper.finish();
}

bool importRowsAreProducts(const ImportTable &head, const QString &sourceLabel)
{
    // Uses the same judgement as the import itself, so both agree when given the same label and
    // the same opening rows. Fewer than two rows are not products, as finish() would import
    // nothing from them.
    return head.size() >= 2 && tableShape(head, sourceLabel).kind == TableKind::Products;
}

void importSpreadsheetRowStream(const std::function<void(const ImportRowFeed &)> &produce,
                                const QString &sourceLabel, const QString &currency,
                                const QString &bankAccountCode, AccountingImportBundle &bundle,
                                const QString &sourceKind)
{
    SheetRowMapper mapper(sourceLabel, currency, bankAccountCode, bundle, sourceKind);
    // The function given to `produce` refers to the local mapper, so it must be called only while
    // `produce` is running. The producer supplies the row numbers that messages will show.
    produce([&mapper](const QStringList &row, int rowNumber) { mapper.add(row, rowNumber); });
    // Comes after the producer has returned, as only then is it known that a short table is
    // complete.
    mapper.finish();
}

} // namespace solvanta
