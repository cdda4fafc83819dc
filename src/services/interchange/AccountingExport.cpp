#include "services/interchange/AccountingExport.h"
#include "services/interchange/DocumentMark.h"

#include "data/VaultDatabase.h"
#include "data/store/BusinessRows.h"
#include "records/Accounting.h"
#include "records/BookRules.h"
#include "records/CategoryPaths.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/SalesSideModules.h"
#include "records/access/Permissions.h"
#include "vault/ReadConnection.h"
#include "vault/ReadFaults.h"
#include "vault/SqlHelpers.h"
#include "data/ports/ShiftPort.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSaveFile>
#include <QUuid>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace solvanta {

namespace {

const QString kRevenueAccount = QStringLiteral("Product & Retail Sales Revenue");
const QString kWalkIn = QStringLiteral("Walk-in Customer");

// One cell of a sheet: a text, a figure (an amount or a quantity) or a day.
// The workbook writes figures as numeric cells and days as date cells; the
// CSV pack writes figures as plain numbers ("-84553.00": a full stop, no
// grouping, no currency) and days as "yyyy-MM-dd".
struct ExportCell {
    // An amount as stored, a balance the books work out (to the cent), a
    // quantity as stored.
    enum Kind { Text, Amount, Balance, Quantity, Day };
    Kind kind = Text;
    QString text;      // Text: the text; Day: the text as stored, written when it is no day
    double number = 0; // Amount, Balance, Quantity
    QDate day;         // Day

    ExportCell() = default;
    ExportCell(const QString &t) : text(t) {} // NOLINT: a text cell, as most are
    static ExportCell amount(double v)
    {
        ExportCell c;
        c.kind = Amount;
        c.number = v;
        return c;
    }
    static ExportCell balance(double v)
    {
        ExportCell c;
        c.kind = Balance;
        c.number = v;
        return c;
    }
    static ExportCell quantity(double v)
    {
        ExportCell c;
        c.kind = Quantity;
        c.number = v;
        return c;
    }
    static ExportCell date(const QDate &d, const QString &asStored = QString())
    {
        ExportCell c;
        c.kind = Day;
        c.day = d;
        c.text = asStored;
        return c;
    }
};
using ExportRow = QList<ExportCell>;

// A stored "yyyy-MM-dd" (a time after it is passed over) as a day cell; a
// text that is no such day stays the text.
ExportCell storedDay(const QString &stored)
{
    return ExportCell::date(QDate::fromString(stored.trimmed().left(10), QStringLiteral("yyyy-MM-dd")), stored);
}

// Takes one row of a sheet; false stops the sheet (a Cancel).
using RowSink = std::function<bool(const ExportRow &cells)>;

// One sheet of the books as the workbook and the CSV pack both lay it out.
// The rows are made one at a time as the writer takes them, so no sheet is
// ever held whole; `rows` returns false when the books could not be read in
// full.
struct ExportSheet {
    QString title;
    QString fileName;
    QStringList header;
    std::function<bool(const RowSink &sink)> rows;
};

// The rows of a list, each made by `cells`, until the sink says stop.
template <class T, class Cells>
std::function<bool(const RowSink &)> rowsOf(const std::vector<T> &list, Cells cells)
{
    return [&list, cells](const RowSink &sink) {
        for (const T &row : list)
            if (!sink(cells(row))) break;
        return true;
    };
}

enum class Layout { Workbook, CsvPack };

const QString kBooksUnreadable = QStringLiteral("The books could not be read in full; no file was written.");

// How many rows pass between two looks at Cancel.
constexpr int kRowsPerStep = 2000;

bool goesOn(const ExportGoOn &goOn, const QString &stage)
{
    return !goOn || goOn(stage);
}

bool cancelled(QString *error)
{
    if (error) *error = QLatin1String(kExportCancelled);
    return false;
}

QDateTime isoLocal(const QString &iso)
{
    QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(iso, Qt::ISODate);
    return at.isValid() ? at.toLocalTime() : QDateTime();
}

QString isoToLocal(const QString &iso, const QString &format)
{
    const QDateTime at = isoLocal(iso);
    return at.isValid() ? at.toString(format) : QString();
}

qint64 cents(double value) { return std::llround(value * 100.0); }
QString centsText(qint64 c) { return exportNumber(double(c) / 100.0); }

double openBillBalance(const ExpenseBill &b)
{
    if (b.status == QLatin1String("paid")) return 0;
    return std::max(0.0, b.total_amount - b.amount_paid);
}

// Which documents the CSV pack lists, and as what: sales, money given back,
// or not at all (quotes, orders, notes and statements earn nothing).
enum class SaleKind { None, Sale, CreditMemo };
SaleKind saleKind(const FinancialDocument &d)
{
    if (d.status == QLatin1String("void")) return SaleKind::None;
    if (d.doc_type == QLatin1String("invoice") || d.doc_type == QLatin1String("receipt")) return SaleKind::Sale;
    if (d.doc_type == QLatin1String("credit_note")) return SaleKind::CreditMemo;
    return SaleKind::None;
}

QString workbookTransactionType(const QString &docType)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("invoice"), QStringLiteral("Invoice")},
        {QStringLiteral("proforma_invoice"), QStringLiteral("Proforma Invoice")},
        {QStringLiteral("purchase_order"), QStringLiteral("Purchase Order (LPO)")},
        {QStringLiteral("quote"), QStringLiteral("Quotation")},
        {QStringLiteral("delivery_note"), QStringLiteral("Delivery Note")},
        {QStringLiteral("credit_note"), QStringLiteral("Credit Note")},
        {QStringLiteral("debit_note"), QStringLiteral("Debit Note")},
        // Goods in from a supplier and money paid out are no sales.
        {QStringLiteral("grn"), QStringLiteral("Goods Received Note")},
        {QStringLiteral("payment_voucher"), QStringLiteral("Payment Voucher")},
    };
    return labels.value(docType, QStringLiteral("Sales Receipt"));
}

// The CSV pack's transactions list, as the books post it (defined below).
bool packTransactionRows(const AccountingBooks &books, const RowSink &sink);

