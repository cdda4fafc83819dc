// The books written for other software and read back by independent readers
// (openpyxl for the workbook, Python's csv module for the pack) and by this
// project's own import readers: what each kind of document becomes, awkward
// texts, balanced IIF transactions, formula-looking names, failed writes
// that keep what was there, and who may export at all.
#include "FaultVfs.h"
#include "FreshVault.h"
#include "data/VaultDatabase.h"
#include "records/SalesSideModules.h"
#include "records/ValueBounds.h"
#include "records/StaffActivity.h"
#include "records/access/StaffRole.h"
#include "services/interchange/AccountingExport.h"
#include "services/interchange/AccountingImportReaders.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <sys/resource.h>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// The tenant that the seeded records belong to. The exporters are given a vault and no tenant,
// while the tests compare their output with lists asked for under this id, so a record seeded
// under another id would be missing from those lists.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Prefers the system interpreter by its absolute path and otherwise leaves the name for the
// process search path to resolve. Whichever is picked must have openpyxl installed, because the
// workbook tests read through it.
QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// Runs the helper script with a mode as its first argument (xlsx, csv, xlsx-kinds or csv-sum here)
// and parses what it prints as JSON. A failure comes back as a null document, so callers test
// isArray() or isObject() before they trust the content.
QJsonDocument readExport(const QStringList &args)
{
    QProcess p;
    p.start(python(), QStringList{QStringLiteral(SOLVANTA_TEST_SOURCE_DIR "/interchange/read_export.py")} + args);
    // waitForFinished() is false both when the process never started and when it is still running
    // after 60 seconds. The exit code is looked at after that, once there is a finished process to
    // ask.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    // Output that is not valid JSON also gives a null document, so a garbled answer looks the same
    // to the caller as a failed run.
    return QJsonDocument::fromJson(p.readAllStandardOutput());
}

// Turns an array of arrays into rows of text. QJsonValue::toString() gives an empty string for a
// number or a boolean, so the helper has to send its cells as strings or their content would be
// lost here.
QList<QStringList> toRows(const QJsonArray &rows)
{
    QList<QStringList> out;
    for (const QJsonValue &r : rows) {
        QStringList cells;
        for (const QJsonValue &c : r.toArray()) cells << c.toString();
        out << cells;
    }
    return out;
}

// Writes a sum held in whole cents the way the exporter writes a figure, for example 116000 as
// 1160.00, so that a failure message can be compared with the file by eye.
QString centsFigure(qint64 cents) { return exportNumber(double(cents) / 100.0); }

// Drops the empty cells at the end of an expected row and keeps the empty ones inside it. The rows
// being compared come without trailing blanks: a product row is expected with 12 cells although
// the workbook header names 13, because the last column, Variant, is empty.
QStringList trimmed(QStringList row)
{
    while (!row.isEmpty() && row.last().isEmpty()) row.removeLast();
    return row;
}

// Our own books written as `format` ("xlsx": the workbook, "csv": the CSV
// pack) into `dir`, and the rows of one list (the workbook's sheet `sheet`,
// the pack's file `csvFile`) as the independent reader gives them; *files
// gets what was written. Empty when the export or the reading failed.
QList<QStringList> exportedList(VaultDatabase &vault, const QString &format, const QTemporaryDir &dir,
                                const QString &sheet, const QString &csvFile, QStringList *files)
{
    // The files pointer must not be null, since both branches dereference it. The caller hands the
    // same list on to the import reader, so it has to name exactly what this export wrote.
    QString error;
    if (format == QLatin1String("xlsx")) {
        *files = {dir.filePath(QStringLiteral("books.xlsx"))};
        if (!exportAccountingWorkbookXlsx(vault, files->first(), &error)) {
            qWarning() << error;
            return {};
        }
        // For a workbook the helper answers with an array of pairs, sheet title first and rows
        // second, which keeps the order of the sheets. For CSV files it answers with an object
        // keyed by file name, hence the different lookup below.
        for (const QJsonValue &s : readExport({QStringLiteral("xlsx"), files->first()}).array())
            if (s.toArray().at(0).toString() == sheet) return toRows(s.toArray().at(1).toArray());
        // A title that is not in the workbook ends here with the same empty list as a failed
        // export, which is why callers check for emptiness before they look for a row.
        return {};
    }
    if (!exportAccountingCsvPack(vault, dir.filePath(QStringLiteral("pack")), files, &error)) {
        qWarning() << error;
        return {};
    }
    return toRows(readExport(QStringList{QStringLiteral("csv")} + *files).object().value(csvFile).toArray());
}

// The first row whose column `column` equals `key`; empty when none.
QStringList rowWith(const QList<QStringList> &rows, int column, const QString &key)
{
    // The header row is searched like the others. A row too short to have the column yields an
    // empty string for it, so an empty key would match the first short row. When nothing matches,
    // value(0) of the returned empty list is an empty string, which the kind tests read as "not
    // listed".
    for (const QStringList &r : rows)
        if (r.value(column) == key) return r;
    return {};
}

// Texts that break careless writers: markup characters, quotes, an entity
// that must not be decoded, separators, a line break, other scripts.
const QString kAwkward = QStringLiteral("Tom & Jerry's <Duka> \"Main\" &amp; Co, Ltd");
// Greek, Chinese and Cyrillic together, so that a writer or reader that falls back to a
// single-byte encoding anywhere on the way changes the text and fails the comparison.
const QString kNonLatin = QStringLiteral("Ἀθηνᾶ 商店 Дука");
// In the workbook and the CSV pack the break must survive inside the cell. An IIF record is one
// line, so there the same name is expected as "Mama Mboga Stall 4".
const QString kBroken = QStringLiteral("Mama Mboga\nStall 4");

FinancialDocument document(const QString &number, const QString &type, const QString &status, double subtotal,
                           double discount, double tax, const QString &customer)
{
    // Builds a document whose totals agree with each other: grand total is subtotal less discount
    // plus tax, so 1000, 100 and 144 give 1044. The id and the local uuid are the same value, new
    // on each call, so two documents never overwrite one another even with equal numbers.
    FinancialDocument d;
    d.id = d.local_uuid = VaultCore::newUuid();
    d.tenant_id = kTenant;
    d.doc_number = number;
    d.doc_type = type;
    d.status = status;
    d.subtotal = subtotal;
    d.discount_amt = discount;
    d.tax_total = tax;
    d.grand_total = subtotal - discount + tax;
    d.customer_name = customer;
    d.notes = QStringLiteral("note of ") + number;
    // A fixed moment in UTC. The exports show a local date, so tests that expect a date convert
    // this value and do not write the day out by hand.
    d.created_at = QStringLiteral("2024-03-01T09:00:00Z");
    DocumentLineItem line;
    line.name = QStringLiteral("Cement");
    line.qty = 1;
    // The single line carries the subtotal before discount and no tax of its own. Discount and tax
    // therefore exist in the totals alone, and an export that added up the lines would not reach
    // the grand total.
    line.unit_price = subtotal;
    line.tax_rate = 0;
    d.line_items = {line};
    return d;
}

// What one kind of document becomes in each format.
struct KindCase {
    // The three texts are Latin-1 literals that seed() converts. The number doubles as the key by
    // which documentKinds() finds the row again, so it has to be unique in the table.
    const char *number;
    const char *type;
    const char *status;
};
// Adding a kind here has effects elsewhere: streamedExportEqualsTheBooksReadWhole() expects the
// size of this table plus one document, and iifLayoutAndBalance() counts the transactions, which
// grows if the new kind is one that the IIF file carries.
const KindCase kKinds[] = {
    {"INV-1", "invoice", "sent"},           {"INV-2", "invoice", "paid"},
    {"RCP-1", "receipt", "paid"},           {"CRN-1", "credit_note", "sent"},
    {"QUO-1", "quote", "sent"},             {"DN-1", "delivery_note", "sent"},
    {"LPO-1", "purchase_order", "sent"},    {"PRO-1", "proforma_invoice", "sent"},
    {"DBN-1", "debit_note", "sent"},        {"FS-1", "financial_statement", "paid"},
    {"INV-9", "invoice", "void"},           {"GRN-1", "grn", "paid"},
    {"PV-1", "payment_voucher", "paid"},
};

// Fills a vault with the records that the layout and round-trip tests look for by name, code or
// number. A failing QVERIFY returns from this function and not from its caller, so the caller goes
// on with whatever had been saved, and the test is already marked as failed.
void seed(VaultDatabase &vault)
{
    LedgerAccount a;
    a.id = VaultCore::newUuid();
    a.tenant_id = kTenant;
    // An account of the test's own with a Bank subtype and a negative opening balance. The tests
    // find it by this code, expect -1250.50 with its minus in the CSV file, and expect the type
    // BANK in the IIF file.
    a.code = QStringLiteral("1199");
    a.name = kAwkward;
    a.account_type = QStringLiteral("Asset");
    a.sub_type = QStringLiteral("Bank");
    a.opening_balance = -1250.5;
    QVERIFY(vault.saveLedgerAccount(a, false));

    QString error;
    // The last name has blanks on both sides. The IIF file trims it, while the workbook and the
    // CSV pack are compared after trimming in roundTrips(); namesKeepTheirBlanks() is the test
    // that holds those two formats to the blanks.
    for (const QString &name : {kAwkward, kNonLatin, kBroken, QStringLiteral("  Padded Name  ")}) {
        Customer c;
        c.id = VaultCore::newUuid();
        c.tenant_id = kTenant;
        c.name = name;
        // The leading plus matters. In the CSV pack a text that starts this way is expected with
        // an apostrophe in front, and in the workbook, where a cell has a type, it is expected
        // bare.
        c.phone = QStringLiteral("+254711000111");
        c.email = QStringLiteral("owner@example.com");
        QVERIFY2(vault.saveCustomer(c, false, &error), qPrintable(error));
    }
    Vendor v;
    v.id = VaultCore::newUuid();
    v.tenant_id = kTenant;
    v.name = QStringLiteral("Rift & <Valley> Wholesalers");
    v.contact_person = QStringLiteral("O'Brien");
    v.opening_balance = 500;
    QVERIFY2(vault.saveVendor(v, false, &error), qPrintable(error));

    InventoryItem cement;
    cement.id = VaultCore::newUuid();
    cement.tenant_id = kTenant;
    cement.name = QStringLiteral("Bamburi Cement 50kg");
    cement.sku = QStringLiteral("CEM-50");
    cement.unit_price = 870;
    cement.cost_price = 760.25;
    // The stock on hand has a value, 42 × 760.25 = 31930.50, and the IIF file is expected to carry
    // it as an opening stock transaction. Changing the quantity or the cost changes that
    // expectation too.
    cement.stock_qty = 42;
    QVERIFY2(vault.saveInventoryItem(cement, false, &error), qPrintable(error));
    InventoryItem delivery;
    delivery.id = VaultCore::newUuid();
    delivery.tenant_id = kTenant;
    delivery.name = QStringLiteral("Delivery Fee");
    // An item whose stock is not tracked is what the exports call a service: type Service in the
    // workbook and the CSV pack, SERV in the IIF file.
    delivery.track_inventory = false;
    delivery.unit_price = 300;
    delivery.is_taxable = false;
    QVERIFY2(vault.saveInventoryItem(delivery, false, &error), qPrintable(error));

    // Each kind gets the same figures, 1000 less 100 plus 144, so a row that differs between kinds
    // differs because of its type or status and not because of its amounts.
    for (const KindCase &k : kKinds) {
        // A discounted, taxed document: the IIF splits must still balance.
        FinancialDocument d = document(QString::fromLatin1(k.number), QString::fromLatin1(k.type),
                                       QString::fromLatin1(k.status), 1000, 100, 144, kAwkward);
        QVERIFY2(vault.saveDocument(d, false, &error), qPrintable(error));
    }
    // The empty customer name is deliberate: this receipt is expected under the name "Walk-in
    // Customer". It is also the one document beyond the table of kinds, which is where the "plus
    // one" in the document count comes from.
    FinancialDocument walkIn = document(QStringLiteral("RCP-2"), QStringLiteral("receipt"), QStringLiteral("paid"), 500,
                                        0, 0, QString());
    QVERIFY2(vault.saveDocument(walkIn, false, &error), qPrintable(error));

    // Owed in part: 1160 less 100 paid leaves an open balance of 1060. No expense account is set
    // on it, and the row read back names "Rent & Lease", so that fallback is covered as well.
    ExpenseBill bill;
    bill.id = VaultCore::newUuid();
    bill.tenant_id = kTenant;
    bill.record_type = QStringLiteral("bill");
    bill.ref_number = QStringLiteral("BILL-7");
    bill.vendor_name = v.name;
    bill.status = QStringLiteral("partial");
    bill.subtotal = 1000;
    bill.tax_amount = 160;
    bill.total_amount = 1160;
    bill.amount_paid = 100;
    bill.expense_date = bill.due_date = QStringLiteral("2024-02-10");
    QVERIFY2(vault.saveExpenseBill(bill, false, &error), qPrintable(error));
    // Neither a record type nor a vendor is set, unlike the bill above. It is paid in full, and
    // the IIF file has to give it a name even so, which the layout test expects to be "Supplier".
    ExpenseBill expense;
    expense.id = VaultCore::newUuid();
    expense.tenant_id = kTenant;
    expense.ref_number = QStringLiteral("EXP-3");
    expense.subtotal = expense.total_amount = expense.amount_paid = 250;
    expense.expense_date = expense.due_date = QStringLiteral("2024-02-11");
    QVERIFY2(vault.saveExpenseBill(expense, false, &error), qPrintable(error));
}

