#include "services/interchange/AccountingExport.h"

#include "data/VaultDatabase.h"
#include "data/store/BusinessRows.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/access/Permissions.h"
#include "vault/ReadConnection.h"
#include "vault/ReadFaults.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QUuid>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace solvanta {

namespace {

const QString kRevenueAccount = QStringLiteral("Product & Retail Sales Revenue");
const QString kWalkIn = QStringLiteral("Walk-in Customer");

// Takes one row of a sheet; false stops the sheet (a Cancel).
using RowSink = std::function<bool(const QStringList &cells)>;

// One sheet of the books as the workbook and the CSV pack both lay it out.
// Cells are texts; the columns listed in `numbers` hold figures this code
// formatted, which the CSV pack writes as they are. The rows are made one at
// a time as the writer takes them, so no sheet is ever held whole; `rows`
// returns false when the books could not be read in full.
struct ExportSheet {
    QString title;
    QString fileName;
    QStringList header;
    QList<int> numbers;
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

QString isoToLocal(const QString &iso, const QString &format)
{
    QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(iso, Qt::ISODate);
    return at.isValid() ? at.toLocalTime().toString(format) : QString();
}

qint64 cents(double value) { return std::llround(value * 100.0); }
QString centsText(qint64 c) { return exportNumber(double(c) / 100.0); }

double openBillBalance(const ExpenseBill &b)
{
    if (b.status == QLatin1String("paid")) return 0;
    return std::max(0.0, b.total_amount - b.amount_paid);
}

// How a document reaches software that books it: as a sale, as money given
// back, or not at all (quotes, orders, notes and statements earn nothing).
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
    };
    return labels.value(docType, QStringLiteral("Sales Receipt"));
}

QList<ExportSheet> gatherSheets(const AccountingBooks &books, Layout layout)
{
    QList<ExportSheet> sheets;

    sheets.append({QStringLiteral("Chart of Accounts"), QStringLiteral("QBO_Chart_of_Accounts.csv"),
                   {QStringLiteral("Number"), QStringLiteral("Account"), QStringLiteral("Type"),
                    QStringLiteral("Detail Type"), QStringLiteral("QuickBooks Balance")},
                   {4},
                   rowsOf(books.accounts, [](const LedgerAccount &a) {
                       return QStringList{a.code, a.name, a.account_type, a.sub_type, exportNumber(a.balance)};
                   })});

    sheets.append({QStringLiteral("Customers"), QStringLiteral("QBO_Customers.csv"),
                   {QStringLiteral("Customer"), QStringLiteral("Phone"), QStringLiteral("Email"),
                    QStringLiteral("Tax Resale No.")},
                   {},
                   rowsOf(books.customers,
                          [](const Customer &c) { return QStringList{c.name, c.phone, c.email, c.tax_id}; })});

    sheets.append({QStringLiteral("Suppliers"), QStringLiteral("QBO_Vendors_Suppliers.csv"),
                   {QStringLiteral("Vendor"), QStringLiteral("Contact"), QStringLiteral("Phone"),
                    QStringLiteral("Email"), QStringLiteral("Tax ID"), QStringLiteral("Terms"),
                    QStringLiteral("Open Balance")},
                   {6},
                   rowsOf(books.vendors, [](const Vendor &v) {
                       return QStringList{v.name,   v.contact_person, v.phone,
                                          v.email,  v.tax_id,         v.payment_terms,
                                          exportNumber(v.opening_balance)};
                   })});

    // The workbook names each product's category (by its stored id); the
    // CSV pack's product list has no such column.
    const bool withCategory = layout == Layout::Workbook;
    ExportSheet products{QStringLiteral("Products and Stock"), QStringLiteral("QBO_Products_and_Services.csv"),
                         {QStringLiteral("Product/Service"), QStringLiteral("SKU")},
                         {},
                         {}};
    if (withCategory) products.header << QStringLiteral("Category");
    products.header << QStringLiteral("Type") << QStringLiteral("Sales Price/Rate") << QStringLiteral("Purchase Cost")
                    << QStringLiteral("Quantity On Hand") << QStringLiteral("Reorder Point");
    const int firstNumber = withCategory ? 4 : 3;
    products.numbers = {firstNumber, firstNumber + 1, firstNumber + 2, firstNumber + 3};
    products.rows = rowsOf(books.items, [withCategory](const InventoryItem &p) {
        QStringList row{p.name, p.sku};
        if (withCategory) row << p.category_id;
        row << (p.track_inventory ? QStringLiteral("Inventory") : QStringLiteral("Service"))
            << exportNumber(p.unit_price) << exportNumber(p.cost_price) << exportNumber(p.stock_qty)
            << exportNumber(p.low_stock_threshold);
        return row;
    });
    sheets.append(products);

    ExportSheet journal{QStringLiteral("Transactions"), QStringLiteral("QBO_Transactions_Journal.csv"),
                        {QStringLiteral("Transaction Type"), QStringLiteral("Date"), QStringLiteral("Num"),
                         QStringLiteral("Name"), QStringLiteral("Account"), QStringLiteral("Memo/Description"),
                         QStringLiteral("Amount"), QStringLiteral("Open Balance"), QStringLiteral("Due Date")},
                        {6, 7},
                        {}};
    journal.rows = [&books, layout](const RowSink &sink) {
        bool stopped = false;
        const bool read = books.forEachDocument([&](const FinancialDocument &d) {
            QString type;
            if (layout == Layout::Workbook) {
                // The workbook is the owner's own list: every kind, labelled.
                if (d.status == QLatin1String("void") || d.doc_type == QLatin1String("financial_statement"))
                    return true;
                type = workbookTransactionType(d.doc_type);
            } else {
                const SaleKind kind = saleKind(d);
                if (kind == SaleKind::None) return true;
                type = kind == SaleKind::CreditMemo             ? QStringLiteral("Credit Memo")
                       : d.doc_type == QLatin1String("invoice") ? QStringLiteral("Invoice")
                                                                : QStringLiteral("Sales Receipt");
            }
            const QString date = isoToLocal(d.created_at, QStringLiteral("yyyy-MM-dd"));
            stopped = !sink({type, date, d.doc_number, d.customer_name.isEmpty() ? kWalkIn : d.customer_name,
                             kRevenueAccount, d.notes, exportNumber(d.grand_total), exportNumber(d.balanceDue()),
                             date});
            return !stopped;
        });
        if (!read) return false;
        for (const ExpenseBill &b : books.bills) {
            if (stopped) break;
            if (b.status == QLatin1String("void")) continue;
            stopped = !sink({b.record_type == QLatin1String("bill") ? QStringLiteral("Bill") : QStringLiteral("Expense"),
                             b.expense_date, b.ref_number, b.vendor_name, b.expense_account_name, b.notes,
                             exportNumber(b.total_amount), exportNumber(openBillBalance(b)), b.due_date});
        }
        return true;
    };
    sheets.append(journal);
    return sheets;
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

} // namespace