QList<ExportSheet> gatherSheets(const AccountingBooks &books, Layout layout)
{
    QList<ExportSheet> sheets;

    sheets.append({QStringLiteral("Chart of Accounts"), QStringLiteral("QBO_Chart_of_Accounts.csv"),
                   {QStringLiteral("Number"), QStringLiteral("Account"), QStringLiteral("Type"),
                    QStringLiteral("Detail Type"), QStringLiteral("QuickBooks Balance")},
                   rowsOf(books.accounts, [](const LedgerAccount &a) {
                       return ExportRow{a.code, a.name, a.account_type, a.sub_type, ExportCell::balance(a.balance)};
                   })});

    sheets.append({QStringLiteral("Customers"), QStringLiteral("QBO_Customers.csv"),
                   {QStringLiteral("Customer"), QStringLiteral("Phone"), QStringLiteral("Email"),
                    QStringLiteral("Tax Resale No.")},
                   rowsOf(books.customers,
                          [](const Customer &c) { return ExportRow{c.name, c.phone, c.email, c.tax_id}; })});

    sheets.append({QStringLiteral("Suppliers"), QStringLiteral("QBO_Vendors_Suppliers.csv"),
                   {QStringLiteral("Vendor"), QStringLiteral("Contact"), QStringLiteral("Phone"),
                    QStringLiteral("Email"), QStringLiteral("Tax ID"), QStringLiteral("Terms"),
                    QStringLiteral("Open Balance")},
                   rowsOf(books.vendors, [](const Vendor &v) {
                       return ExportRow{v.name,  v.contact_person, v.phone, v.email, v.tax_id, v.payment_terms,
                                        ExportCell::amount(v.opening_balance)};
                   })});

    // The workbook names each product's category by its name, as an import
    // finds it again, and carries all else the catalogue's import reads: the
    // barcode, unit, tax rate and whether the product is taxed, and each
    // variant on a row of its own below its product (named in the Variant
    // column, with its own code, barcode, prices and stock). The CSV pack's
    // product list has none of these.
    const bool withCatalogue = layout == Layout::Workbook;
    ExportSheet products{QStringLiteral("Products and Stock"), QStringLiteral("QBO_Products_and_Services.csv"),
                         {QStringLiteral("Product/Service"), QStringLiteral("SKU")},
                         {}};
    if (withCatalogue) products.header << QStringLiteral("Category");
    products.header << QStringLiteral("Type") << QStringLiteral("Sales Price/Rate") << QStringLiteral("Purchase Cost")
                    << QStringLiteral("Quantity On Hand") << QStringLiteral("Reorder Point");
    if (withCatalogue)
        products.header << QStringLiteral("Barcode") << QStringLiteral("Unit") << QStringLiteral("Tax Rate")
                        << QStringLiteral("Taxable") << QStringLiteral("Variant");
    products.rows = [withCatalogue, &books](const RowSink &sink) {
        for (const InventoryItem &p : books.items) {
            ExportRow row{p.name, p.sku};
            if (withCatalogue) row << books.categoryNames.value(p.category_id);
            row << (p.track_inventory ? QStringLiteral("Inventory") : QStringLiteral("Service"))
                << ExportCell::amount(p.unit_price) << ExportCell::amount(p.cost_price)
                << ExportCell::quantity(p.stock_qty) << ExportCell::quantity(p.low_stock_threshold);
            if (!withCatalogue) {
                if (!sink(row)) return true;
                continue;
            }
            row << p.barcode << p.unit << ExportCell::quantity(p.tax_rate)
                << (p.is_taxable ? QStringLiteral("Yes") : QStringLiteral("No")) << QString();
            if (!sink(row)) return true;
            for (const ProductVariant &v : p.variants) {
                ExportRow variant{p.name, v.sku, QString(), QString(), ExportCell::amount(v.unit_price),
                                  ExportCell::amount(v.cost_price), ExportCell::quantity(v.stock_qty), QString(),
                                  v.barcode, QString(), QString(), QString(), v.name};
                if (!sink(variant)) return true;
            }
        }
        return true;
    };
    sheets.append(products);

    ExportSheet journal{QStringLiteral("Transactions"), QStringLiteral("QBO_Transactions_Journal.csv"),
                        {QStringLiteral("Transaction Type"), QStringLiteral("Date"), QStringLiteral("Num"),
                         QStringLiteral("Name"), QStringLiteral("Account"), QStringLiteral("Memo/Description"),
                         QStringLiteral("Amount"), QStringLiteral("Open Balance"), QStringLiteral("Due Date")},
                        {}};
    journal.rows = [&books](const RowSink &sink) {
        bool stopped = false;
        const bool read = books.forEachDocument([&](const FinancialDocument &d) {
            // The workbook is the owner's own list: every kind, labelled.
            if (d.status == QLatin1String("void") || d.doc_type == QLatin1String("financial_statement"))
                return true;
            const QString type = workbookTransactionType(d.doc_type);
            const QDateTime at = isoLocal(d.created_at);
            const ExportCell date = ExportCell::date(at.isValid() ? at.date() : QDate());
            stopped = !sink({type, date, d.doc_number, d.customer_name.isEmpty() ? kWalkIn : d.customer_name,
                             kRevenueAccount, withDocumentMark(d.notes, d), ExportCell::amount(d.grand_total),
                             ExportCell::amount(d.balanceDue()), date});
            return !stopped;
        }, /*withLines=*/false);
        if (!read) return false;
        for (const ExpenseBill &b : books.bills) {
            if (stopped) break;
            if (b.status == QLatin1String("void")) continue;
            stopped = !sink({b.record_type == QLatin1String("bill") ? QStringLiteral("Bill") : QStringLiteral("Expense"),
                             storedDay(b.expense_date), b.ref_number, b.vendor_name, b.expense_account_name, b.notes,
                             ExportCell::amount(b.total_amount), ExportCell::amount(openBillBalance(b)),
                             storedDay(b.due_date)});
        }
        return true;
    };
    if (layout == Layout::CsvPack)
        journal.rows = [&books](const RowSink &sink) { return packTransactionRows(books, sink); };
    sheets.append(journal);
    return sheets;
}

// A cell as the CSV pack writes it.
QString csvCell(const ExportCell &cell)
{
    switch (cell.kind) {
    case ExportCell::Amount:
    case ExportCell::Quantity:
        return storedNumber(cell.number);
    case ExportCell::Balance:
        return exportNumber(cell.number);
    case ExportCell::Day:
        return cell.day.isValid() ? cell.day.toString(QStringLiteral("yyyy-MM-dd")) : csvField(cell.text);
    case ExportCell::Text:
        break;
    }
    return csvField(cell.text);
}

// Text written in bounded steps through a QSaveFile: the target changes only
// once every byte is on disk.
class AtomicTextFile {
public:
    explicit AtomicTextFile(const QString &path) : m_file(path) {}
    // Unbuffered, so a write the disk refuses fails here, not unseen in a
    // buffer flushed on close.
    bool open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    void line(const QStringList &fields, QChar separator)
    {
        m_buffer += fields.join(separator).toUtf8();
        m_buffer += '\n';
        if (m_buffer.size() >= (1 << 20)) flush();
    }
    bool commit()
    {
        flush();
        if (m_failed) {
            m_file.cancelWriting();
            m_file.commit();
            return false;
        }
        return m_file.commit();
    }
    QString errorString() const { return m_file.errorString(); }
    // Leaves the target as it was (a cancelled export).
    void abandon() { m_file.cancelWriting(); }

private:
    void flush()
    {
        if (m_buffer.isEmpty() || m_failed) return;
        if (m_file.write(m_buffer) != m_buffer.size()) m_failed = true;
        m_buffer.clear();
    }
    QSaveFile m_file;
    QByteArray m_buffer;
    bool m_failed = false;
};

QString iifAccountType(const LedgerAccount &a)
{
    const QString &sub = a.sub_type;
    const QString &type = a.account_type;
    if (sub == QLatin1String("Cash") || sub == QLatin1String("Bank") || sub == QLatin1String("MobileMoney"))
        return QStringLiteral("BANK");
    if (sub == QLatin1String("AccountsReceivable")) return QStringLiteral("AR");
    if (type == QLatin1String("Asset")) return QStringLiteral("OCASSET");
    if (sub == QLatin1String("AccountsPayable")) return QStringLiteral("AP");
    if (type == QLatin1String("Liability")) return QStringLiteral("OCLIAB");
    if (type == QLatin1String("Equity")) return QStringLiteral("EQUITY");
    if (type == QLatin1String("Income")) return QStringLiteral("INC");
    if (type == QLatin1String("COGS")) return QStringLiteral("COGS");
    return QStringLiteral("EXP");
}

// One line of an IIF transaction: the first is its TRNS line, the others
// its SPL lines. Amounts in cents, a debit positive.
struct IifLine {
    QString account;
    qint64 amount = 0;
    QString memo;
    bool keepWhenZero = false; // written even at 0 (the revenue split, always written)
    QString tender;            // the tender whose money the line is (its PAYMETH), if any
    // A line of a document's item: the item as the item list names it (empty
    // for a line of free text), its quantity and unit price as stored. Its
    // QNTY takes the amount's sign, as QuickBooks writes a sale's lines.
    bool itemLine = false;
    QString item;
    double qty = 0;
    double price = 0;
};

// Where the books post a document's or bill's money, by code, and the
// account names the file gives those codes: the chart's, so that the figures
// land on the accounts the books show them on.
class IifPostings {
public:
    explicit IifPostings(const AccountingBooks &books)
        : m_accounts(books.accounts), m_costs(books.documentCosts), m_keptBack(books.creditNotesNotRestocked)
    {
        for (const LedgerAccount &a : books.accounts)
            m_names.insert(a.code, iifField(a.name)); // the later account wins a shared code, as in the books
        // Each product by the name the item list gives it (its code, else its name).
        m_items.reserve(qsizetype(books.items.size()));
        for (const InventoryItem &p : books.items) m_items.insert(p.id, iifItemName(p));
    }

    static QString iifItemName(const InventoryItem &p) { return iifField(p.sku.isEmpty() ? p.name : p.sku); }
    // The item list's name of a document line's product; empty for a free
    // line or a product no longer in the catalogue.
    QString itemName(const DocumentLineItem &line) const
    {
        return line.item_id.isEmpty() ? QString() : m_items.value(line.item_id);
    }

    // The cost of the goods a document sold or took back.
    double cost(const QString &docId) const { return m_costs.value(docId); }
    // A credit note whose goods were not put back in stock.
    bool keptBack(const QString &docId) const { return m_keptBack.contains(docId); }

    bool inChart(const QString &code) const { return m_names.contains(code); }

    // An account's name by its code. What the books post to a code the
    // chart lacks ends in owner's equity (their closing difference), and so
    // it does here.
    QString name(const QString &code) const
    {
        const auto it = m_names.constFind(code);
        if (it != m_names.constEnd()) return *it;
        const auto equity = m_names.constFind(QLatin1String(kEquityCode));
        return equity != m_names.constEnd() ? *equity : QStringLiteral("Owner's Capital & Opening Equity");
    }

    // The account a payment method brings money into or pays it from.
    QString moneyCode(const QString &method) const
    {
        return VaultDatabase::postingCodeForPaymentMethod(method, m_accounts);
    }
    // The account a tender of a sale is debited to: money held for the
    // customer (a wallet, a kept deposit) is drawn down, goods traded in went
    // into stock; any other tender brings money in.
    QString tenderCode(const QString &method) const
    {
        const QString other = nonMoneyTenderAccount(method);
        return other.isEmpty() ? moneyCode(method) : other;
    }

    static constexpr char kEquityCode[] = "3000";

private:
    const std::vector<LedgerAccount> &m_accounts;
    const QHash<QString, double> &m_costs;
    const QSet<QString> &m_keptBack;
    QHash<QString, QString> m_names;
    QHash<QString, QString> m_items; // item-list name by product id
};