// A shop's day as the tester kept it: a cash sale, an M-Pesa sale, a sale
// split between cash and M-Pesa, one paid from the customer's wallet, an
// invoice on credit part-paid by bank, a credit note refunded in cash, a
// supplier bill part-paid from the M-Pesa till, an owner's drawing by
// journal, and an opening balance on the bank account.
FinancialDocument shopSale(const QString &number, const QString &type, const QString &status, const QString &method,
                           double net, double tax, const QJsonObject &meta = {})
{
    // Takes the net amount and the tax separately and leaves the discount at zero, so the grand
    // total is net plus tax: 1000 and 160 give 1160.
    FinancialDocument d = document(number, type, status, net, 0, tax, QStringLiteral("Amani Wanjiru"));
    d.payment_method = method;
    // The tenders, the part payment and the deposit are told to the vault through this JSON text.
    // With no meta given, the field keeps its default and is not set to an empty object.
    if (!meta.isEmpty()) d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    return d;
}

void seedShopDay(VaultDatabase &vault)
{
    // The chart has to exist before the loop below, which edits one of its accounts. The
    // documents, the bill and the journal then refer to accounts of this chart by code or by
    // payment method.
    vault.ensureDefaultChartOfAccounts(kTenant);
    // The loop variable is a copy on purpose, since it is changed and handed back to the vault for
    // saving. The opening balance on 1010 is checked again in shopDayCarriesTheBooks(), which
    // expects 25000.00 for that account.
    for (LedgerAccount a : vault.listLedgerAccounts(kTenant, false)) {
        if (a.code != QLatin1String("1010")) continue;
        a.opening_balance = 25000;
        QVERIFY(vault.saveLedgerAccount(a, false));
    }
    QString error;
    // The amounts are chosen so that the parts can be followed by hand. The split tenders, 1000
    // and 1320, add up to 2000 plus 320. The credit invoice is 11600, of which 5000 is paid and
    // 6600 stays owed. The credit note gives back 500 and 80, so 580 leaves the drawer.
    const std::vector<FinancialDocument> docs{
        shopSale("S-CASH", "receipt", "paid", "Cash", 1000, 160),
        shopSale("S-MPESA", "receipt", "paid", "M-Pesa", 500, 80),
        shopSale("S-SPLIT", "receipt", "paid", "Split", 2000, 320,
                 QJsonObject{{"split_tenders", QJsonArray{QJsonObject{{"method", "Cash"}, {"amount", 1000}},
                                                          QJsonObject{{"method", "M-Pesa"}, {"amount", 1320}}}}}),
        shopSale("S-WALLET", "receipt", "paid", "Wallet", 250, 40),
        shopSale("INV-CREDIT", "invoice", "partial", "Bank Transfer", 10000, 1600,
                 QJsonObject{{"amount_paid", 5000}}),
        shopSale("CN-CASH", "credit_note", "paid", "Cash", 500, 80, QJsonObject{{"refund_method", "Cash"}}),
        // Money paid into a customer's wallet, and a sale that took a
        // refundable deposit: both held for the customer, no revenue.
        shopSale("S-TOPUP", "receipt", "paid", "Cash", 1000, 0, QJsonObject{{"wallet_deposit", true}}),
        shopSale("S-DEPOSIT", "receipt", "paid", "M-Pesa", 3000, 0, QJsonObject{{"deposit_held", 500}}),
    };
    for (const FinancialDocument &d : docs) QVERIFY2(vault.saveDocument(d, false, &error), qPrintable(error));

    // A customer's credit note set against their invoice: its journal posts
    // it, and the part it paid on the invoice moved no money.
    Customer baraka;
    // The id is needed before the invoice is built, because the invoice's metadata names the
    // customer by it. That link, with the matching name set below, ties the invoice to this
    // customer.
    baraka.id = VaultCore::newUuid();
    baraka.tenant_id = kTenant;
    baraka.name = QStringLiteral("Baraka Stores");
    QVERIFY(vault.saveCustomer(baraka, false));
    FinancialDocument owed = shopSale("INV-BARAKA", "invoice", "sent", "Credit", 1000, 0,
                                      QJsonObject{{"customer_id", baraka.id}});
    // shopSale() puts the same fixed customer on each document it makes, so the name is replaced
    // here to agree with the customer id in the metadata.
    owed.customer_name = baraka.name;
    QVERIFY2(vault.saveDocument(owed, false, &error), qPrintable(error));
    // The note names no invoice. Issuing it is expected to fill in the invoice it was set against
    // and the number of its journal, so the invoice has to be saved first. Of the 1000 owed, 300
    // is then covered by the note and 700 remains.
    CustomerCreditNote note;
    note.customer_id = baraka.id;
    note.qty_returned = 1;
    note.total_credit_amount = 300;
    QVERIFY2(vault.issueCustomerCreditNote(kTenant, note, &error), qPrintable(error));
    QCOMPARE(note.linked_invoice_number, owed.doc_number);
    QVERIFY(!note.journal_number.isEmpty());

    // The month's pay, paid; and a draft, which has moved no money.
    PayrollPayment pay;
    // Gross pay of 18000 less 3000 deductions gives 15000 net. In the export the net leaves the
    // bank and the deductions become a liability, so the three figures must keep agreeing or the
    // transaction would not balance.
    pay.id = VaultCore::newUuid();
    pay.tenant_id = kTenant;
    pay.staff_name = QStringLiteral("Otieno");
    pay.pay_period = QStringLiteral("2024-03");
    pay.basic_salary = 18000;
    pay.deductions = 3000;
    pay.net_pay = 15000;
    pay.status = QStringLiteral("paid");
    pay.paid_at = QStringLiteral("2024-03-01T15:00:00.000Z");
    QVERIFY2(vault.savePayrollPayment(pay, false, &error), qPrintable(error));
    // Starts as a copy of the paid record, so the id has to be replaced or this would be the same
    // payment again. The different period gives it a number of its own, PAY-2024-04, whose absence
    // from the file can then be checked.
    PayrollPayment draft = pay;
    draft.id = VaultCore::newUuid();
    draft.staff_name = QStringLiteral("Akinyi");
    draft.pay_period = QStringLiteral("2024-04");
    draft.status = QStringLiteral("draft");
    draft.paid_at.clear();
    QVERIFY2(vault.savePayrollPayment(draft, false, &error), qPrintable(error));

    // The bill carries its own accounts: 6100 for the cost and 1020, the M-Pesa till, for the
    // money. Of 1160 in total 400 is paid, so 760 stays on payables, and the 160 tax is posted
    // apart from the 1000 cost.
    ExpenseBill bill;
    bill.id = VaultCore::newUuid();
    bill.tenant_id = kTenant;
    bill.record_type = QStringLiteral("bill");
    bill.ref_number = QStringLiteral("B-KPLC");
    bill.vendor_name = QStringLiteral("Kenya Power");
    bill.status = QStringLiteral("partial");
    bill.expense_account_code = QStringLiteral("6100");
    bill.expense_account_name = QStringLiteral("Utilities, Power & Internet");
    bill.paid_from_account_code = QStringLiteral("1020");
    bill.payment_method = QStringLiteral("M-Pesa");
    bill.subtotal = 1000;
    bill.tax_amount = 160;
    bill.total_amount = 1160;
    bill.amount_paid = 400;
    bill.expense_date = bill.due_date = QStringLiteral("2024-03-01");
    QVERIFY2(vault.saveExpenseBill(bill, false, &error), qPrintable(error));

    // A journal entry that touches no customer or supplier. Both lines are 2000, and the totals
    // are set by hand to match them, since the entry stores its totals beside its lines.
    JournalEntry j;
    j.id = VaultCore::newUuid();
    j.tenant_id = kTenant;
    j.entry_number = QStringLiteral("JRN-DRAW");
    j.entry_date = QStringLiteral("2024-03-01");
    j.memo = QStringLiteral("Owner's drawing");
    JournalLine drawing;
    drawing.account_code = QStringLiteral("3100");
    drawing.account_name = QStringLiteral("Owner's Drawings / Distributions");
    drawing.debit = 2000;
    JournalLine bank;
    bank.account_code = QStringLiteral("1010");
    bank.account_name = QStringLiteral("Business Bank Account (Checking)");
    bank.credit = 2000;
    j.lines = {drawing, bank};
    j.total_debit = j.total_credit = 2000;
    QVERIFY2(vault.postJournalEntry(j, false, &error), qPrintable(error));
}

// The transactions of an IIF file: each TRNS line with its SPL lines, as
// "account=amount" texts, by the TRNS line's DOCNUM.
struct IifTransaction {
    QString type;
    QStringList lines;
    // Kept as whole cents so that a balanced transaction is exactly zero. Added up as doubles,
    // amounts such as 0.10 and 0.20 would leave a tiny remainder.
    qint64 sum = 0; // cents
};
// Reads the columns by position: 1 is the type, 3 the account, 5 the amount and 6 the document
// number. Header lines start with an exclamation mark, so they match neither keyword and fall
// through.
QHash<QString, IifTransaction> iifTransactions(const QList<QStringList> &lines)
{
    QHash<QString, IifTransaction> out;
    // A SPL line is filed under the number of the TRNS line above it, so the order of lines in the
    // file is what groups them. A number that occurs twice starts again from an empty entry, so
    // the size of the result counts distinct numbers.
    QString open;
    for (const QStringList &l : lines) {
        const QString key = l.value(0);
        if (key == QLatin1String("TRNS")) {
            open = l.value(6);
            out[open] = IifTransaction{l.value(1), {}, 0};
        }
        if (key == QLatin1String("TRNS") || key == QLatin1String("SPL")) {
            out[open].lines << l.value(3) + QLatin1Char('=') + l.value(5);
            // The amount is text with decimals, and multiplying it by 100 in binary can land just
            // beside a whole number. Rounding brings it back to the exact cent before it is added.
            out[open].sum += qRound64(l.value(5).toDouble() * 100);
        }
    }
    return out;
}