QString exportNumber(double value)
{
    // Round first so a tiny negative does not print as "-0.00".
    const double rounded = std::round(value * 100.0) / 100.0;
    return QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', 2);
}

QString iifField(const QString &text)
{
    QString out = text;
    for (QChar &ch : out)
        if (ch == u'\t' || ch == u'\r' || ch == u'\n') ch = u' ';
    return out.trimmed();
}

QString csvField(const QString &text)
{
    QString out = text;
    if (!out.isEmpty()) {
        const QChar first = out.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r')
            out.prepend(u'\'');
    }
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    if (out.contains(u',') || out.contains(u'"') || out.contains(u'\n'))
        return QStringLiteral("\"") + out + QStringLiteral("\"");
    return out;
}

QStringList accountingCsvPackFileNames()
{
    return {QStringLiteral("QBO_Chart_of_Accounts.csv"), QStringLiteral("QBO_Customers.csv"),
            QStringLiteral("QBO_Vendors_Suppliers.csv"), QStringLiteral("QBO_Products_and_Services.csv"),
            QStringLiteral("QBO_Transactions_Journal.csv")};
}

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
        books.today = vault.clock().currentUtc().toLocalTime().date();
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
    books.forEachDocument = [source, reader, tenant](const std::function<bool(const FinancialDocument &)> &visit) {
        const quint64 before = failedSqlStepsOnThisThread();
        const bool read = source->forEachDocument(
            *reader, tenant, [&visit](FinancialDocument &&doc) { return visit(doc); }, /*withLines=*/false);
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
        auto writeRow = [&](lxw_row_t r, const QStringList &cells) {
            for (int c = 0; c < cells.size() && written == LXW_NO_ERROR; ++c) {
                if (cells.at(c).isEmpty()) continue;
                // Excel holds at most 32,767 characters in a cell.
                const QByteArray utf8 = cells.at(c).left(32767).toUtf8();
                written = worksheet_write_string(ws, r, lxw_col_t(c), utf8.constData(), nullptr);
            }
        };
        writeRow(0, sheet.header);
        int r = 0;
        const bool read = sheet.rows([&](const QStringList &cells) {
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
             exportNumber(a.opening_balance)});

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
             iifField(v.email), iifField(v.tax_id), iifField(v.payment_terms), exportNumber(v.opening_balance)});

    row({QStringLiteral("!INVITEM"), QStringLiteral("NAME"), QStringLiteral("INVITEMTYPE"), QStringLiteral("DESC"),
         QStringLiteral("ACCNT"), QStringLiteral("ASSETACCNT"), QStringLiteral("COGSACCNT"), QStringLiteral("PRICE"),
         QStringLiteral("COST"), QStringLiteral("QNTY"), QStringLiteral("TAXABLE")});
    for (const InventoryItem &p : books.items)
        row({QStringLiteral("INVITEM"), iifField(p.sku.isEmpty() ? p.name : p.sku),
             p.track_inventory ? QStringLiteral("INVENTORY") : QStringLiteral("SERV"), iifField(p.name),
             kRevenueAccount, QStringLiteral("Merchandise Inventory Asset"),
             QStringLiteral("Cost of Goods Sold (Purchases)"), exportNumber(p.unit_price), exportNumber(p.cost_price),
             exportNumber(p.stock_qty), p.is_taxable ? QStringLiteral("Y") : QStringLiteral("N")});

    row({QStringLiteral("!TRNS"), QStringLiteral("TRNSTYPE"), QStringLiteral("DATE"), QStringLiteral("ACCNT"),
         QStringLiteral("NAME"), QStringLiteral("AMOUNT"), QStringLiteral("DOCNUM"), QStringLiteral("MEMO")});
    row({QStringLiteral("!SPL"), QStringLiteral("TRNSTYPE"), QStringLiteral("DATE"), QStringLiteral("ACCNT"),
         QStringLiteral("NAME"), QStringLiteral("AMOUNT"), QStringLiteral("QNTY"), QStringLiteral("PRICE"),
         QStringLiteral("INVITEM"), QStringLiteral("MEMO")});
    row({QStringLiteral("!ENDTRNS")});

    // One transaction: the TRNS line carries `total` (in cents, signed), the
    // splits the tax and the rest, so the lines always add up to nothing.
    auto transaction = [&](const QString &type, const QString &date, const QString &account, const QString &name,
                              qint64 total, const QString &number, const QString &memo, const QString &mainAccount,
                              const QString &mainMemo, qint64 tax, const QString &taxMemo) {
        const int sign = total < 0 ? -1 : 1;
        const qint64 splitTax = tax > 0 ? -sign * tax : 0;
        const qint64 splitMain = -total - splitTax;
        const QString qty = sign < 0 ? QStringLiteral("1") : QStringLiteral("-1");
        row({QStringLiteral("TRNS"), type, date, account, name, centsText(total), number, memo});
        row({QStringLiteral("SPL"), type, date, mainAccount, name, centsText(splitMain), qty,
             centsText(std::llabs(splitMain)), QString(), mainMemo});
        if (splitTax != 0)
            row({QStringLiteral("SPL"), type, date, QStringLiteral("VAT / Sales Tax Payable"), name, centsText(splitTax),
                 qty, centsText(std::llabs(splitTax)), QString(), taxMemo});
        row({QStringLiteral("ENDTRNS")});
    };

    const bool read = stopped || books.forEachDocument([&](const FinancialDocument &d) {
        const SaleKind kind = saleKind(d);
        if (kind == SaleKind::None) return !stopped;
        const QString date = isoToLocal(d.created_at, QStringLiteral("MM/dd/yyyy"));
        const QString name = d.customer_name.isEmpty() ? kWalkIn : iifField(d.customer_name);
        const qint64 tax = d.tax_total > 0.005 ? cents(d.tax_total) : 0;
        if (kind == SaleKind::CreditMemo) {
            // Money given back: the receivable falls and revenue with it.
            transaction(QStringLiteral("CREDIT MEMO"), date, QStringLiteral("Accounts Receivable (Customers)"), name,
                        -cents(d.grand_total), iifField(d.doc_number), iifField(d.notes), kRevenueAccount,
                        QStringLiteral("Sales Revenue"), tax, QStringLiteral("Output VAT"));
            return !stopped;
        }
        const bool invoice = d.doc_type == QLatin1String("invoice") && d.status != QLatin1String("paid");
        transaction(invoice ? QStringLiteral("INVOICE") : QStringLiteral("CASH SALE"), date,
                    invoice ? QStringLiteral("Accounts Receivable (Customers)") : QStringLiteral("Cash Drawer & Petty Cash"),
                    name, cents(d.grand_total), iifField(d.doc_number), iifField(d.notes), kRevenueAccount,
                    QStringLiteral("Sales Revenue"), tax, QStringLiteral("Output VAT"));
        return !stopped;
    });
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
                    bill ? QStringLiteral("Accounts Payable (Suppliers)") : QStringLiteral("Business Bank Account (Checking)"),
                    b.vendor_name.isEmpty() ? QStringLiteral("Supplier") : iifField(b.vendor_name),
                    -cents(b.total_amount), iifField(b.ref_number), memo, iifField(b.expense_account_name), memo,
                    b.tax_amount > 0.005 ? cents(b.tax_amount) : 0, QStringLiteral("Input VAT"));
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
            const bool read = sheet.rows([&](const QStringList &cells) {
                if (++lines % kRowsPerStep == 0 && !goesOn(goOn, stage)) {
                    stopped = true;
                    return false;
                }
                fields.clear();
                for (int c = 0; c < cells.size(); ++c)
                    fields.append(sheet.numbers.contains(c) ? cells.at(c) : csvField(cells.at(c)));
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