QJsonObject metadataOf(const FinancialDocument &d)
{
    if (d.metadata.trimmed().isEmpty()) return {};
    return QJsonDocument::fromJson(d.metadata.toUtf8()).object();
}

// The cost of what a sale took out of stock (sign 1) or a return put back
// (sign -1), as the books keep it.
// Where each product line kept what one unit cost and those add up to the
// document's cost, the cost is written a split a product (its item, quantity
// and unit cost), so that an import gives each line its cost back.
void appendCostOfSale(std::vector<IifLine> &lines, const FinancialDocument &d, const IifPostings &at, int sign)
{
    const qint64 c = cents(at.cost(d.id)) * sign;
    if (c == 0) return;
    const QString costAccount = at.name(QLatin1String(kCostOfGoodsSoldAccountCode));
    std::vector<IifLine> byItem;
    qint64 sum = 0;
    for (const DocumentLineItem &line : d.line_items) {
        const QString item = at.itemName(line);
        const qint64 lineCost = cents(soldLineCost(line, nullptr));
        if (item.isEmpty() || lineCost <= 0) continue;
        IifLine l{costAccount, lineCost * sign, QStringLiteral("Cost of goods sold")};
        l.itemLine = true;
        l.item = item;
        l.qty = line.qty;
        l.price = line.unit_cost;
        byItem.push_back(l);
        sum += lineCost;
    }
    if (sum * sign == c)
        lines.insert(lines.end(), byItem.begin(), byItem.end());
    else
        lines.push_back({costAccount, c, QStringLiteral("Cost of goods sold")});
    lines.push_back({at.name(QStringLiteral("1200")), -c, QStringLiteral("Stock sold")});
}

// The revenue a sale's (or a return's) lines on the revenue account carry,
// written instead a split a line of the document: its item, quantity, price
// and amount, under the line's name. What the lines do not add up to (a
// discount on the whole document, a deposit that is no line, the rounding of
// a price) goes on a split of its own, so the revenue is as the books take it.
// `sign`: -1 for a sale (revenue a credit), 1 for a return.
void revenueByLine(std::vector<IifLine> &lines, const FinancialDocument &d, const IifPostings &at, int sign)
{
    if (d.line_items.isEmpty()) return;
    const QString revenue = at.name(QLatin1String(kSalesRevenueAccountCode));
    const auto first = std::find_if(lines.begin(), lines.end(), [&](const IifLine &l) { return l.account == revenue; });
    if (first == lines.end()) return;
    qint64 total = 0;
    for (const IifLine &l : lines)
        if (l.account == revenue) total += l.amount;
    std::vector<IifLine> byLine;
    qint64 sum = 0;
    for (const DocumentLineItem &line : d.line_items) {
        IifLine l{revenue, cents(line.netAmount()) * sign, line.name, true};
        l.itemLine = true;
        l.item = at.itemName(line);
        l.qty = line.qty;
        l.price = line.unit_price;
        byLine.push_back(l);
        sum += l.amount;
    }
    // A refundable deposit the lines name is held, not revenue: the line of
    // the deposit's amount that no product is, from the end.
    qint64 rest = total - sum;
    if (rest != 0)
        for (auto it = byLine.rbegin(); it != byLine.rend(); ++it)
            if (it->item.isEmpty() && it->amount == rest * -1 && it->amount != 0) {
                rest += it->amount;
                // The held split names the line, which comes back by its name.
                for (IifLine &l : lines)
                    if (l.memo == QLatin1String(kDepositHeldMemo) || l.memo == QLatin1String(kDepositReturnedMemo))
                        l.memo = heldMemo(l.memo == QLatin1String(kDepositHeldMemo) ? kDepositHeldMemo
                                                                                   : kDepositReturnedMemo,
                                          it->memo);
                byLine.erase(std::next(it).base());
                break;
            }
    if (rest != 0)
        byLine.push_back({revenue, rest, rest * sign > 0 ? QStringLiteral("Other charges") : QStringLiteral("Discount"),
                          true});
    const std::size_t at0 = std::size_t(first - lines.begin());
    std::vector<IifLine> out(lines.begin(), lines.begin() + std::ptrdiff_t(at0));
    out.insert(out.end(), byLine.begin(), byLine.end());
    for (std::size_t i = at0; i < lines.size(); ++i)
        if (lines[i].account != revenue) out.push_back(lines[i]);
    lines = std::move(out);
}

// A sale's transaction: what is owed on receivables, each tender's money on
// its own account, then revenue and output tax (a wallet top-up's money is
// held for the customer instead; a refundable deposit taken is held too).
// `offset`: what a journal-posted credit note paid on the invoice, which
// moved no money and stays receivable.
std::vector<IifLine> saleLines(const FinancialDocument &d, const QJsonObject &meta, const IifPostings &at,
                               bool invoiceType, double offset,
                               const std::vector<std::pair<QString, double>> &setOffBy = {})
{
    const qint64 grand = cents(d.grand_total);
    const qint64 tax = cents(d.tax_total);
    const bool settled = isSettledSale(d.doc_type, d.status);
    qint64 paid = settled ? grand : std::clamp(cents(d.amountPaid()), qint64(0), std::max(grand, qint64(0)));
    const QString receivable = at.name(QLatin1String(kReceivablesAccountCode));
    const bool split = isSplitTender(d.payment_method);
    // The money in, leg by leg as the books take it: the legs in order up to
    // what is paid, the rest as the document's own method.
    const bool byLegs = !mixedTenderLegs(meta).empty();
    std::vector<std::pair<QString, qint64>> legs;
    qint64 left = paid;
    for (const TenderLeg &leg : paymentLegs(d.payment_method, double(paid) / 100.0, meta)) {
        const qint64 part = std::min(cents(leg.amount), left);
        if (part <= 0) continue;
        legs.emplace_back(leg.method.trimmed(), part);
        left -= part;
    }
    if (left > 0) legs.emplace_back(d.payment_method.trimmed(), left);
    // The set-off stays owed. Where it would leave the very account the
    // payment came into, it is simply no payment; otherwise (a split, a
    // wallet) it leaves the money account of the tender it was recorded
    // under, as the books take it.
    const QString setOffTender = byLegs ? QString::fromLatin1(kCreditNoteSetOffTender) : d.payment_method;
    qint64 setOff = std::max(cents(offset), qint64(0));
    qint64 netted = 0;
    if (!split && at.tenderCode(setOffTender) == at.moneyCode(setOffTender))
        for (auto &[method, part] : legs) {
            if (method.compare(setOffTender.trimmed(), Qt::CaseInsensitive) != 0) continue;
            const qint64 take = std::min(setOff - netted, part);
            part -= take;
            netted += take;
        }
    paid -= netted;
    setOff -= netted;

    // What each credit note paid stays owed on a split of its own that
    // names the note, so an import sets the note against this invoice again.
    std::vector<std::pair<QString, qint64>> notes;
    for (const auto &[number, amount] : setOffBy) notes.emplace_back(number, cents(amount));
    const auto named = [&](qint64 amount, std::vector<IifLine> &out) {
        qint64 done = 0;
        for (auto &[number, left] : notes) {
            const qint64 part = std::min(left, amount - done);
            if (part <= 0) continue;
            out.push_back({receivable, part, heldMemo(kSetOffByCreditNoteMemo, number)});
            left -= part;
            done += part;
        }
        return done;
    };
    std::vector<IifLine> nettedLines;
    const qint64 nettedNamed = named(netted, nettedLines);
    std::vector<IifLine> lines;
    if (invoiceType || netted > 0)
        lines.push_back({receivable, grand - paid - nettedNamed, QStringLiteral("Amount owed"), true});
    lines.insert(lines.end(), nettedLines.begin(), nettedLines.end());
    for (const auto &[method, part] : legs)
        if (part > 0) lines.push_back({at.name(at.tenderCode(method)), part, method, lines.empty(), method});
    if (lines.empty())
        lines.push_back({at.name(at.tenderCode(d.payment_method)), 0, d.payment_method.trimmed(), true,
                         d.payment_method.trimmed()});
    if (setOff > 0) {
        lines.push_back({at.name(at.moneyCode(setOffTender)), -setOff, QStringLiteral("Set off by a credit note")});
        const qint64 byNote = named(setOff, lines);
        if (setOff > byNote)
            lines.push_back({receivable, setOff - byNote, QStringLiteral("Set off by a credit note")});
    }

    const QString held = at.name(QLatin1String(kHeldForCustomersAccountCode));
    if (meta.value(QLatin1String("wallet_deposit")) == QJsonValue(true)) {
        // Money paid into the customer's wallet is no sale: it is held for them.
        lines.push_back({held, -grand, QStringLiteral("Wallet top-up held"), true});
        return lines;
    }
    const qint64 deposit = cents(depositPart(meta));
    lines.push_back({at.name(QLatin1String(kSalesRevenueAccountCode)), -(grand - tax - deposit),
                     QStringLiteral("Sales Revenue"), true});
    lines.push_back({at.name(QLatin1String(kTaxPayableAccountCode)), -tax, QStringLiteral("Output VAT")});
    lines.push_back({held, -deposit, QString::fromLatin1(kDepositHeldMemo)});
    appendCostOfSale(lines, d, at, 1);
    return lines;
}