// Looks a built-in role up by its slug and makes the vault act under it. The roles have to be
// created first, since the override takes the id that the stored role was given.
void becomeBuiltInRole(VaultDatabase &vault, const QString &slug)
{
    vault.ensureBuiltInRoles(kTenant);
    for (const StaffRole &role : vault.listRoles(kTenant)) {
        if (role.slug == slug) {
            vault.setActiveRoleOverride(role.id);
            return;
        }
    }
    // QFAIL leaves this helper alone. The test that called it carries on under whatever role was
    // active, but is already recorded as failed.
    QFAIL(qPrintable(QStringLiteral("no built-in role ") + slug));
}

// Opened without the text flag, so line endings arrive as they are on disk and a stray carriage
// return can be noticed. A file that cannot be opened reads as empty.
QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// Makes every write past `bytes` fail (as a full disk would) while alive.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The default action of this signal ends the process. Ignored, a write past the limit
        // returns an error instead, which is what the exporter under test has to deal with. The
        // signal stays ignored after the object is gone.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Lowers the soft limit and leaves the hard one alone. A process may raise its soft limit
        // again up to the hard one without special rights, and the destructor depends on that.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit holds for the whole process and not for one file, so it has to be lifted before
    // anything else is written. Keep the object in the smallest scope that holds the call under
    // test.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    rlimit m_old{};
};

using Exporter = std::function<bool(VaultDatabase &, const QString &, QString *)>;
// Gives the three exporters one signature so that a test can take them by name. The pack exporter
// has one more parameter, the list of files written, which the lambda fills with null. For the
// pack the path means a folder. A name that is neither xlsx nor iif also selects the pack.
Exporter exporterNamed(const QString &name)
{
    if (name == QLatin1String("xlsx")) return exportAccountingWorkbookXlsx;
    if (name == QLatin1String("iif")) return exportAccountingIif;
    return [](VaultDatabase &v, const QString &path, QString *e) { return exportAccountingCsvPack(v, path, nullptr, e); };
}

} // namespace

// Two vaults are seeded and exported once in initTestCase(), and most slots compare what was read
// back from those files. Qt Test runs initTestCase() before the data functions as well, so
// csvAmountsSumAsNumbers_data() may read the shop vault. The slots that save records, change roles
// or break reads open a vault of their own, because a change to the shared ones would put them out
// of step with the files already written.
class AccountingExportTest : public QObject {
    Q_OBJECT