// A credit note's transaction: its money leaves the account it was refunded
// from (or comes off what the customer owes, or is held in their wallet);
// revenue and output tax are given back, and a deposit handed back comes out
// of what is held.
std::vector<IifLine> creditNoteLines(const FinancialDocument &d, const QJsonObject &meta, const IifPostings &at)
{
    const qint64 grand = cents(d.grand_total);
    const qint64 tax = cents(d.tax_total);
    const qint64 deposit = cents(depositPart(meta));
    const QString refund = meta.value(QLatin1String("refund_method")).toString().trimmed();
    QString from;
    if (refund.isEmpty() || refundsToAccount(refund))
        from = QLatin1String(kReceivablesAccountCode);
    else if (refundsToWallet(refund) || drawsHeldMoney(refund))
        from = QLatin1String(kHeldForCustomersAccountCode);
    else
        from = at.moneyCode(refund);
    std::vector<IifLine> lines{
        {at.name(from), -grand, refund, true},
        {at.name(QLatin1String(kSalesRevenueAccountCode)), grand - tax - deposit, QStringLiteral("Sales Revenue"), true},
        {at.name(QLatin1String(kTaxPayableAccountCode)), tax, QStringLiteral("Output VAT")},
        {at.name(QLatin1String(kHeldForCustomersAccountCode)), deposit, QString::fromLatin1(kDepositReturnedMemo)}};
    // Goods given back return to stock at what they cost.
    if (!at.keptBack(d.id)) appendCostOfSale(lines, d, at, -1);
    return lines;
}

// An expense's or bill's transaction: what is still owed on payables, what
// was paid from the account that paid it, the expense net of input tax on
// its account (or "6000" when the chart lacks it), the input tax.
std::vector<IifLine> billLines(const ExpenseBill &b, const IifPostings &at, bool billType, const QString &memo)
{
    const qint64 total = cents(b.total_amount);
    const qint64 tax = std::abs(b.tax_amount) > 0.001 ? cents(b.tax_amount) : 0;
    // As the books count them: the paid part and the rest, each only above 0.
    const qint64 counted = b.status == QLatin1String("paid")
                               ? total
                               : std::min(total, std::max(cents(b.amount_paid), qint64(0)));
    const qint64 paid = std::max(counted, qint64(0));
    const qint64 owed = std::max(total - counted, qint64(0));
    const QString source = at.inChart(b.paid_from_account_code) ? b.paid_from_account_code
                                                                 : at.moneyCode(b.payment_method);
    const QString expense = at.inChart(b.expense_account_code) ? b.expense_account_code : QStringLiteral("6000");
    const IifLine payable{at.name(QStringLiteral("2000")), -owed, QStringLiteral("Amount owed"), billType};
    const IifLine money{at.name(source), -paid, b.payment_method.trimmed(), !billType};
    std::vector<IifLine> lines;
    if (billType)
        lines = {payable, money};
    else
        lines = {money, payable};
    lines.push_back({at.name(expense), total - tax, memo, true});
    lines.push_back({at.name(QLatin1String(kTaxPayableAccountCode)), tax, QStringLiteral("Input VAT")});
    return lines;
}

// A general journal entry's transaction: each line on its account, debit
// less credit. Lines on codes the chart lacks, and whatever the entry does
// not balance by, end in owner's equity, as in the books.
std::vector<IifLine> journalLines(const JournalEntry &j, const IifPostings &at)
{
    std::vector<IifLine> lines;
    qint64 sum = 0;
    for (const JournalLine &l : j.lines) {
        const qint64 amount = cents(l.debit) - cents(l.credit);
        if (amount == 0) continue;
        lines.push_back({at.name(l.account_code), amount, l.memo, lines.empty()});
        sum += amount;
    }
    if (sum != 0) lines.push_back({at.name(QLatin1String(IifPostings::kEquityCode)), -sum,
                                   QStringLiteral("Out of balance")});
    return lines;
}

// Who a sale's transaction names: the tender the document was paid (or a
// credit memo refunded) by, as QuickBooks' PAYMETH, and the member who made
// it, as its REP; our own import takes both back.
struct IifSaleBy {
    QString method;
    QString seller;
};

QString sellerOf(const QJsonObject &meta)
{
    return meta.value(QLatin1String(kSaleCashierNameKey)).toString().trimmed();
}

// The journals that hold the money of receipts paid ahead: each journal of
// two lines, the money in on the tender's account and as much held on the
// unearned account. A receipt claims the one of its amount and accounts made
// nearest its own moment (they are written in one write); each is claimed
// once.
class PaidAheadJournals {
public:
    PaidAheadJournals(const std::vector<JournalEntry> &journals, const IifPostings &at) : m_at(at)
    {
        for (const JournalEntry &j : journals) {
            const JournalLine *in = nullptr, *held = nullptr;
            int moved = 0;
            for (const JournalLine &l : j.lines) {
                if (cents(l.debit) == 0 && cents(l.credit) == 0) continue;
                ++moved;
                if (cents(l.debit) > 0 && cents(l.credit) == 0) in = &l;
                if (cents(l.credit) > 0 && cents(l.debit) == 0) held = &l;
            }
            if (moved != 2 || !in || !held || cents(in->debit) != cents(held->credit)) continue;
            m_byKey[key(in->account_code, held->account_code, cents(in->debit))].push_back(&j);
        }
    }

    const JournalEntry *claim(const FinancialDocument &d, const QJsonObject &meta)
    {
        QString unearned = meta.value(QLatin1String("unearned_liability_account")).toString().trimmed();
        if (unearned.isEmpty()) unearned = QLatin1String(kHeldForCustomersAccountCode);
        const auto it = m_byKey.find(key(m_at.moneyCode(d.payment_method), unearned, cents(d.grand_total)));
        if (it == m_byKey.end()) return nullptr;
        const QDateTime made = isoLocal(d.created_at);
        const JournalEntry *best = nullptr;
        qint64 bestGap = 0;
        for (const JournalEntry *j : *it) {
            if (m_claimed.contains(j)) continue;
            const QDateTime at = isoLocal(j->created_at);
            const qint64 gap = made.isValid() && at.isValid() ? std::llabs(made.msecsTo(at))
                                                              : std::numeric_limits<qint64>::max();
            if (!best || gap < bestGap) {
                best = j;
                bestGap = gap;
            }
        }
        if (best) m_claimed.insert(best);
        return best;
    }

private:
    static QString key(const QString &in, const QString &held, qint64 amount)
    {
        return in.trimmed() + QLatin1Char('|') + held.trimmed() + QLatin1Char('|') + QString::number(amount);
    }
    const IifPostings &m_at;
    QHash<QString, std::vector<const JournalEntry *>> m_byKey;
    QSet<const JournalEntry *> m_claimed;
};

// A receipt paid ahead: its money in on the tender's account, held on the
// unearned account under the memo our import knows it by.
// The held split names the receipt's line when it has one.
std::vector<IifLine> paidAheadLines(const JournalEntry &j, const FinancialDocument &d, const IifPostings &at)
{
    const QString line = d.line_items.size() == 1 ? d.line_items.front().name : QString();
    std::vector<IifLine> lines;
    for (const JournalLine &l : j.lines)
        if (cents(l.debit) > 0) lines.push_back({at.name(l.account_code), cents(l.debit), l.memo, true});
    for (const JournalLine &l : j.lines)
        if (cents(l.credit) > 0)
            lines.push_back({at.name(l.account_code), -cents(l.credit), heldMemo(kPaidAheadMemo, line), true});
    return lines;
}

// The CSV pack's transactions list: each document as the books take it, a
// sale on revenue, a deposit (money held for the customer, or paid ahead)
// on the account that holds it, a credit memo as a return (a negative
// amount); the bills and expenses; then, as journal entries, each document's
// cost of goods, the opening stock, the pay and every general journal entry
// the books post, one row per account moved (each entry's rows add up to
// nothing). A journal a document's row already shows (a credit note's, a
// receipt paid ahead's) is not listed again.
bool packTransactionRows(const AccountingBooks &books, const RowSink &sink)
{
    const IifPostings at(books);
    QHash<QString, const JournalEntry *> journalByNumber;
    for (const JournalEntry &j : books.journals) journalByNumber.insert(j.entry_number, &j);
    QSet<const JournalEntry *> carried;
    PaidAheadJournals paidAhead(books.journals, at);
    const QString revenue = at.name(QLatin1String(kSalesRevenueAccountCode));
    const QString held = at.name(QLatin1String(kHeldForCustomersAccountCode));
    const QString journalType = QStringLiteral("Journal Entry");
    bool stopped = false;
    auto put = [&](const ExportRow &row) {
        if (!stopped && !sink(row)) stopped = true;
        return !stopped;
    };
    auto journalRow = [&](const ExportCell &date, const QString &number, const QString &name, const QString &account,
                          const QString &memo, qint64 amount) {
        if (amount == 0) return true;
        return put({journalType, date, number, name, account, memo, ExportCell::amount(double(amount) / 100.0),
                    ExportCell::amount(0), date});
    };
    const ExportCell today = ExportCell::date(books.today);

    const bool read = books.forEachDocument([&](const FinancialDocument &d) {
        const QJsonObject meta = metadataOf(d);
        const bool deferred = !meta.value(QLatin1String("deferred_schedule_id")).toString().isEmpty();
        const SaleKind kind = saleKind(d);
        if (kind == SaleKind::None) return true;
        const QDateTime made = isoLocal(d.created_at);
        const ExportCell date = ExportCell::date(made.isValid() ? made.date() : QDate());
        const QString name = d.customer_name.isEmpty() ? kWalkIn : d.customer_name;
        const QString memo = withDocumentMark(d.notes, d);
        const qint64 grand = cents(d.grand_total);
        const ExportCell open = ExportCell::amount(d.balanceDue());
        const QString saleType = kind == SaleKind::CreditMemo             ? QStringLiteral("Credit Memo")
                                 : d.doc_type == QLatin1String("invoice") ? QStringLiteral("Invoice")
                                                                          : QStringLiteral("Sales Receipt");
        const int sign = kind == SaleKind::CreditMemo ? -1 : 1;
        // The document's amount as stored when the row is all of it.
        auto documentRow = [&](const QString &type, const QString &account, qint64 amount) {
            const double figure = amount == grand ? d.grand_total : double(amount) / 100.0;
            return put({type, date, d.doc_number, name, account, memo, ExportCell::amount(sign * figure), open, date});
        };
        // What part of the document is money held for the customer, and on
        // which account; the rest is the sale (or the return).
        qint64 heldPart = 0;
        QString heldOn = held;
        if (deferred && kind == SaleKind::Sale) {
            if (const JournalEntry *j = paidAhead.claim(d, meta)) {
                carried.insert(j);
                heldPart = grand;
                QString code = meta.value(QLatin1String("unearned_liability_account")).toString().trimmed();
                if (!code.isEmpty()) heldOn = at.name(code);
            }
        } else if (meta.value(QLatin1String("wallet_deposit")) == QJsonValue(true) && kind == SaleKind::Sale) {
            heldPart = grand;
        } else {
            heldPart = std::clamp(cents(depositPart(meta)), qint64(0), std::max(grand, qint64(0)));
        }
        if (kind == SaleKind::CreditMemo && books.journalPostedCreditNotes.contains(d.id))
            if (const JournalEntry *j = journalByNumber.value(books.creditNoteJournals.value(d.id))) carried.insert(j);
        const qint64 salePart = grand - heldPart;
        const QString depositType =
            kind == SaleKind::CreditMemo ? QStringLiteral("Deposit Refund") : QStringLiteral("Deposit Receipt");
        if (heldPart > 0 && salePart == 0) {
            // All of it held: the document is the deposit (a receipt, so our
            // import brings it back as the document it is).
            if (!documentRow(kind == SaleKind::CreditMemo ? saleType : depositType, heldOn, heldPart)) return false;
        } else {
            if (!documentRow(saleType, revenue, salePart)) return false;
            if (heldPart > 0 &&
                !put({kind == SaleKind::CreditMemo ? QStringLiteral("Deposit Refund") : QStringLiteral("Deposit"),
                      date, d.doc_number, name, heldOn, memo, ExportCell::amount(sign * double(heldPart) / 100.0),
                      ExportCell::amount(0), date}))
                return false;
        }
        // The cost of the goods it sold, or that came back to stock.
        if (kind == SaleKind::CreditMemo && at.keptBack(d.id)) return true;
        const qint64 c = cents(at.cost(d.id)) * sign;
        const QString costMemo =
            kind == SaleKind::CreditMemo ? QStringLiteral("Goods returned to stock") : QStringLiteral("Cost of goods sold");
        return journalRow(date, d.doc_number, name, at.name(QLatin1String(kCostOfGoodsSoldAccountCode)), costMemo, c) &&
               journalRow(date, d.doc_number, name, at.name(QLatin1String(kInventoryAccountCode)), costMemo, -c);
    }, /*withLines=*/false);
    if (!read && !stopped) return false;
    for (const ExpenseBill &b : books.bills) {
        if (stopped) return true;
        if (b.status == QLatin1String("void")) continue;
        put({b.record_type == QLatin1String("bill") ? QStringLiteral("Bill") : QStringLiteral("Expense"),
             storedDay(b.expense_date), b.ref_number, b.vendor_name, b.expense_account_name, b.notes,
             ExportCell::amount(b.total_amount), ExportCell::amount(openBillBalance(b)), storedDay(b.due_date)});
    }
    // The stock the shop started with, and the stock moves no record posts.
    if (const qint64 opening = cents(books.openingStock); opening != 0) {
        journalRow(today, QString::fromLatin1(kOpeningStockNumber), QString(),
                   at.name(QLatin1String(kInventoryAccountCode)), QStringLiteral("Opening stock"), opening);
        journalRow(today, QString::fromLatin1(kOpeningStockNumber), QString(),
                   at.name(QLatin1String(IifPostings::kEquityCode)), QStringLiteral("Opening equity"), -opening);
    }
    for (const auto &[code, amount] : books.stockCounterparts)
        if (const qint64 moved = cents(amount); moved != 0) {
            journalRow(today, QStringLiteral("STOCK-MOVES-") + code, QString(),
                       at.name(QLatin1String(kInventoryAccountCode)), QStringLiteral("Stock moves"), moved);
            journalRow(today, QStringLiteral("STOCK-MOVES-") + code, QString(), at.name(code),
                       QStringLiteral("Stock moves"), -moved);
        }
    // Pay once paid: the gross is wages, the net left the bank, the
    // deductions are owed to the authorities.
    for (const PayrollPayment &p : books.payroll) {
        if (stopped) return true;
        const qint64 net = cents(p.net_pay), deductions = cents(p.deductions);
        if (p.paid_at.trimmed().isEmpty() || net + deductions <= 0) continue;
        const QDateTime paidAt = isoLocal(p.paid_at);
        const ExportCell date = ExportCell::date(paidAt.isValid() ? paidAt.date() : books.today);
        const QString number = QStringLiteral("PAY-") + p.pay_period;
        journalRow(date, number, p.staff_name, at.name(QStringLiteral("6200")), QStringLiteral("Gross pay"),
                   net + deductions);
        journalRow(date, number, p.staff_name, at.name(QStringLiteral("1010")), QStringLiteral("Net pay"), -net);
        journalRow(date, number, p.staff_name, at.name(QStringLiteral("2200")), QStringLiteral("Deductions"),
                   -deductions);
    }
    for (const JournalEntry &j : books.journals) {
        if (stopped) return true;
        if (carried.contains(&j)) continue;
        QDate on = QDate::fromString(j.entry_date.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!on.isValid()) on = isoLocal(j.created_at).date();
        if (!on.isValid()) on = books.today;
        for (const IifLine &l : journalLines(j, at))
            journalRow(ExportCell::date(on), j.entry_number, QString(), l.account,
                       l.memo.isEmpty() ? j.memo : l.memo, l.amount);
    }
    return true;
}

} // namespace

QString exportNumber(double value)
{
    // Round first so a tiny negative does not print as "-0.00".
    const double rounded = std::round(value * 100.0) / 100.0;
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', 2);
}

QString storedNumber(double value)
{
    if (!std::isfinite(value) || value == 0.0) return QStringLiteral("0.00");
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0) text += QStringLiteral(".00");
    else if (text.size() - point == 2) text += QLatin1Char('0');
    return text;
}

QString unitCostNumber(double value)
{
    // An average cost is rarely whole cents: all of it goes, so the stock's
    // value (quantity times cost) reads back as the books hold it.
    return storedNumber(value);
}

QString iifField(const QString &text)
{
    QString out = text;
    for (QChar &ch : out)
        if (ch == u'\t' || ch == u'\r' || ch == u'\n') ch = u' ';
    return spreadsheetSafeText(out.trimmed());
}

QStringList accountingCsvPackFileNames()
{
    return {QStringLiteral("QBO_Chart_of_Accounts.csv"), QStringLiteral("QBO_Customers.csv"),
            QStringLiteral("QBO_Vendors_Suppliers.csv"), QStringLiteral("QBO_Products_and_Services.csv"),
            QStringLiteral("QBO_Transactions_Journal.csv")};
}