    FreshVault<VaultDatabase> m_fresh;
    // Holds the files of the shared exports and is removed with its content when the test object
    // goes. Slots that write files of their own use a separate temporary folder.
    QTemporaryDir m_out;
    QString m_xlsx, m_iif, m_pack;
    QList<QPair<QString, QList<QStringList>>> m_sheets; // as openpyxl reads them
    QHash<QString, QList<QStringList>> m_csv;           // as the csv module reads them
    QList<QStringList> m_iifLines;
    FreshVault<VaultDatabase> m_shop; // a shop's day (seedShopDay)
    QString m_shopIif, m_shopPack;
    QList<QStringList> m_shopIifLines;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_fresh.open().isEmpty(), qPrintable(m_fresh.lastError));
        seed(*m_fresh);
        m_xlsx = m_out.filePath(QStringLiteral("books.xlsx"));
        m_iif = m_out.filePath(QStringLiteral("books.iif"));
        // None of the folders on this path exists yet, so the pack exporter has to create the
        // parents as well as the last one.
        m_pack = m_out.filePath(QStringLiteral("deep/er/pack"));
        QString error;
        QVERIFY2(exportAccountingWorkbookXlsx(*m_fresh, m_xlsx, &error), qPrintable(error));
        QVERIFY2(exportAccountingIif(*m_fresh, m_iif, &error), qPrintable(error));
        QStringList written;
        QVERIFY2(exportAccountingCsvPack(*m_fresh, m_pack, &written, &error), qPrintable(error));
        // The number of files reported is held against the published list of names, because later
        // tests look files up by those names and a missing one would show there as an empty list.
        QCOMPARE(written.size(), accountingCsvPackFileNames().size());

        const QJsonDocument book = readExport({QStringLiteral("xlsx"), m_xlsx});
        QVERIFY2(book.isArray(), "openpyxl could not read the workbook");
        // The sheets are appended in the order of the workbook, and tests address them by index: 3
        // is the products and 4 the transactions. workbookSheetsAndHeaders() pins that order.
        for (const QJsonValue &s : book.array())
            m_sheets.append({s.toArray().at(0).toString(), toRows(s.toArray().at(1).toArray())});
        const QJsonDocument pack = readExport(QStringList{QStringLiteral("csv")} + written);
        QVERIFY2(pack.isObject(), "the csv module could not read the pack");
        const QJsonObject files = pack.object();
        for (auto it = files.begin(); it != files.end(); ++it) m_csv.insert(it.key(), toRows(it.value().toArray()));

        const QString iif = readText(m_iif);
        QVERIFY(!iif.startsWith(QChar(0xFEFF)));
        QVERIFY(!iif.contains(u'\r'));
        QVERIFY(iif.endsWith(u'\n'));
        // Skipping empty parts drops the piece after the last line feed. The split at tabs keeps
        // empty fields, which it must, since columns are later found by position and counted
        // against the header.
        for (const QString &line : iif.split(u'\n', Qt::SkipEmptyParts)) m_iifLines << line.split(u'\t');

        QVERIFY2(m_shop.open().isEmpty(), qPrintable(m_shop.lastError));
        seedShopDay(*m_shop);
        // The shop's files have names different from the first export's in the same folder, so
        // neither set overwrites the other.
        m_shopIif = m_out.filePath(QStringLiteral("shop.iif"));
        m_shopPack = m_out.filePath(QStringLiteral("shop-pack"));
        QVERIFY2(exportAccountingIif(*m_shop, m_shopIif, &error), qPrintable(error));
        QVERIFY2(exportAccountingCsvPack(*m_shop, m_shopPack, nullptr, &error), qPrintable(error));
        for (const QString &line : readText(m_shopIif).split(u'\n', Qt::SkipEmptyParts))
            m_shopIifLines << line.split(u'\t');
    }

    // The export reads the documents one at a time on a connection of its
    // own; what it writes is what the books read whole through the vault's
    // lists give, byte for byte (the workbook: cell for cell, its package
    // carries the time it was made).
    void streamedExportEqualsTheBooksReadWhole_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("IIF") << QStringLiteral("iif");
        QTest::newRow("CSV pack") << QStringLiteral("csv");
        QTest::newRow("workbook") << QStringLiteral("xlsx");
    }

    void streamedExportEqualsTheBooksReadWhole()
    {
        QFETCH(QString, format);
        VaultDatabase &vault = *m_fresh;
        // The same books, gathered whole in memory through the vault's lists and given to the
        // writers directly. A field left out here would make this writing differ from the exported
        // one, so a new member that the writers read needs a line here.
        AccountingBooks whole;
        whole.accounts = vault.computeAccountBalances(kTenant);
        whole.customers = vault.listCustomers(kTenant);
        whole.vendors = vault.listVendors(kTenant);
        whole.items = vault.listInventoryItems(kTenant, false);
        whole.bills = vault.listExpenseBills(kTenant, QString());
        whole.journals = vault.listJournalEntries(kTenant);
        whole.payroll = vault.listPayrollPayments(kTenant);
        whole.today = vault.clock().currentUtc().toLocalTime().date();
        whole.openingStock = vault.openingStockValue(kTenant);
        const std::vector<FinancialDocument> documents = vault.listDocuments(kTenant, QString());
        // 13 kinds and the walk-in receipt make 14 documents. Without this check, a list that came
        // back short would be harder to tell from a writer that skipped something.
        QCOMPARE(documents.size(), std::size(kKinds) + 1);
        // Stands in for the reading of documents one at a time. A visitor that returns false stops
        // the loop, and the function still returns true. The vector is captured by reference, so
        // it has to stay alive until the last writer has run.
        whole.forEachDocument = [&documents](const std::function<bool(const FinancialDocument &)> &visit, bool) {
            for (const FinancialDocument &d : documents)
                if (!visit(d)) break;
            return true;
        };
        QTemporaryDir dir;
        QString error;
        if (format == QLatin1String("iif")) {
            const QString path = dir.filePath(QStringLiteral("whole.iif"));
            QVERIFY2(writeAccountingIif(whole, path, &error), qPrintable(error));
            QCOMPARE(readText(m_iif), readText(path));
        } else if (format == QLatin1String("csv")) {
            QStringList written;
            QVERIFY2(writeAccountingCsvPack(whole, dir.path(), &written, &error), qPrintable(error));
            QCOMPARE(written.size(), accountingCsvPackFileNames().size());
            // Compared file by file, so a difference is reported with the text of the file it is
            // in.
            for (const QString &name : accountingCsvPackFileNames())
                QCOMPARE(readText(QDir(m_pack).filePath(name)), readText(dir.filePath(name)));
        } else {
            const QString path = dir.filePath(QStringLiteral("whole.xlsx"));
            QVERIFY2(writeAccountingWorkbookXlsx(whole, path, &error), qPrintable(error));
            const QJsonDocument streamed = readExport({QStringLiteral("xlsx"), m_xlsx});
            // Two failed readings would both be null documents and compare equal, so one of them
            // is first shown to be a real answer.
            QVERIFY(streamed.isArray());
            QCOMPARE(readExport({QStringLiteral("xlsx"), path}), streamed);
        }
    }

    void workbookSheetsAndHeaders()
    {
        const QStringList titles{QStringLiteral("Chart of Accounts"), QStringLiteral("Customers"),
                                 QStringLiteral("Suppliers"), QStringLiteral("Products and Stock"),
                                 QStringLiteral("Transactions")};
        // Titles are compared as a list, so the order counts as well as the names. The other tests
        // reach the sheets by index and would read the wrong one if two changed places.
        QStringList got;
        for (const auto &s : m_sheets) got << s.first;
        QCOMPARE(got, titles);
        // The columns are written out in full because the expected rows further down depend on
        // their positions. A column moved or added has to be changed in both places.
        QCOMPARE(m_sheets[3].second.first(),
                 (QStringList{"Product/Service", "SKU", "Category", "Type", "Sales Price/Rate", "Purchase Cost",
                              "Quantity On Hand", "Reorder Point", "Barcode", "Unit", "Tax Rate", "Taxable",
                              "Variant"}));
        QCOMPARE(m_sheets[4].second.first(), (QStringList{"Transaction Type", "Date", "Num", "Name", "Account",
                                                          "Memo/Description", "Amount", "Open Balance", "Due Date"}));
        // The CSV pack follows the sheets but lists products without a category.
        QCOMPARE(m_csv.value("QBO_Products_and_Services.csv").first(),
                 (QStringList{"Product/Service", "SKU", "Type", "Sales Price/Rate", "Purchase Cost", "Quantity On Hand",
                              "Reorder Point"}));
    }

    // Every record's row, as both independent readers see it.
    void rowsReadBack_data()
    {
        QTest::addColumn<int>("sheet");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("workbookRow");
        QTest::addColumn<QStringList>("csvRow");
        // The stored moment is in UTC and the exports give a local date. In a zone ten hours
        // behind, 09:00 on 2024-03-01 is 23:00 on 2024-02-29, so a fixed expectation would pass on
        // some machines and fail on others.
        const QString created = QDateTime::fromString("2024-03-01T09:00:00Z", Qt::ISODate).toLocalTime().toString("yyyy-MM-dd");
        // A document's memo ends in its kind, status and moment, for our import.
        const QString kReceiptMemo = "note of RCP-2 [Solvanta Desk: receipt, paid, 2024-03-01T09:00:00Z]";
        const QString kInvoiceMemo = "note of INV-1 [Solvanta Desk: invoice, sent, 2024-03-01T09:00:00Z]";
        QTest::newRow("account with markup and a negative balance")
            << 0 << "QBO_Chart_of_Accounts.csv" << "1199" << QStringList{"1199", kAwkward, "Asset", "Bank", "-1250.50"}
            << QStringList{"1199", kAwkward, "Asset", "Bank", "-1250.50"};
        // The phone number shows the difference between the two formats. The CSV cell has an
        // apostrophe in front of the plus, and the workbook cell is the bare number.
        QTest::newRow("customer with markup, quotes and a comma")
            << 1 << "QBO_Customers.csv" << kAwkward << QStringList{kAwkward, "+254711000111", "owner@example.com"}
            << QStringList{kAwkward, "'+254711000111", "owner@example.com"};
        QTest::newRow("non-Latin customer") << 1 << "QBO_Customers.csv" << kNonLatin
                                            << QStringList{kNonLatin, "+254711000111", "owner@example.com"}
                                            << QStringList{kNonLatin, "'+254711000111", "owner@example.com"};
        QTest::newRow("customer with a line break") << 1 << "QBO_Customers.csv" << kBroken
                                                    << QStringList{kBroken, "+254711000111", "owner@example.com"}
                                                    << QStringList{kBroken, "'+254711000111", "owner@example.com"};
        // "Net 30" and the blanks are not set by seed(), so they show what a supplier saved
        // without those fields looks like. The last column is the opening balance of 500.
        QTest::newRow("supplier with an apostrophe")
            << 2 << "QBO_Vendors_Suppliers.csv" << "Rift & <Valley> Wholesalers"
            << QStringList{"Rift & <Valley> Wholesalers", "O'Brien", "", "", "", "Net 30", "500.00"}
            << QStringList{"Rift & <Valley> Wholesalers", "O'Brien", "", "", "", "Net 30", "500.00"};
        // The reorder point of 10, the unit pcs and the tax rate of 16 are not set by seed() but
        // come from the record's defaults. A change of those defaults therefore shows up here. The
        // CSV row is shorter, as that file has no category and stops at the reorder point.
        QTest::newRow("stocked product") << 3 << "QBO_Products_and_Services.csv" << "Bamburi Cement 50kg"
                                         << QStringList{"Bamburi Cement 50kg", "CEM-50", "", "Inventory", "870.00",
                                                        "760.25", "42.00", "10.00", "", "pcs", "16.00", "Yes"}
                                         << QStringList{"Bamburi Cement 50kg", "CEM-50", "Inventory", "870.00",
                                                        "760.25", "42.00", "10.00"};
        QTest::newRow("service product") << 3 << "QBO_Products_and_Services.csv" << "Delivery Fee"
                                         << QStringList{"Delivery Fee", "", "", "Service", "300.00", "0.00", "0.00",
                                                        "10.00", "", "pcs", "16.00", "No"}
                                         << QStringList{"Delivery Fee", "", "Service", "300.00", "0.00", "0.00",
                                                        "10.00"};
        // The receipt is paid, so its open balance is zero, and it has no due date of its own, so
        // that column repeats the date of the document.
        QTest::newRow("walk-in receipt") << 4 << "QBO_Transactions_Journal.csv" << "RCP-2"
                                         << QStringList{"Sales Receipt", created, "RCP-2", "Walk-in Customer",
                                                        "Product & Retail Sales Revenue", kReceiptMemo, "500.00",
                                                        "0.00", created}
                                         << QStringList{"Sales Receipt", created, "RCP-2", "Walk-in Customer",
                                                        "Product & Retail Sales Revenue", kReceiptMemo, "500.00",
                                                        "0.00", created};
        // Nothing has been paid, so the amount and the open balance are both 1000 - 100 + 144 =
        // 1044.
        QTest::newRow("unpaid invoice") << 4 << "QBO_Transactions_Journal.csv" << "INV-1"
                                        << QStringList{"Invoice", created, "INV-1", kAwkward,
                                                       "Product & Retail Sales Revenue", kInvoiceMemo, "1044.00",
                                                       "1044.00", created}
                                        << QStringList{"Invoice", created, "INV-1", kAwkward,
                                                       "Product & Retail Sales Revenue", kInvoiceMemo, "1044.00",
                                                       "1044.00", created};
        // The dates of a bill are stored as plain days and not as moments, so they are expected
        // unchanged and need no conversion to local time. The open balance is 1160 - 100 = 1060.
        QTest::newRow("part-paid bill") << 4 << "QBO_Transactions_Journal.csv" << "BILL-7"
                                        << QStringList{"Bill", "2024-02-10", "BILL-7", "Rift & <Valley> Wholesalers",
                                                       "Rent & Lease", "", "1160.00", "1060.00", "2024-02-10"}
                                        << QStringList{"Bill", "2024-02-10", "BILL-7", "Rift & <Valley> Wholesalers",
                                                       "Rent & Lease", "", "1160.00", "1060.00", "2024-02-10"};
    }
    void rowsReadBack()
    {
        QFETCH(int, sheet);
        QFETCH(QString, file);
        QFETCH(QString, key);
        QFETCH(QStringList, workbookRow);
        QFETCH(QStringList, csvRow);
        // In the transactions the document number is in the third column. The other lists are
        // found by their first column, which holds the account code or the name.
        const int keyColumn = sheet == 4 ? 2 : 0;
        QCOMPARE(rowWith(m_sheets[sheet].second, keyColumn, key), trimmed(workbookRow));
        QCOMPARE(rowWith(m_csv.value(file), keyColumn, key), trimmed(csvRow));
    }

    // Which kind lands where, as what, in each format.
    void documentKinds_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("workbookType"); // empty: not listed
        QTest::addColumn<QString>("csvType");
        QTest::addColumn<QString>("iifType");
        QTest::addColumn<QString>("iifAmount");
        QTest::newRow("unpaid invoice") << "INV-1" << "Invoice" << "Invoice" << "INVOICE" << "1044.00";
        // An invoice that is paid in full leaves nothing on receivables, so the IIF file lists it
        // as a cash sale, while the other two formats keep calling it an invoice.
        QTest::newRow("paid invoice") << "INV-2" << "Invoice" << "Invoice" << "CASH SALE" << "1044.00";
        QTest::newRow("receipt") << "RCP-1" << "Sales Receipt" << "Sales Receipt" << "CASH SALE" << "1044.00";
        // The kind has a different name in each format, and in the IIF file the first line is
        // negative, because a credit memo takes the amount off instead of adding it.
        QTest::newRow("credit note") << "CRN-1" << "Credit Note" << "Credit Memo" << "CREDIT MEMO" << "-1044.00";
        QTest::newRow("quote") << "QUO-1" << "Quotation" << "" << "" << "";
        QTest::newRow("delivery note") << "DN-1" << "Delivery Note" << "" << "" << "";
        QTest::newRow("purchase order") << "LPO-1" << "Purchase Order (LPO)" << "" << "" << "";
        QTest::newRow("proforma") << "PRO-1" << "Proforma Invoice" << "" << "" << "";
        // The books count a debit note as they count an invoice: owed.
        QTest::newRow("debit note") << "DBN-1" << "Debit Note" << "" << "INVOICE" << "1044.00";
        // Listed in none of the formats. The four empty texts are compared with the empty values
        // that a missing row gives, so this case checks for absence and not for an empty row.
        QTest::newRow("financial statement") << "FS-1" << "" << "" << "" << "";
        // Goods in from a supplier and money paid out: listed by the owner's
        // own kind, never as sales.
        QTest::newRow("goods received note") << "GRN-1" << "Goods Received Note" << "" << "" << "";
        QTest::newRow("payment voucher") << "PV-1" << "Payment Voucher" << "" << "" << "";
        // The document has the same type as INV-1 and differs in its status, so this shows that a
        // void one is left out of the three formats on account of the status.
        QTest::newRow("void invoice") << "INV-9" << "" << "" << "" << "";
    }
    void documentKinds()
    {
        QFETCH(QString, number);
        QFETCH(QString, workbookType);
        QFETCH(QString, csvType);
        QFETCH(QString, iifType);
        QFETCH(QString, iifAmount);
        // A number that is not listed gives an empty row, whose first value is an empty string,
        // and that equals the empty expectation in the table.
        QCOMPARE(rowWith(m_sheets[4].second, 2, number).value(0), workbookType);
        QCOMPARE(rowWith(m_csv.value("QBO_Transactions_Journal.csv"), 2, number).value(0), csvType);
        QStringList trns;
        for (const QStringList &l : m_iifLines)
            if (l.value(0) == QLatin1String("TRNS") && l.value(6) == number) trns = l;
        // When no TRNS line has the number, the list stays empty and both lookups give empty
        // strings, which is what the table holds for kinds that the IIF file leaves out.
        QCOMPARE(trns.value(1), iifType);
        QCOMPARE(trns.value(5), iifAmount);
    }

    // Each line has the columns its header names, and every transaction's
    // lines add up to nothing, discounts included.
    void iifLayoutAndBalance()
    {
        // Filled from the header lines as they are met: the line "!TRNS" is stored as TRNS with
        // its number of fields. A record whose header has not come before it is thus found out at
        // its first line.
        QHash<QString, int> columns;
        int transactions = 0;
        qint64 sum = 0;
        bool open = false;
        for (const QStringList &l : std::as_const(m_iifLines)) {
            const QString key = l.first();
            if (key.startsWith(u'!')) {
                columns.insert(key.mid(1), int(l.size()));
                continue;
            }
            // Handled before the column check, and left out of it. The sum has to be zero at this
            // point, and the flag shows that there was a transaction to close.
            if (key == QLatin1String("ENDTRNS")) {
                QVERIFY(open);
                QCOMPARE(sum, 0);
                open = false;
                ++transactions;
                continue;
            }
            QVERIFY2(columns.contains(key), qPrintable(key));
            QCOMPARE(int(l.size()), columns.value(key));
            if (key == QLatin1String("TRNS")) {
                // A TRNS line that comes before the previous transaction was closed would mix the
                // lines of two transactions into one sum, so this is checked before the sum is
                // reset.
                QVERIFY(!open);
                open = true;
                sum = 0;
            }
            if (key == QLatin1String("TRNS") || key == QLatin1String("SPL")) {
                bool ok = false;
                sum += qRound64(l.at(5).toDouble(&ok) * 100);
                QVERIFY(ok);
            }
        }
        // The last transaction needs its closing line too. The loop itself would not notice a file
        // that simply stopped after a split.
        QVERIFY(!open);
        // Four sales, a debit note, a credit memo, a bill, an expense, and
        // the stock the shop holds (42 cement), carried as opening stock.
        QCOMPARE(transactions, 9);
        const QStringList opening = rowWith(m_iifLines, 6, QString::fromLatin1(kOpeningStockNumber));
        QCOMPARE(opening.value(3), QStringLiteral("Merchandise Inventory Asset"));
        // 42 × 760.25 is 31930.50. The expected text goes through the exporter's own formatter, so
        // this checks the value, while the number of decimals is pinned by other tests.
        QCOMPARE(opening.value(5), exportNumber(42 * 760.25));
        // A name with a line break stays on one line; padding is trimmed.
        QVERIFY(rowWith(m_iifLines, 1, QStringLiteral("Mama Mboga Stall 4")).size() > 0);
        QVERIFY(rowWith(m_iifLines, 1, QStringLiteral("Padded Name")).size() > 0);
        // A service is SERV; the expense without a supplier is the supplier "Supplier".
        QCOMPARE(rowWith(m_iifLines, 1, QStringLiteral("Delivery Fee")).value(2), QStringLiteral("SERV"));
        QCOMPARE(rowWith(m_iifLines, 6, QStringLiteral("EXP-3")).value(4), QStringLiteral("Supplier"));
        // Here the account is found by its code in the fourth column. Its type is Asset and its
        // subtype Bank, and it is the subtype that leads to BANK.
        QCOMPARE(rowWith(m_iifLines, 3, QStringLiteral("1199")).value(2), QStringLiteral("BANK"));
    }

    // This project's own readers take back what the exports wrote.
    void roundTrips_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("workbook") << "xlsx";
        QTest::newRow("IIF") << "iif";
        QTest::newRow("CSV pack") << "csv";
    }
    void roundTrips()
    {
        QFETCH(QString, format);
        QStringList paths{m_iif};
        if (format == QLatin1String("xlsx")) paths = {m_xlsx};
        if (format == QLatin1String("csv")) {
            paths.clear();
            for (const QString &n : accountingCsvPackFileNames()) paths << QDir(m_pack).filePath(n);
        }
        // The currency and the account code are passed in by the caller rather than read from the
        // files. The reader is given the whole list of files at once, so the four lists of a pack
        // come back in a single bundle.
        const AccountingImportBundle b = parseAccountingImportFiles(paths, QStringLiteral("KES"), QStringLiteral("1010"));
        // Sorted on both sides, so the comparison is about which names came back and not about the
        // order in which a format lists them. A name that is lost or doubled still makes the lists
        // differ.
        auto names = [](const auto &records) {
            QStringList out;
            for (const auto &r : records) out << r.name.trimmed();
            out.sort();
            return out;
        };
        auto expectedNames = [](const auto &records, bool flatten) {
            QStringList out;
            // What a reader gives back: the IIF's flattened text, without the
            // apostrophe that keeps it from running in a spreadsheet.
            for (const auto &r : records)
                out << (flatten ? spreadsheetTextAsWritten(iifField(r.name)) : r.name.trimmed());
            out.sort();
            return out;
        };
        // Names are flattened in the expectation for the IIF format alone. The name with a line
        // break comes back from the other two as it was.
        const bool iif = format == QLatin1String("iif");
        QCOMPARE(names(b.customers), expectedNames(m_fresh->listCustomers(kTenant), iif));
        QCOMPARE(names(b.vendors), expectedNames(m_fresh->listVendors(kTenant), iif));
        QCOMPARE(names(b.items), expectedNames(m_fresh->listInventoryItems(kTenant, false), iif));
        QCOMPARE(names(b.accounts), expectedNames(m_fresh->computeAccountBalances(kTenant), iif));
    }

    // Each transaction of the shop's day, line by line: the money on the
    // account its tender names (leg by leg for a split), what is owed on
    // receivables or payables, revenue, tax and held money on theirs.
    void shopDayTransactions_data()
    {
        // Debits are positive and credits negative, so each list of lines adds up to zero. The
        // first entry is the TRNS line and the rest are its splits in file order, and since the
        // lists are compared whole, a change of order fails as well.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("lines");
        const QString cash = QStringLiteral("Cash Drawer & Petty Cash");
        const QString mpesa = QStringLiteral("M-Pesa / Mobile Money Till");
        const QString bank = QStringLiteral("Business Bank Account (Checking)");
        const QString revenue = QStringLiteral("Product & Retail Sales Revenue");
        const QString vat = QStringLiteral("VAT / Sales Tax Payable");
        // Builds the same "account=amount" text as iifTransactions(), so the two have to be
        // changed together.
        const auto l = [](const QString &account, const char *amount) {
            return account + QLatin1Char('=') + QLatin1String(amount);
        };
        QTest::newRow("cash sale") << "S-CASH" << "CASH SALE"
                                   << QStringList{l(cash, "1160.00"), l(revenue, "-1000.00"), l(vat, "-160.00")};
        QTest::newRow("M-Pesa sale") << "S-MPESA" << "CASH SALE"
                                     << QStringList{l(mpesa, "580.00"), l(revenue, "-500.00"), l(vat, "-80.00")};
        // Each tender has a line of its own: 1000 and 1320 in, against 2000 of revenue and 320 of
        // tax.
        QTest::newRow("split cash and M-Pesa")
            << "S-SPLIT" << "CASH SALE"
            << QStringList{l(cash, "1000.00"), l(mpesa, "1320.00"), l(revenue, "-2000.00"), l(vat, "-320.00")};
        // No money arrives with this sale. It uses up 290 that the shop was already holding for
        // the customer, so the debit is on the held money and not on a cash or bank account.
        QTest::newRow("paid from the wallet")
            << "S-WALLET" << "CASH SALE"
            << QStringList{l("Unearned Revenue & Retainers", "290.00"), l(revenue, "-250.00"), l(vat, "-40.00")};
        // The 11600 is divided into 6600 still owed, which is the TRNS line, and 5000 that has
        // reached the bank.
        QTest::newRow("invoice on credit, part-paid by bank")
            << "INV-CREDIT" << "INVOICE"
            << QStringList{l("Accounts Receivable (Customers)", "6600.00"), l(bank, "5000.00"), l(revenue, "-10000.00"),
                           l(vat, "-1600.00")};
        QTest::newRow("credit note refunded in cash")
            << "CN-CASH" << "CREDIT MEMO" << QStringList{l(cash, "-580.00"), l(revenue, "500.00"), l(vat, "80.00")};
        // The signs are the reverse of a sale: 760 still owed and 400 paid are credits, and the
        // cost of 1000 and the tax of 160 are debits. Together they make zero.
        QTest::newRow("bill part-paid from M-Pesa")
            << "B-KPLC" << "BILL"
            << QStringList{l("Accounts Payable (Suppliers)", "-760.00"), l(mpesa, "-400.00"),
                           l("Utilities, Power & Internet", "1000.00"), l(vat, "160.00")};
        QTest::newRow("wallet top-up") << "S-TOPUP" << "CASH SALE"
                                       << QStringList{l(cash, "1000.00"), l("Unearned Revenue & Retainers", "-1000.00")};
        // Its one line holds the deposit too: the line goes whole, and what
        // of it is held comes off revenue on a split of its own.
        QTest::newRow("sale taking a refundable deposit")
            << "S-DEPOSIT" << "CASH SALE"
            << QStringList{l(mpesa, "3000.00"), l(revenue, "-3000.00"), l(revenue, "500.00"),
                           l("Unearned Revenue & Retainers", "-500.00")};
        // What the credit note paid on it is still owed, on a split that
        // names the note, until the note's own transaction takes it off.
        QTest::newRow("invoice on credit, a credit note set against it")
            << "INV-BARAKA" << "INVOICE"
            << QStringList{l("Accounts Receivable (Customers)", "700.00"), l("Accounts Receivable (Customers)", "300.00"),
                           l(revenue, "-1000.00")};
        // The cost is the gross pay of 18000. The bank pays out 15000, and the 3000 held back
        // stays as a liability until it is passed on.
        QTest::newRow("pay, once paid") << "PAY-2024-03" << "GENERAL JOURNAL"
                                        << QStringList{l("Staff Salaries & Wages", "18000.00"), l(bank, "-15000.00"),
                                                       l("Payroll & Statutory Liabilities", "-3000.00")};
        QTest::newRow("owner's drawing by journal")
            << "JRN-DRAW" << "GENERAL JOURNAL"
            << QStringList{l("Owner's Drawings / Distributions", "2000.00"), l(bank, "-2000.00")};
    }
    void shopDayTransactions()
    {
        QFETCH(QString, number);
        QFETCH(QString, type);
        QFETCH(QStringList, lines);
        const QHash<QString, IifTransaction> all = iifTransactions(m_shopIifLines);
        // Asked first so that a missing transaction is reported by its number. The lookups below
        // would otherwise compare against an empty default and give a less helpful message.
        QVERIFY2(all.contains(number), qPrintable(number + QStringLiteral(" is not in the file")));
        QCOMPARE(all.value(number).type, type);
        QCOMPARE(all.value(number).lines, lines);
        QCOMPARE(all.value(number).sum, qint64(0));
    }

    // Every transaction adds up to nothing; each account is listed with its
    // stored opening balance; and the opening balances with the
    // transactions come to the balances the books show, account by account
    // (owner's equity aside, which QuickBooks keeps its own opening equity
    // for).
    void shopDayCarriesTheBooks()
    {
        const QHash<QString, IifTransaction> all = iifTransactions(m_shopIifLines);
        // Nine sales, invoices and credit memos, a bill, the paid pay (not
        // the draft), the drawing, and the customer credit note as a credit
        // memo of its journal's lines (the journal no more on its own).
        QCOMPARE(all.size(), 13);
        // The draft differs from the paid record in its period, so this is the number it would
        // have had in the file.
        QVERIFY(!all.contains(QStringLiteral("PAY-2024-04")));
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            QVERIFY2(it->sum == 0, qPrintable(it.key() + QStringLiteral(" does not balance")));
        const std::vector<CustomerCreditNote> notes = m_shop->loadCustomerCreditNotes(kTenant);
        QCOMPARE(notes.size(), std::size_t(1));
        // The note is looked up by the number the vault gave it, which is not known in advance.
        // Its journal must be absent, or the same 300 would be counted twice in the balances
        // below.
        QCOMPARE(all.value(notes[0].credit_note_number).type, QStringLiteral("CREDIT MEMO"));
        QVERIFY(!all.contains(notes[0].journal_number));

        const std::vector<LedgerAccount> accounts = m_shop->computeAccountBalances(kTenant);
        QHash<QString, qint64> byName; // debits less credits, in cents
        QHash<QString, const LedgerAccount *> account;
        // The map holds pointers into the vector above, which is const and outlives the map, so
        // they stay valid for the whole test.
        for (const LedgerAccount &a : accounts) account.insert(a.name, &a);
        for (const QStringList &l : std::as_const(m_shopIifLines)) {
            if (l.value(0) == QLatin1String("ACCNT")) {
                // Accounts in the file are matched by name. One that the file calls something else
                // than the books do ends here, with the name as the message.
                const LedgerAccount *a = account.value(l.value(1));
                QVERIFY2(a, qPrintable(l.value(1)));
                QCOMPARE(l.value(4), exportNumber(a->opening_balance));
                // Balances are stored in the direction in which an account normally grows, while
                // the amounts in the file are debits less credits. Assets, cost of goods and
                // expenses grow by debits and keep their sign; for the others it is turned round,
                // so a liability of 100 counts as -100.
                const bool debitNormal = a->account_type == QLatin1String("Asset") ||
                                         a->account_type == QLatin1String("COGS") ||
                                         a->account_type == QLatin1String("Expense");
                byName[a->name] += qRound64(a->opening_balance * 100) * (debitNormal ? 1 : -1);
            }
            // The opening balance and the movements meet in one sum per account. For the bank that
            // is 25000 + 5000 - 15000 - 2000 = 13000 from the shop's transactions.
            if (l.value(0) == QLatin1String("TRNS") || l.value(0) == QLatin1String("SPL"))
                byName[l.value(3)] += qRound64(l.value(5).toDouble() * 100);
        }
        QCOMPARE(rowWith(m_shopIifLines, 3, QStringLiteral("1010")).value(4), QStringLiteral("25000.00"));
        for (const LedgerAccount &a : accounts) {
            if (a.code == QLatin1String("3000")) continue;
            const bool debitNormal = a.account_type == QLatin1String("Asset") ||
                                     a.account_type == QLatin1String("COGS") ||
                                     a.account_type == QLatin1String("Expense");
            // An account that the file never mentions counts as zero here, so it passes only if
            // the books show zero for it too. The message gives both figures, since the test
            // covers the whole chart and stops at the first difference.
            QVERIFY2(byName.value(a.name) == qRound64(a.balance * 100) * (debitNormal ? 1 : -1),
                     qPrintable(QStringLiteral("%1 %2: the file %3, the books %4")
                                    .arg(a.code, a.name, centsFigure(byName.value(a.name)),
                                         exportNumber(a.balance))));
        }
    }

    // The file reads back whole: no transaction refused, the split sale and
    // the part-paid invoice at their full totals with what was paid, the
    // bill at its total, paid in part from the M-Pesa till.
    void shopDayReadsBack()
    {
        const AccountingImportBundle b =
            parseAccountingImportFiles({m_shopIif}, QStringLiteral("KES"), QStringLiteral("1010"));
        // Joined into the message, so a refused transaction is shown with the reader's own
        // explanation.
        QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
        QHash<QString, FinancialDocument> docs;
        // Keyed by number. A document missing from the file would come out of the map as a default
        // one, whose totals do not match the figures expected below.
        for (const FinancialDocument &d : b.documents) docs.insert(d.doc_number, d);
        QCOMPARE(docs.value("S-SPLIT").grand_total, 2320.0);
        QCOMPARE(docs.value("S-SPLIT").subtotal, 2000.0);
        QCOMPARE(docs.value("S-SPLIT").tax_total, 320.0);
        QCOMPARE(docs.value("INV-CREDIT").grand_total, 11600.0);
        QCOMPARE(docs.value("INV-CREDIT").status, QStringLiteral("partial"));
        // The status alone does not say how much was paid. This shows that the 5000 on the bank
        // split was taken as a part payment and not as another sale line.
        QCOMPARE(docs.value("INV-CREDIT").amountPaid(), 5000.0);
        QCOMPARE(b.bills.size(), std::size_t(1));
        QCOMPARE(b.bills[0].total_amount, 1160.0);
        QCOMPARE(b.bills[0].tax_amount, 160.0);
        QCOMPARE(b.bills[0].amount_paid, 400.0);
        // The bill in the file names its accounts by name, and the reader has to lead them back to
        // the codes, 1020 for the till and 6100 for the cost.
        QCOMPARE(b.bills[0].paid_from_account_code, QStringLiteral("1020"));
        QCOMPARE(b.bills[0].expense_account_code, QStringLiteral("6100"));
        QCOMPARE(b.journals.size(), std::size_t(2)); // the drawing, the pay
        QCOMPARE(docs.value(m_shop->loadCustomerCreditNotes(kTenant).front().credit_note_number).doc_type,
                 QStringLiteral("credit_note"));
    }

    // The workbook's figures are numbers and its dates dates, as a
    // spreadsheet reads them (openpyxl): a column can be summed and sorted.
    void workbookCellsAreNumbersAndDates()
    {
        // In this mode the helper gives the kind of each cell in place of its content: n for a
        // number, date for a date, s for text, and an empty string for an empty cell.
        const QJsonDocument kinds = readExport({QStringLiteral("xlsx-kinds"), m_xlsx});
        QVERIFY2(kinds.isArray(), "openpyxl could not read the workbook");
        // Sheet: the figure columns and the date columns.
        const QHash<QString, QPair<QList<int>, QList<int>>> typed{
            {QStringLiteral("Chart of Accounts"), {{4}, {}}},
            {QStringLiteral("Suppliers"), {{6}, {}}},
            {QStringLiteral("Products and Stock"), {{4, 5, 6, 7, 10}, {}}},
            {QStringLiteral("Transactions"), {{6, 7}, {1, 8}}},
        };
        int checked = 0;
        for (const QJsonValue &sheet : kinds.array()) {
            const QString title = sheet.toArray().at(0).toString();
            const QJsonArray rows = sheet.toArray().at(1).toArray();
            // A sheet with a header and no records would pass the loop below without one cell
            // being checked.
            QVERIFY(rows.size() > 1);
            for (const QJsonValue &cell : rows.at(0).toArray()) QCOMPARE(cell.toString(), QStringLiteral("s"));
            for (qsizetype r = 1; r < rows.size(); ++r) {
                const QJsonArray cells = rows.at(r).toArray();
                for (qsizetype c = 0; c < cells.size(); ++c) {
                    const QString kind = cells.at(c).toString();
                    // Columns are counted from zero here, and from one in the messages, to match
                    // what a spreadsheet shows. A sheet that is not in the table gets two empty
                    // lists, so its cells must be text or empty. An empty cell in a figure or date
                    // column fails.
                    if (typed.value(title).first.contains(int(c))) {
                        QVERIFY2(kind == QLatin1String("n"), qPrintable(QStringLiteral("%1 row %2 column %3: %4")
                                                                            .arg(title).arg(r + 1).arg(c + 1).arg(kind)));
                        ++checked;
                    } else if (typed.value(title).second.contains(int(c))) {
                        QVERIFY2(kind == QLatin1String("date"), qPrintable(QStringLiteral("%1 row %2 column %3: %4")
                                                                               .arg(title).arg(r + 1).arg(c + 1).arg(kind)));
                        ++checked;
                    } else {
                        QVERIFY2(kind == QLatin1String("s") || kind.isEmpty(),
                                 qPrintable(QStringLiteral("%1 row %2 column %3: %4").arg(title).arg(r + 1).arg(c + 1).arg(kind)));
                    }
                }
            }
        }
        // Guards against a loop that finds nothing to check, for instance if the titles in the
        // table no longer matched those in the workbook.
        QVERIFY(checked > 40);
    }

    // The CSV pack's amounts are plain numbers Python's float() takes, and
    // they sum to the books' own figures.
    void csvAmountsSumAsNumbers_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("column");
        QTest::addColumn<double>("sum");
        QTest::addColumn<int>("count");
        // The documents the pack lists (sales, invoices, and credit notes as
        // returns, negative) and the bills, as the books hold them.
        double amounts = 0, open = 0;
        // Counted along with the sums, because two rows that cancel each other out, or one row of
        // zero, could go missing without changing a total.
        int rows = 0;
        for (const FinancialDocument &d : m_shop->listDocuments(kTenant, QString())) {
            if (d.status == QLatin1String("void") ||
                !QStringList{"invoice", "receipt", "credit_note"}.contains(d.doc_type))
                continue;
            // Credit notes are stored with a positive total but listed as returns, so they are
            // taken off: the one for 580 lowers the sum by 580.
            amounts += d.doc_type == QLatin1String("credit_note") ? -d.grand_total : d.grand_total;
            open += d.balanceDue();
            ++rows;
        }
        for (const ExpenseBill &b : m_shop->listExpenseBills(kTenant, QString())) {
            amounts += b.total_amount;
            // A bill marked as paid counts as nothing owed whatever its figures say, and one paid
            // beyond its total does not go below zero. The shop's bill gives 1160 - 400 = 760.
            open += b.status == QLatin1String("paid") ? 0.0 : std::max(0.0, b.total_amount - b.amount_paid);
            ++rows;
        }
        // The sums above are worked out from the same vault that was exported, so a record missing
        // from both would go unnoticed. A count written by hand catches that.
        QCOMPARE(rows, 11);
        // Beside them, rows that add up to nothing: the deposit the sale
        // S-DEPOSIT took (a row of its own, the sale's row less it), and
        // the journal entries, a row an account: the pay (3), the drawing
        // (2). The credit note's journal is its credit memo's row.
        rows += 1 + 3 + 2;
        QTest::newRow("transaction amounts") << "QBO_Transactions_Journal.csv" << "Amount" << amounts << rows;
        QTest::newRow("open balances") << "QBO_Transactions_Journal.csv" << "Open Balance" << open << rows;
        double balances = 0;
        int accounts = 0;
        for (const LedgerAccount &a : m_shop->computeAccountBalances(kTenant)) {
            // Each balance is rounded to the cent before it is added, as rounding the total alone
            // could differ from the sum of the rounded figures by a cent.
            balances += std::round(a.balance * 100) / 100;
            ++accounts;
        }
        QTest::newRow("account balances") << "QBO_Chart_of_Accounts.csv" << "QuickBooks Balance"
                                          << std::round(balances * 100) / 100 << accounts;
    }
    void csvAmountsSumAsNumbers()
    {
        QFETCH(QString, file);
        QFETCH(QString, column);
        QFETCH(double, sum);
        QFETCH(int, count);
        const QJsonDocument got = readExport({QStringLiteral("csv-sum"), QDir(m_shopPack).filePath(file), column});
        QVERIFY2(got.isObject(), "the csv module and float() could not read the figures");
        QCOMPARE(got.object().value(QStringLiteral("count")).toInt(), count);
        // Qt Test compares doubles with a small relative tolerance, so the two sums need not have
        // been added up in the same order to agree.
        QCOMPARE(got.object().value(QStringLiteral("sum")).toDouble(), sum);
    }

    // A name that a spreadsheet would run is written as text; the exporter's
    // own negative figures keep their minus.
    void formulaPrefix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        // Two steps can be seen here. The apostrophe goes in front of the text, and then the field
        // is quoted, with the inner quotes doubled, because the text contains quotes.
        QTest::newRow("equals") << "=HYPERLINK(\"x\")" << "\"'=HYPERLINK(\"\"x\"\")\"";
        QTest::newRow("plus") << "+254700" << "'+254700";
        QTest::newRow("minus") << "-2+3" << "'-2+3";
        QTest::newRow("at") << "@SUM(A1)" << "'@SUM(A1)";
        QTest::newRow("tab") << "\tcmd" << "'\tcmd";
        // The carriage return causes both changes: as a first character it calls for the
        // apostrophe, and as a line character it calls for the quotes.
        QTest::newRow("carriage return") << "\rcmd" << "\"'\rcmd\"";
        // What counts is how the text begins, so an equals sign further in changes nothing.
        QTest::newRow("inner equals") << "A=B" << "A=B";
        QTest::newRow("comma") << "Mwangi, J" << "\"Mwangi, J\"";
        QTest::newRow("empty") << "" << "";
        // Blanks in front do not hide the equals sign. The apostrophe goes before the blanks and
        // not after them, so that taking it away gives the original text.
        QTest::newRow("equals after blanks") << "  =1+2" << "'  =1+2";
        QTest::newRow("equals after a tab") << "\t=1+2" << "'\t=1+2";
        QTest::newRow("equals after a carriage return") << "\r=1+2" << "\"'\r=1+2\"";
        // A name that already looks like a protected one gets a second apostrophe. A reader that
        // takes one away then returns the name as it was, and not the bare formula.
        QTest::newRow("already an apostrophe") << "'=1" << "''=1";
        // A text that is a plain negative number is left alone, while "-2+3" above is not.
        // Otherwise the exporter's own negative amounts would arrive as text.
        QTest::newRow("a figure keeps its minus") << "-1250.50" << "-1250.50";
        QTest::newRow("a carriage return inside") << "Pen\rblue" << "\"Pen\rblue\"";
        // Quoted so that a reader that trims bare fields does not lose the blank at the end.
        QTest::newRow("a blank at the end") << "Pen " << "\"Pen \"";
    }
    void formulaPrefix()
    {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(csvField(text), field);
    }
    // Names a spreadsheet would run leave the IIF file and the CSV pack as
    // text (read by Python's csv module and as tab-separated lines), and this
    // project's readers give them back as they were written, with every
    // price to the cent.
    void hostileNamesNeverRunAndComeBack()
    {
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        // Used for customers and for products alike. Between them they begin with each of the four
        // signs, with blanks before a formula, and with an apostrophe that belongs to the name and
        // must not be taken for a protecting one.
        const QStringList names{QStringLiteral("=HYPERLINK(\"http://x\"), \"now\""), QStringLiteral("+254700111222"),
                                QStringLiteral("-2+3"), QStringLiteral("@SUM(A1)"), QStringLiteral("  =1+1"),
                                QStringLiteral("'=already")};
        for (int i = 0; i < names.size(); ++i) {
            Customer c;
            c.id = QStringLiteral("c-%1").arg(i);
            c.tenant_id = kTenant;
            c.name = names.at(i);
            QVERIFY(vault->saveCustomer(c, false));
            InventoryItem p;
            p.id = QStringLiteral("p-%1").arg(i);
            p.tenant_id = kTenant;
            p.name = names.at(i);
            // The number after the prefix tells which product this is once it has been read back,
            // since the items may come in another order: "SKU-3" from its fifth character on is 3.
            p.sku = QStringLiteral("SKU-%1").arg(i);
            // A large price with cents, different for each product, shows lost digits as well as
            // prices that changed places. The cost of 0.3 has no exact binary form and still has
            // to come back as 30 cents.
            p.unit_price = 1234567.89 + i;
            p.cost_price = 0.3;
            QVERIFY(vault->saveInventoryItem(p, false));
        }
        QTemporaryDir dir;
        const QString iif = dir.filePath(QStringLiteral("books.iif"));
        const QString pack = dir.filePath(QStringLiteral("pack"));
        QString error;
        QVERIFY2(exportAccountingIif(*vault, iif, &error), qPrintable(error));
        QStringList written;
        QVERIFY2(exportAccountingCsvPack(*vault, pack, &written, &error), qPrintable(error));

        // The script counts cells that a spreadsheet might run: those that are not plain figures
        // and that begin, after any blanks, with one of the risky characters. IIF lines are split
        // at tabs with quoting switched off, so a quote there is an ordinary character.
        QProcess check;
        QStringList args{QStringLiteral("-c"),
                               QStringLiteral("import csv,re,sys\n"
                                              "figure=re.compile(r'^-?[0-9]+(\\.[0-9]+)?$')\n"
                                              "bad=0\n"
                                              "for path in sys.argv[1:]:\n"
                                              "    delim='\\t' if path.endswith('.iif') else ','\n"
                                              "    for row in csv.reader(open(path,newline='',encoding='utf-8'),"
                                              "delimiter=delim,quoting=csv.QUOTE_NONE if delim=='\\t' else "
                                              "csv.QUOTE_MINIMAL):\n"
                                              "        for cell in row:\n"
                                              "            if figure.match(cell): continue\n"
                                              "            if cell.lstrip(' ').startswith(('=','+','-','@','\\t','\\r')):"
                                              "\n                print(path, repr(cell)); bad+=1\n"
                                              "print(bad)")};
        args << iif << written;
        check.start(python(), args);
        QVERIFY(check.waitForFinished(30000));
        // The script prints its count last and nothing else if the count is zero. A script that
        // broke off prints no count, so it fails here as well.
        QCOMPARE(QString::fromUtf8(check.readAllStandardOutput()).trimmed(), QStringLiteral("0"));

        // The same expectations for the IIF file and for the pack, except for blanks at the edges,
        // which depend on the format.
        for (const QStringList &files : {QStringList{iif}, written}) {
            const AccountingImportBundle b = parseAccountingImportFiles(files, QStringLiteral("KES"), QStringLiteral("1010"));
            QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
            QStringList customers;
            for (const Customer &c : b.customers) customers << c.name;
            QStringList products;
            for (const InventoryItem &p : b.items) {
                products << p.name;
                // Leads back from the code to the loop index that the price was made from. The
                // comparison is in whole cents, so the way the price is held in binary does not
                // matter.
                const int i = p.sku.mid(4).toInt();
                QCOMPARE(qRound64(p.unit_price * 100), qRound64((1234567.89 + i) * 100));
                QCOMPARE(qRound64(p.cost_price * 100), qint64(30));
            }
            // The IIF's tab-separated texts lose their edge blanks; the CSV
            // pack quotes them and they come back.
            QStringList want;
            for (const QString &n : names) want << (files.first() == iif ? n.trimmed() : n);
            // The three lists are sorted, because the readers' order is not part of what is
            // checked.
            want.sort();
            customers.sort();
            products.sort();
            QCOMPARE(customers, want);
            QCOMPARE(products, want);
        }
    }

    // Our own files, written and read back: a name keeps the blanks at its
    // ends (an independent reader sees them in the cell too), into another
    // business's books and over the product it came from.
    void namesKeepTheirBlanks_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("workbook") << "xlsx";
        QTest::newRow("CSV pack") << "csv";
    }
    void namesKeepTheirBlanks()
    {
        QFETCH(QString, format);
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        const QString bolt = QStringLiteral(" Bolt M8 ");
        const QString shop = QStringLiteral("  Amani Hardware  ");
        InventoryItem p;
        p.id = QStringLiteral("p-bolt");
        p.tenant_id = kTenant;
        p.name = bolt;
        // The product is found by this code in the file and in both vaults, so a changed name is
        // seen as a changed name and not as a missing product.
        p.sku = QStringLiteral("BOLT-M8");
        p.unit_price = 12.5;
        p.stock_qty = 40;
        QVERIFY(vault->saveInventoryItem(p, false));
        Customer c;
        c.id = QStringLiteral("c-amani");
        c.tenant_id = kTenant;
        c.name = shop;
        QVERIFY(vault->saveCustomer(c, false));

        QTemporaryDir dir;
        QString error;
        QStringList files;
        const QList<QStringList> products = exportedList(*vault, format, dir, QStringLiteral("Products and Stock"),
                                                         QStringLiteral("QBO_Products_and_Services.csv"), &files);
        QVERIFY(!products.isEmpty());
        // Checked in the file before anything is imported. If the blanks were lost, this tells
        // whether the writer or the reader did it.
        QCOMPARE(rowWith(products, 1, QStringLiteral("BOLT-M8")).value(0), bolt);

        const AccountingImportBundle bundle =
            parseAccountingImportFiles(files, QStringLiteral("KES"), QStringLiteral("1010"));
        QVERIFY2(bundle.errors.isEmpty(), qPrintable(bundle.errors.join(QLatin1Char('\n'))));
        FreshVault<VaultDatabase> other;
        QVERIFY2(other.open().isEmpty(), qPrintable(other.lastError));
        // The empty vault comes first and the source vault second. In the source the import meets
        // the records it came from, and the lists below must still hold one product and one
        // customer, so it has to match them and not add a second pair.
        for (VaultDatabase *into : {other.get(), vault.get()}) {
            AccountingImportSummary summary;
            QVERIFY2(into->commitAccountingImport(bundle, AccountingImportOptions{}, &summary, &error), qPrintable(error));
            QStringList names;
            for (const InventoryItem &item : into->listInventoryItems(kTenant, false))
                if (item.sku == QLatin1String("BOLT-M8")) names << item.name;
            QCOMPARE(names, QStringList{bolt});
            QStringList customers;
            for (const Customer &held : into->listCustomers(kTenant)) customers << held.name;
            QCOMPARE(customers, QStringList{shop});
        }
    }

    // A balance of our own books past what one amount holds (a customer's
    // invoices together) leaves in the workbook and the CSV pack and comes
    // back: the account carries it to the cent in the books it is read into.
    void balancesPastOneAmountComeBack_data() { namesKeepTheirBlanks_data(); }
    void balancesPastOneAmountComeBack()
    {
        QFETCH(QString, format);
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        QString error;
        for (int i = 1; i <= 3; ++i) {
            // Three invoices of 900000000000.25 to one customer add up to 2700000000000.75 on
            // receivables. Each can be stored as one amount, while the balance they make together
            // passes the bound. The quarter shows whether the cents survive at that size.
            FinancialDocument d = document(QStringLiteral("INV-BIG-%1").arg(i), QStringLiteral("invoice"),
                                           QStringLiteral("sent"), 900000000000.25, 0, 0,
                                           QStringLiteral("Big Buyer"));
            QVERIFY2(vault->saveDocument(d, false, &error), qPrintable(error));
        }
        QTemporaryDir dir;
        QStringList files;
        const QList<QStringList> chart = exportedList(*vault, format, dir, QStringLiteral("Chart of Accounts"),
                                                      QStringLiteral("QBO_Chart_of_Accounts.csv"), &files);
        QVERIFY(!chart.isEmpty());
        // The balances as the independent reader sees them, in cents.
        QHash<QString, qint64> past;
        for (const QStringList &row : chart.mid(1)) {
            // At this size the figure in cents is still far below what a double holds exactly, so
            // the comparison to the cent is a fair one.
            const qint64 cents = std::llround(row.value(4).toDouble() * 100);
            if (std::llabs(cents) > std::llround(kValueBound * 100)) past.insert(row.value(0), cents);
        }
        // Without an account beyond the bound the rest of the test would check nothing, so a
        // larger bound makes it fail here and not pass quietly.
        QVERIFY2(!past.isEmpty(), "no balance passed one amount");

        const AccountingImportBundle bundle =
            parseAccountingImportFiles(files, QStringLiteral("KES"), QStringLiteral("1010"));
        QVERIFY2(bundle.errors.isEmpty(), qPrintable(bundle.errors.join(QLatin1Char('\n'))));
        FreshVault<VaultDatabase> other;
        QVERIFY2(other.open().isEmpty(), qPrintable(other.lastError));
        // The invoices are left out of the import, so the balance cannot be built up again from
        // them and has to come from the row of the account.
        AccountingImportOptions accountsOnly;
        accountsOnly.importCustomers = accountsOnly.importVendors = accountsOnly.importItems =
            accountsOnly.importTransactions = false;
        AccountingImportSummary summary;
        QVERIFY2(other->commitAccountingImport(bundle, accountsOnly, &summary, &error), qPrintable(error));
        for (const LedgerAccount &a : other->computeAccountBalances(kTenant)) {
            if (!past.contains(a.code)) continue;
            // The opening balance field alone has to stay within the bound although the balance as
            // a whole is larger, so the rest must be carried in another way.
            QVERIFY(std::abs(a.opening_balance) <= kValueBound);
            // take() removes the account from the map once it has been compared. Whatever is left
            // afterwards was never found in the new books, and the next check lists those codes.
            QCOMPARE(std::llround(a.balance * 100), past.take(a.code));
        }
        QVERIFY2(past.isEmpty(), qPrintable(QStringList(past.keyBegin(), past.keyEnd()).join(QLatin1String(", "))));
        // Imported again, the books already hold it: nothing is carried twice.
        const std::size_t entries = other->listJournalEntries(kTenant).size();
        QVERIFY2(other->commitAccountingImport(bundle, accountsOnly, &summary, &error), qPrintable(error));
        // The number of journal entries is what would grow if the second import carried the part
        // beyond the bound once more.
        QCOMPARE(other->listJournalEntries(kTenant).size(), entries);
    }

    void negativeFigureKeepsItsMinus()
    {
        const QStringList row = rowWith(m_csv.value("QBO_Chart_of_Accounts.csv"), 0, "1199");
        QCOMPARE(row.value(4), QStringLiteral("-1250.50"));
        // An amount that rounds to zero is written without a sign. A plain rounding to two
        // decimals would print "-0.00".
        QCOMPARE(exportNumber(-0.001), QStringLiteral("0.00"));
    }

    // A stored amount or quantity goes out in every export as it is
    // stored, not rounded to the cent: read back with Python's csv and
    // decimal, and with openpyxl, 2.675 is 2.675.
    void storedFiguresGoOutAsStored()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        InventoryItem p;
        p.id = VaultCore::newUuid();
        p.tenant_id = kTenant;
        p.name = QStringLiteral("Nails by weight");
        p.sku = QStringLiteral("NL-KG");
        p.unit = QStringLiteral("kg");
        // Each figure has a digit beyond the cent, and 2.675 is also one that binary rounding can
        // take either way. An export that rounded would give a different text.
        p.unit_price = 2.675;
        p.cost_price = 1.0049;
        p.stock_qty = 58.125;
        p.low_stock_threshold = 2.5;
        p.track_inventory = true;
        QVERIFY(fresh->saveInventoryItem(p, false));
        // The same figure as an invoice, to show that the transactions keep it too, in the amount
        // as well as in the open balance.
        FinancialDocument d = document(QStringLiteral("INV-7"), QStringLiteral("invoice"), QStringLiteral("sent"), 2.675,
                                       0, 0, QStringLiteral("Amina"));
        QVERIFY(fresh->saveDocument(d, false));
        QTemporaryDir out;
        QString error;
        const QString xlsx = out.filePath(QStringLiteral("books.xlsx"));
        const QString iif = out.filePath(QStringLiteral("books.iif"));
        QVERIFY2(exportAccountingWorkbookXlsx(*fresh, xlsx, &error), qPrintable(error));
        QVERIFY2(exportAccountingCsvPack(*fresh, out.path(), nullptr, &error), qPrintable(error));
        QVERIFY2(exportAccountingIif(*fresh, iif, &error), qPrintable(error));
        QProcess py;
        // The script reads the text of the CSV and IIF cells as decimals, which keep the digits as
        // written. Reading them as floats could hide a difference. Workbook cells are printed with
        // repr, so a number stored as text would show its quotes.
        py.start(python(), {QStringLiteral("-c"), QStringLiteral(R"(
import csv, decimal, json, openpyxl, sys
folder, book, iif = sys.argv[1:4]
def rows(name):
    with open(folder + '/' + name, newline='', encoding='utf-8') as f:
        return list(csv.DictReader(f))
product = rows('QBO_Products_and_Services.csv')[0]
invoice = [r for r in rows('QBO_Transactions_Journal.csv') if r['Num'] == 'INV-7'][0]
out = {'csv': [str(decimal.Decimal(product[k])) for k in
               ('Sales Price/Rate', 'Purchase Cost', 'Quantity On Hand', 'Reorder Point')]
              + [str(decimal.Decimal(invoice[k])) for k in ('Amount', 'Open Balance')]}
wb = openpyxl.load_workbook(book, read_only=True)
sheet = list(wb['Products and Stock'].iter_rows(values_only=True))
head = list(sheet[0])
out['xlsx'] = [repr(sheet[1][head.index(k)]) for k in
               ('Sales Price/Rate', 'Purchase Cost', 'Quantity On Hand', 'Reorder Point')]
with open(iif, newline='', encoding='utf-8') as f:
    lines = list(csv.reader(f, delimiter='	'))
head = [l for l in lines if l[0] == '!INVITEM'][0]
item = [l for l in lines if l[0] == 'INVITEM'][0]
out['iif'] = [str(decimal.Decimal(item[head.index(k)])) for k in ('PRICE', 'COST', 'QNTY')]
print(json.dumps(out))
)"),
                            out.path(), xlsx, iif});
        QVERIFY(py.waitForFinished(60000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        const QJsonObject got = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
        // In the script's order: price, cost, quantity and reorder point of the product, then
        // amount and open balance of the invoice. The reorder point 2.5 is padded to two decimals,
        // while longer figures keep the digits they have.
        QCOMPARE(got.value(QStringLiteral("csv")).toVariant().toStringList(),
                 QStringList({"2.675", "1.0049", "58.125", "2.50", "2.675", "2.675"}));
        // A workbook cell holds a number and not a text, so here there is no padding and the
        // reorder point is 2.5.
        QCOMPARE(got.value(QStringLiteral("xlsx")).toVariant().toStringList(),
                 QStringList({"2.675", "1.0049", "58.125", "2.5"}));
        QCOMPARE(got.value(QStringLiteral("iif")).toVariant().toStringList(),
                 QStringList({"2.675", "1.0049", "58.125"}));
        // Negative zero compares equal to zero but would print with a minus, so it is checked
        // apart from the ordinary negative figure below.
        QCOMPARE(storedNumber(-0.0), QStringLiteral("0.00"));
        QCOMPARE(storedNumber(-1250.5), QStringLiteral("-1250.50"));
        QCOMPARE(storedNumber(12), QStringLiteral("12.00"));
    }

    // A write that cannot finish reports it and keeps what was there.
    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("workbook") << "xlsx";
        QTest::newRow("IIF") << "iif";
        QTest::newRow("CSV pack") << "csv";
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        const bool pack = format == QLatin1String("csv");
        // For the pack one of its own files is put in place beforehand, in the folder the pack is
        // written to. It plays the part of the old workbook or IIF file in the other cases.
        const QString target = pack ? dir.filePath(QStringLiteral("pack/QBO_Chart_of_Accounts.csv"))
                                    : dir.filePath(QStringLiteral("books.") + format);
        QDir().mkpath(QFileInfo(target).absolutePath());
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the books of last month\n");
        }
        QString error;
        bool ok = true;
        {
            // The exports are much longer than 200 bytes, so their writes run into the limit. The
            // braces end it straight after the call, before the checks and the test log write
            // anything.
            FileSizeLimit limit(200);
            ok = exporterNamed(format)(*m_fresh, pack ? dir.filePath(QStringLiteral("pack")) : target, &error);
        }
        QVERIFY(!ok);
        QVERIFY2(!error.isEmpty(), "a failure without a message");
        QCOMPARE(readText(target), QStringLiteral("the books of last month\n"));
        // Hidden files are listed as well, so a temporary file left beside the old one would be
        // noticed. The old file has to be the only one in the folder.
        const QStringList left = QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{QFileInfo(target).fileName()});
    }

    // A later file of the pack failing takes the earlier ones with it.
    // A read of the vault that fails part-way fails the export: the books
    // are never written short of a document.
    void aReadFailingDuringTheExportWritesNoFile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("IIF") << QStringLiteral("iif");
        QTest::newRow("CSV pack") << QStringLiteral("csv");
    }

    void aReadFailingDuringTheExportWritesNoFile()
    {
        QFETCH(QString, format);
        using solvanta::test::FaultVfs;
        // Installed before the vault is opened, so that the database files of this vault go
        // through it. It does nothing until it is armed.
        FaultVfs &vfs = FaultVfs::install();
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seed(*fresh);
        fresh->waitForBackgroundCheck(); // its own reads must not take the fault
        QTemporaryDir dir;
        const QString path = dir.filePath(format == QLatin1String("iif") ? QStringLiteral("books.iif")
                                                                         : QStringLiteral("pack"));
        const auto exportNow = [&](QString *error) {
            return format == QLatin1String("iif") ? exportAccountingIif(*fresh, path, error)
                                                  : exportAccountingCsvPack(*fresh, path, nullptr, error);
        };
        // The transactions are what the documents are written to, so for the pack that is the file
        // compared after each round.
        const QString journal = format == QLatin1String("iif")
                                    ? path
                                    : QDir(path).filePath(QStringLiteral("QBO_Transactions_Journal.csv"));
        QString error;
        QVERIFY2(exportNow(&error), qPrintable(error));
        // The result of an export that was not disturbed. Each later round writes to the same
        // path, so this is both the old file that a failure must keep and the text that a success
        // must produce.
        const QString good = readText(journal);

        int failures = 0;
        // Lets the first read fail, then the second, and so on, so that each read of the export is
        // hit once in its turn. The upper figure is a stop for a loop that would otherwise not
        // end; the normal way out is the break below.
        for (int nth = 1; nth < 2000; ++nth) {
            vfs.arm(FaultVfs::Read, nth, SQLITE_IOERR_READ);
            error.clear();
            const bool written = exportNow(&error);
            // Asked before the fault is taken off, and taken off before the checks, so that
            // nothing but the export runs with it armed.
            const bool fired = vfs.fired();
            vfs.disarm();
            // Holds after a failure, when the earlier file must be untouched, and after a success,
            // when the same books must give the same text.
            QCOMPARE(readText(journal), good);
            if (!written) {
                // An export that fails without the fault having struck has another cause, and the
                // sweep must not count it as an expected failure.
                QVERIFY(fired);
                QVERIFY(!error.isEmpty());
                ++failures;
                continue;
            }
            // An export that succeeds although the fault struck is accepted if its text is
            // complete, and the sweep goes on. One that succeeds without meeting the fault has
            // fewer reads than the current number, so there are none left to try.
            if (!fired) break; // past the export's last read
        }
        // If the faults never reached the export, the loop would end in its first round and prove
        // nothing.
        QVERIFY(failures > 0);
    }

    void packFailingHalfWayLeavesNoPack()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("QBO_Products_and_Services.csv"))); // cannot become a file
        // Filled beforehand so that the check further down shows the list being cleared. An empty
        // list at the start would pass without that.
        QStringList written{QStringLiteral("stale")};
        QString error;
        QVERIFY(!exportAccountingCsvPack(*m_fresh, dir.path(), &written, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Failed to write ")) && error.contains("QBO_Products_and_Services.csv"),
                 qPrintable(error));
        QVERIFY(written.isEmpty());
        // Directories are not listed, so the blocking folder does not count. What is checked is
        // that no file of the pack, finished or temporary, stays behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    // A folder that cannot be written: each export says so.
    void unwritableTarget_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("message");
        QTest::newRow("workbook") << "xlsx" << "Could not write Excel file";
        QTest::newRow("IIF") << "iif" << "Could not open file for writing";
        QTest::newRow("CSV pack") << "csv" << "Could not create export directory";
    }
    void unwritableTarget()
    {
        QFETCH(QString, format);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // An ordinary file stands where the path needs a folder. Unlike missing permissions, this
        // also stops a test that runs as the superuser.
        QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = dir.filePath(QStringLiteral("not-a-folder/books"));
        QString error;
        QVERIFY(!exporterNamed(format)(*m_fresh, path, &error));
        // The beginning of the message is compared, which leaves the exporter free to add details
        // such as the path or the system's reason.
        QVERIFY2(error.startsWith(message), qPrintable(error));
    }

    // The books go only to someone who may see them.
    void rightsOfTheBuiltInRoles_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("owner") << "owner" << true;
        QTest::newRow("accountant") << "accountant" << true;
        QTest::newRow("cashier") << "cashier" << false;
    }
    void rightsOfTheBuiltInRoles()
    {
        QFETCH(QString, role);
        QFETCH(bool, allowed);
        // A new vault for each role, because the role override stays on the vault and would
        // otherwise refuse the exports of the tests that share one.
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        becomeBuiltInRole(*fresh, role);
        QTemporaryDir dir;
        // For the pack, "out.csv" is the name of a folder. The check below asks whether the path
        // exists at all, so it serves files and folders alike.
        for (const QString &format : {QStringLiteral("xlsx"), QStringLiteral("iif"), QStringLiteral("csv")}) {
            const QString path = dir.filePath(QStringLiteral("out.") + format);
            QString error;
            QCOMPARE(exporterNamed(format)(*fresh, path, &error), allowed);
            // A refusal has to come before anything is created on disk, not even an empty file or
            // folder.
            QCOMPARE(QFileInfo::exists(path), allowed);
            if (!allowed) QVERIFY(!error.isEmpty());
        }
    }
};

// Runs the slots under a core application without a display. The include after it is needed
// because the class with Q_OBJECT is declared in this source file and not in a header, so its
// generated code has to be compiled here.
QTEST_GUILESS_MAIN(AccountingExportTest)
#include "tst_accountingexport.moc"