namespace {

// The customer credit notes whose journal is on record: the books post those
// from the journal, not from the document; and what such a note paid on an
// invoice moved no money, so it stays receivable on the invoice (the
// journal takes it off). The same reading as the books'.
void readCreditNotePostings(VaultDatabase &vault, const QString &tenant, AccountingBooks *books)
{
    QSet<QString> journalNumbers;
    for (const JournalEntry &j : books->journals) journalNumbers.insert(j.entry_number);
    for (const CustomerCreditNote &note : vault.loadCustomerCreditNotes(tenant)) {
        if (note.doc_id.isEmpty() || note.journal_number.isEmpty() || !journalNumbers.contains(note.journal_number))
            continue;
        books->journalPostedCreditNotes.insert(note.doc_id);
        books->creditNoteJournals.insert(note.doc_id, note.journal_number);
        if (note.settlement_mode == QLatin1String("credit_wallet") || note.linked_invoice_number.trimmed().isEmpty())
            continue;
        FinancialDocument noteDoc, invoice;
        if (!vault.findDocument(tenant, note.doc_id, &noteDoc) || noteDoc.status == QLatin1String("void") ||
            !vault.findDocumentByNumber(tenant, note.linked_invoice_number.trimmed(), &invoice))
            continue;
        if (invoice.doc_type != QLatin1String("invoice") || invoice.status == QLatin1String("void") ||
            !metadataOf(invoice).value(QLatin1String("deferred_schedule_id")).toString().isEmpty())
            continue;
        const double offset =
            noteDoc.grand_total - std::max(metadataOf(noteDoc).value(QLatin1String("account_credit")).toDouble(), 0.0);
        if (offset > 0.001) {
            books->creditNoteOffsets[invoice.id] += offset;
            books->creditNotesSetOff[invoice.id].emplace_back(noteDoc.doc_number, offset);
        }
    }
}

} // namespace

bool mayExportBooks(VaultDatabase &vault, QString *error)
{
    if (permissionLevel(vault.currentPermissions(), QStringLiteral("accounting.quickbooks")) >= ViewOnly) return true;
    if (error) *error = QStringLiteral("Your current role has no access to QuickBooks Import & Export");
    return false;
}

bool readCheckedAccountingBooks(VaultDatabase &vault, AccountingBooks *out, QString *error)
{
    const quint64 faultsBefore = failedSqlStepsOnThisThread();
    const QString tenant = vault.currentTenantId();
    // The reader lives as long as the books: their documents are read
    // through it when the writer takes them.
    auto reader = std::make_shared<ReadConnection>(vault);
    AccountingBooks books;
    {
        // The balances come from the vault's own running totals; taken under
        // its lock while the reader begins, no sale commits between the two,
        // so the balances and the rows are of one moment.
        QMutexLocker lock(&vault.mutex());
        if (!reader->begin()) {
            if (error) *error = kBooksUnreadable;
            return false;
        }
        books.accounts = vault.computeAccountBalances(tenant);
        books.openingStock = vault.openingStockValue(tenant);
        books.stockCounterparts = vault.stockCounterparts(tenant);
        books.today = vault.clock().currentUtc().toLocalTime().date();
        // The journals, and which credit notes they post, of the same moment
        // as the balances.
        books.journals = vault.listJournalEntries(tenant);
        books.payroll = vault.listPayrollPayments(tenant);
        // By their paths, as the catalogue's import finds them again.
        books.categoryNames = categoryPathsById(vault.listInventoryCategories(tenant));
        readCreditNotePostings(vault, tenant, &books);
        for (const CustomerCreditNote &note : vault.loadCustomerCreditNotes(tenant))
            if (!note.restock_inventory && !note.doc_id.isEmpty()) books.creditNotesNotRestocked.insert(note.doc_id);
    }
    {
        // The cost of goods kept beside each document, in the reader's moment.
        SqlStatement costs(reader->handle(), "SELECT id, cost_total FROM documents WHERE tenant_id = ? AND "
                                             "cost_total <> 0;");
        costs.bind(1, tenant);
        while (costs.next()) books.documentCosts.insert(costs.text(0), costs.real(1));
    }
    BusinessRows rows;
    if (!vault.readBooksRows(*reader, tenant, &rows) || failedSqlStepsOnThisThread() != faultsBefore) {
        if (error) *error = kBooksUnreadable;
        return false;
    }
    books.customers = std::move(rows.customers);
    books.vendors = std::move(rows.vendors);
    books.items = std::move(rows.inventory);
    books.bills = std::move(rows.expenses);
    VaultDatabase *source = &vault;
    books.forEachDocument = [source, reader, tenant](const std::function<bool(const FinancialDocument &)> &visit,
                                                     bool withLines) {
        const quint64 before = failedSqlStepsOnThisThread();
        const bool read = source->forEachDocument(
            *reader, tenant, [&visit](FinancialDocument &&doc) { return visit(doc); }, withLines);
        return read && failedSqlStepsOnThisThread() == before;
    };
    if (out) *out = std::move(books);
    return true;
}

bool readAccountingBooks(VaultDatabase &vault, AccountingBooks *out, QString *error)
{
    return mayExportBooks(vault, error) && readCheckedAccountingBooks(vault, out, error);
}

bool exportAccountingWorkbookXlsx(VaultDatabase &vault, const QString &path, QString *error)
{
    AccountingBooks books;
    return readAccountingBooks(vault, &books, error) && writeAccountingWorkbookXlsx(books, path, error);
}

bool writeAccountingWorkbookXlsx(const AccountingBooks &books, const QString &path, QString *error,
                                 const ExportGoOn &goOn)
{
    if (!goesOn(goOn, QStringLiteral("Preparing the workbook..."))) return cancelled(error);
    const QList<ExportSheet> sheets = gatherSheets(books, Layout::Workbook);

    // The library writes the package itself; it goes to a temporary file
    // beside the target, which replaces the target only when complete.
    const QFileInfo target(path);
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.') +
                         QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    const QByteArray tempName = QFile::encodeName(temp);
    auto fail = [&](const QString &reason) {
        QFile::remove(temp);
        if (error) *error = QStringLiteral("Could not write Excel file %1: %2").arg(path, reason);
        return false;
    };

    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows stream to disk as they are written
    lxw_workbook *book = workbook_new_opt(tempName.constData(), &options);
    if (!book) return fail(QStringLiteral("the workbook could not be started"));
    // Amounts are numbers a spreadsheet sums, shown with two decimals;
    // quantities plain numbers; days date cells.
    lxw_format *amountFormat = workbook_add_format(book);
    format_set_num_format(amountFormat, "#,##0.00");
    lxw_format *dayFormat = workbook_add_format(book);
    format_set_num_format(dayFormat, "yyyy-mm-dd");
    lxw_error written = LXW_NO_ERROR;
    bool stopped = false;
    bool unreadable = false;
    for (const ExportSheet &sheet : sheets) {
        if (!goesOn(goOn, QStringLiteral("Writing %1...").arg(sheet.title))) {
            stopped = true;
            break;
        }
        lxw_worksheet *ws = workbook_add_worksheet(book, sheet.title.toUtf8().constData());
        if (!ws) {
            written = LXW_ERROR_CREATING_TMPFILE;
            break;
        }
        auto writeText = [&](lxw_row_t r, lxw_col_t c, const QString &text) {
            if (text.isEmpty()) return;
            // Excel holds at most 32,767 characters in a cell.
            const QByteArray utf8 = text.left(32767).toUtf8();
            written = worksheet_write_string(ws, r, c, utf8.constData(), nullptr);
        };
        auto writeRow = [&](lxw_row_t r, const ExportRow &cells) {
            for (int c = 0; c < cells.size() && written == LXW_NO_ERROR; ++c) {
                const ExportCell &cell = cells.at(c);
                const lxw_col_t col = lxw_col_t(c);
                switch (cell.kind) {
                case ExportCell::Amount:
                case ExportCell::Balance:
                case ExportCell::Quantity: {
                    // A stored figure goes as it is stored (the cell shows
                    // two decimals, it holds them all); a balance the books
                    // work out goes to the cent, as they show it.
                    const double v = cell.kind == ExportCell::Balance ? std::round(cell.number * 100.0) / 100.0
                                                                      : cell.number;
                    if (std::isfinite(v))
                        written = worksheet_write_number(ws, r, col, v == 0.0 ? 0.0 : v,
                                                         cell.kind == ExportCell::Quantity ? nullptr : amountFormat);
                    break;
                }
                case ExportCell::Day:
                    if (cell.day.isValid() && cell.day.year() >= 1900 && cell.day.year() <= 9999) {
                        lxw_datetime at{cell.day.year(), cell.day.month(), cell.day.day(), 0, 0, 0.0};
                        written = worksheet_write_datetime(ws, r, col, &at, dayFormat);
                    } else {
                        writeText(r, col, cell.text);
                    }
                    break;
                case ExportCell::Text:
                    writeText(r, col, cell.text);
                    break;
                }
            }
        };
        ExportRow header;
        for (const QString &h : sheet.header) header << h;
        writeRow(0, header);
        int r = 0;
        const bool read = sheet.rows([&](const ExportRow &cells) {
            if (r % kRowsPerStep == kRowsPerStep - 1 && !goesOn(goOn, QStringLiteral("Writing %1...").arg(sheet.title)))
                stopped = true;
            writeRow(lxw_row_t(r + 1), cells);
            ++r;
            return written == LXW_NO_ERROR && !stopped;
        });
        if (!read && !stopped && written == LXW_NO_ERROR) unreadable = true;
        if (written != LXW_NO_ERROR || stopped || unreadable) break;
    }
    const lxw_error closed = workbook_close(book);
    if (stopped || !goesOn(goOn, QStringLiteral("Saving the workbook..."))) {
        QFile::remove(temp);
        return cancelled(error);
    }
    if (unreadable) {
        QFile::remove(temp);
        if (error) *error = kBooksUnreadable;
        return false;
    }
    if (written != LXW_NO_ERROR) return fail(QString::fromUtf8(lxw_strerror(written)));
    if (closed != LXW_NO_ERROR) return fail(QString::fromUtf8(lxw_strerror(closed)));
    if (std::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

bool exportAccountingIif(VaultDatabase &vault, const QString &path, QString *error)
{
    AccountingBooks books;
    return readAccountingBooks(vault, &books, error) && writeAccountingIif(books, path, error);
}

bool writeAccountingIif(const AccountingBooks &books, const QString &path, QString *error, const ExportGoOn &goOn)
{
    if (!goesOn(goOn, QStringLiteral("Writing the IIF file..."))) return cancelled(error);
    AtomicTextFile out(path);
    if (!out.open()) {
        if (error) *error = QStringLiteral("Could not open file for writing: %1 (%2)").arg(path, out.errorString());
        return false;
    }
    // Every so many lines the person may have pressed Cancel.
    qint64 lines = 0;
    bool stopped = false;
    auto row = [&](const QStringList &fields) {
        out.line(fields, u'\t');
        if (++lines % kRowsPerStep == 0 && !stopped && !goesOn(goOn, QStringLiteral("Writing the IIF file...")))
            stopped = true;
    };

    row({QStringLiteral("!ACCNT"), QStringLiteral("NAME"), QStringLiteral("ACCNTTYPE"), QStringLiteral("ACCNUM"),
         QStringLiteral("OBAMOUNT")});
    for (const LedgerAccount &a : books.accounts)
        row({QStringLiteral("ACCNT"), iifField(a.name), iifAccountType(a), iifField(a.code),
             storedNumber(a.opening_balance)});

    row({QStringLiteral("!CUST"), QStringLiteral("NAME"), QStringLiteral("COMPANYNAME"), QStringLiteral("PHONE1"),
         QStringLiteral("EMAIL"), QStringLiteral("RESALENUM")});
    for (const Customer &c : books.customers)
        row({QStringLiteral("CUST"), iifField(c.name), iifField(c.name), iifField(c.phone), iifField(c.email),
             iifField(c.tax_id)});

    row({QStringLiteral("!VEND"), QStringLiteral("NAME"), QStringLiteral("PRINTAS"), QStringLiteral("CONT1"),
         QStringLiteral("PHONE1"), QStringLiteral("EMAIL"), QStringLiteral("TAXID"), QStringLiteral("TERMS"),
         QStringLiteral("OBAMOUNT")});
    for (const Vendor &v : books.vendors)
        row({QStringLiteral("VEND"), iifField(v.name), iifField(v.name), iifField(v.contact_person), iifField(v.phone),
             iifField(v.email), iifField(v.tax_id), iifField(v.payment_terms), storedNumber(v.opening_balance)});

    row({QStringLiteral("!INVITEM"), QStringLiteral("NAME"), QStringLiteral("INVITEMTYPE"), QStringLiteral("DESC"),
         QStringLiteral("ACCNT"), QStringLiteral("ASSETACCNT"), QStringLiteral("COGSACCNT"), QStringLiteral("PRICE"),
         QStringLiteral("COST"), QStringLiteral("QNTY"), QStringLiteral("TAXABLE"), QStringLiteral("REORDERPT")});
    for (const InventoryItem &p : books.items)
        row({QStringLiteral("INVITEM"), IifPostings::iifItemName(p),
             p.track_inventory ? QStringLiteral("INVENTORY") : QStringLiteral("SERV"), iifField(p.name),
             kRevenueAccount, QStringLiteral("Merchandise Inventory Asset"),
             QStringLiteral("Cost of Goods Sold (Purchases)"), storedNumber(p.unit_price), unitCostNumber(p.cost_price),
             storedNumber(p.stock_qty), p.is_taxable ? QStringLiteral("Y") : QStringLiteral("N"),
             storedNumber(p.low_stock_threshold)});

    row({QStringLiteral("!TRNS"), QStringLiteral("TRNSTYPE"), QStringLiteral("DATE"), QStringLiteral("ACCNT"),
         QStringLiteral("NAME"), QStringLiteral("AMOUNT"), QStringLiteral("DOCNUM"), QStringLiteral("MEMO"),
         QStringLiteral("PAYMETH"), QStringLiteral("REP")});
    row({QStringLiteral("!SPL"), QStringLiteral("TRNSTYPE"), QStringLiteral("DATE"), QStringLiteral("ACCNT"),
         QStringLiteral("NAME"), QStringLiteral("AMOUNT"), QStringLiteral("QNTY"), QStringLiteral("PRICE"),
         QStringLiteral("INVITEM"), QStringLiteral("MEMO"), QStringLiteral("PAYMETH")});
    row({QStringLiteral("!ENDTRNS")});

    const IifPostings at(books);
    // One transaction: the first line is the TRNS line, the others its
    // splits; lines of 0 are left out unless kept. The lines add up to
    // nothing (each maker balances to the cent).
    auto transaction = [&](const QString &type, const QString &date, const QString &name, const QString &number,
                           const QString &memo, const std::vector<IifLine> &lines, const IifSaleBy &by = {}) {
        bool first = true;
        for (const IifLine &l : lines) {
            if (!first && l.amount == 0 && !l.keepWhenZero) continue;
            if (first) {
                QStringList trns{QStringLiteral("TRNS"), type, date, l.account, name, centsText(l.amount), number, memo};
                trns << (l.tender.isEmpty() ? by.method : iifField(l.tender)) << by.seller;
                row(trns);
                first = false;
                continue;
            }
            QStringList spl{QStringLiteral("SPL"), type, date, l.account, name, centsText(l.amount)};
            if (l.itemLine)
                spl << storedNumber(l.amount < 0 ? -l.qty : l.qty) << storedNumber(l.price) << l.item;
            else
                spl << (l.amount < 0 ? QStringLiteral("-1") : QStringLiteral("1")) << centsText(std::llabs(l.amount))
                    << QString();
            spl << iifField(l.memo) << iifField(l.tender);
            row(spl);
        }
        if (first) return;
        // What the lines leave over (a figure the books could not place, as a
        // bill of a negative total) ends in owner's equity, as in the books.
        qint64 sum = 0;
        for (const IifLine &l : lines) sum += l.amount;
        if (sum != 0)
            row({QStringLiteral("SPL"), type, date, at.name(QLatin1String(IifPostings::kEquityCode)), name,
                 centsText(-sum), sum > 0 ? QStringLiteral("-1") : QStringLiteral("1"), centsText(std::llabs(sum)),
                 QString(), QStringLiteral("Out of balance"), QString()});
        row({QStringLiteral("ENDTRNS")});
    };

    // The journals by number, and those a document's transaction carries
    // (a credit note's, a receipt paid ahead's), which are not written again.
    QHash<QString, const JournalEntry *> journalByNumber;
    for (const JournalEntry &j : books.journals) journalByNumber.insert(j.entry_number, &j);
    QSet<const JournalEntry *> carried;
    PaidAheadJournals paidAhead(books.journals, at);

    // The stock the shop started with, as the books hold it: on inventory
    // against opening equity (the accounts' and suppliers' openings are
    // their OBAMOUNT above).
    if (const qint64 opening = cents(books.openingStock); opening != 0)
        transaction(QStringLiteral("GENERAL JOURNAL"), books.today.toString(QStringLiteral("MM/dd/yyyy")), QString(),
                    QString::fromLatin1(kOpeningStockNumber), QStringLiteral("Opening stock"),
                    {{at.name(QLatin1String(kInventoryAccountCode)), opening, QStringLiteral("Opening stock"), true},
                     {at.name(QLatin1String(IifPostings::kEquityCode)), -opening, QStringLiteral("Opening equity")}});
    // The stock moves booked against other accounts (a count typed in, goods
    // in transit), and any stock difference, as the books hold them.
    for (const auto &[code, amount] : books.stockCounterparts)
        if (const qint64 moved = cents(amount); moved != 0)
            transaction(QStringLiteral("GENERAL JOURNAL"), books.today.toString(QStringLiteral("MM/dd/yyyy")),
                        QString(), QStringLiteral("STOCK-MOVES-") + code, QStringLiteral("Stock moves"),
                        {{at.name(QLatin1String(kInventoryAccountCode)), moved, QStringLiteral("Stock moves"), true},
                         {at.name(code), -moved, QStringLiteral("Stock moves")}});

    const bool read = stopped || books.forEachDocument([&](const FinancialDocument &d) {
        const QJsonObject meta = metadataOf(d);
        // The books' rule for the document: a sale, money given back, or
        // nothing (paper only, void, or carried by a deferral's journals).
        const bool deferred = !meta.value(QLatin1String("deferred_schedule_id")).toString().isEmpty();
        const BookRole role = bookRole(d.doc_type, d.status, deferred);
        const QString date = isoToLocal(d.created_at, QStringLiteral("MM/dd/yyyy"));
        const QString name = d.customer_name.isEmpty() ? kWalkIn : iifField(d.customer_name);
        const IifSaleBy by{iifField(d.payment_method), iifField(sellerOf(meta))};
        if (role == BookRole::None) {
            // A receipt of money paid ahead posts nothing itself: the journal
            // made with it holds the money until it is earned. The receipt
            // goes as a cash sale of that journal's lines, so it travels as
            // the document it is and the money is counted once.
            if (!deferred || bookRole(d.doc_type, d.status, false) != BookRole::Sale) return !stopped;
            const JournalEntry *j = paidAhead.claim(d, meta);
            if (!j) return !stopped;
            carried.insert(j);
            transaction(QStringLiteral("CASH SALE"), date, name, iifField(d.doc_number),
                        withDocumentMark(iifField(d.notes), d), paidAheadLines(*j, d, at), by);
            return !stopped;
        }
        // A credit note its own journal posts goes as a credit memo of that
        // journal's lines (the refund side first), with the goods it put
        // back returning to stock.
        if (role == BookRole::CreditNote && books.journalPostedCreditNotes.contains(d.id)) {
            const JournalEntry *j = journalByNumber.value(books.creditNoteJournals.value(d.id));
            std::vector<IifLine> lines;
            if (j && !carried.contains(j)) {
                lines = journalLines(*j, at);
                std::stable_sort(lines.begin(), lines.end(),
                                 [](const IifLine &a, const IifLine &b) { return a.amount < 0 && b.amount >= 0; });
                for (IifLine &l : lines) l.keepWhenZero = false;
                if (!lines.empty()) lines.front().keepWhenZero = true;
                carried.insert(j);
                revenueByLine(lines, d, at, 1);
            }
            if (!at.keptBack(d.id)) appendCostOfSale(lines, d, at, -1);
            if (!lines.empty())
                transaction(j ? QStringLiteral("CREDIT MEMO") : QStringLiteral("GENERAL JOURNAL"), date, name,
                            iifField(d.doc_number),
                            j ? withDocumentMark(iifField(d.notes), d) : QStringLiteral("Goods returned to stock"),
                            lines, j ? by : IifSaleBy{});
            return !stopped;
        }
        if (role == BookRole::CreditNote) {
            std::vector<IifLine> lines = creditNoteLines(d, meta, at);
            revenueByLine(lines, d, at, 1);
            transaction(QStringLiteral("CREDIT MEMO"), date, name, iifField(d.doc_number),
                        withDocumentMark(iifField(d.notes), d), lines, by);
            return !stopped;
        }
        // Sold on credit and not settled: an invoice on receivables; else a
        // cash sale on the money its tenders brought in.
        const bool invoice = !isSettledSale(d.doc_type, d.status) &&
                             (d.doc_type == QLatin1String("invoice") || d.doc_type == QLatin1String("debit_note"));
        std::vector<IifLine> lines = saleLines(d, meta, at, invoice, books.creditNoteOffsets.value(d.id),
                                               books.creditNotesSetOff.value(d.id));
        revenueByLine(lines, d, at, -1);
        transaction(invoice ? QStringLiteral("INVOICE") : QStringLiteral("CASH SALE"), date, name,
                    iifField(d.doc_number), withDocumentMark(iifField(d.notes), d), lines, by);
        return !stopped;
    }, /*withLines=*/true);
    if (!read && !stopped) {
        out.abandon();
        if (error) *error = kBooksUnreadable;
        return false;
    }
    for (const ExpenseBill &b : books.bills) {
        if (stopped) break;
        if (b.status == QLatin1String("void")) continue;
        const bool bill = b.record_type == QLatin1String("bill") && b.status != QLatin1String("paid");
        QDate on = QDate::fromString(b.expense_date.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!on.isValid()) on = books.today;
        const QString memo = iifField(b.notes);
        transaction(bill ? QStringLiteral("BILL") : QStringLiteral("CHECK"), on.toString(QStringLiteral("MM/dd/yyyy")),
                    b.vendor_name.isEmpty() ? QStringLiteral("Supplier") : iifField(b.vendor_name),
                    iifField(b.ref_number), withBillMark(memo, b), billLines(b, at, bill, memo));
    }
    // Pay once paid (a draft has moved no money): the gross is wages, the
    // net left the bank, the deductions are owed to the authorities.
    for (const PayrollPayment &p : books.payroll) {
        if (stopped) break;
        const qint64 net = cents(p.net_pay), deductions = cents(p.deductions);
        if (p.paid_at.trimmed().isEmpty() || net + deductions <= 0) continue;
        const QDateTime paidAt = isoLocal(p.paid_at);
        transaction(QStringLiteral("GENERAL JOURNAL"),
                    (paidAt.isValid() ? paidAt.date() : books.today).toString(QStringLiteral("MM/dd/yyyy")),
                    iifField(p.staff_name), QStringLiteral("PAY-") + iifField(p.pay_period),
                    QStringLiteral("Pay for ") + iifField(p.pay_period),
                    {{at.name(QStringLiteral("6200")), net + deductions, QStringLiteral("Gross pay"), true},
                     {at.name(QStringLiteral("1010")), -net, QStringLiteral("Net pay")},
                     {at.name(QStringLiteral("2200")), -deductions, QStringLiteral("Deductions")}});
    }
    // Every general journal entry: the books post them all.
    for (const JournalEntry &j : books.journals) {
        if (stopped) break;
        if (carried.contains(&j)) continue;
        QDate on = QDate::fromString(j.entry_date.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!on.isValid()) on = isoLocal(j.created_at).date();
        if (!on.isValid()) on = books.today;
        transaction(QStringLiteral("GENERAL JOURNAL"), on.toString(QStringLiteral("MM/dd/yyyy")), QString(),
                    iifField(j.entry_number), iifField(j.memo), journalLines(j, at));
    }
    if (stopped || !goesOn(goOn, QStringLiteral("Saving the IIF file..."))) {
        out.abandon();
        return cancelled(error);
    }
    if (!out.commit()) {
        if (error) *error = QStringLiteral("Could not write %1: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}

bool exportAccountingCsvPack(VaultDatabase &vault, const QString &folder, QStringList *written, QString *error)
{
    if (written) written->clear();
    AccountingBooks books;
    return readAccountingBooks(vault, &books, error) && writeAccountingCsvPack(books, folder, written, error);
}

bool writeAccountingCsvPack(const AccountingBooks &books, const QString &folder, QStringList *written,
                            QString *error, const ExportGoOn &goOn)
{
    QStringList done;
    if (written) written->clear();
    // A pack missing a file must not look complete.
    const auto dropEarlier = [&done] {
        for (const QString &earlier : std::as_const(done)) QFile::remove(earlier);
    };
    if (!goesOn(goOn, QStringLiteral("Preparing the CSV pack..."))) return cancelled(error);
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("Could not create export directory: %1").arg(folder);
        return false;
    }
    const QDir dir(folder);
    for (const ExportSheet &sheet : gatherSheets(books, Layout::CsvPack)) {
        const QString path = dir.absoluteFilePath(sheet.fileName);
        const QString stage = QStringLiteral("Writing %1...").arg(sheet.fileName);
        if (!goesOn(goOn, stage)) {
            dropEarlier();
            return cancelled(error);
        }
        AtomicTextFile out(path);
        bool ok = out.open();
        bool stopped = false;
        if (ok) {
            out.line(sheet.header, u',');
            qint64 lines = 0;
            QStringList fields;
            const bool read = sheet.rows([&](const ExportRow &cells) {
                if (++lines % kRowsPerStep == 0 && !goesOn(goOn, stage)) {
                    stopped = true;
                    return false;
                }
                fields.clear();
                for (const ExportCell &cell : cells) fields.append(csvCell(cell));
                out.line(fields, u',');
                return true;
            });
            if (stopped) {
                out.abandon();
                dropEarlier();
                return cancelled(error);
            }
            if (!read) {
                out.abandon();
                dropEarlier();
                if (error) *error = kBooksUnreadable;
                return false;
            }
            ok = out.commit();
        }
        if (!ok) {
            dropEarlier();
            if (error) *error = QStringLiteral("Failed to write %1: %2").arg(path, out.errorString());
            return false;
        }
        done.append(path);
    }
    if (written) *written = done;
    return true;
}

} // namespace solvanta
